// Tests of the stub service's fault modes (--fault RESOURCE=MODE[@N]), through the
// StubService fixture and a plain cpp-httplib client: each mode must break the reply in
// exactly the way the client tests rely on, and stop breaking it when told to. The rest of
// the command line is checked here too: HTTPS with --tls, what it refuses, and a clean stop.

#include "stubcontent.h"
#include "stubservice.h"
#include "stubtext.h"
#include "testcertificates.h"

#include <httplib.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Resource names are appended directly, so the slash at the end is needed.
const std::string kBase = "/m/gjc3/";
// The Chinese title makes the bytes in the code page differ from those in UTF-8, so a comparison
// shows whether the text was converted.
const QString kList = QStringLiteral("[ok][biaoti]心笺[biaoti]");

// Takes the length from the string instead of looking for a terminating zero, so bodies with zero
// bytes are compared in full.
QByteArray bytesOf(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// A caller that expects no answer passes a short read timeout so as not to wait the full 10
// seconds.
std::unique_ptr<httplib::Client> clientFor(const StubService& stub, int readTimeoutSec = 10) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", stub.port());
    client->set_connection_timeout(5);
    client->set_read_timeout(readTimeoutSec);
    return client;
}

// The result is empty when the exchange itself fails. An HTTP error such as 404 still gives a
// result with a status and a body, so the tests check the result first and then the status.
httplib::Result get(httplib::Client& client, const QString& name) {
    return client.Get((kBase + name.toStdString()).c_str());
}

// A content folder with a small list.txt and pic_show.html of known text.
class Content : public StubContent {
public:
    // A failed write can't end the running test from inside a constructor. It is kept in ok, and
    // the tests check that with QVERIFY before they start the stub.
    Content() { ok = put("list.txt", kList) && put("pic_show.html", "<p>图</p>"); }
    bool ok = false;
};

}  // namespace

// A test starts its own stub with the faults it needs. Where it has a content folder, that is
// declared before the stub, so it is destroyed after it and the files exist for as long as the
// stub runs.
class StubServiceFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void statusFaultKeepsBody_data();
    void statusFaultKeepsBody();
    void replacingFaults_data();
    void replacingFaults();
    void exactNameWinsOverStar();
    void limitedFaults_data();
    void limitedFaults();
    void hangLogsWithoutReply();
    void oversizeSendsLongBody_data();
    void oversizeSendsLongBody();
    void dripSendsBytesSlowly();
    void closeCutsReplyShort();
    void cutRepliesEndTheConnection_data();
    void cutRepliesEndTheConnection();
    void stopsCleanlyWhileRepliesHang();
    void servesHttpsWithTheGivenCertificate();
    void refusesBadCommandLines_data();
    void refusesBadCommandLines();
    void refusesUnusableCertificates_data();
    void refusesUnusableCertificates();
    void refusesPortInUse();
};

// The body column holds what the resource sends without a fault. ip.asp isn't among the files of
// Content; the stub answers it by itself with ok.
void StubServiceFaultsTest::statusFaultKeepsBody_data() {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("list.txt 404") << "list.txt" << 404 << toCodePage(kList);
    QTest::newRow("pic_show.html 503") << "pic_show.html" << 503 << toCodePage("<p>图</p>");
    QTest::newRow("ip.asp 500") << "ip.asp" << 500 << QByteArray("ok");
    // cpp-httplib doesn't follow redirects unless told to, so the 302 and its body reach the test.
    QTest::newRow("list.txt 302") << "list.txt" << 302 << toCodePage(kList);
}

void StubServiceFaultsTest::statusFaultKeepsBody() {
    QFETCH(QString, resource);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    Content content;
    QVERIFY(content.ok);
    // Builds an argument such as list.txt=status:404. The fault replaces the status, and the body
    // must stay as it was.
    StubService stub({"--fault", resource + "=status:" + QString::number(status)}, content.path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);

    auto result = get(*client, resource);
    QVERIFY(result);
    QCOMPARE(result->status, status);
    QCOMPARE(bytesOf(result->body), body);
}

