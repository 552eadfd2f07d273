#pragma once

#include <QString>

// Time as the client measures it.
namespace platform {

// Milliseconds on a steady 64-bit counter that only moves forward for the whole run; it
// cannot wrap around in any practical run time.
qint64 tickMs();

// Sleeps about one millisecond.
void sleepOneMs();

// The current local date and time as text: the date in the user's short-date format,
// a space, then the time in the user's time format with seconds (no time zone).
QString localDateTimeText();

// The local time of day in seconds since midnight, with the milliseconds as fraction.
double secondsSinceMidnight();

}  // namespace platform
