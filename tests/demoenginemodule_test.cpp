#include "windows/demoenginemodule.h"
#include "windows/demoengine.h"

#include <QLibrary>
#include <QTest>

// The engine module as the program finds it: the program's own module, stand-ins for one of
// another interface version, of none (a module older than the version) and without an entry
// point, and none at all.
class DemoEngineModuleTest : public QObject {
    Q_OBJECT

private slots:
    void onlyAModuleOfThisInterfaceIsTaken_data();
    void onlyAModuleOfThisInterfaceIsTaken();
};

namespace {

QString fakeEngine(const char* kind) {
    return QStringLiteral(KC_FAKE_ENGINES_DIR "/libdemoengine_%1.so").arg(QLatin1String(kind));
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

QTEST_MAIN(DemoEngineModuleTest)
#include "demoenginemodule_test.moc"
