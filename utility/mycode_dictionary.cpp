// mycode: dictionaries of two-digit groups loaded into the caller's arrays, and the
// nibble-text decoder.

#include "mycode.h"
#include "utility/rounding.h"

#include "varray.h"

#include "platform/ansicodec.h"
#include "platform/decimalprefix.h"
#include "platform/failure.h"
#include "platform/runtime.h"

#include <QStringView>

#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

namespace {

bool isDigit(QChar ch) {
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

// The index that a group of a record names: leading spaces skipped (tabs and line feeds
// are not, unlike the document's version number), then the longest decimal prefix
// (platform/decimalprefix.h), rounded half to even; a group without one reads as 0.
// REQUIRES: group is two characters long, so that the number is small.
qint32 groupIndex(QStringView group) {
    // Nearly every group is two plain digits.
    if (isDigit(group[0]) && isDigit(group[1])) {
        return (group[0].unicode() - u'0') * 10 + (group[1].unicode() - u'0');
    }
    qsizetype start = 0;
    while (start < group.size() && group[start] == QLatin1Char(' ')) {
        ++start;
    }
    const QStringView rest = group.mid(start);
    const qsizetype length = platform::decimalPrefixLength(rest);
    if (length == 0) {
        return 0;
    }
    return static_cast<qint32>(roundHalfToEven(rest.left(length).toDouble()));
}

// The position of the next CR LF at or after from, or the end of text when none follows.
qsizetype lineEnd(QStringView text, qsizetype from) {
    for (;;) {
        const qsizetype at = text.indexOf(QLatin1Char('\r'), from);
        if (at < 0 || at + 1 >= text.size()) {
            return text.size();
        }
        if (text[at + 1] == QLatin1Char('\n')) {
            return at;
        }
        from = at + 1;
    }
}

// Sets to 1 the cell of a's Dimensions-dimensional VArray named by every record of dstr,
// in one pass over the text. Any failure ends the load where it happens, silently.
template <int Dimensions>
void loadDictionary(QVariant& a, const QString& dstr) {
    try {
        if (a.metaType() != QMetaType::fromType<VArray>()) {
            return;
        }
        // Writing through data() keeps a's value semantics: a copy shared with another
        // variable is detached first.
        auto* array = static_cast<VArray*>(a.data());
        if (array->dimensions() != Dimensions) {
            return;
        }
        const QVariant one = QVariant::fromValue<qint16>(1);
        QList<qint32> indices(Dimensions);
        const QStringView text(dstr);
        for (qsizetype start = 0; start <= text.size();) {
            const qsizetype end = lineEnd(text, start);
            if (end - start == 2 * Dimensions) {
                for (int group = 0; group < Dimensions; ++group) {
                    indices[group] = groupIndex(text.sliced(start + 2 * group, 2));
                }
                array->set(indices, one);
            }
            start = end + 2;
        }
    } catch (const std::exception&) {
        // The load ends here; the cells set by earlier records stay set.
    }
}

// What the decoder needs of the code page in force, filled in on first use of each entry:
// the low four bits of every UTF-16 code unit's ANSI code, and the text of every 16-bit
// ANSI code. A text sees few distinct units, so filling lazily costs at most one codec
// call per distinct unit and code.
class NibbleTables {
public:
    explicit NibbleTables(const AnsiCodec& codec) : m_codec(&codec), m_codePage(codec.codePage()) {
        m_digits.fill(kUnknown);
    }

    bool serves(const AnsiCodec& codec) const {
        return m_codec == &codec && m_codePage == codec.codePage();
    }

    // The low four bits of unit's ANSI code: those of the last byte of its encoding, the
    // trail byte of a double-byte code.
    quint8 digit(char16_t unit) {
        quint8& known = m_digits[unit];
        if (known == kUnknown) {
            const QByteArray bytes = m_codec->encode(QString(QChar(unit)));
            known = bytes.isEmpty() ? 0 : quint8(bytes.back()) & 0x0F;
        }
        return known;
    }

    // Appends the character of ANSI code: below 256 the single byte, otherwise lead and
    // trail byte, decoded through the code page; code 0 gives U+0000.
    void appendCharacter(QString& out, quint16 code) {
        Decoded& entry = m_decoded[code];
        if (entry.count == kUnknown) {
            const QString text = decodeCode(code);
            if (text.size() > qsizetype(entry.units.size())) {
                out.append(text);  // too long to keep; never seen with ANSI code pages
                return;
            }
            for (qsizetype i = 0; i < text.size(); ++i) {
                entry.units[std::size_t(i)] = text.at(i).unicode();
            }
            entry.count = quint8(text.size());
        }
        for (quint8 i = 0; i < entry.count; ++i) {
            out.append(QChar(entry.units[i]));
        }
    }

private:
    static constexpr quint8 kUnknown = 0xFF;

    struct Decoded {
        std::array<char16_t, 3> units{};
        quint8 count = kUnknown;
    };

    QString decodeCode(quint16 code) const {
        if (code == 0) {
            return QString(QChar(0));
        }
        QByteArray bytes;
        if (code >= 256) {
            bytes.append(char(code >> 8));
        }
        bytes.append(char(code & 0xFF));
        return m_codec->decode(bytes);
    }

    const AnsiCodec* m_codec;
    QByteArray m_codePage;
    std::array<quint8, 65536> m_digits;
    std::vector<Decoded> m_decoded = std::vector<Decoded>(65536);
};

// The tables of the code page in force, made anew when the runtime's codec has changed.
// Used on the window thread only, like the codec. Never destroyed, as the codec is not: the
// decoder may still run in a program-wide object's destructor as the program ends.
NibbleTables& nibbleTables() {
    static auto* const tables = new std::unique_ptr<NibbleTables>;
    const AnsiCodec& codec = platform::ansiCodec();
    if (!*tables || !(*tables)->serves(codec)) {
        *tables = std::make_unique<NibbleTables>(codec);
    }
    return **tables;
}

}  // namespace

void mycode::zidian_pk10_2x(QVariant& a, QString dstr) {
    loadDictionary<2>(a, dstr);
}

void mycode::zidian_pk10_3x(QVariant& a, QString dstr) {
    loadDictionary<3>(a, dstr);
}

void mycode::zidian_pk10_4x(QVariant& a, QString dstr) {
    loadDictionary<4>(a, dstr);
}

QString mycode::jiemi_china(QString& Code) {
    const QStringView text(Code);
    const qsizetype length = text.size();
    // The last group would lack a character, which fails the whole call; nothing decoded
    // before it would be returned, so the failure may as well come first.
    if (length % 4 != 0) {
        throw Failure::invalidArgument();
    }
    NibbleTables& tables = nibbleTables();
    QString result;
    result.reserve(length / 4);
    for (qsizetype p = 0; p < length; p += 4) {
        const quint16 code = quint16(
            tables.digit(text[p].unicode()) << 12 | tables.digit(text[p + 1].unicode()) << 8 |
            tables.digit(text[p + 2].unicode()) << 4 | tables.digit(text[p + 3].unicode()));
        tables.appendCharacter(result, code);
    }
    return result;
}
