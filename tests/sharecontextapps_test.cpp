#include "windows/sharecontext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>

// The program's OpenGL share context against the application around it: a program without
// the toolkit's windowing, and one application after another in the same process. Each test
// makes its own applications.
class ShareContextAppsTest : public QObject {
    Q_OBJECT

private slots:
    void withoutWindowingNoContextIsMadeAndThatIsSaid();
    void anApplicationAfterAnotherMakesItsOwn();
};

namespace {

int g_argc = 1;
char g_name[] = "sharecontextapps_test";
char* g_argv[] = {g_name, nullptr};

}  // namespace

void ShareContextAppsTest::withoutWindowingNoContextIsMadeAndThatIsSaid() {
    // Asked for before there is any application, and in a program of no windows at all.
    windows::ShareContext::instance().make();
    QVERIFY(windows::ShareContext::instance().failed());
    QVERIFY(!windows::ShareContext::instance().made());

    QCoreApplication app(g_argc, g_argv);
    windows::ShareContext& context = windows::ShareContext::instance();
    QCOMPARE(context.parent(), &app);
    QSignalSpy settled(&context, &windows::ShareContext::settled);
    context.make();
    QVERIFY(context.failed());
    QCOMPARE(settled.count(), 0);  // from the event loop, as always
    QTRY_COMPARE(settled.count(), 1);
    context.make();
    QTest::qWait(0);
    QCOMPARE(settled.count(), 1);
    QVERIFY(!context.made());
}

void ShareContextAppsTest::anApplicationAfterAnotherMakesItsOwn() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("the context is borrowed from an X display (run under xvfb-run)");
    }
    for (int round = 1; round <= 2; ++round) {
        QApplication app(g_argc, g_argv);
        windows::ShareContext& context = windows::ShareContext::instance();
        QVERIFY2(!context.made(), qPrintable(QStringLiteral("application %1").arg(round)));
        QVERIFY(!context.failed());
        QVERIFY(QOpenGLContext::globalShareContext() == nullptr);
        context.make();
        QTRY_VERIFY_WITH_TIMEOUT(context.made(), 20000);
        QVERIFY(QOpenGLContext::globalShareContext()->isValid());
        QCOMPARE(QOpenGLContext::globalShareContext()->parent(), &app);
    }
    // Gone with the last application, not left behind for the next.
    QVERIFY(QOpenGLContext::globalShareContext() == nullptr);
}

QTEST_APPLESS_MAIN(ShareContextAppsTest)
#include "sharecontextapps_test.moc"
