/*
 * Stub-backed tests each start their own StubService over one shared content folder, call
 * XMLHttpRequest() on the object from mycode_instance(), and compare the returned text and often
 * also what the stub recorded in requests(). initTestCase() has to run before them, because it
 * installs the runtime and fills the folder. A slot whose name ends in _data() fills a table, and
 * Qt Test runs the slot of the same name without that ending once per row.
 */
#include "platform/runtime.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"
#include "support/testruntime.h"
#include "support/tickcounter.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"

#include <QTest>
#include <QTimer>

#include <memory>

// The utility class's HTTP request against the loopback stub service: request form,
// reply decoding, and the empty text for every kind of failure.
class XmlHttpRequestTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sendsTheEscapedFieldWithTheRightMethod_data();
    void sendsTheEscapedFieldWithTheRightMethod();
    void returnsTheDecodedReply();
    void keepsZeroBytesInPlace();
    void failuresGiveTheEmptyText_data();
    void failuresGiveTheEmptyText();
    void aHangingServerTimesOutWhileTheWindowRuns();
    void failsForUnreachableAddresses_data();
    void failsForUnreachableAddresses();

private:
    // Created in initTestCase() and kept by the test object, so that the stubs started later can
    // be given the path of the same folder.
    std::unique_ptr<StubContent> m_content;
};

// Qt Test calls this slot once before the first test function.
void XmlHttpRequestTest::initTestCase() {
    platform::installRuntime(testRuntime());
    m_content = std::make_unique<StubContent>();
    m_content->put(QStringLiteral("list.txt"), QStringLiteral("[ok][biaoti]关键词登记[biaoti]"));
    // The length 5 is passed because the constructor would otherwise stop at the zero byte and
    // keep just the first two bytes. D6 D0 and CE C4 are the GBK forms of the characters.
    QByteArray withZero("\xD6\xD0\x00\xCE\xC4", 5);  // 中, a zero byte, 文
    m_content->putBytes(QStringLiteral("zero.bin"), withZero);
}

// The first two columns are arguments of the call, the last two what the stub should have
// recorded. Upper-case "GET" is expected to stay a GET, while "get" and an empty mode are expected
// to become POST.
void XmlHttpRequestTest::sendsTheEscapedFieldWithTheRightMethod_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("body");

    // The space is expected as %20, not as the plus sign of form encoding, and the body travels
    // even with GET.
    QTest::newRow("GET carries the body") << QStringLiteral("GET") << QStringLiteral("a b")
                                          << QStringLiteral("GET") << QByteArray("id=a%20b");
    QTest::newRow("GET with empty data")
        << QStringLiteral("GET") << QString() << QStringLiteral("GET") << QByteArray("id=");
    // U+4E2D lies beyond Latin-1, so the four-digit %uXXXX form is expected.
    QTest::newRow("lower-case get posts") << QStringLiteral("get") << QStringLiteral("中")
                                          << QStringLiteral("POST") << QByteArray("id=%u4E2D");
    // An unescaped "&" would start another form field and a bare "+" could be read as a space, so
    // both must arrive escaped.
    QTest::newRow("POST") << QStringLiteral("POST") << QStringLiteral("a+b=c&d")
                          << QStringLiteral("POST") << QByteArray("id=a%2Bb%3Dc%26d");
    QTest::newRow("empty mode posts")
        << QString() << QString() << QStringLiteral("POST") << QByteArray("id=");
}

void XmlHttpRequestTest::sendsTheEscapedFieldWithTheRightMethod() {
    QFETCH(QString, mode);
    QFETCH(QString, data);
    QFETCH(QString, method);
    QFETCH(QByteArray, body);

    StubService stub({}, m_content->path());
    QVERIFY(stub.isRunning());
    const QString reply =
        mycode_instance().XMLHttpRequest(mode, stub.baseUrl() + QStringLiteral("list.txt"), data);
    QCOMPARE(reply, QStringLiteral("[ok][biaoti]关键词登记[biaoti]"));

    const QList<StubRequest> requests = stub.requests();
    // A repeated request would show up here. QCOMPARE leaves the function when it fails, so
    // first() is not reached with an empty list.
    QCOMPARE(requests.size(), 1);
    const StubRequest& request = requests.first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, QStringLiteral("/m/gjc3/list.txt"));
    QCOMPARE(request.body, body);
    if (method == QLatin1String("POST")) {
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    } else {
        QVERIFY(!request.hasHeader("Content-Type"));
    }
    // Nothing beyond the protocol's own headers and the User-Agent.
    QVERIFY(request.header("User-Agent").startsWith("keyword-client/"));
    QVERIFY(!request.hasHeader("Accept"));
    QVERIFY(!request.hasHeader("Expect"));
    QVERIFY(!request.hasHeader("Accept-Encoding"));
}

