/*
 * Drives captcha_and_submit and renewCaptcha against a stub HTTP service and checks both what the
 * user sees and what the service received. A typical test starts a StubService, points a
 * ClientFixture at its address, sets the captcha label and the four text boxes, makes the call and
 * then compares the message boxes, the label, the box texts and the decoded requests. Broken
 * servers are produced by fault arguments given to the stub when it starts, a missing one by the
 * address of a stub already stopped. The address must be set on the fixture before the first call.
 */
#include "client/submission.h"
#include "support/clientfixture.h"
#include "support/shownboxes.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"
#include "support/stubtext.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <limits>
#include <memory>

using 验证码和提交关键词::captcha_and_submit;
using 验证码和提交关键词::renewCaptcha;

namespace {

// Holds a lone asterisk but not the separator [*], so it remains a single field of the message.
const QString kInstallKey = QStringLiteral("2026-12-22 10:00:00*12345");
// The label text that a captcha request of mode 1 leaves behind when it brings no captcha.
const QString kUpdating = QStringLiteral("正在更新..");
// The caption the label has before any captcha was fetched. renewCaptcha puts it back when it gets
// no captcha.
const QString kDesignCaptcha = QStringLiteral("XXXXXX");
const QString kIncomplete = QStringLiteral("请输入完整后在点提交:");
const QString kWrongCaptcha = QStringLiteral("验证码错误:");
const QString kDone = QStringLiteral("提交完成:");
const QString kSeparatorRefused = QStringLiteral("输入内容不能包含[*]:");
// Shown when a reply contains login_ok but splits at [*] into fewer than three parts, so that
// there is no third part to take the captcha from.
const QString kNoCaptchaPart = QStringLiteral("未知错误:下标越界");
const QString kNoAnswer = QStringLiteral("服务器没有响应，请检查网络后再试");

const QString kKeyword = QStringLiteral("许小鹿.陈一舟爱你一万年");
const QString kQq = QStringLiteral("1234567890");
const QString kMail = QStringLiteral("1234567890@qq.com");

// The message of mode 1. It has the same layout as that of submission(), with fixed words where
// the captcha, keyword, number and mailbox would be and the install key as the last field.
QString captchaRequest() {
    return QStringLiteral("[*]1[*]验证码6位[*]关键词[*]网址[*]邮箱[*]") + kInstallKey +
           QStringLiteral("[*]");
}

// The captcha comes first here, whereas it is the last of the four boxes; a call has to put the
// values in this order and not in that of the form.
QString submission(const QString& captcha, const QString& keyword, const QString& qq,
                   const QString& mail) {
    const QString sep = QStringLiteral("[*]");
    return QStringLiteral("[*]2[*]") + captcha + sep + keyword + sep + qq + sep + mail + sep +
           kInstallKey + sep;
}

// Reads the boxes in index order, which is keyword, QQ number, mailbox, captcha. The lists given
// to fill() follow the same order, so the two can be compared directly.
QStringList boxTexts(const Fmain& window) {
    QStringList texts;
    for (qint16 i = 0; i < 4; ++i) {
        texts.append(window.Tip(i)->text());
    }
    return texts;
}

// Returns the caption untrimmed. A captcha is shown with two spaces after it, and the tests
// compare those too.
QString captchaLabel(const Fmain& window) {
    return windows::caption(window.Lyzm());
}

QStringList decodedSubmissions(const QList<StubRequest>& requests) {
    QStringList messages;
    for (const StubRequest& request : requests) {
        // Requests for other paths are dropped, so a comparison with this list says how many
        // captcha requests and submissions were made, and in what order, but nothing about other
        // traffic.
        if (request.path == QLatin1String("/m/gjc3/tijiao.asp")) {
            messages.append(request.decoded);
        }
    }
    return messages;
}

// The address of a stub that has been stopped: nothing listens there any more.
QString deadServerUrl() {
    // Starting a stub and stopping it gives a well-formed address with a port that was free a
    // moment ago, where a fixed port number might belong to another program.
    StubService stub;
    const QString url = stub.baseUrl();
    stub.stop();
    return url;
}

}  // namespace

// Captcha fetching and keyword submission against the loopback stub service, with the real
// main window and its boxes.
class SubmissionTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void fetchesACaptchaAsAFormPost();
    void captchaReplies_data();
    void captchaReplies();
    void failedCaptchaRequestLeavesTheLabelUpdating_data();
    void failedCaptchaRequestLeavesTheLabelUpdating();
    void renewedCaptchaWithoutAnswerSaysSo_data();
    void renewedCaptchaWithoutAnswerSaysSo();
    void renewedCaptchaReplies_data();
    void renewedCaptchaReplies();

    void acceptedSubmissionClearsTheFormBeforeReporting();
    void sendsTheCleanedValues_data();
    void sendsTheCleanedValues();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void comparesWithTheLabelAsItReads_data();
    void comparesWithTheLabelAsItReads();
    void serverVerdicts_data();
    void serverVerdicts();
    void anEmptyBoxDoesNotCarryOverToTheNextSubmission();

    void otherModesDoNothing_data();
    void otherModesDoNothing();

