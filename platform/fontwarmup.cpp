#include "fontwarmup.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace platform {

void startReadingFontConfiguration() {
    // fontconfig makes its configuration once, whichever thread asks first. The thread is
    // left to end by itself: the program may end before it does.
    std::thread([] { (void)FcInit(); }).detach();
}

}  // namespace platform
