#include "clock.h"

#include <QTime>

#include <chrono>
#include <thread>

namespace platform {

qint64 tickMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void sleepOneMs() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

double secondsSinceMidnight() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

}  // namespace platform
