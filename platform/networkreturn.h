#pragma once

#include <functional>

class QObject;

// Word from the system that the network came back.
namespace platform {

// Calls onReturn, on the calling thread's event loop, each time the system reports that
// the network is reachable again after it was not (a report that it is still, or again,
// reachable without a loss between calls nothing). The watch lasts as long as context.
// Returns false, and watches nothing, when this system has no way to tell (no backend of
// Qt's network information answers here, say no NetworkManager and no GLib monitor).
// Starting the watch the first time loads the backend, which takes some milliseconds:
// call it when the answer is needed, not at start-up.
// REQUIRES: a QCoreApplication exists, and the call is made on its thread.
bool watchNetworkReturn(QObject* context, std::function<void()> onReturn);

}  // namespace platform
