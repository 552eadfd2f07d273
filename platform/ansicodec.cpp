#include "ansicodec.h"

#include "failure.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr auto kUtf16 = "UTF-16LE";
const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

struct Descriptor {
    iconv_t cd = kInvalid;
    Descriptor(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Descriptor() {
        if (cd != kInvalid) {
            iconv_close(cd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    bool valid() const { return cd != kInvalid; }
    void reset() const { iconv(cd, nullptr, nullptr, nullptr, nullptr); }
};

}  // namespace

struct AnsiCodec::Descriptors {
    Descriptor decoder;
    Descriptor encoder;
    explicit Descriptors(const QByteArray& codePage)
        : decoder(kUtf16, codePage.constData()), encoder(codePage.constData(), kUtf16) {}
};

AnsiCodec::AnsiCodec(const QByteArray& codePage) : m_codePage(codePage) {
    if (codePage.isEmpty() || codePage.contains('\0')) {
        throw Failure::invalidArgument();
    }
    m_descriptors = std::make_unique<Descriptors>(codePage);
    if (!m_descriptors->decoder.valid() || !m_descriptors->encoder.valid()) {
        throw Failure::invalidArgument();
    }
}

AnsiCodec::~AnsiCodec() = default;

bool AnsiCodec::isSupported(const QByteArray& codePage) {
    if (codePage.isEmpty() || codePage.contains('\0')) {
        return false;
    }
    Descriptors probe(codePage);
    return probe.decoder.valid() && probe.encoder.valid();
}

QString AnsiCodec::decode(const QByteArray& bytes) const {
    const Descriptor& d = m_descriptors->decoder;
    d.reset();
    // A byte never gives more than one UTF-16 code unit in the code pages iconv
    // offers for ANSI use, so the output needs at most one unit per input byte.
    QString out(bytes.size(), Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* outBase = reinterpret_cast<char*>(out.data());
    char* outPtr = outBase;
    size_t outLeft = static_cast<size_t>(out.size()) * 2;
    auto produced = [&] { return static_cast<qsizetype>((outPtr - outBase) / 2); };
    auto grow = [&] {
        const qsizetype used = produced();
        out.resize(out.size() * 2 + 16);
        outBase = reinterpret_cast<char*>(out.data());
        outPtr = outBase + used * 2;
        outLeft = static_cast<size_t>(out.size() - used) * 2;
    };
    auto putReplacement = [&] {
        if (outLeft < 2) {
            grow();
        }
        const char16_t replacement = u'\uFFFD';
        std::memcpy(outPtr, &replacement, 2);
        outPtr += 2;
        outLeft -= 2;
    };
    while (inLeft > 0) {
        if (iconv(d.cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            grow();
        } else if (errno == EILSEQ) {
            putReplacement();
            ++in;
            --inLeft;
            d.reset();
        } else {  // EINVAL: the input ends inside a multi-byte sequence
            putReplacement();
            inLeft = 0;
        }
    }
    out.resize(produced());
    return out;
}

namespace {

// Converts count UTF-16 units through the encoder, "?" for each character it cannot take.
QByteArray encodeUnits(const Descriptor& d, const QChar* units, qsizetype count) {
    d.reset();
    QByteArray out(count * 2 + 8, Qt::Uninitialized);
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(units));
    size_t inLeft = static_cast<size_t>(count) * 2;
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    auto grow = [&] {
        const qsizetype used = outPtr - out.data();
        out.resize(out.size() * 2 + 16);
        outPtr = out.data() + used;
        outLeft = static_cast<size_t>(out.size() - used);
    };
    while (inLeft > 0) {
        if (iconv(d.cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            grow();
            continue;
        }
        // A character without a form in the code page, or a lone surrogate half.
        if (outLeft < 1) {
            grow();
        }
        *outPtr++ = '?';
        --outLeft;
        char16_t unit;
        std::memcpy(&unit, in, 2);
        size_t skip = 2;
        if (QChar::isHighSurrogate(unit) && inLeft >= 4) {
            char16_t next;
            std::memcpy(&next, in + 2, 2);
            if (QChar::isLowSurrogate(next)) {
                skip = 4;
            }
        }
        skip = std::min(skip, inLeft);
        in += skip;
        inLeft -= skip;
        d.reset();
    }
    out.resize(outPtr - out.data());
    return out;
}

// Whether a Unicode tag character (U+E0000 to U+E007F) starts at i.
bool isTagCharacter(const QString& text, qsizetype i) {
    return i + 1 < text.size() && text.at(i).unicode() == 0xDB40 &&
           text.at(i + 1).unicode() >= 0xDC00 && text.at(i + 1).unicode() <= 0xDC7F;
}

}  // namespace

QByteArray AnsiCodec::encode(const QString& text) const {
    const Descriptor& d = m_descriptors->encoder;
    // glibc's iconv leaves out a tag character that the code page lacks, where it fails on
    // every other such character; so each tag character is converted on its own, and one
    // that gives nothing becomes "?" like the others.
    QByteArray out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isTagCharacter(text, i)) {
            continue;
        }
        out += encodeUnits(d, text.constData() + start, i - start);
        const QByteArray tag = encodeUnits(d, text.constData() + i, 2);
        out += tag.isEmpty() ? QByteArray("?") : tag;
        ++i;  // its low half goes with it
        start = i + 1;
    }
    if (start == 0) {
        return encodeUnits(d, text.constData(), text.size());
    }
    return out + encodeUnits(d, text.constData() + start, text.size() - start);
}
