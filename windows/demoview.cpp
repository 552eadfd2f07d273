#include "demoview.h"

#include "windows/demoengine.h"
#include "windows/demoengine_location.h"
#include "windows/demoenginemodule.h"
#include "windows/sharecontext.h"

#include "platform/messagebox.h"
#include "platform/runtime.h"
#include "platform/webengineenv.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLibrary>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <utility>

namespace {

// How long a press into the page waits for the page's window to take the keyboard: the
// desktop's time for moving it there, on a busy machine too.
constexpr qint64 kPressAwaitsPageMs = 3000;

// How long the main window, given the keyboard with the pointer over the form after the page
// had it, waits for a click into a control before the page takes the keyboard back.
constexpr int kClickAwaitedMs = 500;

// The engine module, loaded once for the program and kept to its end.
MakeDemoEngine engineMaker(QString* error) {
    static MakeDemoEngine maker = nullptr;
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        QLibrary module(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                        QStringLiteral(KC_DEMOENGINE_RELATIVE_PATH));
        maker = resolveDemoEngine(module, &failure);
    }
    *error = failure;
    return maker;
}

// How often a first page that has not shown anything yet is asked whether it has.
constexpr int kFirstPageCheckMs = 100;

// What the view holds: 0 nothing of the page yet (the engine's initial empty document), 1
// the page's document (or the engine's error page) without a body yet, which would be drawn
// as an empty white frame, 2 a document with its body, which the engine draws as it comes.
// A document that is no longer loading is not enough: one that sends itself on before its
// body has its parsing ended by the engine, and the page it goes to may never come. A
// document that never gets a body (an SVG or XML document, a page stopped early) shows at the
// end of its load. A script of the page can redefine what is asked here: it can only have
// the page show sooner.
const char kFirstPageState[] =
    "(function () { try { if (location.href === 'about:blank') { return 0; }"
    " return document.body ? 2 : 1;"
    " } catch (e) { return 0; } })();";

// The page's question in the program's own box, titled as its other boxes are; the text
// stays plain text.
void askUser(const DemoEngine::Question& question, const DemoEngine::Answer& answer) {
    using Kind = DemoEngine::Question::Kind;
    switch (question.kind) {
        case Kind::Notice:
            platform::showMessageBox(question.text);
            answer(true, QString());
            break;
        case Kind::Confirmation:
            answer(platform::askInMessageBox(question.text), QString());
            break;
        case Kind::Entry: {
            QString entry = question.entry;
            const bool accepted = platform::askInMessageBox(question.text, QString(), &entry);
            answer(accepted, entry);
            break;
        }
    }
}

}  // namespace

DemoView::DemoView(QWidget* parent) : QWidget(parent), m_nextStartStep(new QTimer(this)) {
    // A timer rather than a queued call: the event loop runs the timers that are due (the
    // window's own among them) and takes the user's input before each step, so that two
    // steps never run back to back.
    m_nextStartStep->setSingleShot(true);
    m_nextStartStep->setInterval(0);
    connect(m_nextStartStep, &QTimer::timeout, this, &DemoView::runStartStep);
}

DemoView::~DemoView() {
    // Closing the page moves the keyboard between windows; the view no longer follows.
    disconnect(qGuiApp, nullptr, this, nullptr);
    disconnect(qApp, nullptr, this, nullptr);
    m_engine.reset();
    m_startingEngine.reset();
}

void DemoView::engineFailed(const QString& why) {
    m_engineFailed = true;
    m_startingEngine.reset();
    m_pendingUrl.clear();
    std::fprintf(stderr, "keyword-client: the demo page cannot be shown: %s\n", qPrintable(why));
}

void DemoView::startEngine() {
    if (m_engine || m_engineFailed || m_engineStarting) {
        return;
    }
    m_engineStarting = true;
    m_nextStartStep->start();
}

