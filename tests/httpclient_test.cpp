#include "platform/httpclient.h"
#include "support/loggingproxy.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"
#include "support/testcertificates.h"
#include "support/tickcounter.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

using platform::HttpError;
using platform::HttpLimits;
using platform::HttpRequest;
using platform::HttpResult;

Q_DECLARE_METATYPE(platform::HttpError)

// The platform's HTTP exchange against the loopback stub service: what goes on the wire,
// what comes back, and how each bound ends an exchange.
class HttpClientTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sendsOnlyTheHeadersItShould();
    void returnsStatusAndRawBodyOfAnyReply();
    void endsFaultyExchanges_data();
    void endsFaultyExchanges();
    void aRefusedConnectionFails();
    void followsRedirectsWithinBounds_data();
    void followsRedirectsWithinBounds();
    void eventsRunWhileItWaits();
    void exchangesCanNestInsideEachOther();
    void checksTheServersCertificate_data();
    void checksTheServersCertificate();
    void readsTheTrustedAuthoritiesAtEveryExchange();
    void aRedirectNeverLeavesHttps_data();
    void aRedirectNeverLeavesHttps();
    void aBodyGoesOnlyToTheHostItWasSentTo_data();
    void aBodyGoesOnlyToTheHostItWasSentTo();
    void aRedirectIsJudgedByTheStatusCurlReads_data();
    void aRedirectIsJudgedByTheStatusCurlReads();
    void goesThroughTheProxyTheEnvironmentNames_data();
    void goesThroughTheProxyTheEnvironmentNames();
    void aDeadProxyFailsTheExchange();
    void httpsThroughAProxyChecksTheServersCertificate_data();
    void httpsThroughAProxyChecksTheServersCertificate();

private:
    HttpResult get(const QString& url, int timeoutMs = 400);
    std::unique_ptr<StubContent> m_content;
    std::unique_ptr<TestCertificates> m_certificates;
};

void HttpClientTest::initTestCase() {
    m_content = std::make_unique<StubContent>();
    // 40 bytes when served: dripped at 100 ms a byte it outlasts a 1.6 s exchange bound.
    m_content->put(QStringLiteral("list.txt"),
                   QStringLiteral("[ok]服务器") + QString(30, QLatin1Char('x')));
    m_certificates = std::make_unique<TestCertificates>();
    QVERIFY2(m_certificates->isValid(), qPrintable(m_certificates->errorText()));
}

HttpResult HttpClientTest::get(const QString& url, int timeoutMs) {
    HttpRequest request;
    request.method = "GET";
    request.url = url.toUtf8();
    request.body = "id=";
    HttpLimits limits;
    limits.phaseTimeoutMs = timeoutMs;
    return platform::httpExchange(request, limits);
}

void HttpClientTest::sendsOnlyTheHeadersItShould() {
    StubService stub({}, m_content->path());
    QVERIFY(stub.isRunning());
    HttpRequest request;
    request.method = "POST";
    request.url = (stub.baseUrl() + QStringLiteral("ip.asp")).toUtf8();
    request.body = QByteArray("id=") +
                   QByteArray(2 * 1024 * 1024, 'k');  // large enough for curl's 100-continue
    request.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    HttpLimits limits;
    limits.phaseTimeoutMs = 15000;
    const HttpResult result = platform::httpExchange(request, limits);
    QVERIFY2(result.ok(), qPrintable(result.detail));
    QCOMPARE(result.status, 200L);

    const StubRequest seen = stub.requests().first();
    QCOMPARE(seen.body.size(), request.body.size());
    QStringList names;
    for (const auto& header : seen.headers) {
        names << QString::fromLatin1(header.first).toLower();
    }
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("content-length"), QStringLiteral("content-type"),
                                 QStringLiteral("host"), QStringLiteral("user-agent")}));
    QCOMPARE(seen.header("User-Agent"), platform::userAgent());
}

void HttpClientTest::returnsStatusAndRawBodyOfAnyReply() {
    StubService stub({QStringLiteral("--fault"), QStringLiteral("list.txt=status:404")},
                     m_content->path());
    QVERIFY(stub.isRunning());
    const HttpResult result = get(stub.baseUrl() + QStringLiteral("list.txt"));
    QVERIFY2(result.ok(), qPrintable(result.detail));
    QCOMPARE(result.status, 404L);
    // The GBK bytes of the file, though the status is no success.
    QCOMPARE(result.body, QByteArray("[ok]\xB7\xFE\xCE\xF1\xC6\xF7") + QByteArray(30, 'x'));
}

