#pragma once

#include "messageaddress.h"

#include <QString>
#include <QUrl>

class QObject;

namespace platform {

enum class OpenOutcome {
    Requested,      // handed to the desktop's default handler
    Declined,       // none of the addresses below: nothing was handed over
    RequestFailed,  // the desktop could not take the request at all
};

// The web address that an address text stands for, read the way a browser's address bar
// reads what is typed or pasted into it: white space around it (spaces, tabs, line
// breaks, as a hand-edited document leaves them) is removed, spaces and other characters
// that an address cannot hold are percent-encoded, and a text that begins with "www." is
// taken as an http:// address. Addresses reach this from the network, so only absolute
// http:// and https:// addresses with a host count; for anything else (a file path,
// file://, javascript:, another scheme, white space alone) the result is an empty QUrl.
QUrl webAddressOf(const QString& address);

// Whether the address text is empty or white space alone: an address that stands for
// nothing at all, which op_url passes over without a word.
bool isBlankAddress(const QString& address);

// The kinds of address that the desktop is handed, each read by its own function.
enum class AddressKind {
    Web,      // webAddressOf: a page for the browser
    Mail,     // mailAddressOf: a mail for the mail program
    QQ,       // qqAddressOf: a chat in QQ
    Refused,  // none of them
};

struct OpenableAddress {
    AddressKind kind = AddressKind::Refused;
    QUrl url;  // what the desktop is handed; empty when refused
    // For a refused text that begins with mailto: or tencent:, why it is not a mail or QQ
    // address (messageaddress.h), as "as a mail address: no recipient"; otherwise empty.
    QString refusal;
};

// What the text stands for: a web address, else a mail address, else a QQ address.
OpenableAddress openableAddressOf(const QString& address);

// Hands the address that the text stands for (see openableAddressOf) to the desktop's
// default handler for its scheme (the browser, the mail program, QQ) without waiting for
// it. Anything else is declined without any effect. Does not pump events.
//
// The handler is whatever QDesktopServices has for the scheme: the program's application
// installs the desktop's opener (useDesktopOpener).
OpenOutcome openAddress(const QString& address);

// Makes QDesktopServices hand http://, https://, mailto: and tencent: addresses to the
// desktop's opener
// (xdg-open) started with the environment the program was started with
// (startenvironment.h), so that neither the opener nor the browser it starts inherits
// what the program set for itself and its web engine; the toolkit's own opener would pass
// the program's present environment on. The handler lives as long as `owner`.
void useDesktopOpener(QObject* owner);

}  // namespace platform
