#include "platform/clock.h"
#include "platform/failure.h"
#include "support/modalwatcher.h"
#include "support/recordingbrowser.h"
#include "support/tickcounter.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QTest>
#include <QUrl>

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensOnlyWebAddresses_data();
    void opensOnlyWebAddresses();
    void reportsARequestThatCannotBeMade();
    void waitsWhileEventsRun();
    void clickDuringTheWaitIsHandled();
    void returnsAtOnceForNoDelay_data();
    void returnsAtOnceForNoDelay();
    void waitsPastTheStartForASubMillisecondDelay();
    void makesCodesOfTheAskedLength_data();
    void makesCodesOfTheAskedLength();
    void pumpsEventsBeforeDrawing();
    void refusesANegativeLength();

private:
    RecordingBrowser m_browser;
};

void ShellTest::init() {
    m_browser.opened.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
}

void ShellTest::cleanup() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void ShellTest::opensOnlyWebAddresses_data() {
    QTest::addColumn<QString>("address");
    // What the browser is handed, or empty when nothing is.
    QTest::addColumn<QString>("opened");
    // Whether the user is told that nothing opened.
    QTest::addColumn<bool>("refusalShown");

    const QString none;
    QTest::newRow("empty") << QString() << none << false;
    QTest::newRow("one space") << QStringLiteral(" ") << none << false;
    QTest::newRow("white space") << QStringLiteral(" \t\r\n") << none << false;
    QTest::newRow("web address") << QStringLiteral("http://www.example.com/page?a=1")
                                 << QStringLiteral("http://www.example.com/page?a=1") << false;
    QTest::newRow("secure web address")
        << QStringLiteral("https://im.qq.com/") << QStringLiteral("https://im.qq.com/") << false;
    QTest::newRow("chinese path")
        << QStringLiteral("https://example.com/下载/新版.html")
        << QStringLiteral("https://example.com/%E4%B8%8B%E8%BD%BD/%E6%96%B0%E7%89%88.html")
        << false;
    QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://example.com/")
                                       << QStringLiteral("https://example.com/") << false;
    QTest::newRow("a document's last line")
        << QStringLiteral("http://dl.example.com/new.exe\r\n")
        << QStringLiteral("http://dl.example.com/new.exe") << false;
    QTest::newRow("tabs and spaces around")
        << QStringLiteral("\t http://x/a \t") << QStringLiteral("http://x/a") << false;
    QTest::newRow("space inside") << QStringLiteral("http://x/a b")
                                  << QStringLiteral("http://x/a%20b") << false;
    QTest::newRow("bar") << QStringLiteral("http://x/?a=1|2") << QStringLiteral("http://x/?a=1%7C2")
                         << false;
    QTest::newRow("braces") << QStringLiteral("http://x/?y={1}")
                            << QStringLiteral("http://x/?y=%7B1%7D") << false;
    QTest::newRow("stray percent")
        << QStringLiteral("http://x/100%") << QStringLiteral("http://x/100%25") << false;
    QTest::newRow("www address") << QStringLiteral("www.qq.com/a")
                                 << QStringLiteral("http://www.qq.com/a") << false;
    // Handed over as one address (the opener takes no shell), its spaces encoded.
    QTest::newRow("command text") << QStringLiteral("http://x/ ; rm -rf ~")
                                  << QStringLiteral("http://x/%20;%20rm%20-rf%20~") << false;
    QTest::newRow("file path") << QStringLiteral("/etc/passwd") << none << true;
    QTest::newRow("relative path") << QStringLiteral("setup.exe") << none << true;
    QTest::newRow("file address") << QStringLiteral("file:///etc/passwd") << none << true;
    QTest::newRow("file address with a line break")
        << QStringLiteral("file:///etc/passwd\r\n") << none << true;
    QTest::newRow("other scheme") << QStringLiteral("mailto:someone@example.com") << none << true;
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << none << true;
    QTest::newRow("no host") << QStringLiteral("http:///path") << none << true;
    QTest::newRow("space in the host") << QStringLiteral("http://exa mple.com/") << none << true;
    QTest::newRow("windows path") << QStringLiteral("C:\\Windows\\notepad.exe") << none << true;
    QTest::newRow("share path") << QStringLiteral("\\\\server\\share\\a.exe") << none << true;
}