void HttpClientTest::endsFaultyExchanges_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<HttpError>("error");
    QTest::newRow("hang: no progress") << QStringLiteral("hang") << HttpError::Timeout;
    QTest::newRow("drip: the whole-exchange bound")
        << QStringLiteral("drip:100") << HttpError::Timeout;
    QTest::newRow("closed mid-reply") << QStringLiteral("close") << HttpError::Transfer;
    QTest::newRow("oversized body") << QStringLiteral("oversize:17") << HttpError::TooLarge;
}

void HttpClientTest::endsFaultyExchanges() {
    QFETCH(QString, fault);
    QFETCH(HttpError, error);
    StubService stub({QStringLiteral("--fault"), QStringLiteral("list.txt=") + fault},
                     m_content->path());
    QVERIFY(stub.isRunning());
    const HttpResult result = get(stub.baseUrl() + QStringLiteral("list.txt"));
    QCOMPARE(result.error, error);
    QVERIFY(result.body.isEmpty());
}

void HttpClientTest::aRefusedConnectionFails() {
    QString address;
    {
        StubService stub({}, m_content->path());
        QVERIFY(stub.isRunning());
        address = stub.baseUrl() + QStringLiteral("list.txt");
    }  // the port is free again: nothing listens there any more
    const HttpResult result = get(address);
    QCOMPARE(result.error, HttpError::Transfer);
}

void HttpClientTest::followsRedirectsWithinBounds_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("followed");
    QTest::addColumn<int>("requests");  // how many the service saw
    QTest::newRow("to another resource")
        << QStringLiteral("ip.asp=redirect:/m/gjc3/list.txt") << true << 2;
    QTest::newRow("five in a row")
        << QStringLiteral("ip.asp=redirect:/m/gjc3/ip.asp@5") << true << 6;
    QTest::newRow("six in a row") << QStringLiteral("ip.asp=redirect:/m/gjc3/ip.asp@6") << false
                                  << 6;
    QTest::newRow("to a file") << QStringLiteral("ip.asp=redirect:file:///etc/passwd") << false
                               << 1;
    QTest::newRow("to ftp") << QStringLiteral("ip.asp=redirect:ftp://127.0.0.1/x") << false << 1;
}

void HttpClientTest::followsRedirectsWithinBounds() {
    QFETCH(QString, fault);
    QFETCH(bool, followed);
    QFETCH(int, requests);
    StubService stub({QStringLiteral("--fault"), fault}, m_content->path());
    QVERIFY(stub.isRunning());
    const HttpResult result = get(stub.baseUrl() + QStringLiteral("ip.asp"));
    QCOMPARE(result.ok(), followed);
    if (followed) {
        QCOMPARE(result.status, 200L);
        QVERIFY(!result.body.isEmpty());
    }
    QCOMPARE(stub.requests().size(), requests);
}

void HttpClientTest::eventsRunWhileItWaits() {
    StubService stub({QStringLiteral("--fault"), QStringLiteral("list.txt=hang")},
                     m_content->path());
    QVERIFY(stub.isRunning());
    const TickCounter counter;
    const HttpResult result = get(stub.baseUrl() + QStringLiteral("list.txt"), 500);
    QCOMPARE(result.error, HttpError::Timeout);
    QVERIFY2(counter.ticks() >= 10, qPrintable(QString::number(counter.ticks())));
}

// A handler that runs while one exchange is awaited may start another; both complete.
void HttpClientTest::exchangesCanNestInsideEachOther() {
    StubService slow({QStringLiteral("--fault"), QStringLiteral("list.txt=drip:50")},
                     m_content->path());
    StubService fast({}, m_content->path());
    QVERIFY(slow.isRunning() && fast.isRunning());
    HttpResult inner;
    QTimer::singleShot(20, [&] { inner = get(fast.baseUrl() + QStringLiteral("list.txt"), 2000); });
    const HttpResult outer = get(slow.baseUrl() + QStringLiteral("list.txt"), 2000);
    QVERIFY2(outer.ok(), qPrintable(outer.detail));
    QVERIFY2(inner.ok(), qPrintable(inner.detail));
    QCOMPARE(outer.body, inner.body);
}

