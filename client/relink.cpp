#include "client/relink.h"

#include "client/startsequence.h"
#include "client/waiting.h"
#include "platform/networkreturn.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"

#include <QLabel>
#include <QPointer>

namespace client {
namespace {

// The network came back while the client was busy.
bool g_networkReturned = false;
// The window for which the system is watched (the watch ends with the window).
QPointer<Fmain> g_watched;

bool linkFailed(const Fmain& window) {
    return windows::caption(window.Lnews()) == kLinkFailed;
}

bool busy() {
    return waitingForServer() || sequenceRunning();
}

void relink(const Fmain& window) {
    if (!linkFailed(window)) {
        g_networkReturned = false;
        return;
    }
    if (busy()) {
        return;
    }
    g_networkReturned = false;
    联网_采集_登记_共享模块::run_from_server_link();
}

void becameIdle() {
    Fmain* window = Fmain::loaded();
    if (window == nullptr || !linkFailed(*window)) {
        return;
    }
    // The system is asked about the network only once a link has failed: the answer is
    // needed only then, and asking costs some milliseconds.
    if (g_watched != window) {
        g_watched = window;
        platform::watchNetworkReturn(window, [window] { networkCameBack(*window); });
    }
    if (g_networkReturned) {
        relink(*window);
    }
}

}  // namespace

void connectRelink(Fmain& window) {
    g_networkReturned = false;
    QObject::connect(&window, &Fmain::Lnews_Click, &window, [&window] {
        if (!busy()) {
            relink(window);
        }
    });
    whenIdle(becameIdle);
}

void networkCameBack(Fmain& window) {
    g_networkReturned = true;
    relink(window);
}

}  // namespace client
