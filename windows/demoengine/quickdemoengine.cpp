// The demo view's engine: a Qt Quick web view in a window of its own, held inside the
// demo view by a window container. Loaded by DemoView at its first page.

#include "windows/demoengine.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QJSEngine>
#include <QJSValue>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QOpenGLContext>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <utility>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

// How long after the user's press in the page a new window may still answer it: as long as
// the engine itself counts a click as the user's (its transient activation), so that a
// page that opens its window from a short timer or a reply after the click still can.
constexpr qint64 kPressAnswersForMs = 5000;

// The longest address of a new window that goes to the browser. The browser is given it on
// its command line, where one argument is at most 128 KiB; an address far shorter than
// that is already longer than any site's own.
constexpr qsizetype kLongestWindowAddress = 32 * 1024;

// How many of the page's questions (alert, confirm, prompt) the user is shown after one
// press of theirs in the page (or since the page came): a page that asks in a loop, or
// from a timer, gets its few boxes and is then refused without a word until the user
// presses in it again, rather than keeping the window behind boxes.
constexpr int kQuestionsAPress = 3;

// The page's dialog types, as JavaScriptDialogRequest numbers them.
enum PageDialogType { DialogAlert = 0, DialogConfirm = 1, DialogPrompt = 2 };

// A press of the user in the page, by mouse or with the keys that follow a link or press a
// button: one new window may answer it.
bool isUsersPress(const QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        return true;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    return !key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                                    key->key() == Qt::Key_Space);
}

// The engine draws in OpenGL contexts that share their textures with the one made here,
// as the toolkit makes it at start-up for programs that link the engine from the start.
// The program's host has it made away from the window thread before the engine starts;
// made here, on the window thread, for a host that has not. False where no OpenGL context
// can be made: the engine cannot draw there.
bool ensureShareContext() {
    if (qt_gl_global_share_context() != nullptr) {
        return true;
    }
    auto* context = new QOpenGLContext(qApp);
    if (!context->create()) {
        delete context;
        return false;
    }
    qt_gl_set_global_share_context(context);
    return true;
}

