#pragma once

#include <QString>

namespace client {
class Session;
}

// moc cannot read identifiers beyond ASCII, so it skips the module names below.
#ifndef Q_MOC_RUN

// The start-up module: the shared globals of the client and the entry procedure of the
// start-up sequence.
namespace 软件初始化 {

// The base address of the server in use, "http://" + host + "/m/gjc3/". Written only by
// the server link (load_server_config); empty until it starts.
extern QString base_url;

// The install key of this run. Written only by load_install_key.
extern QString install_key;

// The work of the first tick of Timer_load: stops the timer, then runs the start
// sequence. Never throws.
void start_up(client::Session& session);

}  // namespace 软件初始化

#endif  // Q_MOC_RUN
