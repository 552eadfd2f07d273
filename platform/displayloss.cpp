#include "displayloss.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

namespace platform {
namespace {

// The watched application's connection; cleared before the application closes it.
std::atomic<xcb_connection_t*> g_connection{nullptr};
QtMessageHandler g_previousHandler = nullptr;

bool displayLost() {
    xcb_connection_t* const connection = g_connection.load(std::memory_order_acquire);
    return connection != nullptr && xcb_connection_has_error(connection) != 0;
}

[[noreturn]] void endAtOnce(int status) {
    std::fflush(nullptr);
    ::_exit(status);
}

// The toolkit says that the connection broke just before it calls exit(), on the thread
// that noticed (its event loop's, or any thread in Xlib's I/O error handler): the message
// is still written, then the program ends there.
void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, text);
    }
    if (displayLost()) {
        endAtOnce(1);
    }
}

// Where its message was filtered out: the first exit handler to run that was registered
// after the libraries' own, before theirs.
void onExit(int status, void*) {
    if (displayLost()) {
        endAtOnce(status);
    }
}

void forgetConnection() {
    g_connection.store(nullptr, std::memory_order_release);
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
        ::on_exit(onExit, nullptr);
    });
    g_connection.store(connection, std::memory_order_release);
    // Post routines run while the application still holds its connection.
    qAddPostRoutine(forgetConnection);
}

}  // namespace platform
