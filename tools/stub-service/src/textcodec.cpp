/*
 * Converts text between UTF-8, a legacy code page and the client's percent escapes. Outgoing text
 * goes through fromUtf8(), which cuts it at Unicode tag characters and feeds the pieces to
 * convert() over one iconv descriptor opened for that call. Incoming escapes are first collected
 * as UTF-16 units and then joined into code points, which appendUtf8() encodes.
 * utf8SequenceLength() is the shared judge of what counts as one character, both for convert()
 * after an iconv error and for sanitizeUtf8(). Malformed input is substituted rather than
 * reported, and no state outlives a call.
 */
#include "textcodec.h"

#include <iconv.h>

#include <cerrno>
#include <optional>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads `digits` hex digits at `pos`, or nothing when any of them is missing or not hex.
std::optional<char16_t> hexUnit(std::string_view text, std::size_t pos, std::size_t digits) {
    if (pos + digits > text.size()) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int digit = hexValue(text[pos + i]);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    // The cast loses nothing as long as callers ask for at most four digits, since FFFF just fills
    // the unit.
    return static_cast<char16_t>(value);
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Length of the well-formed UTF-8 sequence at `pos`, or 0 when there is none.
std::size_t utf8SequenceLength(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads a byte without a bounds check, so pos must lie inside the text.
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    char32_t minimum = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (pos + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (byte(pos + i) & 0x3F);
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    // The minimum rejects overlong forms: E0 80 80 passes the bit checks but yields 0, below
    // 0x800. The upper bound catches F4 90 80 80, which yields 0x110000.
    return value < minimum || value > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

bool CodePage::isKnown(const std::string& name) {
    // Opens the same direction as fromUtf8(), because iconv may support a conversion one way only.
    iconv_t cd = iconv_open(name.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    iconv_close(cd);
    return true;
}

namespace {

// Converts utf8 through cd, "?" for each character the code page lacks or byte that is no
// UTF-8.
void convert(iconv_t cd, std::string_view utf8, std::string& out) {
    // Returns the descriptor to its initial state, since fromUtf8() runs several pieces through
    // the same one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[4096];
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Output is kept before the result is examined, because iconv may have converted a good
        // stretch before it stopped.
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        // E2BIG only means the buffer is full; in and inLeft already point past what was
        // converted, so the next round goes on with an empty buffer.
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // EILSEQ or EINVAL: one character the code page lacks, or a broken sequence.
        const std::string_view rest(in, inLeft);
        // Skipping a whole well-formed character gives one "?" for it instead of one per byte; a
        // broken sequence advances by a single byte, so the loop always moves on.
        const std::size_t skip = utf8SequenceLength(rest, 0);
        out.push_back('?');
        in += skip == 0 ? 1 : skip;
        inLeft -= skip == 0 ? 1 : skip;
    }
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // With no input, iconv writes whatever a stateful code page needs to return to its initial
    // state.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
}

// Whether a Unicode tag character (U+E0000 to U+E007F, F3 A0 80 80 to F3 A0 81 BF) starts
// at pos.
bool isTagCharacter(std::string_view text, std::size_t pos) {
    return pos + 4 <= text.size() && text.compare(pos, 2, "\xF3\xA0") == 0 &&
           (text[pos + 2] == '\x80' || text[pos + 2] == '\x81') &&
           (static_cast<unsigned char>(text[pos + 3]) & 0xC0) == 0x80;
}

}  // namespace

std::string CodePage::fromUtf8(std::string_view utf8) const {
    // A descriptor per call: iconv state is not safe to share between request threads.
    iconv_t cd = iconv_open(m_name.c_str(), "UTF-8");
    // Without a descriptor the text goes back unconverted, still in UTF-8.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::string(utf8);
    }
    std::string out;
    out.reserve(utf8.size());
    // glibc's iconv leaves out a tag character that the code page lacks, where it fails on
    // every other such character; so each tag character is converted on its own, and one
    // that gives nothing becomes "?" like the others.
    std::size_t start = 0;
    // Stepping by bytes is enough, because F3 is never a continuation byte and so a match in valid
    // text starts on a character boundary.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (!isTagCharacter(utf8, i)) {
            continue;
        }
        convert(cd, utf8.substr(start, i - start), out);
        const std::size_t before = out.size();
        convert(cd, utf8.substr(i, 4), out);
        if (out.size() == before) {
            out.push_back('?');
        }
        // Together with the loop's own increment this passes the four bytes of the tag character.
        i += 3;
        start = i + 1;
    }
    convert(cd, utf8.substr(start), out);
    iconv_close(cd);
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string unescapeToUtf8(std::string_view escaped) {
    std::u16string units;
    units.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size();) {
        if (escaped[i] == '%') {
            if (i + 1 < escaped.size() && escaped[i + 1] == 'u') {
                // If the four digits are missing or bad, control falls through to the literal
                // case: the "%" is kept and the "u" is read as an ordinary character next.
                if (auto unit = hexUnit(escaped, i + 2, 4)) {
                    units.push_back(*unit);
                    i += 6;
                    continue;
                }
            } else if (auto unit = hexUnit(escaped, i + 1, 2)) {
                units.push_back(*unit);
                i += 3;
                continue;
            }
        }
        // The cast prevents sign extension where char is signed: byte E9 must become 0x00E9, not
        // 0xFFE9.
        units.push_back(static_cast<unsigned char>(escaped[i]));
        ++i;
    }

    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            // For "%uD83D%uDE00" this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as the
            // four bytes F0 9F 98 80.
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                (static_cast<char32_t>(units[i + 1]) - 0xDC00);
            appendUtf8(out, cp);
            // The low half is already used; without this step it would come out again as U+FFFD.
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::string sanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            appendUtf8(out, kReplacement);
            // Only one byte is dropped before trying again, so E4 BD 41 gives two U+FFFD and then
            // "A", and the valid character after a broken one survives.
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}
