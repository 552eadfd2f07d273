/*
 * Applies configuration documents to the window of a ClientFixture and compares its title, message
 * boxes, announcement lines, link buttons and opened addresses with expected values. Every test
 * but the last goes through apply(), which turns a raised Failure or an early end of the program
 * into an Applied value. The last test runs the whole start-up against a local StubService that
 * serves the document as list.txt. The expectations fix one order of work, whatever the order in
 * the document: title, version, notice, announcement lines, link buttons. A stop at one stage must
 * leave the earlier results in place and the later controls untouched. Every test builds a new
 * fixture, so no window state passes from one row to the next.
 */
#include "client/deployment.h"
#include "client/serverlink.h"
#include "platform/failure.h"
#include "support/clientfixture.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <optional>

// Applying the configuration document "list.txt" to the real main window: the title, the
// forced upgrade, the notice, the announcement lines and the link buttons, the failures
// that stop the start, and what stays applied when they do.
class ConfigApplyTest : public QObject {
    Q_OBJECT

private slots:
    void appliesTheExampleDocument();
    // Qt Test finds the rows of a slot by its name plus "_data", so the two names must change
    // together.
    void title_data();
    void title();
    void versionDecidesTheUpgrade_data();
    void versionDecidesTheUpgrade();
    void forcedUpgrade_data();
    void forcedUpgrade();
    void notice_data();
    void notice();
    void noticeComesBeforeTheAnnouncements();
    void announcements_data();
    void announcements();
    void linkButtons_data();
    void linkButtons();
    void aLoneTagRunsToTheEnd_data();
    void aLoneTagRunsToTheEnd();
    void aDocumentFailureEndsTheStartSilently_data();
    void aDocumentFailureEndsTheStartSilently();
};

namespace {

using 联网_采集_登记_共享模块::apply_server_config;

// The title the window has before a document is applied, and the one expected wherever a document
// gives no usable title.
const QString kDesignTitle = QStringLiteral("暮雪心笺");
// Box texts are compared whole, so a new wording in the client has to be repeated here.
const QString kUpgradeText = QStringLiteral("本软件已经升级，请下载新版后使用");
const QString kUpgradeTitle = QStringLiteral("升级提示");
// The two kinds of box are told apart by title: this one belongs to the [news] value, the one
// above to the forced upgrade.
const QString kNoticeTitle = QStringLiteral("温馨提示");
const QString kUpgradeAddress = QStringLiteral("http://127.0.0.1/xiazai/keyword-client.exe");

// The number comes from the build defaults, so the expected caption follows a change of that
// setting.
QString designCaptionOfButton0() {
    return QStringLiteral("联系客服QQ") + client::Deployment::buildDefaults().support_qq_number;
}

QString designCaptionOfButton1() {
    return QStringLiteral("官网查看更多成功案例");
}

// What applying a document came to.
struct Applied {
    bool ended = false;             // the program was ended at once
    // Stays empty when the call returns normally, which lets a test tell "returned", "raised" and
    // "ended" apart.
    std::optional<qint32> failure;  // the number of the failure raised, if one was
};

// Runs the document through apply_server_config and reports all three outcomes as data, so the
// calling test can go on to check what the window looks like afterwards.
Applied apply(ClientFixture& client, const QString& document) {
    Applied applied;
    // The result is inverted: runUntilEnded gives false when the program was ended. A document
    // with version 20170827 and an address comes back with ended set, one with 20170826 does not.
    applied.ended = !client.runUntilEnded([&] {
        // The failure is caught inside the callable, so the run still completes and ended stays
        // false. Caught outside, the assignment to ended would be skipped.
        try {
            apply_server_config(client.window(), document);
        } catch (const Failure& failure) {
            applied.failure = failure.number();
        }
    });
    return applied;
}

// An empty list means no box appeared, so comparing the list also checks the number of boxes and
// their order.
QStringList boxTitles(ClientFixture& client) {
    QStringList titles;
    for (const ModalWatcher::Shown& box : client.boxes().shown()) {
        titles.append(box.title);
    }
    return titles;
}

QStringList boxTexts(ClientFixture& client) {
    QStringList texts;
    for (const ModalWatcher::Shown& box : client.boxes().shown()) {
        texts.append(box.text);
    }
    return texts;
}

// Gives true when no box was shown, so callers also compare the titles or texts. The format
// matters because Qt's automatic format would render a text such as "<b>x</b>" as rich text.
bool allBoxesArePlainText(ClientFixture& client) {
    for (const ModalWatcher::Shown& box : client.boxes().shown()) {
        if (box.format != Qt::PlainText) {
            return false;
        }
    }
    return true;
}

// toString() gives the readable form of a URL, which can decode percent escapes. The addresses
// opened in these tests contain none, so they compare equal to the text in the document.
QStringList openedAddresses(const ClientFixture& client) {
    QStringList addresses;
    for (const QUrl& url : client.opened()) {
        addresses.append(url.toString());
    }
    return addresses;
}

}  // namespace