private:
    // Writes the reply bytes into a content folder of its own and returns the stub argument
    // that serves them for every tijiao.asp request.
    QString replyFault(const QByteArray& bytes);

    // Replaced by init() before each test run, so a reply file written for one row is not carried
    // over to the next.
    std::unique_ptr<StubContent> m_content;
};

// Qt Test calls this before every test function and again before each data row. The stubs are
// locals of the tests, so they are gone by the time the folder they read from is replaced.
void SubmissionTest::init() {
    m_content = std::make_unique<StubContent>();
}

QString SubmissionTest::replyFault(const QByteArray& bytes) {
    // QVERIFY returns without a value when it fails and so can't be used in a function that
    // returns a QString; an empty result tells the caller that the file could not be written.
    if (!m_content->putBytes(QStringLiteral("reply.bin"), bytes)) {
        return QString();
    }
    return QStringLiteral("tijiao.asp=file:") + m_content->filePath(QStringLiteral("reply.bin"));
}

void SubmissionTest::fetchesACaptchaAsAFormPost() {
    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture fixture;
    fixture.useServer(stub.baseUrl(), kInstallKey);

    captcha_and_submit(fixture.session(), 1);

    // Six digits followed by exactly two spaces: the client adds the spaces to the captcha, as the
    // fixed replies in captchaReplies show.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]{6}  $"))
                 .match(captchaLabel(fixture.window()))
                 .hasMatch(),
             qPrintable(captchaLabel(fixture.window())));
    QCOMPARE(shownBoxes(fixture.boxes()), QStringList());
    const QList<StubRequest> requests = settledRequests(stub);
    QCOMPARE(requests.size(), 1);
    const StubRequest& request = requests.first();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.path, QStringLiteral("/m/gjc3/tijiao.asp"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The raw body is compared as well as the decoded text, so that the field name and the
    // escaping are checked and not just a message the stub managed to decode.
    QCOMPARE(request.body, "id=" + escapeLikeClient(captchaRequest()));
    QCOMPARE(request.decoded, captchaRequest());
}

void SubmissionTest::captchaReplies_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("shown");

    // Splitting at [*] gives an empty part, login_ok, 042517 and an empty part. The third becomes
    // the label, with two spaces added.
    QTest::newRow("the third part is the captcha")
        << QByteArray("[*]login_ok[*]042517[*]") << QStringLiteral("042517  ") << QStringList();
    // The marker may be anywhere in the reply. The parts are "ok: login_ok!", "a", "b c" and "d";
    // the third is taken as it is, with its inner space.
    QTest::newRow("marker anywhere, the third part whatever it holds")
        << QByteArray("ok: login_ok![*]a[*]b c[*]d") << QStringLiteral("b c  ") << QStringList();
    QTest::newRow("GBK captcha") << toCodePage(QStringLiteral("[*]login_ok[*]雪笺[*]"))
                                 << QStringLiteral("雪笺  ") << QStringList();
    // The third part exists but is empty, which is no failure: the label becomes the two added
    // spaces and no box appears.
    QTest::newRow("empty captcha part")
        << QByteArray("[*]login_ok[*][*]") << QStringLiteral("  ") << QStringList();
    QTest::newRow("login_err does not matter to a captcha request")
        << QByteArray("[*]login_ok[*]111111[*]login_err[*]") << QStringLiteral("111111  ")
        << QStringList();
    // Without login_ok the third part is ignored, so 222222 must not get to the label even though
    // it stands where a captcha would.
    QTest::newRow("rejected") << QByteArray("[*]login_err[*]222222[*]") << kUpdating
                              << QStringList();
    QTest::newRow("marker in other case")
        << QByteArray("[*]LOGIN_OK[*]333333[*]") << kUpdating << QStringList();
    // The split gives an empty part and login_ok, two in all. Taking a third one fails, which
    // shows the box and leaves the label at its waiting text.
    QTest::newRow("accepted without a captcha part")
        << QByteArray("[*]login_ok") << kUpdating << QStringList{untitledBox(kNoCaptchaPart)};
    QTest::newRow("accepted with two parts only")
        << QByteArray("login_ok[*]444444") << kUpdating << QStringList{untitledBox(kNoCaptchaPart)};
}

void SubmissionTest::captchaReplies() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, label);
    QFETCH(QStringList, shown);

    const QString fault = replyFault(reply);
    QVERIFY(!fault.isEmpty());
    StubService stub({QStringLiteral("--fault"), fault});
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture fixture;
    fixture.useServer(stub.baseUrl(), kInstallKey);

    captcha_and_submit(fixture.session(), 1);

    QCOMPARE(captchaLabel(fixture.window()), label);
    QCOMPARE(shownBoxes(fixture.boxes()), shown);
    // Exactly one request goes out whatever the reply was: a rejected or unusable answer is not
    // followed by another try.
    QCOMPARE(decodedSubmissions(settledRequests(stub)), QStringList{captchaRequest()});
}

