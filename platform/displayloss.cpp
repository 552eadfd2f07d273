#include "displayloss.h"

#include "programexit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QString>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <signal.h>

namespace platform {
namespace {

// The watched application's connection; cleared before the application closes it. The
// lock keeps a thread that is reading it from the close: a message can come from any thread
// while the application goes.
std::mutex g_connectionLock;
xcb_connection_t* g_connection = nullptr;
QtMessageHandler g_previousHandler = nullptr;
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
// Whether the logging rules show the toolkit's plain warnings (the default category's),
// which this handler is always given.
std::atomic<bool> g_defaultWarningsShown{true};

bool displayLost() {
    const std::lock_guard<std::mutex> lock(g_connectionLock);
    return g_connection != nullptr && xcb_connection_has_error(g_connection) != 0;
}

bool isDefaultCategory(const char* name) {
    return name == nullptr || std::strcmp(name, "default") == 0;
}

// The toolkit says that the connection broke just before it calls exit(), on the thread
// that noticed (its event loop's, or any thread in Xlib's I/O error handler), with a plain
// warning: the message is still written where the rules show it, then the program ends
// there.
void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool shown = type != QtWarningMsg || !isDefaultCategory(context.category) ||
                       g_defaultWarningsShown.load(std::memory_order_relaxed);
    if (shown && g_previousHandler != nullptr) {
        g_previousHandler(type, context, text);
    }
    if (displayLost()) {
        exitWithoutHandlers(1);
    }
}

// Rules that turn plain warnings off (QT_LOGGING_RULES="*.warning=false") would keep the
// toolkit's word from the handler, and the exit handler below runs only after every one
// registered later: the web engine's and the scene graph's, whose libraries are loaded
// with the first page, and every static made on first use. So plain warnings always reach
// the handler, which writes only those the rules show.
void filterCategory(QLoggingCategory* category) {
    if (g_previousFilter != nullptr) {
        g_previousFilter(category);
    }
    if (isDefaultCategory(category->categoryName())) {
        g_defaultWarningsShown.store(category->isWarningEnabled(), std::memory_order_relaxed);
        category->setEnabled(QtWarningMsg, true);
    }
}

// Where the toolkit's word still does not come (a handler installed later that passes
// nothing on): exit() runs this before the handlers registered before it, the libraries'
// own that were loaded with the program.
void onExit(int status, void*) {
    if (displayLost()) {
        exitWithoutHandlers(status);
    }
}

void forgetConnection() {
    const std::lock_guard<std::mutex> lock(g_connectionLock);
    g_connection = nullptr;
}

}  // namespace

void endAtOnceWhenTheDisplayIsLost() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* const connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return;
    }
    static std::once_flag installed;
    std::call_once(installed, [] {
        // The handler before it, read first so that no message finds it unset meanwhile
        // (the toolkit's default writes them in between).
        g_previousHandler = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(onMessage);
        // The same for the filter: installing one applies it to every category at once.
        g_previousFilter = QLoggingCategory::installFilter(nullptr);
        QLoggingCategory::installFilter(filterCategory);
        ::on_exit(onExit, nullptr);
        // A thread that writes to the server after it went (Xlib's, the toolkit's flush)
        // would otherwise end the program by SIGPIPE before anything sees the loss; with
        // the signal ignored, the write fails and the connection says why. The web engine
        // ignores it too, once it runs; programs started for the user get the default back.
        struct sigaction ignored {};
        ignored.sa_handler = SIG_IGN;
        sigemptyset(&ignored.sa_mask);
        ::sigaction(SIGPIPE, &ignored, nullptr);
    });
    {
        const std::lock_guard<std::mutex> lock(g_connectionLock);
        g_connection = connection;
    }
    // Post routines run while the application still holds its connection.
    qAddPostRoutine(forgetConnection);
}

}  // namespace platform
