#include "runtime.h"

#include "ansicodec.h"
#include "failure.h"

#include <memory>

namespace platform {
namespace {

struct Installed {
    RuntimeOptions options;
    std::unique_ptr<AnsiCodec> codec = std::make_unique<AnsiCodec>(options.codePage);
};

Installed& installed() {
    static Installed state;
    return state;
}

}  // namespace

void installRuntime(const RuntimeOptions& options) {
    if (options.httpTimeoutMs <= 0) {
        throw Failure::invalidArgument();
    }
    auto codec = std::make_unique<AnsiCodec>(options.codePage);
    Installed& state = installed();
    state.options = options;
    state.codec = std::move(codec);
}

const RuntimeOptions& runtime() {
    return installed().options;
}

const AnsiCodec& ansiCodec() {
    return *installed().codec;
}

}  // namespace platform
