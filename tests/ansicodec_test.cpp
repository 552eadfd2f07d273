/*
 * Checks AnsiCodec against fixed byte and text pairs, nearly all in GBK. The two conversion tests
 * each build a fresh codec per data row, so a row cannot depend on what an earlier one decoded or
 * encoded. Decoding must put U+FFFD where bytes form no character, and encoding must put '?' where
 * GBK has no form. Code page names are checked twice: through the static query, and through the
 * constructor, which must throw Failure for an unknown name.
 */
#include "platform/ansicodec.h"
#include "platform/failure.h"

#include <QTest>

class AnsiCodecTest : public QObject {
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void encodes_data();
    void encodes();
    void roundTripsEveryGbkCharacterOfACommonText();
    void knowsItsCodePages_data();
    void knowsItsCodePages();
    void refusesAnUnknownCodePage();
};

void AnsiCodecTest::decodes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ascii") << QByteArray("abc") << QStringLiteral("abc");
    QTest::newRow("chinese") << QByteArray("\xD6\xD0\xCE\xC4") << QStringLiteral("中文");
    // The explicit length 5 keeps the bytes after the zero; without it the array would end at "a".
    QTest::newRow("zero byte in place") << QByteArray("a\0\xD6\xD0z", 5)
                                        << (QStringLiteral("a") + QChar(0) + QStringLiteral("中z"));
    QTest::newRow("only zero bytes") << QByteArray(3, '\0') << QString(3, QChar(0));
    QTest::newRow("invalid lead byte") << QByteArray("a\xFFz") << QStringLiteral("a\uFFFDz");
    // 0x20 cannot follow the lead byte 0x81, so only the lead is replaced and the space is decoded
    // by itself.
    QTest::newRow("bad trail keeps the next character")
        << QByteArray("\x81\x20x") << QStringLiteral("\uFFFD x");
    QTest::newRow("truncated at the end") << QByteArray("ab\xD6") << QStringLiteral("ab\uFFFD");
    QTest::newRow("empty") << QByteArray() << QString();
}

void AnsiCodecTest::decodes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    AnsiCodec codec("GBK");
    QCOMPARE(codec.decode(bytes), text);
}

void AnsiCodecTest::encodes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ascii") << QStringLiteral("abc") << QByteArray("abc");
    QTest::newRow("chinese") << QStringLiteral("中文") << QByteArray("\xD6\xD0\xCE\xC4");
    QTest::newRow("zero unit") << (QStringLiteral("a") + QChar(0)) << QByteArray("a\0", 2);
    QTest::newRow("emoji has no form") << QString::fromUcs4(U"x\U0001F600y") << QByteArray("x?y");
    // The unit after the lone surrogate is an ordinary character and must not be swallowed as the
    // missing half of a pair.
    QTest::newRow("lone high surrogate")
        << (QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y")) << QByteArray("x?y");
    QTest::newRow("lone surrogate at the end")
        << (QStringLiteral("x") + QChar(0xD800)) << QByteArray("x?");
    QTest::newRow("hangul has no GBK form") << QStringLiteral("한a") << QByteArray("?a");
    // Each of these characters takes two UTF-16 units but gives one '?': two before the y, one
    // after it.
    QTest::newRow("tag characters have no GBK form either")
        << QString::fromUcs4(U"x\U000E0041\U000E007Fy\U000E0001") << QByteArray("x??y?");
    QTest::newRow("empty") << QString() << QByteArray();
}

void AnsiCodecTest::encodes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    AnsiCodec codec("GBK");
    QCOMPARE(codec.encode(text), bytes);
}

void AnsiCodecTest::roundTripsEveryGbkCharacterOfACommonText() {
    AnsiCodec codec("GBK");
    const QString text =
        QStringLiteral("举例：许小鹿.陈一舟爱你一万年 本软件已经升级，请下载新版后使用！");
    const QByteArray bytes = codec.encode(text);
    // The text has no ASCII question mark, so any '?' here would be a substituted character.
    QVERIFY(!bytes.contains('?'));
    QCOMPARE(codec.decode(bytes), text);
}

void AnsiCodecTest::knowsItsCodePages_data() {
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<bool>("supported");
    QTest::newRow("GBK") << QByteArray("GBK") << true;
    QTest::newRow("CP936") << QByteArray("CP936") << true;
    QTest::newRow("GB18030") << QByteArray("GB18030") << true;
    QTest::newRow("CP1252") << QByteArray("CP1252") << true;
    QTest::newRow("unknown") << QByteArray("NO-SUCH-PAGE") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void AnsiCodecTest::knowsItsCodePages() {
    QFETCH(QByteArray, codePage);
    QFETCH(bool, supported);
    QCOMPARE(AnsiCodec::isSupported(codePage), supported);
}

void AnsiCodecTest::refusesAnUnknownCodePage() {
    QVERIFY_THROWS_EXCEPTION(Failure, AnsiCodec("NO-SUCH-PAGE"));
}

QTEST_GUILESS_MAIN(AnsiCodecTest)
#include "ansicodec_test.moc"
