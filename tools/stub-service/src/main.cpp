// keyword-stub-service: plays the keyword web service on 127.0.0.1 for the tests and the
// demo. It prints "port N" for every listener once all are bound, then serves until SIGTERM
// or SIGINT, and leaves with status 0. Bad command lines give one line on stderr and status
// 2; a port that cannot be bound, a log that cannot be opened or a certificate and key of
// "--tls" that cannot be used give status 1.

#include "stuboptions.h"
#include "stubserver.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <pthread.h>

int main(int argc, char** argv) {
    std::string error;
    const auto options = parseStubOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "keyword-stub-service: %s\n", error.c_str());
        return 2;
    }
    if (options->helpWanted) {
        std::fputs(kStubUsage, stdout);
        return 0;
    }

    // A client that goes away mid-reply must not kill the stub: cpp-httplib sends without
    // MSG_NOSIGNAL.
    std::signal(SIGPIPE, SIG_IGN);

    // A shell starts background jobs with SIGINT ignored, and an ignored signal never
    // reaches sigwait(); the demo is stopped with Ctrl-C, so take both signals back.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    // The stop signals are taken by sigwait() below, so every thread started later must
    // have them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    StubServer server(*options);
    if (!server.bind(error)) {
        std::fprintf(stderr, "keyword-stub-service: %s\n", error.c_str());
        return 1;
    }
    server.start();
    for (const int port : server.ports()) {
        std::printf("port %d\n", port);
    }
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);

    // Replies that hang or drip must not be finished late, so the process leaves without
    // waiting for its request threads. Every log line is already flushed.
    server.closeLog();
    std::fflush(stdout);
    std::_Exit(0);
}