void SubmissionTest::failedCaptchaRequestLeavesTheLabelUpdating_data() {
    QTest::addColumn<QString>("fault");  // empty: the server is gone
    QTest::newRow("server gone") << QString();
    QTest::newRow("status 500") << QStringLiteral("status:500");
    QTest::newRow("empty reply") << QStringLiteral("empty");
    QTest::newRow("connection closed mid-reply") << QStringLiteral("close");
    // The stub accepts the request and does not answer, so this row can finish only because the
    // call gives up waiting by itself.
    QTest::newRow("no answer") << QStringLiteral("hang");
}

void SubmissionTest::failedCaptchaRequestLeavesTheLabelUpdating() {
    QFETCH(QString, fault);

    // Held by pointer because the row without a fault has no stub, and declared at this level so
    // that a stub still listens when the request is made and can be asked for its requests
    // afterwards.
    std::unique_ptr<StubService> stub;
    if (!fault.isEmpty()) {
        stub = std::make_unique<StubService>(
            QStringList{QStringLiteral("--fault"), QStringLiteral("tijiao.asp=") + fault});
        QVERIFY2(stub->isRunning(), qPrintable(stub->errorText()));
    }
    const QString url = stub ? stub->baseUrl() : deadServerUrl();
    ClientFixture fixture;
    fixture.useServer(url, kInstallKey);

    captcha_and_submit(fixture.session(), 1);

    // A failed request of mode 1 is silent: the label has changed from the design caption to the
    // waiting text and no box is shown. Reporting and resetting the label are what renewCaptcha
    // adds.
    QCOMPARE(captchaLabel(fixture.window()), kUpdating);
    QCOMPARE(shownBoxes(fixture.boxes()), QStringList());
    if (stub) {
        QCOMPARE(decodedSubmissions(settledRequests(*stub)), QStringList{captchaRequest()});
    }
}

void SubmissionTest::renewedCaptchaWithoutAnswerSaysSo_data() {
    QTest::addColumn<QString>("fault");  // empty: the server is gone
    QTest::newRow("server gone") << QString();
    QTest::newRow("status 500") << QStringLiteral("status:500");
    QTest::newRow("empty reply") << QStringLiteral("empty");
    QTest::newRow("connection closed mid-reply") << QStringLiteral("close");
    QTest::newRow("no answer") << QStringLiteral("hang");
}

// A renewal that nothing answered says so, as a submission does, and leaves the label
// where a press renews it; once the service answers, the next press shows a captcha.
void SubmissionTest::renewedCaptchaWithoutAnswerSaysSo() {
    QFETCH(QString, fault);

    // With a fault, only the first captcha request breaks; without one, a stub comes to
    // listen where the dead one did.
    std::unique_ptr<StubService> stub;
    QString url;
    if (!fault.isEmpty()) {
        // The suffix @1 limits the fault to the first matching request, so the same stub can
        // answer the second renewal properly.
        stub = std::make_unique<StubService>(
            QStringList{QStringLiteral("--fault"),
                        QStringLiteral("tijiao.asp=") + fault + QStringLiteral("@1")});
        QVERIFY2(stub->isRunning(), qPrintable(stub->errorText()));
        url = stub->baseUrl();
    } else {
        url = deadServerUrl();
    }
    ClientFixture fixture;
    fixture.useServer(url, kInstallKey);
    Fmain& window = fixture.window();
    // The label starts with a captcha, so finding the design caption later proves that the renewal
    // put it there.
    windows::setCaption(window.Lyzm(), QStringLiteral("123456  "));
    // Records the label at the moment the box is up, to prove that it was reset before the user is
    // told and not after the box is closed.
    QString labelUnderTheBox;
    fixture.boxes().onShown(
        [&](const ModalWatcher::Shown&) { labelUnderTheBox = captchaLabel(window); });

    renewCaptcha(fixture.session());

    // One box and no more: the request fails in a different way in each row, but the user gets the
    // same message.
    QCOMPARE(shownBoxes(fixture.boxes()), QStringList{untitledBox(kNoAnswer)});
    QCOMPARE(labelUnderTheBox, kDesignCaptcha);
    QCOMPARE(captchaLabel(window), kDesignCaptcha);

    if (!stub) {
        // The port is taken from the address the fixture already has, since the client keeps that
        // address and the service has to appear there.
        const quint16 port = QUrl(url).port();
        // A listener of its own port first, then that one; the service listens on both
        // before it reports either.
        stub = std::make_unique<StubService>(
            QStringList{QStringLiteral("--port"), QString::number(port)});
        QVERIFY2(stub->isRunning(), qPrintable(stub->errorText()));
    }
    // Forgets the no-answer box, so that the check after the second renewal sees only what that
    // renewal shows.
    fixture.boxes().clear();
    renewCaptcha(fixture.session());

    QVERIFY2(
        QRegularExpression(QStringLiteral("^[0-9]{6}  $")).match(captchaLabel(window)).hasMatch(),
        qPrintable(captchaLabel(window)));
    QCOMPARE(shownBoxes(fixture.boxes()), QStringList());
    const QStringList asked = decodedSubmissions(settledRequests(*stub));
    // The broken request and the answered one; a stub that came back heard only the second.
    const qsizetype requests = fault.isEmpty() ? 1 : 2;
    // The list is built as `requests` copies of the same message, so each press has to send one
    // captcha request and nothing else to tijiao.asp.
    QCOMPARE(asked, QStringList(requests, captchaRequest()));
}

