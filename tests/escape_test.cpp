/*
 * Checks mycode::Escape against a table of exact results, then over the units 0 to 0xFE, and last
 * by comparing two instances. Qt Test runs escapes() once per row of escapes_data(), with a fresh
 * mycode each time. The rows hold the three outcomes for a UTF-16 unit: it passes as it is,
 * becomes "%XX", or becomes "%uXXXX".
 */
#include "utility/mycode.h"

#include <QTest>

class EscapeTest : public QObject {
    Q_OBJECT

private slots:
    void escapes_data();
    void escapes();
    void everyUnitBelowTheBoundaryTakesTwoDigits();
    void instancesAgree();
};

void EscapeTest::escapes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("space") << QStringLiteral("a b") << QStringLiteral("a%20b");
    QTest::newRow("one CJK unit") << QStringLiteral("中") << QStringLiteral("%u4E2D");
    QTest::newRow("mixed") << QStringLiteral("QQ邮箱") << QStringLiteral("QQ%u90AE%u7BB1");
    QTest::newRow("form syntax") << QStringLiteral("a+b=c&d") << QStringLiteral("a%2Bb%3Dc%26d");
    QTest::newRow("marks that pass") << QStringLiteral("~*'()") << QStringLiteral("~*'()");
    QTest::newRow("all that pass")
        << QStringLiteral("09azAZ-_.!~*'()") << QStringLiteral("09azAZ-_.!~*'()");
    QTest::newRow("U+00FE") << QString(QChar(0xFE)) << QStringLiteral("%FE");
    // The two-digit form ends at 0xFE: 0xFF would fit in two digits, yet it is expected as
    // "%u00FF".
    QTest::newRow("U+00FF takes four digits") << QString(QChar(0xFF)) << QStringLiteral("%u00FF");
    QTest::newRow("CR LF") << QStringLiteral("\r\n") << QStringLiteral("%0D%0A");
    // Units are escaped one by one, so U+1F600 comes out as its two halves: 0xF600 above 0x10000
    // gives 0xD800 + 0x3D and 0xDC00 + 0x200.
    QTest::newRow("surrogate pair")
        << QString::fromUcs4(U"\U0001F600") << QStringLiteral("%uD83D%uDE00");
    QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) << QStringLiteral("%uDC00");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("percent") << QStringLiteral("%") << QStringLiteral("%25");
    QTest::newRow("U+0100") << QString(QChar(0x100)) << QStringLiteral("%u0100");
    QTest::newRow("U+8000") << QString(QChar(0x8000)) << QStringLiteral("%u8000");
    QTest::newRow("U+FFFF") << QString(QChar(0xFFFF)) << QStringLiteral("%uFFFF");
    QTest::newRow("zero unit") << QString(QChar(0)) << QStringLiteral("%00");
    QTest::newRow("slash, colon, at") << QStringLiteral("/:@") << QStringLiteral("%2F%3A%40");
    // The asterisk passes while the brackets around it do not.
    QTest::newRow("message separators")
        << QStringLiteral("[*]1[*]") << QStringLiteral("%5B*%5D1%5B*%5D");
    QTest::newRow("full-width digit") << QStringLiteral("１") << QStringLiteral("%uFF11");
}

void EscapeTest::escapes() {
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    mycode code;
    QCOMPARE(code.Escape(text), escaped);
}

// Every unit from 1 to 0xFE that does not pass is written as exactly "%XX", so the
// result of a text is always ASCII and decodable unit by unit.
void EscapeTest::everyUnitBelowTheBoundaryTakesTwoDigits() {
    mycode code;
    for (char16_t unit = 0; unit <= 0xFE; ++unit) {
        const QString result = code.Escape(QString(QChar(unit)));
        // A single character means that the unit passed, and then it must be the unit itself; any
        // other result must have three characters.
        if (result.size() == 1) {
            QCOMPARE(result.at(0).unicode(), unit);
            continue;
        }
        QCOMPARE(result.size(), 3);
        QCOMPARE(result.at(0), QLatin1Char('%'));
        bool ok = false;
        QCOMPARE(result.mid(1).toUInt(&ok, 16), unsigned(unit));
        QVERIFY(ok);
        // toUInt accepts hex digits of either case, so upper case needs its own check.
        QCOMPARE(result.mid(1), result.mid(1).toUpper());
    }
}

void EscapeTest::instancesAgree() {
    mycode first;
    mycode second;
    // Holds units of all three outcomes, so the instances are compared on each form.
    const QString text = QStringLiteral("[*]2[*]许小鹿.陈一舟爱你一万年[*]a b\r\n");
    QCOMPARE(first.Escape(text), second.Escape(text));
}

QTEST_GUILESS_MAIN(EscapeTest)
#include "escape_test.moc"