// Covers the stages together in one document that neither ends the program nor raises, then checks
// that the controls without a tag kept their design state.
void ConfigApplyTest::appliesTheExampleDocument() {
    ClientFixture client;
    Fmain& window = client.window();
    // Version 20170826 equals the client's own and forces nothing. With a greater one the run
    // would stop at the upgrade, before the notice, the lines and the link.
    const QString document = QStringLiteral(
        "[ok][biaoti]关键词登记[biaoti][banben]20170826[banben]"
        "[news]今晚十点维护，请稍后提交[news][wz1]第一条公告[wz1][wz2]第二条公告[wz2]"
        "[n1]联系客服[*]http://127.0.0.1/kefu.html[n1]");

    const Applied applied = apply(client, document);

    QVERIFY(!applied.ended);
    QVERIFY(!applied.failure);
    QCOMPARE(windows::title(&window), QStringLiteral("关键词登记"));
    QCOMPARE(boxTitles(client), QStringList{kNoticeTitle});
    QCOMPARE(boxTexts(client), QStringList{QStringLiteral("今晚十点维护，请稍后提交")});
    QCOMPARE(windows::caption(window.L_ding_ad(0)), QStringLiteral("第一条公告"));
    QCOMPARE(windows::caption(window.L_ding_ad(1)), QStringLiteral("第二条公告"));
    // isVisible() is true for a child only while its parents are shown too, so this also needs the
    // window itself to be on screen.
    QVERIFY(window.L_ding_ad(0)->isVisible());
    QVERIFY(window.L_ding_ad(1)->isVisible());
    for (qint16 i = 2; i <= 4; ++i) {
        QVERIFY(!window.L_ding_ad(i)->isVisible());
        QCOMPARE(windows::caption(window.L_ding_ad(i)), QStringLiteral("."));
    }
    QCOMPARE(windows::caption(window.C_zdy(0)), QStringLiteral("联系客服"));
    QCOMPARE(windows::tag(window.C_zdy(0)), QStringLiteral("http://127.0.0.1/kefu.html"));
    // There is no [n2] in the document, so the second button keeps its design caption and an empty
    // tag.
    QCOMPARE(windows::caption(window.C_zdy(1)), designCaptionOfButton1());
    QCOMPARE(windows::tag(window.C_zdy(1)), QString());
    // Applying a link stores its address in the button's tag; nothing may be opened before the
    // click below.
    QVERIFY(client.opened().isEmpty());

    // The address is the one the button's click opens.
    emit window.C_zdy_Click(0);
    QCOMPARE(openedAddresses(client), QStringList{QStringLiteral("http://127.0.0.1/kefu.html")});
}

void ConfigApplyTest::title_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("title");

    QTest::newRow("from the document")
        << QStringLiteral("[ok][biaoti]关键词登记[biaoti]") << QStringLiteral("关键词登记");
    // Two copies side by side give a value that is present but empty, and it is treated like a
    // missing one. An empty announcement line, by contrast, is applied.
    QTest::newRow("an empty value keeps the design title")
        << QStringLiteral("[ok][biaoti][biaoti]") << kDesignTitle;
    QTest::newRow("no tag keeps the design title") << QStringLiteral("[ok]") << kDesignTitle;
    // Tags are matched letter for letter, so the design title stays.
    QTest::newRow("a tag in other letter case is no title tag")
        << QStringLiteral("[ok][BIAOTI]关键词登记[BIAOTI]") << kDesignTitle;
    QTest::newRow("blanks are a title, untrimmed")
        << QStringLiteral("[ok][biaoti] 关键词 登记 [biaoti]") << QStringLiteral(" 关键词 登记 ");
    QTest::newRow("line breaks stay") << QStringLiteral("[ok][biaoti]第一行\r\n第二行[biaoti]")
                                      << QStringLiteral("第一行\r\n第二行");
    QTest::newRow("markup stays text")
        << QStringLiteral("[ok][biaoti]<b>x</b>[biaoti]") << QStringLiteral("<b>x</b>");
    // The separator has a meaning in link values alone; in a title it is ordinary text.
    QTest::newRow("a separator stays text")
        << QStringLiteral("[ok][biaoti]登记[*]中心[biaoti]") << QStringLiteral("登记[*]中心");
    // Tags are found by searching the text, not by nesting, so a title inside an announcement
    // still counts.
    QTest::newRow("found inside another tag's value")
        << QStringLiteral("[ok][wz1]公告[biaoti]内标题[biaoti][wz1]") << QStringLiteral("内标题");
}

void ConfigApplyTest::title() {
    QFETCH(QString, document);
    QFETCH(QString, title);

    ClientFixture client;
    // Fixes the starting point, so that rows expecting the design title show it was left alone.
    QCOMPARE(windows::title(&client.window()), kDesignTitle);
    const Applied applied = apply(client, document);
    QVERIFY(!applied.ended);
    QVERIFY(!applied.failure);
    QCOMPARE(windows::title(&client.window()), title);
}

