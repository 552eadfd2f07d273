#pragma once

#include <QString>

class Fmain;

// moc cannot read identifiers beyond ASCII, so it skips the module names below.
#ifndef Q_MOC_RUN

// The network module: the start sequence, the single-instance guard, the server link
// with its configuration document, and the install key with its registration.
namespace 联网_采集_登记_共享模块 {

// Runs, under one trap, the single-instance guard, the install key, the server link, the
// registration post, the first captcha request and the demonstration page. A failure raised by a stage ends the
// sequence silently; what was done before it stays. Never throws.
void run_start_sequence();

// Runs the stages of run_start_sequence from the server link on, under a trap of its own:
// the link again after it failed, then the registration, the captcha and the page.
// Never throws.
void run_from_server_link();

// Ends the program at once, after the box "本软件已经打开了，不要重复打开，本界面将自动关闭"
// titled "错误提示", when another copy of the same deployment runs for this user. When
// asking fails, returns as if no other copy ran.
void check_single_instance();

// Reads the install key from the per-user settings store, or makes and stores a new one;
// sets install_key. Never throws: an unreadable store gives "123456789", an unwritable
// one a key for this run only.
void load_install_key();

// Fetches "list.txt" from server A, then server B, with one retry each after half a
// second; sets base_url and the status label; on success enables the submit button and
// applies the document. Throws what applying the document raises.
void load_server_config();

// Applies a configuration document to the main window. Throws
// Failure::subscriptOutOfRange() for a newer version without an upgrade address and for
// a link-button value that is empty or lacks "[*]"; ends the program at once on a forced
// upgrade.
void apply_server_config(const QString& document);

// Posts install_key to base_url + "ip.asp"; the reply is discarded. Never throws.
void register_install_key();

// The main window of the run. Throws Failure::objectNotSet() when none is loaded.
Fmain& main_window();

}  // namespace 联网_采集_登记_共享模块

#endif  // Q_MOC_RUN
