#include "windows/demoview.h"
#include "client/demopage.h"
#include "support/clientfixture.h"
#include "support/labelpress.h"
#include "support/pagescript.h"
#include "support/processtree.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"
#include "support/testcertificates.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"
#include "windows/picturebox.h"

#include <QAccessible>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>

// The demonstration page in the main window's web view, shown at the end of start-up
// against a real stub service, measured from the loaded page itself.
class DemoViewTest : public QObject {
    Q_OBJECT

private slots:
    void theLastStageShowsThePageWithoutScrollBars();
    void everyCompletedDocumentLosesItsScrollBars();
    void whenNoServerAnsweredThePageOfServerBIsShown();
    void aSequenceStoppedEarlyLeavesTheWaitingLabel();
    void aDocumentWithoutBodyCompletesQuietly();
    void localFilesStayOutOfTheView();
    void aPageAskedForBeforeTheFirstLoadKeepsTheRules();
    void theEngineStartsInStepsAndLoadsTheLastPageAskedFor();
    void aViewClosedWhileItsEngineStartsGoesQuietly_data();
    void aViewClosedWhileItsEngineStartsGoesQuietly();
    void aViewClosedByWhatItReportsOfItsStartGoesQuietly_data();
    void aViewClosedByWhatItReportsOfItsStartGoesQuietly();
    void aViewClosedWhileItsDocumentCompletesSaysNoMore();
    void newWindowsOfThePageOpenInTheBrowser();
    void aPageWithABadCertificateIsNotShown_data();
    void aPageWithABadCertificateIsNotShown();
    void aRendererThatEndsIsReplacedOnceThenThePageGivesWay();
    void thePageIsMadeReadableOnceAccessibilityIsOn();
};

namespace {

const QString kTallPage = QStringLiteral(
    "<!DOCTYPE html><html><head><meta charset=\"GBK\"></head><body style=\"margin:0\">"
    "<div style=\"height:2000px;width:2000px\">效果展示</div>"
    "<a id=\"next\" href=\"second.html\">下一页</a></body></html>");

// How the page's root and body handle overflow: "hidden hidden" means the user cannot
// scroll the page, whatever its size.
const QString kScrollingCut = QStringLiteral(
    "getComputedStyle(document.documentElement).overflow + ' ' + "
    "getComputedStyle(document.body).overflow");

}  // namespace

void DemoViewTest::theLastStageShowsThePageWithoutScrollBars() {
    StubContent content;
    QVERIFY(content.put(QStringLiteral("list.txt"), QStringLiteral("[ok]")));
    QVERIFY(content.put(QStringLiteral("pic_show.html"), kTallPage));
    StubService server({}, content.path());
    QVERIFY(server.isRunning());
    ClientFixture client(ClientFixture::against(server));
    DemoView* view = client.window().Web1();
    QSignalSpy completed(view, &DemoView::DocumentComplete);

    QVERIFY(client.runStartUp());

    QVERIFY(view->isVisible());
    const PictureBox* frame = client.window().Pic_kuang();
    QCOMPARE(view->geometry(), QRect(0, 0, 653, 465));
    QCOMPARE(view->size(), QSize(int(frame->scaleWidth()), int(frame->scaleHeight())));
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(server.baseUrl() + QStringLiteral("pic_show.html")),
                              20000);
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 20000);
    const QStringList asked = server.resourcesAsked();
    QCOMPARE(asked.mid(0, 4),
             (QStringList{QStringLiteral("list.txt"), QStringLiteral("ip.asp"),
                          QStringLiteral("tijiao.asp"), QStringLiteral("pic_show.html")}));

    // No room is taken by scroll bars, and the page, taller and wider than the frame, cannot
    // be scrolled.
    QCOMPARE(evaluateInPage(*view, QStringLiteral("document.body.getAttribute('scroll')")),
             QVariant(QStringLiteral("no")));
    QCOMPARE(
        evaluateInPage(
            *view, QStringLiteral("window.innerWidth === document.documentElement.clientWidth && "
                                  "window.innerHeight === document.documentElement.clientHeight")),
        QVariant(true));
    QCOMPARE(evaluateInPage(*view, kScrollingCut), QVariant(QStringLiteral("hidden hidden")));
    QCOMPARE(windows::caption(client.window().Lpic()), QStringLiteral("正在下载展示图片"));
}