// The client's own version is 20170826, and an upgrade is forced when the number read from the
// document is strictly greater.
void ConfigApplyTest::versionDecidesTheUpgrade_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("upgrade");

    QTest::newRow("equal to this client") << QStringLiteral("20170826") << false;
    QTest::newRow("one greater") << QStringLiteral("20170827") << true;
    QTest::newRow("one less") << QStringLiteral("20170825") << false;
    // The fraction counts: 20170826.5 is greater than 20170826, while a conversion to a whole
    // number would make them equal.
    QTest::newRow("half a step greater") << QStringLiteral("20170826.5") << true;
    // 2.0170827 times ten to the seventh is 20170827, one above the client's version.
    QTest::newRow("greater in exponent form") << QStringLiteral("2.0170827e7") << true;
    // Blanks, tabs and line feeds are skipped even between digits, so this reads as 20170827.
    QTest::newRow("greater with blanks and line feeds inside")
        << QStringLiteral("\n2017 08\t27\n") << true;
    // Reading stops at the letter and keeps the digits before it.
    QTest::newRow("greater, then a letter") << QStringLiteral("20170827b") << true;
    // Unlike a line feed, a carriage return stops reading, which leaves 2017, far below 20170826.
    QTest::newRow("a carriage return cuts it short") << QStringLiteral("2017\r0827") << false;
    QTest::newRow("negative") << QStringLiteral("-20170827") << false;
    // Text that does not start with a number reads as 0, so this row and the two after it can
    // never force an upgrade.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("not a number") << QStringLiteral("新版本") << false;
    QTest::newRow("a letter first") << QStringLiteral("v20170827") << false;
}

void ConfigApplyTest::versionDecidesTheUpgrade() {
    QFETCH(QString, version);
    QFETCH(bool, upgrade);

    ClientFixture client;
    Fmain& window = client.window();
    // The address is present in every row, so a greater version ends the program. Without it the
    // upgrade would raise failure 9, which forcedUpgrade() covers.
    const QString document = QStringLiteral("[ok][biaoti]新标题[biaoti][banben]") + version +
                             QStringLiteral("[banben][shengji]") + kUpgradeAddress +
                             QStringLiteral("[shengji][news]通知[news][wz1]公告[wz1]");

    const Applied applied = apply(client, document);

    QVERIFY(!applied.failure);
    QCOMPARE(applied.ended, upgrade);
    // The title comes before the version and stays either way.
    QCOMPARE(windows::title(&window), QStringLiteral("新标题"));
    // The upgrade box has to be the only one: the notice in the same document belongs to a later
    // stage that is not reached.
    if (upgrade) {
        QCOMPARE(boxTitles(client), QStringList{kUpgradeTitle});
        QCOMPARE(boxTexts(client), QStringList{kUpgradeText});
        QCOMPARE(openedAddresses(client), QStringList{kUpgradeAddress});
        QVERIFY(!window.L_ding_ad(0)->isVisible());
    } else {
        QCOMPARE(boxTitles(client), QStringList{kNoticeTitle});
        QVERIFY(client.opened().isEmpty());
        QVERIFY(window.L_ding_ad(0)->isVisible());
    }
}

// The rows differ in the address alone. They separate an empty address, which still ends the
// program, from a missing one, which raises failure 9.
void ConfigApplyTest::forcedUpgrade_data() {
    QTest::addColumn<QString>("addressPart");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<int>("failure");  // 0: none

    QTest::newRow("with an address")
        << QStringLiteral("[shengji]") + kUpgradeAddress + QStringLiteral("[shengji]")
        << QStringList{kUpgradeAddress} << true << 0;
    // A tag without a second copy takes the rest of the document as its value. This works here
    // because forcedUpgrade() puts the address part last.
    QTest::newRow("a lone address tag at the end") << QStringLiteral("[shengji]") + kUpgradeAddress
                                                   << QStringList{kUpgradeAddress} << true << 0;
    QTest::newRow("an empty address opens nothing and still ends")
        << QStringLiteral("[shengji][shengji]") << QStringList() << true << 0;
    // The upgrade box is still expected in this row, so the failure comes after the box was shown.
    QTest::newRow("no address tag raises instead of ending")
        << QString() << QStringList() << false << 9;
    QTest::newRow("an address tag in other letter case is none")
        << QStringLiteral("[SHENGJI]") + kUpgradeAddress + QStringLiteral("[SHENGJI]")
        << QStringList() << false << 9;
}

