#pragma once

#include <QByteArray>
#include <QString>

class AnsiCodec;

namespace platform {

// What the platform layer works with that a deployment may change: the ANSI code page,
// the time-out of each HTTP phase and the application's title. Until options are
// installed, the build's defaults are in force (platform/build_defaults.h: GBK, 15000 ms,
// the build's title), so the platform and the utility class work as they are in a
// program of their own. The client's session installs its deployment's options once at
// start, before any window exists. Not thread-safe: the options and the codec are used by
// one thread at a time (the window thread in the client). They last to the process's end,
// so that a program-wide object may still convert text in its destructor.
struct RuntimeOptions {
    QByteArray codePage;
    int httpTimeoutMs = 0;
    QString appTitle;

    // The build's defaults.
    static RuntimeOptions buildDefaults();
};

// Replaces the options in force. Throws Failure::invalidArgument() when the code page
// is unknown or the time-out is not positive, and keeps the earlier options then.
void installRuntime(const RuntimeOptions& options);

// The options in force.
const RuntimeOptions& runtime();

// The codec of the code page in force, made when it is first needed. Throws
// Failure::invalidArgument() only when the system's iconv lacks the build's default code
// page and no other was installed.
const AnsiCodec& ansiCodec();

}  // namespace platform
