#include "client/waiting.h"

#include "client/link.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"
#include "windows/pressablelabel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTimer>

namespace client {
namespace {

const QString kWaitingDescription = QStringLiteral("正在等待服务器响应");
const QString kRelinkHint = QStringLiteral("点击重新联网");

// The cursor belongs to a graphical application; a console one has none to change.
bool hasCursor() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

Activity::Activity(Fmain& window, const Link& link) : m_window(window), m_link(link) {
    QObject::connect(&link, &Link::changed, &window, [this] { showLinkStatus(); });
}

void Activity::whenIdle(std::function<void()> callback) {
    m_idleCallback = std::move(callback);
}

void Activity::showLinkStatus() {
    const QString text = Link::statusText(m_link.status());
    if (!text.isNull()) {
        windows::setCaption(m_window.Lnews(), text);
    }
    windows::LabelPress::of(m_window.Lnews())->setPressable(m_link.failed(), kRelinkHint);
    describeStatus();
}

void Activity::beginWait() {
    if (m_waits++ == 0) {
        if (hasCursor()) {
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        }
        describeStatus();
    }
}

void Activity::endWait() {
    if (--m_waits == 0) {
        if (hasCursor()) {
            QGuiApplication::restoreOverrideCursor();
        }
        describeStatus();
        reportIdleLater();
    }
}

void Activity::beginRun() {
    ++m_runs;
}

void Activity::endRun() {
    --m_runs;
    reportIdleLater();
}

void Activity::describeStatus() {
    m_window.Lnews()->setAccessibleDescription(m_waits > 0       ? kWaitingDescription
                                               : m_link.failed() ? kRelinkHint
                                                                 : QString());
}

void Activity::reportIdleLater() {
    if (m_waits > 0 || m_runs > 0 || !m_idleCallback) {
        return;
    }
    // From the event loop, after the work that ended the wait has returned; by then
    // another wait may have begun, which reports again when it ends. The window's
    // lifetime bounds the call: the session ends it first.
    QTimer::singleShot(0, &m_window, [this] {
        if (m_waits == 0 && m_runs == 0 && m_idleCallback) {
            m_idleCallback();
        }
    });
}

ServerWait::ServerWait(Activity& activity) : m_activity(activity) {
    m_activity.beginWait();
}

ServerWait::~ServerWait() {
    m_activity.endWait();
}

SequenceRun::SequenceRun(Activity& activity) : m_activity(activity) {
    m_activity.beginRun();
}

SequenceRun::~SequenceRun() {
    m_activity.endRun();
}

}  // namespace client
