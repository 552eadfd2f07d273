#include "platform/displayloss.h"
#include "platform/application.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Last: its macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>

// A program on an X display of its own loses it: the server ends, or closes the program's
// connection. The program is this test's own executable, started again as a window with an
// exit handler registered before its application, as the libraries register theirs when
// they are loaded, or after the call. That handler stands for one that waits for a thread
// that never comes back: it leaves a mark and then waits for good. The program must end at
// once with status 1 and never reach it, whichever thread sees the loss and whatever the
// logging rules hide; a program that ends by itself still runs it.
class DisplayLossTest : public QObject {
    Q_OBJECT

private slots:
    void theProgramEndsWithoutItsExitHandlers_data();
    void theProgramEndsWithoutItsExitHandlers();
};

namespace {

enum class Loss { ServerEnds, ConnectionClosed, Kept };

char g_mark[4096];
bool g_handlerWaits = false;

void markingExitHandler() {
    const int file = ::open(g_mark, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file >= 0) {
        (void)!::write(file, "ran\n", 4);
        ::close(file);
    }
    while (g_handlerWaits) {
        ::pause();
    }
}

// A window of the application on the display.
bool showWindow(QWidget& window) {
    window.resize(200, 100);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// The program: "--window MARK wait|return [OPTION]...". Prints "shown <window id>" once its
// window is on the display; with "return" it then quits by itself. Its exit handler is
// registered before its application, or with "handler-after" after the call, as a library
// loaded later (the web engine's, with the scene graph's) and any static made on first use
// register theirs. The other options:
// - "two-applications": a first application shows a window and goes before the second is
//   made; a warning in between must not read the connection that the first closed;
// - "xlib-thread": the main thread takes no more events once the window shows, while a
//   thread keeps asking the server through Xlib, whose I/O error handler sees the loss;
// - "warning-thread": a thread writes warnings all along.
int runWindow(int argc, char** argv) {
    std::snprintf(g_mark, sizeof g_mark, "%s", argv[2]);
    g_handlerWaits = std::strcmp(argv[3], "wait") == 0;
    const auto option = [argc, argv](const char* name) {
        for (int i = 4; i < argc; ++i) {
            if (std::strcmp(argv[i], name) == 0) {
                return true;
            }
        }
        return false;
    };
    const bool handlerAfter = option("handler-after");
    if (!handlerAfter) {
        std::atexit(markingExitHandler);
    }
    if (option("two-applications")) {
        platform::Application first(argc, argv);
        platform::endAtOnceWhenTheDisplayIsLost();
        QWidget window;
        if (!showWindow(window)) {
            return 3;
        }
    }
    qWarning("the program's own warning");
    platform::Application app(argc, argv);
    platform::endAtOnceWhenTheDisplayIsLost();
    if (handlerAfter) {
        std::atexit(markingExitHandler);
    }
    QWidget window;
    if (!showWindow(window)) {
        return 3;
    }
    if (option("warning-thread")) {
        std::thread([] {
            for (;;) {
                qWarning("a thread's warning");
            }
        }).detach();
    }
    std::printf("shown %llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    if (option("xlib-thread")) {
        Display* const display =
            app.nativeInterface<QNativeInterface::QX11Application>()->display();
        std::thread([display] {
            for (;;) {
                XSync(display, False);
            }
        }).detach();
        for (;;) {
            ::pause();
        }
    }
    if (!g_handlerWaits) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    return app.exec();
}

// The next line the process prints on its standard output, trimmed; empty when it ends or
// the time passes first.
QByteArray firstLineWithin(QProcess& process, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!process.canReadLine() && process.state() != QProcess::NotRunning &&
           !deadline.hasExpired()) {
        process.waitForReadyRead(100);
    }
    return process.readLine().trimmed();
}

struct XServer {
    QProcess process;
    QString display;

    bool start() {
        process.start(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
             QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
             QStringLiteral("tcp"), QStringLiteral("-noreset")});
        const QByteArray number = firstLineWithin(process, 30000);
        if (number.isEmpty()) {
            return false;
        }
        display = QStringLiteral(":") + QString::fromLatin1(number);
        return true;
    }

    ~XServer() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

// Has the X server close the window's client connection, as xkill does.
bool closeConnectionOf(const QString& display, quint32 window) {
    xcb_connection_t* const connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_generic_error_t* const error =
        xcb_request_check(connection, xcb_kill_client_checked(connection, window));
    const bool closed = error == nullptr;
    std::free(error);
    xcb_disconnect(connection);
    return closed;
}

}  // namespace

