/*
 * Checks the three functions of configdoc with plain strings and no window. tagValue() cuts the
 * value of a tag out of the document, readNumber() turns a version text into a double, and
 * linkParts() splits a link value at "[*]". The functions are tested apart, each with its own
 * table of rows. Together the rows pin down the difference between missing and empty values and
 * what happens to malformed text.
 */
#include "client/configdocument.h"

#include <QStringList>
#include <QTest>

#include <limits>
#include <optional>

// Reading the configuration document without a window: tag values, the version number
// and the parts of a link-button value.
class ConfigDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void tagValue_data();
    void tagValue();
    void readNumber_data();
    void readNumber();
    void linkParts_data();
    void linkParts();
};

// The value lies between the first two copies of the tag, or runs from a single copy to the end.
// The present column separates an absent tag from one whose value is empty.
void ConfigDocumentTest::tagValue_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    const QString title = QStringLiteral("[biaoti]");
    QTest::newRow("between two copies") << QStringLiteral("[ok][biaoti]关键词登记[biaoti]") << title
                                        << true << QStringLiteral("关键词登记");
    // The value is empty but present; a caller can tell this from the next row, where the tag is
    // missing.
    QTest::newRow("two copies side by side give the empty value")
        << QStringLiteral("[ok][news][news][wz1]x[wz1]") << QStringLiteral("[news]") << true
        << QString();
    QTest::newRow("absent tag") << QStringLiteral("[ok][wz1]公告[wz1]") << QStringLiteral("[news]")
                                << false << QString();
    QTest::newRow("empty document") << QString() << title << false << QString();
    // Without a second copy there is nothing to end the value, so the tags that follow become part
    // of it.
    QTest::newRow("a lone tag runs to the end, tags included")
        << QStringLiteral("[ok][wz1]公告[wz1][biaoti]新标题[banben]20170827[banben]") << title
        << true << QStringLiteral("新标题[banben]20170827[banben]");
    QTest::newRow("a lone tag at the very end has the empty value")
        << QStringLiteral("[ok][wz1]公告[wz1][biaoti]") << title << true << QString();
    // Reading ends at the second copy, so "二" and the third copy play no part.
    QTest::newRow("a third copy is left out")
        << QStringLiteral("[wz2]一[wz2]二[wz2]") << QStringLiteral("[wz2]") << true
        << QStringLiteral("一");
    QTest::newRow("text outside the copies is ignored")
        << QStringLiteral("前[biaoti]中[biaoti]后") << title << true << QStringLiteral("中");
    QTest::newRow("found inside another tag's value")
        << QStringLiteral("[news]通知[wz1]公告[wz1]结束[news]") << QStringLiteral("[wz1]") << true
        << QStringLiteral("公告");
    // Tags need not nest. The title starts inside the [news] value and ends after it, and takes
    // the closing [news] along as text.
    QTest::newRow("the first occurrence counts, wherever it stands")
        << QStringLiteral("[news]甲[biaoti]乙[news]丙[biaoti]") << title << true
        << QStringLiteral("乙[news]丙");
    QTest::newRow("letter case must match")
        << QStringLiteral("[ok][BIAOTI]标题[BIAOTI]") << title << false << QString();
    QTest::newRow("spacing must match")
        << QStringLiteral("[ok][ biaoti ]标题[ biaoti ]") << title << false << QString();
    // The brackets belong to the tag: after "[wz1" comes another "1" where "]" is needed, so there
    // is no match.
    QTest::newRow("a longer tag is another tag")
        << QStringLiteral("[ok][wz11]x[wz11]") << QStringLiteral("[wz1]") << false << QString();
    QTest::newRow("no trimming") << QStringLiteral("[wz1]  前后有空格 \t[wz1]")
                                 << QStringLiteral("[wz1]") << true
                                 << QStringLiteral("  前后有空格 \t");
    QTest::newRow("line breaks stay")
        << QStringLiteral("[news]\r\n第一行\r\n第二行\n[news]") << QStringLiteral("[news]") << true
        << QStringLiteral("\r\n第一行\r\n第二行\n");
    // Splitting is left to linkParts(); the value comes back with every separator in it.
    QTest::newRow("separators stay in the value")
        << QStringLiteral("[n1]联系客服[*]http://127.0.0.1/kf[*]多余[n1]") << QStringLiteral("[n1]")
        << true << QStringLiteral("联系客服[*]http://127.0.0.1/kf[*]多余");
    QTest::newRow("markup stays text") << QStringLiteral("[biaoti]<b>x</b>[biaoti]") << title
                                       << true << QStringLiteral("<b>x</b>");
}

