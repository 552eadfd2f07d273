#pragma once

#include <functional>

class QWidget;

namespace windows {

// Runs `work` from the event loop once `window` has been painted for the first time, on
// the window thread: for what the first sight of a window does without. Never, if the
// window goes before it is painted.
void afterFirstPaint(QWidget* window, std::function<void()> work);

}  // namespace windows
