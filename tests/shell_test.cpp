/*
 * Checks three functions of the shared mycode instance by their outward effects: op_url by the
 * addresses that reach a recording handler and the message boxes it raises, yanshi by the clock
 * and by timers that fire or stay pending, get_sjm by the digits it returns. Around a test row,
 * init points the URL schemes at m_browser and cleanup takes them off again, because
 * QDesktopServices keeps its handlers for the whole process. The _data functions supply rows of
 * input and expected outcome to the tests of the same name.
 */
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
    void opensOnlyAddressesOfItsKinds_data();
    void opensOnlyAddressesOfItsKinds();
    void reportsARequestThatCannotBeMade_data();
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
    // QDesktopServices holds a plain pointer to this object while the handlers are set. As a
    // member it outlives a test row, so its list of opened addresses has to be emptied between
    // rows.
    RecordingBrowser m_browser;
};

namespace {

// The schemes of the refused rows below: recorded too, so that an address of one of them
// that were handed over would show here, whatever the desktop would make of it.
QStringList recordedSchemes() {
    // The "c" entry belongs to the row "windows path": in C:\Windows\notepad.exe the text before
    // the colon parses as a one-letter scheme.
    return RecordingBrowser::schemes() +
           QStringList{QStringLiteral("file"),       QStringLiteral("ftp"),  QStringLiteral("smb"),
                       QStringLiteral("javascript"), QStringLiteral("data"), QStringLiteral("c")};
}

}  // namespace

// Qt Test calls this before a data row too, not just once for a test function, so a row starts
// with an empty list and fresh handlers.
void ShellTest::init() {
    // Without this an address recorded by an earlier row would still be counted, and the checks
    // for a size of 0 or 1 would fail.
    m_browser.opened.clear();
    for (const QString& scheme : recordedSchemes()) {
        // The slot is looked up by this name at run time. If it were renamed in RecordingBrowser
        // this would still compile, and the requests would then fail.
        QDesktopServices::setUrlHandler(scheme, &m_browser, "open");
    }
}

