/*
 * Presses the main window's buttons and captcha label as a user would and checks the boxes shown,
 * the messages that reached a local stub of the service, the addresses opened and where the focus
 * ends. A test that needs the service starts a StubService, points a ClientFixture at it with
 * useServer, brings the form or label into a known state, presses, and then compares. Tests about
 * a request still running arm a zero timer before the press, so that its code runs inside the
 * press, while the client waits for the reply.
 */
#include "client/submission.h"
#include "client/waiting.h"
#include "support/clientfixture.h"
#include "support/labelpress.h"
#include "support/shownboxes.h"
#include "support/stubservice.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Sample values shared by the tests: kInstallKey goes to useServer along with the stub's address,
// and fill takes kKeyword, kQq and kMail in that order, with the captcha last.
const QString kInstallKey = QStringLiteral("2026-12-22 10:00:00*12345");
const QString kKeyword = QStringLiteral("许小鹿.陈一舟爱你一万年");
const QString kQq = QStringLiteral("1234567890");
const QString kMail = QStringLiteral("1234567890@qq.com");

// The first field after the type of every tijiao.asp message that reached the stub before
// this call (settledRequests): "1" for a captcha request, "2" for a submission.
QStringList messageTypes(const StubService& stub) {
    QStringList types;
    for (const StubRequest& request : settledRequests(stub)) {
        // Other requests to the stub are left out by path, and the order of arrival is kept, so a
        // test can compare the whole list.
        if (request.path == QLatin1String("/m/gjc3/tijiao.asp")) {
            // Sections count from 0, so index 1 is the text between the first and second
            // separator: "a[*]2[*]b" gives "2". A message without a separator adds an empty entry,
            // which still makes a comparison fail.
            types.append(request.decoded.section(QStringLiteral("[*]"), 1, 1));
        }
    }
    return types;
}

}  // namespace

// Stands for the desktop's browser in the test that looks at the link button while its
// address is handed over.
class WatchingBrowser : public QObject {
    Q_OBJECT
public:
    explicit WatchingBrowser(QPushButton* button) : m_button(button) {}
    // The two lists grow together in open(): entry i of each belongs to the same call.
    QList<QUrl> opened;
    QList<bool> enabledWhileOpening;
public slots:
    // Has to remain a slot with this name and a QUrl parameter, because QDesktopServices finds it
    // by the string "open" through the meta-object.
    void open(const QUrl& url) {
        opened.append(url);
        // Read at the moment of the handover; once the click has returned the button is enabled
        // again and the guard could no longer be seen.
        enabledWhileOpening.append(m_button->isEnabled());
    }

private:
    // Not owned; the button must outlive every call to open().
    QPushButton* m_button;
};

// The main window's click handlers: the submit button and the two link buttons, each
// guarded against a second press while its work runs, and the captcha label, which renews
// the captcha while no request waits.
class MainWindowEventsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data, runs that first, and
    // then runs the test once for each row it added.
    void submitClickRunsASubmissionWithTheButtonGuarded_data();
    void submitClickRunsASubmissionWithTheButtonGuarded();
    void submitButtonStaysDisabledWhileTheRequestRuns();
    void keysAfterASubmissionDoNotSubmitAgain_data();
    void keysAfterASubmissionDoNotSubmitAgain();

    void linkClickBeforeAnyTagOpensNothing_data();
    void linkClickBeforeAnyTagOpensNothing();
    void linkClickOpensTheTagAsItIsAtTheClick_data();
    void linkClickOpensTheTagAsItIsAtTheClick();
    void linkButtonIsDisabledWhileItsAddressIsHandedOver();
    void captchaLabelSaysWhatAPressDoes();
    void captchaLabelPressAsksForANewCaptcha_data();
    void captchaLabelPressAsksForANewCaptcha();
    void captchaLabelPressWithTheServiceGoneSaysSo();
    void captchaLabelPressDoesNothingWhileARequestWaits_data();
    void captchaLabelPressDoesNothingWhileARequestWaits();
};

