#include "startsequence.h"

#include "client/demopage.h"
#include "client/installkey.h"
#include "client/link.h"
#include "client/serverlink.h"
#include "client/session.h"
#include "client/submission.h"
#include "client/waiting.h"
#include "platform/instanceguard.h"
#include "platform/messagebox.h"
#include "platform/programexit.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"
#include "windows/fmain.h"

#include <QCoreApplication>
#include <QEvent>

#include <exception>

namespace 联网_采集_登记_共享模块 {

namespace {

// Paints what has changed in the main window and is waiting for the event loop, and runs
// nothing else.
void paintPendingChanges(Fmain& window) {
    QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
}

// The stages from the server link on. Throws what a stage raises.
void linkAndFollow(client::Session& session) {
    load_server_config(session);
    register_install_key(session);
    验证码和提交关键词::captcha_and_submit(session, 1);
    // Starting the demo page holds the thread for some tens of milliseconds (the
    // engine builds the page and the view its drawing surface); the captcha is shown
    // first, so that the form is ready to use while that happens.
    paintPendingChanges(session.window());
    调用IE打开图片::show_demo_page(session.window(), session.link());
}

}  // namespace

void run_start_sequence(client::Session& session) {
    const client::SequenceRun run(session.activity());
    try {
        check_single_instance(session.deployment);
        load_install_key(session.deployment, session.link());
        linkAndFollow(session);
    } catch (const std::exception&) {
        // The sequence ends here, silently; the program stays up, idle.
    }
}

void run_from_server_link(client::Session& session) {
    const client::SequenceRun run(session.activity());
    try {
        linkAndFollow(session);
    } catch (const std::exception&) {
        // As for the first run: it ends here, silently.
    }
}

void check_single_instance(const client::Deployment& deployment) {
    bool anotherRuns = false;
    try {
        anotherRuns = platform::anotherCopyRuns(deployment.settings_app_name);
    } catch (const std::exception&) {
        return;  // the guard is skipped when it cannot ask
    }
    if (anotherRuns) {
        platform::showMessageBox(QStringLiteral("本软件已经打开了，不要重复打开，本界面将自动关闭"),
                                 QStringLiteral("错误提示"));
        platform::endProgramNow();
    }
}

void register_install_key(client::Session& session) {
    const client::ServerWait wait(session.activity());
    const client::Link& link = session.link();
    mycode_instance().XMLHttpRequest(
        QStringLiteral("POST"), link.base_url() + QStringLiteral("ip.asp"), link.install_key());
}

}  // namespace 联网_采集_登记_共享模块