// The web engine's QML types, imported on their own, before the page is compiled: the
// import loads the engine's QML plugin and its libraries, a step of the start of its own.
void compileEngineImport(QQmlEngine* engine) {
    // Its errors, if any, are the page's too, and the page's load reports them.
    QQmlComponent import(engine);
    import.setData("import QtQml\nimport QtWebEngine\nQtObject {}\n", QUrl());
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Qt 6.4's registration of the web engine's QML types (at the process's first import of
// QtWebEngine, on the QML type loader's thread) reports three of the engine's value types as
// unusable in QML; the page does not use them. The reports come in the toolkit's default
// category, that of every message logged without one, and a category is all a filter sees:
// its warnings are off only while that import is made, so that the page's own warnings,
// every other category and the program's message handler are left as they are. Qt 6.8 no
// longer reports them, and the program's warnings from other threads are not held back
// there for nothing.
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
std::atomic<bool> g_hidingDefaultWarnings = false;

void withoutDefaultWarnings(QLoggingCategory* category) {
    // Null while this filter is being installed: the categories then keep what the filter
    // before gave them.
    if (g_previousFilter != nullptr) {
        g_previousFilter(category);
    }
    if (g_hidingDefaultWarnings && qstrcmp(category->categoryName(), "default") == 0) {
        category->setEnabled(QtWarningMsg, false);
    }
}
#endif

void importEngineTypes(QQmlEngine* engine) {
    static bool imported = false;
    if (imported) {
        return;
    }
    imported = true;
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // A filter of the program's that does not call the one before it would never turn the
    // default category's warnings on again: they are put back as they were.
    QLoggingCategory* const defaultCategory = QLoggingCategory::defaultCategory();
    const bool warningsWereOn = defaultCategory->isWarningEnabled();
    g_hidingDefaultWarnings = true;
    g_previousFilter = QLoggingCategory::installFilter(withoutDefaultWarnings);
    compileEngineImport(engine);
    g_hidingDefaultWarnings = false;
    // A filter installed meanwhile sits on this one, which now passes everything through:
    // it stays.
    const auto replaced = QLoggingCategory::installFilter(g_previousFilter);
    if (replaced != withoutDefaultWarnings) {
        QLoggingCategory::installFilter(replaced);
    }
    defaultCategory->setEnabled(QtWarningMsg, warningsWereOn);
#else
    compileEngineImport(engine);
#endif
}

// The browser engine's own start (its processes and threads) and the profile that the page
// uses, the toolkit's default one, made before the page: the longest single call of the
// engine's start, and a step of its own.
void startBrowser(QQmlEngine* engine) {
    QQmlComponent profile(engine);
    profile.setData(
        "import QtQml\nimport QtWebEngine\n"
        "QtObject { readonly property QtObject profile: WebEngine.defaultProfile }\n",
        QUrl());
    delete profile.create();
}

class QuickDemoEngine final : public QObject, public DemoEngine {
    Q_OBJECT
public:
    QuickDemoEngine(QWidget* host, Events events) : m_host(host), m_events(std::move(events)) {}

    Start startStep(const char** step) override {
        switch (m_nextStep++) {
            case 0:
                *step = "quick window";
                if (!ensureShareContext()) {
                    return Start::Failed;
                }
                m_view = new QQuickView;
                m_view->setResizeMode(QQuickView::SizeRootObjectToView);
                m_view->setColor(Qt::white);
                m_view->installEventFilter(this);
                return Start::Going;
            case 1:
                *step = "engine types";
                importEngineTypes(m_view->engine());
                return Start::Going;
            case 2:
                *step = "browser";
                startBrowser(m_view->engine());
                return Start::Going;
            case 3:
                *step = "page QML";
                m_view->setSource(
                    QUrl(QStringLiteral("qrc:/keyword-client/demoengine/DemoPage.qml")));
                m_root = m_view->rootObject();
                if (m_root == nullptr) {
                    for (const auto& error : m_view->errors()) {
                        std::fprintf(stderr, "keyword-client: %s\n", qPrintable(error.toString()));
                    }
                } else {
                    m_web = qvariant_cast<QObject*>(m_root->property("view"));
                    connectPage();
                }
                return Start::Going;
            default:
                *step = "page in host";
                // The container takes the window as its child; it is never given the focus
                // itself: the view around it passes the keyboard on. Hidden: the host may be
                // on screen already, and the page's window, shown, would take the keyboard
                // before the view follows it.
                m_holder = QWidget::createWindowContainer(m_view, m_host);
                m_holder->setFocusPolicy(Qt::NoFocus);
                m_holder->setGeometry(m_host->rect());
                m_holder->hide();
                return Start::Ready;
        }
    }

    ~QuickDemoEngine() override {
        m_closing = true;
        m_awaitingWindow = false;
        disconnect(qGuiApp, nullptr, this, nullptr);
        if (m_root != nullptr) {
            disconnect(m_root, nullptr, this, nullptr);
        }
        if (m_question) {  // a box still open: the page gets what a dismissed one gives
            QMetaObject::invokeMethod(m_question, "dialogReject");
            delete m_question.data();
        }
        if (m_holder != nullptr) {
            delete m_holder;  // and with it the window and the page
        } else {
            delete m_view;  // the start went no further
        }
    }

    void load(const QUrl& url) override {
        if (m_web != nullptr) {
            m_web->setProperty("url", url);
        }
    }

    void reload() override {
        if (m_web != nullptr) {
            QMetaObject::invokeMethod(m_web, "reload");
        }
    }

    void stop() override {
        if (m_web != nullptr) {
            QMetaObject::invokeMethod(m_web, "stop");
        }
    }

    void setHiddenPageSize(const QSize& size) override {
        // The item alone: the window's own size and place are the holder's to set once it
        // shows. A pixel taller than that: the engine takes where the page is on the screen
        // only from a change of its size or of its window's place, and the holder's show
        // then makes one.
        if (auto* root = qobject_cast<QQuickItem*>(m_root)) {
            root->setSize(size + QSize(0, 1));
        }
    }

    QUrl url() const override { return m_web != nullptr ? m_web->property("url").toUrl() : QUrl(); }

    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) override {
        if (m_root == nullptr) {
            if (done) {
                done(QVariant());
            }
            return;
        }
        const int id = ++m_lastScript;
        if (done) {
            m_scripts.insert(id, std::move(done));
        }
        QMetaObject::invokeMethod(m_root, "run", Q_ARG(QVariant, id), Q_ARG(QVariant, script));
    }

    void takeFocus(Qt::FocusReason reason) override {
        if (m_root == nullptr) {
            return;  // no page
        }
        m_focusReason = reason;
        if (QGuiApplication::focusWindow() == m_view) {
            giveFocus();
        } else {
            // The page's focus-in must come once its window has the keyboard, or the reason
            // is lost to the window's own activation.
            m_awaitingWindow = true;
            if (entersAtAnEnd()) {
                QMetaObject::invokeMethod(m_root, "park");
            }
            m_view->requestActivate();
        }
    }

    QWindow* pageWindow() const override { return m_view; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A desktop that gives the main window the keyboard at every click into it (the
        // window manager's own click to focus) takes it from the page's window on the way,
        // at a click into the page too: the page would lose its element's focus, and with
        // it what that has open, before the click reaches it (a select's list closes under
        // the click that picks from it). The main window gives the page the keyboard
        // straight back (DemoView); meanwhile the page is not told.
        if (watched == m_view && event->type() == QEvent::FocusOut &&
            QGuiApplication::focusWindow() == m_holder->window()->windowHandle() &&
            m_holder->rect().contains(m_holder->mapFromGlobal(QCursor::pos()))) {
            return true;
        }
        if (watched == m_view && isUsersPress(event)) {
            m_windowAllowed = true;
            m_sincePress.start();
            m_questionsLeft = kQuestionsAPress;
        }
        // A press into the page gives its window the keyboard, as a click into a window
        // does, wherever the desktop leaves that to the program.
        if (watched == m_view && event->type() == QEvent::MouseButtonPress) {
            if (!m_closing && m_events.pagePressed) {
                m_events.pagePressed();
            }
            if (QGuiApplication::focusWindow() != m_view) {
                m_view->requestActivate();
            }
        }
        return QObject::eventFilter(watched, event);
    }
    QWidget* holder() const override { return m_holder; }

private:
    // Whether the page is entered at its first or last element (a Tab, a Shift+Tab), rather
    // than where it was left.
    bool entersAtAnEnd() const {
        return m_focusReason == Qt::TabFocusReason || m_focusReason == Qt::BacktabFocusReason;
    }

    void giveFocus() {
        auto* item = qobject_cast<QQuickItem*>(m_web);
        if (item == nullptr) {
            return;
        }
        // Back where it was, the page keeps its element's focus and what that has open (a
        // list of a select): its window's activation says so to the page. Parked, the
        // element would lose it, and the list would close under the user's click.
        if (!entersAtAnEnd() && item->hasActiveFocus()) {
            return;
        }
        QMetaObject::invokeMethod(m_root, "park");
        item->forceActiveFocus(m_focusReason);
    }

    void connectPage() {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
            if (focused == m_view && m_awaitingWindow) {
                m_awaitingWindow = false;
                giveFocus();
            }
        });
        connect(m_root, SIGNAL(loadDone(bool, QUrl)), this, SLOT(onLoadDone(bool, QUrl)));
        // Old-style connections: the QML root's signals exist only at run time.
        connect(m_root, SIGNAL(documentComplete(QUrl)), this, SLOT(onDocumentComplete(QUrl)));
        connect(m_root, SIGNAL(newWindow(QUrl, bool)), this, SLOT(onNewWindow(QUrl, bool)));
        connect(m_root, SIGNAL(focusLeaves(bool)), this, SLOT(onFocusLeaves(bool)));
        connect(m_root, SIGNAL(menuAsked(QVariant)), this, SLOT(onMenuAsked(QVariant)));
        connect(m_root, SIGNAL(scriptDone(int, QVariant)), this, SLOT(onScriptDone(int, QVariant)));
        connect(m_root, SIGNAL(rendererEnded()), this, SLOT(onRendererEnded()));
        connect(m_root, SIGNAL(asked(QVariant)), this, SLOT(onAsked(QVariant)));
    }

private slots:
    void onLoadDone(bool ok, const QUrl&) {
        if (!m_closing && m_events.loadFinished) {
            m_events.loadFinished(ok);
        }
    }
    void onDocumentComplete(const QUrl& url) {
        if (!m_closing && m_events.documentComplete) {
            m_events.documentComplete(url);
        }
    }
    // A page's new window leaves the view only as a web address, in answer to a press of
    // the user in the page that no other window has answered yet. The engine's own popup
    // blocker (javascriptCanOpenWindows off) stops only a window.open with no click of the
    // user in the last seconds; a link or script of another scheme, and a timer or a second
    // window.open soon after a click, get through it. An address of another scheme, or one
    // too long to hand over, does not use up the press.
    void onNewWindow(const QUrl& url, bool userInitiated) {
        if (m_closing || !m_events.newWindowRequested || !userInitiated || !m_windowAllowed ||
            m_sincePress.elapsed() > kPressAnswersForMs) {
            return;
        }
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
            return;
        }
        // Longer, the browser could not be started with it, and the user would get a box
        // about an address the page made up.
        if (url.toEncoded().size() > kLongestWindowAddress) {
            return;
        }
        m_windowAllowed = false;
        m_events.newWindowRequested(url);
    }
    void onRendererEnded() {
        if (!m_closing && m_events.rendererEnded) {
            m_events.rendererEnded();
        }
    }
    void onFocusLeaves(bool forward) {
        if (!m_closing && m_events.focusLeaves) {
            m_events.focusLeaves(forward);
        }
    }
    void onScriptDone(int id, const QVariant& result) {
        auto done = m_scripts.take(id);
        if (!m_closing && done) {
            done(result.canConvert<QJSValue>() ? result.value<QJSValue>().toVariant() : result);
        }
    }
    void onMenuAsked(const QVariant& value) { showMenu(qvariant_cast<QObject*>(value)); }

    // The page's alert, confirm or prompt: shown while the page has questions left and no
    // other is open, else refused as a dismissed box answers (alert returns, confirm is
    // false, prompt null). The page waits for the answer; the request is kept until then.
    void onAsked(const QVariant& value) {
        QObject* request = qvariant_cast<QObject*>(value);
        if (request == nullptr) {
            return;
        }
        const int type = request->property("type").toInt();
        if (m_closing || !m_events.pageAsks || m_questionOpen || m_questionsLeft <= 0 ||
            (type != DialogAlert && type != DialogConfirm && type != DialogPrompt)) {
            QMetaObject::invokeMethod(request, "dialogReject");
            return;
        }
        --m_questionsLeft;
        m_questionOpen = true;
        // The toolkit's script engine would collect it once this handler has returned.
        QJSEngine::setObjectOwnership(request, QJSEngine::CppOwnership);
        DemoEngine::Question question;
        question.kind = type == DialogAlert     ? Question::Kind::Notice
                        : type == DialogConfirm ? Question::Kind::Confirmation
                                                : Question::Kind::Entry;
        question.text = request->property("message").toString();
        if (question.kind == Question::Kind::Entry) {
            question.entry = request->property("defaultText").toString();
        }
        m_question = request;
        QPointer<QObject> pending = request;
        QPointer<QuickDemoEngine> self = this;
        auto answer = [self, pending](bool accepted, const QString& entry) {
            if (self) {
                self->m_questionOpen = false;
            }
            if (!pending) {
                return;
            }
            if (accepted) {
                QMetaObject::invokeMethod(pending, "dialogAccept", Q_ARG(QString, entry));
            } else {
                QMetaObject::invokeMethod(pending, "dialogReject");
            }
            pending->deleteLater();
        };
        // From the event loop: the box waits for the user in an event pump of its own,
        // which is not to run inside the page's handler. Tied to no object: the engine may
        // go while the box is open.
        QTimer::singleShot(0, [self, question, answer = std::move(answer), pending] {
            if (!self || self->m_closing || !pending) {
                answer(false, QString());
                return;
            }
            const auto ask = self->m_events.pageAsks;
            ask(question, answer);
        });
    }

