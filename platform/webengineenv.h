#pragma once

namespace platform {

// Prepares the process for the embedded browser engine; call before the first web view
// exists (calling again does nothing). The engine keeps its sandbox for users; a process
// running as root gets the sandbox turned off, because Chromium will not start with it
// there. No GPU is needed: the engine falls back to software rendering. The engine is
// given the proxies that the client's own exchanges use (proxyenvironment.h), unless
// QTWEBENGINE_CHROMIUM_FLAGS already chooses one; a proxy variable that cannot be used is
// reported on stderr, one line each. The engine builds the page's accessibility tree once
// the toolkit's accessibility is active (a screen reader is on), and not before.
// Programs started for the user get none of this (startenvironment.h).
void prepareWebEngine();

}  // namespace platform
