#include "startsequence.h"

#include "client/demopage.h"
#include "client/globals.h"
#include "client/submission.h"
#include "client/waiting.h"
#include "platform/failure.h"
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
void paintPendingChanges() {
    if (Fmain* window = Fmain::loaded()) {
        QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    }
}

}  // namespace

Fmain& main_window() {
    Fmain* window = Fmain::loaded();
    if (window == nullptr) {
        throw Failure::objectNotSet();
    }
    return *window;
}

namespace {

// The stages from the server link on. Throws what a stage raises.
void linkAndFollow() {
    load_server_config();
    register_install_key();
    验证码和提交关键词::captcha_and_submit(1);
    // Starting the demo page holds the thread for some tens of milliseconds (the
    // engine builds the page and the view its drawing surface); the captcha is shown
    // first, so that the form is ready to use while that happens.
    paintPendingChanges();
    调用IE打开图片::show_demo_page();
}

}  // namespace

void run_start_sequence() {
    const client::SequenceRun run;
    try {
        check_single_instance();
        load_install_key();
        linkAndFollow();
    } catch (const std::exception&) {
        // The sequence ends here, silently; the program stays up, idle.
    }
}

void run_from_server_link() {
    const client::SequenceRun run;
    try {
        linkAndFollow();
    } catch (const std::exception&) {
        // As for the first run: it ends here, silently.
    }
}

void check_single_instance() {
    bool anotherRuns = false;
    try {
        anotherRuns = platform::anotherCopyRuns(软件初始化::deployment().settings_app_name);
    } catch (const std::exception&) {
        return;  // the guard is skipped when it cannot ask
    }
    if (anotherRuns) {
        platform::showMessageBox(QStringLiteral("本软件已经打开了，不要重复打开，本界面将自动关闭"),
                                 QStringLiteral("错误提示"));
        platform::endProgramNow();
    }
}

void register_install_key() {
    const client::ServerWait wait;
    mycode_instance().XMLHttpRequest(QStringLiteral("POST"),
                                     软件初始化::base_url + QStringLiteral("ip.asp"),
                                     软件初始化::install_key);
}

}  // namespace 联网_采集_登记_共享模块
