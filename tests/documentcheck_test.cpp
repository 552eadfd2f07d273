// The operators' check of a configuration document: the steps it reports for a document,
// how it quotes values, and the program's --check-document with its exit statuses.

#include "client/documentcheck.h"
#include "client/terminalquoting.h"
#include "platform/ansicodec.h"
#include "platform/httpclient.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using client::DocumentCheck;

namespace {

// Tail of the expected lines at which the start-up ends with the document's marker already found;
// rows append it to their own beginning. The lines for a reply without the marker and for one over
// the size limit stand without it.
const QString kSkipped = QStringLiteral(
    "the rest of the document, the registration, the captcha and the demo page are skipped");
// First expected line of each row whose document carries the [ok] marker. The compiler joins the
// adjacent literals, so the breaks in the source add no characters to the compared text.
const QString kMarker = QStringLiteral(
    "marker: [ok] found: the server link takes this reply as the document and enables the "
    "submit button");
// Last expected line exactly where a row's applied column is true; rows with false end in a
// "stop:" or "end:" line instead.
const QString kApplied = QStringLiteral(
    "applied: the whole document; the start-up goes on with the registration, the captcha and "
    "the demo page");
// Expected right after the version line in each row whose version is greater than 20170826,
// whatever the upgrade address turns out to be, even when there is none.
const QString kUpgradeBox =
    QStringLiteral("upgrade box: \"本软件已经升级，请下载新版后使用\" titled \"升级提示\"");

// Returns an empty string when the file cannot be opened. steps() checks for that first, so a
// wrong directory fails there as an empty document and not as a puzzling difference in the step
// list.
QString demoDocument() {
    QFile file(QStringLiteral(KC_STUB_DEMO_DIR "/list.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The stored bytes are UTF-8 and become a QString here. The program row that needs GBK encodes
    // this text again, so both tests start from the same content.
    return QString::fromUtf8(file.readAll());
}

// Expected both from checkDocument() and, line by line, from the program's output, so an edit of
// the demo content has to be followed here. The program's output is compared unfiltered, which
// works only while the demo document has each tag that the check looks for.
QStringList demoSteps() {
    return {
        kMarker,
        QStringLiteral("title: \"暮雪心笺 · 关键词登记\" becomes the window title"),
        QStringLiteral("version: \"20170826\" reads as 20170826, not greater than 20170826: no "
                       "upgrade"),
        QStringLiteral("notice: \"欢迎回来！登记前请核对QQ号码和邮箱，祝您心想事成。\" in a box "
                       "titled \"温馨提示\"; the start-up waits until it is closed"),
        QStringLiteral("announcement 1: \"关键词登记服务今日正常开放。\" shown"),
        QStringLiteral("announcement 2: \"每个关键词只能由一个QQ号码登记。\" shown"),
        QStringLiteral("announcement 3: \"登记成功后会发送确认邮件到您的邮箱。\" shown"),
        QStringLiteral("announcement 4: \"请勿登记含有违法或不雅内容的关键词。\" shown"),
        QStringLiteral("announcement 5: \"如有疑问，请点击下方按钮联系客服。\" shown"),
        QStringLiteral("link button 1 caption: \"QQ官方网站\""),
        QStringLiteral("link button 1 address: \"https://im.qq.com/\": a click opens it in the "
                       "browser"),
        QStringLiteral("link button 2 caption: \"腾讯网首页\""),
        QStringLiteral("link button 2 address: \"https://www.qq.com/\": a click opens it in the "
                       "browser"),
        kApplied,
    };
}

// The steps without the lines for tags that do not occur.
QStringList presentSteps(const QStringList& lines) {
    QStringList kept;
    for (const QString& line : lines) {
        // An absent tag gives a line such as "title: no [biaoti] tag, the title stays", recognised
        // by ": no [". The missing marker gives "stop: no [ok] marker", which has the same text
        // and must be kept, hence the second condition. A row whose own value contained ": no ["
        // would lose that line too.
        if (!line.contains(QLatin1String(": no [")) || line.startsWith(QLatin1String("stop:"))) {
            kept << line;
        }
    }
    return kept;
}

// Result of one run of the client. The exit code stays -1 when the program did not start, ran too
// long or crashed; no test expects -1, so such a run fails at the exit status comparison.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the client to its end with the given arguments and standard input, and collects its status
// and both output streams. Early returns leave the streams empty; the QProcess destructor then
// kills a program that is still running.
Run runCheck(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess program;
    program.start(QStringLiteral(KC_CLIENT_PATH), arguments);
    Run run;
    if (!program.waitForStarted(30000)) {
        return run;
    }
    // The bytes are only buffered here; they are passed on while waitForFinished() below runs the
    // process's input and output.
    program.write(input);
    // Ends the program's standard input once the buffered bytes are written. Without it a program
    // that reads its input to the end would wait until the time limit.
    program.closeWriteChannel();
    // A crash also counts as finished, so the exit status is looked at as well; the exit code
    // means something only after a normal exit.
    if (!program.waitForFinished(30000) || program.exitStatus() != QProcess::NormalExit) {
        return run;
    }
    run.exitCode = program.exitCode();
    // The expected lines hold Chinese text, so the comparison relies on the program writing UTF-8,
    // whatever code page the document itself is in.
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

}  // namespace

// Qt Test runs the private slots in the order declared and calls each test once per row of the
// slot with the same name and "_data". The steps and quoting tests call the library in this
// process; the two program tests start the built client and see only its streams and exit status.
class DocumentCheckTest : public QObject {
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
    void absentTagsAreReported();
    void oversizeReplyStops();
    void quoting_data();
    void quoting();
    void program_data();
    void program();
    void programAgreesWithTheCheck();
};

// A row holds the document as decoded text, the lines expected once those for absent tags are
// filtered out, and whether the whole document is applied. Rows therefore list only what their own
// tags cause.
void DocumentCheckTest::steps_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("applied");

    QTest::newRow("demo document") << demoDocument() << demoSteps() << true;

    // A value stands between two occurrences of its tag. The title comes before the version in the
    // check and is still applied; the notice comes after it, so its value must not appear among
    // the lines.
    QTest::newRow("forced upgrade")
        << QStringLiteral(
               "[ok][biaoti]新标题[biaoti][banben]20170827[banben]"
               "[shengji]https://example.com/new[shengji][news]不会显示[news]")
        << QStringList{kMarker,
                       QStringLiteral("title: \"新标题\" becomes the window title"),
                       QStringLiteral("version: \"20170827\" reads as 20170827, greater than "
                                      "20170826: upgrade forced"),
                       kUpgradeBox,
                       QStringLiteral("upgrade address: \"https://example.com/new\": opened in "
                                      "the browser"),
                       QStringLiteral("end: the program ends at once; ") + kSkipped}
        << false;
    // The number 10001 has five digits, the shortest length the check takes for a QQ number. The
    // line names QQ and not the browser as what opens the address.
    QTest::newRow("upgrade to a QQ address")
        << QStringLiteral(
               "[ok][banben]20170827[banben][shengji]tencent://message/?uin=10001[shengji]")
        << QStringList{kMarker,
                       QStringLiteral("version: \"20170827\" reads as 20170827, greater than "
                                      "20170826: upgrade forced"),
                       kUpgradeBox,
                       QStringLiteral("upgrade address: \"tencent://message/?uin=10001\": a QQ "
                                      "address: opened in QQ"),
                       QStringLiteral("end: the program ends at once; ") + kSkipped}
        << false;
    // One field outside the five accepted ones refuses the whole address; it is not opened with
    // that field left out. The upgrade box is still expected, and so is the end of the program.
    QTest::newRow("upgrade to a mail address with an attachment")
        << QStringLiteral(
               "[ok][banben]20170827[banben][shengji]mailto:a@b?attach=/etc/passwd[shengji]")
        << QStringList{kMarker,
                       QStringLiteral("version: \"20170827\" reads as 20170827, greater than "
                                      "20170826: upgrade forced"),
                       kUpgradeBox,
                       QStringLiteral("upgrade address: \"mailto:a@b?attach=/etc/passwd\": "
                                      "refused as a mail address: a field other than to, cc, "
                                      "bcc, subject and body; nothing is opened and a box "
                                      "\"出现错误，未能打开下载页面\" titled \"提示\" says so"),
                       QStringLiteral("end: the program ends at once; ") + kSkipped}
        << false;
    // Spaces in the version are passed over, so " 2017 0901 " reads as 20170901, while the line
    // quotes the value as written. The [shengji] tag is present with an empty value, which ends
    // the program; the row without that tag has a different outcome.
    QTest::newRow("upgrade with empty address")
        << QStringLiteral("[ok][banben] 2017 0901 [banben][shengji][shengji]")
        << QStringList{kMarker,
                       QStringLiteral("version: \" 2017 0901 \" reads as 20170901, greater than "
                                      "20170826: upgrade forced"),
                       kUpgradeBox, QStringLiteral("upgrade address: empty: nothing is opened"),
                       QStringLiteral("end: the program ends at once; ") + kSkipped}
        << false;
    // Refusing the address does not cancel the upgrade: the program still ends, only nothing is
    // opened and a second box says so.
    QTest::newRow("upgrade to a file")
        << QStringLiteral("[ok][banben]99999999[banben][shengji]file:///tmp/setup.exe[shengji]")
        << QStringList{kMarker,
                       QStringLiteral("version: \"99999999\" reads as 99999999, greater than "
                                      "20170826: upgrade forced"),
                       kUpgradeBox,
                       QStringLiteral(
                           "upgrade address: \"file:///tmp/setup.exe\": refused, not "
                           "an http:// or https:// web address; nothing is opened and "
                           "a box \"出现错误，未能打开下载页面\" titled \"提示\" says so"),
                       QStringLiteral("end: the program ends at once; ") + kSkipped}
        << false;
    // With a single [shengji] tag the value runs to the end of the document and takes the line
    // break with it. The line quotes the value with "\r\n" spelled out, then gives the trimmed
    // address that is really opened.
    QTest::newRow("upgrade address on the file's last line")
        << QStringLiteral("[ok][banben]20180101[banben][shengji]http://dl.example.com/new.exe\r\n")
        << QStringList{kMarker,
                       QStringLiteral("version: \"20180101\" reads as 20180101, greater than "
                                      "20170826: upgrade forced"),
                       kUpgradeBox,
                       QStringLiteral("upgrade address: \"http://dl.example.com/new.exe\\r\\n\": "
                                      "opened in the browser as "
                                      "\"http://dl.example.com/new.exe\""),
                       QStringLiteral("end: the program ends at once; ") + kSkipped}
        << false;
    // Reported apart from the empty value, with the blank characters quoted, so that an operator
    // can see that something was typed between the tags.
    QTest::newRow("upgrade address of white space")
        << QStringLiteral("[ok][banben]20180101[banben][shengji] \t[shengji]")
        << QStringList{kMarker,
                       QStringLiteral("version: \"20180101\" reads as 20180101, greater than "
                                      "20170826: upgrade forced"),
                       kUpgradeBox,
                       QStringLiteral("upgrade address: \" \\t\": white space alone: nothing is "
                                      "opened"),
                       QStringLiteral("end: the program ends at once; ") + kSkipped}
        << false;
    // The one newer version that gives a "stop:" and not an "end:" line, because the program keeps
    // running. The announcement after it must not appear, since the start-up goes no further.
    QTest::newRow("upgrade without address")
        << QStringLiteral("[ok][banben]20180101[banben][wz1]不会显示[wz1]")
        << QStringList{kMarker,
                       QStringLiteral("version: \"20180101\" reads as 20180101, greater than "
                                      "20170826: upgrade forced"),
                       kUpgradeBox,
                       QStringLiteral("stop: a newer version and no [shengji] tag: nothing is "
                                      "opened and the program keeps running, but the start-up "
                                      "stops here; ") +
                           kSkipped}
        << false;
    // The announcement before the buttons has been shown by the time button 1 stops the start-up.
    // Button 2 has a good value that must not be reported, which shows that the buttons are taken
    // in order.
    QTest::newRow("empty link value")
        << QStringLiteral("[ok][wz1]一[wz1][n1][n1][n2]二[*]https://example.com/[n2]")
        << QStringList{kMarker, QStringLiteral("announcement 1: \"一\" shown"),
                       QStringLiteral("stop: link button 1 has an empty [n1] value and stays as it "
                                      "was; the start-up stops here; ") +
                           kSkipped}
        << false;
    // The caption is set before the separator is missed, so button 2 gets its whole value as
    // caption and the stop comes only afterwards. Button 1 is complete by then and keeps its two
    // lines.
    QTest::newRow("link value without separator")
        << QStringLiteral("[ok][n1]客服[*]https://example.com/[n1][n2]官网 https://qq.com/[n2]")
        << QStringList{kMarker, QStringLiteral("link button 1 caption: \"客服\""),
                       QStringLiteral("link button 1 address: \"https://example.com/\": a click "
                                      "opens it in the browser"),
                       QStringLiteral("link button 2 caption: \"官网 https://qq.com/\""),
                       QStringLiteral("stop: link button 2's [n2] value has no \"[*]\", so its "
                                      "address stays as it was; the start-up stops here; ") +
                           kSkipped}
        << false;
    // The marker is matched with regard to case. This stop is the only line: without the marker
    // the reply does not count as a document, so the title is not looked at.
    QTest::newRow("marker in other case")
        << QStringLiteral("[OK][biaoti]标题[biaoti]")
        << QStringList{QStringLiteral("stop: no [ok] marker: the server link counts this reply as "
                                      "no answer, tries the other attempts, and applies nothing "
                                      "of it")}
        << false;
    // The value is split at each "[*]": the first part is the caption, the second the address, and
    // the third is dropped even though it would be a good address. A refused address does not stop
    // the start-up, so the document counts as applied.
    QTest::newRow("third part dropped, address refused")
        << QStringLiteral("[ok][n2]看看[*]javascript:alert(1)[*]https://example.com/[n2]")
        << QStringList{kMarker, QStringLiteral("link button 2 caption: \"看看\""),
                       QStringLiteral("link button 2 address: \"javascript:alert(1)\": refused, "
                                      "not an http:// or https:// web address; a click opens "
                                      "nothing and a box \"出现错误，未能打开下载页面\" titled "
                                      "\"提示\" says so"),
                       kApplied}
        << true;
    QTest::newRow("hand-typed link addresses")
        << QStringLiteral(
               "[ok][n1]下载[*]www.example.com/新版 下载[n1]"
               "[n2]查询[*] http://x/?a=1|2&y={1}\r\n[n2]")
        << QStringList{kMarker,
                       QStringLiteral("link button 1 caption: \"下载\""),
                       QStringLiteral("link button 1 address: \"www.example.com/新版 下载\": a "
                                      "click opens it in the browser as \"http://www.example.com/"
                                      "%E6%96%B0%E7%89%88%20%E4%B8%8B%E8%BD%BD\""),
                       QStringLiteral("link button 2 caption: \"查询\""),
                       QStringLiteral("link button 2 address: \" http://x/?a=1|2&y={1}\\r\\n\": "
                                      "a click opens it in the browser as "
                                      "\"http://x/?a=1%7C2&y=%7B1%7D\""),
                       kApplied}
        << true;
    // The scheme is recognised in capitals and written in small letters in the result, the line
    // break at the end is dropped, and Chinese text is percent-encoded. Some expected literals are
    // cut inside an encoded character, as between %9C and %8D; joined, they are one address.
    QTest::newRow("mail and QQ link addresses")
        << QStringLiteral(
               "[ok][n1]联系客服QQ[*]tencent://message/?uin=123456&Site=客服&Menu=yes[n1]"
               "[n2]客服邮箱[*]MAILTO:kefu@example.com?subject=咨询\r\n[n2]")
        << QStringList{kMarker,
                       QStringLiteral("link button 1 caption: \"联系客服QQ\""),
                       QStringLiteral("link button 1 address: \"tencent://message/?uin=123456&"
                                      "Site=客服&Menu=yes\": a QQ address: a click opens it in "
                                      "QQ as \"tencent://message/?uin=123456&Site=%E5%AE%A2%E6%9C"
                                      "%8D&Menu=yes\""),
                       QStringLiteral("link button 2 caption: \"客服邮箱\""),
                       QStringLiteral("link button 2 address: \"MAILTO:kefu@example.com?subject="
                                      "咨询\\r\\n\": a mail address: a click opens it in the mail "
                                      "program as \"mailto:kefu@example.com?subject=%E5%92%A8%E8"
                                      "%AF%A2\""),
                       kApplied}
        << true;
    // Both schemes are accepted ones, but what follows is out of form: a uin without digits, and
    // no recipient. Each refusal names its reason, and the second button is still handled after
    // the first is refused.
    QTest::newRow("mail and QQ addresses out of form")
        << QStringLiteral("[ok][n1]QQ[*]tencent://message/?uin=abc[n1][n2]邮件[*]mailto:[n2]")
        << QStringList{kMarker,
                       QStringLiteral("link button 1 caption: \"QQ\""),
                       QStringLiteral("link button 1 address: \"tencent://message/?uin=abc\": "
                                      "refused as a QQ address: a uin that is not a QQ number of "
                                      "5 to 11 digits; a click opens nothing and a box "
                                      "\"出现错误，未能打开下载页面\" titled \"提示\" says so"),
                       QStringLiteral("link button 2 caption: \"邮件\""),
                       QStringLiteral("link button 2 address: \"mailto:\": refused as a mail "
                                      "address: no recipient; a click opens nothing and a box "
                                      "\"出现错误，未能打开下载页面\" titled \"提示\" says so"),
                       kApplied}
        << true;
    // Three borderline values: a version equal to 20170826 is not newer, an empty announcement is
    // still shown as an empty line, and a link value with a separator but nothing after it is
    // complete. The last differs from an entirely empty link value, which stops the start-up.
    QTest::newRow("empty address, empty announcement, equal version")
        << QStringLiteral("[ok][banben]20170826[banben][wz3][wz3][n1]空[*][n1]")
        << QStringList{kMarker,
                       QStringLiteral("version: \"20170826\" reads as 20170826, not greater than "
                                      "20170826: no upgrade"),
                       QStringLiteral("announcement 3: \"\" shown"),
                       QStringLiteral("link button 1 caption: \"空\""),
                       QStringLiteral("link button 1 address: empty: a click opens nothing"),
                       kApplied}
        << true;
    // The version "v2" reads as 0 and not as 2, so a mistyped version never forces an upgrade in
    // this row. Empty title and notice values change nothing but still get their own lines, unlike
    // absent tags.
    QTest::newRow("empty title and notice, version not a number")
        << QStringLiteral("[ok][biaoti][biaoti][banben]v2[banben][news][news]")
        << QStringList{kMarker, QStringLiteral("title: empty value, the title stays"),
                       QStringLiteral("version: \"v2\" reads as 0, not greater than 20170826: no "
                                      "upgrade"),
                       QStringLiteral("notice: empty value, no box"), kApplied}
        << true;
    // The single [biaoti] takes the rest of the document as its value, the [wz1] tags included.
    // That does not use the text up: [wz1] is looked for in the document on its own, so its value
    // is shown as well.
    QTest::newRow("lone title takes the rest")
        << QStringLiteral("[ok]\n[biaoti]标题\n[wz1]行[wz1]")
        << QStringList{kMarker,
                       QStringLiteral("title: \"标题\\n[wz1]行[wz1]\" becomes the window title"),
                       QStringLiteral("announcement 1: \"行\" shown"), kApplied}
        << true;
}

void DocumentCheckTest::steps() {
    QFETCH(QString, document);
    QFETCH(QStringList, expected);
    QFETCH(bool, applied);
    // Catches a demo file that could not be read, since demoDocument() reports that only by an
    // empty string.
    QVERIFY(!document.isEmpty());
    // The second argument is the reply's size, which the check holds against the client's limit.
    // The length given here counts UTF-16 units and not bytes; for documents this short the
    // difference does not matter.
    const DocumentCheck check = client::checkDocument(document, document.size());
    QCOMPARE(presentSteps(check.lines), expected);
    // Reduced to a bool because the column is one: a row with false accepts any outcome other than
    // Applied, and its expected lines tell which kind it was.
    QCOMPARE(check.outcome == DocumentCheck::Outcome::Applied, applied);
}

// Compares the lines unfiltered, so it fixes both the wording for each absent tag and the order of
// the check. A bare marker is a complete document: absent tags do not stop the start-up. The 4 is
// the size of "[ok]".
void DocumentCheckTest::absentTagsAreReported() {
    const DocumentCheck check = client::checkDocument(QStringLiteral("[ok]"), 4);
    const QStringList expected{
        kMarker,
        QStringLiteral("title: no [biaoti] tag, the title stays"),
        QStringLiteral("version: no [banben] tag, no upgrade"),
        QStringLiteral("notice: no [news] tag, no box"),
        QStringLiteral("announcement 1: no [wz1] tag, the line stays hidden"),
        QStringLiteral("announcement 2: no [wz2] tag, the line stays hidden"),
        QStringLiteral("announcement 3: no [wz3] tag, the line stays hidden"),
        QStringLiteral("announcement 4: no [wz4] tag, the line stays hidden"),
        QStringLiteral("announcement 5: no [wz5] tag, the line stays hidden"),
        QStringLiteral("link button 1: no [n1] tag, the button keeps its caption and address"),
        QStringLiteral("link button 2: no [n2] tag, the button keeps its caption and address"),
        kApplied,
    };
    QCOMPARE(check.lines, expected);
    QCOMPARE(check.outcome, DocumentCheck::Outcome::Applied);
}

// The size is an argument of its own, so a three-step check of the limit needs no document of that
// size. Exactly the limit is accepted and one byte more is not.
void DocumentCheckTest::oversizeReplyStops() {
    const qint64 limit = platform::HttpLimits{}.maxBodyBytes;
    const QString document = QStringLiteral("[ok]");
    QCOMPARE(client::checkDocument(document, limit).outcome, DocumentCheck::Outcome::Applied);
    const DocumentCheck over = client::checkDocument(document, limit + 1);
    QCOMPARE(over.outcome, DocumentCheck::Outcome::Stopped);
    // A single line: the [ok] in the document is not even reported, because the size is judged
    // first.
    QCOMPARE(over.lines.size(), 1);
    QVERIFY2(over.lines.first().startsWith(QLatin1String("stop: more than 16777216 bytes")),
             qPrintable(over.lines.first()));
}

// The expected column includes the surrounding quotation marks. Escapes are written the way they
// appear in the output, so each backslash is doubled once more for C++.
void DocumentCheckTest::quoting_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain Chinese")
        << QStringLiteral("关键词 登记") << QStringLiteral("\"关键词 登记\"");
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb\tc")
                                 << QStringLiteral("\"a\\r\\nb\\tc\"");
    QTest::newRow("quote and backslash")
        << QStringLiteral("say \"hi\" C:\\x") << QStringLiteral("\"say \\\"hi\\\" C:\\\\x\"");
    QTest::newRow("terminal escape")
        << QStringLiteral("\x1b[2J") << QStringLiteral("\"\\u001b[2J\"");
    // Built from QChar values so that the zero is a real character of the string and not the end
    // of a literal.
    QTest::newRow("zero and delete")
        << QString(QChar(0)) + QChar(0x7F) << QStringLiteral("\"\\u0000\\u007f\"");
    // These three characters can also break a line, which would spread one reported step over two.
    QTest::newRow("next line and separators")
        << QString(QChar(0x85)) + QChar(0x2028) + QChar(0x2029)
        << QStringLiteral("\"\\u0085\\u2028\\u2029\"");
    // Shown raw, the override U+202E would make the text after it read from right to left, so that
    // "exe.txt" would look like "txt.exe".
    QTest::newRow("direction overrides")
        << QString(QChar(0x202E)) + QStringLiteral("exe.txt") + QChar(0x2066)
        << QStringLiteral("\"\\u202eexe.txt\\u2066\"");
    // A character beyond 16 bits takes two UTF-16 units. Both are in the surrogate range, but
    // together they are valid text and stay unescaped; the next row has one unit without its
    // partner, which is escaped.
    QTest::newRow("pair of surrogates stands")
        << QString::fromUtf16(u"\U0001F600") << QString::fromUtf16(u"\"\U0001F600\"");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QStringLiteral("\"\\ud800\"");
}

void DocumentCheckTest::quoting() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(client::quoted(value), expected);
}