void ConfigApplyTest::forcedUpgrade() {
    QFETCH(QString, addressPart);
    QFETCH(QStringList, opened);
    QFETCH(bool, ended);
    QFETCH(int, failure);

    ClientFixture client;
    Fmain& window = client.window();
    // Starts at -1 so that a box that never appeared cannot pass for "nothing opened yet", which
    // is 0.
    qsizetype openedWhileTheBoxShowed = -1;
    client.boxes().onShown(
        [&](const ModalWatcher::Shown&) { openedWhileTheBoxShowed = client.opened().size(); });
    // The notice, the line and the link stand before the version in the text, yet none of them may
    // take effect. This shows that the order of stages is fixed and does not follow the document.
    const QString document = QStringLiteral(
                                 "[ok][news]通知[news][wz1]公告[wz1]"
                                 "[n1]新客服[*]http://127.0.0.1/kf[n1][banben]20170827[banben]") +
                             addressPart;

    const Applied applied = apply(client, document);

    QCOMPARE(applied.ended, ended);
    // A missing failure is compared as 0, the value the table uses for "none".
    QCOMPARE(applied.failure.value_or(0), failure);
    QCOMPARE(boxTitles(client), QStringList{kUpgradeTitle});
    QCOMPARE(boxTexts(client), QStringList{kUpgradeText});
    QVERIFY(allBoxesArePlainText(client));
    // The address may be opened only after the user has closed the box, so the count taken while
    // it was up must be 0.
    QCOMPARE(openedWhileTheBoxShowed, 0);
    QCOMPARE(openedAddresses(client), opened);
    // Nothing after the version is applied: no notice, no announcement, no link.
    QVERIFY(!window.L_ding_ad(0)->isVisible());
    // The document has a complete [n1] value, so an unchanged caption and tag show that the link
    // stage was not reached.
    QCOMPARE(windows::caption(window.C_zdy(0)), designCaptionOfButton0());
    QCOMPARE(windows::tag(window.C_zdy(0)), QString());
}

// The second column holds the texts of the expected boxes; an empty list stands for no box.
void ConfigApplyTest::notice_data() {
    QTest::addColumn<QString>("noticePart");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("a notice") << QStringLiteral("[news]今晚十点维护，请稍后提交[news]")
                              << QStringList{QStringLiteral("今晚十点维护，请稍后提交")};
    QTest::newRow("an empty notice shows no box")
        << QStringLiteral("[news][news]") << QStringList();
    QTest::newRow("no notice tag") << QString() << QStringList();
    QTest::newRow("a notice tag in other letter case")
        << QStringLiteral("[News]维护[News]") << QStringList();
    // Emptiness is decided without trimming, so two blanks are enough to show a box.
    QTest::newRow("blanks are a notice")
        << QStringLiteral("[news]  [news]") << QStringList{QStringLiteral("  ")};
    QTest::newRow("line breaks stay") << QStringLiteral("[news]第一行\r\n第二行\n[news]")
                                      << QStringList{QStringLiteral("第一行\r\n第二行\n")};
    // The text must reach the box as written, and notice() also checks that the box uses the plain
    // text format, so the tags are displayed and not interpreted.
    QTest::newRow("markup stays text")
        << QStringLiteral("[news]<b>维护</b><br>请稍后<a href=\"http://a/\">提交</a>[news]")
        << QStringList{QStringLiteral("<b>维护</b><br>请稍后<a href=\"http://a/\">提交</a>")};
}

void ConfigApplyTest::notice() {
    QFETCH(QString, noticePart);
    QFETCH(QStringList, texts);

    ClientFixture client;
    const Applied applied = apply(client, QStringLiteral("[ok]") + noticePart);

    QVERIFY(!applied.ended);
    QVERIFY(!applied.failure);
    QCOMPARE(boxTexts(client), texts);
    // One notice title is expected for each expected text, so rows without a box compare two empty
    // lists.
    QStringList titles;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        titles.append(kNoticeTitle);
    }
    QCOMPARE(boxTitles(client), titles);
    QVERIFY(allBoxesArePlainText(client));
}

// Samples the window from inside the box callback, while the notice is open, and again after the
// call has returned. The difference shows which stages lie on either side of the notice.
void ConfigApplyTest::noticeComesBeforeTheAnnouncements() {
    ClientFixture client;
    Fmain& window = client.window();
    // Starts with the opposite of the expected value, so the check below fails if the callback
    // never ran.
    bool lineShownMeanwhile = true;
    QString lineCaptionMeanwhile;
    QString buttonCaptionMeanwhile;
    QString titleMeanwhile;
    client.boxes().onShown([&](const ModalWatcher::Shown&) {
        lineShownMeanwhile = window.L_ding_ad(0)->isVisible();
        lineCaptionMeanwhile = windows::caption(window.L_ding_ad(0));
        buttonCaptionMeanwhile = windows::caption(window.C_zdy(0));
        titleMeanwhile = windows::title(&window);
    });

    // The document is written against the order of work: the title comes last in the text but must
    // be set first, and the line and link come first but must wait until the notice is closed.
    const Applied applied =
        apply(client, QStringLiteral("[ok][wz1]公告[wz1][n1]新客服[*]http://127.0.0.1/kf[n1]"
                                     "[news]通知[news][biaoti]新标题[biaoti]"));

    QVERIFY(!applied.ended);
    QVERIFY(!applied.failure);
    QCOMPARE(boxTitles(client), QStringList{kNoticeTitle});
    // While the notice is up, the title is set and the lines and links are not.
    QCOMPARE(titleMeanwhile, QStringLiteral("新标题"));
    QVERIFY(!lineShownMeanwhile);
    QCOMPARE(lineCaptionMeanwhile, QStringLiteral("."));
    QCOMPARE(buttonCaptionMeanwhile, designCaptionOfButton0());
    // Once it is closed, they are.
    QVERIFY(window.L_ding_ad(0)->isVisible());
    QCOMPARE(windows::caption(window.L_ding_ad(0)), QStringLiteral("公告"));
    QCOMPARE(windows::caption(window.C_zdy(0)), QStringLiteral("新客服"));
}

