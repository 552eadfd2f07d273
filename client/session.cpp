/*
 * Builds and takes down a run's shared objects in an order that their dependencies fix.
 */
#include "client/session.h"

#include "client/link.h"
#include "client/relink.h"
#include "client/waiting.h"
#include "platform/runtime.h"
#include "windows/fmain.h"

namespace client {
namespace {

// Called from the initializer of deployment, the first member, so the platform has its options
// before Fmain is constructed.
const Deployment& installed(const Deployment& deployment) {
    platform::installRuntime(deployment.runtimeOptions());
    return deployment;
}

}  // namespace

Session::Session(const Deployment& deployment)
    : deployment(installed(deployment)),
      m_link(std::make_unique<Link>()),
      m_window(std::make_unique<Fmain>(this->deployment.support_qq_number)),
      m_activity(std::make_unique<Activity>(*m_window, *m_link)),
      m_relink(std::make_unique<Relink>(*this)) {}

Session::~Session() {
    // Left to member order, m_relink and m_activity would be destroyed before the window.
    m_window.reset();
}

}  // namespace client
