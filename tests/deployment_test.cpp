/*
 * Runs the deployment loader and the built client against small ini files and compares what comes
 * back. Library tests write a file, pass its path to loadDeployment and read either the deployment
 * or the error text from the result. Program tests start the executable named by KC_CLIENT_PATH
 * and judge it by exit code and output streams. Slots ending in _data fill the rows for the slot
 * of the same name, which QtTest runs once per row. The temporary folder and its file counter are
 * shared by the tests, and no test depends on another having run.
 */
#include "client/deployment.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The deployment: build defaults, the deployment file's overrides, and refusal of bad
// values, both through the library and through the keyword-client program itself.
class DeploymentTest : public QObject {
    Q_OBJECT

private slots:
    void buildDefaultsAreValid();
    void fileOverridesOnlyTheKeysItNames();
    void readsCommentsQuotesAndAByteOrderMark();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void programRefusesABadFileWithOneLine_data();
    void programRefusesABadFileWithOneLine();
    void programAnswersHelpAndVersion();
    void programRefusesABadCommandLine_data();
    void programRefusesABadCommandLine();

private:
    QString writeFile(const QByteArray& content);
    // Holds the written files until the test object is destroyed, when QTemporaryDir removes the
    // folder with them.
    QTemporaryDir m_dir;
    // Number of files written so far; it keeps names from repeating across rows and tests.
    int m_files = 0;
};

QString DeploymentTest::writeFile(const QByteArray& content) {
    // The counter is raised before use, so the first file is deployment-1.ini and the next
    // deployment-2.ini. A later row therefore can't read what an earlier one left.
    const QString path = m_dir.filePath(QStringLiteral("deployment-%1.ini").arg(++m_files));
    QFile file(path);
    // A short write counts as failure too. qFatal ends the whole run, since a test reading an
    // incomplete file would report a misleading result.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    // The local QFile closes on return, which flushes its buffer before the caller hands the path
    // to a reader.
    return path;
}

void DeploymentTest::buildDefaultsAreValid() {
    const client::Deployment defaults = client::Deployment::buildDefaults();
    // validateDeployment reports by text: an empty string means that nothing was objected to.
    QCOMPARE(client::validateDeployment(defaults), QString());
    QVERIFY(defaults.server_a_url.startsWith(QLatin1String("http://127.0.0.1:")));
    QVERIFY(defaults.server_a_url.endsWith(QLatin1String("/m/gjc3/")));
    QCOMPARE(defaults.code_page, QByteArray("GBK"));
    QCOMPARE(defaults.http_timeout_ms, 15000);
    // With an empty path there is no file to read, and the load must still succeed with the build
    // defaults.
    const client::DeploymentLoad load = client::loadDeployment(QString());
    QVERIFY2(load.deployment.has_value(), qPrintable(load.error));
    QCOMPARE(load.deployment->server_b_url, defaults.server_b_url);
}

void DeploymentTest::fileOverridesOnlyTheKeysItNames() {
    // The title goes into the file as the literal's raw bytes and is compared below with a UTF-16
    // literal, so the loader's decoding of non-ASCII values is covered as well.
    const QString path = writeFile(
        "[deployment]\n"
        "server_a_url = https://a.example.com/m/gjc3/\n"
        "app_title = 关键词登记\n"
        "http_timeout_ms = 250\n");
    const client::DeploymentLoad load = client::loadDeployment(path);
    QVERIFY2(load.deployment.has_value(), qPrintable(load.error));
    const client::Deployment defaults = client::Deployment::buildDefaults();
    QCOMPARE(load.deployment->server_a_url, QStringLiteral("https://a.example.com/m/gjc3/"));
    QCOMPARE(load.deployment->app_title, QStringLiteral("关键词登记"));
    QCOMPARE(load.deployment->http_timeout_ms, 250);
    // These four keys are absent from the file, so each must still equal its default rather than
    // come back empty.
    QCOMPARE(load.deployment->server_b_url, defaults.server_b_url);
    QCOMPARE(load.deployment->settings_app_name, defaults.settings_app_name);
    QCOMPARE(load.deployment->support_qq_number, defaults.support_qq_number);
    QCOMPARE(load.deployment->code_page, defaults.code_page);
    // The overrides have to reach the options handed to the platform layer, not just the loaded
    // structure.
    const platform::RuntimeOptions runtime = load.deployment->runtimeOptions();
    QCOMPARE(runtime.httpTimeoutMs, 250);
    QCOMPARE(runtime.appTitle, QStringLiteral("关键词登记"));
}