void DisplayLossTest::theProgramEndsWithoutItsExitHandlers_data() {
    QTest::addColumn<int>("loss");
    QTest::addColumn<QString>("loggingRules");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("handlersRun");

    const int serverEnds = int(Loss::ServerEnds);
    const int connectionClosed = int(Loss::ConnectionClosed);
    const int none = int(Loss::Kept);
    const QString warningsHidden = QStringLiteral("*.warning=false");
    const QString allHidden = QStringLiteral("*=false");
    const QString handlerAfter = QStringLiteral("handler-after");
    const QString twoApplications = QStringLiteral("two-applications");
    const QString xlibThread = QStringLiteral("xlib-thread");
    const QString warningThread = QStringLiteral("warning-thread");
    QTest::newRow("the X server ends") << serverEnds << QString() << QStringList() << 1 << false;
    QTest::newRow("the X server ends, the toolkit's warnings filtered out")
        << serverEnds << warningsHidden << QStringList() << 1 << false;
    QTest::newRow("the X server ends, an exit handler registered later")
        << serverEnds << QString() << QStringList{handlerAfter} << 1 << false;
    QTest::newRow("the X server ends, the warnings filtered out, an exit handler registered later")
        << serverEnds << warningsHidden << QStringList{handlerAfter} << 1 << false;
    QTest::newRow("the server closes the program's connection")
        << connectionClosed << QString() << QStringList() << 1 << false;
    QTest::newRow(
        "the server closes the connection, all messages filtered out, an exit handler "
        "registered later")
        << connectionClosed << allHidden << QStringList{handlerAfter} << 1 << false;
    QTest::newRow("the X server ends, seen by a thread in Xlib")
        << serverEnds << QString() << QStringList{xlibThread} << 1 << false;
    QTest::newRow(
        "the server closes the connection, seen by a thread in Xlib, the warnings "
        "filtered out, an exit handler registered later")
        << connectionClosed << warningsHidden << QStringList{xlibThread, handlerAfter} << 1
        << false;
    QTest::newRow("the X server ends while a thread writes warnings filtered out")
        << serverEnds << warningsHidden << QStringList{warningThread, handlerAfter} << 1 << false;
    QTest::newRow("the X server ends under the second of two applications")
        << serverEnds << QString() << QStringList{twoApplications, handlerAfter} << 1 << false;
    QTest::newRow("the server closes the connection of the second of two applications")
        << connectionClosed << QString() << QStringList{twoApplications} << 1 << false;
    QTest::newRow("the program quits while the display stands")
        << none << QString() << QStringList() << 0 << true;
    QTest::newRow("the program quits while the display stands, an exit handler registered later")
        << none << QString() << QStringList{handlerAfter} << 0 << true;
    QTest::newRow("the second of two applications quits while the display stands")
        << none << QString() << QStringList{twoApplications, handlerAfter} << 0 << true;
}

void DisplayLossTest::theProgramEndsWithoutItsExitHandlers() {
    QFETCH(int, loss);
    QFETCH(QString, loggingRules);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(bool, handlersRun);

    XServer server;
    QVERIFY2(server.start(), "Xvfb did not start");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString mark = folder.filePath(QStringLiteral("exit-handler-ran"));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!loggingRules.isEmpty()) {
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
    }
    if (environment.contains(QStringLiteral("ASAN_OPTIONS"))) {
        // The sanitized build: the program is this test's window, its leaks are not the
        // question, and the search for them at the end is no part of ending at once.
        environment.insert(
            QStringLiteral("ASAN_OPTIONS"),
            environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    }
    program.setProcessEnvironment(environment);
    const bool lost = loss != int(Loss::Kept);
    program.start(QCoreApplication::applicationFilePath(),
                  QStringList{QStringLiteral("--window"), mark,
                              lost ? QStringLiteral("wait") : QStringLiteral("return")} +
                      options);
    QVERIFY(program.waitForStarted());
    const QByteArray shown = firstLineWithin(program, 30000);
    if (!shown.startsWith("shown ")) {
        std::fputs(program.readAllStandardError().constData(), stderr);
    }
    QVERIFY2(shown.startsWith("shown "), shown.constData());

    if (loss == int(Loss::ServerEnds)) {
        server.process.terminate();
        QVERIFY(server.process.waitForFinished(10000));
    } else if (loss == int(Loss::ConnectionClosed)) {
        QVERIFY(closeConnectionOf(server.display, shown.mid(6).toUInt()));
    }
    // The exit handler that waits would hold the program for good: a program still running
    // after this is one that ran it.
    const bool ended = program.waitForFinished(20000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    QVERIFY2(ended, QFile::exists(mark) ? "the program did not end: it ran its exit handlers"
                                        : "the program did not end");
    const QByteArray written = program.readAllStandardError();
    std::fputs(written.constData(), stderr);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    QCOMPARE(QFile::exists(mark), handlersRun);
    // The toolkit's word is written where the rules show warnings, and only there.
    if (lost) {
        QCOMPARE(written.contains("X11 connection broke"), loggingRules.isEmpty());
    }
    QCOMPARE(written.contains("the program's own warning"), loggingRules.isEmpty());
    QCOMPARE(written.contains("a thread's warning"),
             loggingRules.isEmpty() && options.contains(QStringLiteral("warning-thread")));
}

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--window") == 0) {
        return runWindow(argc, argv);
    }
    QCoreApplication app(argc, argv);
    DisplayLossTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "displayloss_test.moc"
