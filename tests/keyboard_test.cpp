#include "support/clientfixture.h"
#include "support/controllabel.h"
#include "support/pagescript.h"
#include "support/processtree.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"
#include "windows/controlproperties.h"
#include "windows/controlset.h"
#include "windows/demoview.h"
#include "windows/fmain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>
#include <optional>

#include <signal.h>

// The main window worked with the keyboard alone, after the real start-up against the stub
// service has enabled the submit button and loaded the demonstration page into the web
// view: Tab and Shift+Tab walk the whole focus order, into the page, through its link and
// its entry and out again, typed keys fill the form, and the space bar on the submit
// button submits as a click does. Every key goes to the widget that has the focus, as the
// desktop sends it; inside the page the engine takes its keys in its own time, so a key
// pressed there is waited for until the focus has moved.
class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabWalksTheWholeOrderAfterStartUp_data();
    void tabWalksTheWholeOrderAfterStartUp();
    void theFormIsFilledAndSubmittedWithKeysOnly();
    void thePageTakesTheKeysOfItsOwnFields();
    void aPageAskingForTheKeyboardLeavesItWithTheForm();
    void aRendererEndingWhileThePageHasTheKeyboardGivesItBack();
    void returnOnTheSubmitButtonSubmitsOnce_data();
    void returnOnTheSubmitButtonSubmitsOnce();
    void returnInAnEntrySubmits_data();
    void returnInAnEntrySubmits();

private:
    // Runs the start-up, waits for the page and gives the window the keyboard.
    void startUp();
    // The focused control's label; inside the page, "Web1#" and the id of the page's
    // focused element.
    QString focusLabel() const;
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Tab (or Shift+Tab) until the focus is on `target`; fails after one whole round.
    void tabTo(const QString& target, bool backwards = false);
    // Types the text into the focused widget, one key press and release per character:
    // ASCII with its key, Chinese characters as the text of an event without a key code.
    void type(const QString& text);
    void fillWithKeys(const QString& captcha);
    QStringList submissions() const;
    QStringList boxTexts() const;

    std::unique_ptr<StubContent> m_content;
    std::unique_ptr<StubService> m_stub;
    std::unique_ptr<ClientFixture> m_client;
};

namespace {

const QString kKeyword = QStringLiteral("许小鹿.陈一舟爱你一万年");
const QString kQq = QStringLiteral("1234567890");
const QString kMail = QStringLiteral("1234567890@qq.com");

// A page that takes the keyboard if it is given the chance: a link and an entry.
const QString kPage = QStringLiteral(
    "<!DOCTYPE html><html><head><meta charset=\"GBK\"></head><body>"
    "<a id=\"more\" href=\"#more\">更多案例</a> <input id=\"search\" autofocus>"
    "</body></html>");

// The window's whole Tab round, starting after Tip(0): the page's link and entry in the
// place of Web1.
const QStringList kRound{
    QStringLiteral("Tip(1)"),   QStringLiteral("Tip(2)"),    QStringLiteral("C_gn(0)"),
    QStringLiteral("C_zdy(0)"), QStringLiteral("C_zdy(1)"),  QStringLiteral("Pic_kuang"),
    QStringLiteral("Picjb(4)"), QStringLiteral("Web1#more"), QStringLiteral("Web1#search"),
    QStringLiteral("Cf"),       QStringLiteral("Tip(3)"),    QStringLiteral("Lyzm"),
    QStringLiteral("Picjb(0)"), QStringLiteral("Picjb(1)"),  QStringLiteral("Picjb(2)"),
    QStringLiteral("Tip(0)")};

// The id of the page's focused element, or "" when none has the focus.
QString pageFocus(DemoView* view) {
    const std::optional<QVariant> id =
        evaluateInPage(*view,
                       QStringLiteral("document.hasFocus() && document.activeElement ? "
                                      "document.activeElement.id : ''"),
                       5000);
    return id ? id->toString() : QStringLiteral("(no answer)");
}

}  // namespace

