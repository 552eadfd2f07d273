#pragma once

namespace platform {

// Processes every event that is pending for the window thread (clicks, timer ticks,
// repaints) and returns. Handlers of those events run inside this call. Does nothing
// when no application object exists. Never fails.
void pumpEvents();

}  // namespace platform
