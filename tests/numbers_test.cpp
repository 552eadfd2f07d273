/*
 * Tests two text methods of mycode: only_str, which reduces a text to the characters of a set
 * parted by single spaces, and dd2345x_zhantie, which lists the distinct numbers whose digit count
 * equals a mode. Fixed rows pin down the edge cases, while seeded random texts are compared with
 * slow, plain reference versions in the unnamed namespace. Most checks go through the shared
 * instance, which persists from one slot to the next, so the slot that needs it absent has to run
 * first. Failures are told apart by the number of the thrown Failure.
 */
#include "platform/failure.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"
#include "utility/spacetrim.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

#include <iterator>
#include <set>

namespace {

// ASCII digits only: a full-width digit such as １ lies outside the set and parts numbers just as a
// letter does.
const QString kDigits = QStringLiteral("0123456789");

// only_str done the long way, one step after the other: every unit outside the set made a
// space, the outer spaces dropped, then pairs of spaces replaced by one, left to right,
// until none are left.
QString onlyStrStepByStep(const QString& source, const QString& set) {
    QString copy = source;
    // Works on single UTF-16 units and respects case, so a surrogate pair survives only if both of
    // its halves are in the set.
    for (qsizetype i = 0; i < copy.size(); ++i) {
        if (!set.contains(copy.at(i))) {
            copy[i] = QLatin1Char(' ');
        }
    }
    copy = withoutOuterSpaces(copy);
    // One pass roughly halves a run, so it takes several: seven spaces become four, then two, then
    // one. Each pass shortens the text, which guarantees an end.
    while (copy.contains(QLatin1String("  "))) {
        copy.replace(QLatin1String("  "), QLatin1String(" "));
    }
    return copy;
}

// The numbers of one of the widths 2 to 5 in a text, sorted and without repeats.
QString listedNumbers(const QString& text, int width) {
    // The set gives both ascending order and the removal of repeats.
    std::set<int> numbers;
    const QStringList tokens =
        onlyStrStepByStep(text, kDigits).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        // The width is that of the written token, leading zeros included: for width 3, 007 counts
        // and 1000 does not. Checking it before toInt() also keeps the conversion in range, since
        // five digits at most fit an int.
        if (token.size() == width) {
            numbers.insert(token.toInt());
        }
    }
    QStringList written;
    for (const int n : numbers) {
        // Puts back the leading zeros lost in the conversion: 7 at width 3 is written 007.
        written.append(QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')));
    }
    // Without a match the joined part is empty and the result is 0[*].
    return QString::number(numbers.size()) + QStringLiteral("[*]") + written.join(QLatin1Char(' '));
}

// A text of up to maxLength units drawn from digits, letters, spaces, line breaks,
// full-width digits and Chinese, so that runs of every kind and length turn up.
QString mixedText(QRandomGenerator& random, int maxLength) {
    static const QString pieces[] = {
        QStringLiteral("0"),  QStringLiteral("1"),    QStringLiteral("5"),  QStringLiteral("9"),
        QStringLiteral("a"),  QStringLiteral("B"),    QStringLiteral(" "),  QStringLiteral("  "),
        QStringLiteral("\t"), QStringLiteral("\r\n"), QStringLiteral("１"), QStringLiteral("许"),
        QStringLiteral("鹿"), QStringLiteral(".")};
    QString text;
    // bounded() excludes its argument, so the + 1 makes maxLength itself possible; a draw of 0
    // gives an empty text.
    const int length = random.bounded(maxLength + 1);
    while (text.size() < length) {
        text += pieces[random.bounded(int(std::size(pieces)))];
    }
    return text;
}

}  // namespace

// Each slot with a _data partner runs once per row that the partner adds. The other slots run
// once.
class NumbersTest : public QObject {
    Q_OBJECT

private slots:
    // First, while nothing in this program has created the shared instance yet.
    void reachesOnlyStrThroughTheSharedInstance();

