/*
 * Ends the process through one replaceable handler shared process-wide, with an immediate exit
 * behind it.
 */
#include "programexit.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {
namespace {

EndProgramHandler& handlerSlot() {
    static EndProgramHandler handler;
    return handler;
}

}  // namespace

void endProgramNow() {
    // Calls a copy, so a handler may replace itself while it runs.
    if (const EndProgramHandler handler = handlerSlot()) {
        handler();
    }
    exitWithoutHandlers(0);
}

void exitWithoutHandlers(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

EndProgramHandler setEndProgramHandler(EndProgramHandler handler) {
    return std::exchange(handlerSlot(), std::move(handler));
}

}  // namespace platform
