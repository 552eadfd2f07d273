// mycode: the HTTP request and its escaping.

#include "mycode.h"

#include "platform/ansicodec.h"
#include "platform/httpclient.h"
#include "platform/runtime.h"

#include <array>
#include <exception>
#include <utility>

namespace {

// The ASCII units that pass unescaped: digits, letters and - _ . ! ~ * ' ( ).
constexpr std::array<bool, 128> kPasses = [] {
    std::array<bool, 128> passes{};
    for (char16_t unit = 0; unit < 128; ++unit) {
        passes[unit] = (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') ||
                       (unit >= u'A' && unit <= u'Z');
    }
    // The range over a string literal includes its terminating zero, so the test below keeps
    // U+0000 out of the table and it is escaped as %00.
    for (const char16_t unit : u"-_.!~*'()") {
        if (unit != 0) {
            passes[unit] = true;
        }
    }
    return passes;
}();

// The bound is tested first because the table has only 128 entries; a unit from 128 up is always
// escaped.
bool passesUnescaped(char16_t unit) {
    return unit < 128 && kPasses[unit];
}

}  // namespace

// Only the exact, case-sensitive "GET" selects GET; "get" or an empty mode posts. Failure, a
// status other than 200 and an empty reply all return an empty string, so the caller cannot tell
// them apart.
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
        // Set for GET as well. Escaping turns & and = into %26 and %3D, which keeps the data one
        // field, and leaves pure ASCII, so toLatin1() loses nothing.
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

// Works per UTF-16 unit, so a surrogate pair becomes two %u groups. U+00E9 gives %E9, U+00FF
// already %u00FF, and U+4E2D %u4E2D. The percent sign is escaped too: %20 passed in comes out as
// %2520.
QString mycode::Escape(QString Text) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    // The escaped length first, so that the result is allocated once and written in
    // place: a unit takes 1, 3 or 6 code units.
    qsizetype length = 0;
    for (const QChar ch : std::as_const(Text)) {
        const char16_t unit = ch.unicode();
        // These widths must match the branches of the writing loop, which has no bounds check:
        // "a", a space and U+4E2D need 1 + 3 + 6 = 10.
        length += passesUnescaped(unit) ? 1 : unit <= 0xFE ? 3 : 6;
    }
    QString escaped(length, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(escaped.data());
    for (const QChar ch : std::as_const(Text)) {
        const char16_t unit = ch.unicode();
        if (passesUnescaped(unit)) {
            *out++ = unit;
        } else if (unit <= 0xFE) {
            *out++ = u'%';
            *out++ = kHex[unit >> 4];
            *out++ = kHex[unit & 0xF];
        } else {
            *out++ = u'%';
            *out++ = u'u';
            *out++ = kHex[unit >> 12];
            *out++ = kHex[(unit >> 8) & 0xF];
            *out++ = kHex[(unit >> 4) & 0xF];
            *out++ = kHex[unit & 0xF];
        }
    }
    return escaped;
}