    void onlyStrKeepsTheCharactersOfTheSet_data();
    void onlyStrKeepsTheCharactersOfTheSet();
    void onlyStrLeavesTheCallersTextAlone();
    void onlyStrMatchesTheStepByStepWork();
    void onlyStrCollapsesLongRuns();

    void listsTheNumbersOfTheModesWidth_data();
    void listsTheNumbersOfTheModesWidth();
    void listsEveryValueOfModeFive();
    void matchesTheNumbersInMixedText();
    void failsForANumberOutsideTheMarks_data();
    void failsForANumberOutsideTheMarks();
    void leavesHangCdAlone_data();
    void leavesHangCdAlone();
    void startsEveryCallAfresh();
};

// Only a separate object is called here, yet the shared instance exists afterwards:
// dd2345x_zhantie brings it into being itself. Any earlier use of mycode_instance() in this
// program would make the first check fail.
void NumbersTest::reachesOnlyStrThroughTheSharedInstance() {
    QVERIFY(!mycode_instance_present());
    mycode own;
    quint8 hang_cd = 0;
    QCOMPARE(own.dd2345x_zhantie(QStringLiteral("99,12;05"), 2, hang_cd),
             QStringLiteral("3[*]05 12 99"));
    QVERIFY(mycode_instance_present());
}

void NumbersTest::onlyStrKeepsTheCharactersOfTheSet_data() {
    QTest::addColumn<QString>("yuan_str");
    QTest::addColumn<QString>("mubiao_str");
    QTest::addColumn<QString>("result");

    // The rejects turn the text into a space, 1, a space, 22 and two spaces; trimming the ends
    // leaves 1 22.
    QTest::newRow("digits out of letters")
        << QStringLiteral("a1b22 c") << kDigits << QStringLiteral("1 22");
    QTest::newRow("case counts") << QStringLiteral("AbC") << QStringLiteral("abc")
                                 << QStringLiteral("b");
    QTest::newRow("tab becomes a space")
        << QStringLiteral("x\ty") << QStringLiteral("xy") << QStringLiteral("x y");
    // With nothing allowed, every unit becomes a space and trimming then removes them all.
    QTest::newRow("empty set") << QStringLiteral("许小鹿 12 ab") << QString() << QString();
    QTest::newRow("empty text") << QString() << kDigits << QString();
    QTest::newRow("empty text and set") << QString() << QString() << QString();
    QTest::newRow("outer rejects and spaces")
        << QStringLiteral(" \tab12cd  ") << kDigits << QStringLiteral("12");
    QTest::newRow("space of the text parts groups")
        << QStringLiteral("1 2") << QStringLiteral("12") << QStringLiteral("1 2");
    // Allowing the space does not protect it: runs still shrink to one and the ends are still
    // trimmed.
    QTest::newRow("space in the set still collapses")
        << QStringLiteral("  1   a 2  ") << QStringLiteral("12 ") << QStringLiteral("1 2");
    QTest::newRow("three spaces") << QStringLiteral("1   2") << kDigits << QStringLiteral("1 2");
    QTest::newRow("seven rejects")
        << QStringLiteral("1abcdefg2") << kDigits << QStringLiteral("1 2");
    QTest::newRow("full-width digits part numbers")
        << QStringLiteral("１２3４5６６78") << kDigits << QStringLiteral("3 5 78");
    QTest::newRow("chinese in the set") << QStringLiteral("陈一舟爱你一万年")
                                        << QStringLiteral("一万") << QStringLiteral("一 一万");
    QTest::newRow("line breaks and ideographic space")
        << QStringLiteral("1\r\n2\u30003") << kDigits << QStringLiteral("1 2 3");
    // Only spaces are trimmed and collapsed, not whitespace in general. The tabs are in the set
    // and stay, while the space and the rejected x after them go.
    QTest::newRow("allowed tabs stay at the ends")
        << QStringLiteral("\t1\t x") << QStringLiteral("1\t") << QStringLiteral("\t1\t");
    QTest::newRow("surrogate pair in the set")
        << QStringLiteral("a😀b") << QStringLiteral("😀") << QStringLiteral("😀");
    // The NUL unit is an ordinary character here and must not end the text. The rejected a becomes
    // an outer space and is dropped; the rejected b becomes the space between the two kept units.
    QTest::newRow("lowest and highest units")
        << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b") + QChar(u'\uFFFF')
        << QString(QChar(u'\0')) + QChar(u'\uFFFF')
        << QString(QChar(u'\0')) + QStringLiteral(" ") + QChar(u'\uFFFF');
    QTest::newRow("repeats in the set")
        << QStringLiteral("x9y9z") << QStringLiteral("9999") << QStringLiteral("9 9");
    QTest::newRow("only spaces") << QStringLiteral("     ") << QStringLiteral(" ") << QString();
}

