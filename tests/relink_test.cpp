/*
 * Starts a client against a stub whose first list.txt answers can be made to fail, runs the
 * start-up, then presses the status label or reports the network back, and judges the outcome by
 * the label and by the requests the stub counted. A link asks server B at most twice, so two
 * failing answers spoil one link and four spoil two; the next list.txt request succeeds. The
 * expected counts rest on that arithmetic. Where something has to happen in the middle of a wait,
 * a polling timer is armed before the start-up and acts from inside its event loop.
 */
#include "client/relink.h"
#include "client/waiting.h"
#include "support/clientfixture.h"
#include "support/labelpress.h"
#include "support/stubservice.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// Linking again after the link failed: a press of the status label, the network coming
// back, and the waits that hold both off; against a real stub service standing for
// server B (server A is a port where nothing listens).
class RelinkTest : public QObject {
    Q_OBJECT

private slots:
    void aPressOnTheFailedStatusLinksAgain_data();
    void aPressOnTheFailedStatusLinksAgain();
    void aRelinkThatFailsAgainCanBePressedAgain();
    void aPressWhileTheLinkStandsDoesNothing();
    void aPressWhileARequestWaitsDoesNothing_data();
    void aPressWhileARequestWaitsDoesNothing();
    void theNetworkComingBackLinksAgainOnce_data();
    void theNetworkComingBackLinksAgainOnce();
};

namespace {

// Requests to this address never reach the stub, so the list.txt counts below hold server B's
// attempts alone.
const QString kDeadServer = QStringLiteral("http://127.0.0.1:9/m/gjc3/");
const QString kFailed = QStringLiteral("联网失败");
const QString kRelinkHint = QStringLiteral("点击重新联网");
const QString kWaiting = QStringLiteral("正在等待服务器响应");

// Server B's faults: its first `failedLinks` list.txt requests answer 500, and any
// further fault given.
QStringList serverB(int failedLinks, const QString& fault = QString()) {
    QStringList arguments{QStringLiteral("--fault"),
                          QStringLiteral("list.txt=status:500@%1").arg(failedLinks)};
    if (!fault.isEmpty()) {
        arguments << QStringLiteral("--fault") << fault;
    }
    return arguments;
}

ClientFixture::Options onlyServerB(const StubService& stub) {
    ClientFixture::Options options = ClientFixture::against(stub);
    options.serverA = kDeadServer;
    return options;
}

QString status(Fmain& window) {
    return windows::caption(window.Lnews());
}

void press(Fmain& window, LabelPressWay way) {
    pressLabel(window.Lnews(), way);
}

// The status label as the user meets it after a failed link: it says what a press does,
// to the eye and to a screen reader, and takes the focus from the Tab key.
void verifyPressable(Fmain& window, bool pressable) {
    QLabel* label = window.Lnews();
    QCOMPARE(label->toolTip(), pressable ? kRelinkHint : QString());
    QCOMPARE(label->accessibleDescription(), pressable ? kRelinkHint : QString());
    QCOMPARE(label->testAttribute(Qt::WA_SetCursor), pressable);
    // The shape is compared only while the label has a cursor of its own; without one, cursor()
    // gives the parent's, which says nothing about the label.
    if (pressable) {
        QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    }
    QCOMPARE(label->focusPolicy(), pressable ? Qt::TabFocus : Qt::NoFocus);
    QCOMPARE(offersPress(label), pressable);
}

// Runs `during` once, from the event loop, as soon as `ready` holds.
void whenReady(QObject* context, std::function<bool()> ready, std::function<void()> during) {
    // The callables are copied into the connection because this function returns before the timer
    // fires. What they capture by reference must still exist when the event loop runs them. The
    // context is both parent and receiver, so the polling ends with it.
    auto* poll = new QTimer(context);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, context, [poll, ready, during] {
        if (ready()) {
            // Stopped before during() runs, since an event loop nested in there would otherwise
            // fire the timer again and run it twice. Deletion is deferred because the timer is
            // still delivering its own signal.
            poll->stop();
            poll->deleteLater();
            during();
        }
    });
    poll->start();
}

}  // namespace

void RelinkTest::aPressOnTheFailedStatusLinksAgain_data() {
    QTest::addColumn<LabelPressWay>("how");
    QTest::newRow("a click") << LabelPressWay::Click;
    QTest::newRow("Return with the focus") << LabelPressWay::Return;
    QTest::newRow("Space with the focus") << LabelPressWay::Space;
    QTest::newRow("an assistive tool's press") << LabelPressWay::AssistiveTool;
}

