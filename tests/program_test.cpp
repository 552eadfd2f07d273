#include "support/clientprocess.h"
#include "support/loggingproxy.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The keyword-client program itself, started the way a user starts it, against the stub
// service. The checks that close windows need a real X display (Xvfb); they are skipped
// where none is set.
class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void talksToTheServiceInOrder();
    void aSecondCopyEndsWithoutTouchingAnything();
    void closingTheWindowEndsTheProgramAtAnyMoment_data();
    void closingTheWindowEndsTheProgramAtAnyMoment();
    void theWindowStaysTheSameWhenThePageArrives();
    void withoutOpenGlTheFormWorksWithoutThePage();
    void theClientAndThePageTakeTheSameWay_data();
    void theClientAndThePageTakeTheSameWay();
    void aProxyVariableThatCannotBeUsedIsSaidAtOnce();

private:
    // Starts the program with a deployment pointing both servers at the stub (by the host
    // name given): on the X display, or on the offscreen platform (with the display still
    // there to borrow an OpenGL context from, unless withoutDisplay; then its stderr is kept
    // for the test). The proxy variables are those given ("name=value"), no others.
    std::unique_ptr<QProcess> startClient(const StubService& stub, bool onDisplay,
                                          bool withoutDisplay = false,
                                          const QStringList& proxyVariables = {},
                                          const QString& host = QStringLiteral("127.0.0.1"));
    bool windowShown(const QProcess& program, const QString& title);
    // The X ids of the program's shown windows with that title.
    QStringList windowIds(const QProcess& program, const QString& title);
    bool closeWindow(const QProcess& program, const QString& title);
    QByteArray settingsBytes() const;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<StubContent> m_content;
};

void ProgramTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    m_content = std::make_unique<StubContent>();
    QVERIFY(m_content->put(QStringLiteral("list.txt"),
                           QStringLiteral("[ok][biaoti]关键词登记[biaoti][wz1]公告[wz1]")));
}

void ProgramTest::cleanup() {
    m_content.reset();
    m_home.reset();
}

std::unique_ptr<QProcess> ProgramTest::startClient(const StubService& stub, bool onDisplay,
                                                   bool withoutDisplay,
                                                   const QStringList& proxyVariables,
                                                   const QString& host) {
    const QString deploymentFile = m_home->filePath(QStringLiteral("deployment.ini"));
    if (!QFile::exists(deploymentFile) &&
        !writeClientDeployment(deploymentFile, stub.baseUrl(0, host),
                               QStringLiteral("sx_QQ1234567890_qd_20170826"))) {
        return nullptr;
    }
    QProcessEnvironment environment =
        clientEnvironment(m_home->filePath(QStringLiteral("config")),
                          onDisplay ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        environment.remove(QLatin1String(name));
    }
    for (const QString& variable : proxyVariables) {
        const qsizetype equals = variable.indexOf(QLatin1Char('='));
        environment.insert(variable.left(equals), variable.mid(equals + 1));
    }
    if (withoutDisplay) {
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    return startClientProcess(
        QStringLiteral(KC_CLIENT_PATH), deploymentFile, environment,
        withoutDisplay ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
}

bool ProgramTest::windowShown(const QProcess& program, const QString& title) {
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral(KC_X11_WINDOW), QStringLiteral("find"),
                              QString::number(program.processId()), title}) == 0;
}

QStringList ProgramTest::windowIds(const QProcess& program, const QString& title) {
    QProcess finder;
    finder.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(KC_X11_WINDOW), QStringLiteral("find"),
                  QString::number(program.processId()), title});
    if (!finder.waitForFinished(10000)) {
        return {};
    }
    return QString::fromLatin1(finder.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool ProgramTest::closeWindow(const QProcess& program, const QString& title) {
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral(KC_X11_WINDOW), QStringLiteral("close"),
                              QString::number(program.processId()), title}) == 0;
}