void NumbersTest::onlyStrKeepsTheCharactersOfTheSet() {
    QFETCH(QString, yuan_str);
    QFETCH(QString, mubiao_str);
    QFETCH(QString, result);
    QCOMPARE(mycode_instance().only_str(yuan_str, mubiao_str), result);
    // A fresh object must agree with the shared one, so the result cannot depend on what earlier
    // calls did to the shared instance.
    mycode other;
    QCOMPARE(other.only_str(yuan_str, mubiao_str), result);
}

// The result is made inside the copy that the method receives; the caller's text, which
// shares its storage until then, must keep what it held.
void NumbersTest::onlyStrLeavesTheCallersTextAlone() {
    const QString source = QStringLiteral("a1b2 c3");
    // Writing into the shared storage without detaching first would show up in source, which is
    // compared with a separate literal below.
    QCOMPARE(mycode_instance().only_str(source, kDigits), QStringLiteral("1 2 3"));
    QCOMPARE(source, QStringLiteral("a1b2 c3"));
}

void NumbersTest::onlyStrMatchesTheStepByStepWork() {
    // The fixed seed produces the same texts on every run, so a mismatch can be reproduced.
    QRandomGenerator random(20170826);
    // Besides the digits: a set that itself holds a space, one with a tab and a full-width digit,
    // and an empty one that rejects everything.
    const QString sets[] = {kDigits, QStringLiteral("a许 "), QStringLiteral("\t１"), QString()};
    for (int round = 0; round < 400; ++round) {
        const QString text = mixedText(random, 300);
        for (const QString& set : sets) {
            QCOMPARE(mycode_instance().only_str(text, set), onlyStrStepByStep(text, set));
        }
    }
}

void NumbersTest::onlyStrCollapsesLongRuns() {
    // Rejects and real spaces join into one gap of 165538 units that must become a single space,
    // and the 99999 rejects at the end must vanish. Each of the three long runs exceeds 65535, the
    // limit of a 16-bit counter.
    const QString text = QStringLiteral("  7") + QString(100001, QLatin1Char('x')) +
                         QString(65537, QLatin1Char(' ')) + QStringLiteral("8") +
                         QString(99999, QChar(u'许'));
    QCOMPARE(mycode_instance().only_str(text, kDigits), QStringLiteral("7 8"));
}