// A link followed inside the page completes another document, which loses its scroll
// bars in turn.
void DemoViewTest::everyCompletedDocumentLosesItsScrollBars() {
    StubContent content;
    QVERIFY(content.put(QStringLiteral("pic_show.html"), kTallPage));
    QVERIFY(content.put(QStringLiteral("second.html"), kTallPage));
    StubService server({}, content.path());
    QVERIFY(server.isRunning());
    ClientFixture client;
    client.link().setBaseUrl(server.baseUrl());
    DemoView* view = client.window().Web1();
    QSignalSpy completed(view, &DemoView::DocumentComplete);

    调用IE打开图片::show_demo_page(client.window(), client.link());
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 20000);
    QVERIFY(evaluateInPage(*view, QStringLiteral("document.getElementById('next').click(); true")));
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 2, 20000);

    QCOMPARE(completed.last().first().toUrl(),
             QUrl(server.baseUrl() + QStringLiteral("second.html")));
    QCOMPARE(evaluateInPage(*view, QStringLiteral("document.body.getAttribute('scroll')")),
             QVariant(QStringLiteral("no")));
    QCOMPARE(evaluateInPage(*view, kScrollingCut), QVariant(QStringLiteral("hidden hidden")));
}

void DemoViewTest::whenNoServerAnsweredThePageOfServerBIsShown() {
    StubContent content;
    QVERIFY(content.put(QStringLiteral("list.txt"), QStringLiteral("[ok]")));
    QVERIFY(content.put(QStringLiteral("pic_show.html"), kTallPage));
    StubService serverA({QStringLiteral("--fault"), QStringLiteral("list.txt=status:500")},
                        content.path());
    StubService serverB({QStringLiteral("--fault"), QStringLiteral("list.txt=status:500")},
                        content.path());
    QVERIFY(serverA.isRunning() && serverB.isRunning());
    ClientFixture client(ClientFixture::against(serverA, serverB));

    QVERIFY(client.runStartUp());

    QCOMPARE(windows::caption(client.window().Lnews()), QStringLiteral("联网失败"));
    DemoView* view = client.window().Web1();
    QVERIFY(view->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(view->url(),
                              QUrl(serverB.baseUrl() + QStringLiteral("pic_show.html")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(serverB.resourcesAsked().contains(QStringLiteral("pic_show.html")),
                             20000);
    QVERIFY(!serverA.resourcesAsked().contains(QStringLiteral("pic_show.html")));
}

void DemoViewTest::aSequenceStoppedEarlyLeavesTheWaitingLabel() {
    StubContent content;
    QVERIFY(content.put(QStringLiteral("list.txt"), QStringLiteral("[ok][n1]没有地址[n1]")));
    StubService server({}, content.path());
    QVERIFY(server.isRunning());
    ClientFixture::Options options;
    options.serverA = server.baseUrl();
    ClientFixture client(options);

    QVERIFY(client.runStartUp());

    QVERIFY(client.window().Web1()->isHidden());
    QVERIFY(client.window().Lpic()->isVisible());
    QCOMPARE(windows::caption(client.window().Lpic()), QStringLiteral("正在下载展示图片"));
    QCOMPARE(server.resourcesAsked(), QStringList{QStringLiteral("list.txt")});
}

// A picture shown as the document has no body: the document completes, nothing is
// reported, and the view goes on working.
void DemoViewTest::aDocumentWithoutBodyCompletesQuietly() {
    StubService server;  // the demo content, with its pictures
    QVERIFY(server.isRunning());
    ClientFixture client;
    DemoView* view = client.window().Web1();
    view->show();
    QSignalSpy completed(view, &DemoView::DocumentComplete);

    view->load(QUrl(server.baseUrl() + QStringLiteral("keyword-love.svg")));
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 20000);

    QCOMPARE(evaluateInPage(*view, QStringLiteral("document.body === null")), QVariant(true));
    QVERIFY(client.boxes().shown().isEmpty());
    QVERIFY(view->isVisible());
}

void DemoViewTest::localFilesStayOutOfTheView() {
    StubContent content;
    QVERIFY(content.put(QStringLiteral("pic_show.html"), kTallPage));
    StubService server({}, content.path());
    QVERIFY(server.isRunning());
    ClientFixture client;
    DemoView* view = client.window().Web1();
    view->show();
    QSignalSpy completed(view, &DemoView::DocumentComplete);
    view->load(QUrl(server.baseUrl() + QStringLiteral("pic_show.html")));
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 20000);

    QSignalSpy finished(view, &DemoView::loadFinished);
    view->load(QUrl::fromLocalFile(content.filePath(QStringLiteral("pic_show.html"))));
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, 20000);
    QCOMPARE(finished.last().first().toBool(), false);
    QVERIFY(view->url().scheme() != QLatin1String("file"));
    // A page cannot fetch a local file either.
    QCOMPARE(evaluateInPage(
                 *view, QStringLiteral("(function () { try { var x = new XMLHttpRequest();"
                                       " x.open('GET', 'file:///etc/hostname', false); x.send();"
                                       " return 'read'; } catch (e) { return 'refused'; } })()")),
             QVariant(QStringLiteral("refused")));
}

