#include "client/waiting.h"

#include "windows/controlproperties.h"
#include "windows/fmain.h"
#include "windows/pressablelabel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTimer>

namespace client {
namespace {

int g_waits = 0;
int g_runs = 0;
std::function<void()> g_idleCallback;

const QString kWaitingDescription = QStringLiteral("正在等待服务器响应");
const QString kRelinkHint = QStringLiteral("点击重新联网");

// The status label's description: the wait first, then what a press would do.
void describeStatus() {
    Fmain* window = Fmain::loaded();
    if (window == nullptr) {
        return;
    }
    QLabel* status = window->Lnews();
    const bool pressable = windows::LabelPress::of(status)->isPressable();
    status->setAccessibleDescription(g_waits > 0 ? kWaitingDescription
                                     : pressable ? kRelinkHint
                                                 : QString());
}

void reportIdleLater() {
    if (g_waits > 0 || g_runs > 0 || !g_idleCallback) {
        return;
    }
    // From the event loop, after the work that ended the wait has returned; by then
    // another wait may have begun, which reports again when it ends.
    QTimer::singleShot(0, [] {
        if (g_waits == 0 && g_runs == 0 && g_idleCallback) {
            g_idleCallback();
        }
    });
}

// The cursor belongs to a graphical application; a console one has none to change.
bool hasCursor() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

ServerWait::ServerWait() {
    if (g_waits++ == 0) {
        if (hasCursor()) {
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        }
        describeStatus();
    }
}

ServerWait::~ServerWait() {
    if (--g_waits == 0) {
        if (hasCursor()) {
            QGuiApplication::restoreOverrideCursor();
        }
        describeStatus();
        reportIdleLater();
    }
}

SequenceRun::SequenceRun() {
    ++g_runs;
}

SequenceRun::~SequenceRun() {
    --g_runs;
    reportIdleLater();
}

bool waitingForServer() {
    return g_waits > 0;
}

bool sequenceRunning() {
    return g_runs > 0;
}

void whenIdle(std::function<void()> callback) {
    g_idleCallback = std::move(callback);
}

void showLinkStatus(Fmain& window, const QString& text) {
    windows::setCaption(window.Lnews(), text);
    const bool failed = text == kLinkFailed;
    windows::LabelPress::of(window.Lnews())->setPressable(failed, kRelinkHint);
    describeStatus();
}

}  // namespace client