void XmlHttpRequestTest::returnsTheDecodedReply() {
    StubService stub({}, m_content->path());
    QVERIFY(stub.isRunning());
    // Splitting at "[*]" gives eight fields, the first and last of them empty, which is just the
    // minimum handleSubmission() accepts. Type 1 asks for a captcha, so the text in the captcha
    // field is not checked.
    const QString data = QStringLiteral("[*]1[*]验证码6位[*]关键词[*]网址[*]邮箱[*]key-1[*]");
    const QString reply = mycode_instance().XMLHttpRequest(
        QStringLiteral("POST"), stub.baseUrl() + QStringLiteral("tijiao.asp"), data);
    QVERIFY2(reply.startsWith(QLatin1String("[*]login_ok[*]")), qPrintable(reply));
    // Separator, "login_ok", separator, six captcha digits, separator: 23 characters. The digits
    // are random, so the test checks their number and not their value.
    QCOMPARE(reply.size(), 3 + 8 + 3 + 6 + 3);
    // The service saw the message as it was written, so the escaping reached it intact.
    QCOMPARE(stub.requests().first().decoded, data);
}

void XmlHttpRequestTest::keepsZeroBytesInPlace() {
    StubService stub(
        {QStringLiteral("--fault"),
         QStringLiteral("list.txt=file:") + m_content->path() + QStringLiteral("/zero.bin")},
        m_content->path());
    QVERIFY(stub.isRunning());
    const QString reply = mycode_instance().XMLHttpRequest(
        QStringLiteral("GET"), stub.baseUrl() + QStringLiteral("list.txt"), QString());
    // A reply cut off at the zero byte would hold one character instead of three.
    QCOMPARE(reply, QStringLiteral("中") + QChar(0) + QStringLiteral("文"));
}

// The values are the mode part of a --fault option; the test puts "list.txt=" in front.
void XmlHttpRequestTest::failuresGiveTheEmptyText_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("404 with a body") << QStringLiteral("status:404");
    QTest::newRow("500 with a body") << QStringLiteral("status:500");
    QTest::newRow("201 is no success either") << QStringLiteral("status:201");
    QTest::newRow("200 with an empty body") << QStringLiteral("empty");
    QTest::newRow("connection closed mid-reply") << QStringLiteral("close");
    QTest::newRow("dripping past the exchange bound") << QStringLiteral("drip:100");
    // The argument counts MiB, so 17 is one above the bound in the row name.
    QTest::newRow("body over 16 MiB") << QStringLiteral("oversize:17");
}

void XmlHttpRequestTest::failuresGiveTheEmptyText() {
    QFETCH(QString, fault);
    StubService stub({QStringLiteral("--fault"), QStringLiteral("list.txt=") + fault},
                     m_content->path());
    QVERIFY(stub.isRunning());
    const QString reply = mycode_instance().XMLHttpRequest(
        QStringLiteral("GET"), stub.baseUrl() + QStringLiteral("list.txt"), QString());
    // A null and an empty QString compare equal, so this checks that the reply is empty, not that
    // it is null.
    QCOMPARE(reply, QString());
    // One recorded request shows that the call did reach the stub before it failed, and that it
    // was not sent again.
    QCOMPARE(stub.requests().size(), 1);
}

void XmlHttpRequestTest::aHangingServerTimesOutWhileTheWindowRuns() {
    StubService stub({QStringLiteral("--fault"), QStringLiteral("tijiao.asp=hang")},
                     m_content->path());
    QVERIFY(stub.isRunning());
    // Has to exist before the request starts, because the ticks of interest fall within the call.
    const TickCounter counter;
    const QString reply = mycode_instance().XMLHttpRequest(
        QStringLiteral("POST"), stub.baseUrl() + QStringLiteral("tijiao.asp"), QStringLiteral("x"));
    QCOMPARE(reply, QString());
    QVERIFY2(counter.ticks() >= 5, qPrintable(QString::number(counter.ticks())));
    QCOMPARE(stub.requests().size(), 1);
}

void XmlHttpRequestTest::failsForUnreachableAddresses_data() {
    QTest::addColumn<QString>("address");
    // The .invalid top-level domain is reserved and never resolves.
    QTest::newRow("unresolvable host")
        << QStringLiteral("http://no-such-host.invalid/m/gjc3/list.txt");
    // The bracket that opens the IPv6 address is never closed.
    QTest::newRow("malformed") << QStringLiteral("http://[::1/list.txt");
    QTest::newRow("no address") << QString();
    QTest::newRow("not http") << QStringLiteral("ftp://127.0.0.1/list.txt");
    // This path exists on usual Unix systems, so an empty reply points to a refused scheme and not
    // to a missing file.
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
}

void XmlHttpRequestTest::failsForUnreachableAddresses() {
    QFETCH(QString, address);
    QCOMPARE(mycode_instance().XMLHttpRequest(QStringLiteral("GET"), address, QString()),
             QString());
}

// The .moc file is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(XmlHttpRequestTest)
#include "xmlhttprequest_test.moc"