void ShellTest::opensOnlyWebAddresses() {
    QFETCH(QString, address);
    QFETCH(QString, opened);
    QFETCH(bool, refusalShown);
    ModalWatcher watcher;
    mycode_instance().op_url(address);
    if (opened.isEmpty()) {
        QCOMPARE(m_browser.opened.size(), 0);
    } else {
        QCOMPARE(m_browser.opened.size(), 1);
        QCOMPARE(m_browser.opened.first().toString(QUrl::FullyEncoded), opened);
    }
    if (refusalShown) {
        QCOMPARE(watcher.shown().size(), 1);
        QCOMPARE(watcher.shown().first().text, QStringLiteral("出现错误，未能打开下载页面"));
        QCOMPARE(watcher.shown().first().title, QStringLiteral("提示"));
    } else {
        QVERIFY(watcher.shown().isEmpty());
    }
}

// A handler whose slot does not exist makes the desktop refuse the request itself,
// which this machine has no other way to produce.
void ShellTest::reportsARequestThatCannotBeMade() {
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "noSuchSlot");
    ModalWatcher watcher;
    mycode_instance().op_url(QStringLiteral("http://www.example.com/"));
    QCOMPARE(watcher.shown().size(), 1);
    QCOMPARE(watcher.shown().first().text, QStringLiteral("出现错误，未能打开下载页面"));
    QCOMPARE(watcher.shown().first().title, QStringLiteral("提示"));
    QCOMPARE(watcher.shown().first().format, Qt::PlainText);
}

void ShellTest::waitsWhileEventsRun() {
    const TickCounter counter;
    const qint64 start = platform::tickMs();
    mycode_instance().yanshi(0.5);
    const qint64 waited = platform::tickMs() - start;
    QVERIFY2(waited >= 500, qPrintable(QString::number(waited)));
    QVERIFY2(counter.ticks() >= 5, qPrintable(QString::number(counter.ticks())));
}

void ShellTest::clickDuringTheWaitIsHandled() {
    QPushButton button(QStringLiteral("提交"));
    bool handled = false;
    connect(&button, &QPushButton::clicked, [&] { handled = true; });
    button.show();
    QTimer::singleShot(30, &button, [&] { QTest::mouseClick(&button, Qt::LeftButton); });
    mycode_instance().yanshi(0.2);
    QVERIFY(handled);
}

void ShellTest::returnsAtOnceForNoDelay_data() {
    QTest::addColumn<double>("seconds");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -3.0;
    QTest::newRow("product overflows") << 1e308;
    QTest::newRow("not a number") << std::nan("");
}

// Returning at once means without sleeping or pumping: a timer that is already due
// does not get to run.
void ShellTest::returnsAtOnceForNoDelay() {
    QFETCH(double, seconds);
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    mycode_instance().yanshi(seconds);
    QVERIFY(!ran);
    QTRY_VERIFY(ran);
}

void ShellTest::waitsPastTheStartForASubMillisecondDelay() {
    const qint64 start = platform::tickMs();
    mycode_instance().yanshi(0.0004);
    QVERIFY(platform::tickMs() > start);
}

void ShellTest::makesCodesOfTheAskedLength_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("0") << 0;
    QTest::newRow("1") << 1;
    QTest::newRow("5, as the install key asks") << 5;
    QTest::newRow("6") << 6;
    QTest::newRow("7") << 7;
    QTest::newRow("10: the whole number") << 10;
    QTest::newRow("largest") << 32767;
}

void ShellTest::makesCodesOfTheAskedLength() {
    QFETCH(int, length);
    for (int round = 0; round < 50; ++round) {
        const QString code = mycode_instance().get_sjm(static_cast<qint16>(length));
        for (const QChar digit : code) {
            QVERIFY(digit >= QLatin1Char('0') && digit <= QLatin1Char('9'));
        }
        if (length < 6) {
            QCOMPARE(code.size(), length);
            continue;
        }
        // Six digits only for 999999; seven for 1000000 to 1999997.
        if (length == 6 && code.size() == 6) {
            continue;  // the last six digits of either form
        }
        bool ok = false;
        const qint64 value = code.toLongLong(&ok);
        QVERIFY(ok);
        QVERIFY2(value == 999999 || (value >= 1000000 && value <= 1999997), qPrintable(code));
        QCOMPARE(code.size(), value == 999999 ? 6 : 7);
    }
}

void ShellTest::pumpsEventsBeforeDrawing() {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    mycode_instance().get_sjm(5);
    QVERIFY(ran);
}

void ShellTest::refusesANegativeLength() {
    try {
        mycode_instance().get_sjm(-1);
        QFAIL("a negative length must fail");
    } catch (const Failure& failure) {
        QCOMPARE(failure.number(), 5);
        QCOMPARE(failure.description(), QStringLiteral("无效的过程调用或参数"));
    }
}

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