// Whatever is asked of the view before its first load, the page it loads into is its own,
// rules and all.
void DemoViewTest::aPageAskedForBeforeTheFirstLoadKeepsTheRules() {
    StubContent content;
    QVERIFY(content.put(QStringLiteral("pic_show.html"), kTallPage));
    StubService server({}, content.path());
    QVERIFY(server.isRunning());
    ClientFixture client;
    DemoView* view = client.window().Web1();
    QVERIFY(view->url().isEmpty());
    QVERIFY(!view->engineLoaded());

    QSignalSpy finished(view, &DemoView::loadFinished);
    view->load(QUrl::fromLocalFile(content.filePath(QStringLiteral("pic_show.html"))));
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, 20000);
    QCOMPARE(finished.last().first().toBool(), false);

    view->show();
    QSignalSpy completed(view, &DemoView::DocumentComplete);
    const QUrl page(server.baseUrl() + QStringLiteral("pic_show.html"));
    view->load(page);
    // The refused load completes too, and its report can come after this load has begun.
    QTRY_VERIFY_WITH_TIMEOUT(!completed.isEmpty() && completed.last().first().toUrl() == page,
                             20000);
    QCOMPARE(evaluateInPage(*view, kScrollingCut), QVariant(QStringLiteral("hidden hidden")));
}