void SubmissionTest::renewedCaptchaReplies_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("a captcha") << QByteArray("[*]login_ok[*]042517[*]")
                               << QStringLiteral("042517  ") << QStringList();
    // The same reply leaves the waiting text after captcha_and_submit with mode 1; here the label
    // must return to the design caption.
    QTest::newRow("rejected") << QByteArray("[*]login_err[*]222222[*]") << kDesignCaptcha
                              << QStringList();
    QTest::newRow("marker in other case")
        << QByteArray("[*]LOGIN_OK[*]333333[*]") << kDesignCaptcha << QStringList();
    // The service did answer, so the box is the one for the missing third part and not the
    // no-answer one.
    QTest::newRow("accepted without a captcha part")
        << QByteArray("[*]login_ok") << kDesignCaptcha << QStringList{untitledBox(kNoCaptchaPart)};
}

// An answer that brings no captcha leaves the label renewable too; only the answer that
// did not come gets the no-answer box.
void SubmissionTest::renewedCaptchaReplies() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, label);
    QFETCH(QStringList, shown);

    const QString fault = replyFault(reply);
    QVERIFY(!fault.isEmpty());
    StubService stub({QStringLiteral("--fault"), fault});
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture fixture;
    fixture.useServer(stub.baseUrl(), kInstallKey);
    windows::setCaption(fixture.window().Lyzm(), QStringLiteral("123456  "));

    renewCaptcha(fixture.session());

    QCOMPARE(captchaLabel(fixture.window()), label);
    QCOMPARE(shownBoxes(fixture.boxes()), shown);
    QCOMPARE(decodedSubmissions(settledRequests(stub)), QStringList{captchaRequest()});
}

void SubmissionTest::acceptedSubmissionClearsTheFormBeforeReporting() {
    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture fixture;
    fixture.useServer(stub.baseUrl(), kInstallKey);
    // The captcha without the two spaces of the label, hence the length of 6. Fetching it sends a
    // request, which is why the lists below begin with captchaRequest().
    const QString first = fixture.fetchCaptcha();
    QCOMPARE(first.size(), 6);
    Fmain& window = fixture.window();
    fill(window, {kKeyword, kQq, kMail, first});

    QStringList formWhileShown;
    QString labelWhileShown;
    // Runs while the message box is shown, so the two copies tell what the form looked like behind
    // it.
    fixture.boxes().onShown([&](const ModalWatcher::Shown&) {
        formWhileShown = boxTexts(window);
        labelWhileShown = captchaLabel(window);
    });
    captcha_and_submit(fixture.session(), 2);

    QCOMPARE(shownBoxes(fixture.boxes()), QStringList{untitledBox(kDone)});
    // The boxes are already empty and the label already has its next captcha when the box appears.
    // The same checks after the call make sure that closing the box changes nothing more.
    QCOMPARE(formWhileShown, QStringList(4, QString()));
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]{6}  $")).match(labelWhileShown).hasMatch(),
             qPrintable(labelWhileShown));
    QCOMPARE(captchaLabel(window), labelWhileShown);
    QCOMPARE(boxTexts(window), QStringList(4, QString()));
    // Two requests, not three: the next captcha came with the confirmation and was not asked for
    // separately.
    QCOMPARE(decodedSubmissions(settledRequests(stub)),
             (QStringList{captchaRequest(), submission(first, kKeyword, kQq, kMail)}));

    // The label now holds the captcha the service issued with its confirmation: the service
    // takes it for the next submission.
    const QString second = labelWhileShown.trimmed();
    fill(window, {kKeyword, kQq, kMail, second});
    captcha_and_submit(fixture.session(), 2);
    // The boxes were not cleared in between, so the list holds both confirmations.
    QCOMPARE(shownBoxes(fixture.boxes()), (QStringList{untitledBox(kDone), untitledBox(kDone)}));
    // Index 2 is the second submission, after the captcha request and the first one. value() gives
    // an empty string if it is missing, so the comparison fails instead of reading past the end.
    QCOMPARE(decodedSubmissions(settledRequests(stub)).value(2),
             submission(second, kKeyword, kQq, kMail));
}

