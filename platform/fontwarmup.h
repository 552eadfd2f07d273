#pragma once

namespace platform {

// Starts reading the system's font configuration and font caches (fontconfig) on a thread
// of its own, so that the first font the window asks for is matched without waiting for
// that; the toolkit's font database finds it done, or waits for it, whichever comes first.
// Call it once, as early as possible; it never fails (a system without fontconfig reads it
// when the toolkit asks, as before).
void startReadingFontConfiguration();

}  // namespace platform
