/*
 * Installs the desktop opener at construction and turns an exception thrown during event delivery
 * into a "not handled" result.
 */
#include "application.h"

#include "urlopener.h"

namespace platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    useDesktopOpener(this);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        return false;
    }
}

}  // namespace platform