// Walks the same list as init, so that no scheme stays bound to m_browser once a test is over.
void ShellTest::cleanup() {
    for (const QString& scheme : recordedSchemes()) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

// The last two columns give three outcomes: an address and false means it is handed over, no
// address and true means it is refused with a message, no address and false means it is passed
// over in silence. The expected text is the fully encoded form of the URL.
void ShellTest::opensOnlyAddressesOfItsKinds_data() {
    QTest::addColumn<QString>("address");
    // What the browser is handed, or empty when nothing is.
    QTest::addColumn<QString>("opened");
    // Whether the user is told that nothing opened.
    QTest::addColumn<bool>("refusalShown");

    // An empty expected address means that the handler must not be called at all.
    const QString none;
    // Nothing but white space counts as no address: there is nothing to open and the user isn't
    // bothered with a message.
    QTest::newRow("empty") << QString() << none << false;
    QTest::newRow("one space") << QStringLiteral(" ") << none << false;
    QTest::newRow("white space") << QStringLiteral(" \t\r\n") << none << false;
    QTest::newRow("web address") << QStringLiteral("http://www.example.com/page?a=1")
                                 << QStringLiteral("http://www.example.com/page?a=1") << false;
    QTest::newRow("secure web address")
        << QStringLiteral("https://im.qq.com/") << QStringLiteral("https://im.qq.com/") << false;
    // Characters outside ASCII go out as the percent-encoded bytes of their UTF-8 form, so 下
    // becomes %E4%B8%8B.
    QTest::newRow("chinese path")
        << QStringLiteral("https://example.com/下载/新版.html")
        << QStringLiteral("https://example.com/%E4%B8%8B%E8%BD%BD/%E6%96%B0%E7%89%88.html")
        << false;
    // The scheme is matched without regard to case and comes out in lower case.
    QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://example.com/")
                                       << QStringLiteral("https://example.com/") << false;
    // The line break at the end is trimmed before the address is judged. A line break in the
    // middle is a different matter and refuses mail and QQ addresses below.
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
    // A percent sign that starts no escape is itself encoded, giving 100%25. Valid escapes stay as
    // they are, as the %26 in a mail subject below shows.
    QTest::newRow("stray percent")
        << QStringLiteral("http://x/100%") << QStringLiteral("http://x/100%25") << false;
    QTest::newRow("www address") << QStringLiteral("www.qq.com/a")
                                 << QStringLiteral("http://www.qq.com/a") << false;
    // The host comes out in lower case, while the path keeps its spelling.
    QTest::newRow("www address in capitals")
        << QStringLiteral("WWW.example.com") << QStringLiteral("http://www.example.com") << false;
    QTest::newRow("www address, first letter a capital")
        << QStringLiteral("Www.example.com/a") << QStringLiteral("http://www.example.com/a")
        << false;
    // Handed over as one address (the opener takes no shell), its spaces encoded.
    QTest::newRow("command text") << QStringLiteral("http://x/ ; rm -rf ~")
                                  << QStringLiteral("http://x/%20;%20rm%20-rf%20~") << false;
    // From here to the share path the text is not empty but isn't an acceptable web address
    // either, so nothing is opened and the user is told.
    QTest::newRow("file path") << QStringLiteral("/etc/passwd") << none << true;
    QTest::newRow("relative path") << QStringLiteral("setup.exe") << none << true;
    QTest::newRow("file address") << QStringLiteral("file:///etc/passwd") << none << true;
    QTest::newRow("file address with a line break")
        << QStringLiteral("file:///etc/passwd\r\n") << none << true;
    // A well-formed address with a host is still refused when its scheme isn't among the accepted
    // ones.
    QTest::newRow("other scheme") << QStringLiteral("ftp://example.com/a") << none << true;
    QTest::newRow("other scheme, in capitals")
        << QStringLiteral("FTP://example.com/a") << none << true;
    QTest::newRow("a share's scheme") << QStringLiteral("smb://example.com/share") << none << true;
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << none << true;
    QTest::newRow("data") << QStringLiteral("data:text/html,<b>1</b>") << none << true;
    QTest::newRow("no host") << QStringLiteral("http:///path") << none << true;
    // A space in the path is encoded, as in "space inside" above, but in the host it makes the
    // address invalid.
    QTest::newRow("space in the host") << QStringLiteral("http://exa mple.com/") << none << true;
    QTest::newRow("windows path") << QStringLiteral("C:\\Windows\\notepad.exe") << none << true;
    QTest::newRow("share path") << QStringLiteral("\\\\server\\share\\a.exe") << none << true;

    // Mail addresses, to the mail program.
    QTest::newRow("mail") << QStringLiteral("mailto:kefu@example.com")
                          << QStringLiteral("mailto:kefu@example.com") << false;
    QTest::newRow("mail, upper-case scheme") << QStringLiteral("MAILTO:kefu@example.com")
                                             << QStringLiteral("mailto:kefu@example.com") << false;
    QTest::newRow("mail on a document's last line")
        << QStringLiteral("mailto:10001@qq.com\r\n") << QStringLiteral("mailto:10001@qq.com")
        << false;
    // Raw spaces and Chinese text are encoded, the tab at the end is trimmed, and the %0D%0A
    // already in the body passes unchanged. The same escape in a subject is refused further down.
    QTest::newRow("mail with subject and body")
        << QStringLiteral("mailto:a@b?subject=咨询 订单&body=您好%0D%0A第二行\t")
        << QStringLiteral(
               "mailto:a@b?subject=%E5%92%A8%E8%AF%A2%20%E8%AE%A2%E5%8D%95"
               "&body=%E6%82%A8%E5%A5%BD%0D%0A%E7%AC%AC%E4%BA%8C%E8%A1%8C")
        << false;
    // Recipients are separated by commas, and a space after the comma is tolerated and encoded.
    // The field name CC is accepted in capitals and keeps its spelling, and the empty field after
    // the last & does no harm.
    QTest::newRow("mail to several, with copies")
        << QStringLiteral("mailto:a@example.com, b.c+d@example.com?CC=e@example.com&bcc=f@x.cn&")
        << QStringLiteral("mailto:a@example.com,%20b.c+d@example.com?CC=e@example.com&bcc=f@x.cn&")
        << false;
    // The %26 must stay encoded. Decoded to a plain &, it would end the subject after A and start
    // a new field named B.
    QTest::newRow("mail, an ampersand in the subject")
        << QStringLiteral("mailto:a@b?subject=A%26B") << QStringLiteral("mailto:a@b?subject=A%26B")
        << false;
    // The domain isn't turned into its ASCII form as a host would be. It is part of the mail
    // address's path and is percent-encoded like other text there.
    QTest::newRow("mail to a Chinese domain")
        << QStringLiteral("mailto:kefu@例子.中国")
        << QStringLiteral("mailto:kefu@%E4%BE%8B%E5%AD%90.%E4%B8%AD%E5%9B%BD") << false;
    // The refused mail rows start here. At least one recipient has to stand before the question
    // mark, so a to= field can't take its place.
    QTest::newRow("mail without anything") << QStringLiteral("mailto:") << none << true;
    QTest::newRow("mail with recipients only in a field")
        << QStringLiteral("mailto:?to=a@b") << none << true;
    QTest::newRow("mail without @") << QStringLiteral("mailto:kefu") << none << true;
    // The list is judged recipient by recipient: two good addresses don't make up for the empty
    // one between the commas.
    QTest::newRow("mail with an empty recipient")
        << QStringLiteral("mailto:a@b,,c@d") << none << true;
    QTest::newRow("mail with a space in the recipient")
        << QStringLiteral("mailto:ke fu@example.com") << none << true;
    // After mailto: the recipient follows directly. With // the same text would be parsed as a
    // user and a host, leaving no recipient in the path.
    QTest::newRow("mail with an authority")
        << QStringLiteral("mailto://kefu@example.com") << none << true;
    QTest::newRow("mail to a path") << QStringLiteral("mailto:/etc/passwd") << none << true;
    // Subject, body, cc and bcc appear in the accepted rows. A field that names a local file to
    // attach is refused together with the whole address.
    QTest::newRow("mail with an attachment")
        << QStringLiteral("mailto:a@b?attach=/etc/passwd") << none << true;
    // Decoded, the subject would contain a line break followed by Bcc:x@y, which a mail program
    // could take for a further header line.
    QTest::newRow("mail with a header injected into the subject")
        << QStringLiteral("mailto:a@b?subject=hi%0D%0ABcc:x@y") << none << true;
    // This line break is inside the text, so trimming the ends doesn't remove it and the address
    // is refused.
    QTest::newRow("mail with a line break of its own")
        << QStringLiteral("mailto:a@b\nBcc: x@y") << none << true;
    // The body may contain an encoded line break but not other control characters, such as %1B
    // here.
    QTest::newRow("mail with a control character in the body")
        << QStringLiteral("mailto:a@b?body=x%1By") << none << true;
    QTest::newRow("mail with a subject twice")
        << QStringLiteral("mailto:a@b?subject=a&subject=b") << none << true;
    QTest::newRow("mail with a field without value")
        << QStringLiteral("mailto:a@b?subject") << none << true;
    // Copies are held to the same rule as recipients: kefu has no @ and is refused.
    QTest::newRow("mail with a copy to no address")
        << QStringLiteral("mailto:a@b?cc=kefu") << none << true;
    // The escaped bytes have to form valid UTF-8. C4 opens a two-byte sequence, and E3 can't be
    // its second byte.
    QTest::newRow("mail with a body not in UTF-8")
        << QStringLiteral("mailto:a@b?body=%C4%E3%BA%C3") << none << true;
    QTest::newRow("mail with a fragment") << QStringLiteral("mailto:a@b#x") << none << true;

    // QQ addresses, to QQ.
    QTest::newRow("qq") << QStringLiteral("tencent://message/?uin=123456&Site=qq&Menu=yes")
                        << QStringLiteral("tencent://message/?uin=123456&Site=qq&Menu=yes")
                        << false;
    QTest::newRow("qq, as its service pages give it")
        << QStringLiteral("tencent://message/?Menu=yes&uin=938000000&Service=300&sigT=45a1e58479")
        << QStringLiteral("tencent://message/?Menu=yes&uin=938000000&Service=300&sigT=45a1e58479")
        << false;
    // Scheme and command are matched without regard to case and come out in lower case. The field
    // name Uin keeps its capital, and its eleven digits are the longest number accepted in these
    // rows.
    QTest::newRow("qq in capitals, a Chinese site")
        << QStringLiteral("TENCENT://Message/?Uin=12345678901&Site=客服 中心&Menu=yes")
        << QStringLiteral(
               "tencent://message/?Uin=12345678901&Site=%E5%AE%A2%E6%9C%8D%20"
               "%E4%B8%AD%E5%BF%83&Menu=yes")
        << false;
    // The slash after the command is optional and isn't added. The & at the end is kept, while the
    // line break after it is trimmed.
    QTest::newRow("qq without the slash, on a document's last line")
        << QStringLiteral("tencent://message?uin=10001&\r\n")
        << QStringLiteral("tencent://message?uin=10001&") << false;
    QTest::newRow("qq without //") << QStringLiteral("tencent:message/?uin=123456") << none << true;
    // The command stands where a URL has its host, so here the host is empty and there is nothing
    // to match against message.
    QTest::newRow("qq without a command")
        << QStringLiteral("tencent://?uin=123456") << none << true;
    QTest::newRow("qq, another command")
        << QStringLiteral("tencent://AddContact/?uin=123456") << none << true;
    // A single slash may follow the command, but no further path.
    QTest::newRow("qq with a path")
        << QStringLiteral("tencent://message/../../etc/passwd?uin=123456") << none << true;
    QTest::newRow("qq without fields") << QStringLiteral("tencent://message/") << none << true;
    QTest::newRow("qq without uin")
        << QStringLiteral("tencent://message/?Site=qq&Menu=yes") << none << true;
    QTest::newRow("qq, uin of letters")
        << QStringLiteral("tencent://message/?uin=abc") << none << true;
    // Together with the accepted rows this fixes the length of the number: 10001 with five digits
    // passes and 1234 with four doesn't; eleven digits pass and the twelve in the next row don't.
    QTest::newRow("qq, uin too short")
        << QStringLiteral("tencent://message/?uin=1234") << none << true;
    QTest::newRow("qq, uin too long")
        << QStringLiteral("tencent://message/?uin=123456789012") << none << true;
    QTest::newRow("qq, uin from 0")
        << QStringLiteral("tencent://message/?uin=012345") << none << true;
    // Field names are compared without regard to case, so uin and Uin count as the same field
    // given twice, which leaves unclear whom the message is for.
    QTest::newRow("qq, uin twice")
        << QStringLiteral("tencent://message/?uin=123456&Uin=654321") << none << true;
    QTest::newRow("qq with a line break of its own")
        << QStringLiteral("tencent://message/?uin=123456\nMenu=yes") << none << true;
    // Unlike the body of a mail, a QQ field may not contain a line break even when it is encoded.
    QTest::newRow("qq with an encoded line break")
        << QStringLiteral("tencent://message/?uin=123456&Site=a%0D%0Ab") << none << true;
    QTest::newRow("qq, a field name of signs")
        << QStringLiteral("tencent://message/?uin=123456&a.b=1") << none << true;
    // User, port and fragment are parts of a URL that the accepted form doesn't have. The host
    // alone would still read message in these rows, so they have to be checked separately.
    QTest::newRow("qq with a user")
        << QStringLiteral("tencent://me@message/?uin=123456") << none << true;
    QTest::newRow("qq with a port")
        << QStringLiteral("tencent://message:80/?uin=123456") << none << true;
    QTest::newRow("qq with a fragment")
        << QStringLiteral("tencent://message/?uin=123456#x") << none << true;
}

// Calls op_url once for a row and compares both outcomes, the recorded address and the boxes
// shown, so an address that is opened and also complained about fails too.
void ShellTest::opensOnlyAddressesOfItsKinds() {
    QFETCH(QString, address);
    QFETCH(QString, opened);
    QFETCH(bool, refusalShown);
    // Set up before op_url, as the message box would appear inside that call.
    ModalWatcher watcher;
    mycode_instance().op_url(address);
    if (opened.isEmpty()) {
        QCOMPARE(m_browser.opened.size(), 0);
    } else {
        QCOMPARE(m_browser.opened.size(), 1);
        // The default form of toString decodes some escapes for reading, such as %20, and would
        // hide a missing encoding. The fully encoded form is compared for that reason.
        QCOMPARE(m_browser.opened.first().toString(QUrl::FullyEncoded), opened);
    }
    if (refusalShown) {
        QCOMPARE(watcher.shown().size(), 1);
        QCOMPARE(watcher.shown().first().text, QStringLiteral("出现错误，未能打开下载页面"));
        QCOMPARE(watcher.shown().first().title, QStringLiteral("提示"));
    } else {
        // An address passed over in silence and one opened successfully both have to leave the
        // screen without a box.
        QVERIFY(watcher.shown().isEmpty());
    }
}

// One acceptable address for each of web, mail and QQ. They pass the checks of op_url, so that the
// failure comes from the request itself.
void ShellTest::reportsARequestThatCannotBeMade_data() {
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("address");
    QTest::newRow("web") << QStringLiteral("http") << QStringLiteral("http://www.example.com/");
    QTest::newRow("mail") << QStringLiteral("mailto") << QStringLiteral("mailto:kefu@example.com");
    QTest::newRow("qq") << QStringLiteral("tencent")
                        << QStringLiteral("tencent://message/?uin=123456");
}

// A handler whose slot does not exist makes the desktop refuse the request itself,
// which this machine has no other way to produce.
void ShellTest::reportsARequestThatCannotBeMade() {
    QFETCH(QString, scheme);
    QFETCH(QString, address);
    // Replaces the handler that init set for this scheme. cleanup removes it again, since handlers
    // are kept by scheme.
    QDesktopServices::setUrlHandler(scheme, &m_browser, "noSuchSlot");
    ModalWatcher watcher;
    mycode_instance().op_url(address);
    QCOMPARE(watcher.shown().size(), 1);
    // The user sees the same text and title as for a refused address.
    QCOMPARE(watcher.shown().first().text, QStringLiteral("出现错误，未能打开下载页面"));
    QCOMPARE(watcher.shown().first().title, QStringLiteral("提示"));
    // Plain text keeps Qt from interpreting markup in the message.
    QCOMPARE(watcher.shown().first().format, Qt::PlainText);
}

// yanshi takes seconds: 0.5 must last at least 500 ms by the program's own clock. The ticks
// counted meanwhile show that events were processed instead of the thread sleeping through the
// wait. Both limits are lower bounds, so a slow machine can lengthen the wait without failing the
// test.
void ShellTest::waitsWhileEventsRun() {
    const TickCounter counter;
    const qint64 start = platform::tickMs();
    mycode_instance().yanshi(0.5);
    const qint64 waited = platform::tickMs() - start;
    QVERIFY2(waited >= 500, qPrintable(QString::number(waited)));
    QVERIFY2(counter.ticks() >= 5, qPrintable(QString::number(counter.ticks())));
}

// The click is due 30 ms into a wait of 200 ms. The flag is read directly after yanshi returns, so
// only the events handled within the wait can have set it.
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
    // Converted to milliseconds, 1e308 would become 1e311, beyond the largest double of about
    // 1.8e308, and so infinite.
    QTest::newRow("product overflows") << 1e308;
    // Comparisons such as < or <= with NaN are false, so a plain test for a delay of zero or less
    // wouldn't catch it.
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
    // Proves that the timer really was pending, and lets it fire while the local variable it
    // writes to still exists.
    QTRY_VERIFY(ran);
}

