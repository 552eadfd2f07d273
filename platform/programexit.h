#pragma once

#include <functional>

namespace platform {

// Ends the program at once: no later statement, event handler, close or unload
// processing runs. Calls the installed handler; when the handler returns, or none is
// installed, the process exits with status 0 without running destructors or handlers.
[[noreturn]] void endProgramNow();

// Writes out what the C streams hold and ends the process with `status`, running no exit
// handler, destructor or installed handler: the way out of endProgramNow, and of any end
// that must not take down what other threads still use.
[[noreturn]] void exitWithoutHandlers(int status);

// What a replacement handler may throw to unwind instead of exiting, so that a test can
// observe the end and keep its process. Not derived from Failure: no trap catches it.
struct ProgramEnded {};

using EndProgramHandler = std::function<void()>;

// Installs a handler for endProgramNow (an empty one restores the default) and returns
// the one it replaces.
EndProgramHandler setEndProgramHandler(EndProgramHandler handler);

}  // namespace platform