// Status 0 stands for a document applied whole, 1 for one at which the start-up stops or the
// program ends. Only the last output line is compared, as steps() covers the others.
void DocumentCheckTest::program_data() {
    QTest::addColumn<QByteArray>("fileBytes");  // written to a file, unless passed on stdin
    QTest::addColumn<bool>("onStdin");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("lastLine");

    // These runs pass no deployment file, and the client then reads the document as GBK, so the
    // rows with Chinese text are encoded that way.
    const AnsiCodec gbk("GBK");
    QTest::newRow("demo document in GBK") << gbk.encode(demoDocument()) << false << 0 << kApplied;
    QTest::newRow("forced upgrade on stdin")
        << gbk.encode(
               QStringLiteral("[ok][banben]20170827[banben][shengji]http://a.example/[shengji]"))
        << true << 1 << QStringLiteral("end: the program ends at once; ") + kSkipped;
    QTest::newRow("link without separator")
        << gbk.encode(QStringLiteral("[ok][n1]客服[n1]")) << false << 1
        << QStringLiteral(
               "stop: link button 1's [n1] value has no \"[*]\", so its address stays "
               "as it was; the start-up stops here; ") +
               kSkipped;
    QTest::newRow("no marker") << QByteArray("[biaoti]x[biaoti]") << true << 1
                               << QStringLiteral(
                                      "stop: no [ok] marker: the server link counts "
                                      "this reply as no answer, tries the other "
                                      "attempts, and applies nothing of it");
    // The marker's four bytes come on top of a full limit of spaces, which makes the file four
    // bytes too long. The message has the limit written out, so a changed limit in HttpLimits
    // fails this row as well.
    QTest::newRow("over the reply limit")
        << QByteArray("[ok]") + QByteArray(platform::HttpLimits{}.maxBodyBytes, ' ') << false << 1
        << QStringLiteral(
               "stop: more than 16777216 bytes, the most a client takes in one "
               "reply: the server link counts it as no answer");
    // Bytes that do not decode are no reason to stop: the title is still taken and the status is
    // 0.
    QTest::newRow("invalid GBK bytes shown as replacement")
        << QByteArray("[ok][biaoti]\xff\xfe[biaoti]") << false << 0 << kApplied;
}

