#pragma once

#include <QString>

// The system clipboard: clear it, put plain text on it, read its plain text.
//
// Each operation takes the clipboard and lets go of it before it returns; nothing holds
// it between calls. Each throws Failure::clipboardBusy() (521) when another program holds
// the clipboard, and another Failure when the clipboard cannot be used at all (no
// application object: Failure::objectNotSet()). Window thread only; none pumps events.
namespace platform {

// The three operations, behind an interface so that a test can put a clipboard that
// fails as asked in place of the system's: this OS never lets another program hold it.
class ClipboardBackend {
public:
    virtual ~ClipboardBackend() = default;
    virtual void clear() = 0;
    virtual void setText(const QString& text) = 0;
    virtual QString text() = 0;
};

// Makes backend the clipboard that the functions below use, and returns the one it
// replaces. nullptr puts the system clipboard back. The caller keeps ownership and keeps
// the backend alive while it is installed.
ClipboardBackend* setClipboardBackend(ClipboardBackend* backend);

// Empties the clipboard.
void clearClipboard();

// Replaces the clipboard's content with text as plain text (the empty text included).
void setClipboardText(const QString& text);

// The clipboard's plain text, or the empty text when it holds none (only a picture, or
// nothing).
QString clipboardText();

}  // namespace platform