void DemoView::runStartStep() {
    QElapsedTimer took;
    took.start();
    const auto stepDone = [this, &took](const QString& step) {
        emit engineStartStep(step, took.nsecsElapsed());
    };
    if (m_engine) {
        // The page's load starts the engine's navigation, the last step.
        const QUrl url = std::exchange(m_pendingUrl, QUrl());
        if (!url.isEmpty()) {
            if (!m_pageShown) {
                awaitFirstPage();
            }
            m_engine->load(url);
        }
        stepDone(QStringLiteral("first load"));
        return;
    }
    if (!m_shareContextSettled) {
        windows::ShareContext& context = windows::ShareContext::instance();
        context.make();
        if (!context.made() && !context.failed()) {
            // Made away from the window thread: the start goes on once it is.
            connect(&context, &windows::ShareContext::settled, this, &DemoView::runStartStep,
                    Qt::SingleShotConnection);
            return;
        }
        m_shareContextSettled = true;
        if (context.failed()) {
            m_engineStarting = false;
            engineFailed(QStringLiteral("no OpenGL here"));
        } else {
            m_nextStartStep->start();
        }
        stepDone(QStringLiteral("share context"));
        return;
    }
    if (!m_startingEngine) {
        platform::prepareWebEngine();
        QString error;
        const MakeDemoEngine make = engineMaker(&error);
        if (make != nullptr) {
            m_startingEngine.reset(make(this, engineEvents()));
            if (!m_startingEngine) {
                error = QStringLiteral("the module made no engine");
            }
        }
        if (!m_startingEngine) {
            m_engineStarting = false;
            engineFailed(error);
        } else {
            m_nextStartStep->start();
        }
        stepDone(QStringLiteral("module"));
        return;
    }
    const char* name = "";
    const DemoEngine::Start start = m_startingEngine->startStep(&name);
    const QString step = QString::fromLatin1(name);
    if (start == DemoEngine::Start::Going) {
        m_nextStartStep->start();
        stepDone(step);
        return;
    }
    m_engineStarting = false;
    if (start == DemoEngine::Start::Failed) {
        engineFailed(QStringLiteral("no OpenGL here"));
        stepDone(step);
        return;
    }
    m_engine = std::move(m_startingEngine);
    followFocus();
    m_nextStartStep->start();
    // Its receivers may close the view, at once.
    const QPointer<DemoView> self = this;
    emit innerWidgetChanged();
    if (self) {
        stepDone(step);
    }
}

DemoEngine::Events DemoView::engineEvents() {
    DemoEngine::Events events;
    events.loadFinished = [this](bool ok) {
        // The page, or the engine's error page, unless the view stopped the load itself or
        // the load failed with the page's renderer: the page is loaded again, and held back
        // anew, once the view has heard of the end.
        if (!m_pageShown && !m_firstPageStopped && !m_rendererEnding) {
            showFirstPage();
        }
        emit loadFinished(ok);
    };
    events.documentComplete = [this](const QUrl& url) { emit DocumentComplete(url); };
    events.newWindowRequested = [this](const QUrl& url) { emit newWindowRequested(url); };
    events.focusLeaves = [this](bool forward) { leavePage(forward); };
    events.pagePressed = [this] {
        m_userEntersPage = true;
        m_pressedAt.start();
    };
    events.pageAsks = [](const DemoEngine::Question& question, const DemoEngine::Answer& answer) {
        askUser(question, answer);
    };
    // From the event loop: the engine is still telling its page about the end, and tells
    // of the failed load next.
    events.rendererEnded = [this] {
        m_rendererEnding = true;
        QTimer::singleShot(0, this, &DemoView::onRendererEnded);
    };
    return events;
}

