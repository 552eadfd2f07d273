#pragma once

// The HTTP side of the stub: one cpp-httplib server per listening port, all sharing one
// KeywordService, one FaultTable and one RequestLog. With "--tls" every listener is an
// HTTPS server with that certificate and key, and behaves as the plain one does once the
// handshake is done; a client that refuses the certificate ends the connection before any
// request, so nothing is logged for it.
//
// Every request is logged first, then answered with the resource's normal reply or the
// fault it is set to suffer. Faults that replace the reply outright (empty, file, hang,
// oversize) leave the service untouched: a captcha request absorbed by them issues no
// captcha. Faults that still deliver the normal body, whole or in part (status, drip,
// close, reset), run the service as usual first. "close" ends the connection in order
// (FIN) after part of the body; "reset" aborts it (RST) instead.
//
// Each connection gets its own thread, so hanging or dripping replies never starve the
// others, and each connection carries one request: the stub closes it after the reply, so
// it never holds a client between requests. bind() reports the first port that cannot be
// bound; start() then serves on background threads until the process ends.

#include "faulttable.h"
#include "keywordservice.h"
#include "requestlog.h"
#include "stuboptions.h"

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

class StubServer {
public:
    explicit StubServer(const StubOptions& options);
    ~StubServer();
    StubServer(const StubServer&) = delete;
    StubServer& operator=(const StubServer&) = delete;

    // Opens the log (when asked for) and binds every listener on 127.0.0.1, in the order the
    // ports were given. False with `error` set on the first failure, a certificate and key
    // that cannot be used included.
    bool bind(std::string& error);

    // The real port of each listener, valid after bind().
    const std::vector<int>& ports() const { return m_ports; }

    void start();

    // Flushes the log and keeps it from being written again, so the process may leave
    // without waiting for replies that hang.
    void closeLog() { m_log.close(); }

private:
    void handle(const httplib::Request& request, const std::string& body,
                httplib::Response& response);
    void applyFault(const Fault& fault, const std::string& name, const std::string& body,
                    const httplib::Request& request, httplib::Response& response);

    StubOptions m_options;
    KeywordService m_service;
    FaultTable m_faults;
    RequestLog m_log;
    std::vector<std::unique_ptr<httplib::Server>> m_servers;
    std::vector<int> m_ports;
    std::vector<std::thread> m_threads;
};
