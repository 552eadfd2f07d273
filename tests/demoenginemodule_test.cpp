#include "windows/demoenginemodule.h"
#include "windows/demoengine.h"

#include "platform/webengineenv.h"

#include <QFile>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMutex>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <memory>

#include <sys/stat.h>

// The engine module as the program finds it: the program's own module, stand-ins for one of
// another interface version, of none (a module older than the version) and without an entry
// point, and none at all; then the real module making its page, the process's logging left
// as the program had set it.
class DemoEngineModuleTest : public QObject {
    Q_OBJECT

private slots:
    void onlyAModuleOfThisInterfaceIsTaken_data();
    void onlyAModuleOfThisInterfaceIsTaken();
    void theEngineLeavesTheProcesssLoggingAlone();
};

namespace {

Q_LOGGING_CATEGORY(lcProbe, "kc.test.probe")
Q_LOGGING_CATEGORY(lcQuiet, "kc.test.quiet")

QString fakeEngine(const char* kind) {
    return QStringLiteral(KC_FAKE_ENGINES_DIR "/libdemoengine_%1.so").arg(QLatin1String(kind));
}

// What reached the process's message handler, "category: message" a message.
QMutex g_heardLock;
QStringList g_heard;
QtMessageHandler g_previousHandler = nullptr;

void hear(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        QMutexLocker lock(&g_heardLock);
        g_heard.append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
    }
    g_previousHandler(type, context, message);
}

QStringList heard() {
    QMutexLocker lock(&g_heardLock);
    return g_heard;
}

// Logging rules of the program's own, as a program might have them: warnings of one
// category off. Asked again while the engine is made, the filters have changed under the
// process; a message of another category logged then is to reach the handler.
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
std::atomic<bool> g_making = false;
std::atomic<bool> g_probed = false;

void programRules(QLoggingCategory* category) {
    if (g_previousFilter != nullptr) {  // null while this one is being installed
        g_previousFilter(category);
    }
    if (qstrcmp(category->categoryName(), "kc.test.quiet") == 0) {
        category->setEnabled(QtWarningMsg, false);
    }
    if (g_making && !g_probed.exchange(true)) {
        qCWarning(lcProbe, "while the engine is made");
    }
}

}  // namespace

void DemoEngineModuleTest::onlyAModuleOfThisInterfaceIsTaken_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("said");  // what the one line of a refusal says, or empty

    QTest::newRow("the program's own module") << QStringLiteral(KC_DEMOENGINE_PATH) << QString();
    QTest::newRow("a module of this interface") << fakeEngine("same_interface") << QString();
    QTest::newRow("a module of another interface")
        << fakeEngine("other_interface")
        << QStringLiteral("is a module of interface %1, this program takes %2")
               .arg(kDemoEngineInterface + 1)
               .arg(kDemoEngineInterface);
    QTest::newRow("an older module, without an interface version")
        << fakeEngine("no_interface")
        << QStringLiteral("has no interface version, a module older than this program");
    QTest::newRow("a module without its entry point")
        << fakeEngine("no_maker") << QString::fromLatin1(kMakeDemoEngineSymbol);
    QTest::newRow("no module there")
        << fakeEngine("missing") << QStringLiteral("cannot open shared object file");
    QTest::newRow("a module whose version cannot be had")
        << fakeEngine("throwing_interface")
        << QStringLiteral("failed to say its interface version");
    // Opened as a library, a FIFO would hold the program until something wrote to it.
    static QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("libkeyword_demoengine.so"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QTest::newRow("a FIFO in the module's place")
        << fifo << QStringLiteral("is not a regular file");
}

void DemoEngineModuleTest::onlyAModuleOfThisInterfaceIsTaken() {
    QFETCH(QString, path);
    QFETCH(QString, said);
    QLibrary module(path);
    QString error = QStringLiteral("not set");
    const MakeDemoEngine make = resolveDemoEngine(module, &error);
    if (said.isEmpty()) {
        QVERIFY2(make != nullptr, qPrintable(error));
        QCOMPARE(error, QString());
        return;
    }
    QVERIFY(make == nullptr);
    // One line, for the program's "the demo page cannot be shown: ...", naming the module.
    QVERIFY2(error.contains(said), qPrintable(error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY2(!error.contains(QLatin1Char('\n')), qPrintable(error));
}

// The toolkit's notes about the engine's QML types (Qt 6.4, at the process's first page)
// do not reach the program's message handler; everything else does, and the program's own
// handler and logging rules are in place throughout. The one test here to make an engine:
// its page is the process's first.
void DemoEngineModuleTest::theEngineLeavesTheProcesssLoggingAlone() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("the engine needs an X display to borrow OpenGL from (run under xvfb-run)");
    }
    // Made before the filters run: a category made inside one would wait on the filters.
    lcProbe();
    lcQuiet();
    g_previousFilter = QLoggingCategory::installFilter(programRules);
    g_previousHandler = qInstallMessageHandler(hear);
    const auto restore = qScopeGuard([] {
        qInstallMessageHandler(g_previousHandler);
        QLoggingCategory::installFilter(g_previousFilter);
    });
    QVERIFY(!lcQuiet().isWarningEnabled());

    platform::prepareWebEngine();
    QLibrary module(QStringLiteral(KC_DEMOENGINE_PATH));
    QString error;
    const MakeDemoEngine make = resolveDemoEngine(module, &error);
    QVERIFY2(make != nullptr, qPrintable(error));
    QWidget host;
    host.resize(400, 300);
    g_making = true;
    std::unique_ptr<DemoEngine> engine(make(&host, DemoEngine::Events()));
    QVERIFY(engine);
    QStringList steps;
    DemoEngine::Start start = DemoEngine::Start::Going;
    while (start == DemoEngine::Start::Going) {
        const char* step = "";
        start = engine->startStep(&step);
        steps.append(QString::fromLatin1(step));
    }
    g_making = false;
    QVERIFY(start == DemoEngine::Start::Ready);
    QCOMPARE(steps, (QStringList{QStringLiteral("quick window"), QStringLiteral("engine types"),
                                 QStringLiteral("browser"), QStringLiteral("page QML"),
                                 QStringLiteral("page in host")}));

    QVERIFY(qInstallMessageHandler(hear) == &hear);  // still the program's
    const QStringList during = heard();
    QCOMPARE(during.filter(QStringLiteral("You should not use it as a QML type")), QStringList());
    QVERIFY2(during.contains(QStringLiteral("kc.test.probe: while the engine is made")),
             qPrintable(during.join(QLatin1Char('\n'))));
    QVERIFY(!lcQuiet().isWarningEnabled());
    QVERIFY(QLoggingCategory::defaultCategory()->isWarningEnabled());
    qWarning("after the engine");
    QVERIFY(heard().contains(QStringLiteral("default: after the engine")));
}

QTEST_MAIN(DemoEngineModuleTest)
#include "demoenginemodule_test.moc"