// 0.0004 s is 0.4 ms, less than the clock's step of one millisecond. Cut to whole milliseconds it
// would be 0 and count as no delay, yet the clock must have moved on when yanshi returns.
void ShellTest::waitsPastTheStartForASubMillisecondDelay() {
    const qint64 start = platform::tickMs();
    mycode_instance().yanshi(0.0004);
    QVERIFY(platform::tickMs() > start);
}

// Below 6 the code has exactly the length asked for. From 7 on the length exceeds the digits there
// are, and the whole number comes back without padding. 32767 is the largest qint16.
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
    // The number is drawn anew at a call, so one good result proves little. Fifty rounds give
    // different values a chance to show up.
    for (int round = 0; round < 50; ++round) {
        const QString code = mycode_instance().get_sjm(static_cast<qint16>(length));
        for (const QChar digit : code) {
            QVERIFY(digit >= QLatin1Char('0') && digit <= QLatin1Char('9'));
        }
        // Short codes are compared by length alone. They may begin with zeros, so their numeric
        // value says nothing. For length 0 the digit loop above has nothing to do and the size
        // must be 0.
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
        // For a length of 7 or more this is the undivided number. The two parts join without a
        // gap, 999999 and then 1000000 to 1999997.
        QVERIFY2(value == 999999 || (value >= 1000000 && value <= 1999997), qPrintable(code));
        // Asked for 10 or 32767 digits, the code still has 7, or 6 in the single case of 999999.
        QCOMPARE(code.size(), value == 999999 ? 6 : 7);
    }
}

// The opposite of returnsAtOnceForNoDelay: a timer already due must have run by the time get_sjm
// returns.
void ShellTest::pumpsEventsBeforeDrawing() {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    mycode_instance().get_sjm(5);
    QVERIFY(ran);
}

void ShellTest::refusesANegativeLength() {
    try {
        mycode_instance().get_sjm(-1);
        // QFAIL records the failure and returns. It throws nothing by default, so the handler
        // below doesn't swallow it.
        QFAIL("a negative length must fail");
    } catch (const Failure& failure) {
        // Both the number and the text are compared, since a caller can read either from the
        // Failure.
        QCOMPARE(failure.number(), 5);
        QCOMPARE(failure.description(), QStringLiteral("无效的过程调用或参数"));
    }
}

// QTEST_MAIN creates the application object before the tests run. The button and the message boxes
// need one.
QTEST_MAIN(ShellTest)
#include "shell_test.moc"