void SubmissionTest::sendsTheCleanedValues_data() {
    QTest::addColumn<QStringList>("typed");  // %1 in the captcha box: the captcha shown
    QTest::addColumn<QStringList>("sent");   // keyword, QQ number, mailbox; captcha as shown

    QTest::newRow("as typed") << QStringList{kKeyword, kQq, kMail, QStringLiteral("%1")}
                              << QStringList{kKeyword, kQq, kMail};
    QTest::newRow("surrounding spaces trimmed")
        << QStringList{QStringLiteral("  许小鹿 爱你 "), QStringLiteral(" 1234567890"),
                       QStringLiteral("1234567890@qq.com   "), QStringLiteral("  %1 ")}
        << QStringList{QStringLiteral("许小鹿 爱你"), kQq, kMail};
    QTest::newRow("CR LF pairs removed")
        << QStringList{QStringLiteral("许小鹿\r\n.陈一舟\r\n"), QStringLiteral("\r\n1234567890"),
                       QStringLiteral("1234\r\n567890@qq.com"), QStringLiteral("%1\r\n")}
        << QStringList{QStringLiteral("许小鹿.陈一舟"), kQq, kMail};
    // Shows that the pairs go before the spaces are trimmed. The keyword first loses its pairs,
    // leaving two spaces before the name and one after it, and then the spaces. Trimming first
    // would stop at the CR LF and leave a space on each side of the name.
    QTest::newRow("spaces met once the pairs are gone")
        << QStringList{QStringLiteral(" \r\n 许小鹿 \r\n"), kQq, kMail, QStringLiteral("\r\n %1")}
        << QStringList{QStringLiteral("许小鹿"), kQq, kMail};
    // Only CR directly followed by LF counts as a pair. In the mailbox the order is LF, CR, so
    // both characters are sent.
    QTest::newRow("lone CR and LF stay")
        << QStringList{QStringLiteral("许小鹿\r陈一舟"), QStringLiteral("12345\n67890"),
                       QStringLiteral("a\n\rb@qq.com"), QStringLiteral("%1")}
        << QStringList{QStringLiteral("许小鹿\r陈一舟"), QStringLiteral("12345\n67890"),
                       QStringLiteral("a\n\rb@qq.com")};
    // The text ends in CR, not in a space, so the trimming stops there and the space before it is
    // kept as well.
    QTest::newRow("a trailing lone CR is no space")
        << QStringList{QStringLiteral("许小鹿 \r"), kQq, kMail, QStringLiteral("%1")}
        << QStringList{QStringLiteral("许小鹿 \r"), kQq, kMail};
    QTest::newRow("tab and ideographic space are no spaces")
        << QStringList{QStringLiteral("\t许小鹿\t"), QStringLiteral("\u30001234567890"), kMail,
                       QStringLiteral("%1")}
        << QStringList{QStringLiteral("\t许小鹿\t"), QStringLiteral("\u30001234567890"), kMail};
    // Plus, equals, ampersand and percent have a meaning of their own in a form body. Without
    // escaping, the decoded message would be cut short or altered.
    QTest::newRow("characters that need escaping")
        << QStringList{QStringLiteral("a+b=c&d%e 100%"), kQq, QStringLiteral("x'y\"z@qq.com"),
                       QStringLiteral("%1")}
        << QStringList{QStringLiteral("a+b=c&d%e 100%"), kQq, QStringLiteral("x'y\"z@qq.com")};
}

void SubmissionTest::sendsTheCleanedValues() {
    QFETCH(QStringList, typed);
    QFETCH(QStringList, sent);

    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture fixture;
    fixture.useServer(stub.baseUrl(), kInstallKey);
    const QString captcha = fixture.fetchCaptcha();
    QCOMPARE(captcha.size(), 6);
    Fmain& window = fixture.window();
    // The captcha is known only now, so its place in the table is a %1. Only this element goes
    // through arg(), which leaves the percent signs in a keyword alone.
    typed[3] = typed[3].arg(captcha);
    fill(window, typed);
    QCOMPARE(boxTexts(window), typed);  // the boxes hold the texts exactly as given

    captcha_and_submit(fixture.session(), 2);

    // The captcha is expected just as it was fetched, so the spaces and line ends typed around it
    // must have been removed, both for the comparison with the label and for sending.
    QCOMPARE(decodedSubmissions(settledRequests(stub)),
             (QStringList{captchaRequest(), submission(captcha, sent[0], sent[1], sent[2])}));
    QCOMPARE(shownBoxes(fixture.boxes()), QStringList{untitledBox(kDone)});
    QCOMPARE(boxTexts(window), QStringList(4, QString()));
}

