#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <string>

// What the fuzz targets share: turning the fuzzer's bytes into texts, and failing loudly.
//
// fuzzText() reads the bytes as UTF-8 that is lenient in both directions, so that a seed
// file is plain readable text while every sequence of UTF-16 code units stays reachable:
// well-formed sequences give their character, a three-byte sequence spelling a surrogate
// (ED A0 80 to ED BF BF) gives that lone surrogate half, C0 80 gives U+0000, and every
// other byte gives the Latin-1 character of the same value.
namespace fuzz {

QString fuzzText(const std::uint8_t* data, std::size_t size);

// The input cut at its zero bytes into at most `count` fields, each read with fuzzText();
// the last field takes the rest, zero bytes included (they read as U+0000 there). Fields
// that the input does not reach are null texts.
QStringList fuzzFields(const std::uint8_t* data, std::size_t size, int count);

// The text in UTF-8, each lone surrogate half written as U+FFFD: what a decoder that
// produces UTF-8 can at best give back for it.
std::string utf8WithReplacement(const QString& text);

// The text that UTF-8 bytes spell, a U+FEFF at the start included. QString::fromUtf8 drops
// a leading U+FEFF as a byte-order mark, but the stub and the client's code-page
// conversions (iconv) keep it as the character it is, so a target that compares with them
// reads UTF-8 this way.
QString utf8Text(const std::string& bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF, nothing cut short).
bool isWellFormedUtf8(const std::string& bytes);

// The text with every code unit outside printable ASCII written as \uXXXX, for messages.
std::string shown(const QString& text);
std::string shownBytes(const std::string& bytes);

// Prints where and what on standard error and aborts, which the fuzzer records as a
// finding together with the input that led to it.
[[noreturn]] void fail(const char* file, int line, const char* property, const std::string& detail);

}  // namespace fuzz

// Checks a property of the code under test; detail is built only when it does not hold.
#define FUZZ_CHECK(condition, detail)                               \
    do {                                                            \
        if (!(condition)) {                                         \
            ::fuzz::fail(__FILE__, __LINE__, #condition, (detail)); \
        }                                                           \
    } while (false)
