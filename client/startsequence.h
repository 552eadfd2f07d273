#pragma once

namespace client {
class Session;
struct Deployment;
}  // namespace client

// moc cannot read identifiers beyond ASCII, so it skips the module names below.
#ifndef Q_MOC_RUN

// The network module: the start sequence, the single-instance guard, the server link
// with its configuration document (serverlink.h), and the install key (installkey.h) with
// its registration. This header: the sequence, the guard and the registration.
namespace 联网_采集_登记_共享模块 {

// Runs, under one trap, the single-instance guard, the install key, the server link, the
// registration post, the first captcha request and the demonstration page. A failure
// raised by a stage ends the sequence silently; what was done before it stays. Never
// throws.
void run_start_sequence(client::Session& session);

// Runs the stages of run_start_sequence from the server link on, under a trap of its own:
// the link again after it failed, then the registration, the captcha and the page.
// Never throws.
void run_from_server_link(client::Session& session);

// Ends the program at once, after the box "本软件已经打开了，不要重复打开，本界面将自动关闭"
// titled "错误提示", when another copy of the same deployment runs for this user. When
// asking fails, returns as if no other copy ran.
void check_single_instance(const client::Deployment& deployment);

// Posts the link's install_key to its base_url + "ip.asp"; the reply is discarded. Never
// throws.
void register_install_key(client::Session& session);

}  // namespace 联网_采集_登记_共享模块

#endif  // Q_MOC_RUN