// %1 in a mode stands for the path of the reply file, which is known only once the test has
// created it.
void StubServiceFaultsTest::replacingFaults_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty") << "empty" << QByteArray();
    // QByteArrayLiteral takes its size from the literal, so the two zero bytes don't cut the text
    // short. The high bytes show that the file isn't decoded as text on its way.
    QTest::newRow("file with zero and high bytes")
        << "file:%1" << QByteArrayLiteral("[ok]\0\0[biaoti]\xFF\xFE\x80[biaoti]");
    // The same text as list.txt but in UTF-8. Had the stub converted it to the code page as it
    // does for content files, the bytes would differ.
    QTest::newRow("file holding UTF-8 sent unconverted") << "file:%1" << kList.toUtf8();
    QTest::newRow("empty file") << "file:%1" << QByteArray();
}

void StubServiceFaultsTest::replacingFaults() {
    QFETCH(QString, mode);
    QFETCH(QByteArray, body);

    Content content;
    QVERIFY(content.ok);
    StubContent faultFiles;
    // Written for the row "empty" as well, where the mode has no %1 and the file isn't used.
    QVERIFY(faultFiles.putBytes("reply.bin", body));
    const QString fault =
        "list.txt=" + (mode.contains("%1") ? mode.arg(faultFiles.filePath("reply.bin")) : mode);
    StubService stub({"--fault", fault}, content.path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);

    auto result = get(*client, "list.txt");
    QVERIFY(result);
    // A replaced body still arrives as an ordinary successful reply with the usual type, so a
    // client can't tell from the headers that it was replaced.
    QCOMPARE(result->status, 200);
    QCOMPARE(bytesOf(result->body), body);
    QCOMPARE(result->get_header_value("Content-Type"), std::string("text/plain; charset=GBK"));
    // Other resources are left alone.
    auto page = get(*client, "pic_show.html");
    QVERIFY(page);
    QCOMPARE(bytesOf(page->body), toCodePage("<p>图</p>"));
}

// The star is given first and would cover list.txt too, but the fault with the exact name decides.
// The unchanged body shows that the two faults aren't combined.
void StubServiceFaultsTest::exactNameWinsOverStar() {
    Content content;
    QVERIFY(content.ok);
    StubService stub({"--fault", "*=empty", "--fault", "list.txt=status:404"}, content.path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);

    auto list = get(*client, "list.txt");
    QVERIFY(list);
    QCOMPARE(list->status, 404);
    QCOMPARE(bytesOf(list->body), toCodePage(kList));
    // One of these is a file in the folder and the other isn't; the star empties both replies.
    for (const QString& other : {QString("pic_show.html"), QString("tijiao.asp")}) {
        auto result = get(*client, other);
        QVERIFY(result);
        QCOMPARE(result->status, 200);
        QVERIFY(result->body.empty());
    }
}

// @N limits a fault to the first N requests for a resource, and @A-B to the requests A to B,
// counted from 1. The resources column is the order of requests, and statuses has the expected
// answer for each of them.
void StubServiceFaultsTest::limitedFaults_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QStringList>("resources");
    QTest::addColumn<QList<int>>("statuses");
    // Requests 1, 3, 4 and 5 are for list.txt. Its first two get 503 and the other two 200, and
    // the page asked for in between doesn't use up the count.
    QTest::newRow("first two, then normal")
        << QStringList{"list.txt=status:503@2"}
        << QStringList{"list.txt", "pic_show.html", "list.txt", "list.txt", "list.txt"}
        << QList<int>{503, 200, 503, 200, 200};
    // The star keeps a separate count for a resource: the first request for the page fails
    // although list.txt has already used its one fault.
    QTest::newRow("star counts each resource")
        << QStringList{"*=status:500@1"}
        << QStringList{"list.txt", "list.txt", "pic_show.html", "pic_show.html"}
        << QList<int>{500, 200, 500, 200};
    // A limit of 0 is valid and switches the fault off, unlike a range that starts at 0, which is
    // refused as a bad command line.
    QTest::newRow("zero never applies")
        << QStringList{"list.txt=status:500@0"} << QStringList{"list.txt"} << QList<int>{200};
    // The first request for list.txt passes, its second and third get 503, and the fourth passes
    // again. The page in the middle gets 200 and isn't counted.
    QTest::newRow("second and third only")
        << QStringList{"list.txt=status:503@2-3"}
        << QStringList{"list.txt", "list.txt", "pic_show.html", "list.txt", "list.txt"}
        << QList<int>{200, 503, 200, 503, 200};
    // Both ends of a range are included, so 2-2 hits exactly the second request for a resource.
    QTest::newRow("a range of one")
        << QStringList{"*=status:500@2-2"}
        << QStringList{"list.txt", "pic_show.html", "list.txt", "pic_show.html", "list.txt"}
        << QList<int>{200, 200, 500, 500, 200};
    // The fault is applied before the file is missed: 500 comes first, then the 404 of a name that
    // isn't in the folder.
    QTest::newRow("missing file keeps its 404 after the fault")
        << QStringList{"gone.txt=status:500@1"} << QStringList{"gone.txt", "gone.txt"}
        << QList<int>{500, 404};
}

