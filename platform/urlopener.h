#pragma once

#include <QString>

namespace platform {

enum class OpenOutcome {
    Requested,      // handed to the desktop's default handler
    Declined,       // not an absolute http:// or https:// address: nothing was handed over
    RequestFailed,  // the desktop could not take the request at all
};

// Hands a web address to the desktop's default handler (the browser), without waiting
// for it. Addresses reach this from the network, so only absolute http:// and https://
// addresses with a host are handed over; anything else (a file path, file://, another
// scheme, a text of spaces) is declined without any effect. Does not pump events.
OpenOutcome openWebAddress(const QString& address);

// Whether openWebAddress would hand the address over.
bool isOpenableWebAddress(const QString& address);

}  // namespace platform
