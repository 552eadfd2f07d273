#pragma once

#include "client/deployment.h"

#include <memory>

class Fmain;

namespace client {

class Activity;
class Link;
class Relink;

// One run of the client: the deployment it was started with, its main window, the state
// its procedures share about the server (the link: base_url, the status, install_key),
// what it is doing with its server, and its way back after a failed link. The program
// makes one session before its event loop starts (a test makes one per case) and hands
// it, or the part of it that is needed, to every procedure that works with the window,
// the link or the deployment; nothing of the client looks them up elsewhere. The utility
// instance (mycode_instance) is the one global of the client.
class Session {
public:
    // Installs the deployment's options in the platform layer (its code page, HTTP phase
    // time-out and application title), once, then makes the main window. Throws
    // Failure::invalidArgument() when the platform refuses the options.
    explicit Session(const Deployment& deployment);
    // The window goes first, while what its handlers use is still there.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The deployment of this run, as it was checked before the session was made.
    const Deployment deployment;

    Fmain& window() const { return *m_window; }
    Link& link() const { return *m_link; }
    Activity& activity() const { return *m_activity; }
    Relink& relink() const { return *m_relink; }

private:
    std::unique_ptr<Link> m_link;
    std::unique_ptr<Fmain> m_window;
    std::unique_ptr<Activity> m_activity;
    std::unique_ptr<Relink> m_relink;
};

}  // namespace client