// Entry i of the captions and character i of the last column describe L_ding_ad(i), which is
// filled from the tag numbered i + 1.
void ConfigApplyTest::announcements_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("shown");  // one character per line: 1 shown, 0 hidden

    // The design caption of a line, kept for as long as its tag is missing.
    const QString dot = QStringLiteral(".");
    QTest::newRow("two lines") << QStringLiteral("[ok][wz1]第一条公告[wz1][wz2]第二条公告[wz2]")
                               << QStringList{QStringLiteral("第一条公告"),
                                              QStringLiteral("第二条公告"), dot, dot, dot}
                               << QStringLiteral("11000");
    QTest::newRow("all five")
        << QStringLiteral("[ok][wz1]一[wz1][wz2]二[wz2][wz3]三[wz3][wz4]四[wz4][wz5]五[wz5]")
        << QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                       QStringLiteral("四"), QStringLiteral("五")}
        << QStringLiteral("11111");
    // An empty value is applied here, unlike an empty title or notice: index 2 becomes visible
    // with an empty caption, while index 1, whose tag is missing, stays hidden with the dot.
    QTest::newRow("an empty line 3 is shown empty")
        << QStringLiteral("[ok][wz1]一[wz1][wz3][wz3]")
        << QStringList{QStringLiteral("一"), dot, QString(), dot, dot} << QStringLiteral("10100");
    // The lines are independent of each other, so a gap at 3 does not stop 4 and 5.
    QTest::newRow("a missing line 3 stays hidden")
        << QStringLiteral("[ok][wz1]一[wz1][wz2]二[wz2][wz4]四[wz4][wz5]五[wz5]")
        << QStringList{QStringLiteral("一"), QStringLiteral("二"), dot, QStringLiteral("四"),
                       QStringLiteral("五")}
        << QStringLiteral("11011");
    QTest::newRow("written in any order")
        << QStringLiteral("[ok][wz5]五[wz5][wz1]一[wz1]")
        << QStringList{QStringLiteral("一"), dot, dot, dot, QStringLiteral("五")}
        << QStringLiteral("10001");
    QTest::newRow("line breaks and blanks stay")
        << QStringLiteral("[ok][wz1] 上\r\n下 [wz1]")
        << QStringList{QStringLiteral(" 上\r\n下 "), dot, dot, dot, dot} << QStringLiteral("10000");
    QTest::newRow("markup stays text")
        << QStringLiteral("[ok][wz2]<a href=\"http://a/\">点此</a>[wz2]")
        << QStringList{dot, QStringLiteral("<a href=\"http://a/\">点此</a>"), dot, dot, dot}
        << QStringLiteral("01000");
    QTest::newRow("a line inside another line")
        << QStringLiteral("[ok][wz1]甲[wz2]乙[wz2]丙[wz1]")
        << QStringList{QStringLiteral("甲[wz2]乙[wz2]丙"), QStringLiteral("乙"), dot, dot, dot}
        << QStringLiteral("11000");
    // A tag has to match exactly, so other numbers, capitals and an added blank all leave the five
    // lines alone.
    QTest::newRow("tags outside 1 to 5 are ignored")
        << QStringLiteral("[ok][wz0]零[wz0][wz6]六[wz6][WZ1]大写[WZ1][wz 1]空格[wz 1]")
        << QStringList{dot, dot, dot, dot, dot} << QStringLiteral("00000");
}

void ConfigApplyTest::announcements() {
    QFETCH(QString, document);
    QFETCH(QStringList, captions);
    QFETCH(QString, shown);

    ClientFixture client;
    const Applied applied = apply(client, document);
    QVERIFY(!applied.ended);
    QVERIFY(!applied.failure);

    for (qint16 i = 0; i < 5; ++i) {
        const QLabel* line = client.window().L_ding_ad(i);
        // Kept in a named variable because QVERIFY2 takes a plain pointer, which must stay valid
        // until the message is used.
        const QByteArray which = "L_ding_ad(" + QByteArray::number(i) + ")";
        // Every row must supply five characters and five captions, as at() needs an index within
        // range.
        QVERIFY2(line->isVisible() == (shown.at(i) == QLatin1Char('1')), which.constData());
        QCOMPARE(windows::caption(line), captions.at(i));
        QCOMPARE(line->text(), captions.at(i));
        // With the plain text format the label shows markup as text; Qt's default format would
        // guess from the content.
        QCOMPARE(line->textFormat(), Qt::PlainText);
    }
    // No row has a [news] value or a version, so any box would be unexpected.
    QVERIFY(client.boxes().shown().isEmpty());
}

