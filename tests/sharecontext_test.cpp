#include "windows/sharecontext.h"
#include "windows/demoview.h"

#include "support/labelpress.h"

#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The OpenGL context that the demo page's drawing shares, made on a thread of its own before
// the page's engine starts: what the program gets of it, on the window thread, and a view
// that goes while it is made. Each run is a process of its own: the context is the
// program's, made once.
class ShareContextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void theContextIsMadeAwayFromTheWindowThreadForTheWholeProgram();
    void whereNoContextCanBeMadeThePageSaysSoAndTheViewStaysEmpty();
};

namespace {

bool withoutOpenGL() {
    return qEnvironmentVariable("QT_XCB_GL_INTEGRATION") == QLatin1String("none");
}

}  // namespace

void ShareContextTest::initTestCase() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("the context is borrowed from an X display (run under xvfb-run)");
    }
    QVERIFY(QOpenGLContext::globalShareContext() == nullptr);
}

void ShareContextTest::theContextIsMadeAwayFromTheWindowThreadForTheWholeProgram() {
    if (withoutOpenGL()) {
        QSKIP("a run where no OpenGL context can be made");
    }
    windows::ShareContext& context = windows::ShareContext::instance();
    QSignalSpy settled(&context, &windows::ShareContext::settled);
    // A view whose page is asked for while the context is made waits for it; one that goes
    // meanwhile is not woken when the context comes.
    auto gone = std::make_unique<DemoView>();
    QSignalSpy goneSteps(gone.get(), &DemoView::engineStartStep);
    context.make();
    // Handed over from the event loop, never made on the window thread in the call.
    QVERIFY(QOpenGLContext::globalShareContext() == nullptr);
    gone->load(QUrl(QStringLiteral("about:blank")));
    // Asked for again while it is made: the same making.
    context.make();
    QVERIFY(QOpenGLContext::globalShareContext() == nullptr);
    gone.reset();

    QTRY_VERIFY_WITH_TIMEOUT(context.made(), 20000);
    QCOMPARE(settled.count(), 1);
    QVERIFY(!context.failed());
    QOpenGLContext* const made = QOpenGLContext::globalShareContext();
    QVERIFY(made->isValid());
    QCOMPARE(made->thread(), qApp->thread());
    QCOMPARE(made->parent(), qApp);
    QVERIFY(queuedEventsRan());
    QCOMPARE(goneSteps.count(), 0);

    // The next view starts from it at once, and nothing makes another.
    DemoView view;
    view.resize(200, 150);
    view.show();
    QSignalSpy steps(&view, &DemoView::engineStartStep);
    view.load(QUrl(QStringLiteral("about:blank")));
    QTRY_VERIFY_WITH_TIMEOUT(view.engineLoaded(), 20000);
    QCOMPARE(steps.first().first().toString(), QStringLiteral("share context"));
    QCOMPARE(QOpenGLContext::globalShareContext(), made);
    QCOMPARE(settled.count(), 1);
}

void ShareContextTest::whereNoContextCanBeMadeThePageSaysSoAndTheViewStaysEmpty() {
    if (!withoutOpenGL()) {
        QSKIP("run with QT_XCB_GL_INTEGRATION=none (ctest does, as sharecontext_test_none)");
    }
    windows::ShareContext& context = windows::ShareContext::instance();
    QSignalSpy settled(&context, &windows::ShareContext::settled);
    DemoView view;
    view.resize(200, 150);
    view.show();
    QSignalSpy steps(&view, &DemoView::engineStartStep);
    view.load(QUrl(QStringLiteral("about:blank")));
    QTRY_COMPARE_WITH_TIMEOUT(steps.count(), 1, 20000);
    QCOMPARE(steps.first().first().toString(), QStringLiteral("share context"));
    QVERIFY(context.failed());
    QCOMPARE(settled.count(), 1);
    QVERIFY(QOpenGLContext::globalShareContext() == nullptr);
    // Asked again, it is not tried again: the engine stays away, the view empty.
    context.make();
    view.load(QUrl(QStringLiteral("about:blank")));
    QVERIFY(queuedEventsRan());
    QCOMPARE(steps.count(), 1);
    QCOMPARE(settled.count(), 1);
    QVERIFY(!view.engineLoaded());
    QVERIFY(view.pageWindow() == nullptr);
}

QTEST_MAIN(ShareContextTest)
#include "sharecontext_test.moc"
