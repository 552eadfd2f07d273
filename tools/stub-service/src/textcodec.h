#pragma once

// Text conversions the stub needs on the wire.
//
// CodePage turns UTF-8 into a legacy code page through glibc's iconv. Characters the code
// page cannot hold, and bytes that are not UTF-8, come out as '?' rather than failing, so a
// reply is always produced.
//
// unescapeToUtf8() undoes the client's form escaping: "%uXXXX" is one UTF-16 code unit,
// "%XX" the code unit 0x00XX, anything else (a '%' not followed by hex digits included)
// stands for itself as a Latin-1 character. Surrogate pairs combine into one character; a
// surrogate without its partner becomes U+FFFD, so the result is always valid UTF-8.

#include <string>
#include <string_view>
#include <utility>

class CodePage {
public:
    explicit CodePage(std::string name) : m_name(std::move(name)) {}

    // True when iconv can convert from UTF-8 into the code page of this name.
    static bool isKnown(const std::string& name);

    const std::string& name() const { return m_name; }
    std::string fromUtf8(std::string_view utf8) const;

private:
    std::string m_name;
};

std::string unescapeToUtf8(std::string_view escaped);

// Appends the UTF-8 form of one code point (which the caller keeps out of the surrogates).
void appendUtf8(std::string& out, char32_t codePoint);

// Replaces every byte sequence that is not well-formed UTF-8 by U+FFFD.
std::string sanitizeUtf8(std::string_view text);
