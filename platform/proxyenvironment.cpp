#include "proxyenvironment.h"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace platform {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

// The first of the variables that is set and not empty, as curl_getenv() has it.
QByteArray firstSet(const EnvironmentLookup& lookup, std::initializer_list<const char*> names,
                    const char** found) {
    for (const char* name : names) {
        const QByteArray value = lookup(name);
        if (!value.isEmpty()) {
            *found = name;
            return value;
        }
    }
    return {};
}

// A proxy in the engine's terms ("HOST:PORT", "socks5://HOST:PORT"), read with curl's own
// parser and the flags curl reads proxy variables with; empty with the reason in *problem
// when curl would refuse it.
QByteArray engineProxy(const QByteArray& value, QString* problem) {
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) {
        *problem = QStringLiteral("out of memory");
        return {};
    }
    const CURLUcode parsed = curl_url_set(url.get(), CURLUPART_URL, value.constData(),
                                          CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME);
    if (parsed != CURLUE_OK) {
        *problem = QStringLiteral("not a proxy address (%1)")
                       .arg(QString::fromUtf8(curl_url_strerror(parsed)));
        return {};
    }
    CurlText scheme, host, port;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK) {
        *problem = QStringLiteral("not a proxy address");
        return {};
    }
    const QByteArray kind = QByteArray(scheme.text).toLower();
    QByteArray prefix;
    QByteArray defaultPort = "1080";
    if (kind == "http") {
        // the engine's own default for a proxy without a scheme
    } else if (kind == "https") {
        prefix = "https://";
        defaultPort = "443";
    } else if (kind == "socks5" || kind == "socks5h") {
        prefix = "socks5://";
    } else if (kind == "socks4" || kind == "socks4a" || kind == "socks") {
        prefix = "socks4://";
    } else {
        // Also what curl makes of a host name starting with "ftp.": it guesses ftp://.
        *problem = QStringLiteral("%1:// is not a proxy scheme").arg(QString::fromUtf8(kind));
        return {};
    }
    const bool hasPort = curl_url_get(url.get(), CURLUPART_PORT, &port.text, 0) == CURLUE_OK;
    return prefix + host.text + ':' + (hasPort ? QByteArray(port.text) : defaultPort);
}

// The value as it may be said: everything between its scheme and its last "@" is left
// out ("http://***@proxy:3128"). A value that cannot be read as an address may still hold
// a password, with a "/" or an "@" of its own in it, so the cut follows no URL grammar.
QString withoutCredentials(const QByteArray& value) {
    qsizetype schemeLength = 0;
    while (
        schemeLength < value.size() &&
        (std::isalpha(static_cast<unsigned char>(value.at(schemeLength))) ||
         (schemeLength > 0 && (std::isdigit(static_cast<unsigned char>(value.at(schemeLength))) ||
                               std::strchr("+.-", value.at(schemeLength)) != nullptr)))) {
        ++schemeLength;
    }
    const qsizetype start =
        schemeLength > 0 && value.mid(schemeLength, 3) == "://" ? schemeLength + 3 : 0;
    const qsizetype at = value.lastIndexOf('@');
    if (at < start) {
        return QString::fromLocal8Bit(value);
    }
    return QString::fromLocal8Bit(value.left(start) + "***" + value.mid(at));
}

// Leading decimal digits, as atoi() reads them; 0 when there are none.
unsigned leadingNumber(const QByteArray& text) {
    unsigned number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || number > 1000) {
            break;
        }
        number = number * 10 + unsigned(c - '0');
    }
    return number;
}

bool isHostNameText(const QByteArray& text) {
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!plain) {
            return false;
        }
    }
    return !text.isEmpty();
}

