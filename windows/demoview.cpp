#include "demoview.h"

#include "platform/webengineenv.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace {

// Keeps every navigation inside the view and on web addresses.
class DemoPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        const QString scheme = url.scheme();
        return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
               scheme == QLatin1String("about") || scheme == QLatin1String("data");
    }

    QWebEnginePage* createWindow(WebWindowType) override { return this; }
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
}

void DemoView::childEvent(QChildEvent* event) {
    QWebEngineView::childEvent(event);
    if (event->type() == QEvent::ChildPolished && event->child()->isWidgetType()) {
        // The engine's inner widget takes the keyboard for the page (the view's focus
        // proxy); made late, it is put in the window's tab order again.
        emit innerWidgetChanged();
    }
}
