#pragma once

#include <QByteArray>
#include <QByteArrayList>

namespace platform {

// The environment the program was started with. The program changes its own environment
// for the toolkit and the web engine (a UTF-8 character type, the engine's switches), and
// the toolkit changes it further; a program that the client starts for the user (the
// desktop's address opener, and the browser it starts) must get the user's own, as if the
// user had started it.
//
// rememberStartEnvironment() takes a copy, byte for byte, without the launcher's one-time
// tokens for the program's own window (DESKTOP_STARTUP_ID, XDG_ACTIVATION_TOKEN), which
// belong to no other program; call it first thing in main, before anything sets a
// variable (calling it again does nothing). Without it, startEnvironment() is the
// environment as it is at the time of the call, without those tokens too.
void rememberStartEnvironment();

// Its entries, "NAME=value" as the bytes they are, in the order the program got them.
QByteArrayList startEnvironment();

// The value of the first entry of that name in startEnvironment(); a null array where
// there is none.
QByteArray startEnvironmentValue(const QByteArray& name);

}  // namespace platform
