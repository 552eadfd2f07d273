// mycode::dd2345x_zhantie, every mode.
//
// Input: the mode (first byte), then the text (fuzzText, see fuzzsupport.h).
//
// Properties: the result is the count in plain decimal, "[*]", and the numbers parted by
// single spaces; the count is the number of listed numbers; they are ascending and
// unique; in modes 2 to 5 each has exactly that many digits, in any other mode the only
// number listed is "0"; and the listed set is that of the runs of ASCII digits of exactly
// the mode's width (at most 99, 999, 9999, 99999 by mode; 0 elsewhere). The first run of
// that width above 2147483647 throws Failure 6, the first one from 100000 on Failure 9.
// hang_cd is left as it was.

#include "fuzzsupport.h"

#include "platform/failure.h"
#include "utility/mycode.h"

#include <set>

namespace {

bool isAsciiDigit(QChar ch) {
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const quint8 mode = data[0];
    const QString text = fuzz::fuzzText(data + 1, size - 1);

    // What the runs of digits say, in the order they stand.
    const qsizetype width = mode >= 2 && mode <= 5 ? mode : 0;
    const qint64 largest = mode == 2   ? 99
                           : mode == 3 ? 999
                           : mode == 4 ? 9999
                           : mode == 5 ? 99999
                                       : 0;
    std::set<qint64> expected;
    int expectedFailure = 0;
    for (qsizetype i = 0; i < text.size() && expectedFailure == 0;) {
        if (!isAsciiDigit(text.at(i))) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isAsciiDigit(text.at(end))) {
            ++end;
        }
        if (end - i == mode) {
            qint64 value = 0;
            for (qsizetype k = i; k < end && value <= 2147483647; ++k) {
                value = value * 10 + (text.at(k).unicode() - u'0');
            }
            if (value > 2147483647) {
                expectedFailure = 6;
            } else if (value >= 100000) {
                expectedFailure = 9;
            } else if (value <= largest) {
                expected.insert(value);
            }
        }
        i = end;
    }

    mycode code;
    quint8 hang = size > 1 ? data[1] : 7;
    const quint8 hangBefore = hang;
    QString result;
    int failure = 0;
    try {
        result = code.dd2345x_zhantie(text, mode, hang);
    } catch (const Failure& f) {
        failure = f.number();
    }
    const auto context = [&] {
        return "mode " + std::to_string(mode) + "\ntext " + fuzz::shown(text) + "\nresult " +
               fuzz::shown(result) + "\nfailure " + std::to_string(failure);
    };
    FUZZ_CHECK(hang == hangBefore, context());
    FUZZ_CHECK(failure == expectedFailure, context());
    if (failure != 0) {
        return 0;
    }

    const qsizetype separator = result.indexOf(QLatin1String("[*]"));
    FUZZ_CHECK(separator > 0, context());
    const QString count = result.left(separator);
    const QString listed = result.mid(separator + 3);
    bool ok = false;
    const int n = count.toInt(&ok);
    FUZZ_CHECK(ok && count == QString::number(n), context());
    const QStringList numbers = listed.isEmpty() ? QStringList() : listed.split(QLatin1Char(' '));
    FUZZ_CHECK(numbers.size() == n, context());
    qint64 previous = -1;
    std::set<qint64> got;
    for (const QString& number : numbers) {
        FUZZ_CHECK(!number.isEmpty(), context());
        for (const QChar ch : number) {
            FUZZ_CHECK(isAsciiDigit(ch), context());
        }
        if (width != 0) {
            FUZZ_CHECK(number.size() == width, context());
        } else {
            FUZZ_CHECK(number == QLatin1String("0"), context());
        }
        const qint64 value = number.toLongLong();
        FUZZ_CHECK(value > previous, context());
        previous = value;
        got.insert(value);
    }
    FUZZ_CHECK(got == expected, context());
    return 0;
}
