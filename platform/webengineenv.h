#pragma once

namespace platform {

// Prepares the process for the embedded browser engine; call before the first web view
// exists (calling again does nothing). The engine keeps its sandbox for users; a process
// running as root gets the sandbox turned off, because Chromium will not start with it
// there. No GPU is needed: the engine falls back to software rendering.
void prepareWebEngine();

}  // namespace platform
