#pragma once

#include <functional>

namespace platform {

// Ends the program at once: no later statement, event handler, close or unload
// processing runs. Calls the installed handler; when the handler returns, or none is
// installed, the process exits with status 0 without running destructors or handlers.
[[noreturn]] void endProgramNow();

// What a replacement handler may throw to unwind instead of exiting, so that a test can
// observe the end and keep its process. Not derived from Failure: no trap catches it.
struct ProgramEnded {};

using EndProgramHandler = std::function<void()>;

// Installs a handler for endProgramNow (an empty one restores the default) and returns
// the one it replaces.
EndProgramHandler setEndProgramHandler(EndProgramHandler handler);

}  // namespace platform