// The rows also fix the order of the checks: empty boxes first, then the captcha, then the
// separator. Where a row breaks two rules, `shown` is the message of the earlier check.
void SubmissionTest::refusedBeforeSending_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");

    // The label carries the two spaces added to a shown captcha while the typed value does not, so
    // rows that get past the captcha check rely on those spaces being ignored.
    const QString label = QStringLiteral("123456  ");
    const QString captcha = QStringLiteral("123456");
    QTest::newRow("keyword empty")
        << QStringList{QString(), kQq, kMail, captcha} << label << kIncomplete;
    QTest::newRow("QQ number empty")
        << QStringList{kKeyword, QString(), kMail, captcha} << label << kIncomplete;
    QTest::newRow("mailbox empty")
        << QStringList{kKeyword, kQq, QString(), captcha} << label << kIncomplete;
    QTest::newRow("captcha empty")
        << QStringList{kKeyword, kQq, kMail, QString()} << label << kIncomplete;
    QTest::newRow("all empty") << QStringList(4, QString()) << label << kIncomplete;
    QTest::newRow("keyword of spaces only")
        << QStringList{QStringLiteral("     "), kQq, kMail, captcha} << label << kIncomplete;
    // The text is not empty as typed but becomes so once the pairs are removed, so the check for
    // empty boxes has to look at the cleaned value.
    QTest::newRow("mailbox of CR LF pairs only")
        << QStringList{kKeyword, kQq, QStringLiteral("\r\n\r\n"), captcha} << label << kIncomplete;
    QTest::newRow("QQ number of spaces and CR LF")
        << QStringList{kKeyword, QStringLiteral(" \r\n  \r\n "), kMail, captcha} << label
        << kIncomplete;
    QTest::newRow("empty box before a wrong captcha")
        << QStringList{QString(), kQq, kMail, QStringLiteral("999999")} << label << kIncomplete;
    QTest::newRow("empty box before a separator")
        << QStringList{QStringLiteral("a[*]b"), QString(), kMail, captcha} << label << kIncomplete;

    QTest::newRow("captcha differs")
        << QStringList{kKeyword, kQq, kMail, QStringLiteral("123457")} << label << kWrongCaptcha;
    // The same letters in another case do not match: the comparison with the label is
    // case-sensitive.
    QTest::newRow("captcha in other letter case")
        << QStringList{kKeyword, kQq, kMail, QStringLiteral("abCDef")} << QStringLiteral("AbCdEf  ")
        << kWrongCaptcha;
    // 12345 is contained in 123456 but is not equal to it, so a search within the label would
    // wrongly accept it.
    QTest::newRow("captcha part of the label")
        << QStringList{kKeyword, kQq, kMail, QStringLiteral("12345")} << label << kWrongCaptcha;
    QTest::newRow("wrong captcha before a separator")
        << QStringList{QStringLiteral("a[*]b"), kQq, kMail, QStringLiteral("654321")} << label
        << kWrongCaptcha;

    QTest::newRow("separator in the keyword")
        << QStringList{QStringLiteral("许小鹿[*]陈一舟"), kQq, kMail, captcha} << label
        << kSeparatorRefused;
    QTest::newRow("separator in the QQ number")
        << QStringList{kKeyword, QStringLiteral("[*]"), kMail, captcha} << label
        << kSeparatorRefused;
    QTest::newRow("separator in the mailbox")
        << QStringList{kKeyword, kQq, QStringLiteral("a@qq.com[*]x"), captcha} << label
        << kSeparatorRefused;
    // The label holds the same text, so the captcha check passes and it is the separator check
    // that has to refuse the value.
    QTest::newRow("separator in the captcha, as in the label")
        << QStringList{kKeyword, kQq, kMail, QStringLiteral("12[*]56")}
        << QStringLiteral("12[*]56  ") << kSeparatorRefused;
    // The typed text has no separator, but removing the pair between the bracket and the asterisk
    // makes one. Checking the text before cleaning would let a message with an extra field
    // through.
    QTest::newRow("separator made by removing a CR LF pair")
        << QStringList{QStringLiteral("许小鹿[\r\n*]"), kQq, kMail, captcha} << label
        << kSeparatorRefused;
}

void SubmissionTest::refusedBeforeSending() {
    QFETCH(QStringList, typed);
    QFETCH(QString, label);
    QFETCH(QString, shown);

    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture fixture;
    fixture.useServer(stub.baseUrl(), kInstallKey);
    Fmain& window = fixture.window();
    windows::setCaption(window.Lyzm(), label);
    fill(window, typed);

    captcha_and_submit(fixture.session(), 2);

    QCOMPARE(shownBoxes(fixture.boxes()), QStringList{untitledBox(shown)});
    // Counts requests to any path, so a refused form must not cause any traffic at all.
    QCOMPARE(settledRequests(stub).size(), 0);
    // The boxes keep the text exactly as typed, with its spaces and line ends: the cleaned values
    // are used for the checks and not written back.
    QCOMPARE(boxTexts(window), typed);
    QCOMPARE(captchaLabel(window), label);
}

void SubmissionTest::comparesWithTheLabelAsItReads_data() {
    QTest::addColumn<bool>("fetchFails");  // a captcha request fails first
    QTest::addColumn<QString>("label");    // set before submitting; null: left as it is
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sentCaptcha");  // null: nothing sent

    QTest::newRow("no captcha yet, a typed captcha")
        << false << QString() << QStringLiteral("123456") << QString();
    // The design caption is compared like any other label text, so typing it gets past the client;
    // the service then turns it down.
    QTest::newRow("no captcha yet, the design caption typed")
        << false << QString() << kDesignCaptcha << kDesignCaptcha;
    QTest::newRow("captcha request failed, a typed captcha")
        << true << QString() << QStringLiteral("123456") << QString();
    // The waiting text left by the failed request counts as the label's content too. The typed
    // copy matches once its outer spaces are trimmed, and it is sent.
    QTest::newRow("captcha request failed, the label typed")
        << true << QString() << QStringLiteral(" 正在更新.. ") << kUpdating;
    // The label loses all its spaces before the comparison, the typed captcha only its outer ones.
    // So 12 34 56 in the label equals 123456 typed, but in the next row 123 456 typed does not
    // equal 123456.
    QTest::newRow("spaces inside the label do not count")
        << false << QStringLiteral(" 12 34 56  ") << QStringLiteral("123456")
        << QStringLiteral("123456");
    QTest::newRow("spaces inside the typed captcha do")
        << false << QStringLiteral("123456  ") << QStringLiteral("123 456") << QString();
}