void KeyboardTest::init() {
    m_content = std::make_unique<StubContent>();
    QVERIFY(m_content->put(QStringLiteral("list.txt"), QStringLiteral("[ok]")));
    QVERIFY(m_content->put(QStringLiteral("pic_show.html"), kPage));
    m_stub = std::make_unique<StubService>(QStringList(), m_content->path());
    QVERIFY2(m_stub->isRunning(), qPrintable(m_stub->errorText()));
    m_client = std::make_unique<ClientFixture>(ClientFixture::against(*m_stub));
}

void KeyboardTest::cleanup() {
    m_client.reset();
    m_stub.reset();
    m_content.reset();
}

void KeyboardTest::startUp() {
    Fmain& window = m_client->window();
    QSignalSpy completed(window.Web1(), &DemoView::DocumentComplete);
    QVERIFY(m_client->runStartUp());
    QVERIFY(window.C_gn(0)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 20000);
    // The engine has made the page inside the view (its holder is the view's child).
    QTRY_VERIFY(!window.Web1()->findChildren<QWidget*>().isEmpty());
    QCoreApplication::processEvents();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(QApplication::focusWidget() != nullptr);
}

QString KeyboardTest::focusLabel() const {
    DemoView* view = m_client->window().Web1();
    // The page has the keyboard in a window of its own, and no widget the focus meanwhile.
    if (view->pageWindow() != nullptr && QGuiApplication::focusWindow() == view->pageWindow()) {
        return QStringLiteral("Web1#") + pageFocus(view);
    }
    return labelOf(QApplication::focusWidget());
}

void KeyboardTest::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    const QString before = focusLabel();
    if (before.startsWith(QLatin1String("Web1#"))) {
        QTest::keyClick(QGuiApplication::focusWindow(), key, modifiers);
        if (key == Qt::Key_Tab) {
            // The engine moves the focus inside the page, or hands it back to the window.
            QTRY_VERIFY_WITH_TIMEOUT(focusLabel() != before, 10000);
        }
    } else {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY2(focused != nullptr, "no widget has the focus");
        QTest::keyClick(focused, key, modifiers);
    }
    // Into the page, its window takes the keyboard and the engine puts the focus on an
    // element, each in its own time.
    if (m_client->window().Web1()->hasFocus() || focusLabel() == QLatin1String("Web1#")) {
        QTRY_VERIFY_WITH_TIMEOUT(focusLabel().size() > 5, 10000);
    }
}

