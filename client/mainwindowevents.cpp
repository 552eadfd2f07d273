#include "mainwindowevents.h"

#include "client/relink.h"
#include "client/session.h"
#include "client/startup.h"
#include "client/submission.h"
#include "client/waiting.h"
#include "platform/closerequests.h"
#include "platform/programexit.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"
#include "windows/controlproperties.h"
#include "windows/demoview.h"
#include "windows/fmain.h"

#include <QLineEdit>
#include <QPushButton>

#include <exception>

namespace client {
namespace {

// Runs the work of a click with the button guarded against a second press meanwhile:
// focus to Cf, the button disabled, the work, the button enabled again whatever happened.
template <typename Button, typename Work>
void guardedClick(Fmain& window, Button buttonOf, Work work) {
    QPushButton* button = nullptr;
    try {
        button = buttonOf();
        window.Cf()->setFocus(Qt::OtherFocusReason);
        button->setEnabled(false);
        work(button);
    } catch (const std::exception&) {
        // The work reports its own failures; nothing may cross the event loop.
    }
    if (button != nullptr) {
        button->setEnabled(true);
    }
}

}  // namespace

void connectMainWindow(Session& session) {
    Fmain& window = session.window();
    QObject::connect(&window, &Fmain::C_gn_Click, &window, [&window, &session](qint16 index) {
        guardedClick(
            window, [&] { return window.C_gn(index); },
            [&session](QPushButton*) { 验证码和提交关键词::captcha_and_submit(session, 2); });
    });
    QObject::connect(&window, &Fmain::C_zdy_Click, &window, [&window](qint16 index) {
        guardedClick(
            window, [&] { return window.C_zdy(index); },
            // The tag as it is at the moment of the click.
            [](QPushButton* button) { mycode_instance().op_url(windows::tag(button)); });
    });
    // Return or Enter in an entry of the form presses the submit button, as a click does
    // (and so not while it is disabled, nor while a submission runs).
    for (qint16 i = 0; i < 4; ++i) {
        QObject::connect(window.Tip(i), &QLineEdit::returnPressed, &window, [&window] {
            QPushButton* submit = window.C_gn(0);
            if (submit->isEnabled() && submit->isVisibleTo(&window)) {
                submit->click();
            }
        });
    }
    // A press of the captcha label asks for a new captcha, as at start-up, and says so
    // when nothing answered; not while a request waits (the reply of a submission brings
    // a captcha of its own).
    QObject::connect(&window, &Fmain::Lyzm_Click, &window, [&session] {
        if (!session.activity().waitingForServer()) {
            验证码和提交关键词::renewCaptcha(session);
        }
    });
    session.relink().connect();
    // A new window of the demo page opens in the browser, as a link button's address does.
    // Only a web address: the page is the server's, and what else it asks for is dropped
    // without the box that a link button's address of another kind brings.
    QObject::connect(window.Web1(), &DemoView::newWindowRequested, &window, [](const QUrl& url) {
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
            return;
        }
        try {
            mycode_instance().op_url(url.toString(QUrl::FullyEncoded));
        } catch (const std::exception&) {
            // op_url reports its own failures; nothing may cross the event loop.
        }
    });
    QObject::connect(&window, &Fmain::Timer_load_Timer, &window,
                     [&session] { 软件初始化::start_up(session); });
    QObject::connect(&window, &Fmain::closing, &window, [] { platform::endProgramNow(); });
    platform::watchBlockedCloseRequests(&window, [] { platform::endProgramNow(); });
}

}  // namespace client
