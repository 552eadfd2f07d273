// The stub service's text conversions on arbitrary bytes: unescapeToUtf8, which reads the
// client's form field, sanitizeUtf8, and CodePage::fromUtf8, which writes its replies.
//
// Input: the raw bytes, as a form field's value arrives.
//
// Properties:
// - unescapeToUtf8 never fails and always gives well-formed UTF-8; without any "%" every
//   byte stands for its Latin-1 character; and for the text x it gives,
//   unescapeToUtf8(Escape(x)) gives x again, byte for byte (x holds no lone surrogate).
//   A U+FEFF at the start of a text is a character like any other on both sides: a test
//   that asks the stub for one must get it, so none of the texts here drops it as a
//   byte-order mark.
// - sanitizeUtf8 gives well-formed UTF-8, leaves well-formed UTF-8 as it is, and changes
//   nothing on a second pass.
// - A reply the stub writes in GBK from well-formed UTF-8 reads back in the client's GBK
//   codec as the same text, each character GBK cannot hold (a pair of surrogates being
//   one character) a single "?".

#include "fuzzsupport.h"

#include "platform/ansicodec.h"
#include "textcodec.h"
#include "utility/mycode.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto context = [&] { return "input " + fuzz::shownBytes(std::string(input)); };

    const std::string decoded = unescapeToUtf8(input);
    FUZZ_CHECK(fuzz::isWellFormedUtf8(decoded),
               context() + "\ndecoded " + fuzz::shownBytes(decoded));
    if (input.find('%') == std::string_view::npos) {
        const QByteArray latin1 =
            QString::fromLatin1(input.data(), qsizetype(input.size())).toUtf8();
        FUZZ_CHECK(decoded == latin1.toStdString(),
                   context() + "\ndecoded " + fuzz::shownBytes(decoded));
    }
    const QString text = fuzz::utf8Text(decoded);
    mycode code;
    const std::string again = unescapeToUtf8(code.Escape(text).toLatin1().toStdString());
    FUZZ_CHECK(again == decoded, context() + "\ndecoded " + fuzz::shownBytes(decoded) +
                                     "\nround trip " + fuzz::shownBytes(again));

    const std::string clean = sanitizeUtf8(input);
    FUZZ_CHECK(fuzz::isWellFormedUtf8(clean), context() + "\nsanitized " + fuzz::shownBytes(clean));
    FUZZ_CHECK(sanitizeUtf8(clean) == clean, context());
    if (fuzz::isWellFormedUtf8(std::string(input))) {
        FUZZ_CHECK(clean == input, context());
    }

    // The reply's way: the stub writes GBK, the client reads GBK.
    static const CodePage stubGbk(std::string("GBK"));
    static const AnsiCodec clientGbk("GBK");
    const std::string reply = stubGbk.fromUtf8(clean);
    const QString read = clientGbk.decode(QByteArray(reply.data(), qsizetype(reply.size())));
    const QString meant = fuzz::utf8Text(clean);
    QString expected;
    for (qsizetype i = 0; i < meant.size(); ++i) {
        const qsizetype length = meant.at(i).isHighSurrogate() && i + 1 < meant.size() &&
                                         meant.at(i + 1).isLowSurrogate()
                                     ? 2
                                     : 1;
        const QString character = meant.mid(i, length);
        const QByteArray bytes = clientGbk.encode(character);
        expected +=
            bytes == "?" && character != QLatin1String("?") ? QStringLiteral("?") : character;
        i += length - 1;
    }
    FUZZ_CHECK(read == expected,
               context() + "\nread " + fuzz::shown(read) + "\nexpected " + fuzz::shown(expected));
    return 0;
}
