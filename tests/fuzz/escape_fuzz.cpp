// mycode::Escape against the stub service's decoder (unescapeToUtf8), the one that reads
// the client's form field on the other side of the wire.
//
// Input: the text (fuzzText, see fuzzsupport.h), which reaches every sequence of UTF-16
// code units, lone surrogate halves included.
//
// Properties:
// - The escaped text is ASCII and made only of the units that pass (letters, digits and
//   - _ . ! ~ * ' ( )), "%XX" for each other unit up to 0xFE and "%uXXXX" for each unit
//   from 0xFF, in upper-case hex, one token for each unit of the input.
// - Round trip: decoding the escaped text gives the text's UTF-8. The decoder writes UTF-8,
//   which cannot hold a lone surrogate half, so for those the property is that each one
//   comes back as U+FFFD, by itself, while a well-formed pair comes back as its one
//   character and everything around stays as it was.

#include "fuzzsupport.h"

#include "textcodec.h"
#include "utility/mycode.h"

namespace {

bool passes(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') ||
           (unit >= u'A' && unit <= u'Z') || QStringView(u"-_.!~*'()").contains(QChar(unit));
}

bool isUpperHex(QChar ch) {
    return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
           (ch >= QLatin1Char('A') && ch <= QLatin1Char('F'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzz::fuzzText(data, size);
    mycode code;
    const QString escaped = code.Escape(text);
    const auto context = [&] {
        return "text " + fuzz::shown(text) + "\nescaped " + fuzz::shown(escaped);
    };

    // One token for each unit, in order.
    qsizetype at = 0;
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        FUZZ_CHECK(at < escaped.size(), context());
        if (passes(unit)) {
            FUZZ_CHECK(escaped.at(at) == ch, context());
            at += 1;
            continue;
        }
        FUZZ_CHECK(escaped.at(at) == QLatin1Char('%'), context());
        const bool wide = unit >= 0xFF;
        const qsizetype digits = wide ? 4 : 2;
        const qsizetype first = at + (wide ? 2 : 1);
        FUZZ_CHECK(!wide || (at + 1 < escaped.size() && escaped.at(at + 1) == QLatin1Char('u')),
                   context());
        FUZZ_CHECK(first + digits <= escaped.size(), context());
        for (qsizetype k = 0; k < digits; ++k) {
            FUZZ_CHECK(isUpperHex(escaped.at(first + k)), context());
        }
        bool ok = false;
        FUZZ_CHECK(escaped.mid(first, digits).toUInt(&ok, 16) == unit && ok, context());
        at = first + digits;
    }
    FUZZ_CHECK(at == escaped.size(), context());
    for (const QChar ch : escaped) {
        FUZZ_CHECK(ch.unicode() < 0x80, context());
    }

    const std::string decoded = unescapeToUtf8(escaped.toLatin1().toStdString());
    const std::string expected = fuzz::utf8WithReplacement(text);
    FUZZ_CHECK(decoded == expected, context() + "\ndecoded " + fuzz::shownBytes(decoded) +
                                        "\nexpected " + fuzz::shownBytes(expected));
    return 0;
}
