#pragma once

#include <QString>

#include <functional>

class Fmain;

// What the client is doing with its server, as the window shows it.
namespace client {

// Marks a request to the server as awaited, for the guard's lifetime. While any request
// is awaited, the application shows the busy cursor (the form stays usable) and the
// status label's accessible description says that the client waits for the server.
// Guards nest.
class ServerWait {
public:
    ServerWait();
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;
};

// Marks a run of the start sequence (the first, or a run again from the server link),
// for the guard's lifetime.
class SequenceRun {
public:
    SequenceRun();
    ~SequenceRun();
    SequenceRun(const SequenceRun&) = delete;
    SequenceRun& operator=(const SequenceRun&) = delete;
};

bool waitingForServer();
bool sequenceRunning();

// Called from the event loop each time the client has stopped waiting for the server
// and no run of the start sequence is under way. One callback; a new one replaces it.
void whenIdle(std::function<void()> callback);

// The text that the status label shows when no server answered the link.
inline const QString kLinkFailed = QStringLiteral("联网失败");

// Shows the link's status in the status label Lnews. While it reads kLinkFailed, the
// label can be pressed to link again ("点击重新联网").
void showLinkStatus(Fmain& window, const QString& text);

}  // namespace client