void KeyboardTest::tabTo(const QString& target, bool backwards) {
    for (qsizetype i = 0; i <= kRound.size() && focusLabel() != target; ++i) {
        press(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    QCOMPARE(focusLabel(), target);
}

void KeyboardTest::type(const QString& text) {
    for (const QChar character : text) {
        if (focusLabel().startsWith(QLatin1String("Web1#"))) {
            QWindow* page = QGuiApplication::focusWindow();
            if (character.unicode() < 0x80) {
                QTest::keyClick(page, character.toLatin1());
            } else {
                QTest::sendKeyEvent(QTest::Click, page, Qt::Key_unknown, QString(character),
                                    Qt::NoModifier);
            }
            continue;
        }
        QWidget* focused = QApplication::focusWidget();
        QVERIFY2(focused != nullptr, "no widget has the focus");
        if (character.unicode() < 0x80) {
            QTest::keyClick(focused, character.toLatin1());
        } else {
            // No key of its own: the character comes as the text of the event.
            QTest::sendKeyEvent(QTest::Click, focused, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        }
    }
}

void KeyboardTest::fillWithKeys(const QString& captcha) {
    tabTo(QStringLiteral("Tip(0)"));
    type(kKeyword);
    press(Qt::Key_Tab);
    QCOMPARE(focusLabel(), QStringLiteral("Tip(1)"));
    type(kQq);
    press(Qt::Key_Tab);
    QCOMPARE(focusLabel(), QStringLiteral("Tip(2)"));
    type(kMail);
    // On to the captcha entry, last in the order, through the page and the hidden button.
    tabTo(QStringLiteral("Tip(3)"));
    type(captcha);
}

QStringList KeyboardTest::submissions() const {
    QStringList found;
    for (const StubRequest& request : m_stub->requests()) {
        if (request.path.endsWith(QLatin1String("/tijiao.asp")) &&
            request.decoded.startsWith(QLatin1String("[*]2[*]"))) {
            found.append(request.decoded);
        }
    }
    return found;
}

QStringList KeyboardTest::boxTexts() const {
    QStringList texts;
    for (const ModalWatcher::Shown& shown : m_client->boxes().shown()) {
        texts.append(shown.text);
    }
    return texts;
}

void KeyboardTest::tabWalksTheWholeOrderAfterStartUp_data() {
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("visits");

    QTest::newRow("Tab") << false << kRound;
    QStringList back;
    for (qsizetype i = kRound.size() - 2; i >= 0; --i) {
        back << kRound.at(i);
    }
    back << QStringLiteral("Tip(0)");
    QTest::newRow("Shift+Tab") << true << back;
}

void KeyboardTest::tabWalksTheWholeOrderAfterStartUp() {
    QFETCH(bool, backwards);
    QFETCH(QStringList, visits);
    startUp();
    tabTo(QStringLiteral("Tip(0)"));

    QStringList visited;
    for (qsizetype i = 0; i < visits.size(); ++i) {
        press(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        visited << focusLabel();
    }
    QCOMPARE(visited, visits);
}

void KeyboardTest::theFormIsFilledAndSubmittedWithKeysOnly() {
    startUp();
    Fmain& window = m_client->window();
    // The captcha as the user reads it off the label, without its trailing spaces.
    const QString captcha = windows::caption(window.Lyzm()).trimmed();
    QCOMPARE(captcha.size(), 6);
    fillWithKeys(captcha);
    QCOMPARE(window.Tip(0)->text(), kKeyword);
    QCOMPARE(window.Tip(1)->text(), kQq);
    QCOMPARE(window.Tip(2)->text(), kMail);
    QCOMPARE(window.Tip(3)->text(), captcha);

    // From the captcha entry the round goes on to the submit button.
    tabTo(QStringLiteral("C_gn(0)"));
    bool enabledWhileShown = true;
    QString focusWhileShown;
    m_client->boxes().onShown([&](const ModalWatcher::Shown&) {
        enabledWhileShown = window.C_gn(0)->isEnabled();
        focusWhileShown = labelOf(window.focusWidget());
    });
    press(Qt::Key_Space);

    // As after a click: the service took the values typed, the box reported it with the
    // button held and the focus parked on Cf, and the form is empty again.
    QCOMPARE(submissions(),
             QStringList{QStringLiteral("[*]2[*]%1[*]%2[*]%3[*]%4[*]%5[*]")
                             .arg(captcha, kKeyword, kQq, kMail, m_client->link().install_key())});
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("提交完成:")});
    QVERIFY(!enabledWhileShown);
    QCOMPARE(focusWhileShown, QStringLiteral("Cf"));
    QVERIFY(window.C_gn(0)->isEnabled());
    QCOMPARE(labelOf(window.focusWidget()), QStringLiteral("Cf"));
    for (qint16 i = 0; i < 4; ++i) {
        QCOMPARE(window.Tip(i)->text(), QString());
    }
    QCOMPARE(windows::caption(window.Lyzm()).trimmed().size(), 6);
}

// Typed into the page's entry, keys reach the page and no entry of the form; a click
// into the page gives it the keyboard, and a click back into an entry takes it back.
void KeyboardTest::thePageTakesTheKeysOfItsOwnFields() {
    startUp();
    Fmain& window = m_client->window();
    DemoView* view = window.Web1();
    const auto pageValue = [&] {
        return pageText(*view, QStringLiteral("document.getElementById('search').value"), 5000);
    };

    tabTo(QStringLiteral("Web1#search"));
    type(QStringLiteral("abc"));
    QTRY_COMPARE_WITH_TIMEOUT(pageValue(), QStringLiteral("abc"), 10000);
    for (qint16 i = 0; i < 4; ++i) {
        QCOMPARE(window.Tip(i)->text(), QString());
    }

    // A click back into an entry: the keys go there, and the page keeps what it had.
    QTest::mouseClick(window.Tip(1), Qt::LeftButton);
    // The window takes the keyboard back from the page's window in the desktop's time.
    QTRY_COMPARE_WITH_TIMEOUT(focusLabel(), QStringLiteral("Tip(1)"), 10000);
    type(QStringLiteral("42"));
    QCOMPARE(window.Tip(1)->text(), QStringLiteral("42"));

    // A click into the page's link gives the page the keyboard again, on that element.
    const std::optional<QVariant> found =
        evaluateInPage(*view,
                       QStringLiteral("(function () { var r = document.getElementById('more')"
                                      ".getBoundingClientRect(); return [r.left + r.width / 2,"
                                      " r.top + r.height / 2]; })()"),
                       5000);
    QVERIFY(found.has_value());
    const QVariantList box = found->toList();
    QCOMPARE(box.size(), 2);
    QWindow* inner = view->pageWindow();
    QVERIFY(inner != nullptr);
    const QPoint middle(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble()));
    QTest::mouseClick(inner, Qt::LeftButton, Qt::NoModifier, middle);
    QTRY_COMPARE_WITH_TIMEOUT(focusLabel(), QStringLiteral("Web1#more"), 10000);
    QCOMPARE(pageValue(), QStringLiteral("abc"));
    QCOMPARE(window.Tip(1)->text(), QStringLiteral("42"));
}

// The page asks for the keyboard by itself (its entry has autofocus) while the window is
// still in the background. When the user brings the window to the front, the keyboard is
// the form's, on the control that had the focus, and what the user types goes there.
void KeyboardTest::aPageAskingForTheKeyboardLeavesItWithTheForm() {
    Fmain& window = m_client->window();
    DemoView* view = window.Web1();
    QSignalSpy completed(view, &DemoView::DocumentComplete);
    QVERIFY(m_client->runStartUp());
    window.Tip(0)->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 20000);
    const auto inPage = [&](const QString& script) { return pageText(*view, script, 5000); };
    // The page has given its entry its own focus.
    QTRY_COMPARE_WITH_TIMEOUT(inPage(QStringLiteral("document.activeElement.id")),
                              QStringLiteral("search"), 10000);

    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), window.windowHandle(), 10000);
    QCOMPARE(focusLabel(), QStringLiteral("Tip(0)"));
    type(QStringLiteral("abc"));
    QCOMPARE(window.Tip(0)->text(), QStringLiteral("abc"));
    QCOMPARE(inPage(QStringLiteral("document.getElementById('search').value")), QString());

    // A script of the page that gives its entry the focus, with the window in front.
    QCOMPARE(inPage(QStringLiteral("document.body.focus(); document.getElementById('more')"
                                   ".focus(); document.getElementById('search').focus();"
                                   " document.activeElement.id")),
             QStringLiteral("search"));
    QCOMPARE(inPage(QStringLiteral("document.activeElement.id")), QStringLiteral("search"));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), window.windowHandle(), 10000);
    type(QStringLiteral("d"));
    QCOMPARE(window.Tip(0)->text(), QStringLiteral("abcd"));
}

