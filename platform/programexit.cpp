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
    if (const EndProgramHandler handler = handlerSlot()) {
        handler();
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

EndProgramHandler setEndProgramHandler(EndProgramHandler handler) {
    return std::exchange(handlerSlot(), std::move(handler));
}

}  // namespace platform
