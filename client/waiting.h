#pragma once

#include <QString>

#include <functional>

class Fmain;

// What the client is doing with its server, as the window shows it.
namespace client {

class Link;

// The requests that a session awaits and its runs of the start sequence, and the link's
// status in the window. While any request is awaited, the application shows the busy
// cursor (the form stays usable) and the status label's accessible description says that
// the client waits for the server. The status label Lnews reads the link's status as it
// changes; while the link has failed, the label can be pressed to link again
// ("点击重新联网"). One per session (Session::activity()).
class Activity {
public:
    // The window shows link's status from now on; both outlive the activity.
    Activity(Fmain& window, const Link& link);
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;

    bool waitingForServer() const { return m_waits > 0; }
    bool sequenceRunning() const { return m_runs > 0; }

    // Called from the event loop each time the client has stopped waiting for the server
    // and no run of the start sequence is under way. One callback; a new one replaces it.
    void whenIdle(std::function<void()> callback);

private:
    friend class ServerWait;
    friend class SequenceRun;

    void showLinkStatus();
    void beginWait();
    void endWait();
    void beginRun();
    void endRun();
    // The status label's description: the wait first, then what a press would do.
    void describeStatus();
    void reportIdleLater();

    Fmain& m_window;
    const Link& m_link;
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