void ConfigDocumentTest::tagValue() {
    QFETCH(QString, document);
    QFETCH(QString, tag);
    QFETCH(bool, present);
    QFETCH(QString, value);

    const std::optional<QString> found = configdoc::tagValue(document, tag);
    // A failed comparison leaves the test here, so the value below is read only when there is one.
    // For absent tags the value column is not used.
    QCOMPARE(found.has_value(), present);
    if (present) {
        QCOMPARE(*found, value);
    }
}

// The longest number at the start of the text is read, and the rest is ignored. Blanks, tabs and
// line feeds are skipped wherever they stand, and text that does not start with a number gives 0.
void ConfigDocumentTest::readNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");

    QTest::newRow("the client's version") << QStringLiteral("20170826") << 20170826.0;
    QTest::newRow("one greater") << QStringLiteral("20170827") << 20170827.0;
    QTest::newRow("leading zero") << QStringLiteral("020170827") << 20170827.0;
    QTest::newRow("blanks, tabs and line feeds inside the digits are skipped")
        << QStringLiteral("2017 08\t2\n7") << 20170827.0;
    QTest::newRow("leading blanks are skipped") << QStringLiteral(" \t\n 20170827") << 20170827.0;
    // A carriage return is not among the skipped characters, so the digits after it are lost and
    // 2017 remains.
    QTest::newRow("a carriage return stops reading") << QStringLiteral("2017\r0827") << 2017.0;
    QTest::newRow("a leading carriage return reads as 0") << QStringLiteral("\r20170827") << 0.0;
    // A line end in CR LF form does no harm after the number, because all digits have been read by
    // then.
    QTest::newRow("CR LF after the number") << QStringLiteral("20170827\r\n") << 20170827.0;
    QTest::newRow("plus sign") << QStringLiteral("+20170827") << 20170827.0;
    QTest::newRow("minus sign") << QStringLiteral("-20170827") << -20170827.0;
    QTest::newRow("a blank between sign and digits") << QStringLiteral("- 5") << -5.0;
    // One sign is accepted; the second stops reading before any digit was seen, which gives 0.
    QTest::newRow("two signs") << QStringLiteral("+-5") << 0.0;
    QTest::newRow("a lone sign") << QStringLiteral("-") << 0.0;
    QTest::newRow("a sign after the digits stops") << QStringLiteral("5-3") << 5.0;
    QTest::newRow("decimal point") << QStringLiteral("20170826.5") << 20170826.5;
    QTest::newRow("point without leading digits") << QStringLiteral(".5") << 0.5;
    QTest::newRow("point without trailing digits") << QStringLiteral("5.") << 5.0;
    QTest::newRow("a lone point") << QStringLiteral(".") << 0.0;
    QTest::newRow("a second point stops") << QStringLiteral("1.2.3") << 1.2;
    QTest::newRow("exponent") << QStringLiteral("2.0170827e7") << 20170827.0;
    QTest::newRow("capital exponent with sign") << QStringLiteral("2E+7") << 2e7;
    // 25 times ten to the power of -1 is 2.5.
    QTest::newRow("negative exponent") << QStringLiteral("25e-1") << 2.5;
    QTest::newRow("blanks inside the exponent are skipped") << QStringLiteral("2 e 7") << 2e7;
    // An exponent counts only when it has digits. Otherwise the letter, with or without a sign, is
    // dropped and the 2 before it stands.
    QTest::newRow("exponent letter without digits") << QStringLiteral("2e") << 2.0;
    QTest::newRow("exponent sign without digits") << QStringLiteral("2e+") << 2.0;
    QTest::newRow("exponent letter followed by a letter") << QStringLiteral("2ex") << 2.0;
    QTest::newRow("a point after the exponent stops") << QStringLiteral("2e7.5") << 2e7;
    QTest::newRow("an exponent alone is no number") << QStringLiteral("e5") << 0.0;
    QTest::newRow("letters after the digits stop") << QStringLiteral("20170827abc") << 20170827.0;
    QTest::newRow("Chinese after the digits stops") << QStringLiteral("20170827版") << 20170827.0;
    QTest::newRow("a comma stops") << QStringLiteral("2017,0827") << 2017.0;
    // The leading 0 is read as a number and the x stops it, so the digits after it never count.
    QTest::newRow("hexadecimal is not read") << QStringLiteral("0x20170827") << 0.0;
    QTest::newRow("&H hexadecimal is not read") << QStringLiteral("&H1F") << 0.0;
    QTest::newRow("full-width digits are no digits") << QStringLiteral("２０１７０８２７") << 0.0;
    QTest::newRow("a full-width digit stops") << QStringLiteral("2017０８２７") << 2017.0;
    // The word is not accepted as a number, although a number that is too large does give infinity
    // in the rows below.
    QTest::newRow("infinity is not read") << QStringLiteral("inf") << 0.0;
    // Where the dictionary groups differ: they skip leading spaces only, and never more
    // than two characters' worth of digits, so neither blanks inside nor overflow arise.
    QTest::newRow("a line feed between sign and digits is skipped")
        << QStringLiteral("-\n5") << -5.0;
    // The tabs are skipped, which leaves 2e-1, that is 0.2.
    QTest::newRow("a tab inside the exponent is skipped") << QStringLiteral("2e\t-\t1") << 0.2;
    QTest::newRow("too large for a double reads as infinity")
        << QStringLiteral("1e400") << std::numeric_limits<double>::infinity();
    QTest::newRow("too large and negative reads as minus infinity")
        << QStringLiteral("-1e400") << -std::numeric_limits<double>::infinity();
    // 400 nines come close to 1e400, while a double ends near 1.8e308.
    QTest::newRow("more digits than a double holds")
        << QString(400, QLatin1Char('9')) << std::numeric_limits<double>::infinity();
    QTest::newRow("too small for a double reads as 0") << QStringLiteral("1e-400") << 0.0;
    // Just inside the range, so it must come back as a finite number and not as infinity.
    QTest::newRow("the largest double")
        << QStringLiteral("1.7976931348623157e308") << std::numeric_limits<double>::max();
    QTest::newRow("no digits") << QStringLiteral("新版本") << 0.0;
    QTest::newRow("letters first") << QStringLiteral("abc") << 0.0;
    QTest::newRow("a letter before the digits") << QStringLiteral("v20170827") << 0.0;
    QTest::newRow("blanks only") << QStringLiteral(" \t\n") << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
}