// The engine starts in steps, each from the event loop: load() returns at once, before the
// engine has loaded, and a second page asked for meanwhile is the one loaded. A timer of
// the program's that falls due during a step runs before the next step: the event loop
// takes what is due (timers, the user's input) between any two.
void DemoViewTest::theEngineStartsInStepsAndLoadsTheLastPageAskedFor() {
    StubContent content;
    QVERIFY(content.put(QStringLiteral("pic_show.html"), kTallPage));
    QVERIFY(content.put(QStringLiteral("second.html"), kTallPage));
    StubService server({}, content.path());
    QVERIFY(server.isRunning());
    ClientFixture client;
    DemoView* view = client.window().Web1();
    QSignalSpy steps(view, &DemoView::engineStartStep);
    QSignalSpy completed(view, &DemoView::DocumentComplete);
    // What ran, in order: the steps, those of 2 ms or more marked, and the ticks of a 1 ms
    // timer between them, one entry for a run of ticks.
    const QString tick = QStringLiteral("tick");
    QStringList order;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    connect(&ticks, &QTimer::timeout, this, [&] {
        if (order.isEmpty() || order.last() != tick) {
            order << tick;
        }
    });
    connect(view, &DemoView::engineStartStep, this, [&order](const QString& step, qint64 ns) {
        order << (ns >= 2'000'000 ? step + QStringLiteral(" (long)") : step);
    });
    ticks.start();

    view->load(QUrl(server.baseUrl() + QStringLiteral("pic_show.html")));
    QVERIFY(!view->engineLoaded());
    QCOMPARE(steps.count(), 0);
    const QUrl second(server.baseUrl() + QStringLiteral("second.html"));
    view->load(second);
    QCOMPARE(view->url(), second);

    QTRY_VERIFY_WITH_TIMEOUT(!completed.isEmpty(), 20000);
    QCOMPARE(completed.first().first().toUrl(), second);
    QStringList names;
    for (const QList<QVariant>& step : steps) {
        names << step.first().toString();
        QVERIFY(step.at(1).toLongLong() > 0);
    }
    QCOMPARE(names, (QStringList{QStringLiteral("share context"), QStringLiteral("module"),
                                 QStringLiteral("quick window"), QStringLiteral("engine types"),
                                 QStringLiteral("browser"), QStringLiteral("page QML"),
                                 QStringLiteral("page in host"), QStringLiteral("first load")}));
    QCOMPARE(server.resourcesAsked(), QStringList{QStringLiteral("second.html")});
    for (qsizetype at = 0; at + 1 < order.size(); ++at) {
        if (order.at(at).endsWith(QLatin1String(" (long)"))) {
            QVERIFY2(order.at(at + 1) == tick, qPrintable(order.join(QStringLiteral(", "))));
        }
    }
    // The browser engine's own start is one, on every machine.
    QVERIFY2(!order.filter(QStringLiteral(" (long)")).isEmpty(),
             qPrintable(order.join(QStringLiteral(", "))));
}

void DemoViewTest::aViewClosedWhileItsEngineStartsGoesQuietly_data() {
    QTest::addColumn<int>("stepsRun");
    for (int steps = 0; steps <= 7; ++steps) {
        QTest::addRow("after %d steps", steps) << steps;
    }
}

// The window closed at any step of the engine's start: the start ends with the view, and
// nothing of it runs later.
void DemoViewTest::aViewClosedWhileItsEngineStartsGoesQuietly() {
    QFETCH(int, stepsRun);
    auto view = std::make_unique<DemoView>();
    view->resize(653, 465);
    view->show();
    QSignalSpy steps(view.get(), &DemoView::engineStartStep);
    view->load(QUrl(QStringLiteral("about:blank")));
    QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= stepsRun, 20000);
    view.reset();
    // What the view had queued for its next step went with it: the event loop runs on past
    // where it would have come (the sanitized run would see a step run on the gone view).
    QVERIFY(queuedEventsRan());
}

void DemoViewTest::aViewClosedByWhatItReportsOfItsStartGoesQuietly_data() {
    QTest::addColumn<QString>("report");
    for (const char* step : {"share context", "module", "quick window", "engine types", "browser",
                             "page QML", "page in host", "first load"}) {
        QTest::newRow(step) << QString::fromLatin1(step);
    }
    QTest::newRow("inner widget") << QString();
}

// A receiver of the view's report of a step (or of its page's holder, empty `report`) that
// closes the view at once, within the report: the view does nothing more after it, and the
// start ends with it.
void DemoViewTest::aViewClosedByWhatItReportsOfItsStartGoesQuietly() {
    QFETCH(QString, report);
    auto* view = new DemoView;
    view->resize(653, 465);
    view->show();
    QSignalSpy destroyed(view, &QObject::destroyed);
    if (report.isEmpty()) {
        connect(view, &DemoView::innerWidgetChanged, this, [view] { delete view; });
    } else {
        connect(view, &DemoView::engineStartStep, this, [view, report](const QString& step) {
            if (step == report) {
                delete view;
            }
        });
    }
    view->load(QUrl(QStringLiteral("about:blank")));
    QTRY_COMPARE_WITH_TIMEOUT(destroyed.count(), 1, 20000);
    QVERIFY(queuedEventsRan());
}

