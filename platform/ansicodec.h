#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Conversion between text and the bytes of an ANSI code page (GBK by default), through
// glibc's iconv.
//
// Both directions are total: they never fail and never stop early. Every byte takes
// part in decoding, zero bytes included (a zero byte gives U+0000 at the same place);
// a byte sequence that is not valid in the code page decodes to U+FFFD, one per
// offending byte. A character that has no form in the code page (a lone surrogate
// half included) encodes to "?".
//
// A codec is not thread-safe; the client uses it on the window thread only.
class AnsiCodec {
public:
    // REQUIRES: isSupported(codePage). Throws Failure::invalidArgument() otherwise.
    explicit AnsiCodec(const QByteArray& codePage);
    ~AnsiCodec();
    AnsiCodec(const AnsiCodec&) = delete;
    AnsiCodec& operator=(const AnsiCodec&) = delete;

    // Whether iconv knows the code page in both directions.
    static bool isSupported(const QByteArray& codePage);

    const QByteArray& codePage() const { return m_codePage; }
    QString decode(const QByteArray& bytes) const;
    QByteArray encode(const QString& text) const;

private:
    struct Descriptors;
    QByteArray m_codePage;
    std::unique_ptr<Descriptors> m_descriptors;
};
