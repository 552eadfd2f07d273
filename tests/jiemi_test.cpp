// jiemi_china, the nibble-text decoder, through the real codec of the code page in force
// (GBK unless a test installs another).
//
// Only the low four bits of each character's ANSI code count, so the hexadecimal digits
// 10 to 15 are spelt with characters whose codes end in A to F: ":;<=>?" (0x3A to 0x3F),
// "JKLMNO" (0x4A to 0x4F) or "jklmno". The letters A to F themselves stand for 1 to 6.

#include "platform/ansicodec.h"
#include "platform/failure.h"
#include "platform/runtime.h"
#include "utility/mycode.h"

#include <QScopeGuard>
#include <QTest>

namespace {

// The four characters that spell code, each the character of one digit in digits.
QString spelt(quint16 code, const QString& digits = QStringLiteral("0123456789:;<=>?")) {
    QString text;
    for (int shift = 12; shift >= 0; shift -= 4) {
        text += digits.at((code >> shift) & 0x0F);
    }
    return text;
}

}  // namespace

class JiemiTest : public QObject {
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void failsOnALengthThatIsNoMultipleOfFour_data();
    void failsOnALengthThatIsNoMultipleOfFour();
    void decodesEverySingleByteOfAscii();
    void decodesEveryIdeographOfGbk();
    void followsTheCodePageInForce();
};

void JiemiTest::decodes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");

    const QChar zero(0);
    const QChar replacement(0xFFFD);
    QTest::newRow("0041") << QStringLiteral("0041") << QStringLiteral("A");
    QTest::newRow("00410042") << QStringLiteral("00410042") << QStringLiteral("AB");
    QTest::newRow("K0J1 through GBK") << QStringLiteral("K0J1") << QStringLiteral("\u554A");
    QTest::newRow("lower-case letters as digits")
        << QStringLiteral("k0j1") << QStringLiteral("\u554A");
    QTest::newRow("punctuation as digits") << QStringLiteral(";0:1") << QStringLiteral("\u554A");
    QTest::newRow("the empty text") << QString() << QString();
    QTest::newRow("0 gives U+0000") << QStringLiteral("0000") << QString(zero);
    QTest::newRow("two zero characters") << QStringLiteral("00000000") << QString(2, zero);
    QTest::newRow("U+0000 before a letter")
        << QStringLiteral("00000041") << QString(zero) + QStringLiteral("A");
    QTest::newRow("zero characters as digits")
        << QString(2, zero) + QStringLiteral("41") << QStringLiteral("A");
    QTest::newRow("a control character") << QStringLiteral("000=") << QStringLiteral("\r");
    QTest::newRow("CR and LF as digits")
        << QStringLiteral("\r\n\r\n") << QStringLiteral("\u8C2E");  // GBK DA DA
    QTest::newRow("spaces as digits") << QStringLiteral("  41") << QStringLiteral("A");
    QTest::newRow("letters A to F are 1 to 6: the two bytes 04 01")
        << QStringLiteral("0D0A") << QStringLiteral("\u0004\u0001");
    QTest::newRow("Chinese characters as digits")
        << QStringLiteral("鞍鞍挨啊") << QStringLiteral("A");  // B0B0, B0B0, B0A4, B0A1
    QTest::newRow("Chinese and ASCII digits mixed")
        << QStringLiteral("K鞍J啊") << QStringLiteral("\u554A");
    QTest::newRow("a Chinese character whose code ends in E")
        << QStringLiteral("K0J爱") << QStringLiteral("\u7231");  // 爱 is B0AE
    QTest::newRow("full-width digits") << QStringLiteral("００４１") << QStringLiteral("A");
    QTest::newRow("a character without a GBK form counts as ?")
        << QStringLiteral("004한") << QStringLiteral("O");
    QTest::newRow("a surrogate pair is two characters without a form")
        << QStringLiteral("00\U0001F600") << QString(replacement);
    QTest::newRow("a Latin letter with its GBK code")
        << QStringLiteral("004é") << QStringLiteral("F");  // é is A8A6
    QTest::newRow("a code that is two ASCII bytes")
        << QStringLiteral("4142") << QStringLiteral("AB");
    QTest::newRow("a single byte above ASCII")
        << QStringLiteral("0080") << QStringLiteral("\u20AC");
    QTest::newRow("a lone lead byte") << QStringLiteral("00K0") << QString(replacement);
    QTest::newRow("a single byte that is no character")
        << QStringLiteral("00??") << QString(replacement);
    QTest::newRow("two bytes that are no character")
        << QStringLiteral("????") << QString(2, replacement);
    QTest::newRow("a lead byte with a byte that is no trail")
        << QStringLiteral("K030") << QString(replacement) + QStringLiteral("0");
    QTest::newRow("a lead byte with a zero trail byte")
        << QStringLiteral("K000") << QString(replacement) + QString(zero);
    QTest::newRow("each group on its own")  // B0 then A1 would be one character together
        << QStringLiteral("00K000J1") << QString(2, replacement);
    QTest::newRow("letters and ideographs")
        << QStringLiteral("00410042K0J10043") << QStringLiteral("AB\u554AC");
    QTest::newRow("a keyword") << spelt(0xD0ED) + spelt(0xD0A1) + spelt(0xC2B9)
                               << QStringLiteral("许小鹿");
}

