/*
 * Gives a failed server link another try, on a press of the status label or on the network's
 * return. Both ways end in relink(), which starts a run only if the link has failed and the client
 * is idle. A return reported during other work stays in m_networkReturned until becameIdle() acts
 * on it.
 */
#include "client/relink.h"

#include "client/link.h"
#include "client/session.h"
#include "client/startsequence.h"
#include "client/waiting.h"
#include "platform/networkreturn.h"
#include "windows/fmain.h"

namespace client {

Relink::Relink(Session& session) : m_session(session) {}

void Relink::connect() {
    Fmain& window = m_session.window();
    QObject::connect(&window, &Fmain::Lnews_Click, &window, [this] {
        if (!busy()) {
            relink();
        }
    });
    m_session.activity().whenIdle([this] { becameIdle(); });
}

void Relink::networkCameBack() {
    m_networkReturned = true;
    relink();
}

bool Relink::linkFailed() const {
    return m_session.link().failed();
}

bool Relink::busy() const {
    const Activity& activity = m_session.activity();
    return activity.waitingForServer() || activity.sequenceRunning();
}

void Relink::relink() {
    if (!linkFailed()) {
        m_networkReturned = false;
        return;
    }
    if (busy()) {
        return;
    }
    // Cleared before the run: if the link fails again, the idle report that follows must not find
    // the flag and start yet another run.
    m_networkReturned = false;
    联网_采集_登记_共享模块::run_from_server_link(m_session);
}

void Relink::becameIdle() {
    if (!linkFailed()) {
        return;
    }
    // The system is asked about the network only once a link has failed: the answer is
    // needed only then, and asking costs some milliseconds.
    if (!m_watching) {
        m_watching = true;
        platform::watchNetworkReturn(&m_session.window(), [this] { networkCameBack(); });
    }
    if (m_networkReturned) {
        relink();
    }
}

}  // namespace client