void DemoView::followFocus() {
    // The page's window has the keyboard on its own (after a click into it, a Tab onto the
    // view): no widget of the window has the focus meanwhile. The page takes it only when
    // the user goes there: a page that asks for it by itself (an autofocus field, a
    // script's focus()) does not take it from the form. When the window comes back to the
    // front after the user went elsewhere from the page, the page takes the keyboard again.
    m_formFocus = window()->focusWidget();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == nullptr || now == this || now->window() != window()) {
            return;
        }
        if (m_engine && now == m_engine->holder()) {
            // From Qt 6.8 on, the holder (a window container) takes the widget focus itself
            // whenever the page's window takes the keyboard, where 6.4 cleared it. It is no
            // control of the form, and while the page has the keyboard no widget has the
            // focus, on every release.
            now->clearFocus();
            return;
        }
        m_formFocus = now;
    });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (!m_engine || focused == nullptr) {
            return;
        }
        if (focused == m_engine->pageWindow()) {
            if (!m_userEntersPage) {
                giveKeyboardBack();
                return;
            }
            m_userEntersPage = false;
            m_pressedAt.invalidate();
            m_pageHadKeyboard = true;
        } else if (focused == window()->windowHandle()) {
            if (m_pageHadKeyboard && QApplication::focusWidget() == nullptr && isVisible()) {
                // Not at once: a window manager that gives the window the keyboard at a
                // click into it does so just before the click, and a click into a control of
                // the form gives that the focus instead. With the pointer over the form, the
                // click has a while to come.
                const QPoint pointer = QCursor::pos();
                const bool overForm = window()->rect().contains(window()->mapFromGlobal(pointer)) &&
                                      !rect().contains(mapFromGlobal(pointer));
                QTimer::singleShot(overForm ? kClickAwaitedMs : 0, this, [this] {
                    if (m_engine && m_pageHadKeyboard && QApplication::focusWidget() == nullptr &&
                        QGuiApplication::focusWindow() == window()->windowHandle() && isVisible()) {
                        m_userEntersPage = true;
                        m_engine->takeFocus(Qt::ActiveWindowFocusReason);
                    }
                });
            } else {
                m_pageHadKeyboard = false;
                // A press into the page of a window in the background gives the keyboard to
                // the main window first (the X server's focus enters its tree) and to the
                // page's window right after: the press still stands. Had it gone for
                // good, the page's window would be sent back as soon as it took the keyboard,
                // and the element clicked would lose it with whatever it had opened (a
                // list).
                if (!(m_pressedAt.isValid() && !m_pressedAt.hasExpired(kPressAwaitsPageMs))) {
                    m_userEntersPage = false;
                }
            }
        }
    });
}

void DemoView::onRendererEnded() {
    m_rendererEnding = false;
    if (!m_engine) {
        return;
    }
    const bool pageHadKeyboard = QGuiApplication::focusWindow() == m_engine->pageWindow();
    m_pageHadKeyboard = false;
    m_userEntersPage = false;
    m_pressedAt.invalidate();
    const bool reloading = !m_reloadedOnce;
    if (reloading) {
        m_reloadedOnce = true;
        if (!m_pageShown) {
            awaitFirstPage();  // anew, for the page loaded again
        }
        m_engine->reload();
    } else {
        hide();
    }
    if (pageHadKeyboard) {
        giveKeyboardBack();
    }
    emit rendererEnded(reloading);
}

void DemoView::load(const QUrl& url) {
    m_pendingUrl.clear();
    if (!m_engine) {
        if (!m_engineFailed) {
            m_pendingUrl = url;  // loaded once the engine has started
            startEngine();
        }
        return;
    }
    if (!m_pageShown) {
        awaitFirstPage();
    }
    m_engine->load(url);
}

void DemoView::awaitFirstPage() {
    m_engine->holder()->hide();
    keepPageSized();
    m_firstPageStopped = false;
    m_firstPageAsked = false;
    m_firstPageSince.start();
    if (m_firstPageCheck == nullptr) {
        m_firstPageCheck = new QTimer(this);
        m_firstPageCheck->setInterval(kFirstPageCheckMs);
        connect(m_firstPageCheck, &QTimer::timeout, this, &DemoView::checkFirstPage);
    }
    m_firstPageCheck->start();
}

