// mycode::jiemi_china, the nibble-text decoder, in the default code page (GBK).
//
// Input: the code (fuzzText, see fuzzsupport.h).
//
// Properties: Code is left as it was; a length that is no multiple of four throws Failure 5;
// otherwise each group of four gives what its definition says, worked out here through a
// codec of its own, one unit and one code at a time (the low four bits of each unit's last
// GBK byte, "?" for a unit GBK lacks; the code's one or two bytes through GBK; 0 gives
// U+0000). And spelling a text in nibbles ("0" to "9", ":" to "?") from its GBK codes
// decodes back to the text, for every character GBK holds.

#include "fuzzsupport.h"

#include "platform/ansicodec.h"
#include "platform/failure.h"
#include "utility/mycode.h"

namespace {

const AnsiCodec& gbk() {
    static const AnsiCodec codec("GBK");
    return codec;
}

int nibbleOf(QChar unit) {
    const QByteArray bytes = gbk().encode(QString(unit));
    return bytes.isEmpty() ? 0 : quint8(bytes.back()) & 0x0F;
}

QString characterOf(quint16 code) {
    if (code == 0) {
        return QString(QChar(0));
    }
    QByteArray bytes;
    if (code >= 256) {
        bytes.append(char(code >> 8));
    }
    bytes.append(char(code & 0xFF));
    return gbk().decode(bytes);
}

QString decoded(const QString& code) {
    QString out;
    for (qsizetype p = 0; p + 4 <= code.size(); p += 4) {
        const quint16 value = quint16(nibbleOf(code.at(p)) << 12 | nibbleOf(code.at(p + 1)) << 8 |
                                      nibbleOf(code.at(p + 2)) << 4 | nibbleOf(code.at(p + 3)));
        out += characterOf(value);
    }
    return out;
}

// The nibble spelling of the characters of text that GBK holds, and those characters.
void spell(const QString& text, QString& spelt, QString& held) {
    static const QString digits = QStringLiteral("0123456789:;<=>?");
    for (const QChar ch : text) {
        const QByteArray bytes = gbk().encode(QString(ch));
        if ((bytes == "?" && ch != QLatin1Char('?')) || bytes.size() > 2) {
            continue;
        }
        const quint16 value = bytes.size() == 2 ? quint16(quint8(bytes[0]) << 8 | quint8(bytes[1]))
                                                : quint8(bytes[0]);
        for (int shift = 12; shift >= 0; shift -= 4) {
            spelt += digits.at((value >> shift) & 0x0F);
        }
        held += ch;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString original = fuzz::fuzzText(data, size);
    QString code = original;
    mycode decoder;
    QString result;
    int failure = 0;
    try {
        result = decoder.jiemi_china(code);
    } catch (const Failure& f) {
        failure = f.number();
    }
    const auto context = [&] {
        return "code " + fuzz::shown(original) + "\nresult " + fuzz::shown(result) + "\nfailure " +
               std::to_string(failure);
    };
    FUZZ_CHECK(code == original, context());
    if (original.size() % 4 != 0) {
        FUZZ_CHECK(failure == 5, context());
    } else {
        FUZZ_CHECK(failure == 0, context());
        const QString expected = decoded(original);
        FUZZ_CHECK(result == expected, context() + "\nexpected " + fuzz::shown(expected));
    }

    QString spelt;
    QString held;
    spell(original, spelt, held);
    const QString back = decoder.jiemi_china(spelt);
    FUZZ_CHECK(back == held, "text " + fuzz::shown(held) + "\nspelt " + fuzz::shown(spelt) +
                                 "\ndecoded " + fuzz::shown(back));
    return 0;
}
