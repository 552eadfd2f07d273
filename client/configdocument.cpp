#include "configdocument.h"

#include <cmath>

namespace configdoc {

std::optional<QString> tagValue(const QString& document, const QString& tag) {
    const qsizetype first = document.indexOf(tag);
    if (first < 0 || tag.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype start = first + tag.size();
    const qsizetype next = document.indexOf(tag, start);
    return next < 0 ? document.mid(start) : document.mid(start, next - start);
}

double readNumber(const QString& text) {
    // The characters that take part, with the skipped ones left out.
    QString kept;
    kept.reserve(text.size());
    for (const QChar ch : text) {
        if (ch != QLatin1Char(' ') && ch != QLatin1Char('\t') && ch != QLatin1Char('\n')) {
            kept.append(ch);
        }
    }
    auto isDigit = [&](qsizetype i) {
        return i < kept.size() && kept[i] >= QLatin1Char('0') && kept[i] <= QLatin1Char('9');
    };
    auto isSign = [&](qsizetype i) {
        return i < kept.size() && (kept[i] == QLatin1Char('+') || kept[i] == QLatin1Char('-'));
    };
    qsizetype end = 0;
    if (isSign(end)) {
        ++end;
    }
    qsizetype digits = 0;
    while (isDigit(end)) {
        ++end;
        ++digits;
    }
    if (end < kept.size() && kept[end] == QLatin1Char('.')) {
        ++end;
        while (isDigit(end)) {
            ++end;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0.0;
    }
    // An exponent counts only when at least one digit follows its letter and sign.
    if (end < kept.size() && (kept[end] == QLatin1Char('e') || kept[end] == QLatin1Char('E'))) {
        qsizetype exponent = end + 1;
        if (isSign(exponent)) {
            ++exponent;
        }
        if (isDigit(exponent)) {
            while (isDigit(exponent)) {
                ++exponent;
            }
            end = exponent;
        }
    }
    bool ok = false;
    const double value = kept.left(end).toDouble(&ok);
    // A number too large for a double reads as infinity, which is greater than any version.
    return ok || std::isinf(value) ? value : 0.0;
}

QStringList linkParts(const QString& value) {
    if (value.isEmpty()) {
        return {};
    }
    return value.split(QStringLiteral("[*]"));
}

}  // namespace configdoc
