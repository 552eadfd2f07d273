#pragma once

#include <QByteArray>
#include <QString>

class AnsiCodec;

namespace platform {

// What the platform layer takes from the deployment: the ANSI code page, the time-out
// of each HTTP phase and the application's title. The platform has no values of its own:
// the client's session installs the deployment's once at start, before any window exists
// (a test or a benchmark of the platform or utility layer installs the ones it works with).
struct RuntimeOptions {
    QByteArray codePage;
    int httpTimeoutMs = 0;
    QString appTitle;
};

// Replaces the options in force. Throws Failure::invalidArgument() when the code page
// is unknown or the time-out is not positive, and keeps the earlier options then.
void installRuntime(const RuntimeOptions& options);

// The options in force. Throws Failure::objectNotSet() while none are installed.
const RuntimeOptions& runtime();

// The codec of the code page in force. Throws Failure::objectNotSet() while no options are
// installed.
const AnsiCodec& ansiCodec();

}  // namespace platform
