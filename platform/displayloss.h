#pragma once

namespace platform {

// Once the application is connected to an X display: when that connection breaks (the X
// server ends, or closes the program's connection as xkill does), the program ends at once
// with status 1, the toolkit's own status for it, without running the process's exit
// handlers.
//
// The toolkit ends such a program with exit() from whichever thread notices first, while
// the web engine's and the scene graph's threads go on. The exit handlers then take down
// the libraries' objects under those threads: a renderer thread crashed on a destroyed
// thread store, and a second thread that reached exit() through Xlib waited for the first
// for good. Ending without them is how the program always ends (endProgramNow); it keeps
// nothing for them to write.
//
// Call it after the QGuiApplication is made; each later application is watched in turn.
// Without an X display (offscreen, Wayland) it does nothing. An exit() while the display
// still stands runs the handlers as always.
void endAtOnceWhenTheDisplayIsLost();

}  // namespace platform