// Rows with a first document start from known old values. That separates a button left alone,
// which keeps the old value, from one that was emptied or reset to its design.
void ConfigApplyTest::linkButtons_data() {
    QTest::addColumn<QString>("before");  // a document applied first
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<bool>("raises");

    const QString design0 = designCaptionOfButton0();
    const QString design1 = designCaptionOfButton1();
    const QString old = QStringLiteral(
        "[ok][n1]旧客服[*]http://127.0.0.1/old1[n1][n2]旧案例[*]http://127.0.0.1/old2[n2]");
    const QStringList oldCaptions{QStringLiteral("旧客服"), QStringLiteral("旧案例")};
    const QStringList oldTags{QStringLiteral("http://127.0.0.1/old1"),
                              QStringLiteral("http://127.0.0.1/old2")};
    const QString kf = QStringLiteral("http://127.0.0.1/kf");
    const QString al = QStringLiteral("http://127.0.0.1/al");

    QTest::newRow("button 1 only")
        << QString() << QStringLiteral("[ok][n1]联系客服[*]http://127.0.0.1/kf[n1]")
        << QStringList{QStringLiteral("联系客服"), design1} << QStringList{kf, QString()} << false;
    QTest::newRow("both buttons")
        << QString()
        << QStringLiteral(
               "[ok][n1]联系客服[*]http://127.0.0.1/kf[n1][n2]案例[*]http://127.0.0.1/al[n2]")
        << QStringList{QStringLiteral("联系客服"), QStringLiteral("案例")} << QStringList{kf, al}
        << false;
    // The value splits into three parts; the first becomes the caption, the second the address,
    // and the rest has no effect.
    QTest::newRow("two separators: the third part is dropped")
        << QString() << QStringLiteral("[ok][n2]案例[*]http://127.0.0.1/al[*]第三部分[n2]")
        << QStringList{design0, QStringLiteral("案例")} << QStringList{QString(), al} << false;
    // The value starts with the separator and so has two parts, the first empty. The empty caption
    // replaces the old one and nothing is raised.
    QTest::newRow("an empty caption")
        << old << QStringLiteral("[ok][n1][*]http://127.0.0.1/kf[n1]")
        << QStringList{QString(), oldCaptions.at(1)} << QStringList{kf, oldTags.at(1)} << false;
    // An empty second part still counts as present: it clears the old address and does not raise.
    QTest::newRow("an empty address") << old << QStringLiteral("[ok][n1]客服[*][n1]")
                                      << QStringList{QStringLiteral("客服"), oldCaptions.at(1)}
                                      << QStringList{QString(), oldTags.at(1)} << false;
    QTest::newRow("line breaks stay")
        << QString() << QStringLiteral("[ok][n1]联系\r\n客服[*]http://127.0.0.1/kf\r\n[n1]")
        << QStringList{QStringLiteral("联系\r\n客服"), design1}
        << QStringList{QStringLiteral("http://127.0.0.1/kf\r\n"), QString()} << false;
    // In Qt button text a single ampersand marks a shortcut key, so the caption has to come back
    // with the ampersand the document had.
    QTest::newRow("markup and ampersands stay text")
        << QString()
        << QStringLiteral("[ok][n1]<b>客服</b> & 售后[*]http://127.0.0.1/kf?a=1&b=2[n1]")
        << QStringList{QStringLiteral("<b>客服</b> & 售后"), design1}
        << QStringList{QStringLiteral("http://127.0.0.1/kf?a=1&b=2"), QString()} << false;
    QTest::newRow("a lone tag at the end")
        << QString() << QStringLiteral("[ok][n2]案例[*]http://127.0.0.1/al")
        << QStringList{design0, QStringLiteral("案例")} << QStringList{QString(), al} << false;
    QTest::newRow("other tags are ignored")
        << QString()
        << QStringLiteral("[ok][n0]甲[*]http://a/[n0][n3]乙[*]http://b/[n3][N1]丙[*]http://c/[N1]")
        << QStringList{design0, design1} << QStringList{QString(), QString()} << false;
    // The caption is written before the address is needed. With one part the caption changes, then
    // failure 9 is raised, so the old address stays and button 2 is never reached.
    QTest::newRow("button 1 without separator: caption only, button 2 left")
        << old << QStringLiteral("[ok][n1]只有标题[n1][n2]新案例[*]http://127.0.0.1/new2[n2]")
        << QStringList{QStringLiteral("只有标题"), oldCaptions.at(1)} << oldTags << true;
    // An empty value has no parts at all, so the failure comes before even the caption is written.
    QTest::newRow("button 1 empty: unchanged, button 2 left")
        << old << QStringLiteral("[ok][n1][n1][n2]新案例[*]http://127.0.0.1/new2[n2]")
        << oldCaptions << oldTags << true;
    // "[ * ]" is not the separator, so the whole value is a single part and ends up as the
    // caption.
    QTest::newRow("button 1 with a broken separator")
        << old << QStringLiteral("[ok][n1]客服[ * ]http://127.0.0.1/kf[n1]")
        << QStringList{QStringLiteral("客服[ * ]http://127.0.0.1/kf"), oldCaptions.at(1)} << oldTags
        << true;
    // Button 1 was finished before button 2 failed, and its new caption and address stay. Nothing
    // is rolled back.
    QTest::newRow("button 2 without separator: caption only")
        << old << QStringLiteral("[ok][n1]新客服[*]http://127.0.0.1/new1[n1][n2]只有标题[n2]")
        << QStringList{QStringLiteral("新客服"), QStringLiteral("只有标题")}
        << QStringList{QStringLiteral("http://127.0.0.1/new1"), oldTags.at(1)} << true;
    QTest::newRow("button 2 empty: unchanged")
        << old << QStringLiteral("[ok][n1]新客服[*]http://127.0.0.1/new1[n1][n2][n2]")
        << QStringList{QStringLiteral("新客服"), oldCaptions.at(1)}
        << QStringList{QStringLiteral("http://127.0.0.1/new1"), oldTags.at(1)} << true;
}

