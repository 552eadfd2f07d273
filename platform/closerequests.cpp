/*
 * Watches the raw X11 events for close requests aimed at one window and runs a callback for those
 * that arrive while a modal window is open. The setup function looks up the two protocol atoms
 * once, installs a filter on the application and ties the filter's life to the window's. The
 * filter only observes: each event goes on to Qt whether it matched or not.
 */
#include "closerequests.h"

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {
namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    // Waits for the server's reply, which is heap memory that must be freed here; a failed lookup
    // gives XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

class BlockedCloseFilter : public QAbstractNativeEventFilter {
public:
    BlockedCloseFilter(QWidget* window, std::function<void()> onClose, xcb_atom_t protocols,
                       xcb_atom_t deleteWindow)
        : m_window(window),
          m_onClose(std::move(onClose)),
          m_protocols(protocols),
          m_delete(deleteWindow) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (m_window.isNull() || eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client, as close requests are; masking it
        // lets 0xA1 match XCB_CLIENT_MESSAGE (33).
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) {
            return false;
        }
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        // With no modal window Qt passes the request to closeEvent itself, so calling back then
        // would report one close twice.
        if (client->format == 32 && client->type == m_protocols &&
            client->data.data32[0] == m_delete && client->window == m_window->winId() &&
            QGuiApplication::modalWindow() != nullptr) {
            m_onClose();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_onClose;
    xcb_atom_t m_protocols;
    xcb_atom_t m_delete;
};

}  // namespace

void watchBlockedCloseRequests(QWidget* window, std::function<void()> onClose) {
    if (window == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return;
    }
    auto* filter =
        new BlockedCloseFilter(window, std::move(onClose), internAtom(connection, "WM_PROTOCOLS"),
                               internAtom(connection, "WM_DELETE_WINDOW"));
    qApp->installNativeEventFilter(filter);
    // Installing a filter does not give the application ownership of it, so it is removed and
    // deleted here.
    QObject::connect(window, &QObject::destroyed, qApp, [filter] {
        qApp->removeNativeEventFilter(filter);
        delete filter;
    });
}

}  // namespace platform