void StubServiceFaultsTest::limitedFaults() {
    QFETCH(QStringList, faults);
    QFETCH(QStringList, resources);
    QFETCH(QList<int>, statuses);

    Content content;
    QVERIFY(content.ok);
    QStringList arguments;
    for (const QString& fault : faults) {
        arguments << "--fault" << fault;
    }
    StubService stub(arguments, content.path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);

    QList<int> seen;
    // The requests go out one after another, since the expected statuses depend on the order in
    // which the stub counts them.
    for (const QString& resource : resources) {
        auto result = get(*client, resource);
        QVERIFY(result);
        seen << result->status;
    }
    QCOMPARE(seen, statuses);
}

void StubServiceFaultsTest::hangLogsWithoutReply() {
    StubService stub({"--fault", "list.txt=hang"});
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));

    // Several hanging replies at once must not keep other requests from being served.
    for (int i = 0; i < 3; ++i) {
        // A new client with a read timeout of one second, so three hanging replies take about
        // three seconds to give up on.
        auto client = clientFor(stub, 1);
        auto result = get(*client, "list.txt");
        QVERIFY(!result);
        // A read error, not a connection error: the stub accepted the connection and then stayed
        // silent.
        QCOMPARE(result.error(), httplib::Error::Read);
    }
    // A request is logged although it isn't answered. The client tests can therefore wait for it
    // to arrive while the reply hangs.
    QTRY_COMPARE(stub.requests().size(), 3);
    QCOMPARE(stub.requests().at(0).path, QString("/m/gjc3/list.txt"));

    // Uses the normal timeout again, and the page has to arrive even though the stub was left with
    // three unanswered requests.
    auto client = clientFor(stub);
    auto page = get(*client, "pic_show.html");
    QVERIFY(page);
    QCOMPARE(page->status, 200);
}

void StubServiceFaultsTest::oversizeSendsLongBody_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<qint64>("size");
    // 17 MiB are 17825792 bytes. The conversion to qint64 comes first so that the product is
    // computed in 64 bits.
    QTest::newRow("default 17 MiB") << "oversize" << qint64(17) * 1024 * 1024;
    QTest::newRow("1 MiB") << "oversize:1" << qint64(1024) * 1024;
}

void StubServiceFaultsTest::oversizeSendsLongBody() {
    QFETCH(QString, mode);
    QFETCH(qint64, size);

    StubService stub({"--fault", "list.txt=" + mode});
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);

    std::string contentLength;
    qint64 received = 0;
    bool onlyX = true;
    // The body is received in pieces and checked on the way instead of being collected in
    // result->body. Returning true from a handler continues the transfer; false would cancel it.
    auto result = client->Get((kBase + "list.txt").c_str(),
                              [&](const httplib::Response& response) {
                                  contentLength = response.get_header_value("Content-Length");
                                  return true;
                              },
                              [&](const char* data, size_t length) {
                                  received += qint64(length);
                                  // Once a wrong byte has been seen onlyX stays false, whatever
                                  // the later pieces contain.
                                  onlyX = onlyX && std::all_of(data, data + length,
                                                               [](char c) { return c == 'x'; });
                                  return true;
                              });
    QVERIFY(result);
    QCOMPARE(result->status, 200);
    // The declared length and the bytes actually received are compared separately, so a header
    // that promises more than is sent would show.
    QCOMPARE(QByteArray::fromStdString(contentLength).toLongLong(), size);
    QCOMPARE(received, size);
    QVERIFY(onlyX);
}