// A view closed while the script that ends its document's loading still runs says no more:
// the page answers that script with an empty result as it goes, which is after the view
// itself has gone.
void DemoViewTest::aViewClosedWhileItsDocumentCompletesSaysNoMore() {
    StubContent content;
    QVERIFY(content.put(QStringLiteral("pic_show.html"), kTallPage));
    StubService server({}, content.path());
    QVERIFY(server.isRunning());
    auto* view = new DemoView;
    view->show();
    int completed = 0;
    connect(view, &DemoView::DocumentComplete, this, [&completed] { ++completed; });
    QSignalSpy destroyed(view, &QObject::destroyed);
    // Connected after the view's own handler, which has just started the script by then.
    connect(view, &DemoView::loadFinished, view, &QObject::deleteLater);

    view->load(QUrl(server.baseUrl() + QStringLiteral("pic_show.html")));
    QTRY_COMPARE_WITH_TIMEOUT(destroyed.count(), 1, 20000);

    QCOMPARE(completed, 0);
}

// A target="_blank" link and a window.open after a click go to the browser, read as a
// link button's address is, one a click; the frame keeps its page. A window the page opens
// by itself, without a click, or of another scheme than http and https is not opened, and
// the view asks the server for nothing the page does not load (no /favicon.ico).
void DemoViewTest::newWindowsOfThePageOpenInTheBrowser() {
    StubContent content;
    QVERIFY(content.put(QStringLiteral("list.txt"), QStringLiteral("[ok]")));
    QVERIFY(content.put(
        QStringLiteral("pic_show.html"),
        QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"GBK\"></head>"
            "<body style=\"margin:0\" onload=\"window.open('https://example.com/by-itself')\">"
            "<a id=\"blank\" href=\"https://example.com/更多 案例\" target=\"_blank\""
            " style=\"position:absolute;left:20px;top:20px;width:200px;height:40px\">更多</a>"
            "<button id=\"script\" onclick=\"window.open('http://example.com/?a=1|2')\""
            " style=\"position:absolute;left:20px;top:100px;width:200px;height:40px\">看看</button>"
            "<button id=\"other\" onclick=\"window.open('mailto:someone@example.com')\""
            " style=\"position:absolute;left:20px;top:180px;width:200px;height:40px\">本地</button>"
            "<button id=\"twice\" onclick=\"window.open('https://example.com/one');"
            " window.open('https://example.com/two')\""
            " style=\"position:absolute;left:20px;top:260px;width:200px;height:40px\">两个</button>"
            "</body></html>")));
    StubService server({}, content.path());
    QVERIFY(server.isRunning());
    ClientFixture client(ClientFixture::against(server));
    DemoView* view = client.window().Web1();
    QSignalSpy completed(view, &DemoView::DocumentComplete);
    QVERIFY(client.runStartUp());
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 20000);
    const QUrl page(server.baseUrl() + QStringLiteral("pic_show.html"));
    QTRY_VERIFY(view->pageWindow() != nullptr);

    // Clicks as the user's mouse makes them, on the page's own widget.
    const auto click = [&](int x, int y) {
        QTest::mouseClick(view->pageWindow(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    };
    click(120, 40);
    QTRY_COMPARE_WITH_TIMEOUT(client.opened().size(), 1, 20000);
    click(120, 120);
    QTRY_COMPARE_WITH_TIMEOUT(client.opened().size(), 2, 20000);
    QCOMPARE(client.opened().at(0).toString(QUrl::FullyEncoded),
             QStringLiteral("https://example.com/%E6%9B%B4%E5%A4%9A%20%E6%A1%88%E4%BE%8B"));
    QCOMPARE(client.opened().at(1).toString(QUrl::FullyEncoded),
             QStringLiteral("http://example.com/?a=1%7C2"));
    QVERIFY(client.boxes().shown().isEmpty());

    // Not a web address: dropped, without the box that a link button's address of another
    // kind brings. Of two windows one click asks for, the first alone leaves (the click
    // after the dropped one shows that it is over).
    click(120, 200);
    click(120, 280);
    QTRY_COMPARE_WITH_TIMEOUT(client.opened().size(), 3, 20000);
    QCOMPARE(client.opened().at(2).toString(QUrl::FullyEncoded),
             QStringLiteral("https://example.com/one"));
    QVERIFY(client.boxes().shown().isEmpty());

    // The frame still shows its page, whole.
    QCOMPARE(view->url(), page);
    QCOMPARE(evaluateInPage(*view, QStringLiteral("document.getElementById('blank') !== null")),
             QVariant(true));
    for (const StubRequest& request : server.requests()) {
        QVERIFY2(!request.path.endsWith(QLatin1String("favicon.ico")), qPrintable(request.path));
    }
}

void DemoViewTest::aPageWithABadCertificateIsNotShown_data() {
    QTest::addColumn<TestCertificate>("certificate");
    QTest::addColumn<QString>("error");  // the engine's name for it on its error page
    QTest::newRow("authority unknown to the engine")
        << TestCertificate::Valid << QStringLiteral("ERR_CERT_AUTHORITY_INVALID");
    QTest::newRow("self-signed") << TestCertificate::SelfSigned
                                 << QStringLiteral("ERR_CERT_AUTHORITY_INVALID");
}

// The engine trusts its own store, not SSL_CERT_FILE, so the test authority is unknown to it
// even where the HTTP client is told to trust it. The view shows the engine's error page in
// place of the page, and the page's server is never asked for it.
void DemoViewTest::aPageWithABadCertificateIsNotShown() {
    QFETCH(TestCertificate, certificate);
    QFETCH(QString, error);
    TestCertificates certificates;
    QVERIFY2(certificates.isValid(), qPrintable(certificates.errorText()));
    const EnvironmentVariable trust("SSL_CERT_FILE", certificates.caFile().toLocal8Bit());
    StubContent content;
    QVERIFY(content.put(QStringLiteral("pic_show.html"), kTallPage));
    StubService server(certificates.tlsArguments(certificate), content.path());
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    ClientFixture client;
    client.link().setBaseUrl(server.baseUrl());
    DemoView* view = client.window().Web1();
    QSignalSpy finished(view, &DemoView::loadFinished);
    QSignalSpy completed(view, &DemoView::DocumentComplete);

    调用IE打开图片::show_demo_page(client.window(), client.link());
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 20000);

    const QUrl page(server.baseUrl() + QStringLiteral("pic_show.html"));
    QCOMPARE(page.scheme(), QStringLiteral("https"));
    QCOMPARE(view->url(), page);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    const QString shown = pageText(*view, QStringLiteral("document.body.innerText"));
    QVERIFY2(shown.contains(error), qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("效果展示")), qPrintable(shown));
    QCOMPARE(server.requests().size(), 0);
}

