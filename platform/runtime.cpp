#include "runtime.h"

#include "ansicodec.h"
#include "failure.h"
#include "platform/build_defaults.h"

#include <memory>

namespace platform {
namespace {

struct Installed {
    RuntimeOptions options = RuntimeOptions::buildDefaults();
    // Made on first use: a program that never converts text opens no iconv descriptors.
    std::unique_ptr<AnsiCodec> codec;
};

// Never destroyed: a program-wide object of the caller's, made before the options were
// first read, may still convert text in its destructor as the program ends.
Installed& state() {
    static Installed* const installed = new Installed;
    return *installed;
}

}  // namespace

RuntimeOptions RuntimeOptions::buildDefaults() {
    RuntimeOptions options;
    options.codePage = builddefaults::kCodePage;
    options.httpTimeoutMs = builddefaults::kHttpTimeoutMs;
    options.appTitle = QString::fromUtf8(builddefaults::kAppTitle);
    return options;
}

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
    return state().options;
}

const AnsiCodec& ansiCodec() {
    Installed& current = state();
    if (!current.codec) {
        current.codec = std::make_unique<AnsiCodec>(current.options.codePage);
    }
    return *current.codec;
}

}  // namespace platform