void RelinkTest::aPressOnTheFailedStatusLinksAgain() {
    QFETCH(LabelPressWay, how);
    StubService stub(serverB(2));
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture client(onlyServerB(stub));
    Fmain& window = client.window();
    QVERIFY(client.runStartUp());
    QCOMPARE(status(window), kFailed);
    QVERIFY(!window.C_gn(0)->isEnabled());
    verifyPressable(window, true);
    // Both of the link's attempts at server B were answered with 500, which uses up the two
    // faults; the third request will be answered properly.
    QCOMPARE(countOf(stub.requests(), QStringLiteral("list.txt")), 2);

    press(window, how);

    // Link, registration, captcha and page, as at start-up.
    QTRY_COMPARE(status(window), QStringLiteral("服务器B"));
    QTRY_VERIFY(window.C_gn(0)->isEnabled());
    QTRY_COMPARE(windows::caption(window.Lyzm()).trimmed().size(), 6);
    // Three is the start-up's two failures and the relink's first attempt. Registration goes out
    // after a failed link too, hence two ip.asp requests, while pic_show.html is asked for only
    // once in both runs.
    QCOMPARE(countOf(stub.requests(), QStringLiteral("list.txt")), 3);
    QTRY_COMPARE(countOf(stub.requests(), QStringLiteral("ip.asp")), 2);
    QTRY_COMPARE(countOf(stub.requests(), QStringLiteral("pic_show.html")), 1);
    verifyPressable(window, false);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void RelinkTest::aRelinkThatFailsAgainCanBePressedAgain() {
    // Requests 1 and 2 fail in the start-up, 3 and 4 in the first press, and the second press gets
    // its answer with request 5.
    StubService stub(serverB(4));
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture client(onlyServerB(stub));
    Fmain& window = client.window();
    QVERIFY(client.runStartUp());

    press(window, LabelPressWay::Click);
    // Compared without waiting: a click has to return only after the link has run to its end,
    // failed or not.
    QCOMPARE(status(window), kFailed);
    QCOMPARE(countOf(stub.requests(), QStringLiteral("list.txt")), 4);
    QVERIFY(!window.C_gn(0)->isEnabled());
    verifyPressable(window, true);

    press(window, LabelPressWay::Click);
    QCOMPARE(status(window), QStringLiteral("服务器B"));
    QVERIFY(window.C_gn(0)->isEnabled());
    QCOMPARE(countOf(stub.requests(), QStringLiteral("list.txt")), 5);
}

void RelinkTest::aPressWhileTheLinkStandsDoesNothing() {
    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture client(ClientFixture::against(stub));
    Fmain& window = client.window();
    QVERIFY(client.runStartUp());
    QCOMPARE(status(window), QStringLiteral("服务器A"));
    verifyPressable(window, false);

    for (const LabelPressWay how :
         {LabelPressWay::Click, LabelPressWay::Return, LabelPressWay::Space}) {
        press(window, how);
    }
    // The label must offer assistive tools no press action at all now; the press is tried all the
    // same, to show that it changes nothing.
    QVERIFY(!offersPress(window.Lnews()));
    press(window, LabelPressWay::AssistiveTool);
    // A relink that a press had merely queued would start here, before the requests are counted.
    QVERIFY(queuedEventsRan());

    QCOMPARE(countOf(settledRequests(stub), QStringLiteral("list.txt")), 1);
    QCOMPARE(status(window), QStringLiteral("服务器A"));
}

void RelinkTest::aPressWhileARequestWaitsDoesNothing_data() {
    QTest::addColumn<int>("failedLinks");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("pressesBefore");  // presses that relink before the waiting one
    QTest::addColumn<int>("waitingRegistration");

    // In the first row the start-up's own registration hangs. In the second the start-up's is
    // answered, one press spends failures 3 and 4, and the registration that follows it, the
    // second ip.asp request, hangs.
    QTest::newRow("the start-up's registration") << 2 << QStringLiteral("ip.asp=hang@1") << 0 << 1;
    QTest::newRow("a relink's registration") << 4 << QStringLiteral("ip.asp=hang@2-2") << 1 << 2;
}

void RelinkTest::aPressWhileARequestWaitsDoesNothing() {
    QFETCH(int, failedLinks);
    QFETCH(QString, fault);
    QFETCH(int, pressesBefore);
    QFETCH(int, waitingRegistration);
    StubService stub(serverB(failedLinks, fault));
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture::Options options = onlyServerB(stub);
    // Ends the hanging registration after a second, which still leaves the 5 ms poll ample time to
    // act during the wait.
    options.httpTimeoutMs = 1000;
    ClientFixture client(options);
    Fmain& window = client.window();

    // While the registration waits on the hanging server: the status says the link
    // failed, and the user presses it.
    bool pressedWhileWaiting = false;
    Qt::CursorShape cursorWhileWaiting = Qt::ArrowCursor;
    QString descriptionWhileWaiting;
    // Armed before the start-up, because in the first row the wait takes place inside runStartUp()
    // and in the second inside or after the press below.
    whenReady(
        &window,
        [&] { return countOf(stub.requests(), QStringLiteral("ip.asp")) == waitingRegistration; },
        [&] {
            // Recorded before the presses, so the test passes only if they really came while a
            // request was waiting and the label already showed the failure.
            pressedWhileWaiting =
                client.session().activity().waitingForServer() && status(window) == kFailed;
            const QCursor* cursor = QGuiApplication::overrideCursor();
            cursorWhileWaiting = cursor != nullptr ? cursor->shape() : Qt::ArrowCursor;
            descriptionWhileWaiting = window.Lnews()->accessibleDescription();
            press(window, LabelPressWay::Click);
            press(window, LabelPressWay::Space);
        });
    QVERIFY(client.runStartUp());
    for (int i = 0; i < pressesBefore; ++i) {
        press(window, LabelPressWay::Click);
    }
    QTRY_VERIFY(pressedWhileWaiting);

    QCOMPARE(cursorWhileWaiting, Qt::BusyCursor);
    QCOMPARE(descriptionWhileWaiting, kWaiting);
    // The hanging request has to time out and the sequence has to end before the counts are final.
    QTRY_VERIFY(!client.session().activity().waitingForServer() &&
                !client.session().activity().sequenceRunning());
    QVERIFY(queuedEventsRan());
    // Nothing linked again: the link's two attempts per run, and no more.
    QCOMPARE(countOf(settledRequests(stub), QStringLiteral("list.txt")), 2 * (1 + pressesBefore));
    QCOMPARE(status(window), kFailed);
    // The busy cursor and the waiting text belong to the wait alone; after it the label offers the
    // press again.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    QCOMPARE(window.Lnews()->accessibleDescription(), kRelinkHint);
}

void RelinkTest::theNetworkComingBackLinksAgainOnce_data() {
    QTest::addColumn<bool>("duringTheStartUp");
    QTest::newRow("while the client is idle") << false;
    QTest::newRow("while the start-up's registration waits") << true;
}

void RelinkTest::theNetworkComingBackLinksAgainOnce() {
    QFETCH(bool, duringTheStartUp);
    StubService stub(serverB(2, QStringLiteral("ip.asp=hang@1")));
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture client(onlyServerB(stub));
    Fmain& window = client.window();
    if (duringTheStartUp) {
        // The report comes while the start-up still waits; the link follows when it ends.
        whenReady(
            &window, [&] { return countOf(stub.requests(), QStringLiteral("ip.asp")) == 1; },
            [&] {
                client.session().relink().networkCameBack();
                // Still two right after the report: it must be remembered, not acted on, while the
                // registration is waiting.
                QCOMPARE(countOf(stub.requests(), QStringLiteral("list.txt")), 2);
            });
    }
    QVERIFY(client.runStartUp());
    if (!duringTheStartUp) {
        QCOMPARE(status(window), kFailed);
        client.session().relink().networkCameBack();
    }

    QTRY_COMPARE(status(window), QStringLiteral("服务器B"));
    QTRY_VERIFY(window.C_gn(0)->isEnabled());
    QTRY_COMPARE(windows::caption(window.Lyzm()).trimmed().size(), 6);
    // A report while the link stands links nothing.
    client.session().relink().networkCameBack();
    // Three is the start-up's two failures and the single link that the first report brought; the
    // second report adds none.
    QCOMPARE(countOf(settledRequests(stub), QStringLiteral("list.txt")), 3);
}

QTEST_MAIN(RelinkTest)
#include "relink_test.moc"
