/*
 * Turns text into bytes for tests, by arithmetic on UTF-16 code units in one function and by a
 * single iconv pass over the UTF-8 form in the other; the two share no state.
 */
#include "stubtext.h"

#include <iconv.h>

#include <vector>

QByteArray escapeLikeClient(const QString& text) {
    static const QByteArray kPassing = QByteArrayLiteral("-_.!~*'()");
    QByteArray out;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        const bool alphanumeric = (unit >= u'0' && unit <= u'9') ||
                                  (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
        if (alphanumeric || (unit < 0x80 && kPassing.contains(char(unit)))) {
            out.append(char(unit));
        } else if (unit <= 0xFE) {
            // Padding fixes the width: a tab (9) gives %09.
            out.append('%').append(QByteArray::number(unit, 16).toUpper().rightJustified(2, '0'));
        } else {
            // A character outside the BMP gives two escapes, one for each surrogate: U+1F600
            // becomes %uD83D%uDE00.
            out.append("%u").append(QByteArray::number(unit, 16).toUpper().rightJustified(4, '0'));
        }
    }
    return out;
}

QByteArray toCodePage(const QString& text, const char* codePage) {
    iconv_t cd = iconv_open(codePage, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return {};
    }
    QByteArray utf8 = text.toUtf8();
    // 中 is 3 bytes of UTF-8, so 28 bytes wait for the 2 that GBK needs.
    std::vector<char> buffer(size_t(utf8.size()) * 4 + 16);
    char* in = utf8.data();
    size_t inLeft = size_t(utf8.size());
    char* out = buffer.data();
    size_t outLeft = buffer.size();
    const size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    if (done == size_t(-1)) {
        return {};
    }
    return QByteArray(buffer.data(), qsizetype(buffer.size() - outLeft));
}
