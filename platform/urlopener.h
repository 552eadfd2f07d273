#pragma once

#include <QString>
#include <QUrl>

class QObject;

namespace platform {

enum class OpenOutcome {
    Requested,      // handed to the desktop's default handler
    Declined,       // not an http:// or https:// web address: nothing was handed over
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

// Hands the web address that the text stands for (see webAddressOf) to the desktop's
// default handler, the browser, without waiting for it. Anything that is not a web
// address is declined without any effect. Does not pump events.
//
// The handler is whatever QDesktopServices has for http and https: the program's
// application installs the desktop's opener (useDesktopOpener).
OpenOutcome openWebAddress(const QString& address);

// Makes QDesktopServices hand http:// and https:// addresses to the desktop's opener
// (xdg-open) started with the environment the program was started with
// (startenvironment.h), so that neither the opener nor the browser it starts inherits
// what the program set for itself and its web engine; the toolkit's own opener would pass
// the program's present environment on. The handler lives as long as `owner`.
void useDesktopOpener(QObject* owner);

}  // namespace platform