// Four bytes with a pause of 150 ms between them need at least 450 ms. The checks set lower limits
// only, so a busy machine doesn't fail them.
void StubServiceFaultsTest::dripSendsBytesSlowly() {
    constexpr int kPauseMs = 150;
    Content content;
    QVERIFY(content.ok);
    QVERIFY(content.put("drip.txt", "abcd"));
    StubService stub({"--fault", "drip.txt=drip:" + QString::number(kPauseMs)}, content.path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);

    QElapsedTimer timer;
    // Started before the request, so that the measured time covers the whole transfer.
    timer.start();
    QList<qint64> arrivals;
    QByteArray body;
    auto result = client->Get((kBase + "drip.txt").c_str(), [&](const char* data, size_t length) {
        arrivals << timer.elapsed();
        body.append(data, qsizetype(length));
        return true;
    });
    QVERIFY(result);
    QCOMPARE(result->status, 200);
    QCOMPARE(body, QByteArray("abcd"));
    // The full length is announced at the start, so a client knows how much is still to come while
    // the bytes trickle in.
    QCOMPARE(result->get_header_value("Content-Length"), std::string("4"));
    // Three pauses lie between four bytes, and the bytes come in more than one piece.
    QVERIFY2(timer.elapsed() >= 3 * kPauseMs, qPrintable(QString::number(timer.elapsed())));
    // Two bytes may arrive in a single read, so four pieces can't be demanded. Two pieces at least
    // 150 ms apart are enough to show that the body wasn't sent at once.
    QVERIFY(arrivals.size() >= 2);
    QVERIFY(arrivals.last() - arrivals.first() >= kPauseMs);
}

// The reply announces a length and then ends before reaching it. The client must report that as a
// read error instead of accepting the part as a whole body.
void StubServiceFaultsTest::closeCutsReplyShort() {
    Content content;
    QVERIFY(content.ok);
    StubService stub({"--fault", "list.txt=close"}, content.path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    auto client = clientFor(stub);

    int status = 0;
    qint64 declared = 0;
    QByteArray received;
    // A failed exchange leaves no response in the result. Status, length and received bytes are
    // therefore noted by the handlers while the reply comes in.
    auto result = client->Get(
        (kBase + "list.txt").c_str(),
        [&](const httplib::Response& response) {
            status = response.status;
            declared =
                QByteArray::fromStdString(response.get_header_value("Content-Length")).toLongLong();
            return true;
        },
        [&](const char* data, size_t length) {
            received.append(data, qsizetype(length));
            return true;
        });
    QVERIFY(!result);
    QCOMPARE(result.error(), httplib::Error::Read);
    QCOMPARE(status, 200);
    const QByteArray normal = toCodePage(kList);
    QVERIFY(!received.isEmpty());
    // Some bytes arrive, but fewer than announced, and they are the true beginning of the normal
    // body. The fault shortens the reply without altering it.
    QVERIFY(received.size() < declared);
    QVERIFY(normal.startsWith(received));
}

void StubServiceFaultsTest::cutRepliesEndTheConnection_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("endError");  // errno of the read that ends it; 0 for end of file
    QTest::newRow("close ends it in order") << "close" << 0;
    QTest::newRow("reset aborts it") << "reset" << int(ECONNRESET);
}