// The page's renderer ends while the page has the keyboard (killed, as the system's
// out-of-memory killer ends it): the keyboard goes back to the control of the form it came
// from, both when the page is loaded again and when, at the second end, the view gives way
// to the label beneath it.
void KeyboardTest::aRendererEndingWhileThePageHasTheKeyboardGivesItBack() {
    startUp();
    Fmain& window = m_client->window();
    DemoView* view = window.Web1();
    QSignalSpy ended(view, &DemoView::rendererEnded);
    QSignalSpy completed(view, &DemoView::DocumentComplete);
    const auto renderers = [] {
        return processtree::renderers(QCoreApplication::applicationPid());
    };
    for (int end = 1; end <= 2; ++end) {
        tabTo(QStringLiteral("Picjb(4)"));
        press(Qt::Key_Tab);
        QCOMPARE(focusLabel(), QStringLiteral("Web1#more"));
        QCOMPARE(renderers().size(), 1);

        ::kill(pid_t(renderers().first()), SIGKILL);

        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), end, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), window.windowHandle(), 10000);
        QCOMPARE(focusLabel(), QStringLiteral("Picjb(4)"));
        if (end == 1) {
            // Loaded again, with a renderer of its own, before the keyboard goes there again.
            QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(renderers().size(), 1, 10000);
        }
    }
    QVERIFY(view->isHidden());
}