void DocumentCheckTest::program() {
    QFETCH(QByteArray, fileBytes);
    QFETCH(bool, onStdin);
    QFETCH(int, exitCode);
    QFETCH(QString, lastLine);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList arguments{QStringLiteral("--check-document")};
    if (onStdin) {
        arguments << QStringLiteral("-");
    } else {
        QFile file(dir.filePath(QStringLiteral("list.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileBytes);
        // Closing writes out what QFile still buffers, so the client started below finds the
        // complete file.
        file.close();
        arguments << file.fileName();
    }
    const Run run = runCheck(arguments, onStdin ? fileBytes : QByteArray());
    QCOMPARE(run.exitCode, exitCode);
    // Stops and forced upgrades are results of the check and belong on standard output; standard
    // error has to stay empty even with status 1.
    QCOMPARE(run.err, QString());
    QVERIFY(run.out.endsWith(QLatin1Char('\n')));
    // The final line break is cut off first; otherwise the split would end with an empty string,
    // and last() would return that instead of the last step.
    const QStringList lines = run.out.chopped(1).split(QLatin1Char('\n'));
    QCOMPARE(lines.last(), lastLine);
}

void DocumentCheckTest::programAgreesWithTheCheck() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The demo content is kept in UTF-8; a deployment in that code page reads it as it is.
    const QString deployment = dir.filePath(QStringLiteral("deployment.ini"));
    QFile file(deployment);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[deployment]\ncode_page = UTF-8\n");
    file.close();
    const Run run =
        runCheck({QStringLiteral("--deployment"), deployment, QStringLiteral("--check-document"),
                  QStringLiteral(KC_STUB_DEMO_DIR "/list.txt")});
    QCOMPARE(run.exitCode, 0);
    // The whole output is compared, so a line too many, one in another order or a missing final
    // line break also fails.
    QCOMPARE(run.out, demoSteps().join(QLatin1Char('\n')) + QLatin1Char('\n'));

    // A file that cannot be read: one line on standard error, nothing on standard output.
    for (const QString& path : {dir.filePath(QStringLiteral("missing.txt")), dir.path()}) {
        // The loop covers a path that does not exist and a path that is a directory. Both give
        // status 2, which keeps an unreadable file apart from a document that stops with status 1.
        const Run unreadable = runCheck({QStringLiteral("--check-document"), path});
        QCOMPARE(unreadable.exitCode, 2);
        QCOMPARE(unreadable.out, QString());
        QCOMPARE(unreadable.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(
            unreadable.err.startsWith(QLatin1String("keyword-client: cannot read the document ")),
            qPrintable(unreadable.err));
    }
    // A bad command line or deployment is refused before any document is read.
    QCOMPARE(runCheck({QStringLiteral("--check-document")}).exitCode, 2);
    // The option given twice is refused; neither of the two values is picked.
    QCOMPARE(runCheck({QStringLiteral("--check-document=a"), QStringLiteral("--check-document=b")})
                 .exitCode,
             2);
    // The "-" and the empty input are in order by themselves, so status 2 can come only from the
    // deployment file that does not exist.
    QCOMPARE(runCheck({QStringLiteral("--deployment"), dir.filePath(QStringLiteral("none.ini")),
                       QStringLiteral("--check-document"), QStringLiteral("-")})
                 .exitCode,
             2);
}

// This process needs no window system, as it calls library functions and starts the client
// separately. The moc file has to be included below because the class with Q_OBJECT is defined in
// a source file.
QTEST_GUILESS_MAIN(DocumentCheckTest)
#include "documentcheck_test.moc"
