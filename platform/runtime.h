#pragma once

#include <QByteArray>
#include <QString>

class AnsiCodec;

namespace platform {

// What the platform layer takes from the deployment: the ANSI code page, the time-out
// of each HTTP phase and the application's title. The program installs it once at
// start, before any window exists; until then the defaults below apply (GBK, 15000 ms,
// the program's own name).
struct RuntimeOptions {
    QByteArray codePage = "GBK";
    int httpTimeoutMs = 15000;
    QString appTitle = QStringLiteral("keyword-client");
};

// Replaces the options in force. Throws Failure::invalidArgument() when the code page
// is unknown or the time-out is not positive, and keeps the earlier options then.
void installRuntime(const RuntimeOptions& options);

const RuntimeOptions& runtime();

// The codec of the code page in force.
const AnsiCodec& ansiCodec();

}  // namespace platform
