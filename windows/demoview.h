#pragma once

#include <QChildEvent>
#include <QPointer>
#include <QUrl>
#include <QWebEngineView>

// The embedded web view that shows the server's demonstration page (Web1).
//
// Every completed top-level document is shown without scroll bars: the engine's scroll
// bars are off for the view, and the body's "scroll" attribute is set to "no" and given
// the effect that attribute has, no scrolling. A document without a body is left as it
// is, silently. Navigation stays inside the view and only web addresses are followed:
// pages cannot reach local files. A new window that the page opens (a target="_blank"
// link, window.open after a click) is not shown: its address goes to newWindowRequested,
// for the browser, and the view keeps its page. The view asks for nothing the page does
// not load itself (no page icons).
//
// The view's page, and with it the browser engine, is made with the view. Made later,
// its drawing surface would make the desktop make the main window anew while it is on
// screen, and a close request sent to the first one would be lost.
class DemoView : public QWebEngineView {
    Q_OBJECT
public:
    explicit DemoView(QWidget* parent = nullptr);
    // Closes the page while the view is still whole: the page answers the scripts still
    // running with an empty result as it goes, and those answers are dropped.
    ~DemoView() override;

signals:
    // A top-level document finished loading and has had its scroll bars switched off.
    void DocumentComplete(const QUrl& url);
    // The page asked for a new window showing `url` (whatever its scheme).
    void newWindowRequested(const QUrl& url);
    // The engine gave the view a new inner widget (its focus proxy): a window that puts
    // the view in its tab order sets the order again.
    void innerWidgetChanged();

protected:
    void childEvent(QChildEvent* event) override;

private:
    // Gives the view its page with the rules above.
    void makePage();

    QPointer<QWebEnginePage> m_page;
    bool m_closing = false;
};
