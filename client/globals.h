#pragma once

#include "client/deployment.h"

#include <QString>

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

// The deployment of this run. The program sets it once, before the main window exists.
void use_deployment(const client::Deployment& deployment);
const client::Deployment& deployment();

// The work of the first tick of Timer_load: stops the timer, then runs the start
// sequence. Never throws.
void start_up();

}  // namespace 软件初始化

#endif  // Q_MOC_RUN
