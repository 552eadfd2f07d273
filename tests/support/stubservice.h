#pragma once

// The loopback stub service as a test fixture.
//
// StubService starts the keyword-stub-service program in its constructor, with the given
// content folder, a request log in a temporary folder of its own, `ports` listeners on free
// ports and any extra arguments (for example {"--fault", "list.txt=hang"}), and waits up to
// ten seconds for the program to report its ports (listeners added by a "--port" in the
// extra arguments come after those). isRunning() says whether that worked; errorText()
// then says why not. The destructor stops the program and waits for it. With
// "--tls CERT KEY" among the extra arguments (see TestCertificates) every listener speaks
// HTTPS, and baseUrl() gives https:// addresses.
//
// requests() reads the request log back: every request the stub received, in order,
// including those whose reply hangs or breaks. Lines still being written are left out, so
// poll it with QTRY_COMPARE / QTRY_VERIFY rather than reading it once.
//
// Typical use:
//     StubService stub({"--fault", "list.txt=status:404"});
//     QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
//     ... point the code under test at stub.baseUrl() ...
//     QTRY_COMPARE(stub.requests().size(), 1);

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct StubRequest {
    int port = 0;
    qint64 timeMs = 0;  // when the service received it, on the steady clock
    QString method;
    QString path;    // percent-decoded, without the query
    QString target;  // the request target exactly as sent, query included
    QList<QPair<QByteArray, QByteArray>> headers;  // as received, sorted by name
    QByteArray body;                               // exact bytes
    QString decoded;  // for bodies starting with "id=": the rest, unescaped
    bool hasDecoded = false;

    // The first value of the header, name compared without regard to case; empty if absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

// How many of the requests asked for a resource whose path ends with `ending`: a name
// ("list.txt", "ip.asp") or a kind of them (".asp").
int countOf(const QList<StubRequest>& requests, const QString& ending);

class StubService {
public:
    explicit StubService(const QStringList& extraArgs = {},
                         const QString& contentDir = demoContentDir(), int ports = 1);
    ~StubService();
    StubService(const StubService&) = delete;
    StubService& operator=(const StubService&) = delete;

    bool isRunning() const;
    QString errorText() const { return m_error; }

    // Port and base address of listener `i`, in the order the listeners were asked for;
    // 0 and an empty address when there is no such listener.
    quint16 port(int i = 0) const;
    // "http://127.0.0.1:PORT/m/gjc3/" (https:// over TLS), or with another host name for
    // the same listener (LoggingProxy::kServiceHost, which only a proxy can reach).
    QString baseUrl(int i = 0, const QString& host = QStringLiteral("127.0.0.1")) const;

    QList<StubRequest> requests() const;
    // The names of the resources asked for, in order, without the base path ("list.txt").
    QStringList resourcesAsked() const;
    // Of those, the ones the client sends itself (list.txt and the .asp pages), leaving
    // out what a web view loads on its own time (the page, its pictures, favicon.ico).
    QStringList clientResourcesAsked() const;
    QString logPath() const;

    // Sends SIGTERM and waits up to five seconds (then kills). Returns the exit code, or -1
    // when the program crashed, had to be killed or never started. Once it has ended, it
    // only reports how.
    int stop();

    // The source tree's demonstration content folder and the stub program, as compiled in.
    static QString demoContentDir();
    static QString programPath();

private:
    QTemporaryDir m_logDir;
    QProcess m_process;
    QList<quint16> m_ports;
    QString m_base = QStringLiteral("/m/gjc3/");
    QString m_scheme = QStringLiteral("http");
    QString m_error;
    bool m_started = false;
    bool m_killed = false;
};
