/*
 * Finds a server that answers, then carries its configuration document over to the main window.
 * load_server_config() tries the two addresses in turn and leaves the one that worked in the link,
 * where the later requests read it. The document then goes through configdoc::applyDocument(),
 * which calls back into WindowTarget for each effect on the window, the message boxes or the
 * program.
 */
#include "serverlink.h"

#include "client/configdocument.h"
#include "client/link.h"
#include "client/session.h"
#include "client/waiting.h"
#include "platform/messagebox.h"
#include "platform/programexit.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"

#include <QLabel>
#include <QPushButton>

namespace 联网_采集_登记_共享模块 {

void load_server_config(client::Session& session) {
    Fmain& window = session.window();
    const client::Deployment& deployment = session.deployment;
    client::Link& link = session.link();
    using Status = client::Link::Status;

    QString document;
    // Reads the base URL from the link at each call, so the same lambda serves both servers. A
    // reply counts only if it contains "[ok]"; an empty reply or some other page is a failed
    // attempt.
    auto attempt = [&] {
        document = mycode_instance().XMLHttpRequest(
            QStringLiteral("GET"), link.base_url() + QStringLiteral("list.txt"), QString());
        return document.contains(QLatin1String("[ok]"));
    };

    bool linked = false;
    {
        // The half-second pauses between attempts belong to the wait.
        const client::ServerWait wait(session.activity());
        link.setBaseUrl(deployment.server_a_url);
        link.setStatus(Status::ServerA);
        linked = attempt();
        if (!linked) {
            mycode_instance().yanshi(0.5);
            linked = attempt();
        }
        if (!linked) {
            link.setBaseUrl(deployment.server_b_url);
            link.setStatus(Status::ServerB);
            linked = attempt();
        }
        if (!linked) {
            mycode_instance().yanshi(0.5);
            linked = attempt();
        }
    }
    // With both servers silent this comes after four requests and two pauses, one second of
    // pausing in all. The submit button is then not enabled here, and the failed status is what
    // lets Relink try again.
    if (!linked) {
        link.setStatus(Status::Failed);
        return;
    }
    // Enabled before the document is applied, since applying can throw: the link works by then,
    // and the button stays usable.
    window.C_gn(0)->setEnabled(true);
    apply_server_config(window, document);
}

namespace {

// The document applied to the main window.
class WindowTarget final : public configdoc::Target {
public:
    explicit WindowTarget(Fmain& window) : m_window(window) {}

    void setTitle(const QString& title) override { windows::setTitle(&m_window, title); }
    void showUpgradeBox() override {
        platform::showMessageBox(QStringLiteral("本软件已经升级，请下载新版后使用"),
                                 QStringLiteral("升级提示"));
    }
    void openUpgradeAddress(const QString& address) override { mycode_instance().op_url(address); }
    void endProgram() override { platform::endProgramNow(); }
    void showNotice(const QString& notice) override {
        platform::showMessageBox(notice, QStringLiteral("温馨提示"));
    }
    void showAnnouncement(int n, const QString& line) override {
        // Announcements are numbered from 1 and the labels from 0, so n = 1 fills L_ding_ad(0).
        // The link buttons below are shifted the same way.
        QLabel* label = m_window.L_ding_ad(static_cast<qint16>(n - 1));
        windows::setCaption(label, line);
        label->setVisible(true);
    }
    void setLinkCaption(int n, const QString& caption) override {
        windows::setCaption(m_window.C_zdy(static_cast<qint16>(n - 1)), caption);
    }
    void setLinkAddress(int n, const QString& address) override {
        windows::setTag(m_window.C_zdy(static_cast<qint16>(n - 1)), address);
    }

private:
    Fmain& m_window;
};

}  // namespace

void apply_server_config(Fmain& window, const QString& document) {
    WindowTarget target(window);
    configdoc::applyDocument(document, target);
}

}  // namespace 联网_采集_登记_共享模块
