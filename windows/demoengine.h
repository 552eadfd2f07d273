#pragma once

#include <qnamespace.h>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;
class QWindow;

// The engine side of the demo view: the browser engine and the page it shows, in a module
// of its own (libkeyword_demoengine.so) that DemoView loads the first time it is asked for a
// page, so that a program that never shows the page never loads the engine.
//
// keyword_make_demo_engine(host, events) makes the engine object for a page inside `host`,
// and nothing more: the engine starts in steps (startStep), each short, so that the window
// thread goes back to its events between them. The engine object is the host's to delete,
// at any step, and deleting it removes the page from the host. The events are called on the
// window thread, never after the engine is deleted.
class DemoEngine {
public:
    // What the page asks the user (its alert, confirm or prompt), its text as the page gave
    // it: plain text, for a box that shows it so.
    struct Question {
        enum class Kind { Notice, Confirmation, Entry };
        Kind kind = Kind::Notice;
        QString text;
        QString entry;  // what an Entry's entry holds at first
    };
    // The user's answer: accepted (OK, rather than Cancel or the box closed), with what the
    // entry then held.
    using Answer = std::function<void(bool accepted, const QString& entry)>;

    struct Events {
        // A top-level load ended (ok: it succeeded).
        std::function<void(bool ok)> loadFinished;
        // A top-level document finished loading and has had its scroll bars switched off.
        std::function<void(const QUrl& url)> documentComplete;
        // The page asked for a new window showing `url`, an http or https address, in answer
        // to a press of the user in the page (a click, or Return, Enter or Space), at most
        // one a press; none is opened. Any other window the page asks for is dropped.
        std::function<void(const QUrl& url)> newWindowRequested;
        // Tab past the page's last element (forward) or Shift+Tab past its first: the
        // keyboard leaves the page.
        std::function<void(bool forward)> focusLeaves;
        // The user pressed a mouse button in the page: its window is to take the keyboard.
        std::function<void()> pagePressed;
        // The page's renderer process ended under the page (killed, out of memory, a
        // crash): the page is gone from the view until it is loaded again.
        std::function<void()> rendererEnded;
        // The page asks the user a question, and waits: called from the event loop, one
        // question at a time; `answer` is called once the user has answered (not at all if the
        // engine goes first, and then the page gets what a dismissed box gives). The engine
        // refuses what it does not ask (see DemoView).
        std::function<void(const Question& question, Answer answer)> pageAsks;
    };

    virtual ~DemoEngine() = default;

    // Where the engine's start stands after a step.
    enum class Start { Going, Ready, Failed };
    // Runs the next step of the engine's start and names it in *step (a static text): the
    // Quick window (and the OpenGL context its drawing shares, where the host has not had
    // the toolkit's global share context made), the engine's QML types, the browser
    // engine's own start, the page's QML, the page in the host, filling it; its holder stays
    // hidden until shown (holder()->show()). Returns Going while steps remain, Ready
    // after the last, and Failed where the engine cannot draw (no OpenGL context can be made); the
    // engine is then of no use. Nothing below is called before Ready.
    virtual Start startStep(const char** step) = 0;

    virtual void load(const QUrl& url) = 0;
    // Loads the page shown again (with a new renderer process, after one has ended).
    virtual void reload() = 0;
    // Stops the load under way, as a browser's stop button does: what has arrived stays.
    virtual void stop() = 0;
    // Lays the page out at `size` while its holder is hidden, which leaves the page's
    // window and the page at the size they had (none, before the first show).
    virtual void setHiddenPageSize(const QSize& size) = 0;
    // The address of the page shown (or being loaded).
    virtual QUrl url() const = 0;
    // Runs `script` in the page's main frame; `done` gets its result, unless the engine
    // goes first.
    virtual void runJavaScript(const QString& script,
                               std::function<void(const QVariant&)> done) = 0;
    // Gives the page the keyboard: on its first element for Qt::TabFocusReason, on its
    // last for Qt::BacktabFocusReason, on the element that had it last otherwise.
    virtual void takeFocus(Qt::FocusReason reason) = 0;
    // The native window that the page is drawn in, inside the host.
    virtual QWindow* pageWindow() const = 0;
    // The widget that holds pageWindow(), the host's child.
    virtual QWidget* holder() const = 0;
};

// The module's entry point, looked up by this name.
using MakeDemoEngine = DemoEngine* (*)(QWidget* host, DemoEngine::Events events);
inline constexpr char kMakeDemoEngineSymbol[] = "keyword_make_demo_engine";

// The version of this interface: the module and the program each carry the number they were
// built with, and the program takes no module of another (see windows/demoenginemodule.h).
// One more whenever anything above changes in a way that a module built before would not
// match: the class, its events, the entry point.
inline constexpr int kDemoEngineInterface = 2;
// The module's interface version, given by a function of this name (a module older than the
// version has none).
using DemoEngineInterface = int (*)();
inline constexpr char kDemoEngineInterfaceSymbol[] = "keyword_demo_engine_interface";