private:
    // The page's context menu, as a browser has it: editing actions in a text field, Copy
    // over a selection, the link's address over a link, and the way back and forth.
    void showMenu(QObject* request) {
        if (request == nullptr || m_web == nullptr) {
            return;
        }
        // The view's actions by their names in WebEngineView.WebAction.
        QList<QStringList> groups;
        if (request->property("isContentEditable").toBool()) {
            groups = {{QStringLiteral("Undo"), QStringLiteral("Redo")},
                      {QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste")},
                      {QStringLiteral("SelectAll")}};
        } else {
            if (!request->property("selectedText").toString().isEmpty()) {
                groups.append({QStringLiteral("Copy")});
            }
            if (!request->property("linkUrl").toUrl().isEmpty()) {
                groups.append({QStringLiteral("CopyLinkToClipboard")});
            }
            groups.append(
                {QStringLiteral("Back"), QStringLiteral("Forward"), QStringLiteral("Reload")});
        }
        auto* menu = new QMenu(m_holder);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const auto& group : groups) {
            if (!menu->isEmpty()) {
                menu->addSeparator();
            }
            for (const QString& which : group) {
                QVariant found;
                QMetaObject::invokeMethod(m_root, "actionOf", Q_RETURN_ARG(QVariant, found),
                                          Q_ARG(QVariant, which));
                QObject* action = qvariant_cast<QObject*>(found);
                if (action == nullptr) {
                    continue;
                }
                QAction* item = menu->addAction(action->property("text").toString());
                item->setEnabled(action->property("enabled").toBool());
                QPointer<QObject> target = action;
                connect(item, &QAction::triggered, this, [target] {
                    if (target) {
                        QMetaObject::invokeMethod(target, "trigger");
                    }
                });
            }
        }
        const QPoint at = request->property("position").toPoint();
        menu->popup(m_holder->mapToGlobal(at));
    }

    QWidget* const m_host;
    Events m_events;
    int m_nextStep = 0;
    QQuickView* m_view = nullptr;
    QWidget* m_holder = nullptr;
    QObject* m_root = nullptr;
    QObject* m_web = nullptr;
    QHash<int, std::function<void(const QVariant&)>> m_scripts;
    int m_lastScript = 0;
    bool m_closing = false;
    Qt::FocusReason m_focusReason = Qt::OtherFocusReason;
    bool m_awaitingWindow = false;
    bool m_windowAllowed = false;            // the user's last press in the page, not yet answered
    bool m_questionOpen = false;             // one of the page's questions waits for the user
    QPointer<QObject> m_question;            // its request
    int m_questionsLeft = kQuestionsAPress;  // since the user's last press in the page
    QElapsedTimer m_sincePress;
};

}  // namespace

extern "C" Q_DECL_EXPORT int keyword_demo_engine_interface() {
    return kDemoEngineInterface;
}

extern "C" Q_DECL_EXPORT DemoEngine* keyword_make_demo_engine(QWidget* host,
                                                              DemoEngine::Events events) {
    return new QuickDemoEngine(host, std::move(events));
}

#include "quickdemoengine.moc"