namespace {

// The service's document came back and the service saw one request; or the exchange was
// refused, saying why, before any request reached the service (a certificate refused at
// the handshake: no unchecked attempt followed).
void verifyServedOrRefused(const HttpResult& result, const StubService& stub, bool served) {
    if (served) {
        QVERIFY2(result.ok(), qPrintable(result.detail));
        QCOMPARE(result.status, 200L);
        QVERIFY(result.body.startsWith("[ok]"));
        QCOMPARE(stub.requests().size(), 1);
    } else {
        QCOMPARE(result.error, HttpError::Transfer);
        QVERIFY(result.body.isEmpty());
        QVERIFY2(!result.detail.isEmpty(), "a refusal says why");
        QCOMPARE(stub.requests().size(), 0);
    }
}

// Where the exchange is told to find its trusted authorities.
enum class Trust { Defaults, CaFile, CaDir, EmptyCaFile, MissingCaFile, MissingCaDir };

}  // namespace

Q_DECLARE_METATYPE(Trust)

void HttpClientTest::checksTheServersCertificate_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<TestCertificate>("certificate");
    QTest::addColumn<Trust>("trust");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("accepted");

    const QString ip = QStringLiteral("127.0.0.1");
    using C = TestCertificate;
    QTest::newRow("authority unknown to the system")
        << true << C::Valid << Trust::Defaults << ip << false;
    QTest::newRow("authority in SSL_CERT_FILE") << true << C::Valid << Trust::CaFile << ip << true;
    QTest::newRow("authority in SSL_CERT_DIR") << true << C::Valid << Trust::CaDir << ip << true;
    QTest::newRow("by the name localhost")
        << true << C::Valid << Trust::CaFile << QStringLiteral("localhost") << true;
    QTest::newRow("SSL_CERT_FILE empty: the defaults")
        << true << C::Valid << Trust::EmptyCaFile << ip << false;
    QTest::newRow("SSL_CERT_FILE names no file")
        << true << C::Valid << Trust::MissingCaFile << ip << false;
    QTest::newRow("SSL_CERT_DIR names no folder")
        << true << C::Valid << Trust::MissingCaDir << ip << false;
    QTest::newRow("expired") << true << C::Expired << Trust::CaFile << ip << false;
    QTest::newRow("expired, authority in SSL_CERT_DIR")
        << true << C::Expired << Trust::CaDir << ip << false;
    QTest::newRow("for another host") << true << C::OtherHost << Trust::CaFile << ip << false;
    QTest::newRow("for another host, asked as localhost")
        << true << C::OtherHost << Trust::CaFile << QStringLiteral("localhost") << false;
    QTest::newRow("self-signed") << true << C::SelfSigned << Trust::CaFile << ip << false;
    QTest::newRow("self-signed, authority in SSL_CERT_DIR")
        << true << C::SelfSigned << Trust::CaDir << ip << false;
    QTest::newRow("plain http with SSL_CERT_FILE naming no file")
        << false << C::Valid << Trust::MissingCaFile << ip << true;
}