// Sends the request by hand and reads until the connection ends, to tell an orderly close, where
// recv returns 0, from an abort, where it fails with ECONNRESET.
void StubServiceFaultsTest::cutRepliesEndTheConnection() {
    QFETCH(QString, mode);
    QFETCH(int, endError);

    Content content;
    QVERIFY(content.ok);
    StubService stub({"--fault", "list.txt=" + mode}, content.path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));

    // A plain socket, since HTTP clients report an end of file and a reset alike.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    // A failed QVERIFY or QCOMPARE returns from the function at once. The guard closes the socket
    // on those paths too.
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    // Limits a single recv to 10 seconds. If the stub left the connection open, recv would fail
    // with another errno and the comparison with endError would fail, instead of the test blocking
    // for good.
    const timeval patience{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port and address have to be in network byte order here.
    address.sin_port = htons(stub.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // HTTP/1.1 keeps a connection open unless told otherwise, and this request doesn't ask for it
    // to be closed. The end of the connection comes from the stub's side.
    const QByteArray request = "GET /m/gjc3/list.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // MSG_NOSIGNAL turns a write to a closed connection into an error code; otherwise SIGPIPE
    // would end the whole test program.
    QCOMPARE(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL),
             ssize_t(request.size()));

    QByteArray received;
    int error = 0;
    for (;;) {
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            received.append(buffer, qsizetype(n));
            continue;
        }
        // errno has a meaning only after a failed call and is saved at once, before another call
        // can change it. A return of 0 is the end of the file.
        error = n == 0 ? 0 : errno;
        break;
    }
    QCOMPARE(error, endError);
    // Either way the status line, the headers and part of the body came first.
    const qsizetype headerEnd = received.indexOf("\r\n\r\n");
    QVERIFY2(received.startsWith("HTTP/1.1 200 "), received.constData());
    QVERIFY(headerEnd > 0);
    // Skips the four characters of the blank line that separates headers and body.
    const QByteArray part = received.mid(headerEnd + 4);
    QVERIFY(!part.isEmpty());
    // The part is neither empty nor complete and matches the start of the normal body, in both
    // modes.
    QVERIFY(part.size() < toCodePage(kList).size());
    QVERIFY(toCodePage(kList).startsWith(part));
}

// A reply that hangs mustn't keep the stub from ending. The request runs in a second thread
// because Get blocks until the stub is gone.
void StubServiceFaultsTest::stopsCleanlyWhileRepliesHang() {
    StubService stub({"--fault", "*=hang"});
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));

    // A client left waiting: the stub must leave without ever answering it.
    std::atomic<bool> answered = false;
    std::atomic<bool> finished = false;
    // The port is copied here, before the thread starts, so the thread doesn't touch the stub
    // object while this one stops it.
    std::thread waiting([&, port = stub.port()] {
        httplib::Client client("127.0.0.1", port);
        // Longer than the waits below. If the client finishes within them, it is because the stub
        // went away and not because its own patience ran out.
        client.set_read_timeout(30);
        answered = bool(client.Get((kBase + "list.txt").c_str()));
        // Set after answered, so once finished is seen as true the value of answered is final.
        finished = true;
    });
    // A thread still joinable at its destruction would terminate the program, so it is joined on
    // early returns too. Stopping the stub comes first, since otherwise join could wait out the
    // client's 30 seconds. After a normal run this is a second call of stop.
    const auto joinWaiting = qScopeGuard([&] {
        stub.stop();
        waiting.join();
    });
    // Stopping before the request has arrived would test an idle stub, not one with a hanging
    // reply.
    QTRY_COMPARE(stub.requests().size(), 1);

    QElapsedTimer timer;
    timer.start();
    // An exit status of 0 means an orderly end, and it has to come within 3 seconds.
    QCOMPARE(stub.stop(), 0);
    QVERIFY(timer.elapsed() < 3000);
    QTRY_VERIFY(finished);
    QVERIFY(!answered);
}

