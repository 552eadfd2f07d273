#pragma once

#include <QString>

// The text without its leading and trailing spaces. Only U+0020 counts as a space here:
// tabs, line breaks and the ideographic space U+3000 stay, as every trimming of the
// client and of mycode wants.
inline QString withoutOuterSpaces(const QString& text) {
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text.at(first) == QLatin1Char(' ')) {
        ++first;
    }
    while (end > first && text.at(end - 1) == QLatin1Char(' ')) {
        --end;
    }
    return text.mid(first, end - first);
}