// A certificate that fails ends the exchange before any request is sent: the service logs
// nothing, so no unchecked attempt followed.
void HttpClientTest::checksTheServersCertificate() {
    QFETCH(bool, tls);
    QFETCH(TestCertificate, certificate);
    QFETCH(Trust, trust);
    QFETCH(QString, host);
    QFETCH(bool, accepted);

    const QByteArray missing = m_certificates->caFile().toLocal8Bit() + ".missing";
    std::optional<QByteArray> caFile;
    std::optional<QByteArray> caDir;
    switch (trust) {
        case Trust::Defaults:
            break;
        case Trust::CaFile:
            caFile = m_certificates->caFile().toLocal8Bit();
            break;
        case Trust::CaDir:
            caDir = m_certificates->caDir().toLocal8Bit();
            break;
        case Trust::EmptyCaFile:
            caFile = QByteArray();
            break;
        case Trust::MissingCaFile:
            caFile = missing;
            break;
        case Trust::MissingCaDir:
            caDir = missing;
            break;
    }
    const EnvironmentVariable file("SSL_CERT_FILE", caFile);
    const EnvironmentVariable dir("SSL_CERT_DIR", caDir);
    StubService stub(tls ? m_certificates->tlsArguments(certificate) : QStringList(),
                     m_content->path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    QString address = stub.baseUrl() + QStringLiteral("list.txt");
    address.replace(QStringLiteral("127.0.0.1"), host);
    QVERIFY(address.startsWith(tls ? QLatin1String("https://") : QLatin1String("http://")));

    const HttpResult result = get(address, 2000);

    verifyServedOrRefused(result, stub, accepted);
}

void HttpClientTest::aRedirectNeverLeavesHttps_data() {
    QTest::addColumn<bool>("fromTls");
    QTest::addColumn<bool>("toTls");
    QTest::addColumn<bool>("followed");
    QTest::addColumn<QString>("scheme");  // how the first address is written up to its host
    QTest::newRow("https to http: refused") << true << false << false << QString();
    QTest::newRow("https to https") << true << true << true << QString();
    QTest::newRow("http to https") << false << true << true << QString();
    QTest::newRow("http to http") << false << false << true << QString();
    // curl takes one to three slashes after the scheme, and the scheme in any case.
    QTest::newRow("https:/ to http: refused")
        << true << false << false << QStringLiteral("https:/");
    QTest::newRow("https:/// to http: refused")
        << true << false << false << QStringLiteral("https:///");
    QTest::newRow("HTTPS:// to http: refused")
        << true << false << false << QStringLiteral("HTTPS://");
    QTest::newRow("HTTP:// to http") << false << false << true << QStringLiteral("HTTP://");
}

// Whoever can answer in plain text could read what follows and answer it: a redirect from
// an https:// address to an http:// one ends the exchange, and the plain listener hears
// nothing of it.
void HttpClientTest::aRedirectNeverLeavesHttps() {
    QFETCH(bool, fromTls);
    QFETCH(bool, toTls);
    QFETCH(bool, followed);
    QFETCH(QString, scheme);
    const EnvironmentVariable file("SSL_CERT_FILE", m_certificates->caFile().toLocal8Bit());
    const QStringList tls = m_certificates->tlsArguments(TestCertificate::Valid);
    StubService target(toTls ? tls : QStringList(), m_content->path());
    QVERIFY2(target.isRunning(), qPrintable(target.errorText()));
    StubService first((fromTls ? tls : QStringList()) +
                          QStringList{QStringLiteral("--fault"),
                                      QStringLiteral("ip.asp=redirect:") + target.baseUrl() +
                                          QStringLiteral("list.txt")},
                      m_content->path());
    QVERIFY2(first.isRunning(), qPrintable(first.errorText()));
    QVERIFY(first.baseUrl().startsWith(fromTls ? QLatin1String("https:") : QLatin1String("http:")));

    QString address = first.baseUrl() + QStringLiteral("ip.asp");
    if (!scheme.isEmpty()) {
        address.replace(0, address.indexOf(QLatin1String("127.0.0.1")), scheme);
    }
    const HttpResult result = get(address, 2000);

    QCOMPARE(first.requests().size(), 1);
    if (followed) {
        QVERIFY2(result.ok(), qPrintable(result.detail));
        QVERIFY(result.body.startsWith("[ok]"));
        QCOMPARE(target.requests().size(), 1);
    } else {
        QVERIFY(!result.ok());
        QVERIFY(result.body.isEmpty());
        QVERIFY2(!result.detail.isEmpty(), "a refusal says why");
        QCOMPARE(target.requests().size(), 0);
    }
}

void HttpClientTest::aBodyGoesOnlyToTheHostItWasSentTo_data() {
    QTest::addColumn<QString>("mode");  // the first service's reply to the POST
    QTest::addColumn<bool>("otherHost");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<QString>("method");  // what the target hears; empty: nothing
    QTest::newRow("307, same host")
        << QStringLiteral("redirect307") << false << false << QStringLiteral("POST");
    QTest::newRow("308, same host")
        << QStringLiteral("redirect308") << false << false << QStringLiteral("POST");
    QTest::newRow("307, relative")
        << QStringLiteral("redirect307") << false << true << QStringLiteral("POST");
    QTest::newRow("307, another host")
        << QStringLiteral("redirect307") << true << false << QString();
    QTest::newRow("308, another host")
        << QStringLiteral("redirect308") << true << false << QString();
    // A 302 drops the body: the request goes on as a GET without one.
    QTest::newRow("302, another host")
        << QStringLiteral("redirect") << true << false << QStringLiteral("GET");
}

// A 307 or 308 repeats the request, body and all, wherever it points: the install key and
// the form go only to the host the client addressed (on another port of it too, as an
// http:// address moved to https:// is); to another host the exchange fails, and that host
// hears nothing.
void HttpClientTest::aBodyGoesOnlyToTheHostItWasSentTo() {
    QFETCH(QString, mode);
    QFETCH(bool, otherHost);
    QFETCH(bool, relative);
    QFETCH(QString, method);
    StubService target({}, m_content->path());
    QVERIFY2(target.isRunning(), qPrintable(target.errorText()));
    QString location = target.baseUrl() + QStringLiteral("ip.asp");
    if (otherHost) {
        location.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    }
    if (relative) {
        location = QStringLiteral("/m/gjc3/list.txt");
    }
    StubService first(
        {QStringLiteral("--fault"), QStringLiteral("ip.asp=%1:%2@1").arg(mode, location)},
        m_content->path());
    QVERIFY2(first.isRunning(), qPrintable(first.errorText()));

    HttpRequest request;
    request.method = "POST";
    request.url = (first.baseUrl() + QStringLiteral("ip.asp")).toUtf8();
    request.body = "id=secret-key";
    HttpLimits limits;
    limits.phaseTimeoutMs = 2000;
    const HttpResult result = platform::httpExchange(request, limits);

    QList<StubRequest> heard = relative ? first.requests().mid(1) : target.requests();
    if (method.isEmpty()) {
        QVERIFY(!result.ok());
        QVERIFY(result.body.isEmpty());
        QVERIFY2(result.detail.contains(QLatin1String("another host")), qPrintable(result.detail));
        QCOMPARE(heard.size(), 0);
        return;
    }
    QVERIFY2(result.ok(), qPrintable(result.detail));
    QCOMPARE(heard.size(), 1);
    QCOMPARE(heard.first().method, method);
    QCOMPARE(heard.first().body, method == QLatin1String("POST") ? request.body : QByteArray());
}

namespace {

// A server on 127.0.0.1 that answers its first request with exactly the bytes it is given
// (what the stub service's HTTP library would never send) and every later one with a 200;
// it runs on the event loop that the exchange runs while it waits.
class RawReplyServer {
public:
    struct Heard {
        QByteArray host;  // the Host header's value
        QByteArray body;
    };

    // The reply's "PORT" stands for the server's own port.
    explicit RawReplyServer(const QByteArray& firstReply) {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { take(); });
        m_server.listen(QHostAddress::LocalHost);
        m_firstReply = QByteArray(firstReply).replace("PORT", QByteArray::number(port()));
    }
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QList<Heard> heard() const { return m_heard; }

private:
    void take() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                received->append(socket->readAll());
                answerIfComplete(socket, *received);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    void answerIfComplete(QTcpSocket* socket, const QByteArray& received) {
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return;
        }
        Heard heard;
        qsizetype length = 0;
        for (const QByteArray& line : received.left(headEnd).split('\n')) {
            const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
            const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
            if (name == "host") {
                heard.host = value;
            } else if (name == "content-length") {
                length = value.toLongLong();
            }
        }
        if (received.size() < headEnd + 4 + length) {
            return;
        }
        heard.body = received.mid(headEnd + 4, length);
        m_heard.append(heard);
        socket->write(m_heard.size() == 1 ? m_firstReply
                                          : QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"
                                                       "Connection: close\r\n\r\nheard"));
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_firstReply;
    QList<Heard> m_heard;
};

}  // namespace