QByteArray ProgramTest::settingsBytes() const {
    QFile file(m_home->filePath(QStringLiteral("config/sx_QQ1234567890_qd_20170826.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ProgramTest::talksToTheServiceInOrder() {
    StubService stub({}, m_content->path());
    QVERIFY(stub.isRunning());
    const auto program = startClient(stub, false);
    QVERIFY(program);
    const QStringList sequence{QStringLiteral("list.txt"), QStringLiteral("ip.asp"),
                               QStringLiteral("tijiao.asp"), QStringLiteral("pic_show.html")};
    QTRY_COMPARE_WITH_TIMEOUT(stub.resourcesAsked().mid(0, 4), sequence, 20000);
    const QList<StubRequest> requests = stub.requests();
    QCOMPARE(requests[0].path, QStringLiteral("/m/gjc3/list.txt"));
    QCOMPARE(requests[0].method, QStringLiteral("GET"));
    QCOMPARE(requests[1].path, QStringLiteral("/m/gjc3/ip.asp"));
    QCOMPARE(requests[1].method, QStringLiteral("POST"));
    QCOMPARE(requests[2].path, QStringLiteral("/m/gjc3/tijiao.asp"));
    QVERIFY(requests[2].decoded.startsWith(QStringLiteral("[*]1[*]验证码6位[*]")));
    // The key it registered is the one it stored.
    QVERIFY(settingsBytes().contains(requests[1].decoded.toUtf8()));
    QCOMPARE(program->state(), QProcess::Running);
    stopClientProcess(*program);
}

void ProgramTest::aSecondCopyEndsWithoutTouchingAnything() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs an X display (run under xvfb-run)");
    }
    StubService stub({}, m_content->path());
    QVERIFY(stub.isRunning());
    const auto first = startClient(stub, false);
    QVERIFY(first);
    QTRY_VERIFY_WITH_TIMEOUT(stub.resourcesAsked().contains(QStringLiteral("tijiao.asp")), 20000);
    const QByteArray settings = settingsBytes();
    QVERIFY(!settings.isEmpty());

    const auto second = startClient(stub, true);
    QVERIFY(second);
    QTRY_VERIFY_WITH_TIMEOUT(windowShown(*second, QStringLiteral("错误提示")), 20000);
    QVERIFY(closeWindow(*second, QStringLiteral("错误提示")));
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);

    // The client's own requests are those of the first copy alone.
    QCOMPARE(stub.clientResourcesAsked().size(), 3);
    QCOMPARE(settingsBytes(), settings);
    QCOMPARE(first->state(), QProcess::Running);
    stopClientProcess(*first);
}

void ProgramTest::closingTheWindowEndsTheProgramAtAnyMoment_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("waitFor");  // a window title to wait for before closing

    QTest::newRow("while a request is awaited")
        << QStringLiteral("list.txt=hang") << QStringLiteral("[ok]") << QString();
    QTest::newRow("during a pause of the server link")
        << QStringLiteral("list.txt=status:500") << QStringLiteral("[ok]") << QString();
    QTest::newRow("while a box of the start-up is open")
        << QString() << QStringLiteral("[ok][news]今晚十点维护[news]")
        << QStringLiteral("温馨提示");
}

