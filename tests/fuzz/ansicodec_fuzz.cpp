// The ANSI codec (platform/ansicodec.h) in GBK, both ways.
//
// Input: read twice, as the bytes to decode and as a text to encode (fuzzText, see
// fuzzsupport.h).
//
// Properties:
// - decode never fails, gives at most one unit per byte, and a zero byte gives U+0000 at
//   its place: decoding the bytes on either side of it and joining them around U+0000
//   gives the same text.
// - encode(decode(bytes)) gives the bytes back whenever they are valid GBK (decoding
//   them gives no U+FFFD).
// - encode works character by character: the text's bytes are the joined bytes of its
//   characters (a surrogate pair being one), and a character GBK cannot hold, a lone
//   surrogate half included, is one "?". decode(encode(text)) gives the text back with
//   those characters as "?", so every text GBK can hold comes back as it was.

#include "fuzzsupport.h"

#include "platform/ansicodec.h"

namespace {

const AnsiCodec& gbk() {
    static const AnsiCodec codec("GBK");
    return codec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString decoded = gbk().decode(bytes);
    const auto context = [&] {
        return "bytes " + fuzz::shownBytes(bytes.toStdString()) + "\ndecoded " +
               fuzz::shown(decoded);
    };
    FUZZ_CHECK(decoded.size() <= bytes.size(), context());
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) {
        const QString joined =
            gbk().decode(bytes.left(zero)) + QChar(0) + gbk().decode(bytes.mid(zero + 1));
        FUZZ_CHECK(decoded == joined, context() + "\njoined " + fuzz::shown(joined));
    }
    if (!decoded.contains(QChar(0xFFFD))) {
        const QByteArray again = gbk().encode(decoded);
        FUZZ_CHECK(again == bytes,
                   context() + "\nencoded again " + fuzz::shownBytes(again.toStdString()));
    }

    const QString text = fuzz::fuzzText(data, size);
    const QByteArray encoded = gbk().encode(text);
    QByteArray joined;
    QString held;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        const QString character = text.mid(i, length);
        const QByteArray part = gbk().encode(character);
        joined += part;
        held += part == "?" ? QStringLiteral("?") : character;
        i += length - 1;
    }
    const auto textContext = [&] {
        return "text " + fuzz::shown(text) + "\nencoded " + fuzz::shownBytes(encoded.toStdString());
    };
    FUZZ_CHECK(encoded == joined,
               textContext() + "\njoined " + fuzz::shownBytes(joined.toStdString()));
    const QString back = gbk().decode(encoded);
    FUZZ_CHECK(back == held, textContext() + "\ndecoded " + fuzz::shown(back) + "\nexpected " +
                                 fuzz::shown(held));
    return 0;
}
