#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QStringList>

#include <functional>

// The proxies that the usual environment variables ask for, read as libcurl reads them,
// and the same choice put in the web engine's terms, so that the client's own exchanges
// and its demonstration page take the same way to every address.
//
// libcurl reads the variables by itself at every exchange (httpclient.cpp sets no proxy):
// - http_proxy, in lower case only (curl leaves HTTP_PROXY alone: a web server's CGI
//   environment takes it from a request's "Proxy:" header);
// - https_proxy, else HTTPS_PROXY;
// - all_proxy, else ALL_PROXY, for a scheme without a variable of its own;
// - no_proxy, else NO_PROXY: the hosts that go straight. "*" alone sends everything
//   straight; otherwise a list separated by commas or blanks of host names (the name
//   itself and every name under it, a leading or trailing dot ignored, case ignored) and
//   IP addresses, with an optional /bits for a network. Nothing else matches: no ports, no
//   wildcards. Loopback addresses are no exception: they go through a proxy unless
//   no_proxy names them.
// An empty variable counts as unset. A value is a proxy address, "HOST:PORT" or
// "SCHEME://[USER:PASSWORD@]HOST[:PORT]" with SCHEME http, https, socks4, socks4a, socks5
// or socks5h; without a port curl takes 1080 (443 for https). A value that curl cannot
// read as such makes every exchange that would use it fail: curl never goes straight
// instead.
//
// Left to itself, the web engine (Chromium) reads the same variables with other rules:
// the desktop's own proxy settings first, HTTP_PROXY as well, all_proxy before the others,
// no_proxy as name endings, and loopback addresses always straight. The client therefore
// gives it switches of its own, made here from curl's reading. A value that curl cannot
// use becomes a proxy no connection can reach, so that the page fails as the exchanges do.
// Proxy credentials in a value are not handed on: the page asks the proxy without them.
namespace platform {

// The value of an environment variable, empty when unset.
using EnvironmentLookup = std::function<QByteArray(const char* name)>;

struct WebEngineProxy {
    // Switches for the engine's command line (QTWEBENGINE_CHROMIUM_FLAGS); none holds a
    // space. "--no-proxy-server" when nothing is proxied.
    QByteArrayList switches;
    // One line for each variable in use whose value curl cannot use, naming it, with the
    // value (without any user name and password in it), and saying why; empty when all
    // is well.
    QStringList problems;
};

WebEngineProxy webEngineProxyFromEnvironment(const EnvironmentLookup& lookup);

}  // namespace platform