void DeploymentTest::readsCommentsQuotesAndAByteOrderMark() {
    // The byte order mark stands directly before a comment, so it must be dropped before the first
    // line is judged. Lines end in CR LF, and the comparisons below fail if a CR stays attached to
    // a value.
    const QString path = writeFile(
        "\xEF\xBB\xBF; operators' deployment\r\n"
        "# second comment\r\n"
        "[deployment]\r\n"
        "support_qq_number = \"  123456 \"\r\n"
        "code_page = GB18030\r\n"
        "settings_app_name = sx_QQ1234567890_qd_20170826\r\n");
    const client::DeploymentLoad load = client::loadDeployment(path);
    QVERIFY2(load.deployment.has_value(), qPrintable(load.error));
    // Quotes preserve the two leading spaces and the trailing one, while the unquoted code page
    // below loses the space after its equals sign.
    QCOMPARE(load.deployment->support_qq_number, QStringLiteral("  123456 "));
    QCOMPARE(load.deployment->code_page, QByteArray("GB18030"));
    QCOMPARE(load.deployment->settings_app_name, QStringLiteral("sx_QQ1234567890_qd_20170826"));
}

void DeploymentTest::refusesBadFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");  // a part of the one-line error

    const QByteArray group = "[deployment]\n";
    QTest::newRow("unknown key") << group + "server_c_url = http://c/\n"
                                 << QStringLiteral("unknown key \"server_c_url\"");
    QTest::newRow("key outside the group")
        << QByteArray("app_title = x\n") << QStringLiteral("outside the group");
    QTest::newRow("other group") << QByteArray("[other]\napp_title = x\n")
                                 << QStringLiteral("unknown group");
    // The missing equals sign is on the second line of the file, and the error has to say so.
    QTest::newRow("not key = value") << group + "server_a_url\n" << QStringLiteral("line 2");
    QTest::newRow("key given twice") << group + "app_title = a\napp_title = b\n"
                                     << QStringLiteral("given twice");
    QTest::newRow("ftp server") << group + "server_a_url = ftp://a/m/gjc3/\n"
                                << QStringLiteral(
                                       "\"server_a_url\" has the value \"ftp://a/m/gjc3/\"");
    // The same address with a slash at its end would be accepted; the path must end in one.
    QTest::newRow("no trailing slash") << group + "server_b_url = http://b/m/gjc3\n"
                                       << QStringLiteral("\"server_b_url\"");
    QTest::newRow("relative server") << group + "server_a_url = /m/gjc3/\n"
                                     << QStringLiteral("\"server_a_url\"");
    // Three slashes leave the host empty although scheme and path are present.
    QTest::newRow("server without host") << group + "server_a_url = http:///m/\n"
                                         << QStringLiteral("\"server_a_url\"");
    // This address ends in a slash, so a check of the last character alone would accept it; the
    // query has to be refused in its own right.
    QTest::newRow("server with query") << group + "server_a_url = http://a/?x=/\n"
                                       << QStringLiteral("\"server_a_url\"");
    QTest::newRow("empty settings name") << group + "settings_app_name =\n"
                                         << QStringLiteral("\"settings_app_name\"");
    QTest::newRow("settings name with slash") << group + "settings_app_name = a/b\n"
                                              << QStringLiteral("\"settings_app_name\"");
    // The doubled backslash is C++ escaping; the file holds a single one.
    QTest::newRow("settings name with backslash") << group + "settings_app_name = a\\b\n"
                                                  << QStringLiteral("\"settings_app_name\"");
    // The name has no separator in it, so the refusal of slashes doesn't cover this case.
    QTest::newRow("settings name climbing") << group + "settings_app_name = ..\n"
                                            << QStringLiteral("\"settings_app_name\"");
    QTest::newRow("unknown code page")
        << group + "code_page = NO-SUCH-PAGE\n"
        << QStringLiteral("\"code_page\" has the value \"NO-SUCH-PAGE\"");
    QTest::newRow("zero time-out") << group + "http_timeout_ms = 0\n"
                                   << QStringLiteral("\"http_timeout_ms\" has the value \"0\"");
    QTest::newRow("negative time-out")
        << group + "http_timeout_ms = -5\n"
        << QStringLiteral("\"http_timeout_ms\" has the value \"-5\"");
    QTest::newRow("time-out no number") << group + "http_timeout_ms = soon\n"
                                        << QStringLiteral("\"soon\"");
    // 99999999999 is above 2147483647, the largest 32-bit integer, so it must be refused rather
    // than cut down to some other number.
    QTest::newRow("time-out too long") << group + "http_timeout_ms = 99999999999\n"
                                       << QStringLiteral("\"99999999999\"");
    // A lone CR doesn't end the line here: it stays inside the value. The expected text has a
    // backslash and the letter r in its place, which keeps the error on one line.
    QTest::newRow("carriage return in a value is written as an escape")
        << group + "http_timeout_ms = 5\r0\n"
        << QStringLiteral("has the value \"5\\r0\"");
    QTest::newRow("terminal escape in a key is written as an escape")
        << group + "colour\x1b[2J = blue\n"
        << QStringLiteral("unknown key \"colour\\u001b[2J\"");
}