// The mode is held as an int in the rows and narrowed to quint8 for the call, so rows must stay
// within 0 to 255.
void NumbersTest::listsTheNumbersOfTheModesWidth_data() {
    QTest::addColumn<int>("data_moshi");
    QTest::addColumn<QString>("data_sj");
    QTest::addColumn<QString>("result");

    // Mode 2 takes two-digit numbers: 7 and 100 are skipped, and the second 12 adds nothing to the
    // count.
    QTest::newRow("wrong widths and a repeat")
        << 2 << QStringLiteral("12,05;99 12 7 100") << QStringLiteral("3[*]05 12 99");
    QTest::newRow("letter parts numbers")
        << 2 << QStringLiteral("12a34") << QStringLiteral("2[*]12 34");
    QTest::newRow("mode 5 ends") << 5 << QStringLiteral("00000 99999 00000")
                                 << QStringLiteral("2[*]00000 99999");
    QTest::newRow("sorted") << 2 << QStringLiteral("99 12 05") << QStringLiteral("3[*]05 12 99");
    // Text without any number gives 0[*] in every one of these modes, whether or not the mode can
    // list anything.
    for (const int mode : {0, 1, 2, 3, 4, 5, 6, 10, 255}) {
        QTest::addRow("mode %d, empty", mode) << mode << QString() << QStringLiteral("0[*]");
        QTest::addRow("mode %d, no digits", mode)
            << mode << QStringLiteral("许小鹿.陈一舟爱你一万年") << QStringLiteral("0[*]");
    }
    // Mode 1 reports 0 and leaves out the other single digits, as the next row shows with 5 and 6.
    QTest::newRow("mode 1 lists only 0") << 1 << QStringLiteral("0 5 0") << QStringLiteral("1[*]0");
    QTest::newRow("mode 1 above 0") << 1 << QStringLiteral("5 6") << QStringLiteral("0[*]");
    QTest::newRow("mode 0") << 0 << QStringLiteral("1 12 123 0") << QStringLiteral("0[*]");
    QTest::newRow("mode 6 marks but does not list")
        << 6 << QStringLiteral("000123") << QStringLiteral("0[*]");
    // 99999 is the highest value accepted without a failure; 100000 is refused in the failure rows
    // further down.
    QTest::newRow("mode 6 highest mark") << 6 << QStringLiteral("099999") << QStringLiteral("0[*]");
    // Above mode 5 only zero is listed, and without padding: 000000 comes out as 0, whereas mode 5
    // writes 00000.
    QTest::newRow("mode 6 zero in plain decimal")
        << 6 << QStringLiteral("000000 000001") << QStringLiteral("1[*]0");
    // 255 is the largest mode a quint8 can hold; here it matches a run of 255 zeros, whose value
    // is still 0.
    QTest::newRow("mode 255 zero")
        << 255 << QString(255, QLatin1Char('0')) << QStringLiteral("1[*]0");
    QTest::newRow("full-width digits part numbers")
        << 2 << QStringLiteral("１２34５６78") << QStringLiteral("2[*]34 78");
    QTest::newRow("full-width digit between")
        << 2 << QStringLiteral("12１34") << QStringLiteral("2[*]12 34");
    QTest::newRow("full-width digits only")
        << 2 << QStringLiteral("１２ ３４") << QStringLiteral("0[*]");
    // Signs and points are separators, so -12 gives 12, and 5.67 gives a 5 of the wrong width and
    // a 67.
    QTest::newRow("signs and points")
        << 2 << QStringLiteral("-12 +34 5.67") << QStringLiteral("3[*]12 34 67");
    QTest::newRow("line breaks, tabs, chinese")
        << 2 << QStringLiteral("12\r\n34\t56号78\u300090") << QStringLiteral("5[*]12 34 56 78 90");
    QTest::newRow("mode 3") << 3 << QStringLiteral("007 123 45 1000 999 123")
                            << QStringLiteral("3[*]007 123 999");
    QTest::newRow("mode 4") << 4 << QStringLiteral("0000 9999 0042 42 12345")
                            << QStringLiteral("3[*]0000 0042 9999");
    QTest::newRow("mode 5") << 5 << QStringLiteral("1 12 123 1234 12345 00001 123456")
                            << QStringLiteral("2[*]00001 12345");
    // A number of another width is passed over before its size matters: twenty nines would
    // overflow 32 bits, but do no harm in mode 2.
    QTest::newRow("other widths never fail")
        << 2 << QStringLiteral("99999999999999999999 12 123456") << QStringLiteral("1[*]12");
    QTest::newRow("mode 6 other widths never fail")
        << 6 << QStringLiteral("1234567 99999999999 12345") << QStringLiteral("0[*]");
}