void ConfigApplyTest::linkButtons() {
    QFETCH(QString, before);
    QFETCH(QString, document);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, tags);
    QFETCH(bool, raises);

    ClientFixture client;
    Fmain& window = client.window();
    // The first document has to apply without a failure, or the old values the row relies on would
    // not be in place.
    if (!before.isEmpty()) {
        const Applied first = apply(client, before);
        QVERIFY(!first.failure);
    }

    const Applied applied = apply(client, document);

    QVERIFY(!applied.ended);
    QCOMPARE(applied.failure.value_or(0), raises ? 9 : 0);
    // Both buttons are checked in every row, so a change to the one that should be left alone is
    // noticed too.
    for (qint16 i = 0; i < 2; ++i) {
        QCOMPARE(windows::caption(window.C_zdy(i)), captions.at(i));
        QCOMPARE(windows::tag(window.C_zdy(i)), tags.at(i));
    }
    QVERIFY(client.boxes().shown().isEmpty());
    QVERIFY(client.opened().isEmpty());
}

// A tag that occurs once has a value that runs to the end of the document, including line breaks
// and other tags.
void ConfigApplyTest::aLoneTagRunsToTheEnd_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line1");  // null: hidden
    QTest::addColumn<QStringList>("notices");

    QTest::newRow("a lone title near the end")
        << QStringLiteral("[ok][wz1]公告[wz1][biaoti]新标题\r\n") << QStringLiteral("新标题\r\n")
        << QStringLiteral("公告") << QStringList();
    // Each tag is looked up in the whole document, so [wz1] and [news] still apply although their
    // text is also part of the title.
    QTest::newRow("a lone title takes the tags after it, which still apply")
        << QStringLiteral("[ok][biaoti]新标题[wz1]公告[wz1][news]通知[news]")
        << QStringLiteral("新标题[wz1]公告[wz1][news]通知[news]") << QStringLiteral("公告")
        << QStringList{QStringLiteral("通知")};
    QTest::newRow("a lone notice")
        << QStringLiteral("[ok][news]维护通知[wz1]公告[wz1]") << kDesignTitle
        << QStringLiteral("公告") << QStringList{QStringLiteral("维护通知[wz1]公告[wz1]")};
    // Nothing follows the tag, so the value is empty and, as with two adjacent copies, no box
    // appears.
    QTest::newRow("a lone notice at the very end is empty")
        << QStringLiteral("[ok][wz1]公告[wz1][news]") << kDesignTitle << QStringLiteral("公告")
        << QStringList();
    QTest::newRow("a lone announcement")
        << QStringLiteral("[ok][biaoti]新标题[biaoti][wz1]公告到结尾\n") << QStringLiteral("新标题")
        << QStringLiteral("公告到结尾\n") << QStringList();
    // The value runs to the end and reads as 20170826, equal to the client's version, so the start
    // goes on.
    QTest::newRow("a lone version at the end forces nothing when not greater")
        << QStringLiteral("[ok][wz1]公告[wz1][banben]20170826") << kDesignTitle
        << QStringLiteral("公告") << QStringList();
}