void ProgramTest::closingTheWindowEndsTheProgramAtAnyMoment() {
    QFETCH(QString, fault);
    QFETCH(QString, document);
    QFETCH(QString, waitFor);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs an X display (run under xvfb-run)");
    }
    QVERIFY(m_content->put(QStringLiteral("list.txt"), document));
    StubService stub(
        fault.isEmpty() ? QStringList() : QStringList{QStringLiteral("--fault"), fault},
        m_content->path());
    QVERIFY(stub.isRunning());
    const auto program = startClient(stub, true);
    QVERIFY(program);
    QTRY_VERIFY_WITH_TIMEOUT(!stub.requests().isEmpty(), 20000);
    if (!waitFor.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(*program, waitFor), 20000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(windowShown(*program, QStringLiteral("暮雪心笺")), 20000);
    const QByteArray settings = settingsBytes();
    QVERIFY(settings.contains("[Startup]"));

    QVERIFY(closeWindow(*program, QStringLiteral("暮雪心笺")));
    QVERIFY(program->waitForFinished(5000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
    QCOMPARE(settingsBytes(), settings);
}

// The demo page arrives in the window that the user has had on screen from the start: the
// desktop never sees it made anew, and a close request sent to it is not lost.
void ProgramTest::theWindowStaysTheSameWhenThePageArrives() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs an X display (run under xvfb-run)");
    }
    QVERIFY(m_content->put(QStringLiteral("list.txt"), QStringLiteral("[ok]")));
    QVERIFY(m_content->put(QStringLiteral("pic_show.html"),
                           QStringLiteral("<body><img src=\"shown.png\"></body>")));
    StubService stub({}, m_content->path());
    QVERIFY(stub.isRunning());
    const auto program = startClient(stub, true);
    QVERIFY(program);
    const QString title = QStringLiteral("暮雪心笺");
    QTRY_VERIFY_WITH_TIMEOUT(!windowIds(*program, title).isEmpty(), 20000);
    const QStringList first = windowIds(*program, title);
    QCOMPARE(first.size(), 1);

    // The page is drawing: it asks for its picture.
    QTRY_VERIFY_WITH_TIMEOUT(stub.resourcesAsked().contains(QStringLiteral("shown.png")), 20000);
    QCOMPARE(windowIds(*program, title), first);

    QVERIFY(closeWindow(*program, title));
    QVERIFY(program->waitForFinished(5000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
}

// Where no OpenGL context can be made (here: the offscreen platform with no X display to
// borrow one from), the page cannot be drawn: the client says so once and goes on with the
// form, instead of handing the engine a context it does not have.
void ProgramTest::withoutOpenGlTheFormWorksWithoutThePage() {
    StubService stub({}, m_content->path());
    QVERIFY(stub.isRunning());
    const auto program = startClient(stub, false, true);
    QVERIFY(program);

    QByteArray errors;
    const QByteArray said = "keyword-client: the demo page cannot be shown: no OpenGL here\n";
    QTRY_VERIFY_WITH_TIMEOUT((errors += program->readAllStandardError()).contains(said), 20000);
    QCOMPARE(errors.count(said), 1);
    QVERIFY(stub.resourcesAsked().contains(QStringLiteral("tijiao.asp")));
    QVERIFY(!stub.resourcesAsked().contains(QStringLiteral("pic_show.html")));
    QCOMPARE(program->state(), QProcess::Running);
    stopClientProcess(*program);
}

// The start-up's exchanges (curl) and the demo page (the web engine) go through the proxy
// that the environment names, or both straight: they agree on every address, loopback
// included, though the engine would read the variables otherwise by itself.
void ProgramTest::theClientAndThePageTakeTheSameWay_data() {
    QTest::addColumn<QStringList>("variables");  // <proxy> stands for the proxy's address
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("throughProxy");

    const QString proxied = QStringLiteral("http_proxy=<proxy>");
    QTest::newRow("http_proxy, a name only the proxy resolves")
        << QStringList{proxied} << QString::fromLatin1(LoggingProxy::kServiceHost) << true;
    QTest::newRow("http_proxy, loopback through it too")
        << QStringList{proxied} << QStringLiteral("127.0.0.1") << true;
    QTest::newRow("no_proxy names the loopback address")
        << QStringList{proxied, QStringLiteral("no_proxy=127.0.0.1")} << QStringLiteral("127.0.0.1")
        << false;
}

void ProgramTest::theClientAndThePageTakeTheSameWay() {
    QFETCH(QStringList, variables);
    QFETCH(QString, host);
    QFETCH(bool, throughProxy);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("the page needs an X display to borrow OpenGL from (run under xvfb-run)");
    }
    QVERIFY(m_content->put(QStringLiteral("list.txt"), QStringLiteral("[ok]")));
    QVERIFY(m_content->put(QStringLiteral("pic_show.html"),
                           QStringLiteral("<body><img src=\"shown.png\"></body>")));
    LoggingProxy proxy;
    QVERIFY2(proxy.isRunning(), qPrintable(proxy.errorText()));
    StubService stub({}, m_content->path());
    QVERIFY(stub.isRunning());
    const auto program =
        startClient(stub, false, false,
                    variables.replaceInStrings(QStringLiteral("<proxy>"), proxy.address()), host);
    QVERIFY(program);

    const QStringList sequence{QStringLiteral("list.txt"), QStringLiteral("ip.asp"),
                               QStringLiteral("tijiao.asp"), QStringLiteral("pic_show.html"),
                               QStringLiteral("shown.png")};
    QTRY_COMPARE_WITH_TIMEOUT(stub.resourcesAsked(), sequence, 30000);
    QStringList expected;
    if (throughProxy) {
        const QString base = stub.baseUrl(0, host);
        for (const QString& resource : sequence) {
            const bool posted = resource.endsWith(QLatin1String(".asp"));
            expected.append((posted ? QStringLiteral("POST ") : QStringLiteral("GET ")) + base +
                            resource);
        }
    }
    QCOMPARE(proxy.lines(), expected);
    QCOMPARE(program->state(), QProcess::Running);
    stopClientProcess(*program);
}

// A proxy variable that curl cannot read is said on stderr as the program starts, once, and
// nothing goes straight instead: the service hears nothing, the program keeps running.
void ProgramTest::aProxyVariableThatCannotBeUsedIsSaidAtOnce() {
    StubService stub({}, m_content->path());
    QVERIFY(stub.isRunning());
    const auto program = startClient(stub, false, true, {QStringLiteral("http_proxy=proxy:abc")});
    QVERIFY(program);
    QByteArray errors;
    const QByteArray said = "keyword-client: http_proxy \"proxy:abc\": not a proxy address (";
    QTRY_VERIFY_WITH_TIMEOUT((errors += program->readAllStandardError()).contains(said), 20000);
    QCOMPARE(errors.count(said), 1);
    QVERIFY(stub.requests().isEmpty());
    QCOMPARE(program->state(), QProcess::Running);
    stopClientProcess(*program);
}

QTEST_GUILESS_MAIN(ProgramTest)
#include "program_test.moc"