void MainWindowEventsTest::submitClickRunsASubmissionWithTheButtonGuarded_data() {
    QTest::addColumn<QString>("keyword");
    // When false, the test types an "x" ahead of the captcha the label shows.
    QTest::addColumn<bool>("captchaAsShown");
    QTest::addColumn<QString>("shown");
    // The expected types include the "1" that the test's own fetchCaptcha causes, so a lone "1"
    // means the click itself sent nothing.
    QTest::addColumn<QStringList>("sent");

    QTest::newRow("accepted") << kKeyword << true << untitledBox(QStringLiteral("提交完成:"))
                              << QStringList{QStringLiteral("1"), QStringLiteral("2")};
    // A keyword of two spaces counts as missing, and the form is turned down before a message goes
    // out.
    QTest::newRow("incomplete form")
        << QStringLiteral("  ") << true << untitledBox(QStringLiteral("请输入完整后在点提交:"))
        << QStringList{QStringLiteral("1")};
    // The mismatch is found in the client: the box appears although no "2" reaches the stub.
    QTest::newRow("wrong captcha")
        << kKeyword << false << untitledBox(QStringLiteral("验证码错误:"))
        << QStringList{QStringLiteral("1")};
}

void MainWindowEventsTest::submitClickRunsASubmissionWithTheButtonGuarded() {
    QFETCH(QString, keyword);
    QFETCH(bool, captchaAsShown);
    QFETCH(QString, shown);
    QFETCH(QStringList, sent);

    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture fixture;
    fixture.useServer(stub.baseUrl(), kInstallKey);
    const QString captcha = fixture.fetchCaptcha();
    // Makes sure that a real captcha arrived, since the accepted row types it back and the
    // wrong-captcha row is built from it.
    QCOMPARE(captcha.size(), 6);
    Fmain& window = fixture.window();
    QPushButton* submit = window.C_gn(0);
    // A disabled button ignores clicks, so the test enables it itself instead of relying on the
    // state the fixture leaves it in.
    submit->setEnabled(true);
    fill(window, {keyword, kQq, kMail, captchaAsShown ? captcha : QStringLiteral("x") + captcha});
    // Puts the focus in an entry first, so that finding it on Cf later proves that the click moved
    // it.
    window.Tip(0)->setFocus();

    // Both variables start with values that fail the checks below, so a box that never appears
    // cannot pass as a guarded one.
    bool enabledWhileShown = true;
    QWidget* focusWhileShown = nullptr;
    fixture.boxes().onShown([&](const ModalWatcher::Shown&) {
        enabledWhileShown = submit->isEnabled();
        // Asks the window for its own focus widget, because while a box is open the application's
        // focus widget may belong to the box.
        focusWhileShown = window.focusWidget();
    });
    QTest::mouseClick(submit, Qt::LeftButton);

    QCOMPARE(shownBoxes(fixture.boxes()), QStringList{shown});
    QVERIFY(!enabledWhileShown);
    QCOMPARE(focusWhileShown, window.Cf());
    QVERIFY(submit->isEnabled());
    QCOMPARE(window.focusWidget(), window.Cf());
    QCOMPARE(messageTypes(stub), sent);
}

void MainWindowEventsTest::submitButtonStaysDisabledWhileTheRequestRuns() {
    StubService stub({QStringLiteral("--fault"), QStringLiteral("tijiao.asp=hang")});
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture fixture;
    fixture.useServer(stub.baseUrl(), kInstallKey);
    Fmain& window = fixture.window();
    // The caption is set by hand because a captcha request goes to tijiao.asp too and would hang.
    // The entry gets the same six digits without the two trailing spaces, so the form passes the
    // captcha check and the submission is the one message expected.
    windows::setCaption(window.Lyzm(), QStringLiteral("123456  "));
    fill(window, {kKeyword, kQq, kMail, QStringLiteral("123456")});
    QPushButton* submit = window.C_gn(0);
    submit->setEnabled(true);

    // Runs from the event pump of the awaited request, as a user's second press would.
    bool clickReturned = false;
    // Tells a run inside the click from one after it. If the click did not process events while
    // waiting, the timer could not fire before clickReturned is set, this would stay false, and
    // the later checks would prove nothing about the guard.
    bool ranDuringTheClick = false;
    bool enabledDuringTheRequest = true;
    QTimer::singleShot(0, submit, [&] {
        ranDuringTheClick = !clickReturned;
        enabledDuringTheRequest = submit->isEnabled();
        // Three ways to submit again: a mouse event, a programmatic click, and Return from an
        // entry, which does not go through the button's own mouse handling.
        QTest::mouseClick(submit, Qt::LeftButton);
        submit->click();
        QTest::keyClick(window.Tip(3), Qt::Key_Return);  // Return in an entry: the same guard
    });
    QTest::mouseClick(submit, Qt::LeftButton);
    clickReturned = true;

    QVERIFY(ranDuringTheClick);
    QVERIFY(!enabledDuringTheRequest);
    QVERIFY(submit->isEnabled());
    QCOMPARE(window.focusWidget(), window.Cf());
    // The reply never came: the user is told once, the form kept, one submission only.
    const QStringList shown = shownBoxes(fixture.boxes());
    // Must come before first(): a failed comparison leaves the test here, so first() is not
    // reached on an empty list.
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().endsWith(QStringLiteral("服务器没有响应，请检查网络后再试")),
             qPrintable(shown.first()));
    QCOMPARE(window.Tip(0)->text(), kKeyword);
    // One "2" for four attempts: the first click got through and the three from the timer sent
    // nothing.
    QCOMPARE(messageTypes(stub), QStringList{QStringLiteral("2")});
}

// Qt reports the keypad's Enter and the main Return as different keys, so each needs its row.
// Space is the key that presses a focused button, and would submit again if the focus had stayed
// on the submit button.
void MainWindowEventsTest::keysAfterASubmissionDoNotSubmitAgain_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("space") << int(Qt::Key_Space);
}

void MainWindowEventsTest::keysAfterASubmissionDoNotSubmitAgain() {
    QFETCH(int, key);

    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture fixture;
    fixture.useServer(stub.baseUrl(), kInstallKey);
    Fmain& window = fixture.window();
    fill(window, {kKeyword, kQq, kMail, fixture.fetchCaptcha()});
    window.C_gn(0)->setEnabled(true);

    QTest::mouseClick(window.C_gn(0), Qt::LeftButton);
    QCOMPARE(shownBoxes(fixture.boxes()), QStringList{untitledBox(QStringLiteral("提交完成:"))});
    // The desktop gives the activation back to the window once its box has closed.
    window.activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, so the key
    // below would have no target without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), window.Cf());

    // A second submission of the now empty form would show the incomplete-form box.
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));

    // The boxes were not cleared after the first submission, so the same single entry means that
    // the key brought up no second box.
    QCOMPARE(shownBoxes(fixture.boxes()), QStringList{untitledBox(QStringLiteral("提交完成:"))});
    QCOMPARE(messageTypes(stub), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    QVERIFY(window.C_gn(0)->isEnabled());
}

void MainWindowEventsTest::linkClickBeforeAnyTagOpensNothing_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("C_zdy(0)") << 0;
    QTest::newRow("C_zdy(1)") << 1;
}

void MainWindowEventsTest::linkClickBeforeAnyTagOpensNothing() {
    QFETCH(int, index);

    ClientFixture fixture;
    Fmain& window = fixture.window();
    QPushButton* link = window.C_zdy(static_cast<qint16>(index));
    window.Tip(0)->setFocus();

    QTest::mouseClick(link, Qt::LeftButton);

    QCOMPARE(fixture.opened(), QList<QUrl>());
    QCOMPARE(shownBoxes(fixture.boxes()), QStringList());
    QVERIFY(link->isEnabled());
    // The focus leaves the entry for Cf even though there was no address to open.
    QCOMPARE(window.focusWidget(), window.Cf());
}

void MainWindowEventsTest::linkClickOpensTheTagAsItIsAtTheClick_data() {
    // Reuses the rows 0 and 1, so that each button takes its turn as the one under test.
    linkClickBeforeAnyTagOpensNothing_data();
}

void MainWindowEventsTest::linkClickOpensTheTagAsItIsAtTheClick() {
    QFETCH(int, index);

    ClientFixture fixture;
    Fmain& window = fixture.window();
    QPushButton* link = window.C_zdy(static_cast<qint16>(index));
    // The button not under test: 1 - 0 gives 1 and 1 - 1 gives 0.
    QPushButton* other = window.C_zdy(static_cast<qint16>(1 - index));
    const QUrl first(QStringLiteral("https://example.com/"));
    const QUrl second(QStringLiteral("http://example.org/m/gjc3/anli.html?from=client"));

    windows::setTag(link, first.toString());
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(fixture.opened(), QList<QUrl>{first});
    QVERIFY(link->isEnabled());
    QCOMPARE(window.focusWidget(), window.Cf());

    // The tag changes between two clicks on the same button; a handler that kept the first address
    // would open it twice.
    windows::setTag(link, second.toString());
    // The first click left the focus on Cf, so it is moved away for the next check to mean
    // something.
    window.Tip(0)->setFocus();
    link->click();
    QCOMPARE(fixture.opened(), (QList<QUrl>{first, second}));
    QCOMPARE(window.focusWidget(), window.Cf());

    // Each button opens its own tag, and an emptied tag opens nothing again.
    QTest::mouseClick(other, Qt::LeftButton);
    windows::setTag(link, QString());
    QTest::mouseClick(link, Qt::LeftButton);
    // Covers both clicks above: the other button never had a tag and this one's was emptied, so
    // the list has not grown past two.
    QCOMPARE(fixture.opened(), (QList<QUrl>{first, second}));
    QCOMPARE(shownBoxes(fixture.boxes()), QStringList());
    QVERIFY(link->isEnabled());
    QVERIFY(other->isEnabled());
}

void MainWindowEventsTest::linkButtonIsDisabledWhileItsAddressIsHandedOver() {
    ClientFixture fixture;
    Fmain& window = fixture.window();
    QPushButton* link = window.C_zdy(1);
    WatchingBrowser browser(link);
    // From here https addresses go to the watcher's open slot, which runs within the click and can
    // see the button's state at that point.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    windows::setTag(link, QStringLiteral("https://example.com/"));

    QTest::mouseClick(link, Qt::LeftButton);
    // Comes before the checks because a failed check returns from the function at once and would
    // skip it, leaving the handler set for later tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QCOMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/"))});
    QCOMPARE(browser.enabledWhileOpening, QList<bool>{false});
    QVERIFY(link->isEnabled());
}

void MainWindowEventsTest::captchaLabelSaysWhatAPressDoes() {
    ClientFixture fixture;
    QLabel* label = fixture.window().Lyzm();
    const QString hint = QStringLiteral("看不清？点击换一个");
    QCOMPARE(label->toolTip(), hint);
    QCOMPARE(label->accessibleDescription(), hint);
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    // A stop of the Tab key, which a click does not move: the user stays in the entry.
    QCOMPARE(label->focusPolicy(), Qt::TabFocus);
    // Qt keeps ownership of the interface, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    // The label keeps the role of plain text; that it can be pressed is told by the description
    // and by the action offersPress looks for.
    QCOMPARE(accessible->role(), QAccessible::StaticText);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("XXXXXX"));
    QCOMPARE(accessible->text(QAccessible::Description), hint);
    QVERIFY(offersPress(label));
    // The focus shows: the text is underlined while the label has it.
    fixture.window().show();
    // The focus can only be seen to change in an active window, so the window is shown and waited
    // for before the underline is checked.
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window()));
    QVERIFY(!label->font().underline());
    label->setFocus(Qt::TabFocusReason);
    QVERIFY(label->font().underline());
    fixture.window().Tip(3)->setFocus(Qt::MouseFocusReason);
    QVERIFY(!label->font().underline());
}

void MainWindowEventsTest::captchaLabelPressAsksForANewCaptcha_data() {
    QTest::addColumn<LabelPressWay>("how");
    QTest::addColumn<bool>("asks");
    QTest::newRow("a click") << LabelPressWay::Click << true;
    QTest::newRow("Space with the focus") << LabelPressWay::Space << true;
    QTest::newRow("Return with the focus") << LabelPressWay::Return << true;
    QTest::newRow("an assistive tool's press") << LabelPressWay::AssistiveTool << true;
    // Released outside the label, the press is taken back, as with a button.
    QTest::newRow("a press dragged off the label") << LabelPressWay::DraggedOff << false;
}

void MainWindowEventsTest::captchaLabelPressAsksForANewCaptcha() {
    QFETCH(LabelPressWay, how);
    QFETCH(bool, asks);
    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture fixture;
    fixture.useServer(stub.baseUrl(), kInstallKey);
    Fmain& window = fixture.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.Tip(3)->setFocus(Qt::MouseFocusReason);
    // A marker of the same shape as a shown captcha, six characters and two spaces. A length check
    // alone would pass on it at once, which is why the wait below is first for the caption to
    // differ.
    windows::setCaption(window.Lyzm(), QStringLiteral("stale!  "));

    pressLabel(window.Lyzm(), how);

    if (asks) {
        // One type-1 message, and its captcha shown as at start-up.
        QTRY_VERIFY(windows::caption(window.Lyzm()) != QStringLiteral("stale!  "));
        QTRY_COMPARE(windows::caption(window.Lyzm()).trimmed().size(), 6);
        QVERIFY(windows::caption(window.Lyzm()).endsWith(QStringLiteral("  ")));
        QCOMPARE(messageTypes(stub), QStringList{QStringLiteral("1")});
        // A click leaves the keyboard in the entry, where the user types the new captcha.
        if (how == LabelPressWay::Click) {
            QCOMPARE(QApplication::focusWidget(), window.Tip(3));
        }
    } else {
        // There is no change to wait for here, so events already queued are run first; a request
        // set off late would then show up in the list.
        QVERIFY(queuedEventsRan());
        QCOMPARE(messageTypes(stub), QStringList());
        QCOMPARE(windows::caption(window.Lyzm()), QStringLiteral("stale!  "));
    }
    QCOMPARE(shownBoxes(fixture.boxes()), QStringList());
}

// The service went away after the captcha showed: a press says that nothing answered
// and leaves the label renewable, and a press once the service is back shows a captcha.
void MainWindowEventsTest::captchaLabelPressWithTheServiceGoneSaysSo() {
    // Held by pointer so that the service can be stopped in mid-test while the window and its
    // session live on.
    auto stub = std::make_unique<StubService>();
    QVERIFY2(stub->isRunning(), qPrintable(stub->errorText()));
    // Noted before the stub is destroyed: the session keeps the old address, so the second stub
    // must answer on the same port.
    const quint16 port = stub->port();
    ClientFixture fixture;
    fixture.useServer(stub->baseUrl(), kInstallKey);
    Fmain& window = fixture.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    pressLabel(window.Lyzm(), LabelPressWay::Click);
    QTRY_COMPARE(windows::caption(window.Lyzm()).trimmed().size(), 6);
    stub.reset();  // stopped, and nothing listens on its port

    pressLabel(window.Lyzm(), LabelPressWay::Click);

    QTRY_COMPARE(shownBoxes(fixture.boxes()),
                 QStringList{untitledBox(QStringLiteral("服务器没有响应，请检查网络后再试"))});
    // The old captcha is not kept after the failure; the caption goes back to the text shown
    // before any captcha arrived.
    QCOMPARE(windows::caption(window.Lyzm()), QStringLiteral("XXXXXX"));
    // The failed request has to end the wait as well, since a press during a wait does nothing and
    // the label would stay dead.
    QVERIFY(!fixture.session().activity().waitingForServer());
    QVERIFY(offersPress(window.Lyzm()));

    // A listener of its own port first, then the old one; the service listens on both
    // before it reports either.
    StubService back({QStringLiteral("--port"), QString::number(port)});
    QVERIFY2(back.isRunning(), qPrintable(back.errorText()));
    // Drops the box from the failed press, so that the empty list expected below speaks for the
    // new press alone.
    fixture.boxes().clear();
    pressLabel(window.Lyzm(), LabelPressWay::Click);

    QTRY_COMPARE(windows::caption(window.Lyzm()).trimmed().size(), 6);
    // "XXXXXX" has six characters too, so the length alone would not tell a new captcha from it.
    QVERIFY(windows::caption(window.Lyzm()) != QStringLiteral("XXXXXX"));
    QVERIFY(windows::caption(window.Lyzm()).endsWith(QStringLiteral("  ")));
    QCOMPARE(shownBoxes(fixture.boxes()), QStringList());
    // This stub keeps its own record, so the single "1" is the last press and not the one answered
    // by the first stub.
    QCOMPARE(messageTypes(back), QStringList{QStringLiteral("1")});
}

void MainWindowEventsTest::captchaLabelPressDoesNothingWhileARequestWaits_data() {
    QTest::addColumn<bool>("duringASubmission");
    QTest::newRow("its own captcha request") << false;
    QTest::newRow("a submission") << true;
}

void MainWindowEventsTest::captchaLabelPressDoesNothingWhileARequestWaits() {
    QFETCH(bool, duringASubmission);
    StubService stub({QStringLiteral("--fault"), QStringLiteral("tijiao.asp=hang")});
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture fixture;
    fixture.useServer(stub.baseUrl(), kInstallKey);
    Fmain& window = fixture.window();
    windows::setCaption(window.Lyzm(), QStringLiteral("123456  "));
    fill(window, {kKeyword, kQq, kMail, QStringLiteral("123456")});
    window.C_gn(0)->setEnabled(true);

    // Runs from the event pump of the awaited request, as the user's presses would.
    bool waiting = false;
    // The arrow stands for "no override cursor" here; overrideCursor() returns null when none is
    // set, hence the test for null before its shape is read.
    Qt::CursorShape cursor = Qt::ArrowCursor;
    QString statusDescription;
    // The values are only copied here and checked after the press has returned, because they hold
    // just for the length of the wait.
    QTimer::singleShot(0, &window, [&] {
        waiting = fixture.session().activity().waitingForServer();
        cursor = QGuiApplication::overrideCursor() != nullptr
                     ? QGuiApplication::overrideCursor()->shape()
                     : Qt::ArrowCursor;
        statusDescription = window.Lnews()->accessibleDescription();
        for (const LabelPressWay how :
             {LabelPressWay::Click, LabelPressWay::Space, LabelPressWay::AssistiveTool}) {
            pressLabel(window.Lyzm(), how);
        }
    });
    // Either press starts the request that hangs; the timer then fires during its wait and presses
    // the label in three ways.
    if (duringASubmission) {
        QTest::mouseClick(window.C_gn(0), Qt::LeftButton);
    } else {
        pressLabel(window.Lyzm(), LabelPressWay::Click);
    }
    QVERIFY(queuedEventsRan());  // the assistive tool's press among them

    QVERIFY(waiting);
    QCOMPARE(cursor, Qt::BusyCursor);
    QCOMPARE(statusDescription, QStringLiteral("正在等待服务器响应"));
    // Four presses in all, but one message: "2" if a submission was waiting, "1" if it was the
    // label's own request.
    QCOMPARE(messageTypes(stub),
             QStringList{duringASubmission ? QStringLiteral("2") : QStringLiteral("1")});
    // The wait is over: the cursor and the status label are as before.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    QCOMPARE(window.Lnews()->accessibleDescription(), QString());
}

// Both Q_OBJECT classes are defined in this source file, so their moc output has to be included at
// its end.
QTEST_MAIN(MainWindowEventsTest)
#include "mainwindowevents_test.moc"