void HttpClientTest::aRedirectIsJudgedByTheStatusCurlReads_data() {
    // The first reply; PORT stands for the server's port.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("followed");  // to 127.0.0.1 again, body and all
    const QByteArray away = "Location: http://localhost:PORT/away\r\nContent-Length: 0\r\n\r\n";
    const QByteArray back = "Location: /back\r\nContent-Length: 0\r\n\r\n";
    // curl reads the first three digits as the status and goes on with the rest.
    QTest::newRow("307 with letters after it") << "HTTP/1.1 307abc Moved\r\n" + away << false;
    QTest::newRow("308 with a fraction") << "HTTP/1.1 308.5 Moved\r\n" + away << false;
    QTest::newRow("HTTP/1.0") << "HTTP/1.0 307 Moved\r\n" + away << false;
    QTest::newRow("header name in capitals")
        << "HTTP/1.1 307 Moved\r\nLOCATION" + away.mid(8) << false;
    QTest::newRow("after 100 Continue")
        << "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 307 Moved\r\n" + away << false;
    // An early hint's Location points nowhere: only the final reply's counts.
    QTest::newRow("early hint elsewhere, then back")
        << "HTTP/1.1 103 Early Hints\r\n" + away.left(away.indexOf("Content")) +
               "\r\nHTTP/1.1 307 Moved\r\n" + back
        << true;
}

