#include "client/link.h"
#include "support/clientfixture.h"
#include "support/stubservice.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// The session's link: what the procedures share about the server, the status label that
// shows it, and linking again decided by the link, whatever the label reads.
class LinkTest : public QObject {
    Q_OBJECT

private slots:
    void eachChangeIsSignalledOnce();
    void theStatusLabelShowsTheLink_data();
    void theStatusLabelShowsTheLink();
    void linkingAgainIsDecidedByTheLinkNotByTheLabel();
};

using Status = client::Link::Status;
Q_DECLARE_METATYPE(Status)

void LinkTest::eachChangeIsSignalledOnce() {
    client::Link link;
    QSignalSpy changes(&link, &client::Link::changed);
    link.setBaseUrl(QStringLiteral("http://127.0.0.1:9/m/gjc3/"));
    link.setBaseUrl(QStringLiteral("http://127.0.0.1:9/m/gjc3/"));
    link.setInstallKey(QStringLiteral("2017-08-26 10:00:00*12345"));
    link.setInstallKey(QStringLiteral("2017-08-26 10:00:00*12345"));
    link.setStatus(Status::Failed);
    link.setStatus(Status::Failed);
    QCOMPARE(changes.size(), 3);
    QCOMPARE(link.base_url(), QStringLiteral("http://127.0.0.1:9/m/gjc3/"));
    QCOMPARE(link.install_key(), QStringLiteral("2017-08-26 10:00:00*12345"));
    QVERIFY(link.failed());
}

void LinkTest::theStatusLabelShowsTheLink_data() {
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");

    QTest::newRow("server A") << Status::ServerA << QStringLiteral("服务器A") << QString();
    QTest::newRow("server B") << Status::ServerB << QStringLiteral("服务器B") << QString();
    QTest::newRow("failed") << Status::Failed << QStringLiteral("联网失败")
                            << QStringLiteral("点击重新联网");
}

void LinkTest::theStatusLabelShowsTheLink() {
    QFETCH(Status, status);
    QFETCH(QString, caption);
    QFETCH(QString, hint);

    ClientFixture client;
    // From failed and back, so that every row is a change of the link.
    client.link().setStatus(Status::Failed);
    client.link().setStatus(status);
    QLabel* label = client.window().Lnews();
    QCOMPARE(windows::caption(label), caption);
    QCOMPARE(label->toolTip(), hint);
    QCOMPARE(label->accessibleDescription(), hint);
}

void LinkTest::linkingAgainIsDecidedByTheLinkNotByTheLabel() {
    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture client(ClientFixture::against(stub));
    Fmain& window = client.window();
    auto listRequests = [&] {
        return stub.clientResourcesAsked().count(QStringLiteral("list.txt"));
    };

    // The label says the link failed, but it stands: a press does nothing.
    client.link().setStatus(Status::ServerA);
    windows::setCaption(window.Lnews(), QStringLiteral("联网失败"));
    emit window.Lnews_Click();

    // The link failed, whatever the label says: a press links again, once.
    client.link().setStatus(Status::Failed);
    windows::setCaption(window.Lnews(), QStringLiteral("服务器A"));
    emit window.Lnews_Click();
    QTRY_COMPARE(client.link().status(), Status::ServerA);
    QTRY_VERIFY(stub.clientResourcesAsked().contains(QStringLiteral("tijiao.asp")));
    QCOMPARE(listRequests(), 1);
    QCOMPARE(client.link().base_url(), stub.baseUrl());
}

QTEST_MAIN(LinkTest)
#include "link_test.moc"