// The engine's bypass rules that send straight exactly the hosts that curl's no_proxy
// matching sends straight (see the header). A pattern that curl can never match is left
// out, since the engine would read more into it (wildcards, ports, schemes).
QByteArrayList bypassRules(const QByteArray& noProxy) {
    QByteArrayList rules;
    QByteArray normalised = noProxy;
    normalised.replace('\t', ',').replace(' ', ',');
    for (QByteArray token : normalised.split(',')) {
        if (token.isEmpty()) {
            continue;
        }
        if (token.contains(':')) {
            // curl compares IPv6 addresses as text, so only the form its URL parser writes
            // them in (compressed, lower case) can match, and never with a /bits.
            in6_addr address{};
            char canonical[INET6_ADDRSTRLEN] = {};
            if (inet_pton(AF_INET6, token.constData(), &address) == 1 &&
                inet_ntop(AF_INET6, &address, canonical, sizeof canonical) != nullptr &&
                token.toLower() == canonical) {
                rules.append(token.toLower() + "/128");
            }
            continue;
        }
        const qsizetype slash = token.indexOf('/');
        const QByteArray ip = slash >= 0 ? token.left(slash) : token;
        in_addr address{};
        if (inet_pton(AF_INET, ip.constData(), &address) == 1) {
            // No bits, or 0, means the address alone; more than 32 matches nothing.
            unsigned bits = slash >= 0 ? leadingNumber(token.mid(slash + 1)) : 0;
            if (bits == 0) {
                bits = 32;
            }
            if (bits <= 32) {
                rules.append(ip + '/' + QByteArray::number(bits));
            }
            continue;
        }
        if (token.endsWith('.')) {
            token.chop(1);
        }
        if (token.startsWith('.')) {
            token.remove(0, 1);
        }
        // A token of digits and dots that is no address matches neither names nor
        // addresses in curl; the engine might read it as an address.
        const bool numeric = std::all_of(token.begin(), token.end(),
                                         [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
        if (isHostNameText(token) && !numeric) {
            rules.append(token);
            rules.append("*." + token);
        }
    }
    return rules;
}

}  // namespace

WebEngineProxy webEngineProxyFromEnvironment(const EnvironmentLookup& lookup) {
    WebEngineProxy result;
    const char* noProxyName = nullptr;
    const QByteArray noProxy = firstSet(lookup, {"no_proxy", "NO_PROXY"}, &noProxyName);
    if (noProxy == "*") {
        result.switches.append("--no-proxy-server");
        return result;
    }

    struct Scheme {
        const char* name;
        std::initializer_list<const char*> variables;
    };
    const Scheme schemes[] = {
        {"http", {"http_proxy", "all_proxy", "ALL_PROXY"}},
        {"https", {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}},
    };
    QByteArrayList servers;
    for (const Scheme& scheme : schemes) {
        const char* variable = nullptr;
        const QByteArray value = firstSet(lookup, scheme.variables, &variable);
        if (value.isEmpty()) {
            continue;
        }
        QString problem;
        QByteArray proxy = engineProxy(value, &problem);
        if (proxy.isEmpty()) {
            const QString line =
                QStringLiteral("%1 \"%2\": %3")
                    .arg(QLatin1String(variable), withoutCredentials(value), problem);
            if (!result.problems.contains(line)) {
                result.problems.append(line);
            }
            // Port 0: no connection can be made there, so the page fails instead of
            // going straight, as curl's exchanges fail.
            proxy = "127.0.0.1:0";
        }
        servers.append(QByteArray(scheme.name) + '=' + proxy);
    }
    if (servers.isEmpty()) {
        // Neither the desktop's settings nor variables curl leaves alone (HTTP_PROXY).
        result.switches.append("--no-proxy-server");
        return result;
    }
    result.switches.append("--proxy-server=" + servers.join(';'));
    // "<-loopback>" takes away the engine's own rule that loopback addresses go straight:
    // curl sends them through the proxy unless no_proxy names them.
    QByteArrayList bypass{"<-loopback>"};
    bypass.append(bypassRules(noProxy));
    result.switches.append("--proxy-bypass-list=" + bypass.join(','));
    return result;
}

}  // namespace platform
