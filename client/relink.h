#pragma once

// Linking again after the server link failed.
namespace client {

class Session;

// Runs the start sequence again from the server link on (link, registration, captcha,
// page) while the status label reads "联网失败": when the user presses the label, and
// once each time the system reports that the network came back (where it can tell).
// Never two runs at once, never while a run of the start sequence is under way or a
// request waits for the server: a press then does nothing, and the network's return is
// acted on once the client is idle, if the link still failed. One per session
// (Session::relink()).
class Relink {
public:
    explicit Relink(Session& session);
    Relink(const Relink&) = delete;
    Relink& operator=(const Relink&) = delete;

    // Connects the status label's press and the session's idle report.
    void connect();

    // What the system's report that the network came back does (the watch starts once a
    // link has failed): links again now if the link failed and the client is idle, or once
    // it is idle if it is busy.
    void networkCameBack();

private:
    bool linkFailed() const;
    bool busy() const;
    void relink();
    void becameIdle();

    Session& m_session;
    // The network came back while the client was busy.
    bool m_networkReturned = false;
    // Whether the system is watched (for the session's window, as long as it lasts).
    bool m_watching = false;
};

}  // namespace client
