#include "httpclient.h"

#include "clock.h"
#include "version.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {
namespace {

void ensureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Which bound applies at the moment: resolution until curl asks for a socket,
// connection until the connection is ready for the request, then the no-progress
// bound of sending and receiving. A redirect's new connection goes through the
// connect phase again; its name resolution counts as a pause in progress.
enum class Phase { Resolve, Connect, Transfer };

class Exchange {
public:
    Exchange(const HttpRequest& request, const HttpLimits& limits)
        : m_request(request), m_limits(limits) {}
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    HttpResult run();

private:
    struct Notifiers {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    bool configure(CURL* easy, curl_slist** headers);
    void act(curl_socket_t socket, int events);
    void collect();
    void armWatchdog();
    void finish(HttpError error, const QString& detail);
    void watchSocket(curl_socket_t socket, int what);

    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*);
    static int onTimer(CURLM*, long timeoutMs, void* self);
    static size_t onWrite(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow);
    static int onSocketOption(void* self, curl_socket_t, curlsocktype purpose);
    static int onConnected(void* self, char*, char*, int, int);

    const HttpRequest& m_request;
    const HttpLimits m_limits;
    QObject m_context;  // owns the notifiers and timers of this exchange
    // Made once the exchange knows there is an application: a loop made without one says so
    // on stderr.
    std::optional<QEventLoop> m_loop;
    QTimer* m_curlTimer = nullptr;
    QTimer* m_watchdog = nullptr;
    std::map<curl_socket_t, Notifiers> m_sockets;
    MultiHandle m_multi;
    EasyHandle m_easy;
    char m_errorText[CURL_ERROR_SIZE] = {};

    bool m_done = false;
    bool m_tooLarge = false;
    bool m_bodyWouldLeave = false;  // a redirect would take the body to another host
    HttpResult m_result;
    Phase m_phase = Phase::Resolve;
    qint64 m_start = 0;
    qint64 m_phaseStart = 0;
    curl_off_t m_uploaded = 0;
    curl_off_t m_downloaded = 0;
};

HttpResult Exchange::run() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) {
        return {
            HttpError::Setup, 0, {}, QStringLiteral("no application event loop on this thread")};
    }
    ensureCurlInitialised();
    m_multi.reset(curl_multi_init());
    m_easy.reset(curl_easy_init());
    if (!m_multi || !m_easy) {
        return {HttpError::Setup, 0, {}, QStringLiteral("curl could not be initialised")};
    }
    curl_slist* headers = nullptr;
    const bool configured = configure(m_easy.get(), &headers);
    HeaderList headerList(headers);
    if (!configured) {
        return {HttpError::Setup, 0, {}, QStringLiteral("the request could not be prepared")};
    }

    m_curlTimer = new QTimer(&m_context);
    m_curlTimer->setSingleShot(true);
    m_curlTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_curlTimer, &QTimer::timeout, &m_context,
                     [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    m_watchdog = new QTimer(&m_context);
    m_watchdog->setSingleShot(true);
    m_watchdog->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_watchdog, &QTimer::timeout, &m_context, [this] { armWatchdog(); });

    curl_multi_setopt(m_multi.get(), CURLMOPT_SOCKETFUNCTION, &Exchange::onSocket);
    curl_multi_setopt(m_multi.get(), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi.get(), CURLMOPT_TIMERFUNCTION, &Exchange::onTimer);
    curl_multi_setopt(m_multi.get(), CURLMOPT_TIMERDATA, this);

    m_start = m_phaseStart = tickMs();
    if (curl_multi_add_handle(m_multi.get(), m_easy.get()) != CURLM_OK) {
        return {HttpError::Setup, 0, {}, QStringLiteral("curl refused the request")};
    }
    armWatchdog();
    if (!m_done) {
        m_loop.emplace();
        m_loop->exec(QEventLoop::AllEvents);
    }
    if (!m_done) {
        finish(HttpError::Aborted, QStringLiteral("the application stopped its event loops"));
    }
    m_curlTimer->stop();
    m_watchdog->stop();
    curl_multi_remove_handle(m_multi.get(), m_easy.get());
    m_easy.reset();
    m_multi.reset();
    return m_result;
}

