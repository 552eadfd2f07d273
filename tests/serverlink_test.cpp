/*
 * Runs the client's link step against stub services with chosen documents, faults and
 * certificates, then compares the status label, the base address, the title and the requests each
 * stub received. The link asks server A up to twice, then server B up to twice, and stops at the
 * first answer that carries the marker [ok]. If none does, the address stays on B and later
 * requests go there. Most tests call load_server_config directly and read the results as soon as
 * it returns; one runs the whole start-up to see the requests that follow the link.
 */
#include "client/serverlink.h"
#include "support/clientfixture.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"
#include "support/testcertificates.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

// The server link: which server answers, what the status label says, and the pauses
// between attempts, against two real stub services standing for servers A and B.
class ServerLinkTest : public QObject {
    Q_OBJECT

private slots:
    void picksTheFirstServerThatAnswers_data();
    void picksTheFirstServerThatAnswers();
    void pausesHalfASecondBeforeEachRetry();
    void aDocumentOfTheMarkerAloneChangesNothingElse();
    void afterAFailedLinkTheSequenceAddressesServerB();
    void anHttpsServerMustShowAGoodCertificate_data();
    void anHttpsServerMustShowAGoodCertificate();
};

namespace {

// A content folder holding one list.txt.
std::unique_ptr<StubContent> contentWith(const QString& document) {
    // Callers keep the result in a local declared before the service that serves its path, so the
    // folder object is destroyed after that service.
    auto content = std::make_unique<StubContent>();
    if (!content->put(QStringLiteral("list.txt"), document)) {
        // QVERIFY cannot be used here, as it returns without a value; qFatal ends the program
        // instead.
        qFatal("cannot write list.txt");
    }
    return content;
}

QStringList faultArguments(const QString& fault) {
    return fault.isEmpty() ? QStringList() : QStringList{QStringLiteral("--fault"), fault};
}

}  // namespace

void ServerLinkTest::picksTheFirstServerThatAnswers_data() {
    QTest::addColumn<QString>("documentA");
    QTest::addColumn<QString>("faultA");
    QTest::addColumn<QString>("documentB");
    QTest::addColumn<QString>("faultB");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("onB");  // base_url is server B's address afterwards
    QTest::addColumn<int>("requestsA");
    QTest::addColumn<int>("requestsB");

    const QString good = QStringLiteral("[ok][biaoti]关键词登记[biaoti]");
    QTest::newRow("A answers at once") << good << QString() << good << QString()
                                       << QStringLiteral("服务器A") << true << false << 1 << 0;
    // The @1 limits the fault to the first request, so A's second attempt succeeds and B is never
    // asked.
    QTest::newRow("A answers on its retry")
        << good << QStringLiteral("list.txt=status:500@1") << good << QString()
        << QStringLiteral("服务器A") << true << false << 2 << 0;
    // Without a count the fault hits both of A's attempts. B's first answer is empty, which counts
    // as a failure and leads to a retry.
    QTest::newRow("B answers on its retry") << good << QStringLiteral("list.txt=status:500") << good
                                            << QStringLiteral("list.txt=empty@1")
                                            << QStringLiteral("服务器B") << true << true << 2 << 2;
    // The address is B's even though nothing linked, because B was the last server tried.
    QTest::newRow("all four fail")
        << good << QStringLiteral("list.txt=status:404") << good << QStringLiteral("list.txt=hang")
        << QStringLiteral("联网失败") << false << true << 2 << 2;
    // The marker is matched exactly: neither capitals nor inner spaces pass. Both servers do
    // answer here, but a document without the marker is retried like an error, hence two requests
    // each.
    QTest::newRow("marker in other letter case")
        << QStringLiteral("[OK][biaoti]x[biaoti]") << QString() << QStringLiteral("[ ok ]")
        << QString() << QStringLiteral("联网失败") << false << true << 2 << 2;
    // A's body would pass, so the status code alone must rule it out.
    QTest::newRow("a 404 whose body holds the marker")
        << good << QStringLiteral("list.txt=status:404") << good << QString()
        << QStringLiteral("服务器B") << true << true << 2 << 1;
    // The marker may stand anywhere in the text. This document has no [biaoti] pair, so the title
    // must not change although the link succeeds.
    QTest::newRow("marker inside other text")
        << QStringLiteral("version 2\r\nstatus [ok] ready") << QString() << good << QString()
        << QStringLiteral("服务器A") << true << false << 1 << 0;
}

