#pragma once

#include <QString>

class Fmain;

namespace client {
class Session;
}

// moc cannot read identifiers beyond ASCII, so it skips the module names below.
#ifndef Q_MOC_RUN

// The network module's server link and the configuration document it fetches.
namespace 联网_采集_登记_共享模块 {

// Fetches "list.txt" from server A, then server B, with one retry each after half a
// second; sets the link's base_url and status (which the status label shows); on success
// enables the submit button and applies the document. Throws what applying the document raises.
void load_server_config(client::Session& session);

// Applies a configuration document to the main window. Throws
// Failure::subscriptOutOfRange() for a newer version without an upgrade address and for
// a link-button value that is empty or lacks "[*]"; ends the program at once on a forced
// upgrade.
void apply_server_config(Fmain& window, const QString& document);

}  // namespace 联网_采集_登记_共享模块

#endif  // Q_MOC_RUN
