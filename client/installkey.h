#pragma once

namespace client {
struct Deployment;
class Link;
}  // namespace client

// moc cannot read identifiers beyond ASCII, so it skips the module names below.
#ifndef Q_MOC_RUN

// The network module's install key, kept in the per-user settings store of the deployment.
namespace 联网_采集_登记_共享模块 {

// Reads the install key from the per-user settings store of the deployment, or makes and
// stores a new one; sets the link's install_key. Never throws: an unreadable store gives
// "123456789", an unwritable one a key for this run only.
void load_install_key(const client::Deployment& deployment, client::Link& link);

}  // namespace 联网_采集_登记_共享模块

#endif  // Q_MOC_RUN