void NumbersTest::listsTheNumbersOfTheModesWidth() {
    QFETCH(int, data_moshi);
    QFETCH(QString, data_sj);
    QFETCH(QString, result);
    quint8 hang_cd = 0;
    const auto mode = static_cast<quint8>(data_moshi);
    QCOMPARE(mycode_instance().dd2345x_zhantie(data_sj, mode, hang_cd), result);
    mycode other;
    QCOMPARE(other.dd2345x_zhantie(data_sj, mode, hang_cd), result);
}

// Every value of mode 5, given in descending order with repeats, fills the whole list.
void NumbersTest::listsEveryValueOfModeFive() {
    QString pasted;
    QStringList ascending;
    for (int n = 99999; n >= 0; --n) {
        const QString written = QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
        // Every number is followed by a separator, otherwise neighbours would run together into
        // ten digits. The full-width comma takes its turn as one of the separators.
        pasted += written + (n % 7 == 0 ? QStringLiteral("，") : QStringLiteral(" "));
        // Repeats the 100 multiples of 1000, so the text holds 100100 numbers while the expected
        // count stays 100000.
        if (n % 1000 == 0) {
            pasted += written + QStringLiteral("\r\n");
        }
        // Prepending turns the descending loop into the ascending order of the result.
        ascending.prepend(written);
    }
    quint8 hang_cd = 0;
    QCOMPARE(mycode_instance().dd2345x_zhantie(pasted, 5, hang_cd),
             QStringLiteral("100000[*]") + ascending.join(QLatin1Char(' ')));
}

void NumbersTest::matchesTheNumbersInMixedText() {
    QRandomGenerator random(99);
    for (int round = 0; round < 300; ++round) {
        const QString text = mixedText(random, 400);
        // Stops at the widths listedNumbers() models. Mode 1 lists only 0, and from mode 6 on a
        // number can fail or be accepted without being listed.
        for (int mode = 2; mode <= 5; ++mode) {
            quint8 hang_cd = 0;
            QCOMPARE(mycode_instance().dd2345x_zhantie(text, static_cast<quint8>(mode), hang_cd),
                     listedNumbers(text, mode));
        }
    }
}

void NumbersTest::failsForANumberOutsideTheMarks_data() {
    QTest::addColumn<int>("data_moshi");
    QTest::addColumn<QString>("data_sj");
    QTest::addColumn<qint32>("number");

    // The expected numbers come from the Failure factories, so the rows need no copies of the
    // codes.
    const qint32 outOfRange = Failure::subscriptOutOfRange().number();
    const qint32 overflow = Failure::overflow().number();
    QTest::newRow("mode 6") << 6 << QStringLiteral("123456") << outOfRange;
    QTest::newRow("mode 6 after marks")
        << 6 << QStringLiteral("12 000001 099999 100000") << outOfRange;
    QTest::newRow("mode 7") << 7 << QStringLiteral("a9999999b") << outOfRange;
    // The largest value that fits 32 bits still converts and fails only as a subscript; one more,
    // two rows of mode 10 further down, is an overflow.
    QTest::newRow("largest 32-bit value") << 10 << QStringLiteral("2147483647") << outOfRange;
    // Twenty digits, but the value decides and not the length: leading zeros cause no overflow.
    QTest::newRow("leading zeros within 32 bits")
        << 20 << QStringLiteral("00000000002147483647") << outOfRange;
    QTest::newRow("mode 10") << 10 << QStringLiteral("9999999999") << overflow;
    QTest::newRow("just above 32 bits") << 10 << QStringLiteral("2147483648") << overflow;
    QTest::newRow("leading zeros above 32 bits")
        << 12 << QStringLiteral("002147483648") << overflow;
    QTest::newRow("mode 255") << 255 << QString(255, QLatin1Char('9')) << overflow;
    // 1 is accepted, 9999999999 overflows, and 1000000 would be out of range. The overflow wins
    // because it comes first in the text.
    QTest::newRow("first failure decides")
        << 10 << QStringLiteral("0000000001 9999999999 0001000000") << overflow;
}

