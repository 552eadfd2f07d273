#pragma once

#include "client/link.h"
#include "client/session.h"
#include "support/modalwatcher.h"
#include "support/recordingbrowser.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class Fmain;
class StubService;
struct StubRequest;

// A session with its main window wired as the program wires it, for tests of the client
// in-process:
// - the deployment points servers A and B at the given addresses, with a settings name
//   of its own in a fresh configuration folder (XDG_CONFIG_HOME);
// - every HTTP phase times out after httpTimeoutMs;
// - web, mail and QQ addresses go to a RecordingBrowser instead of the desktop;
// - ending the program throws platform::ProgramEnded instead of exiting, and
//   runStartUp() records it;
// - message boxes are recorded and closed by a ModalWatcher.
// The start-up timer is stopped unless the options keep it, so that a test runs the
// procedures itself. The session's link starts as the program's does: no server, no key.
class ClientFixture {
public:
    struct Options {
        QString serverA = QStringLiteral("http://127.0.0.1:9/m/gjc3/");
        QString serverB = QStringLiteral("http://127.0.0.1:9/m/gjc3/");
        int httpTimeoutMs = 400;
        bool keepStartTimer = false;
        QString configFolder;  // empty: a fresh temporary folder
    };

    // The options that point servers A and B at two stub services (or both at one).
    static Options against(const StubService& serverA, const StubService& serverB);
    static Options against(const StubService& server) { return against(server, server); }

    explicit ClientFixture(const Options& options);
    ClientFixture() : ClientFixture(Options{}) {}
    ~ClientFixture();
    ClientFixture(const ClientFixture&) = delete;
    ClientFixture& operator=(const ClientFixture&) = delete;

    // The session of the test, made as the program makes its one; its deployment is the
    // one described above.
    client::Session& session() { return *m_session; }
    // The session's link: base_url, the status, install_key.
    client::Link& link() { return m_session->link(); }
    Fmain& window();
    ModalWatcher& boxes() { return m_boxes; }
    const QList<QUrl>& opened() const { return m_browser.opened; }
    QString configFolder() const { return m_configFolder; }
    QString settingsFile() const;

    // Points the client at a server as the server link would, with an install key, for
    // tests that run the later procedures without the start sequence.
    void useServer(const QString& baseUrl, const QString& installKey);

    // Asks the server in use for a captcha, as the start-up does (captcha_and_submit with
    // 1), and returns what the captcha label shows then, trimmed: six digits when the
    // server answered with one.
    QString fetchCaptcha();

    // Runs the work of the first tick of the start-up timer; returns false when the program
    // was ended at once meanwhile.
    bool runStartUp();
    // Runs the function; returns false when it ended the program at once.
    bool runUntilEnded(const std::function<void()>& work);
    bool ended() const { return m_ended; }

private:
    QTemporaryDir m_tempConfig;
    QString m_configFolder;
    QByteArray m_previousConfigHome;
    ModalWatcher m_boxes;
    RecordingBrowser m_browser;
    std::unique_ptr<client::Session> m_session;
    bool m_ended = false;
};

// Types the texts into the form's four entries, Tip(0) to Tip(3) (keyword, QQ number, mail,
// captcha), exactly as given; a missing text leaves its entry empty.
void fill(Fmain& window, const QStringList& texts);

// Every request that reached the stub before this call. A probe request closes the log, so
// that a request still being logged cannot be missed, as when a test checks that nothing
// more was sent once the client is idle. The probes (this one and earlier ones) and what
// came after this one (a web view's own loads) are left out; a probe that never reaches
// the log fails the test.
QList<StubRequest> settledRequests(const StubService& stub);
