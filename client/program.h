#pragma once

#include <functional>

class Fmain;

// The whole program behind main(): the command line, the deployment, the runtime, the
// main window and the event loop.
namespace client {

struct ProgramHooks {
    // Called with the main window after its events are connected and before it is
    // shown. Measuring programs built from the same libraries watch the window through
    // it; keyword-client itself passes none.
    std::function<void(Fmain&)> windowReady;
};

// Runs keyword-client and returns its exit status: 0 after a normal end, 2 for a bad
// command line or deployment; --check-document returns its own status.
int runProgram(int argc, char** argv, const ProgramHooks& hooks = {});

}  // namespace client
