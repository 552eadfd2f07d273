#include "stubserver.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <utility>

namespace {

using namespace std::chrono_literals;

// A task queue that runs every connection on a thread of its own. The Debian library is
// prebuilt with a fixed pool size, and a few hanging replies would otherwise block every
// later connection.
class ThreadPerTask : public httplib::TaskQueue {
public:
    // The library's older releases return nothing here, the newer ones whether the task
    // was taken; a new thread always takes it.
    using EnqueueResult = decltype(std::declval<httplib::TaskQueue&>().enqueue(
        std::declval<std::function<void()>>()));

    EnqueueResult enqueue(std::function<void()> fn) override {
        std::lock_guard lock(m_mutex);
        reapFinished();
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_workers.push_back({std::thread([fn = std::move(fn), done] {
                                 fn();
                                 *done = true;
                             }),
                             done});
        return static_cast<EnqueueResult>(true);
    }

    void shutdown() override {
        std::list<Worker> workers;
        {
            std::lock_guard lock(m_mutex);
            workers.swap(m_workers);
        }
        for (Worker& worker : workers) {
            worker.thread.join();
        }
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void reapFinished() {
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (*it->done) {
                it->thread.join();
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex m_mutex;
    std::list<Worker> m_workers;
};

// Sends exactly these bytes. A content provider keeps cpp-httplib from compressing the body
// when the client offers gzip, which would change the bytes the test expects.
void sendBytes(httplib::Response& response, int status, const std::string& contentType,
               std::string bytes) {
    response.status = status;
    if (bytes.empty()) {
        response.set_content(std::string(), contentType.c_str());
        return;
    }
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    response.set_content_provider(
        shared->size(), contentType,
        [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(shared->data() + offset, length);
        });
}

std::string readBody(const httplib::Request& request, const httplib::ContentReader& reader) {
    std::string body;
    const auto append = [&body](const char* data, std::size_t length) {
        body.append(data, length);
        return true;
    };
    if (request.is_multipart_form_data()) {
        // cpp-httplib hands multipart bodies out only part by part: the part contents are
        // kept, their headers and boundaries are lost.
        reader([](const httplib::MultipartFormData&) { return true; }, append);
    } else {
        reader(append);
    }
    return body;
}

// cpp-httplib reads a request body only for methods that usually carry one, and leaves the
// body of a GET unread. The pre-routing handler therefore turns a GET that announces a
// body into a POST, so the body reaches a content reader, and notes the method the client
// really used here. Each connection has a thread of its own and carries one request, so
// the note belongs to the request being handled on this thread.
thread_local std::string t_sentMethod;

bool announcesBody(const httplib::Request& request) {
    return request.has_header("Transfer-Encoding") ||
           (request.has_header("Content-Length") &&
            request.get_header_value("Content-Length") != "0");
}

httplib::Server::HandlerResponse readGetBodies(const httplib::Request& request,
                                               httplib::Response&) {
    t_sentMethod = request.method;
    if (request.method == "GET" && announcesBody(request)) {
        // The request object cpp-httplib routes is not itself const; only its view here is.
        const_cast<httplib::Request&>(request).method = "POST";
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

// The default options would add SO_REUSEPORT, which lets a second stub bind a port that is
// already taken and silently share its connections.
void reuseAddressOnly(socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// The socket of the connection a request came in on. cpp-httplib does not hand it to the
// handlers, so it is found among the process's open sockets by its two addresses, which
// only one connection can have.
int connectionSocket(const httplib::Request& request) {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) {
        return -1;
    }
    int found = -1;
    const auto portOf = [](const sockaddr_in& address) { return int(ntohs(address.sin_port)); };
    while (dirent* entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        struct stat info {};
        if (fd == dirfd(fds) || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) {
            continue;
        }
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 &&
            local.sin_family == AF_INET && portOf(local) == request.local_port &&
            portOf(peer) == request.remote_port) {
            found = fd;
            break;
        }
    }
    closedir(fds);
    return found;
}

// Aborts the connection: the peer gets an RST instead of the orderly FIN, and whatever it
// has not yet read may be lost. Disconnecting with AF_UNSPEC does that while the socket
// stays open, so cpp-httplib closes it later as usual and no descriptor is closed twice.
void resetConnection(int fd) {
    if (fd < 0) {
        return;
    }
    const linger abortive{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    connect(fd, &unspecified, sizeof unspecified);
}

}  // namespace

StubServer::StubServer(const StubOptions& options)
    : m_options(options),
      m_service(options.contentDir, options.base, CodePage(options.codePage)),
      m_faults(options.faults) {
    if (m_options.ports.empty()) {
        m_options.ports.push_back(0);
    }
}

StubServer::~StubServer() {
    for (auto& server : m_servers) {
        server->stop();
    }
    for (auto& thread : m_threads) {
        thread.join();
    }
}

bool StubServer::bind(std::string& error) {
    if (!m_options.logPath.empty() && !m_log.open(m_options.logPath)) {
        error = "cannot open the log file " + m_options.logPath;
        return false;
    }
    const bool tls = !m_options.certificatePath.empty();
    for (const int wanted : m_options.ports) {
        std::unique_ptr<httplib::Server> server;
        if (tls) {
            auto secure = std::make_unique<httplib::SSLServer>(m_options.certificatePath.c_str(),
                                                               m_options.keyPath.c_str());
            // cpp-httplib leaves the context out when the certificate, the key or their
            // pairing is refused; such a listener would drop every connection unanswered.
            if (!secure->is_valid()) {
                error = "--tls: cannot serve with the certificate " + m_options.certificatePath +
                        " and the key " + m_options.keyPath + " (not PEM, or not a pair)";
                return false;
            }
            server = std::move(secure);
        } else {
            server = std::make_unique<httplib::Server>();
        }
        server->new_task_queue = [] { return new ThreadPerTask; };
        server->set_socket_options(reuseAddressOnly);
        server->set_keep_alive_max_count(1);
        server->set_tcp_nodelay(true);
        server->set_payload_max_length(64u << 20);
        server->set_pre_routing_handler(readGetBodies);

        const auto plain = [this](const httplib::Request& request, httplib::Response& response) {
            handle(request, request.body, response);
        };
        // Bodies are taken through a content reader: the plain handlers would refuse form
        // bodies over 8 KiB before the request could be logged.
        const auto withBody = [this](const httplib::Request& request, httplib::Response& response,
                                     const httplib::ContentReader& reader) {
            handle(request, readBody(request, reader), response);
        };
        server->Get(".*", plain);
        server->Options(".*", plain);
        server->Post(".*", withBody);
        server->Put(".*", withBody);
        server->Patch(".*", withBody);
        server->Delete(".*", withBody);

        int port = wanted;
        if (wanted == 0) {
            port = server->bind_to_any_port("127.0.0.1");
        } else if (!server->bind_to_port("127.0.0.1", wanted)) {
            port = -1;
        }
        if (port <= 0) {
            error = "cannot listen on 127.0.0.1 port " + std::to_string(wanted);
            return false;
        }
        m_ports.push_back(port);
        m_servers.push_back(std::move(server));
    }
    return true;
}

void StubServer::start() {
    for (auto& server : m_servers) {
        m_threads.emplace_back([raw = server.get()] { raw->listen_after_bind(); });
    }
}

void StubServer::handle(const httplib::Request& request, const std::string& body,
                        httplib::Response& response) {
    const std::string& method = t_sentMethod.empty() ? request.method : t_sentMethod;
    m_log.write(request.local_port, method, request, body);

    const auto name = m_service.resourceName(request.path);
    const bool usualMethod = method == "GET" || method == "POST" || method == "HEAD";
    if (!name || !usualMethod) {
        const StubReply reply = m_service.notFound();
        sendBytes(response, reply.status, reply.contentType, reply.body);
        return;
    }
    if (const Fault* fault = m_faults.next(*name)) {
        applyFault(*fault, *name, body, request, response);
        return;
    }
    StubReply reply = m_service.reply(*name, body);
    sendBytes(response, reply.status, reply.contentType, std::move(reply.body));
}

void StubServer::applyFault(const Fault& fault, const std::string& name, const std::string& body,
                            const httplib::Request& request, httplib::Response& response) {
    const std::string contentType = m_service.contentTypeFor(name);
    switch (fault.mode) {
        case Fault::Mode::Status: {
            StubReply reply = m_service.reply(name, body);
            sendBytes(response, fault.status, reply.contentType, std::move(reply.body));
            return;
        }
        case Fault::Mode::Empty:
            sendBytes(response, 200, contentType, std::string());
            return;
        case Fault::Mode::File: {
            std::ifstream file(fault.filePath, std::ios::binary);
            if (!file) {
                sendBytes(response, 500, "text/plain", "cannot read the fault file\n");
                return;
            }
            std::string bytes((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
            sendBytes(response, 200, contentType, std::move(bytes));
            return;
        }
        case Fault::Mode::Redirect:
            response.set_header("Location", fault.location);
            sendBytes(response, fault.status, "text/plain", "moved\n");
            return;
        case Fault::Mode::Hang:
            // Never answers. The process leaves through _Exit when it is told to stop, which
            // ends this thread without a reply ever being written.
            for (;;) {
                std::this_thread::sleep_for(50ms);
            }
        case Fault::Mode::Close:
        case Fault::Mode::Reset: {
            StubReply reply = m_service.reply(name, body);
            auto shared = std::make_shared<const std::string>(std::move(reply.body));
            const std::size_t sent = std::min<std::size_t>(shared->size() / 2, 8);
            const std::size_t declared = std::max(shared->size(), sent + 1);
            const int resetSocket =
                fault.mode == Fault::Mode::Reset ? connectionSocket(request) : -1;
            response.status = reply.status;
            // Returning false makes cpp-httplib drop the connection with the body unfinished.
            response.set_content_provider(
                declared, reply.contentType,
                [shared, sent, resetSocket](std::size_t, std::size_t, httplib::DataSink& sink) {
                    if (sent > 0) {
                        sink.write(shared->data(), sent);
                    }
                    if (resetSocket >= 0) {
                        // Give the part sent a moment to leave before the abort, so that the
                        // client sees a reply cut short by a reset rather than no reply.
                        std::this_thread::sleep_for(50ms);
                        resetConnection(resetSocket);
                    }
                    return false;
                });
            return;
        }
        case Fault::Mode::Drip: {
            StubReply reply = m_service.reply(name, body);
            if (reply.body.empty()) {
                sendBytes(response, reply.status, reply.contentType, std::string());
                return;
            }
            auto shared = std::make_shared<const std::string>(std::move(reply.body));
            const auto pause = std::chrono::milliseconds(fault.dripMillis);
            response.status = reply.status;
            response.set_content_provider(
                shared->size(), reply.contentType,
                [shared, pause](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset > 0) {
                        std::this_thread::sleep_for(pause);
                    }
                    return sink.write(shared->data() + offset, 1);
                });
            return;
        }
        case Fault::Mode::Oversize: {
            const std::size_t total = fault.mebibytes << 20;
            static const std::string kChunk(64u << 10, 'x');
            response.status = 200;
            response.set_content_provider(
                total, contentType, [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(kChunk.data(), std::min(length, kChunk.size()));
                });
            return;
        }
    }
}