// The page's renderer killed under it, as the system's out-of-memory killer or a crash in
// the engine would end it.
void DemoViewTest::aRendererThatEndsIsReplacedOnceThenThePageGivesWay() {
    StubContent content;
    QVERIFY(content.put(QStringLiteral("pic_show.html"), kTallPage));
    StubService server({}, content.path());
    QVERIFY(server.isRunning());
    ClientFixture client;
    client.link().setBaseUrl(server.baseUrl());
    Fmain& window = client.window();
    DemoView* view = window.Web1();
    QSignalSpy completed(view, &DemoView::DocumentComplete);
    QSignalSpy ended(view, &DemoView::rendererEnded);
    const auto pagesAsked = [&server] {
        return server.resourcesAsked().count(QStringLiteral("pic_show.html"));
    };
    const auto renderers = [] {
        return processtree::renderers(QCoreApplication::applicationPid());
    };
    const auto kill = [](const QList<qint64>& pids) {
        for (const qint64 pid : pids) {
            ::kill(pid_t(pid), SIGKILL);
        }
    };

    调用IE打开图片::show_demo_page(client.window(), client.link());
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 20000);
    QCOMPARE(renderers().size(), 1);
    kill(renderers());

    // The first end: the page is loaded again, with a new renderer, and shown as before.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
    QCOMPARE(ended.first().first().toBool(), true);
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 2, 20000);
    QCOMPARE(pagesAsked(), 2);
    QVERIFY(view->isVisible());
    QCOMPARE(evaluateInPage(*view, kScrollingCut), QVariant(QStringLiteral("hidden hidden")));

    // The second: the view gives way to the label beneath it, and nothing is loaded again.
    QTRY_COMPARE_WITH_TIMEOUT(renderers().size(), 1, 10000);
    kill(renderers());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 10000);
    QCOMPARE(ended.last().first().toBool(), false);
    QVERIFY(view->isHidden());
    const PictureBox* frame = window.Pic_kuang();
    QCOMPARE(frame->childAt(window.Lpic()->geometry().center()), window.Lpic());
    QCOMPARE(windows::caption(window.Lpic()), QStringLiteral("正在下载展示图片"));
    QTest::qWait(200);
    QCOMPARE(pagesAsked(), 2);

    // The next page the client shows brings the view back.
    调用IE打开图片::show_demo_page(client.window(), client.link());
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 3, 20000);
    QVERIFY(view->isVisible());
}