void KeyboardTest::returnOnTheSubmitButtonSubmitsOnce_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

// Return and the keypad's Enter press a focused button as the space bar does. The click
// leaves the focus on Cf, so pressing the key again does not submit a second time.
void KeyboardTest::returnOnTheSubmitButtonSubmitsOnce() {
    QFETCH(int, key);
    startUp();
    Fmain& window = m_client->window();
    const QString captcha = windows::caption(window.Lyzm()).trimmed();
    fillWithKeys(captcha);
    tabTo(QStringLiteral("C_gn(0)"));

    press(static_cast<Qt::Key>(key));
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("提交完成:")});
    QCOMPARE(submissions().size(), 1);
    QCOMPARE(labelOf(window.focusWidget()), QStringLiteral("Cf"));

    // The window's focus is on Cf; the keys go there, as they would once the window is
    // active again after the box.
    QTest::keyClick(window.focusWidget(), static_cast<Qt::Key>(key));
    QTest::keyClick(window.focusWidget(), Qt::Key_Space);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("提交完成:")});
    QCOMPARE(submissions().size(), 1);
}

void KeyboardTest::returnInAnEntrySubmits_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("enabled");  // the submit button
    QTest::newRow("Return in the keyword") << "Tip(0)" << int(Qt::Key_Return) << true;
    QTest::newRow("Return in the QQ number") << "Tip(1)" << int(Qt::Key_Return) << true;
    QTest::newRow("Return in the mailbox") << "Tip(2)" << int(Qt::Key_Return) << true;
    QTest::newRow("Return in the captcha") << "Tip(3)" << int(Qt::Key_Return) << true;
    QTest::newRow("Enter in the captcha") << "Tip(3)" << int(Qt::Key_Enter) << true;
    QTest::newRow("Return with the button disabled") << "Tip(3)" << int(Qt::Key_Return) << false;
}

// Return or Enter in an entry of the form presses the submit button, as a click does: one
// submission, and none while the button is disabled (after "联网失败", for example).
void KeyboardTest::returnInAnEntrySubmits() {
    QFETCH(QString, entry);
    QFETCH(int, key);
    QFETCH(bool, enabled);
    startUp();
    Fmain& window = m_client->window();
    const QString captcha = windows::caption(window.Lyzm()).trimmed();
    fillWithKeys(captcha);
    window.C_gn(0)->setEnabled(enabled);
    tabTo(entry);

    press(static_cast<Qt::Key>(key));
    if (!enabled) {
        QCOMPARE(boxTexts(), QStringList());
        QCOMPARE(submissions().size(), 0);
        QCOMPARE(focusLabel(), entry);
        return;
    }
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("提交完成:")});
    QCOMPARE(submissions().size(), 1);
    // The click left the focus on Cf, as a click of the button does.
    QCOMPARE(labelOf(window.focusWidget()), QStringLiteral("Cf"));
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
