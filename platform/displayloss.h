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
// SIGPIPE is ignored from the first call on: a write to the server that went fails, and
// the loss is seen, rather than the signal ending the program from whichever thread wrote.
//
// Call it after the QGuiApplication is made, and again for each later one: it watches the
// latest, and forgets each before it closes its connection. Without an X display (offscreen,
// Wayland) it does nothing. An exit() while the display still stands runs the handlers as
// always.
//
// The toolkit's word comes as a plain warning (the default category's), so the first call
// installs a message handler and a category filter, each passing on to the one before it:
// plain warnings always reach the handler, which writes those that the logging rules show
// (QT_LOGGING_RULES="*.warning=false" hides them, as always). A message handler or category
// filter installed later must pass on to the one it replaces (a handler that does not also
// writes the plain warnings that the rules hide); where the word does not come through,
// exit() still runs the handlers registered after the first call (libraries loaded later,
// statics made on first use) before the program ends.
void endAtOnceWhenTheDisplayIsLost();

}  // namespace platform
