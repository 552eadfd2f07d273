#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One HTTP exchange over libcurl, awaited without freezing the window.
//
// While the exchange runs, the calling thread runs a nested Qt event loop: the window
// repaints, moves, answers clicks and can be closed, and the wait costs no processor time
// (curl's sockets and timers are watched by the event loop). Event handlers may therefore
// run, and start exchanges of their own, before httpExchange returns.
//
// Bounds on one exchange, each from HttpLimits::phaseTimeoutMs:
// - name resolution, connection (TLS handshake included), and sending and receiving,
//   where "no progress for that long" ends the exchange;
// - the whole exchange, redirects included, at four times the phase time-out, so that a
//   server that drips a byte at a time cannot hold the client forever.
// A reply body larger than maxBodyBytes ends the exchange as a failure. Redirects are
// followed up to maxRedirects times, to http:// and https:// only; https:// certificates
// are verified; proxies come from the usual environment variables.
//
// The only request headers are the caller's, the protocol's own (Host, Content-Length)
// and a User-Agent naming keyword-client and its version: curl's Accept, its
// Expect: 100-continue and its automatic form Content-Type are turned off.
//
// REQUIRES: a QCoreApplication exists, and the call is made on its thread.
namespace platform {

struct HttpRequest {
    QByteArray method = "GET";  // sent as given, e.g. "GET" or "POST"
    QByteArray url;             // absolute http:// or https:// address, used as given
    QByteArray body;            // sent with every method, GET included
    QList<QPair<QByteArray, QByteArray>> headers;
};

struct HttpLimits {
    int phaseTimeoutMs = 15000;
    qint64 maxBodyBytes = qint64(16) * 1024 * 1024;
    int maxRedirects = 5;
};

enum class HttpError {
    None,
    Setup,     // the request could not be prepared (malformed address, no application)
    Timeout,   // a phase or the whole exchange ran out of time
    Transfer,  // resolution, connection, sending or receiving failed
    TooLarge,  // the reply body passed maxBodyBytes
    Aborted,   // the application left its event loops while the exchange was awaited
};

struct HttpResult {
    HttpError error = HttpError::None;
    long status = 0;  // the final reply's status code, when error is None
    QByteArray body;  // the final reply's body, when error is None
    QString detail;   // what went wrong, for diagnostics
    bool ok() const { return error == HttpError::None; }
};

HttpResult httpExchange(const HttpRequest& request, const HttpLimits& limits);

// The User-Agent value sent with every request.
QByteArray userAgent();

}  // namespace platform
