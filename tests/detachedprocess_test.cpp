#include "platform/detachedprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

using platform::findProgram;
using platform::startDetachedProcess;

// Programs started for the user, as the desktop's opener is: what they get of this
// program (environment, descriptors, signals), whether a start that cannot happen says so,
// and how a program is found on a PATH. The started programs are real ones (python3
// reporting on itself through /proc), polled for until they have written.
class DetachedProcessTest : public QObject {
    Q_OBJECT

private slots:
    void getsExactlyTheEnvironmentGiven();
    void getsNoDescriptorsAndDefaultSignals();
    void aProgramThatCannotRunIsNotStarted_data();
    void aProgramThatCannotRunIsNotStarted();
    void findsProgramsAsAShellDoes_data();
    void findsProgramsAsAShellDoes();

private:
    // What a started python3 writes to `path`, once it has written all of it.
    static QByteArray reportOf(const QString& path);
    QTemporaryDir m_folder;
};

QByteArray DetachedProcessTest::reportOf(const QString& path) {
    // The report is written to a side file and then renamed into place: whole when seen.
    QByteArray bytes;
    const bool written = QTest::qWaitFor(
        [&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                return false;
            }
            bytes = file.readAll();
            return true;
        },
        20000);
    return written ? bytes : QByteArray("(never written)");
}

namespace {

// python3 -c SCRIPT OUT: SCRIPT writes its report to OUT + ".part", then renames it.
QByteArrayList reporter(const QByteArray& report, const QString& out) {
    const QByteArray script = QByteArray(
                                  "import os, sys\n"
                                  "out = sys.argv[1]\n"
                                  "with open(out + '.part', 'wb') as file:\n") +
                              report + "os.rename(out + '.part', out)\n";
    return {"-c", script, QFile::encodeName(out)};
}

}  // namespace

void DetachedProcessTest::getsExactlyTheEnvironmentGiven() {
    const QString out = m_folder.filePath(QStringLiteral("environment"));
    // A value in another encoding, an entry twice, an empty value: as they are, in order.
    const QByteArrayList environment{"KC_FIRST=1", "KC_LEGACY=caf\xe9 \xff", "KC_FIRST=2",
                                     "KC_EMPTY=", "PATH=/usr/bin:/bin"};
    QVERIFY(startDetachedProcess(
        findProgram("python3", "/usr/bin:/bin"),
        reporter("    file.write(open('/proc/self/environ', 'rb').read())\n", out), environment));
    QCOMPARE(reportOf(out), environment.join('\0') + '\0');
}

void DetachedProcessTest::getsNoDescriptorsAndDefaultSignals() {
    // A descriptor any library might leave inheritable, a signal this program ignores and
    // one its thread blocks: none of them reaches the new program.
    const int inheritable = ::open("/dev/null", O_RDONLY);
    QVERIFY(inheritable > 2);
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGUSR1, &ignore, &before);
    sigset_t blocked;
    sigset_t mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &mask);

    const QString out = m_folder.filePath(QStringLiteral("process"));
    // The descriptors open in the program before python opens any of its own; the signal
    // state from the kernel's status lines ("SigIgn:\t<hex>").
    const bool started = startDetachedProcess(
        findProgram("python3", "/usr/bin:/bin"),
        reporter(QStringLiteral("    status = dict(line.split(':\\t', 1) for line in\n"
                                "                  open('/proc/self/status').read().splitlines()\n"
                                "                  if ':\\t' in line)\n"
                                "    usr1 = int(status['SigIgn'], 16) >> (%1 - 1) & 1\n"
                                "    usr2 = int(status['SigBlk'], 16) >> (%2 - 1) & 1\n"
                                "    fds = sorted(int(fd) for fd in os.listdir('/proc/self/fd'))\n"
                                "    file.write(repr((usr1, usr2, os.getsid(0) == os.getpid(),\n"
                                "                     [fd for fd in fds if fd == %3])).encode())\n")
                     .arg(SIGUSR1)
                     .arg(SIGUSR2)
                     .arg(inheritable)
                     .toUtf8(),
                 out),
        {"PATH=/usr/bin:/bin"});
    ::close(inheritable);
    ::sigaction(SIGUSR1, &before, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    QVERIFY(started);
    QCOMPARE(reportOf(out), QByteArray("(0, 0, True, [])"));
}

void DetachedProcessTest::aProgramThatCannotRunIsNotStarted_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QStringLiteral("no-such-program");
    QTest::newRow("not executable") << QStringLiteral("plain-file");
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("no interpreter") << QStringLiteral("bad-interpreter");
}

void DetachedProcessTest::aProgramThatCannotRunIsNotStarted() {
    QFETCH(QString, name);
    QFile plain(m_folder.filePath(QStringLiteral("plain-file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QDir(m_folder.path()).mkdir(QStringLiteral("folder"));
    QFile script(m_folder.filePath(QStringLiteral("bad-interpreter")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/no/such/interpreter\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!startDetachedProcess(QFile::encodeName(m_folder.filePath(name)), {}, {}));
}

void DetachedProcessTest::findsProgramsAsAShellDoes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");  // "DIR" stands for the test's folder
    QTest::addColumn<QString>("found");
    QTest::newRow("on the path") << "probe"
                                 << "/nonexistent:DIR/bin:/usr/bin"
                                 << "DIR/bin/probe";
    QTest::newRow("the first of two") << "probe"
                                      << "DIR/bin:DIR/other"
                                      << "DIR/bin/probe";
    QTest::newRow("not executable: passed over") << "probe"
                                                 << "DIR/plain:DIR/other"
                                                 << "DIR/other/probe";
    // An empty entry is not the working folder, which holds a "probe" of its own.
    QTest::newRow("empty entries") << "probe"
                                   << "::"
                                   << "";
    QTest::newRow("nowhere") << "probe"
                             << "/nonexistent"
                             << "";
    QTest::newRow("a path") << "DIR/other/probe"
                            << ""
                            << "DIR/other/probe";
    QTest::newRow("a relative path") << "./probe"
                                     << ""
                                     << "./probe";
    QTest::newRow("a path, not executable") << "DIR/plain/probe"
                                            << "DIR/bin"
                                            << "";
    QTest::newRow("empty name") << ""
                                << "DIR/bin"
                                << "";
}

void DetachedProcessTest::findsProgramsAsAShellDoes() {
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, found);
    const QString root = m_folder.path();
    for (const char* folder : {"bin", "other", "plain", "work"}) {
        QDir(root).mkdir(QLatin1String(folder));
        QFile file(root + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/probe"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        if (qstrcmp(folder, "plain") != 0) {
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root + QStringLiteral("/work")));
    const QByteArray result =
        findProgram(QFile::encodeName(QString(name).replace(QStringLiteral("DIR"), root)),
                    QFile::encodeName(QString(path).replace(QStringLiteral("DIR"), root)));
    QDir::setCurrent(working);
    QCOMPARE(QFile::decodeName(result), QString(found).replace(QStringLiteral("DIR"), root));
}

QTEST_GUILESS_MAIN(DetachedProcessTest)
#include "detachedprocess_test.moc"
