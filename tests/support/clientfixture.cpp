#include "clientfixture.h"

#include "client/globals.h"
#include "client/mainwindowevents.h"
#include "platform/programexit.h"
#include "platform/runtime.h"
#include "support/stubservice.h"
#include "windows/fmain.h"

#include <QDesktopServices>
#include <QTimer>

ClientFixture::ClientFixture(const Options& options)
    : m_configFolder(options.configFolder.isEmpty() ? m_tempConfig.path() : options.configFolder),
      m_previousConfigHome(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", m_configFolder.toLocal8Bit());

    m_deployment = client::Deployment::buildDefaults();
    m_deployment.server_a_url = options.serverA;
    m_deployment.server_b_url = options.serverB;
    m_deployment.settings_app_name = QStringLiteral("sx_QQ1234567890_qd_20170826");
    m_deployment.app_title = QStringLiteral("暮雪心笺");
    m_deployment.http_timeout_ms = options.httpTimeoutMs;
    platform::installRuntime(m_deployment.runtimeOptions());
    软件初始化::use_deployment(m_deployment);
    软件初始化::base_url.clear();
    软件初始化::install_key.clear();

    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    platform::setEndProgramHandler([] { throw platform::ProgramEnded{}; });

    m_window = std::make_unique<Fmain>(m_deployment.support_qq_number);
    client::connectMainWindow(*m_window);
    if (!options.keepStartTimer) {
        m_window->Timer_load()->stop();
    }
    m_window->show();
}

ClientFixture::Options ClientFixture::against(const StubService& serverA,
                                              const StubService& serverB) {
    Options options;
    options.serverA = serverA.baseUrl();
    options.serverB = serverB.baseUrl();
    return options;
}

ClientFixture::~ClientFixture() {
    m_window.reset();
    platform::setEndProgramHandler({});
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    qputenv("XDG_CONFIG_HOME", m_previousConfigHome);
}

QString ClientFixture::settingsFile() const {
    return m_configFolder + QLatin1Char('/') + m_deployment.settings_app_name +
           QStringLiteral(".ini");
}

void ClientFixture::useServer(const QString& baseUrl, const QString& installKey) {
    软件初始化::base_url = baseUrl;
    软件初始化::install_key = installKey;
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
    return runUntilEnded([] { 软件初始化::start_up(); });
}