void ServerLinkTest::picksTheFirstServerThatAnswers() {
    QFETCH(QString, documentA);
    QFETCH(QString, faultA);
    QFETCH(QString, documentB);
    QFETCH(QString, faultB);
    QFETCH(QString, status);
    QFETCH(bool, linked);
    QFETCH(bool, onB);
    QFETCH(int, requestsA);
    QFETCH(int, requestsB);

    const auto contentA = contentWith(documentA);
    const auto contentB = contentWith(documentB);
    StubService serverA(faultArguments(faultA), contentA->path());
    StubService serverB(faultArguments(faultB), contentB->path());
    QVERIFY(serverA.isRunning() && serverB.isRunning());
    ClientFixture client(ClientFixture::against(serverA, serverB));

    联网_采集_登记_共享模块::load_server_config(client.session());

    QCOMPARE(windows::caption(client.window().Lnews()), status);
    QCOMPARE(client.window().C_gn(0)->isEnabled(), linked);
    QCOMPARE(client.link().base_url(), onB ? serverB.baseUrl() : serverA.baseUrl());
    QCOMPARE(countOf(serverA.requests(), QStringLiteral("list.txt")), requestsA);
    QCOMPARE(countOf(serverB.requests(), QStringLiteral("list.txt")), requestsB);
    for (const StubRequest& request : serverA.requests() + serverB.requests()) {
        // The link sends a GET that carries a body, and retries must look the same as first
        // attempts on either server.
        QCOMPARE(request.method, QStringLiteral("GET"));
        QCOMPARE(request.body, QByteArray("id="));
    }
    // The document is applied only when the link succeeded.
    const QString answered = onB ? documentB : documentA;
    // Two booleans are compared, so the title is checked both ways. When all four attempts fail,
    // B's document does hold the title but linked is false, and the window must not show it.
    QCOMPARE(windows::title(&client.window()) == QStringLiteral("关键词登记"),
             linked && answered.contains(QStringLiteral("关键词登记")));
}

// The retries on each server wait half a second; the step from A to B does not wait.
void ServerLinkTest::pausesHalfASecondBeforeEachRetry() {
    const auto content = contentWith(QStringLiteral("[ok]"));
    // A fails both times and B only the first, which gives one retry on each server and one step
    // between them in a single run.
    StubService serverA({QStringLiteral("--fault"), QStringLiteral("list.txt=status:500")},
                        content->path());
    StubService serverB({QStringLiteral("--fault"), QStringLiteral("list.txt=status:500@1")},
                        content->path());
    QVERIFY(serverA.isRunning() && serverB.isRunning());
    ClientFixture client(ClientFixture::against(serverA, serverB));

    联网_采集_登记_共享模块::load_server_config(client.session());

    const QList<StubRequest> a = serverA.requests();
    const QList<StubRequest> b = serverB.requests();
    QCOMPARE(a.size(), 2);
    QCOMPARE(b.size(), 2);
    QVERIFY2(a[1].timeMs - a[0].timeMs >= 500,
             qPrintable(QString::number(a[1].timeMs - a[0].timeMs)));
    QVERIFY2(b[1].timeMs - b[0].timeMs >= 500,
             qPrintable(QString::number(b[1].timeMs - b[0].timeMs)));
    // This sets a time from one service against a time from the other, so it needs both to stamp
    // requests by the same clock. Staying under 500 ms shows that the change of server brings no
    // pause of its own.
    QVERIFY2(b[0].timeMs - a[1].timeMs < 500,
             qPrintable(QString::number(b[0].timeMs - a[1].timeMs)));
    QCOMPARE(windows::caption(client.window().Lnews()), QStringLiteral("服务器B"));
}

void ServerLinkTest::aDocumentOfTheMarkerAloneChangesNothingElse() {
    const auto content = contentWith(QStringLiteral("[ok]"));
    StubService serverA({}, content->path());
    QVERIFY(serverA.isRunning());
    ClientFixture::Options options;
    // Server B is left at its default; A answers with the marker at once, so the link has no need
    // of it.
    options.serverA = serverA.baseUrl();
    ClientFixture client(options);

    联网_采集_登记_共享模块::load_server_config(client.session());

    Fmain& window = client.window();
    QVERIFY(window.C_gn(0)->isEnabled());
    // With no [biaoti] pair in the document the window keeps the title it started with, and below,
    // the five labels stay hidden with their initial captions and the two tags stay empty.
    QCOMPARE(windows::title(&window), QStringLiteral("暮雪心笺"));
    for (qint16 i = 0; i < 5; ++i) {
        QVERIFY(!window.L_ding_ad(i)->isVisible());
        QCOMPARE(windows::caption(window.L_ding_ad(i)), QStringLiteral("."));
    }
    QCOMPARE(windows::tag(window.C_zdy(0)), QString());
    QCOMPARE(windows::tag(window.C_zdy(1)), QString());
    QVERIFY(client.boxes().shown().isEmpty());
}