void SubmissionTest::comparesWithTheLabelAsItReads() {
    QFETCH(bool, fetchFails);
    QFETCH(QString, label);
    QFETCH(QString, typed);
    QFETCH(QString, sentCaptcha);

    // Only the first request fails; the submission itself reaches the service, which has not
    // issued any of these captchas and rejects it.
    StubService stub(fetchFails ? QStringList{QStringLiteral("--fault"),
                                              QStringLiteral("tijiao.asp=status:500@1")}
                                : QStringList());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture fixture;
    fixture.useServer(stub.baseUrl(), kInstallKey);
    Fmain& window = fixture.window();
    if (fetchFails) {
        captcha_and_submit(fixture.session(), 1);
        QCOMPARE(captchaLabel(window), kUpdating);
    }
    // A null string leaves the label as it is; this is not the same as an empty one, which would
    // be set as the caption.
    if (!label.isNull()) {
        windows::setCaption(window.Lyzm(), label);
    }
    const QString before = captchaLabel(window);
    fill(window, {kKeyword, kQq, kMail, typed});

    captcha_and_submit(fixture.session(), 2);

    // The client's refusal and the service's rejection show the same box. What tells them apart is
    // the list of requests below, which has a submission only in the second case.
    QCOMPARE(shownBoxes(fixture.boxes()), QStringList{untitledBox(kWrongCaptcha)});
    QStringList expected;
    if (fetchFails) {
        expected.append(captchaRequest());
    }
    if (!sentCaptcha.isNull()) {
        expected.append(submission(sentCaptcha, kKeyword, kQq, kMail));
    }
    QCOMPARE(decodedSubmissions(settledRequests(stub)), expected);
    QCOMPARE(captchaLabel(window), before);
    QCOMPARE(boxTexts(window), (QStringList{kKeyword, kQq, kMail, typed}));
}

// An empty `reply` together with an empty `fault` means that the stub judges by itself. The word
// "gone" is handled by the test and is not passed to the stub as a fault.
void SubmissionTest::serverVerdicts_data() {
    QTest::addColumn<QString>("fault");     // empty: the service's own verdict
    QTest::addColumn<QByteArray>("reply");  // when not empty: every reply, byte for byte
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("label");  // afterwards
    QTest::addColumn<bool>("cleared");

    const QString kept = QStringLiteral("123456  ");
    // The label is set by hand to a captcha this stub did not issue, so the form passes the
    // client's checks and is turned down by the service.
    QTest::newRow("service rejects an old captcha")
        << QString() << QByteArray() << QStringList{untitledBox(kWrongCaptcha)} << kept << false;
    QTest::newRow("login_err") << QString() << QByteArray("[*]login_err[*]")
                               << QStringList{untitledBox(kWrongCaptcha)} << kept << false;
    // login_err outweighs login_ok whatever their order. The captcha 777777 in the reply is
    // ignored, and the label and the entries stay.
    QTest::newRow("both markers, login_ok first")
        << QString() << QByteArray("[*]login_ok[*]777777[*]login_err[*]")
        << QStringList{untitledBox(kWrongCaptcha)} << kept << false;
    QTest::newRow("both markers in a GBK reply")
        << QString() << toCodePage(QStringLiteral("[*]login_ok[*]777777[*]提交失败：login_err"))
        << QStringList{untitledBox(kWrongCaptcha)} << kept << false;
    QTest::newRow("login_ok") << QString() << QByteArray("[*]login_ok[*]777777[*]")
                              << QStringList{untitledBox(kDone)} << QStringLiteral("777777  ")
                              << true;
    QTest::newRow("login_ok in a GBK reply")
        << QString() << toCodePage(QStringLiteral("成功[*]login_ok[*]七七七[*]"))
        << QStringList{untitledBox(kDone)} << QStringLiteral("七七七  ") << true;
    // The box for the missing third part appears instead of the confirmation, and the entries
    // stay: a marker alone is not enough to clear the form.
    QTest::newRow("login_ok without a captcha part")
        << QString() << QByteArray("[*]login_ok") << QStringList{untitledBox(kNoCaptchaPart)}
        << kept << false;
    // A reply with neither marker is passed over in silence, with no box and no change to the
    // form.
    QTest::newRow("neither marker")
        << QString() << QByteArray("[*]bad_request[*]") << QStringList() << kept << false;
    QTest::newRow("marker in other case")
        << QString() << QByteArray("[*]Login_Ok[*]777777[*]") << QStringList() << kept << false;
    // Nothing answered: the user is told, and the entries keep what was typed.
    const QStringList noAnswer{untitledBox(QStringLiteral("服务器没有响应，请检查网络后再试"))};
    QTest::newRow("status 500") << QStringLiteral("status:500") << QByteArray() << noAnswer << kept
                                << false;
    QTest::newRow("empty reply") << QStringLiteral("empty") << QByteArray() << noAnswer << kept
                                 << false;
    QTest::newRow("connection closed mid-reply")
        << QStringLiteral("close") << QByteArray() << noAnswer << kept << false;
    QTest::newRow("no answer") << QStringLiteral("hang") << QByteArray() << noAnswer << kept
                               << false;
    QTest::newRow("server gone") << QStringLiteral("gone") << QByteArray() << noAnswer << kept
                                 << false;
}

