#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// Addresses that start a message rather than show a page: a mail to write (mailto:) and a
// chat in QQ (tencent://message/). Customer service is reached through them, and like web
// addresses they come from the network, so each is read strictly. Both read the text as
// the web addresses are read: white space around it is dropped, and characters an address
// cannot hold (spaces, Chinese) are percent-encoded in the address handed over; the scheme
// may be written in capitals. A text that keeps a control character of its own (a line
// break inside it, a tab) is refused whole rather than cleaned. On a refusal the result is
// an empty QUrl and, when `refusal` is given, it gets a short English reason for the
// operators' check of the document. An empty field (a final "&") is passed over.

// A mail address: "mailto:" followed by one or more recipients separated by commas, each
// local@domain (letters, digits and the signs an address may hold before the "@"; a host
// name after it), then optionally "?" and fields name=value joined by "&". Only the fields
// to, cc, bcc (recipients again), subject and body are taken, each at most once: a mail
// program reads others (attach, for one, which names a local file) that no server's link
// should set. The values are UTF-8 once decoded and hold no control character, except that
// the body may hold line breaks and tabs (%0D%0A, as a mail's lines): anywhere else a line
// break would be a header of its own. Nothing after "//", no "#".
QUrl mailAddressOf(const QString& address, QString* refusal = nullptr);

// A QQ address as QQ documents its chat links: "tencent://message/?" (or without the "/")
// and fields name=value joined by "&", of which exactly one is uin, a QQ number of 5 to 11
// digits not starting with 0. The other fields (Site, Menu, Service, SigT, ...) are QQ's
// own and passed on as given; their names are letters and digits, each at most once, and
// their values are UTF-8 without control characters once decoded. Only the message
// command: QQ's other tencent:// commands are not a way to reach customer service.
QUrl qqAddressOf(const QString& address, QString* refusal = nullptr);

}  // namespace platform
