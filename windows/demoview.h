#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include "windows/demoengine.h"

#include <functional>
#include <memory>

class QTimer;
class QWindow;

// The embedded web view that shows the server's demonstration page (Web1).
//
// Every completed top-level document is shown without scroll bars: the engine's scroll
// bars are off, and the body's "scroll" attribute is set to "no" and given the effect that
// attribute has, no scrolling. A document without a body is left as it is, silently.
// Navigation stays inside the view and only web addresses are followed: pages cannot reach
// local files. A new window that the page opens (a target="_blank" link, window.open after
// a click) is not shown: an http or https address asked for in answer to the user's press
// in the page, one a press, goes to newWindowRequested, for the browser, and the view keeps
// its page; any other new window is dropped without a word. A redirect of the main
// document from https to plain http is not followed. The page's alert, confirm and prompt
// are asked in the program's own message box (platform/messagebox.h), one at a time and a
// few for each press of the user in the page, and otherwise refused as a dismissed box
// answers; a file, a colour or a password it asks for is refused. Nothing the page does
// (its console, its questions) is written on stderr. The view
// asks for nothing the page does not load itself (no page icons). Its context menu holds the page's
// own actions, in the interface's language.
//
// The browser engine is loaded at the first load(), not before: until then the view is a
// plain widget, and a window that holds it starts as fast as one without it. The engine
// then starts in short steps run from the event loop (the OpenGL context its drawing
// shares, made on a thread of its own, then its module, its Quick window, its QML types, the
// browser engine's own start, the page, the page in the view), so that the window takes keys
// and clicks between them; the page is loaded once the engine has started. The page is
// drawn in a native window of its own inside the view, so that the window around it is
// never made anew on screen when the page arrives. A Tab onto the view or a click into it
// gives the page's window the keyboard (and no widget has the focus meanwhile); Tab past
// its last element and Shift+Tab past its first go on along the window's focus order.
//
// Until its first page has something to show, the view shows nothing of its own, and what
// lies beneath it (the frame's label) stays in sight: the page appears once its body has
// arrived (the engine draws it as it comes from then on), or its load has ended, with the
// page or with the engine's error page. A first page that has shown nothing within the HTTP
// phase time-out in force (platform::runtime()) is stopped there, and the view stays empty:
// what lies beneath it stays in sight.
//
// When the page's renderer process ends under it (killed, out of memory, a crash in the
// engine), the view loads the page again once in the run, by itself; after a second end it
// hides, so that what lies beneath it shows instead of an empty frame (until its owner
// loads and shows a page again). The keyboard, if the page had it, goes back to the form.
class DemoView : public QWidget {
    Q_OBJECT
public:
    explicit DemoView(QWidget* parent = nullptr);
    // Closes the page while the view is still whole; answers of the page still on their
    // way are dropped.
    ~DemoView() override;

    // Starts loading `url`, or, if this is the first page, starts the engine and loads the
    // page once it has started (a later load() before then replaces the address). When the
    // engine cannot be loaded the view stays empty and says why once on stderr.
    void load(const QUrl& url);
    // The address shown, being loaded or waiting for the engine; empty before the first
    // load().
    QUrl url() const;
    // Runs `script` in the page's main frame and hands its result to `done` (an invalid
    // value when there is no page); never after the view is gone.
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done = {});
    // Whether the engine has started, and the native window the page is drawn in (nullptr
    // before).
    bool engineLoaded() const;
    QWindow* pageWindow() const;

signals:
    // A top-level load ended.
    void loadFinished(bool ok);
    // A top-level document finished loading and has had its scroll bars switched off.
    void DocumentComplete(const QUrl& url);
    // The page asked, in answer to the user's press in it, for a new window showing `url`,
    // an http or https address.
    void newWindowRequested(const QUrl& url);
    // The engine is loaded and the page made inside the view: its holder, a child widget
    // that never takes the focus, is there from now on. The view stays the one stop of the
    // window's tab order.
    void innerWidgetChanged();
    // The page's renderer ended under it; `reloading`: the view loads the page again
    // (the first time in the run), else it has hidden.
    void rendererEnded(bool reloading);
    // A step of the engine's start has run, named as DemoEngine::startStep names it ("share
    // context" once the OpenGL context is there, the first, "module" for the module's load,
    // "first load" for the start of the page's load, the last), in
    // `nanoseconds` on the window thread. innerWidgetChanged comes before the first load.
    void engineStartStep(const QString& step, qint64 nanoseconds);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startEngine();
    void runStartStep();
    DemoEngine::Events engineEvents();
    void engineFailed(const QString& why);
    void followFocus();
    void leavePage(bool forward);
    void giveKeyboardBack();
    void onRendererEnded();
    void awaitFirstPage();
    void checkFirstPage();
    void showFirstPage();
    void showPageWindow();
    void keepPageSized();

    std::unique_ptr<DemoEngine> m_engine;          // once it has started
    std::unique_ptr<DemoEngine> m_startingEngine;  // while it starts
    bool m_engineStarting = false;
    bool m_shareContextSettled = false;  // made (or found impossible) for the engine's start
    QTimer* m_nextStartStep;             // runs the next step of the engine's start
    bool m_engineFailed = false;
    QUrl m_pendingUrl;                // the page to load once the engine has started
    bool m_pageHadKeyboard = false;   // when its window last went to the background
    bool m_userEntersPage = false;    // a click or a Tab into the page, not yet answered
    bool m_reloadedOnce = false;      // after its renderer ended, in this run
    bool m_pageShown = false;         // the first page has had something to show
    bool m_firstPageStopped = false;  // for showing nothing within the time-out
    bool m_firstPageAsked = false;    // what it holds, the answer still to come
    bool m_rendererEnding = false;    // its renderer ended, the view not yet told
    Qt::FocusReason m_emptyViewEnteredBy = Qt::OtherFocusReason;  // before the page showed
    QTimer* m_firstPageCheck = nullptr;
    QElapsedTimer m_firstPageSince;
    QElapsedTimer m_pressedAt;      // the user's press into the page, not yet answered
    QPointer<QWidget> m_formFocus;  // the window's control that last had the focus
};