// The host check must read the reply as curl does: a status line that curl takes for a
// 307 or 308 is one, however odd the rest of it, or curl follows where the check did not
// look.
void HttpClientTest::aRedirectIsJudgedByTheStatusCurlReads() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, followed);
    RawReplyServer server(reply);
    QVERIFY(server.isListening());

    HttpRequest request;
    request.method = "POST";
    request.url = "http://127.0.0.1:" + QByteArray::number(server.port()) + "/ip.asp";
    request.body = "id=secret-key";
    HttpLimits limits;
    limits.phaseTimeoutMs = 2000;
    const HttpResult result = platform::httpExchange(request, limits);

    const QList<RawReplyServer::Heard> heard = server.heard();
    QVERIFY(!heard.isEmpty());
    for (const RawReplyServer::Heard& each : heard) {
        QVERIFY2(each.host.startsWith("127.0.0.1:"), each.host.constData());
    }
    QCOMPARE(result.ok(), followed);
    QCOMPARE(heard.size(), followed ? 2 : 1);
    if (followed) {
        QCOMPARE(heard.at(1).body, request.body);
        QCOMPARE(result.body, QByteArray("heard"));
    } else {
        QVERIFY2(result.detail.contains(QLatin1String("another host")), qPrintable(result.detail));
    }
}

