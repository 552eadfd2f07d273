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
// followed up to maxRedirects times, to http:// and https:// only; proxies come from the
// usual environment variables.
//
// https:// servers must show a certificate that a trusted authority issued for the host
// of the address and that is in date; anything else (an unknown authority, a self-signed,
// expired or other host's certificate) ends the exchange as a Transfer failure, as a
// server that does not answer does, and there is never a second, unchecked attempt. The
// trusted authorities are curl's built-in ones (on Debian the system's bundle file
// /etc/ssl/certs/ca-certificates.crt and the hashed folder /etc/ssl/certs), except that,
// as with OpenSSL's own tools, two environment variables, read at the start of every
// exchange, each take the place of one half when set and not empty:
// - SSL_CERT_FILE: a PEM file of authorities, instead of the bundle file;
// - SSL_CERT_DIR: a folder of authorities under their subject hashes (as `openssl rehash`
//   makes it), instead of the hashed folder.
// A site with an authority of its own points either at it. A file named by SSL_CERT_FILE
// that cannot be read makes every https:// exchange fail as Transfer.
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
    int phaseTimeoutMs = 0;  // must be set: an exchange is refused without a positive one
    qint64 maxBodyBytes = qint64(16) * 1024 * 1024;
    int maxRedirects = 5;
};

enum class HttpError {
    None,
    Setup,     // the request could not be prepared (malformed address, no application)
    Timeout,   // a phase or the whole exchange ran out of time
    Transfer,  // resolution, connection (a refused certificate too), sending or receiving failed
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

// The HTTP library's one-time set-up (its TLS library's among it), done now rather than at
// the first exchange: for a program to call while it waits for something anyway.
void prepareHttp();

}  // namespace platform
