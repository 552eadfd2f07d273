/*
 * Turns raw fuzzer bytes into texts, and texts back into bytes or printable messages. sequenceAt
 * is the shared decoder: fuzzText uses its leniency to reach lone surrogates, while
 * isWellFormedUtf8 adds the refusals that strict UTF-8 needs. Broken properties end in fail, which
 * does not return.
 */
#include "fuzzsupport.h"

#include <QStringDecoder>

#include <cstdio>
#include <cstdlib>

namespace fuzz {
namespace {

// The character of the well-formed sequence at data[i], lone surrogates and C0 80
// included, and its length; 0 as length when there is none.
std::size_t sequenceAt(const std::uint8_t* data, std::size_t size, std::size_t i,
                       char32_t& character) {
    const std::uint8_t lead = data[i];
    // The bound is tested before the read, so a sequence cut off by the end of the data counts as
    // none.
    auto trail = [&](std::size_t k) { return i + k < size && (data[i + k] & 0xC0) == 0x80; };
    // Lets U+0000 stand inside a field of fuzzFields, where a plain zero byte would end the field.
    if (lead == 0xC0 && trail(1) && data[i + 1] == 0x80) {
        character = 0;
        return 2;
    }
    if (lead >= 0xC2 && lead <= 0xDF && trail(1)) {
        character = char32_t(lead & 0x1F) << 6 | (data[i + 1] & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF && trail(1) && trail(2)) {
        character =
            char32_t(lead & 0x0F) << 12 | char32_t(data[i + 1] & 0x3F) << 6 | (data[i + 2] & 0x3F);
        // Refuses overlong forms such as E0 80 80. Surrogates pass: ED A0 80 gives 0xD800.
        return character >= 0x800 ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && trail(1) && trail(2) && trail(3)) {
        character = char32_t(lead & 0x07) << 18 | char32_t(data[i + 1] & 0x3F) << 12 |
                    char32_t(data[i + 2] & 0x3F) << 6 | (data[i + 3] & 0x3F);
        // The upper limit matters for lead F4: F4 90 80 80 would give 0x110000.
        return character >= 0x10000 && character <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

// Does not look for surrogates; utf8WithReplacement replaces lone halves before calling. U+FFFD
// comes out as EF BF BD.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// No input is refused: a byte that starts no sequence becomes the unit of the same value, and
// reading goes on at the next byte. E4 41 gives U+00E4 and then A.
QString fuzzText(const std::uint8_t* data, std::size_t size) {
    QString text;
    text.reserve(qsizetype(size));
    for (std::size_t i = 0; i < size;) {
        char32_t character = 0;
        const std::size_t length = data[i] < 0x80 ? 0 : sequenceAt(data, size, i, character);
        if (length == 0) {
            text += QChar(char16_t(data[i]));
            ++i;
        } else if (character >= 0x10000) {
            text += QChar(QChar::highSurrogate(character));
            text += QChar(QChar::lowSurrogate(character));
            i += length;
        } else {
            text += QChar(char16_t(character));
            i += length;
        }
    }
    return text;
}

// Zero bytes separate the fields, but the last field takes the rest, zero bytes included. With
// count 3, the bytes "a", 0, "b" give "a", "b" and a null string.
QStringList fuzzFields(const std::uint8_t* data, std::size_t size, int count) {
    QStringList fields;
    std::size_t start = 0;
    for (int field = 0; field < count; ++field) {
        // start passes size only when the previous field ran to the end of the data. After a final
        // separator start equals size, and the field is empty instead of null.
        if (start > size) {
            fields.append(QString());
            continue;
        }
        std::size_t end = start;
        if (field + 1 < count) {
            while (end < size && data[end] != 0) {
                ++end;
            }
        } else {
            end = size;
        }
        QString text = fuzzText(data + start, end - start);
        // Keeps a field that is present but empty apart from a missing one, which is null.
        if (text.isNull()) {
            text = QLatin1String("");
        }
        fields.append(text);
        start = end + 1;
    }
    return fields;
}

std::string utf8WithReplacement(const QString& text) {
    std::string out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // Only a high half directly followed by a low one makes a pair; D83D D83D DE00 gives
        // U+FFFD and then U+1F600.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

QString utf8Text(const std::string& bytes) {
    // Without this flag the decoder would drop a leading byte order mark; here it stays in the
    // text as U+FEFF.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

bool isWellFormedUtf8(const std::string& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t character = 0;
        const std::size_t length = sequenceAt(data, bytes.size(), i, character);
        const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
        // sequenceAt accepts surrogates and C0 80, so both are refused here. C0 80 is its only
        // two-byte form below 0x80.
        if (length == 0 || surrogate || (length == 2 && character < 0x80)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string shown(const QString& text) {
    std::string out;
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        // The backslash is escaped too, so that an escape in the message cannot be mistaken for
        // text of the input.
        if (unit >= 0x20 && unit < 0x7F && unit != u'\\') {
            out += char(unit);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(unit));
            out += buffer;
        }
    }
    return out;
}

std::string shownBytes(const std::string& bytes) {
    std::string out;
    for (const char byte : bytes) {
        // char may be signed; without the cast a byte such as E4 could turn negative and print as
        // more than two digits.
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x20 && value < 0x7F && value != '\\') {
            out += byte;
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", unsigned(value));
            out += buffer;
        }
    }
    return out;
}

void fail(const char* file, int line, const char* property, const std::string& detail) {
    std::fprintf(stderr, "\n%s:%d: property broken: %s\n%s\n", file, line, property,
                 detail.c_str());
    // abort need not flush streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz
