/*
 * Runs the client window from its start timer to a submitted form, against a stub service that
 * serves a prepared list.txt and logs what it is asked for. The tests read both ends: captions,
 * visibility and boxes in the window, and the order and decoded bodies of the requests at the
 * stub. The content has to be written before the stub starts, and the stub must be running before
 * ClientFixture gets its address. With keepStartTimer set the timer starts the sequence by itself
 * once events run, so the tests wait with QTRY macros instead of calling it.
 */
#include "support/clientfixture.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>

// The start-up as the program runs it: the first tick of Timer_load starts the sequence,
// and the window comes alive against a real stub service.
class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void aTypicalRunFromStartToSubmission();
    void theSequenceRunsOnceAlthoughBoxesPumpEvents();
};

namespace {

// A value stands between two copies of its tag, as in [banben]20170826[banben]. Within [n1] the
// mark [*] divides the button's caption from its address.
const QString kDocument = QStringLiteral(
    "[ok][biaoti]关键词登记[biaoti][banben]20170826[banben]"
    "[wz1]第一条公告[wz1][wz2]第二条公告[wz2]"
    "[n1]联系客服[*]https://im.qq.com/[n1]");

}  // namespace

// Walks through one complete session in order. Later steps depend on earlier ones: the captcha
// displayed at start-up is the one typed in, and the install key sent at start-up must come back
// in the submission.
void StartUpTest::aTypicalRunFromStartToSubmission() {
    StubContent content;
    QVERIFY(content.put(QStringLiteral("list.txt"), kDocument));
    StubService server({}, content.path());
    QVERIFY(server.isRunning());
    ClientFixture::Options options;
    options.serverA = server.baseUrl();
    options.serverB = server.baseUrl();
    options.keepStartTimer = true;
    ClientFixture client(options);
    Fmain& window = client.window();

    // The design state, before the first tick.
    QVERIFY(!window.C_gn(0)->isEnabled());
    // These are the captions before the document is loaded. XXXXXX doesn't match the captcha
    // pattern below, so the wait can't end too early.
    QCOMPARE(windows::caption(window.Lnews()), QStringLiteral("服务器信息"));
    QCOMPARE(windows::caption(window.Lyzm()), QStringLiteral("XXXXXX"));

    // The first tick runs the whole sequence; it ends with the captcha shown.
    const QRegularExpression captchaShown(QStringLiteral("^\\d{6}  $"));
    // The caption is six digits and two spaces. The spaces are trimmed off before the captcha is
    // typed into the form.
    QTRY_VERIFY_WITH_TIMEOUT(captchaShown.match(windows::caption(window.Lyzm())).hasMatch(), 10000);
    QVERIFY(!window.Timer_load()->isActive());
    QCOMPARE(window.Timer_load()->interval(), 0);
    QCOMPARE(windows::caption(window.Lnews()), QStringLiteral("服务器A"));
    QVERIFY(window.C_gn(0)->isEnabled());
    QCOMPARE(windows::title(&window), QStringLiteral("关键词登记"));
    // The document has two notices, but at this point the first is visible and the second hidden.
    QVERIFY(window.L_ding_ad(1)->isVisible());
    QVERIFY(!window.L_ding_ad(2)->isVisible());
    QCOMPARE(windows::caption(window.C_zdy(0)), QStringLiteral("联系客服"));
    // The button keeps its address in its tag, while the caption shows the text before [*].
    QCOMPARE(windows::tag(window.C_zdy(0)), QStringLiteral("https://im.qq.com/"));

    // The demo page is the last stage; the view asks for it on its own.
    const QStringList sequence{QStringLiteral("list.txt"), QStringLiteral("ip.asp"),
                               QStringLiteral("tijiao.asp"), QStringLiteral("pic_show.html")};
    // Only the first four requests are compared, because the web view may go on to fetch more.
    QTRY_COMPARE(server.resourcesAsked().mid(0, 4), sequence);
    QList<StubRequest> requests = server.requests();
    const QString key = client.link().install_key();
    QVERIFY(key.size() >= 10);
    QCOMPARE(requests[1].method, QStringLiteral("POST"));
    QCOMPARE(requests[1].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(requests[1].decoded, key);
    // The fields are framed by [*]. This start-up request begins with 1 and has fixed Chinese
    // labels where the user's submission, which begins with 2, has the captcha and the typed
    // values.
    QCOMPARE(requests[2].decoded, QStringLiteral("[*]1[*]验证码6位[*]关键词[*]网址[*]邮箱[*]") +
                                      key + QStringLiteral("[*]"));

    // The user fills in the form and submits it.
    const QString captcha = windows::caption(window.Lyzm()).trimmed();
    window.Tip(0)->setText(QStringLiteral("许小鹿.陈一舟爱你一万年"));
    window.Tip(1)->setText(QStringLiteral("10001"));
    window.Tip(2)->setText(QStringLiteral("10001@qq.com"));
    window.Tip(3)->setText(captcha);
    QTest::mouseClick(window.C_gn(0), Qt::LeftButton);

    // Read directly after the click, without waiting: the submission and its box are finished
    // before mouseClick returns.
    QCOMPARE(client.boxes().shown().size(), 1);
    QCOMPARE(client.boxes().shown().first().text, QStringLiteral("提交完成:"));
    QCOMPARE(client.boxes().shown().first().title, QStringLiteral("暮雪心笺"));
    const QString newCaptcha = windows::caption(window.Lyzm());
    // A submission is followed by a captcha in the same format and by emptied fields.
    QVERIFY(captchaShown.match(newCaptcha).hasMatch());
    for (qint16 i = 0; i < 4; ++i) {
        QCOMPARE(window.Tip(i)->text(), QString());
    }
    // The earlier list is a snapshot from before the click, so it has to be fetched again.
    requests = server.requests();
    // One request comes from the start-up sequence and one from the click.
    QCOMPARE(server.resourcesAsked().count(QStringLiteral("tijiao.asp")), 2);
    // The web view may still be fetching its page, so the submission is found by name.
    const auto submitted = std::find_if(
        requests.crbegin(), requests.crend(),
        [](const StubRequest& r) { return r.path.endsWith(QLatin1String("tijiao.asp")); });
    QVERIFY(submitted != requests.crend());
    // The captcha goes first although it was typed into the last field; the other three follow in
    // the order of the form.
    QCOMPARE(submitted->decoded,
             QStringLiteral("[*]2[*]") + captcha +
                 QStringLiteral("[*]许小鹿.陈一舟爱你一万年[*]10001[*]10001@qq.com[*]") + key +
                 QStringLiteral("[*]"));
    QVERIFY(window.C_gn(0)->isEnabled());
    QCOMPARE(window.focusWidget(), window.Cf());
}

// A notice box pumps events while it is open; the stopped timer does not start the
// sequence a second time.
void StartUpTest::theSequenceRunsOnceAlthoughBoxesPumpEvents() {
    StubContent content;
    QVERIFY(content.put(QStringLiteral("list.txt"),
                        QStringLiteral("[ok][news]今晚十点维护，请稍后提交[news]")));
    StubService server({}, content.path());
    QVERIFY(server.isRunning());
    ClientFixture::Options options;
    options.serverA = server.baseUrl();
    options.serverB = server.baseUrl();
    options.keepStartTimer = true;
    ClientFixture client(options);

    // Starts as false, so the test also fails if no box ever appears.
    bool timerStoppedDuringBox = false;
    // Runs while the box is open, which is the moment when a timer still active could start the
    // sequence again.
    client.boxes().onShown([&](const ModalWatcher::Shown&) {
        timerStoppedDuringBox = !client.window().Timer_load()->isActive();
    });
    QTRY_VERIFY_WITH_TIMEOUT(server.resourcesAsked().contains(QStringLiteral("pic_show.html")),
                             10000);
    // A second run would read the same document and show the notice again.
    QCOMPARE(client.boxes().shown().size(), 1);
    QCOMPARE(client.boxes().shown().first().title, QStringLiteral("温馨提示"));
    QCOMPARE(client.boxes().shown().first().text, QStringLiteral("今晚十点维护，请稍后提交"));
    QVERIFY(timerStoppedDuringBox);
    QVERIFY(!client.window().Timer_load()->isActive());
    // A second run begun during the box would put another list.txt among these four.
    QCOMPARE(server.resourcesAsked().mid(0, 4),
             (QStringList{QStringLiteral("list.txt"), QStringLiteral("ip.asp"),
                          QStringLiteral("tijiao.asp"), QStringLiteral("pic_show.html")}));
}

QTEST_MAIN(StartUpTest)
#include "startup_test.moc"