// The same service over TLS, faults included; a client that does not speak TLS gets nothing.
void StubServiceFaultsTest::servesHttpsWithTheGivenCertificate() {
    TestCertificates certificates;
    QVERIFY2(certificates.isValid(), qPrintable(certificates.errorText()));
    Content content;
    QVERIFY(content.ok);
    // The certificate options are joined with a fault that hits the first request only, so one run
    // shows a faulty and a normal reply over TLS.
    StubService stub(certificates.tlsArguments(TestCertificate::Valid) +
                         QStringList{"--fault", "list.txt=status:404@1"},
                     content.path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    QCOMPARE(stub.baseUrl(), QStringLiteral("https://127.0.0.1:%1/m/gjc3/").arg(stub.port()));

    httplib::SSLClient client("127.0.0.1", stub.port());
    // The client accepts certificates issued by the test's own authority. With verification
    // switched on, a certificate that doesn't fit would give an error instead of a result.
    client.set_ca_cert_path(certificates.caFile().toLocal8Bit().constData());
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    // Both replies have the same body and differ in status alone, as they do without TLS.
    for (const int status : {404, 200}) {
        const auto result = client.Get((kBase + "list.txt").c_str());
        QVERIFY2(result, qPrintable(QString::fromStdString(httplib::to_string(result.error()))));
        QCOMPARE(result->status, status);
        QCOMPARE(bytesOf(result->body), toCodePage(kList));
    }
    QCOMPARE(stub.resourcesAsked(), (QStringList{"list.txt", "list.txt"}));

    // How the plain client fails isn't fixed: no result or a status other than 200 are both
    // accepted. The temporary client lives until the end of this statement, which is long enough
    // for the request.
    const auto plain = get(*clientFor(stub, 2), "list.txt");
    QVERIFY(!plain || plain->status != 200);
    // Still the two requests made over TLS; the plain attempt doesn't get into the log.
    QCOMPARE(stub.requests().size(), 2);
}

void StubServiceFaultsTest::refusesBadCommandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    // An existing folder, so that a row fails for the reason in its name and not for want of
    // content.
    const QString dir = StubService::demoContentDir();
    QTest::newRow("unknown option") << QStringList{"--content", dir, "--bogus"};
    QTest::newRow("no content folder") << QStringList{"--port", "0"};
    QTest::newRow("content folder missing") << QStringList{"--content", dir + "/no-such"};
    QTest::newRow("value missing") << QStringList{"--content", dir, "--port"};
    // The second character is the letter o, so a parser that stops after the leading 8 would
    // wrongly accept it.
    QTest::newRow("port not a number") << QStringList{"--content", dir, "--port", "8o"};
    // One more than 65535, the largest port number.
    QTest::newRow("port too large") << QStringList{"--content", dir, "--port", "65536"};
    QTest::newRow("base without leading slash") << QStringList{"--content", dir, "--base", "m/"};
    QTest::newRow("base without trailing slash")
        << QStringList{"--content", dir, "--base", "/m/gjc3"};
    QTest::newRow("unknown code page") << QStringList{"--content", dir, "--code-page", "NO-CP"};
    QTest::newRow("fault without mode") << QStringList{"--content", dir, "--fault", "list.txt"};
    QTest::newRow("unknown fault") << QStringList{"--content", dir, "--fault", "list.txt=boom"};
    QTest::newRow("status not a number")
        << QStringList{"--content", dir, "--fault", "list.txt=status:ok"};
    QTest::newRow("count not a number")
        << QStringList{"--content", dir, "--fault", "list.txt=hang@x"};
    // Requests are counted from 1, so a range can't begin at 0, although the plain limit @0 is
    // accepted.
    QTest::newRow("range from zero")
        << QStringList{"--content", dir, "--fault", "list.txt=hang@0-2"};
    QTest::newRow("range backwards")
        << QStringList{"--content", dir, "--fault", "list.txt=hang@3-2"};
    QTest::newRow("range without end")
        << QStringList{"--content", dir, "--fault", "list.txt=hang@2-"};
    QTest::newRow("reset with an argument")
        << QStringList{"--content", dir, "--fault", "list.txt=reset:1"};
    QTest::newRow("two faults for one resource")
        << QStringList{"--content", dir, "--fault", "ip.asp=hang", "--fault", "ip.asp=empty"};
    // An existing file that serves as certificate or key in the tls rows where the fault lies in
    // something else.
    const QString list = dir + "/list.txt";
    QTest::newRow("tls without a key") << QStringList{"--content", dir, "--tls", list};
    // The option takes two values, a certificate and a key, so the form with an equals sign, which
    // holds one, is refused.
    QTest::newRow("tls in the = form") << QStringList{"--content", dir, "--tls=" + list, list};
    QTest::newRow("tls certificate missing")
        << QStringList{"--content", dir, "--tls", dir + "/no-such.pem", list};
    QTest::newRow("tls key a folder") << QStringList{"--content", dir, "--tls", list, dir};
    QTest::newRow("tls twice") << QStringList{"--content", dir,     "--tls", list,
                                              list,        "--tls", list,    list};
}

