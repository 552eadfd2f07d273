// The utility class in a program of its own, as any caller outside the client uses it: its
// header, an application object, and nothing else set up first. Its HTTP request, file
// methods, dictionary loaders and decoder then work with the platform's own facts, the
// system's ANSI code page GBK and a phase time-out of 15 s, against the stub service.
#include "platform/runtime.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"
#include "utility/mycode.h"
#include "utility/varray.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// 中文 in GBK.
const QByteArray kGbkChinese("\xD6\xD0\xCE\xC4");

// The marker keeps a file that cannot be opened apart from an empty one when a comparison fails.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

}  // namespace

// Qt Test runs initTestCase() first and then the cases as declared. They share only the two
// folders, and each case that writes a file uses a name of its own, so none depends on another's
// result.
class UtilityAloneTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void thePlatformsOwnFactsAreInForce();
    void requestsGoOutAndTheirRepliesAreDecoded_data();
    void requestsGoOutAndTheirRepliesAreDecoded();
    void escapes();
    void filesAreReadAndWrittenInTheCodePage();
    void bytesAreWrittenInTheCodePage();
    void dictionariesLoad();
    void nibbleTextDecodesThroughTheCodePage();

private:
    StubContent m_content;
    QTemporaryDir m_files;
};

void UtilityAloneTest::initTestCase() {
    // Stored as UTF-8 but served in GBK, so the reply matches later only if the client decodes it
    // from the code page.
    QVERIFY(m_content.put(QStringLiteral("list.txt"), QStringLiteral("[ok]中文")));
    QVERIFY(m_files.isValid());
}

// Nothing here installs options such as testRuntime() with its 400 ms, so these values are what
// the platform starts with.
void UtilityAloneTest::thePlatformsOwnFactsAreInForce() {
    QCOMPARE(platform::runtime().codePage, QByteArray("GBK"));
    QCOMPARE(platform::runtime().httpTimeoutMs, 15000);
    QCOMPARE(platform::runtime().appTitle, QStringLiteral("暮雪心笺"));
}

// "mode" is what the caller passes in, "method" what the stub's log must show.
void UtilityAloneTest::requestsGoOutAndTheirRepliesAreDecoded_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("method");

    QTest::newRow("GET") << QStringLiteral("GET") << QStringLiteral("GET");
    QTest::newRow("POST") << QStringLiteral("POST") << QStringLiteral("POST");
}

void UtilityAloneTest::requestsGoOutAndTheirRepliesAreDecoded() {
    QFETCH(QString, mode);
    QFETCH(QString, method);

    // A new stub for each row starts with an empty log, so exactly one request is expected below.
    StubService stub({}, m_content.path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    mycode code;
    const QString reply = code.XMLHttpRequest(mode, stub.baseUrl() + QStringLiteral("list.txt"),
                                              QStringLiteral("键"));
    QCOMPARE(reply, QStringLiteral("[ok]中文"));
    const QList<StubRequest> requests = stub.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, method);
    // 键 is U+952E, above 0xFE, hence the %u form. The body is expected for GET as well as POST.
    QCOMPARE(requests.first().body, QByteArray("id=%u952E"));
}

void UtilityAloneTest::escapes() {
    // The space (0x20) takes the two-digit form, 中 (U+4E2D) the four-digit one.
    QCOMPARE(mycode().Escape(QStringLiteral("a b中")), QStringLiteral("a%20b%u4E2D"));
}

void UtilityAloneTest::filesAreReadAndWrittenInTheCodePage() {
    const QString path = m_files.filePath(QStringLiteral("line.txt"));
    mycode code;
    code.wrid_data(path, QStringLiteral(" 中文 "));
    // The spaces around the text are gone and a line end is added: four bytes of GBK and two of CR
    // LF.
    QCOMPARE(contentOf(path), kGbkChinese + "\r\n");
    QCOMPARE(code.read_data(path), QStringLiteral("中文\r\n"));
    // QStringList(7) is seven empty strings, against the six bytes in the file.
    QCOMPARE(code.read_data_byte(path).toStringList(), QStringList(7));
}

void UtilityAloneTest::bytesAreWrittenInTheCodePage() {
    const QString path = m_files.filePath(QStringLiteral("bytes.bin"));
    mycode code;
    QStringList texts{QStringLiteral("中"), QStringLiteral("文")};
    // The elements are written one after the other with no separator or line end: D6 D0, then CE
    // C4.
    code.wrid_data_byte(path, texts);
    QCOMPARE(contentOf(path), kGbkChinese);
}

void UtilityAloneTest::dictionariesLoad() {
    using Bound = VArray::Bound;
    mycode code;
    QVariant two = QVariant::fromValue(VArray(VArray::ElementKind::Byte, {Bound{0, 9}, {0, 9}}));
    // Each line is one entry of two-digit indexes: "0102" sets element (1, 2) to 1 and "0304" sets
    // (3, 4).
    code.zidian_pk10_2x(two, QStringLiteral("0102\r\n0304"));
    QCOMPARE(two.value<VArray>().at({1, 2}), QVariant::fromValue(quint8(1)));
    QCOMPARE(two.value<VArray>().at({3, 4}), QVariant::fromValue(quint8(1)));
    // The order of the indexes counts: the mirrored element stays 0.
    QCOMPARE(two.value<VArray>().at({2, 1}), QVariant::fromValue(quint8(0)));

    QVariant three =
        QVariant::fromValue(VArray(VArray::ElementKind::Int16, QList<Bound>(3, {0, 9})));
    // The same format with one more index. The element kind differs in each of the three arrays,
    // so the value read back must have the matching integer type.
    code.zidian_pk10_3x(three, QStringLiteral("010203"));
    QCOMPARE(three.value<VArray>().at({1, 2, 3}), QVariant::fromValue(qint16(1)));

    QVariant four =
        QVariant::fromValue(VArray(VArray::ElementKind::Int32, QList<Bound>(4, {0, 9})));
    code.zidian_pk10_4x(four, QStringLiteral("01020304"));
    QCOMPARE(four.value<VArray>().at({1, 2, 3, 4}), QVariant::fromValue(qint32(1)));
}

void UtilityAloneTest::nibbleTextDecodesThroughTheCodePage() {
    // D6D0 and CEC4 are 中 and 文 in GBK; 0041 is "A".
    QString code = QStringLiteral("MFM@LNLD@@DA");
    // The low four bits of each character are one hex digit: M (0x4D) is D, F (0x46) is 6 and @
    // (0x40) is 0, so MFM@ gives D6D0. Four digits make one character, which is why "A" comes with
    // leading zeros.
    QCOMPARE(mycode().jiemi_china(code), QStringLiteral("中文A"));
}

QTEST_MAIN(UtilityAloneTest)
#include "utility_alone_test.moc"