void DeploymentTest::refusesBadFiles() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    const client::DeploymentLoad load = client::loadDeployment(writeFile(content));
    // A refused file yields no deployment at all, not one with the bad key left at its default.
    QVERIFY(!load.deployment.has_value());
    QVERIFY2(load.error.contains(expected), qPrintable(load.error));
    QVERIFY(!load.error.contains(QLatin1Char('\n')));
    QVERIFY(!load.error.contains(QLatin1Char('\r')));
}

// A few representative rows are enough here, because each one starts a process; the full list of
// bad values runs against the library.
void DeploymentTest::programRefusesABadFileWithOneLine_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bad server") << QByteArray("[deployment]\nserver_a_url = file:///etc/\n")
                                << QStringLiteral("server_a_url");
    QTest::newRow("unknown key") << QByteArray("[deployment]\ncolour = blue\n")
                                 << QStringLiteral("colour");
    QTest::newRow("bad time-out") << QByteArray("[deployment]\nhttp_timeout_ms = 0\n")
                                  << QStringLiteral("http_timeout_ms");
}

void DeploymentTest::programRefusesABadFileWithOneLine() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QProcess program;
    program.start(QStringLiteral(KC_CLIENT_PATH),
                  {QStringLiteral("--deployment"), writeFile(content)});
    // Fails both when the program can't start and when it is still running after 30 seconds, as it
    // would be if it accepted the file and carried on.
    QVERIFY(program.waitForFinished(30000));
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    // One line feed means the message is a single line and is terminated.
    QCOMPARE(error.count(QLatin1Char('\n')), 1);
    QVERIFY2(error.contains(expected), qPrintable(error));
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

void DeploymentTest::programAnswersHelpAndVersion() {
    QProcess program;
    program.start(QStringLiteral(KC_CLIENT_PATH), {QStringLiteral("--help")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(program.readAllStandardOutput());
    QVERIFY(help.startsWith(QLatin1String("Usage: keyword-client")));
    QVERIFY(help.contains(QLatin1String("--deployment FILE")));

    // The same QProcess can start again because the first run has finished and its output has been
    // read.
    program.start(QStringLiteral(KC_CLIENT_PATH), {QStringLiteral("--version")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    // Only the leading 0 of the version is pinned, so later digits can change without touching the
    // test.
    QVERIFY(program.readAllStandardOutput().startsWith("keyword-client 0."));
}

void DeploymentTest::programRefusesABadCommandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--colour")} << QStringLiteral("unknown option \"--colour\"");
    // The option is the last argument, so no file name follows it.
    QTest::newRow("missing file") << QStringList{QStringLiteral("--deployment")}
                                  << QStringLiteral("needs a file name");
    QTest::newRow("stray argument")
        << QStringList{QStringLiteral("extra")} << QStringLiteral("unexpected argument");
    // Uses the form with an equals sign, while the bad-file test passes option and name as two
    // arguments; both spellings are thereby covered.
    QTest::newRow("missing deployment file")
        << QStringList{QStringLiteral("--deployment=/nonexistent/deployment.ini")}
        << QStringLiteral("cannot read deployment file");
}

void DeploymentTest::programRefusesABadCommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QProcess program;
    // Arguments go to the program as a list without a shell, so each string arrives as one
    // argument.
    program.start(QStringLiteral(KC_CLIENT_PATH), arguments);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 2);
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(error.count(QLatin1Char('\n')), 1);
    QVERIFY2(error.contains(expected), qPrintable(error));
}

// Creates a QCoreApplication without a GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(DeploymentTest)
#include "deployment_test.moc"
