/*
 * Runs a real client session inside a test, pointed at stub servers, with its settings in a chosen
 * folder, opened links recorded and program exit turned into an exception. The constructor puts
 * these substitutes in place before it creates the session, and the destructor removes them after
 * the session is gone. The free functions fill the window's inputs and read a stub's log up to a
 * known point.
 */
#include "clientfixture.h"

#include "client/mainwindowevents.h"
#include "client/session.h"
#include "client/startup.h"
#include "client/submission.h"
#include "platform/programexit.h"
#include "support/stubservice.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>

// An empty configFolder falls back to the fixture's temporary folder; passing the same folder to
// two fixtures in turn lets the second see settings the first left.
ClientFixture::ClientFixture(const Options& options)
    : m_configFolder(options.configFolder.isEmpty() ? m_tempConfig.path() : options.configFolder),
      m_previousConfigHome(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", m_configFolder.toLocal8Bit());

    client::Deployment deployment = client::Deployment::buildDefaults();
    deployment.server_a_url = options.serverA;
    deployment.server_b_url = options.serverB;
    deployment.settings_app_name = QStringLiteral("sx_QQ1234567890_qd_20170826");
    deployment.app_title = QStringLiteral("暮雪心笺");
    deployment.http_timeout_ms = options.httpTimeoutMs;

    for (const QString& scheme : RecordingBrowser::schemes()) {
        QDesktopServices::setUrlHandler(scheme, &m_browser, "open");
    }
    // Throwing keeps the code after an exit call from running and unwinds to runUntilEnded(),
    // which catches the exception.
    platform::setEndProgramHandler([] { throw platform::ProgramEnded{}; });

    m_session = std::make_unique<client::Session>(deployment);
    client::connectMainWindow(*m_session);
    if (!options.keepStartTimer) {
        window().Timer_load()->stop();
    }
    window().show();
}

ClientFixture::Options ClientFixture::against(const StubService& serverA,
                                              const StubService& serverB) {
    Options options;
    options.serverA = serverA.baseUrl();
    options.serverB = serverB.baseUrl();
    return options;
}

ClientFixture::~ClientFixture() {
    // The session goes first, so its teardown still runs with the handlers and config folder in
    // place.
    m_session.reset();
    platform::setEndProgramHandler({});
    for (const QString& scheme : RecordingBrowser::schemes()) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
    qputenv("XDG_CONFIG_HOME", m_previousConfigHome);
}

Fmain& ClientFixture::window() {
    return m_session->window();
}

QString ClientFixture::settingsFile() const {
    return m_configFolder + QLatin1Char('/') + m_session->deployment.settings_app_name +
           QStringLiteral(".ini");
}

void ClientFixture::useServer(const QString& baseUrl, const QString& installKey) {
    m_session->link().setBaseUrl(baseUrl);
    m_session->link().setInstallKey(installKey);
}

QString ClientFixture::fetchCaptcha() {
    验证码和提交关键词::captcha_and_submit(session(), 1);
    return windows::caption(window().Lyzm()).trimmed();
}

// Returns true if work finished and false if it ended the program. m_ended is not reset here, and
// other exceptions pass through.
bool ClientFixture::runUntilEnded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const platform::ProgramEnded&) {
        m_ended = true;
        return false;
    }
}

bool ClientFixture::runStartUp() {
    return runUntilEnded([this] { 软件初始化::start_up(*m_session); });
}

void fill(Fmain& window, const QStringList& texts) {
    // value() yields an empty string past the end, so two texts fill boxes 0 and 1 and clear 2 and
    // 3.
    for (qint16 i = 0; i < 4; ++i) {
        window.Tip(i)->setText(texts.value(i));
    }
}

QList<StubRequest> settledRequests(const StubService& stub) {
    const QString probe = QStringLiteral("probe.txt");
    const auto isProbe = [&probe](const StubRequest& request) {
        return request.path.endsWith(QLatin1Char('/') + probe);
    };
    const auto probesIn = [&isProbe](const QList<StubRequest>& requests) {
        return std::count_if(requests.cbegin(), requests.cend(), isProbe);
    };
    // Probes from previous calls may still be in the log. With two there already, the wait below
    // ends at the third, and copying stops there too.
    const qsizetype earlierProbes = probesIn(stub.requests());
    mycode_instance().XMLHttpRequest(QStringLiteral("GET"), stub.baseUrl() + probe, QString());
    QList<StubRequest> requests;
    // The predicate stores each snapshot in requests, so the loop below works on the very list
    // that met the condition.
    const bool closed =
        QTest::qWaitFor([&] { return probesIn(requests = stub.requests()) > earlierProbes; });
    // qFail() records the failure without leaving the function, so the last snapshot is still
    // filtered and returned.
    if (!closed) {
        QTest::qFail("the probe request never reached the stub's log", __FILE__, __LINE__);
    }
    // What the web view loads on its own time may come after this probe: it is cut off.
    QList<StubRequest> settled;
    qsizetype probes = 0;
    for (const StubRequest& request : requests) {
        if (!isProbe(request)) {
            settled.append(request);
        } else if (++probes > earlierProbes) {
            break;
        }
    }
    return settled;
}