bool Exchange::configure(CURL* easy, curl_slist** headers) {
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
    };
    const long phase = m_limits.phaseTimeoutMs;
    set(CURLOPT_URL, m_request.url.constData());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves https: whoever could answer the first, checked exchange in
    // plain text could read and change the rest. curl takes "https:/host" for an https
    // address too, so only an address that is plainly http:// may be sent on to http.
    const bool plain = m_request.url.left(7).toLower() == "http://";
    set(CURLOPT_REDIR_PROTOCOLS_STR, plain ? "http,https" : "https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, static_cast<long>(m_limits.maxRedirects));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, m_errorText);
    set(CURLOPT_USERAGENT, userAgent().constData());
    // Backstops for the phase bounds that the watchdog keeps more precisely.
    set(CURLOPT_CONNECTTIMEOUT_MS, 2 * phase);
    set(CURLOPT_TIMEOUT_MS, 4 * phase);
    set(CURLOPT_WRITEFUNCTION, &Exchange::onWrite);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_HEADERFUNCTION, &Exchange::onHeader);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &Exchange::onProgress);
    set(CURLOPT_XFERINFODATA, this);
    set(CURLOPT_SOCKOPTFUNCTION, &Exchange::onSocketOption);
    set(CURLOPT_SOCKOPTDATA, this);
    set(CURLOPT_PREREQFUNCTION, &Exchange::onConnected);
    set(CURLOPT_PREREQDATA, this);

    // Certificates are always checked, whatever curl's defaults become: a server whose
    // certificate fails is a server that did not answer.
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // OpenSSL's own tools take the trusted authorities from these variables, and a site with
    // an authority of its own sets them; curl leaves them to the program. Read at every
    // exchange, so that a change is in force for the next one. curl copies the strings.
    const QByteArray caFile = qgetenv("SSL_CERT_FILE");
    const QByteArray caDir = qgetenv("SSL_CERT_DIR");
    if (!caFile.isEmpty()) {
        set(CURLOPT_CAINFO, caFile.constData());
    }
    if (!caDir.isEmpty()) {
        set(CURLOPT_CAPATH, caDir.constData());
    }

    if (m_request.method == "GET" && m_request.body.isEmpty()) {
        set(CURLOPT_HTTPGET, 1L);
    } else {
        if (m_request.method == "POST") {
            set(CURLOPT_POST, 1L);
        } else {
            set(CURLOPT_CUSTOMREQUEST, m_request.method.constData());
        }
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.body.size()));
        set(CURLOPT_POSTFIELDS, m_request.body.constData());
    }

    bool callerSetsContentType = false;
    auto append = [&](const QByteArray& line) {
        curl_slist* grown = curl_slist_append(*headers, line.constData());
        ok = ok && grown != nullptr;
        if (grown != nullptr) {
            *headers = grown;
        }
    };
    for (const auto& [name, value] : m_request.headers) {
        callerSetsContentType =
            callerSetsContentType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        append(name + ": " + value);
    }
    // "Name:" with no value removes a header that curl would add of its own.
    append("Expect:");
    append("Accept:");
    if (!callerSetsContentType) {
        append("Content-Type:");
    }
    set(CURLOPT_HTTPHEADER, *headers);
    return ok;
}

void Exchange::act(curl_socket_t socket, int events) {
    if (m_done) {
        return;
    }
    int running = 0;
    curl_multi_socket_action(m_multi.get(), socket, events, &running);
    collect();
}

void Exchange::collect() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        const CURLcode code = message->data.result;
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
            m_result.status = status;
            finish(HttpError::None, {});
            return;
        }
        QString detail = QString::fromUtf8(curl_easy_strerror(code));
        if (m_errorText[0] != '\0') {
            detail += QStringLiteral(": ") + QString::fromUtf8(m_errorText);
        }
        HttpError error = HttpError::Transfer;
        if (m_tooLarge) {
            error = HttpError::TooLarge;
        } else if (m_bodyWouldLeave) {
            detail = QStringLiteral(
                "not followed: a redirect would send the request's body to another host");
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            error = HttpError::Timeout;
        } else if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) {
            error = HttpError::Setup;
        }
        finish(error, detail);
        return;
    }
}

void Exchange::armWatchdog() {
    if (m_done) {
        return;
    }
    const qint64 now = tickMs();
    const qint64 phase = m_limits.phaseTimeoutMs;
    const qint64 wholeDeadline = m_start + 4 * phase;
    const qint64 phaseDeadline = m_phaseStart + phase;
    if (now >= wholeDeadline) {
        finish(HttpError::Timeout, QStringLiteral("the exchange took longer than its bound"));
        return;
    }
    if (now >= phaseDeadline) {
        static const char* const names[] = {"name resolution", "connection", "no progress"};
        finish(HttpError::Timeout,
               QStringLiteral("time-out: %1").arg(QLatin1String(names[static_cast<int>(m_phase)])));
        return;
    }
    m_watchdog->start(static_cast<int>(std::min(wholeDeadline, phaseDeadline) - now));
}

void Exchange::finish(HttpError error, const QString& detail) {
    if (m_done) {
        return;
    }
    m_done = true;
    m_result.error = error;
    m_result.detail = detail;
    if (error != HttpError::None) {
        m_result.status = 0;
        m_result.body.clear();
    }
    if (m_loop) {
        m_loop->quit();
    }
}

