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
        remembered() = QProcessEnvironment::systemEnvironment();
    }
}

QProcessEnvironment startEnvironment() {
    return remembered() ? *remembered() : QProcessEnvironment::systemEnvironment();
}

}  // namespace platform
