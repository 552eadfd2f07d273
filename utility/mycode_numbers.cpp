// mycode: number lists taken out of free text.

#include "mycode.h"

#include "utility/mycode_instance.h"

#include "platform/failure.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Every value from 0 to 99999 has a mark of its own, so mode 5 can list them all.
constexpr qint32 kMarkCount = 100000;

// How a mode writes its numbers: padded to width digits, up to largest. A mode without
// a format writes plain decimal and lists the number 0 at most.
struct ListFormat {
    qsizetype width;
    qint32 largest;
};

ListFormat listFormat(quint8 mode) {
    switch (mode) {
        case 2:
            return {2, 99};
        case 3:
            return {3, 999};
        case 4:
            return {4, 9999};
        case 5:
            return {5, 99999};
        default:
            return {0, 0};
    }
}

// The value of a token of ASCII digits, leading zeros allowed. Throws Failure::overflow()
// as soon as it passes the 32-bit range; leading zeros never do.
qint32 tokenValue(const char16_t* first, const char16_t* last) {
    qint64 value = 0;
    for (; first != last; ++first) {
        value = value * 10 + (*first - u'0');
        if (value > std::numeric_limits<qint32>::max()) {
            throw Failure::overflow();
        }
    }
    return static_cast<qint32>(value);
}

// A set of UTF-16 code units: one bit for each of the 65536.
class UnitSet {
public:
    explicit UnitSet(const QString& units) {
        for (const QChar ch : units) {
            m_words[ch.unicode() >> 6] |= std::uint64_t{1} << (ch.unicode() & 63);
        }
    }
    void remove(char16_t unit) { m_words[unit >> 6] &= ~(std::uint64_t{1} << (unit & 63)); }
    qsizetype contains(char16_t unit) const {
        return static_cast<qsizetype>((m_words[unit >> 6] >> (unit & 63)) & 1);
    }

private:
    std::array<std::uint64_t, 1024> m_words{};
};

// Appends n padded with leading zeros to width digits, or in plain decimal for width 0.
void appendNumber(QString& list, qint32 n, qsizetype width) {
    if (width == 0) {
        list.append(QString::number(n));
        return;
    }
    char16_t digits[5];
    for (qsizetype k = width - 1; k >= 0; --k) {
        digits[k] = static_cast<char16_t>(u'0' + n % 10);
        n /= 10;
    }
    list.append(reinterpret_cast<const QChar*>(digits), width);
}

}  // namespace

QString mycode::only_str(QString yuan_str, QString mubiao_str) {
    if (yuan_str.isEmpty()) {
        return yuan_str;
    }
    // A space of the source parts groups whether the set holds one or not.
    UnitSet kept(mubiao_str);
    kept.remove(u' ');

    // Making the rejected units spaces, trimming, and shortening every run of spaces to
    // one take one walk over the source: the units before the first kept one are passed
    // over, and a space is counted only where a kept unit follows a dropped one, so none
    // trails. The walk runs twice, first to count and then to write, so that the result
    // is allocated once at its own size: a large source with few kept units then costs
    // no copy of its own size.
    const qsizetype length = yuan_str.size();
    const char16_t* const units = reinterpret_cast<const char16_t*>(yuan_str.constData());
    qsizetype first = 0;
    while (first < length && !kept.contains(units[first])) {
        ++first;
    }
    qsizetype size = 0;
    qsizetype dropped = 0;  // 1 when the unit before was not kept
    for (qsizetype i = first; i < length; ++i) {
        const qsizetype keep = kept.contains(units[i]);
        size += keep + (keep & dropped);
        dropped = keep ^ 1;
    }
    if (size == 0) {
        return QString();
    }
    QString result(size, Qt::Uninitialized);
    // Each step writes a space and the unit at the first free positions and advances over
    // what it keeps of them, so the loop does not branch on the text. The last step may
    // write one unit past the end, into the terminating slot that QString keeps.
    char16_t* const out = reinterpret_cast<char16_t*>(result.data());
    qsizetype written = 0;
    dropped = 0;
    for (qsizetype i = first; i < length; ++i) {
        const char16_t unit = units[i];
        const qsizetype keep = kept.contains(unit);
        out[written] = u' ';
        written += keep & dropped;
        out[written] = unit;
        written += keep;
        dropped = keep ^ 1;
    }
    out[size] = u'\0';
    return result;
}

QString mycode::dd2345x_zhantie(QString data_sj, quint8 data_moshi,
                                [[maybe_unused]] quint8& hang_cd) {
    // Digits and single spaces only, without outer spaces: every token is one digit run.
    const QString digits =
        mycode_instance().only_str(std::move(data_sj), QStringLiteral("0123456789"));

    // Marking every value seen removes the repeats and sorts them in one go.
    std::vector<std::uint8_t> seen(kMarkCount);
    const char16_t* const units = reinterpret_cast<const char16_t*>(digits.utf16());
    const qsizetype length = digits.size();
    for (qsizetype start = 0; start < length;) {
        qsizetype stop = start;
        while (stop < length && units[stop] != u' ') {
            ++stop;
        }
        if (stop - start == data_moshi) {
            const qint32 value = tokenValue(units + start, units + stop);
            if (value >= kMarkCount) {
                throw Failure::subscriptOutOfRange();
            }
            seen[static_cast<std::size_t>(value)] = 1;
        }
        start = stop + 1;
    }

    // The listed numbers are written straight into one text, in ascending order.
    const ListFormat format = listFormat(data_moshi);
    QString listed;
    qint32 count = 0;
    for (qint32 n = 0; n <= format.largest; ++n) {
        if (seen[static_cast<std::size_t>(n)] == 0) {
            continue;
        }
        if (count > 0) {
            listed.append(QLatin1Char(' '));
        }
        appendNumber(listed, n, format.width);
        ++count;
    }
    return QString::number(count) + QLatin1String("[*]") + listed;
}
