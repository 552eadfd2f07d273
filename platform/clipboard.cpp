#include "clipboard.h"

#include "failure.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {

namespace {

// The system clipboard, through Qt.
class QtClipboard final : public ClipboardBackend {
public:
    void clear() override { clipboard().clear(); }

    // Qt does not report a clipboard that another program kept: the desktop refuses to
    // hand it over and Qt only warns. Reading back shows it, since the text read is then
    // the other program's.
    void setText(const QString& text) override {
        QClipboard& board = clipboard();
        board.setText(text);
        if (board.text() != text) {
            throw Failure::clipboardBusy();
        }
    }

    QString text() override { return clipboard().text(); }

private:
    static QClipboard& clipboard() {
        QClipboard* board = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                                ? QGuiApplication::clipboard()
                                : nullptr;
        if (board == nullptr) {
            throw Failure::objectNotSet();
        }
        return *board;
    }
};

QtClipboard g_system;
ClipboardBackend* g_backend = &g_system;

}  // namespace

ClipboardBackend* setClipboardBackend(ClipboardBackend* backend) {
    ClipboardBackend* previous = g_backend;
    g_backend = backend != nullptr ? backend : &g_system;
    return previous;
}

void clearClipboard() {
    g_backend->clear();
}

void setClipboardText(const QString& text) {
    g_backend->setText(text);
}

QString clipboardText() {
    return g_backend->text();
}

}  // namespace platform