void JiemiTest::decodes() {
    QFETCH(QString, code);
    QFETCH(QString, text);

    const QString given = code;
    mycode decoder;
    QCOMPARE(decoder.jiemi_china(code), text);
    QCOMPARE(code, given);
}

void JiemiTest::failsOnALengthThatIsNoMultipleOfFour_data() {
    QTest::addColumn<QString>("code");

    QTest::newRow("one character") << QStringLiteral("0");
    QTest::newRow("two characters") << QStringLiteral("00");
    QTest::newRow("three characters") << QStringLiteral("004");
    QTest::newRow("five characters") << QStringLiteral("00410");
    QTest::newRow("six characters") << QStringLiteral("004100");
    QTest::newRow("seven characters") << QStringLiteral("0041004");
    QTest::newRow("nine Chinese characters") << QStringLiteral("鞍鞍挨啊鞍鞍挨啊鞍");
    QTest::newRow("half a surrogate pair left over") << QStringLiteral("0041\U0001F600");
}

void JiemiTest::failsOnALengthThatIsNoMultipleOfFour() {
    QFETCH(QString, code);

    const QString given = code;
    mycode decoder;
    int failure = 0;
    try {
        decoder.jiemi_china(code);
    } catch (const Failure& thrown) {
        failure = thrown.number();
    }
    QCOMPARE(failure, Failure::invalidArgument().number());
    QCOMPARE(failure, 5);
    QCOMPARE(code, given);
}

void JiemiTest::decodesEverySingleByteOfAscii() {
    QString code;
    QString text;
    for (char16_t unit = 1; unit < 0x80; ++unit) {
        code += spelt(unit);
        text += QChar(unit);
    }
    mycode decoder;
    QCOMPARE(decoder.jiemi_china(code), text);
}

// Every CJK ideograph that GBK has, U+4E00 to U+9FA5, spelt by its GBK code.
void JiemiTest::decodesEveryIdeographOfGbk() {
    const AnsiCodec& codec = platform::ansiCodec();
    QString code;
    QString text;
    for (char16_t unit = 0x4E00; unit <= 0x9FA5; ++unit) {
        const QByteArray bytes = codec.encode(QString(QChar(unit)));
        QCOMPARE(bytes.size(), 2);
        code += spelt(quint16(quint8(bytes[0]) << 8 | quint8(bytes[1])));
        text += QChar(unit);
    }
    mycode decoder;
    QCOMPARE(decoder.jiemi_china(code), text);

    // The ideographs as digits: 一 is D2BB, so four of them spell BBBB, which is 换.
    QString ones = QStringLiteral("一").repeated(1000);
    QCOMPARE(decoder.jiemi_china(ones), QStringLiteral("换").repeated(250));
}

void JiemiTest::followsTheCodePageInForce() {
    const platform::RuntimeOptions gbk = platform::runtime();
    const auto restore = qScopeGuard([&] { platform::installRuntime(gbk); });
    mycode decoder;
    QString code = QStringLiteral("K0J1004é");
    QCOMPARE(decoder.jiemi_china(code), QStringLiteral("\u554AF"));

    platform::RuntimeOptions latin1 = gbk;
    latin1.codePage = "ISO-8859-1";
    platform::installRuntime(latin1);
    // é is E9 in Latin-1; B0 A1 are the two characters ° and ¡ there.
    QCOMPARE(decoder.jiemi_china(code), QStringLiteral("\u00B0\u00A1I"));

    platform::installRuntime(gbk);
    QCOMPARE(decoder.jiemi_china(code), QStringLiteral("\u554AF"));
}

QTEST_GUILESS_MAIN(JiemiTest)
#include "jiemi_test.moc"
