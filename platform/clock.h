#pragma once

#include <QLocale>
#include <QString>

// Time as the client measures it.
namespace platform {

// Milliseconds on a steady 64-bit counter that only moves forward for the whole run; it
// cannot wrap around in any practical run time.
qint64 tickMs();

// Sleeps about one millisecond.
void sleepOneMs();

// The current local date and time as text in the user's formats (the system locale, never
// the interface's): the date in the short-date format, a space, then the time as
// timeFormatWithSeconds() writes it.
QString localDateTimeText();

// The locale's time format with hours, minutes and seconds and nothing of the time zone:
// its long time format, whose fields, separators and words stay as they are (the AM/PM
// marker where it has one, "秒" or "ч." where the language writes them), less the zone
// field, the brackets around it and the blanks or comma that joined it to the time. A
// day-period letter that Qt does not know (CLDR's "B", as in zh_TW) becomes Qt's AM/PM
// marker, the nearest it has.
QString timeFormatWithSeconds(const QLocale& locale);

// The local time of day in seconds since midnight, with the milliseconds as fraction.
double secondsSinceMidnight();

}  // namespace platform
