#include "support/clientprocess.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The single-instance guard of the real program: a lock that a copy left behind when it
// was killed, or that a copy killed while it made the lock left empty or half written,
// must not keep the next copy from starting. Runs the keyword-client program against the
// stub service; whether a copy got past the guard shows in the requests it sends.
class InstanceGuardTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void leftLockFilesDoNotStopTheNextCopy_data();
    void leftLockFilesDoNotStopTheNextCopy();
    void aCopyKilledWhileItRanDoesNotStopTheNextCopy();

private:
    std::unique_ptr<QProcess> startClient(const StubService& stub);
    QString lockFile() const;
    QByteArray lockBytes() const;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<StubContent> m_content;
};

namespace {

const QString kSettingsName = QStringLiteral("sx_QQ1234567890_qd_20170826");

bool asked(const StubService& stub, const QString& resource) {
    return stub.clientResourcesAsked().contains(resource);
}

}  // namespace

void InstanceGuardTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    m_content = std::make_unique<StubContent>();
    QVERIFY(m_content->put(QStringLiteral("list.txt"), QStringLiteral("[ok]")));
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("config"))));
}

void InstanceGuardTest::cleanup() {
    m_content.reset();
    m_home.reset();
}

std::unique_ptr<QProcess> InstanceGuardTest::startClient(const StubService& stub) {
    const QString deploymentFile = m_home->filePath(QStringLiteral("deployment.ini"));
    if (!writeClientDeployment(deploymentFile, stub.baseUrl(), kSettingsName,
                               {QStringLiteral("http_timeout_ms = 2000")})) {
        return nullptr;
    }
    return startClientProcess(QStringLiteral(KC_CLIENT_PATH), deploymentFile,
                              clientEnvironment(m_home->filePath(QStringLiteral("config"))));
}

QString InstanceGuardTest::lockFile() const {
    return m_home->filePath(QStringLiteral("config/") + kSettingsName + QStringLiteral(".lock"));
}

QByteArray InstanceGuardTest::lockBytes() const {
    QFile file(lockFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void InstanceGuardTest::leftLockFilesDoNotStopTheNextCopy_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("no lock file") << false << QByteArray();
    // A copy killed between making its lock file and writing it.
    QTest::newRow("an empty lock file") << true << QByteArray();
    QTest::newRow("a lock file written in part") << true << QByteArray("4194");
    QTest::newRow("a lock file cut off in its second line")
        << true << QByteArray("4194\nkeyword-cl");
    // The process named there, on this machine, is gone, or was never this program.
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    QTest::newRow("a lock naming a process that is gone")
        << true << "999999999\nkeyword-client\n" + host + "\n";
    QTest::newRow("a lock naming a process of another program")
        << true
        << QByteArray::number(QCoreApplication::applicationPid()) + "\nkeyword-client\n" + host +
               "\n";
}

void InstanceGuardTest::leftLockFilesDoNotStopTheNextCopy() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);

    if (exists) {
        QFile file(lockFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    StubService stub({}, m_content->path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    const auto program = startClient(stub);
    QVERIFY(program);
    const auto stop = qScopeGuard([&] { stopClientProcess(*program); });

    // Past the guard, the start sequence goes on to the server link and the registration.
    QTRY_VERIFY_WITH_TIMEOUT(asked(stub, QStringLiteral("ip.asp")), 20000);
    QCOMPARE(program->state(), QProcess::Running);
    // The lock is the new copy's now.
    QVERIFY2(lockBytes().startsWith(QByteArray::number(program->processId()) + '\n'),
             lockBytes().constData());
}

void InstanceGuardTest::aCopyKilledWhileItRanDoesNotStopTheNextCopy() {
    StubService stub({}, m_content->path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    const auto first = startClient(stub);
    QVERIFY(first);
    const auto stopFirst = qScopeGuard([&] { stopClientProcess(*first); });
    QTRY_VERIFY_WITH_TIMEOUT(asked(stub, QStringLiteral("tijiao.asp")), 20000);
    QVERIFY(QFile::exists(lockFile()));
    stopClientProcess(*first);
    QVERIFY(QFile::exists(lockFile()));

    const auto second = startClient(stub);
    QVERIFY(second);
    const auto stopSecond = qScopeGuard([&] { stopClientProcess(*second); });
    QTRY_COMPARE_WITH_TIMEOUT(stub.clientResourcesAsked().count(QStringLiteral("tijiao.asp")), 2,
                              20000);
    QCOMPARE(second->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(InstanceGuardTest)
#include "instanceguard_test.moc"
