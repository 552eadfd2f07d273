/*
 * Turns Qt's reachability signal into a callback for the change from not online to online. One
 * backend, found on first use, serves the whole process. Each watch keeps its own last state,
 * which its signal handler compares and then updates.
 */
#include "platform/networkreturn.h"

#include <QNetworkInformation>
#include <QObject>

#include <memory>

namespace platform {
namespace {

QNetworkInformation* reachabilityBackend() {
    // Initialised once, so a failed search is kept too: later calls get null without trying again.
    static QNetworkInformation* const backend = []() -> QNetworkInformation* {
        // The default backend first (NetworkManager on Linux), then any that can tell
        // reachability (GLib's monitor, which reads the routing table).
        if (QNetworkInformation::loadDefaultBackend() ||
            QNetworkInformation::loadBackendByFeatures(
                QNetworkInformation::Feature::Reachability)) {
            QNetworkInformation* loaded = QNetworkInformation::instance();
            if (loaded != nullptr && loaded->supports(QNetworkInformation::Feature::Reachability)) {
                return loaded;
            }
        }
        return nullptr;
    }();
    return backend;
}

}  // namespace

bool watchNetworkReturn(QObject* context, std::function<void()> onReturn) {
    QNetworkInformation* backend = reachabilityBackend();
    if (backend == nullptr) {
        return false;
    }
    // Shared because the handler is not mutable and can change the state only through a pointer.
    // Any start other than Online, Unknown included, makes the first Online report call onReturn.
    auto wasOnline = std::make_shared<bool>(backend->reachability() ==
                                            QNetworkInformation::Reachability::Online);
    QObject::connect(backend, &QNetworkInformation::reachabilityChanged, context,
                     [wasOnline, onReturn = std::move(onReturn)](
                         QNetworkInformation::Reachability reachability) {
                         const bool online =
                             reachability == QNetworkInformation::Reachability::Online;
                         // Needs the old state, so it comes before the update: Online, Local,
                         // Online, Online calls once.
                         const bool cameBack = online && !*wasOnline;
                         *wasOnline = online;
                         if (cameBack) {
                             onReturn();
                         }
                     });
    return true;
}

}  // namespace platform
