#include "startenvironment.h"

#include <optional>

#include <unistd.h>

namespace platform {
namespace {

std::optional<QByteArrayList>& remembered() {
    static std::optional<QByteArrayList> environment;
    return environment;
}

bool isOneTimeToken(const QByteArray& entry) {
    // The launcher's tokens for this program's own first window (startup notification on
    // X11, activation on Wayland); the toolkit uses them up, and a program started later
    // must not take them for its own.
    return entry.startsWith("DESKTOP_STARTUP_ID=") || entry.startsWith("XDG_ACTIVATION_TOKEN=");
}

QByteArrayList presentEnvironment() {
    QByteArrayList entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const QByteArray copy(*entry);  // a deep copy: the environment may change later
        if (!isOneTimeToken(copy)) {
            entries.append(copy);
        }
    }
    return entries;
}

}  // namespace

void rememberStartEnvironment() {
    if (!remembered()) {
        remembered() = presentEnvironment();
    }
}

QByteArrayList startEnvironment() {
    return remembered() ? *remembered() : presentEnvironment();
}

QByteArray startEnvironmentValue(const QByteArray& name) {
    const QByteArray prefix = name + '=';
    for (const QByteArray& entry : startEnvironment()) {
        if (entry.startsWith(prefix)) {
            return entry.mid(prefix.size());
        }
    }
    return {};
}

}  // namespace platform
