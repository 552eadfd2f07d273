#pragma once

namespace client {
class Session;
}

// moc cannot read identifiers beyond ASCII, so it skips the module names below.
#ifndef Q_MOC_RUN

// The start-up module: the entry procedure of the start-up sequence. What its procedures
// share (base_url, install_key, the link's status) is the session's link (client/link.h).
namespace 软件初始化 {

// The work of the first tick of Timer_load: stops the timer, then runs the start
// sequence. Never throws.
void start_up(client::Session& session);

}  // namespace 软件初始化

#endif  // Q_MOC_RUN
