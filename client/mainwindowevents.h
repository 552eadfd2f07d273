#pragma once

// The main window's event handlers: the submit button, the two link buttons, the
// captcha and status labels, Return in an entry, the page's new windows, the start-up
// timer and closing the window.
namespace client {

class Session;

// Connects the events of the session's window to their work. Each click first moves the focus to
// the hidden button Cf and disables the clicked button until its work is done. Closing the window
// ends the program at once.
void connectMainWindow(Session& session);

}  // namespace client