void Exchange::watchSocket(curl_socket_t socket, int what) {
    if (what == CURL_POLL_REMOVE) {
        auto found = m_sockets.find(socket);
        if (found != m_sockets.end()) {
            found->second.read->setEnabled(false);
            found->second.write->setEnabled(false);
        }
        return;
    }
    Notifiers& notifiers = m_sockets[socket];
    if (notifiers.read == nullptr) {
        notifiers.read = new QSocketNotifier(socket, QSocketNotifier::Read, &m_context);
        notifiers.write = new QSocketNotifier(socket, QSocketNotifier::Write, &m_context);
        QObject::connect(notifiers.read, &QSocketNotifier::activated, &m_context,
                         [this, socket] { act(socket, CURL_CSELECT_IN); });
        QObject::connect(notifiers.write, &QSocketNotifier::activated, &m_context,
                         [this, socket] { act(socket, CURL_CSELECT_OUT); });
    }
    notifiers.read->setEnabled((what & CURL_POLL_IN) != 0);
    notifiers.write->setEnabled((what & CURL_POLL_OUT) != 0);
}

int Exchange::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    static_cast<Exchange*>(self)->watchSocket(socket, what);
    return 0;
}

int Exchange::onTimer(CURLM*, long timeoutMs, void* self) {
    // curl must not be called back from inside this callback: a due time-out runs
    // from the event loop, at once for 0.
    QTimer* timer = static_cast<Exchange*>(self)->m_curlTimer;
    if (timeoutMs < 0) {
        timer->stop();
    } else {
        timer->start(static_cast<int>(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    }
    return 0;
}

size_t Exchange::onWrite(char* data, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<Exchange*>(self);
    const size_t bytes = size * count;
    QByteArray& body = exchange->m_result.body;
    if (static_cast<qint64>(body.size()) + static_cast<qint64>(bytes) >
        exchange->m_limits.maxBodyBytes) {
        exchange->m_tooLarge = true;
        return 0;  // makes curl end the transfer with a write error
    }
    body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// 301, 302 and 303 turn a request with a body into a GET without one; 307 and 308 send the
// body again, to wherever the reply points. The body was meant for the host the caller
// named (an install key, a form), so a 307 or 308 to another host ends the exchange.
size_t Exchange::onHeader(char* data, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<Exchange*>(self);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray::fromRawData(data, static_cast<qsizetype>(bytes));
    // The status as curl read it from the reply whose lines are arriving: curl follows by
    // its own reading, which takes "307abc" for a 307.
    long status = 0;
    curl_easy_getinfo(exchange->m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if ((status != 307 && status != 308) || exchange->m_request.body.isEmpty() ||
        !line.left(9).toLower().startsWith("location:")) {
        return bytes;
    }
    const QByteArray location = line.mid(9).trimmed();
    char* current = nullptr;
    curl_easy_getinfo(exchange->m_easy.get(), CURLINFO_EFFECTIVE_URL, &current);
    const QUrl from(QString::fromUtf8(current != nullptr ? current : ""));
    const QUrl to = from.resolved(QUrl::fromEncoded(location));
    const QUrl first = QUrl::fromEncoded(exchange->m_request.url);
    if (to.host().compare(first.host(), Qt::CaseInsensitive) != 0) {
        exchange->m_bodyWouldLeave = true;
        return 0;  // makes curl end the transfer with a write error
    }
    return bytes;
}

int Exchange::onProgress(void* self, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow) {
    auto* exchange = static_cast<Exchange*>(self);
    if (exchange->m_phase == Phase::Transfer &&
        (dlNow != exchange->m_downloaded || ulNow != exchange->m_uploaded)) {
        exchange->m_phaseStart = tickMs();
    }
    exchange->m_downloaded = dlNow;
    exchange->m_uploaded = ulNow;
    return 0;
}

int Exchange::onSocketOption(void* self, curl_socket_t, curlsocktype purpose) {
    auto* exchange = static_cast<Exchange*>(self);
    if (purpose == CURLSOCKTYPE_IPCXN) {
        exchange->m_phase = Phase::Connect;
        exchange->m_phaseStart = tickMs();
    }
    return CURL_SOCKOPT_OK;
}

int Exchange::onConnected(void* self, char*, char*, int, int) {
    auto* exchange = static_cast<Exchange*>(self);
    exchange->m_phase = Phase::Transfer;
    exchange->m_phaseStart = tickMs();
    return CURL_PREREQFUNC_OK;
}

}  // namespace

HttpResult httpExchange(const HttpRequest& request, const HttpLimits& limits) {
    if (limits.phaseTimeoutMs <= 0) {
        return {HttpError::Setup, 0, {}, QStringLiteral("the phase time-out must be positive")};
    }
    Exchange exchange(request, limits);
    return exchange.run();
}

void prepareHttp() {
    ensureCurlInitialised();
}

QByteArray userAgent() {
    return QByteArrayLiteral("keyword-client/" KC_VERSION);
}

}  // namespace platform