namespace {

// The headings of the page as the toolkit's accessibility presents it to a screen reader,
// from the view down; Qt's bridge to the desktop reads the same tree. The page's nodes are
// the engine's, built without run-time type information, which the sanitized build's
// check of each virtual call's object would take for a broken object.
__attribute__((no_sanitize("vptr"))) QStringList accessibleHeadings(QAccessibleInterface* node) {
    QStringList found;
    if (node == nullptr || !node->isValid()) {
        return found;
    }
    if (node->role() == QAccessible::Heading) {
        found << node->text(QAccessible::Name);
    }
    for (int i = 0; i < node->childCount(); ++i) {
        found << accessibleHeadings(node->child(i));
    }
    return found;
}

}  // namespace

// Without the toolkit's accessibility (no screen reader on the desktop) the engine builds
// no accessibility tree of the page: the page costs nothing more. Once it turns on (a
// screen reader started after the page was shown), the tree follows.
void DemoViewTest::thePageIsMadeReadableOnceAccessibilityIsOn() {
    if (QAccessible::isActive()) {
        QSKIP("the toolkit's accessibility is on from the start here");
    }
    StubContent content;
    QVERIFY(content.put(
        QStringLiteral("pic_show.html"),
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"GBK\"></head><body>"
                       "<h1>今日关键词展示</h1><p>登记属于您的关键词。</p></body></html>")));
    StubService server({}, content.path());
    QVERIFY(server.isRunning());
    ClientFixture client;
    client.link().setBaseUrl(server.baseUrl());
    DemoView* view = client.window().Web1();
    QSignalSpy completed(view, &DemoView::DocumentComplete);
    const auto headings = [view] {
        return accessibleHeadings(QAccessible::queryAccessibleInterface(view));
    };

    调用IE打开图片::show_demo_page(client.window(), client.link());
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 20000);
    QCOMPARE(evaluateInPage(*view, QStringLiteral("document.querySelector('h1').textContent")),
             QVariant(QStringLiteral("今日关键词展示")));
    QCOMPARE(headings(), QStringList());

    QAccessible::setActive(true);
    const auto inactive = qScopeGuard([] { QAccessible::setActive(false); });
    QTRY_COMPARE_WITH_TIMEOUT(headings(), QStringList{QStringLiteral("今日关键词展示")}, 20000);
}

QTEST_MAIN(DemoViewTest)
#include "demoview_test.moc"
