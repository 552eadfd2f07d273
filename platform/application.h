#pragma once

#include <QApplication>

namespace platform {

// The program's application object. Every event handler of the client catches its own
// failures; this is the last guard behind them, so that nothing thrown by a handler can
// cross Qt's event loop and end the program. What it stops is discarded silently, as the
// client reports failures only where a procedure's trap says so.
//
// Web addresses handed to the desktop (QDesktopServices) go to its opener with the
// environment the program was started with (urlopener.h, useDesktopOpener).
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace platform
