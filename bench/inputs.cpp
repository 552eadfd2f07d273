// The seeded input generator of the benchmarks.

#include "inputs.h"

#include "platform/ansicodec.h"

#include <QList>

#include <map>
#include <utility>

namespace benchinputs {

namespace {

// splitmix64: small, fast and the same everywhere.
class InputRandom {
public:
    explicit InputRandom(quint64 seed) : m_state(seed) {}

    quint64 next() {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A number from 0 to bound - 1. The modulo bias is far below anything a benchmark sees.
    int below(int bound) { return int(next() % quint64(bound)); }

    // A number from low to high, both included.
    int between(int low, int high) { return low + below(high - low + 1); }

private:
    quint64 m_state;
};

// Common characters of GB2312, the part of GBK that everyday text is written in.
const char16_t kChinese[] =
    u"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工"
    u"也能下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小"
    u"物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形"
    u"相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建"
    u"月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长"
    u"求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战"
    u"先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受"
    u"联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议"
    u"许小鹿陈舟爱你年邮箱号码关键词登记验证提交复制错误";
constexpr int kChineseCount = int(sizeof(kChinese) / sizeof(kChinese[0])) - 1;

const char16_t kAsciiPunctuation[] = u",.;:!?-_@()[]*'~/+=&%#\"<>";
constexpr int kAsciiPunctuationCount =
    int(sizeof(kAsciiPunctuation) / sizeof(kAsciiPunctuation[0])) - 1;

// Full-width punctuation and a few Latin-1 signs that GBK has (the middle dot, the
// multiplication and division signs, e with acute).
const char16_t kWidePunctuation[] = u"，。；：！？、（）《》“”·×÷é　";
constexpr int kWidePunctuationCount =
    int(sizeof(kWidePunctuation) / sizeof(kWidePunctuation[0])) - 1;

void appendChinese(QString& text, InputRandom& random) {
    const int count = random.between(2, 4);
    for (int i = 0; i < count; ++i) {
        text.append(QChar(kChinese[random.below(kChineseCount)]));
    }
}

void appendAsciiWord(QString& text, InputRandom& random) {
    const int count = random.between(2, 8);
    const bool capital = random.below(4) == 0;
    for (int i = 0; i < count; ++i) {
        const char16_t base = (capital && i == 0) ? u'A' : u'a';
        text.append(QChar(char16_t(base + random.below(26))));
    }
}

void appendDigits(QString& text, InputRandom& random, char16_t zero, int longest) {
    const int count = random.between(1, longest);
    for (int i = 0; i < count; ++i) {
        text.append(QChar(char16_t(zero + random.below(10))));
    }
}

void appendSeparator(QString& text, InputRandom& random) {
    const int pick = random.below(100);
    if (pick < 60) {
        text.append(QLatin1Char(' '));
    } else if (pick < 70) {
        text.append(QChar(kAsciiPunctuation[random.below(kAsciiPunctuationCount)]));
    } else if (pick < 78) {
        text.append(QChar(kWidePunctuation[random.below(kWidePunctuationCount)]));
    } else if (pick < 83) {
        text.append(QLatin1String("\r\n"));
    } else if (pick < 85) {
        text.append(QLatin1Char('\t'));
    }
    // Otherwise nothing: the next token follows at once, as in "QQ邮箱" or "12a34".
}

QList<quint16> gbkCodesOfChinese() {
    const AnsiCodec codec("GBK");
    QList<quint16> codes;
    codes.reserve(kChineseCount);
    for (int i = 0; i < kChineseCount; ++i) {
        const QByteArray bytes = codec.encode(QString(QChar(kChinese[i])));
        codes.append(quint16(quint8(bytes.at(0)) << 8 | quint8(bytes.at(1))));
    }
    return codes;
}

// A printable ASCII character whose low four bits are nibble: half of the time the
// hexadecimal-looking one (0 to 9, then J to O), otherwise any of them.
QChar nibbleCarrier(int nibble, InputRandom& random) {
    if (random.below(2) == 0) {
        return QChar(char16_t(nibble < 10 ? u'0' + nibble : u'J' + (nibble - 10)));
    }
    // 0x21 to 0x7E: high nibbles 2 to 7, leaving out the space (0x20) and DEL (0x7F).
    for (;;) {
        const int code = (random.between(2, 7) << 4) | nibble;
        if (code != 0x20 && code != 0x7F) {
            return QChar(char16_t(code));
        }
    }
}

}  // namespace

QString mixedText(qsizetype units, quint64 seed) {
    QString text;
    if (units <= 0) {
        return text;
    }
    InputRandom random(seed);
    text.reserve(units + 16);
    while (text.size() < units) {
        const int pick = random.below(100);
        if (pick < 32) {
            appendChinese(text, random);
        } else if (pick < 47) {
            appendAsciiWord(text, random);
        } else if (pick < 94) {
            appendDigits(text, random, u'0', 6);
        } else {
            appendDigits(text, random, u'０', 3);
        }
        appendSeparator(text, random);
    }
    text.truncate(units);
    return text;
}

QString dictionaryText(int groups, qsizetype units, quint64 seed) {
    Q_ASSERT(groups >= 2 && groups <= 4);
    InputRandom random(seed ^ quint64(groups));
    QString text;
    text.reserve(units > 0 ? units : 0);
    const qsizetype longest = 2 * groups + 1 + 2;  // one digit too many, and CR LF
    while (text.size() + longest <= units) {
        for (int g = 0; g < groups; ++g) {
            const int value = random.below(100);
            text.append(QChar(char16_t(u'0' + value / 10)));
            text.append(QChar(char16_t(u'0' + value % 10)));
        }
        const int odd = random.below(200);
        if (odd == 0) {
            text.chop(1);
        } else if (odd == 1) {
            text.append(QLatin1Char('7'));
        }
        text.append(QLatin1String("\r\n"));
    }
    return text;
}

QString nibbleText(qsizetype units, quint64 seed) {
    static const QList<quint16> chineseCodes = gbkCodesOfChinese();
    InputRandom random(seed);
    QString text;
    const qsizetype groups = units > 0 ? units / 4 : 0;
    text.reserve(groups * 4);
    for (qsizetype i = 0; i < groups; ++i) {
        const int code = random.below(5) == 0 ? random.between(0x21, 0x7E)
                                              : chineseCodes.at(random.below(kChineseCount));
        for (int shift = 12; shift >= 0; shift -= 4) {
            text.append(nibbleCarrier((code >> shift) & 0xF, random));
        }
    }
    return text;
}

QByteArray mixedTextUtf8(qsizetype bytes, quint64 seed) {
    if (bytes <= 0) {
        return QByteArray();
    }
    // Every code unit takes at least one byte of UTF-8, so this many units are enough.
    QByteArray utf8 = mixedText(bytes, seed).toUtf8();
    qsizetype cut = bytes;
    while (cut > 0 && cut < utf8.size() && (quint8(utf8.at(cut)) & 0xC0) == 0x80) {
        --cut;
    }
    utf8.truncate(cut);
    utf8.append(bytes - cut, ' ');
    return utf8;
}

QByteArray mixedTextGbk(qsizetype bytes, quint64 seed) {
    if (bytes <= 0) {
        return QByteArray();
    }
    // GBK takes one byte for ASCII and two for the rest: this many units are enough.
    QByteArray gbk = AnsiCodec("GBK").encode(mixedText(bytes, seed));
    // A lead byte (0x81 and up) starts a character of two bytes; the cut goes before the
    // character that would cross it.
    qsizetype cut = 0;
    while (cut < bytes) {
        const qsizetype width = quint8(gbk.at(cut)) >= 0x81 ? 2 : 1;
        if (cut + width > bytes) {
            break;
        }
        cut += width;
    }
    gbk.truncate(cut);
    gbk.append(bytes - cut, ' ');
    return gbk;
}

qint64 byteSize(const QByteArray& written) {
    QByteArray value = written.trimmed().toUpper();
    qint64 unit = 1;
    if (value.endsWith("IB")) {
        value.chop(2);
    }
    if (value.endsWith('K')) {
        unit = qint64(1) << 10;
        value.chop(1);
    } else if (value.endsWith('M')) {
        unit = qint64(1) << 20;
        value.chop(1);
    }
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok || number <= 0 || number >= (qint64(1) << 34) / unit) {
        return 0;
    }
    return number * unit;
}

const QString& sharedMixedText(qsizetype bytes) {
    static std::map<qsizetype, QString> texts;
    auto found = texts.find(bytes);
    if (found == texts.end()) {
        found = texts.emplace(bytes, mixedText(bytes / 2)).first;
    }
    return found->second;
}

const QString& sharedDictionaryText(int groups, qsizetype bytes) {
    static std::map<std::pair<int, qsizetype>, QString> texts;
    const auto key = std::make_pair(groups, bytes);
    auto found = texts.find(key);
    if (found == texts.end()) {
        found = texts.emplace(key, dictionaryText(groups, bytes / 2)).first;
    }
    return found->second;
}

const QString& sharedNibbleText(qsizetype bytes) {
    static std::map<qsizetype, QString> texts;
    auto found = texts.find(bytes);
    if (found == texts.end()) {
        found = texts.emplace(bytes, nibbleText(bytes / 2)).first;
    }
    return found->second;
}

}  // namespace benchinputs
