/*
 * Scans once from the left, moving an end index past sign, digits, point and exponent.
 */
#include "decimalprefix.h"

namespace platform {

qsizetype decimalPrefixLength(QStringView text) {
    const qsizetype size = text.size();
    auto isSign = [&](qsizetype i) {
        return i < size && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'));
    };
    auto isDigit = [&](qsizetype i) {
        return i < size && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
    };
    qsizetype end = isSign(0) ? 1 : 0;
    qsizetype digits = 0;
    for (; isDigit(end); ++end) {
        ++digits;
    }
    if (end < size && text[end] == QLatin1Char('.')) {
        for (++end; isDigit(end); ++end) {
            ++digits;
        }
    }
    // A sign or point alone is no number: "-." has moved end to 2 but gives 0, while "5." gives 2.
    if (digits == 0) {
        return 0;
    }
    if (end < size && (text[end] == QLatin1Char('e') || text[end] == QLatin1Char('E'))) {
        // Looks ahead without moving end, so "2e+" gives 1 and "2e+5" gives 4.
        qsizetype exponent = isSign(end + 1) ? end + 2 : end + 1;
        if (isDigit(exponent)) {
            while (isDigit(exponent)) {
                ++exponent;
            }
            end = exponent;
        }
    }
    return end;
}

}  // namespace platform
