#include "clientfixture.h"

#include "client/mainwindowevents.h"
#include "client/session.h"
#include "client/startup.h"
#include "platform/programexit.h"
#include "support/stubservice.h"
#include "windows/fmain.h"

#include <QDesktopServices>
#include <QTimer>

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
