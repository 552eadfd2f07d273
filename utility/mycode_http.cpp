// mycode: the HTTP request and its escaping.

#include "mycode.h"

#include "platform/ansicodec.h"
#include "platform/httpclient.h"
#include "platform/runtime.h"

#include <exception>
#include <utility>

namespace {

bool passesUnescaped(char16_t unit) {
    if ((unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') ||
        (unit >= u'A' && unit <= u'Z')) {
        return true;
    }
    switch (unit) {
        case u'-':
        case u'_':
        case u'.':
        case u'!':
        case u'~':
        case u'*':
        case u'\'':
        case u'(':
        case u')':
            return true;
        default:
            return false;
    }
}

}  // namespace

QString mycode::XMLHttpRequest(QString XmlHttpMode, QString XmlHttpURL, QString XmlHttpData) {
    try {
        platform::HttpRequest request;
        if (XmlHttpMode == QLatin1String("GET")) {
            request.method = "GET";
        } else {
            request.method = "POST";
            request.headers.append(qMakePair(QByteArray("Content-Type"),
                                             QByteArray("application/x-www-form-urlencoded")));
        }
        request.url = XmlHttpURL.toUtf8();
        request.body = "id=" + Escape(XmlHttpData).toLatin1();

        platform::HttpLimits limits;
        limits.phaseTimeoutMs = platform::runtime().httpTimeoutMs;
        const platform::HttpResult result = platform::httpExchange(request, limits);
        if (!result.ok() || result.status != 200) {
            return QString();
        }
        return platform::ansiCodec().decode(result.body);
    } catch (const std::exception&) {
        return QString();
    }
}

QString mycode::Escape(QString Text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString escaped;
    escaped.reserve(Text.size() * 3);
    for (const QChar ch : std::as_const(Text)) {
        const char16_t unit = ch.unicode();
        if (passesUnescaped(unit)) {
            escaped.append(ch);
        } else if (unit <= 0xFE) {
            const char16_t form[] = {u'%', char16_t(kHex[unit >> 4]), char16_t(kHex[unit & 0xF])};
            escaped.append(reinterpret_cast<const QChar*>(form), 3);
        } else {
            const char16_t form[] = {u'%',
                                     u'u',
                                     char16_t(kHex[unit >> 12]),
                                     char16_t(kHex[(unit >> 8) & 0xF]),
                                     char16_t(kHex[(unit >> 4) & 0xF]),
                                     char16_t(kHex[unit & 0xF])};
            escaped.append(reinterpret_cast<const QChar*>(form), 6);
        }
    }
    return escaped;
}