void ConfigApplyTest::aLoneTagRunsToTheEnd() {
    QFETCH(QString, document);
    QFETCH(QString, title);
    QFETCH(QString, line1);
    QFETCH(QStringList, notices);

    ClientFixture client;
    Fmain& window = client.window();
    const Applied applied = apply(client, document);

    QVERIFY(!applied.ended);
    QVERIFY(!applied.failure);
    QCOMPARE(windows::title(&window), title);
    // The test is for null, not for empty, because an empty announcement is a line that is shown.
    QCOMPARE(window.L_ding_ad(0)->isVisible(), !line1.isNull());
    QCOMPARE(windows::caption(window.L_ding_ad(0)), line1.isNull() ? QStringLiteral(".") : line1);
    QCOMPARE(boxTexts(client), notices);
}

// The resources column tells how far the start-up came: a stop while the document is applied must
// leave list.txt as the only request.
void ConfigApplyTest::aDocumentFailureEndsTheStartSilently_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("boxes");      // titles, in order
    QTest::addColumn<QStringList>("resources");  // asked of the service, in order
    QTest::addColumn<bool>("ended");
    QTest::addColumn<bool>("line1Shown");

    const QStringList onlyTheDocument{QStringLiteral("list.txt")};
    QTest::newRow("no failure: every stage runs")
        << QStringLiteral(
               "[ok][biaoti]新标题[biaoti][wz1]公告[wz1]"
               "[n1]客服[*]http://127.0.0.1/kf[n1]")
        << QStringList()
        << QStringList{QStringLiteral("list.txt"), QStringLiteral("ip.asp"),
                       QStringLiteral("tijiao.asp")}
        << false << true;
    // The upgrade box appears, then the missing address stops the start. The title was set before
    // that, the announcement was not.
    QTest::newRow("newer version without an address")
        << QStringLiteral("[ok][biaoti]新标题[biaoti][banben]20170827[banben][wz1]公告[wz1]")
        << QStringList{kUpgradeTitle} << onlyTheDocument << false << false;
    QTest::newRow("link button 1 empty") << QStringLiteral(
                                                "[ok][biaoti]新标题[biaoti][wz1]公告[wz1][n1][n1]"
                                                "[n2]案例[*]http://127.0.0.1/al[n2]")
                                         << QStringList() << onlyTheDocument << false << true;
    QTest::newRow("link button 1 without separator")
        << QStringLiteral("[ok][biaoti]新标题[biaoti][wz1]公告[wz1][n1]只有标题[n1]")
        << QStringList() << onlyTheDocument << false << true;
    QTest::newRow("link button 2 without separator")
        << QStringLiteral(
               "[ok][biaoti]新标题[biaoti][wz1]公告[wz1]"
               "[n1]客服[*]http://127.0.0.1/kf[n1][n2]只有标题[n2]")
        << QStringList() << onlyTheDocument << false << true;
    // The one row in which the program ends, because the greater version comes with an address.
    QTest::newRow("a forced upgrade ends the program")
        << QStringLiteral("[ok][biaoti]新标题[biaoti][banben]20170827[banben][shengji]") +
               kUpgradeAddress + QStringLiteral("[shengji][wz1]公告[wz1]")
        << QStringList{kUpgradeTitle} << onlyTheDocument << true << false;
}

void ConfigApplyTest::aDocumentFailureEndsTheStartSilently() {
    QFETCH(QString, document);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, resources);
    QFETCH(bool, ended);
    QFETCH(bool, line1Shown);

    // The document is stored before the service starts, and the service runs before its address is
    // read. The client is declared last and so is destroyed first, while the service still exists.
    StubContent content;
    QVERIFY(content.put(QStringLiteral("list.txt"), document));
    StubService stub({}, content.path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture::Options options;
    options.serverA = stub.baseUrl();
    ClientFixture client(options);
    Fmain& window = client.window();

    // A raised failure does not count as an end: the failing rows expect true here and are
    // recognised by the requests that were never made.
    QCOMPARE(client.runStartUp(), !ended);

    // Retries until the lists match or the time runs out, so requests may still arrive after
    // runStartUp() has returned.
    QTRY_COMPARE(stub.clientResourcesAsked(), resources);
    QCOMPARE(boxTitles(client), boxes);
    // What was applied before the failure stays.
    QCOMPARE(windows::title(&window), QStringLiteral("新标题"));
    QCOMPARE(window.L_ding_ad(0)->isVisible(), line1Shown);
    // This caption and the enabled control below are expected in every row, even where the
    // document stops the start.
    QCOMPARE(windows::caption(window.Lnews()), QStringLiteral("服务器A"));
    QVERIFY(window.C_gn(0)->isEnabled());
    // The caption "XXXXXX" must still be there exactly when tijiao.asp was not requested. After a
    // request the test requires some other caption, without saying which.
    const bool captchaAsked = resources.contains(QStringLiteral("tijiao.asp"));
    QCOMPARE(windows::caption(window.Lyzm()) == QStringLiteral("XXXXXX"), !captchaAsked);
}

// Supplies main() with the application object the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(ConfigApplyTest)
#include "configapply_test.moc"