void NumbersTest::failsForANumberOutsideTheMarks() {
    QFETCH(int, data_moshi);
    QFETCH(QString, data_sj);
    QFETCH(qint32, number);
    quint8 hang_cd = 0;
    try {
        mycode_instance().dd2345x_zhantie(data_sj, static_cast<quint8>(data_moshi), hang_cd);
        // Reached only when the call throws nothing, which would otherwise let the row pass
        // unnoticed.
        QFAIL("returned a result");
    } catch (const Failure& failure) {
        QCOMPARE(failure.number(), number);
    }
}

// The starting values include both ends of the quint8 range and values equal to the row's mode or
// count of numbers.
void NumbersTest::leavesHangCdAlone_data() {
    QTest::addColumn<int>("hang_cd");
    QTest::addColumn<int>("data_moshi");
    QTest::addColumn<QString>("data_sj");

    QTest::newRow("0") << 0 << 2 << QStringLiteral("12 34");
    QTest::newRow("its mode") << 5 << 5 << QStringLiteral("12345 54321");
    QTest::newRow("the count") << 2 << 2 << QStringLiteral("12 34");
    QTest::newRow("255") << 255 << 3 << QStringLiteral("123");
    QTest::newRow("nothing listed") << 17 << 4 << QString();
    QTest::newRow("a failing call") << 99 << 6 << QStringLiteral("123456");
}

void NumbersTest::leavesHangCdAlone() {
    QFETCH(int, hang_cd);
    QFETCH(int, data_moshi);
    QFETCH(QString, data_sj);
    auto kept = static_cast<quint8>(hang_cd);
    try {
        mycode_instance().dd2345x_zhantie(data_sj, static_cast<quint8>(data_moshi), kept);
    } catch (const Failure&) {
        // The failing row checks that a failure too leaves it as it was.
    }
    // Placed after the try block so that it covers normal and failing calls alike. The conversion
    // gives QCOMPARE two operands of the same type.
    QCOMPARE(int(kept), hang_cd);
}

// Nothing that one call marks, not even one that fails part way, shows in the next.
void NumbersTest::startsEveryCallAfresh() {
    quint8 hang_cd = 0;
    QCOMPARE(mycode_instance().dd2345x_zhantie(QStringLiteral("12 34"), 2, hang_cd),
             QStringLiteral("2[*]12 34"));
    QCOMPARE(mycode_instance().dd2345x_zhantie(QStringLiteral("56"), 2, hang_cd),
             QStringLiteral("1[*]56"));
    // 78 and 0 are accepted before 123456 throws. Marks left behind would appear in the next call,
    // in mode 2, as 00 and 78 instead of an empty list.
    QVERIFY_THROWS_EXCEPTION(Failure, mycode_instance().dd2345x_zhantie(
                                          QStringLiteral("000078 000000 123456"), 6, hang_cd));
    QCOMPARE(mycode_instance().dd2345x_zhantie(QString(), 2, hang_cd), QStringLiteral("0[*]"));
    // Marks 0 in mode 1, the one value that mode lists; the following call with 5 would show it
    // again if it were kept.
    QCOMPARE(mycode_instance().dd2345x_zhantie(QStringLiteral("0"), 1, hang_cd),
             QStringLiteral("1[*]0"));
    QCOMPARE(mycode_instance().dd2345x_zhantie(QStringLiteral("5"), 1, hang_cd),
             QStringLiteral("0[*]"));
}

// The tests need no windows, so a QCoreApplication is enough. As a program of its own, this one
// starts without a shared instance.
QTEST_GUILESS_MAIN(NumbersTest)
#include "numbers_test.moc"