void SubmissionTest::serverVerdicts() {
    QFETCH(QString, fault);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, shown);
    QFETCH(QString, label);
    QFETCH(bool, cleared);

    QStringList arguments;
    // A reply given in the row takes precedence over a fault word; the byte array lets the rows
    // contain GBK text that is served unchanged.
    if (!reply.isEmpty()) {
        arguments = QStringList{QStringLiteral("--fault"), replyFault(reply)};
    } else if (!fault.isEmpty() && fault != QLatin1String("gone")) {
        arguments = QStringList{QStringLiteral("--fault"), QStringLiteral("tijiao.asp=") + fault};
    }
    StubService stub(arguments);
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    // In the "gone" row the running stub is left unused and the client gets an address where
    // nothing listens.
    const QString url = fault == QLatin1String("gone") ? deadServerUrl() : stub.baseUrl();
    ClientFixture fixture;
    fixture.useServer(url, kInstallKey);
    Fmain& window = fixture.window();
    windows::setCaption(window.Lyzm(), QStringLiteral("123456  "));
    const QStringList typed{kKeyword, kQq, kMail, QStringLiteral("123456")};
    fill(window, typed);

    captcha_and_submit(fixture.session(), 2);

    QCOMPARE(shownBoxes(fixture.boxes()), shown);
    QCOMPARE(captchaLabel(window), label);
    QCOMPARE(boxTexts(window), cleared ? QStringList(4, QString()) : typed);
    // Where the client was sent to the dead address there are no requests to look at. In the other
    // rows there must be exactly one submission, so a failed one is not repeated.
    if (url == stub.baseUrl()) {
        QCOMPARE(decodedSubmissions(settledRequests(stub)),
                 QStringList{submission(QStringLiteral("123456"), kKeyword, kQq, kMail)});
    }
}

void SubmissionTest::anEmptyBoxDoesNotCarryOverToTheNextSubmission() {
    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture fixture;
    fixture.useServer(stub.baseUrl(), kInstallKey);
    Fmain& window = fixture.window();
    const QString captcha = fixture.fetchCaptcha();

    // The second box holds only spaces and counts as empty after trimming, so the first attempt is
    // refused before anything is sent.
    fill(window, {kKeyword, QStringLiteral("  "), kMail, captcha});
    captcha_and_submit(fixture.session(), 2);
    QCOMPARE(shownBoxes(fixture.boxes()), QStringList{untitledBox(kIncomplete)});

    // Only the refused box is filled in again. The other three still hold their texts, since a
    // refusal leaves the form alone, and the captcha is still unused.
    window.Tip(1)->setText(kQq);
    captcha_and_submit(fixture.session(), 2);
    QCOMPARE(shownBoxes(fixture.boxes()),
             (QStringList{untitledBox(kIncomplete), untitledBox(kDone)}));
    // A single submission, with the number now typed: neither the refused attempt nor its empty
    // value may show up in what was sent.
    QCOMPARE(decodedSubmissions(settledRequests(stub)),
             (QStringList{captchaRequest(), submission(captcha, kKeyword, kQq, kMail)}));
}

void SubmissionTest::otherModesDoNothing_data() {
    QTest::addColumn<qint32>("mode");
    QTest::newRow("0") << 0;
    QTest::newRow("3") << 3;
    QTest::newRow("-1") << -1;
    // 65537 is 65536 + 1, so cutting the mode down to 16 bits would turn it into 1 and fetch a
    // captcha. The mode has to be compared in its full width.
    QTest::newRow("65537, 1 in its low 16 bits") << 65537;
    QTest::newRow("largest") << std::numeric_limits<qint32>::max();
    QTest::newRow("smallest") << std::numeric_limits<qint32>::min();
}

void SubmissionTest::otherModesDoNothing() {
    QFETCH(qint32, mode);

    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture fixture;
    fixture.useServer(stub.baseUrl(), kInstallKey);
    Fmain& window = fixture.window();
    // A form that would pass every check, and one that would not.
    windows::setCaption(window.Lyzm(), QStringLiteral("123456  "));
    const QStringList typed{kKeyword, kQq, kMail, QStringLiteral("123456")};
    fill(window, typed);

    // If a mode were taken for 2, the filled form would send a submission here and the emptied one
    // below would show the message for incomplete entries. If it were taken for 1, a request would
    // go out.
    captcha_and_submit(fixture.session(), mode);
    fill(window, {});
    captcha_and_submit(fixture.session(), mode);

    QCOMPARE(shownBoxes(fixture.boxes()), QStringList());
    QCOMPARE(settledRequests(stub).size(), 0);
    QCOMPARE(captchaLabel(window), QStringLiteral("123456  "));
}

// Supplies main with a QApplication, without which neither the window nor its message boxes could
// be created.
QTEST_MAIN(SubmissionTest)
#include "submission_test.moc"
