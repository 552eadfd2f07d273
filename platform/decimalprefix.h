#pragma once

#include <QStringView>

namespace platform {

// The length of the longest prefix of text that is a decimal number, as the system's own
// conversions of text to a number read one: an optional sign ("+" or "-"), ASCII digits
// with at most one point among them (at least one digit in all), then an exponent letter
// ("e" or "E") with an optional sign, which counts only when a digit follows it. 0 when
// the text does not begin with such a number.
//
// Nothing is skipped and nothing else is read as part of a number: a space, tab or line
// break ends it as any other character does (a caller that skips blanks does so first),
// and there is no hexadecimal ("0x", "&H"), no "inf" or "nan", no thousands separator and
// no digit outside ASCII (a full-width "１" is no digit). Whether the digits fit a double
// is the caller's concern: the prefix of "1e999" is all five characters.
qsizetype decimalPrefixLength(QStringView text);

}  // namespace platform
