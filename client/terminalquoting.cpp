/*
 * Builds the quoted text in one pass over the UTF-16 units. Valid surrogate pairs are copied
 * first, then the short escapes are handled, and needsEscape() decides about the rest.
 */
#include "terminalquoting.h"

namespace client {
namespace {

// Can list the whole surrogate range because quoted() has already consumed the valid pairs: a
// surrogate that gets here stands alone.
bool needsEscape(char16_t unit) {
    return unit < 0x20 || (unit >= 0x7F && unit < 0xA0) || unit == 0x2028 || unit == 0x2029 ||
           (unit >= 0x200E && unit <= 0x200F) || (unit >= 0x202A && unit <= 0x202E) ||
           (unit >= 0x2066 && unit <= 0x2069) || unit == 0xFEFF ||
           (unit >= 0xD800 && unit <= 0xDFFF);
}

}  // namespace

QString quoted(const QString& value) {
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t unit = value.at(i).unicode();
        // A well-formed surrogate pair is one character and stands as it is.
        if (QChar::isHighSurrogate(unit) && i + 1 < value.size() &&
            QChar::isLowSurrogate(value.at(i + 1).unicode())) {
            out += value.at(i);
            // Steps over the low half too, which would otherwise be escaped as a lone surrogate on
            // the next turn.
            out += value.at(++i);
            continue;
        }
        switch (unit) {
            // Doubled so that a backslash followed by n in the value cannot be mistaken for an
            // escaped line feed.
            case u'\\':
                out += QLatin1String("\\\\");
                break;
            case u'"':
                out += QLatin1String("\\\"");
                break;
            case u'\n':
                out += QLatin1String("\\n");
                break;
            case u'\r':
                out += QLatin1String("\\r");
                break;
            case u'\t':
                out += QLatin1String("\\t");
                break;
            default:
                if (needsEscape(unit)) {
                    out += QStringLiteral("\\u%1").arg(unsigned(unit), 4, 16, QLatin1Char('0'));
                } else {
                    out += QChar(unit);
                }
        }
    }
    out += QLatin1Char('"');
    return out;
}

}  // namespace client
