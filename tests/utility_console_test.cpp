// The utility class in programs without a widget application: a console program with a
// QCoreApplication, one with no application object at all, and one whose program-wide
// objects use the class as the program ends. Each case runs in a process of its own (this
// executable started again with the case's name), so that what one does to its process
// cannot hide what another does; each is to end normally.
#include "platform/messagebox.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// 退出 in GBK, the line that the program-wide object writes as the program ends.
const QByteArray kGbkExitLine("\xCD\xCB\xB3\xF6\r\n");

// A program-wide object made before main, as a program's logger or settings would be,
// which writes one line through the shared instance when it is destroyed at the end.
struct ExitLine {
    QString path;  // empty: writes nothing
    ~ExitLine() {
        if (!path.isEmpty()) {
            mycode_instance().wrid_data(path, QStringLiteral("退出"));
        }
    }
};
ExitLine g_exitLine;

// What one case does in its own process: the mycode calls, then "returned" on stdout.
int runCase(int argc, char** argv) {
    const QByteArray name = argv[2];
    const bool console = name.startsWith("console ");
    std::unique_ptr<QCoreApplication> app;
    if (console) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    mycode code;
    if (name.endsWith("op_url")) {
        code.op_url(QStringLiteral("javascript:alert(1)"));
    } else if (name.endsWith("data_cp")) {
        code.data_cp(QStringLiteral("文本"));
    } else if (name.endsWith("box")) {
        // A text from the network, with a terminal's title sequence, a line break and a
        // right-to-left override in it.
        platform::showMessageBox(
            QStringLiteral("\x1B]0;pwned\x07"
                           "a\r\nb\u202Ec\x7F中"));
    } else if (name.endsWith("exit")) {
        // The codec is first needed here, inside main, after the object was made.
        QString nibbles = QStringLiteral("MFM@LNLD");
        if (code.jiemi_china(nibbles) != QStringLiteral("中文")) {
            return 3;
        }
        g_exitLine.path = QString::fromLocal8Bit(argv[3]);
    } else {
        return 2;
    }
    std::printf("returned\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace

class UtilityConsoleTest : public QObject {
    Q_OBJECT

private slots:
    void endsNormally_data();
    void endsNormally();
};

void UtilityConsoleTest::endsNormally_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");  // the line on standard error, if any

    // A bad address and a copy that cannot reach a clipboard each show a box, by the
    // contract, which a program without widgets cannot: the box's line goes to standard
    // error, and the program goes on.
    const QString refused = QStringLiteral("提示: 出现错误，未能打开下载页面\n");
    const QString notCopied = QStringLiteral("错误提示: 本次复制出现错误，请再次复制！\n");
    QTest::newRow("op_url, console program") << QStringLiteral("console op_url") << refused;
    QTest::newRow("op_url, no application") << QStringLiteral("bare op_url") << refused;
    QTest::newRow("data_cp, console program") << QStringLiteral("console data_cp") << notCopied;
    QTest::newRow("data_cp, no application") << QStringLiteral("bare data_cp") << notCopied;
    QTest::newRow("a box's text, made harmless")
        << QStringLiteral("console box") << QStringLiteral("暮雪心笺: ?]0;pwned?a  b?c?中\n");
    // The shared instance lives until the program ends, and with it what it works with.
    QTest::newRow("file written as the program ends") << QStringLiteral("bare exit") << QString();
}

void UtilityConsoleTest::endsNormally() {
    QFETCH(QString, name);
    QFETCH(QString, said);
    QTemporaryDir files;
    QVERIFY(files.isValid());
    const QString exitFile = files.filePath(QStringLiteral("exit.txt"));

    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--case"), name, exitFile});
    child.start();
    QVERIFY(child.waitForStarted());
    // A box that showed after all would wait for a user: closed stdin does not end it.
    QVERIFY2(child.waitForFinished(30000), "the case is still running: a box waits?");
    const QByteArray output = child.readAllStandardOutput();
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, errors.constData());
    QVERIFY2(child.exitCode() == 0, errors.constData());
    QVERIFY2(output.contains("returned"), errors.constData());
    if (!said.isEmpty()) {
        QVERIFY2(QString::fromUtf8(errors).endsWith(said), errors.constData());
    }
    if (name.endsWith(QLatin1String("exit"))) {
        QFile written(exitFile);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), kGbkExitLine);
    }
}

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--case") == 0) {
        return runCase(argc, argv);
    }
    QCoreApplication app(argc, argv);
    UtilityConsoleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "utility_console_test.moc"