// The variables are read as each exchange starts, in the same process: set, then taken away.
void HttpClientTest::readsTheTrustedAuthoritiesAtEveryExchange() {
    const EnvironmentVariable noFile("SSL_CERT_FILE", std::nullopt);
    const EnvironmentVariable noDir("SSL_CERT_DIR", std::nullopt);
    StubService stub(m_certificates->tlsArguments(TestCertificate::Valid), m_content->path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    const QString address = stub.baseUrl() + QStringLiteral("list.txt");

    QCOMPARE(get(address, 2000).error, HttpError::Transfer);
    {
        const EnvironmentVariable trust("SSL_CERT_FILE", m_certificates->caFile().toLocal8Bit());
        const HttpResult trusted = get(address, 2000);
        QVERIFY2(trusted.ok(), qPrintable(trusted.detail));
    }
    QCOMPARE(get(address, 2000).error, HttpError::Transfer);
    {
        const EnvironmentVariable trust("SSL_CERT_DIR", m_certificates->caDir().toLocal8Bit());
        const HttpResult trusted = get(address, 2000);
        QVERIFY2(trusted.ok(), qPrintable(trusted.detail));
    }
    QCOMPARE(get(address, 2000).error, HttpError::Transfer);
    QCOMPARE(stub.requests().size(), 2);
}

namespace {

// Clears the proxy variables (ctest sets no_proxy for every test) and puts them back.
class ProxyVariables {
public:
    ProxyVariables() {
        for (const char* name : kNames) {
            m_saved.append(qMakePair(QByteArray(name), qgetenv(name)));
            qunsetenv(name);
        }
    }
    ~ProxyVariables() {
        for (const auto& [name, value] : m_saved) {
            value.isNull() ? qunsetenv(name.constData()) : qputenv(name.constData(), value);
        }
    }
    // "name=value" pairs.
    void set(const QStringList& variables) {
        for (const QString& variable : variables) {
            const qsizetype equals = variable.indexOf(QLatin1Char('='));
            qputenv(variable.left(equals).toUtf8().constData(), variable.mid(equals + 1).toUtf8());
        }
    }

private:
    static constexpr const char* kNames[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                             "HTTPS_PROXY", "all_proxy",  "ALL_PROXY",
                                             "no_proxy",    "NO_PROXY"};
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

}  // namespace

// curl reads the proxy variables by itself: an exchange goes through the proxy they name
// unless no_proxy names its host, loopback addresses included. The service is addressed by
// a name that only the proxy resolves, or by a loopback name the proxy also reaches.
void HttpClientTest::goesThroughTheProxyTheEnvironmentNames_data() {
    QTest::addColumn<QStringList>("variables");  // <proxy> stands for the proxy's address
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("proxyLog");  // PORT stands for the service's port
    QTest::addColumn<bool>("served");

    const QString proxied = QStringLiteral("http_proxy=<proxy>");
    const QString stubTest = QLatin1String(LoggingProxy::kServiceHost);
    const QString loopback = QStringLiteral("127.0.0.1");
    const QString http = QStringLiteral("http");
    const QString getLog = QStringLiteral("GET http://%1:PORT/m/gjc3/list.txt");
    QTest::newRow("http_proxy, GET") << QStringList{proxied} << stubTest << http
                                     << QByteArray("GET") << getLog.arg(stubTest) << true;
    QTest::newRow("http_proxy, POST with a body")
        << QStringList{proxied} << stubTest << http << QByteArray("POST")
        << QStringLiteral("POST http://stub.test:PORT/m/gjc3/list.txt") << true;
    QTest::newRow("all_proxy") << QStringList{QStringLiteral("all_proxy=<proxy>")} << stubTest
                               << http << QByteArray("GET") << getLog.arg(stubTest) << true;
    QTest::newRow("ALL_PROXY") << QStringList{QStringLiteral("ALL_PROXY=<proxy>")} << stubTest
                               << http << QByteArray("GET") << getLog.arg(stubTest) << true;
    QTest::newRow("loopback goes through the proxy too")
        << QStringList{proxied} << loopback << http << QByteArray("GET") << getLog.arg(loopback)
        << true;
    QTest::newRow("no_proxy names another host")
        << QStringList{proxied, QStringLiteral("no_proxy=example.com,127.0.0.2")} << loopback
        << http << QByteArray("GET") << getLog.arg(loopback) << true;
    QTest::newRow("https_proxy, https address: a tunnel (the service speaks no TLS)")
        << QStringList{QStringLiteral("https_proxy=<proxy>")} << stubTest << QStringLiteral("https")
        << QByteArray("GET") << QStringLiteral("CONNECT stub.test:PORT") << false;

    // Straight: the proxy sees nothing.
    QTest::newRow("no variables") << QStringList() << loopback << http << QByteArray("POST")
                                  << QString() << true;
    QTest::newRow("no variables: a name only the proxy resolves fails")
        << QStringList() << stubTest << http << QByteArray("GET") << QString() << false;
    QTest::newRow("HTTP_PROXY is not read")
        << QStringList{QStringLiteral("HTTP_PROXY=<proxy>")} << loopback << http
        << QByteArray("GET") << QString() << true;
    QTest::newRow("https_proxy leaves http alone")
        << QStringList{QStringLiteral("https_proxy=<proxy>")} << loopback << http
        << QByteArray("GET") << QString() << true;
    QTest::newRow("no_proxy names the address")
        << QStringList{proxied, QStringLiteral("no_proxy=10.1.1.1, 127.0.0.1")} << loopback << http
        << QByteArray("POST") << QString() << true;
    QTest::newRow("no_proxy names the network")
        << QStringList{proxied, QStringLiteral("no_proxy=127.0.0.0/8")} << loopback << http
        << QByteArray("GET") << QString() << true;
    QTest::newRow("NO_PROXY names the host")
        << QStringList{proxied, QStringLiteral("NO_PROXY=localhost")} << QStringLiteral("localhost")
        << http << QByteArray("GET") << QString() << true;
    QTest::newRow("no_proxy names the domain: straight, where the name does not resolve")
        << QStringList{proxied, QStringLiteral("no_proxy=.test")} << stubTest << http
        << QByteArray("GET") << QString() << false;
    QTest::newRow("no_proxy=*") << QStringList{proxied, QStringLiteral("no_proxy=*")} << loopback
                                << http << QByteArray("GET") << QString() << true;
}

void HttpClientTest::goesThroughTheProxyTheEnvironmentNames() {
    QFETCH(QStringList, variables);
    QFETCH(QString, host);
    QFETCH(QString, scheme);
    QFETCH(QByteArray, method);
    QFETCH(QString, proxyLog);
    QFETCH(bool, served);
    LoggingProxy proxy;
    QVERIFY2(proxy.isRunning(), qPrintable(proxy.errorText()));
    StubService stub({}, m_content->path());
    QVERIFY(stub.isRunning());
    ProxyVariables environment;
    environment.set(variables.replaceInStrings(QStringLiteral("<proxy>"), proxy.address()));

    HttpRequest request;
    request.method = method;
    request.url =
        stub.baseUrl(0, host).replace(QStringLiteral("http:"), scheme + QLatin1Char(':')).toUtf8() +
        "list.txt";
    request.body = "id=" + QByteArray(100 * 1024, 'b');
    HttpLimits limits;
    limits.phaseTimeoutMs = 2000;
    const HttpResult result = platform::httpExchange(request, limits);

    QCOMPARE(result.ok(), served);
    QStringList expected;
    if (!proxyLog.isEmpty()) {
        expected.append(proxyLog.replace(QStringLiteral("PORT"), QString::number(stub.port())));
    }
    QCOMPARE(proxy.lines(), expected);
    if (served) {
        QCOMPARE(result.status, 200L);
        QVERIFY(result.body.startsWith("[ok]"));
        QTRY_COMPARE(stub.requests().size(), 1);
        QCOMPARE(stub.requests().first().method, QString::fromLatin1(method));
        QCOMPARE(stub.requests().first().body, request.body);
    } else if (scheme == QLatin1String("https")) {
        // TLS inside the tunnel, with a service that speaks none: the exchange fails and the
        // service is asked nothing in plain text. How it fails is the service's answer to
        // the hello. cpp-httplib 0.11 (Debian 12) ends the request line it reads at the
        // hello's first line feed and answers 400 in plain text, and the handshake fails
        // at once; 0.18 (Debian 13) ends a line only at CR LF, which a hello need not hold,
        // and waits, and the exchange ends at the bound of its connection phase.
        QVERIFY2(result.error == HttpError::Transfer ||
                     (result.error == HttpError::Timeout &&
                      result.detail == QLatin1String("time-out: connection")),
                 qPrintable(result.detail));
        QVERIFY(stub.requests().isEmpty());
    } else {
        QCOMPARE(result.error, HttpError::Transfer);
        QVERIFY(stub.requests().isEmpty());
    }
}

// A proxy that is set but not there ends the exchange as a server that is not there does:
// no quiet way round it.
void HttpClientTest::aDeadProxyFailsTheExchange() {
    StubService stub({}, m_content->path());
    QVERIFY(stub.isRunning());
    QString deadProxy;
    {
        LoggingProxy proxy;
        QVERIFY2(proxy.isRunning(), qPrintable(proxy.errorText()));
        deadProxy = proxy.address();
    }  // nothing listens there any more
    ProxyVariables environment;
    environment.set({QStringLiteral("http_proxy=") + deadProxy});
    const HttpResult result = get(stub.baseUrl() + QStringLiteral("list.txt"));
    QCOMPARE(result.error, HttpError::Transfer);
    QVERIFY(result.body.isEmpty());
    QVERIFY(stub.requests().isEmpty());
}

void HttpClientTest::httpsThroughAProxyChecksTheServersCertificate_data() {
    QTest::addColumn<bool>("trusted");  // the test authority in SSL_CERT_FILE
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("served");
    const QString localhost = QStringLiteral("localhost");
    QTest::newRow("an authority the client trusts") << true << localhost << true;
    QTest::newRow("an unknown authority") << false << localhost << false;
    // The name checked is the address's, not the proxy's: the certificate names localhost
    // and 127.0.0.1, the address a name that only the proxy resolves.
    QTest::newRow("a name the certificate does not hold")
        << true << QString::fromLatin1(LoggingProxy::kServiceHost) << false;
}

// Through a proxy an https exchange is a tunnel to the service, and the service's own
// certificate is checked at its end as it is on a straight connection.
void HttpClientTest::httpsThroughAProxyChecksTheServersCertificate() {
    QFETCH(bool, trusted);
    QFETCH(QString, host);
    QFETCH(bool, served);
    LoggingProxy proxy;
    QVERIFY2(proxy.isRunning(), qPrintable(proxy.errorText()));
    StubService stub(m_certificates->tlsArguments(TestCertificate::Valid), m_content->path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ProxyVariables environment;
    environment.set({QStringLiteral("https_proxy=") + proxy.address()});
    const EnvironmentVariable authority(
        "SSL_CERT_FILE",
        trusted ? std::optional<QByteArray>(m_certificates->caFile().toLocal8Bit()) : std::nullopt);
    const QString address = stub.baseUrl(0, host) + QStringLiteral("list.txt");
    QVERIFY(address.startsWith(QLatin1String("https://")));

    const HttpResult result = get(address, 2000);

    QCOMPARE(proxy.lines(),
             QStringList{QStringLiteral("CONNECT %1:%2").arg(host).arg(stub.port())});
    verifyServedOrRefused(result, stub, served);
}

QTEST_MAIN(HttpClientTest)
#include "httpclient_test.moc"
