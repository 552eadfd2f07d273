#pragma once

#include <functional>

class QWidget;

namespace platform {

// Calls onClose when the desktop asks the window to close while a modal window blocks it.
// Qt drops such requests, yet the user who closes the main window during a message box
// wants the program to end. Requests that Qt delivers reach the window's closeEvent as
// usual. Works on X11; elsewhere it does nothing. The watcher lives as long as the window.
void watchBlockedCloseRequests(QWidget* window, std::function<void()> onClose);

}  // namespace platform