// When no server answered, the registration and the captcha request still go out, to B.
void ServerLinkTest::afterAFailedLinkTheSequenceAddressesServerB() {
    const auto content = contentWith(QStringLiteral("[ok]"));
    StubService serverA({QStringLiteral("--fault"), QStringLiteral("list.txt=status:404")},
                        content->path());
    StubService serverB({QStringLiteral("--fault"), QStringLiteral("list.txt=status:404")},
                        content->path());
    QVERIFY(serverA.isRunning() && serverB.isRunning());
    ClientFixture client(ClientFixture::against(serverA, serverB));

    // The whole start-up is run, not just the link, because the registration and the captcha
    // request are later steps of the sequence.
    QVERIFY(client.runStartUp());

    QCOMPARE(windows::caption(client.window().Lnews()), QStringLiteral("联网失败"));
    QVERIFY(!client.window().C_gn(0)->isEnabled());
    // The list is compared in order: both link attempts first, then ip.asp, then tijiao.asp.
    QCOMPARE(serverB.clientResourcesAsked(),
             (QStringList{QStringLiteral("list.txt"), QStringLiteral("list.txt"),
                          QStringLiteral("ip.asp"), QStringLiteral("tijiao.asp")}));
    QCOMPARE(countOf(serverA.requests(), QStringLiteral(".asp")), 0);
}

void ServerLinkTest::anHttpsServerMustShowAGoodCertificate_data() {
    QTest::addColumn<TestCertificate>("certificateA");
    QTest::addColumn<bool>("trustAuthority");  // SSL_CERT_FILE names the test authority
    QTest::addColumn<bool>("httpsB");          // server B too speaks HTTPS, with a valid one
    QTest::addColumn<bool>("onA");

    using C = TestCertificate;
    // The certificate itself is valid here; only the missing trust in its authority makes A fail.
    QTest::newRow("authority not trusted") << C::Valid << false << false << false;
    QTest::newRow("expired") << C::Expired << true << false << false;
    QTest::newRow("for another host") << C::OtherHost << true << false << false;
    // Trust is set up in this row, so B's valid certificate is accepted while A's self-signed one
    // is refused: HTTPS as such does not fail.
    QTest::newRow("self-signed, B over https") << C::SelfSigned << true << true << false;
    QTest::newRow("authority trusted") << C::Valid << true << false << true;
}

// A server A whose certificate fails counts as a server that did not answer: the link moves
// on to B, and nothing of A's document is applied, for no request ever reached A.
void ServerLinkTest::anHttpsServerMustShowAGoodCertificate() {
    QFETCH(TestCertificate, certificateA);
    QFETCH(bool, trustAuthority);
    QFETCH(bool, httpsB);
    QFETCH(bool, onA);

    TestCertificates certificates;
    QVERIFY2(certificates.isValid(), qPrintable(certificates.errorText()));
    // Both variables are set before the client exists, so they are in place for its first
    // connection. With no trust wanted, SSL_CERT_FILE gets no value.
    const EnvironmentVariable trust(
        "SSL_CERT_FILE",
        trustAuthority ? std::optional(certificates.caFile().toLocal8Bit()) : std::nullopt);
    // Given no value in any row, so that a certificate directory named in the surrounding
    // environment cannot add authorities.
    const EnvironmentVariable noDir("SSL_CERT_DIR", std::nullopt);
    // The two titles differ, so the window's title tells whose document was applied.
    const auto contentA = contentWith(QStringLiteral("[ok][biaoti]服务器A的标题[biaoti]"));
    const auto contentB = contentWith(QStringLiteral("[ok][biaoti]服务器B的标题[biaoti]"));
    StubService serverA(certificates.tlsArguments(certificateA), contentA->path());
    StubService serverB(httpsB ? certificates.tlsArguments(TestCertificate::Valid) : QStringList(),
                        contentB->path());
    QVERIFY2(serverA.isRunning(), qPrintable(serverA.errorText()));
    QVERIFY2(serverB.isRunning(), qPrintable(serverB.errorText()));
    // Over plain HTTP, A would answer without showing a certificate, and the rows would test
    // nothing.
    QVERIFY(serverA.baseUrl().startsWith(QLatin1String("https://")));
    ClientFixture client(ClientFixture::against(serverA, serverB));

    联网_采集_登记_共享模块::load_server_config(client.session());

    QCOMPARE(windows::caption(client.window().Lnews()),
             onA ? QStringLiteral("服务器A") : QStringLiteral("服务器B"));
    QVERIFY(client.window().C_gn(0)->isEnabled());
    QCOMPARE(client.link().base_url(), onA ? serverA.baseUrl() : serverB.baseUrl());
    QCOMPARE(windows::title(&client.window()),
             onA ? QStringLiteral("服务器A的标题") : QStringLiteral("服务器B的标题"));
    // A refused certificate ends the connection before any HTTP request is sent, so A counts none
    // even though it was tried. B then answers its first request; when A is accepted, B is not
    // asked.
    QCOMPARE(serverA.requests().size(), onA ? 1 : 0);
    QCOMPARE(serverB.requests().size(), onA ? 0 : 1);
}

QTEST_MAIN(ServerLinkTest)
#include "serverlink_test.moc"
