// mycode: opening addresses, the event-pumping delay and random digit codes.

#include "mycode.h"

#include "platform/clock.h"
#include "platform/eventpump.h"
#include "platform/failure.h"
#include "platform/messagebox.h"
#include "platform/randomsource.h"
#include "platform/urlopener.h"

#include <cmath>
#include <exception>

// A blank address returns silently. Every outcome but Requested, and any std::exception, ends in
// the same message box.
void mycode::op_url(QString url) {
    if (platform::isBlankAddress(url)) {
        return;
    }
    bool opened = false;
    try {
        opened = platform::openAddress(url) == platform::OpenOutcome::Requested;
    } catch (const std::exception&) {
        opened = false;
    }
    if (!opened) {
        platform::showMessageBox(QStringLiteral("出现错误，未能打开下载页面"),
                                 QStringLiteral("提示"));
    }
}

// ys_time is scaled by 1000 to match the tick count, so 0.5 waits 500 ticks. An infinite delay
// returns at once, since positive infinity would keep the loop running forever; with NaN the loop
// condition is false from the start.
void mycode::yanshi(double ys_time) {
    try {
        const double delay = ys_time * 1000.0;
        if (std::isinf(delay)) {
            return;
        }
        const double start = static_cast<double>(platform::tickMs());
        double reading = static_cast<double>(platform::tickMs());
        while (start + delay > reading) {
            platform::sleepOneMs();
            platform::pumpEvents();
            reading = static_cast<double>(platform::tickMs());
        }
    } catch (const std::exception&) {
        // A failure ends the wait; the caller goes on as after a normal return.
    }
}

// The code is the last cd digits of a drawn number: r = 0.5 gives 499999 + 999999 = 1499998, and
// cd = 4 returns "9998".
QString mycode::get_sjm(qint16 cd) {
    platform::pumpEvents();
    platform::seedRandom(static_cast<float>(platform::secondsSinceMidnight()));
    const float r = platform::nextRandom();
    const double v = std::floor(static_cast<double>(r) * 999999.0) + 999999.0;
    const QString digits = QString::number(static_cast<qint64>(v));
    // QString::right() would return the whole text for a negative count, hence the throw.
    if (cd < 0) {
        throw Failure::invalidArgument();
    }
    return digits.right(cd);
}