void DemoView::checkFirstPage() {
    if (m_pageShown) {
        return;
    }
    // The bound on a first page that shows nothing: the phase time-out in force.
    if (m_firstPageSince.elapsed() >= platform::runtime().httpTimeoutMs) {
        // Nothing to show so far: nothing is shown of it (the engine, stopped, would end the
        // document it has and draw it, a white frame), and what lies beneath stays in sight.
        m_firstPageStopped = true;
        m_firstPageCheck->stop();
        m_engine->stop();
        return;
    }
    if (m_firstPageAsked) {
        return;  // the page's renderer has not answered the last question yet
    }
    m_firstPageAsked = true;
    m_engine->runJavaScript(QString::fromLatin1(kFirstPageState), [this](const QVariant& held) {
        m_firstPageAsked = false;
        if (!m_pageShown && !m_firstPageStopped && held.toInt() == 2) {
            showFirstPage();
        }
    });
}

void DemoView::showFirstPage() {
    m_pageShown = true;
    if (m_firstPageCheck != nullptr) {
        m_firstPageCheck->stop();
    }
    // From the event loop, not from within the engine's report: showing the page's window
    // has the engine run its own work at once, answers of the page included, and the
    // report's receivers (a handler that closes the view) come first.
    QMetaObject::invokeMethod(this, &DemoView::showPageWindow, Qt::QueuedConnection);
}

void DemoView::showPageWindow() {
    if (!m_engine) {
        return;
    }
    m_engine->holder()->show();
    // The user went to the view while it was empty: the keyboard goes on into the page, as
    // it went to the view (a Tab enters at the page's first element).
    if (hasFocus()) {
        m_userEntersPage = true;
        m_engine->takeFocus(m_emptyViewEnteredBy);
    }
}

QUrl DemoView::url() const {
    if (!m_pendingUrl.isEmpty()) {
        return m_pendingUrl;
    }
    return m_engine ? m_engine->url() : QUrl();
}

void DemoView::runJavaScript(const QString& script, std::function<void(const QVariant&)> done) {
    if (m_engine) {
        m_engine->runJavaScript(script, std::move(done));
    } else if (done) {
        done(QVariant());
    }
}

bool DemoView::engineLoaded() const {
    return bool(m_engine);
}

QWindow* DemoView::pageWindow() const {
    return m_engine ? m_engine->pageWindow() : nullptr;
}

bool DemoView::event(QEvent* event) {
    // Keys that reach the view itself (its window has the keyboard, the view the focus)
    // are the page's.
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            if (QWindow* page = pageWindow(); page != nullptr && m_pageShown) {
                QCoreApplication::sendEvent(page, event);
                return true;
            }
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void DemoView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (!m_engine || !m_pageShown) {
        m_emptyViewEnteredBy = event->reason();
        return;  // nothing to go into yet
    }
    if (event->reason() != Qt::PopupFocusReason) {  // a menu of the page closed: no change
        m_userEntersPage = true;
        m_engine->takeFocus(event->reason());
    }
}

void DemoView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_engine) {
        m_engine->holder()->setGeometry(rect());
        keepPageSized();
    }
}

void DemoView::keepPageSized() {
    // A hidden holder leaves its window as it was: the page would be laid out at no size
    // at all until it shows (a page that measures itself as it loads measures nothing).
    if (!m_pageShown) {
        m_engine->setHiddenPageSize(size());
    }
}

void DemoView::giveKeyboardBack() {
    if (m_formFocus) {
        m_formFocus->setFocus(Qt::OtherFocusReason);  // and the window takes the keyboard
    } else {
        window()->activateWindow();
    }
}

void DemoView::leavePage(bool forward) {
    // The control after the view (or before it) in the window's focus order takes the
    // focus, and with it the window takes the keyboard back.
    m_pageHadKeyboard = false;
    m_userEntersPage = false;
    m_pressedAt.invalidate();
    QWidget* next = this;
    do {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
    } while (next != this && !(next->focusPolicy() & Qt::TabFocus && next->isVisible() &&
                               next->isEnabled() && next->window() == window()));
    if (next == this) {
        window()->activateWindow();
        return;
    }
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}
