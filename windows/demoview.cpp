#include "demoview.h"

#include "platform/webengineenv.h"

#include <functional>
#include <utility>

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

// Stands for a window that the page asked for (a target="_blank" link, window.open): it
// shows nothing, catches the address the window was to load, hands it on and goes. The
// blank document a new window starts with is let through while it waits.
class NewWindowCatcher : public QWebEnginePage {
public:
    NewWindowCatcher(QWebEngineProfile* profile, QObject* parent,
                     std::function<void(const QUrl&)> handOn)
        : QWebEnginePage(profile, parent), m_handOn(std::move(handOn)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!isMainFrame || url.scheme() == QLatin1String("about")) {
            return true;
        }
        if (!m_caught) {
            m_caught = true;
            m_handOn(url);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void(const QUrl&)> m_handOn;
    bool m_caught = false;
};

// Keeps every navigation inside the view and on web addresses; a new window that the
// page opens goes to the view's newWindowRequested instead, and the view keeps its page.
class DemoPage : public QWebEnginePage {
public:
    explicit DemoPage(DemoView* view) : QWebEnginePage(view), m_view(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        const QString scheme = url.scheme();
        return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
               scheme == QLatin1String("about") || scheme == QLatin1String("data");
    }

    QWebEnginePage* createWindow(WebWindowType) override {
        QPointer<DemoView> view = m_view;
        return new NewWindowCatcher(profile(), this, [view](const QUrl& url) {
            if (view) {
                emit view->newWindowRequested(url);
            }
        });
    }

private:
    DemoView* m_view;
};

// Sets the top-level body's scroll attribute to "no" and gives it its meaning; does
// nothing where the document has no body.
const QString kNoScrolling = QStringLiteral(
    "(function () { try {"
    " var body = document.body; if (!body) { return; }"
    " body.setAttribute('scroll', 'no');"
    " body.style.overflow = 'hidden';"
    " document.documentElement.style.overflow = 'hidden';"
    " } catch (e) {} })();");

}  // namespace

DemoView::DemoView(QWidget* parent) : QWebEngineView((platform::prepareWebEngine(), parent)) {
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
        const QUrl loaded = url();
        this->page()->runJavaScript(kNoScrolling, [this, loaded](const QVariant&) {
            if (!m_closing) {
                emit DocumentComplete(loaded);
            }
        });
    });
    makePage();
}

DemoView::~DemoView() {
    // Left to the view's children, the page would go after this destructor, and its
    // answers would reach a view that is no longer one.
    m_closing = true;
    delete m_page;
}

void DemoView::makePage() {
    auto* page = new DemoPage(this);
    m_page = page;
    setPage(page);
    QWebEngineSettings* options = page->settings();
    options->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    options->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    options->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    options->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // The view asks for what the page loads and nothing else: no page icons, which would
    // be asked of the site's root (/favicon.ico).
    options->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    options->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
    // New windows only when the user clicks for one, as a browser's popup blocker has it.
    options->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}

void DemoView::childEvent(QChildEvent* event) {
    QWebEngineView::childEvent(event);
    if (event->type() == QEvent::ChildPolished && event->child()->isWidgetType()) {
        // The engine's inner widget takes the keyboard for the page (the view's focus
        // proxy); made late, it is put in the window's tab order again.
        emit innerWidgetChanged();
    }
}
