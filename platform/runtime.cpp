#include "runtime.h"

#include "ansicodec.h"
#include "failure.h"

#include <memory>

namespace platform {
namespace {

struct Installed {
    RuntimeOptions options;
    std::unique_ptr<AnsiCodec> codec;  // none until options are installed
};

Installed& state() {
    static Installed installed;
    return installed;
}

const Installed& installed() {
    const Installed& current = state();
    if (!current.codec) {
        throw Failure::objectNotSet();
    }
    return current;
}

}  // namespace

void installRuntime(const RuntimeOptions& options) {
    if (options.httpTimeoutMs <= 0) {
        throw Failure::invalidArgument();
    }
    auto codec = std::make_unique<AnsiCodec>(options.codePage);
    Installed& current = state();
    current.options = options;
    current.codec = std::move(codec);
}

const RuntimeOptions& runtime() {
    return installed().options;
}

const AnsiCodec& ansiCodec() {
    return *installed().codec;
}

}  // namespace platform
