#pragma once

#include <QString>

#include <functional>

class Fmain;

// What the client is doing with its server, as the window shows it.
namespace client {

// The text that the status label shows when no server answered the link.
inline const QString kLinkFailed = QStringLiteral("联网失败");

// The requests that a session awaits and its runs of the start sequence. While any request
// is awaited, the application shows the busy cursor (the form stays usable) and the status
// label's accessible description says that the client waits for the server. One per
// session (Session::activity()).
class Activity {
public:
    explicit Activity(Fmain& window);
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;

    bool waitingForServer() const { return m_waits > 0; }
    bool sequenceRunning() const { return m_runs > 0; }

    // Called from the event loop each time the client has stopped waiting for the server
    // and no run of the start sequence is under way. One callback; a new one replaces it.
    void whenIdle(std::function<void()> callback);

    // Shows the link's status in the status label Lnews. While it reads kLinkFailed, the
    // label can be pressed to link again ("点击重新联网").
    void showLinkStatus(const QString& text);

private:
    friend class ServerWait;
    friend class SequenceRun;

    void beginWait();
    void endWait();
    void beginRun();
    void endRun();
    // The status label's description: the wait first, then what a press would do.
    void describeStatus();
    void reportIdleLater();

    Fmain& m_window;
    int m_waits = 0;
    int m_runs = 0;
    std::function<void()> m_idleCallback;
};

// Marks a request to the server as awaited, for the guard's lifetime. Guards nest.
class ServerWait {
public:
    explicit ServerWait(Activity& activity);
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;

private:
    Activity& m_activity;
};

// Marks a run of the start sequence (the first, or a run again from the server link),
// for the guard's lifetime.
class SequenceRun {
public:
    explicit SequenceRun(Activity& activity);
    ~SequenceRun();
    SequenceRun(const SequenceRun&) = delete;
    SequenceRun& operator=(const SequenceRun&) = delete;

private:
    Activity& m_activity;
};

}  // namespace client
