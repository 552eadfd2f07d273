// platform::decimalPrefixLength, the one reading of where a decimal number ends that the
// configuration document's version (configdoc::readNumber) and mycode's dictionary groups
// share. What each caller does around it (the blanks the version skips, the spaces a group
// skips, overflow) is held by configdocument_test and dictionary_test.

#include "platform/decimalprefix.h"

#include <QString>
#include <QTest>

// Measures how many characters at the start of a text form a decimal number, with 0 for none, by a
// table of texts and expected lengths. The rows describe one form: an optional sign, ASCII digits
// with at most one point and at least one digit, and an exponent that counts only when digits
// follow it. Leading blanks aren't skipped. A separate test passes views cut out of a longer
// string, where the count must end with the view.
class DecimalPrefixTest : public QObject {
    Q_OBJECT

private slots:
    void measures_data();
    void measures();
    void staysWithinItsView();
};

void DecimalPrefixTest::measures_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("length");

    // Fixes the column types: a bare 8 streamed into the row would be an int, which Qt Test
    // rejects for a qsizetype column.
    auto row = [](const char* name, const QString& text, qsizetype length) {
        QTest::newRow(name) << text << length;
    };
    row("digits", QStringLiteral("20170826"), 8);
    row("one digit", QStringLiteral("7"), 1);
    row("leading zeros", QStringLiteral("007"), 3);
    row("plus sign", QStringLiteral("+5"), 2);
    row("minus sign", QStringLiteral("-5"), 2);
    row("a lone sign", QStringLiteral("-"), 0);
    row("two signs", QStringLiteral("+-5"), 0);
    row("a sign after the digits ends them", QStringLiteral("5-3"), 1);
    row("a point and digits", QStringLiteral("1.25"), 4);
    row("a point without leading digits", QStringLiteral(".5"), 2);
    row("a point without trailing digits", QStringLiteral("5."), 2);
    row("a sign and a point", QStringLiteral("-.5"), 3);
    row("a lone point", QStringLiteral("."), 0);
    row("a sign and a lone point", QStringLiteral("+."), 0);
    row("a second point ends it", QStringLiteral("1.2.3"), 3);
    row("exponent", QStringLiteral("2e7"), 3);
    row("capital exponent with sign", QStringLiteral("2E+07"), 5);
    row("negative exponent", QStringLiteral("25e-1"), 5);
    row("exponent after a point", QStringLiteral("5.e3"), 4);
    row("exponent letter without digits", QStringLiteral("1e"), 1);
    // The reading falls back to before the letter: neither "e" nor "+" counts until a digit
    // follows, which leaves just the "1".
    row("exponent sign without digits", QStringLiteral("1e+"), 1);
    row("exponent with two signs", QStringLiteral("1e+-5"), 1);
    row("exponent letter followed by a letter", QStringLiteral("1ex"), 1);
    row("a second exponent ends it", QStringLiteral("1e5e5"), 3);
    row("a point after the exponent ends it", QStringLiteral("2e7.5"), 3);
    row("an exponent alone", QStringLiteral("e5"), 0);
    row("a point and an exponent alone", QStringLiteral(".e5"), 0);
    // Only the length is measured here, so a value beyond a double's range makes no difference.
    row("an exponent too large for a double still counts", QStringLiteral("1e999"), 5);
    row("a leading space is no part", QStringLiteral(" 5"), 0);
    row("a leading tab is no part", QStringLiteral("\t5"), 0);
    row("a space ends it", QStringLiteral("1 2"), 1);
    row("a space between sign and digits", QStringLiteral("- 5"), 0);
    row("a line feed ends it", QStringLiteral("12\n3"), 2);
    row("a comma ends it", QStringLiteral("1,000"), 1);
    row("0x hexadecimal: the zero only", QStringLiteral("0x1F"), 1);
    row("&H hexadecimal", QStringLiteral("&H1F"), 0);
    row("infinity is no number", QStringLiteral("inf"), 0);
    row("NaN is no number", QStringLiteral("nan"), 0);
    row("full-width digits are no digits", QStringLiteral("１２"), 0);
    row("a full-width digit ends ASCII ones", QStringLiteral("1２"), 1);
    row("Arabic-Indic digits are no digits", QStringLiteral("٣"), 0);
    row("a full-width point ends it", QStringLiteral("1．5"), 1);
    row("Chinese after the digits", QStringLiteral("20170827版"), 8);
    row("letters first", QStringLiteral("v2"), 0);
    row("empty", QString(), 0);
}

void DecimalPrefixTest::measures() {
    QFETCH(QString, text);
    QFETCH(qsizetype, length);

    QCOMPARE(platform::decimalPrefixLength(text), length);
}

void DecimalPrefixTest::staysWithinItsView() {
    // A dictionary group is a two-character view into the whole dictionary text.
    const QString text = QStringLiteral("12345e6");
    // The view is "12". Reading on into the string behind it would give 7.
    QCOMPARE(platform::decimalPrefixLength(QStringView(text).first(2)), qsizetype(2));
    // The view is "5e"; the 6 that would complete the exponent lies just outside, so only the "5"
    // counts.
    QCOMPARE(platform::decimalPrefixLength(QStringView(text).sliced(4, 2)), qsizetype(1));
    // The view is "45e6", whose exponent is complete, so all four characters count.
    QCOMPARE(platform::decimalPrefixLength(QStringView(text).sliced(3)), qsizetype(4));
}

// The function works on strings alone, so no application object is made.
QTEST_APPLESS_MAIN(DecimalPrefixTest)
#include "decimalprefix_test.moc"
