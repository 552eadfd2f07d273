#include "startenvironment.h"

#include <optional>

namespace platform {
namespace {

std::optional<QProcessEnvironment>& remembered() {
    static std::optional<QProcessEnvironment> environment;
    return environment;
}

}  // namespace

void rememberStartEnvironment() {
    // Holds the names and values as the bytes they are, whatever their encoding.
    if (!remembered()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The launcher's one-time tokens for this program's own first window (startup
        // notification on X11, activation on Wayland); the toolkit uses them up, and a
        // program started later must not take them for its own.
        environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        remembered() = environment;
    }
}

QProcessEnvironment startEnvironment() {
    return remembered() ? *remembered() : QProcessEnvironment::systemEnvironment();
}

}  // namespace platform