// A bad command line must end the program by itself with status 2, nothing on standard output and
// exactly one line of error text.
void StubServiceFaultsTest::refusesBadCommandLines() {
    QFETCH(QStringList, arguments);

    QProcess process;
    process.start(StubService::programPath(), arguments);
    // If the arguments were accepted the stub would keep serving and this wait would fail. The
    // QProcess destructor then kills the process.
    QVERIFY(process.waitForFinished(10000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    const QByteArray error = process.readAllStandardError();
    QCOMPARE(error.count('\n'), 1);
    QVERIFY(error.endsWith('\n'));
}

void StubServiceFaultsTest::refusesUnusableCertificates_data() {
    QTest::addColumn<TestCertificate>("certificate");
    QTest::addColumn<TestCertificate>("key");
    QTest::addColumn<bool>("certificateIsText");  // a text file in place of the certificate
    using C = TestCertificate;
    // Both files are well formed, but the key doesn't belong to the certificate. That shows only
    // when the two are put together.
    QTest::newRow("the key of another certificate") << C::Valid << C::Expired << false;
    QTest::newRow("a text file as the certificate") << C::Valid << C::Valid << true;
}

// Files that exist but do not make a certificate and its key: the start fails with one line
// and status 1, as a port that cannot be bound does, instead of a listener that drops every
// connection.
void StubServiceFaultsTest::refusesUnusableCertificates() {
    QFETCH(TestCertificate, certificate);
    QFETCH(TestCertificate, key);
    QFETCH(bool, certificateIsText);
    TestCertificates certificates;
    QVERIFY2(certificates.isValid(), qPrintable(certificates.errorText()));
    const QString certificateFile = certificateIsText ? StubService::demoContentDir() + "/list.txt"
                                                      : certificates.certificate(certificate);

    QProcess process;
    // Port 0 lets the system pick a free port. A port in use ends the program with status 1 as
    // well and would be mistaken for the failure looked for here.
    process.start(StubService::programPath(),
                  {"--content", StubService::demoContentDir(), "--port", "0", "--tls",
                   certificateFile, certificates.key(key)});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Status 1 is for a start that fails, while 2 is for a command line that can't be accepted.
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    const QByteArray error = process.readAllStandardError();
    QCOMPARE(error.count('\n'), 1);
    // The line has to name the option and the file so that the user knows which one to replace.
    // The path is compared in the local encoding, in which the program received it.
    QVERIFY2(error.contains("--tls") && error.contains(certificateFile.toLocal8Bit()),
             error.constData());
}

// The first stub keeps its port for the whole test, and the second is told to use the same one.
void StubServiceFaultsTest::refusesPortInUse() {
    StubService first;
    QVERIFY2(first.isRunning(), qPrintable(first.errorText()));

    StubService second({"--port", QString::number(first.port())});
    QVERIFY(!second.isRunning());
    QVERIFY2(second.errorText().contains(QString::number(first.port())),
             qPrintable(second.errorText()));
    // The second program has already ended by itself, and stop hands back its exit status of 1.
    QCOMPARE(second.stop(), 1);
}

// No windows are needed here, but the processes and the waiting macros rely on an event loop, so a
// QCoreApplication is created.
QTEST_GUILESS_MAIN(StubServiceFaultsTest)
#include "stub_service_faults_test.moc"
