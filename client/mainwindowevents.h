#pragma once

class Fmain;

// The main window's event handlers: the submit button, the two link buttons, the
// start-up timer and closing the window.
namespace client {

// Connects the window's events to their work. Each click first moves the focus to the
// hidden button Cf and disables the clicked button until its work is done. Closing the
// window ends the program at once.
void connectMainWindow(Fmain& window);

}  // namespace client
