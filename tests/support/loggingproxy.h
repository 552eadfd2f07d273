#pragma once

// The logging proxy (loggingproxy.py) as a test fixture.
//
// LoggingProxy starts the proxy in its constructor on a free loopback port, with its log in
// a temporary folder of its own, and waits up to ten seconds for it to report the port.
// It maps the host name kServiceHost to 127.0.0.1: a stub service addressed by that name
// (StubService::baseUrl(i, LoggingProxy::kServiceHost)) can be reached through the proxy
// and in no other way, since the name resolves nowhere else. isRunning() says whether the
// start worked, errorText() why not. The destructor stops it.
//
// requests() reads the log back: one entry for every request the proxy took, in order,
// written before the request is passed on. Poll it with QTRY_COMPARE / QTRY_VERIFY.
//
// Typical use:
//     LoggingProxy proxy;
//     QVERIFY2(proxy.isRunning(), qPrintable(proxy.errorText()));
//     qputenv("http_proxy", proxy.address().toUtf8());
//     ... an exchange with stub.baseUrl(0, LoggingProxy::kServiceHost) ...
//     QCOMPARE(proxy.requests().size(), 1);

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct ProxyRequest {
    QString method;  // "GET", "POST", "CONNECT", ...
    QString target;  // the absolute address asked for, or HOST:PORT for CONNECT
    int status = 0;  // what the proxy answered itself (502: no server there), else 0
};

class LoggingProxy {
public:
    static constexpr const char* kServiceHost = "stub.test";

    LoggingProxy();
    ~LoggingProxy();
    LoggingProxy(const LoggingProxy&) = delete;
    LoggingProxy& operator=(const LoggingProxy&) = delete;

    bool isRunning() const;
    QString errorText() const { return m_error; }
    quint16 port() const { return m_port; }
    QString address() const;  // "http://127.0.0.1:PORT", as proxy variables give it

    QList<ProxyRequest> requests() const;
    // Each request as "METHOD TARGET", in order.
    QStringList lines() const;

    // The proxy program, as compiled in.
    static QString scriptPath();

private:
    QTemporaryDir m_logDir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