void ConfigDocumentTest::readNumber() {
    QFETCH(QString, text);
    QFETCH(double, number);

    // QCOMPARE allows doubles a tiny relative difference, about one part in 10^12. Versions one
    // apart, such as 20170826 and 20170827, differ by about 5 in 10^8 and are still told apart. An
    // expected 0 has to match exactly.
    QCOMPARE(configdoc::readNumber(text), number);
}

// Parts are kept even when empty, so the number of parts is the number of separators plus one,
// except that an empty value has none.
void ConfigDocumentTest::linkParts_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("parts");

    QTest::newRow("caption and address")
        << QStringLiteral("联系客服[*]http://127.0.0.1/kf")
        << QStringList{QStringLiteral("联系客服"), QStringLiteral("http://127.0.0.1/kf")};
    // An ordinary split would give one empty part here. With no parts, a link button fails before
    // its caption is changed; with one empty part the caption would be cleared first.
    QTest::newRow("empty value has no parts") << QString() << QStringList();
    QTest::newRow("no separator gives one part")
        << QStringLiteral("联系客服") << QStringList{QStringLiteral("联系客服")};
    QTest::newRow("two separators give three parts")
        << QStringLiteral("客服[*]http://127.0.0.1/kf[*]多余")
        << QStringList{QStringLiteral("客服"), QStringLiteral("http://127.0.0.1/kf"),
                       QStringLiteral("多余")};
    // One separator with nothing on either side still gives two parts, an empty caption and an
    // empty address.
    QTest::newRow("a lone separator") << QStringLiteral("[*]") << QStringList{QString(), QString()};
    QTest::newRow("empty caption") << QStringLiteral("[*]http://127.0.0.1/kf")
                                   << QStringList{QString(), QStringLiteral("http://127.0.0.1/kf")};
    QTest::newRow("empty address")
        << QStringLiteral("客服[*]") << QStringList{QStringLiteral("客服"), QString()};
    // The empty part in the middle is kept, so "b" stays third and does not move up to the
    // address.
    QTest::newRow("separators side by side")
        << QStringLiteral("a[*][*]b")
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    QTest::newRow("an incomplete separator is text")
        << QStringLiteral("客服[*http://a/") << QStringList{QStringLiteral("客服[*http://a/")};
    // The separator is found from the second character on, which leaves one bracket on each side.
    QTest::newRow("brackets around a separator")
        << QStringLiteral("[[*]]") << QStringList{QStringLiteral("["), QStringLiteral("]")};
    QTest::newRow("no trimming, line breaks kept")
        << QStringLiteral(" 客服\r\n [*] http://a/\n")
        << QStringList{QStringLiteral(" 客服\r\n "), QStringLiteral(" http://a/\n")};
}

void ConfigDocumentTest::linkParts() {
    QFETCH(QString, value);
    QFETCH(QStringList, parts);

    // Comparing the lists checks the number and order of the parts as well as their text.
    QCOMPARE(configdoc::linkParts(value), parts);
}

QTEST_MAIN(ConfigDocumentTest)
#include "configdocument_test.moc"
