import QtQuick
import QtWebEngine

// The demonstration page, filling its window. The items before and after the view stand
// for the widgets around it: the keyboard reaching one of them has left the page.
FocusScope {
    id: root

    signal loadDone(bool ok, url address)
    signal documentComplete(url address)
    signal newWindow(url address)
    signal focusLeaves(bool forward)
    signal menuAsked(var request)
    signal scriptDone(int id, var result)
    signal rendererEnded()

    property alias view: web

    // Sets the top-level body's scroll attribute to "no" and gives it its meaning; does
    // nothing where the document has no body.
    readonly property string noScrolling:
        "(function () { try {" +
        " var body = document.body; if (!body) { return; }" +
        " body.setAttribute('scroll', 'no');" +
        " body.style.overflow = 'hidden';" +
        " document.documentElement.style.overflow = 'hidden';" +
        " } catch (e) {} })();"

    function run(id, script) {
        web.runJavaScript(script, function (result) { root.scriptDone(id, result); });
    }

    // The view's action of that name in WebEngineView.WebAction ("Back", "Copy", ...).
    function actionOf(name) {
        return web.action(WebEngineView[name]);
    }

    function isWebAddress(address) {
        var scheme = address.toString().split(":")[0].toLowerCase();
        return scheme === "http" || scheme === "https" || scheme === "about" || scheme === "data";
    }

    // Holds the window's focus while the page has none, so that the page's next focus-in
    // carries its reason (Tab to the first element, Shift+Tab to the last).
    function park() {
        parking.forceActiveFocus();
    }

    Item {
        id: parking
    }

    Item {
        id: before
        activeFocusOnTab: true
        onActiveFocusChanged: if (activeFocus) { root.park(); root.focusLeaves(false); }
    }

    WebEngineView {
        id: web
        anchors.fill: parent
        focus: true
        activeFocusOnTab: true

        settings.showScrollBars: false
        settings.localContentCanAccessFileUrls: false
        settings.localContentCanAccessRemoteUrls: false
        settings.pluginsEnabled: false
        // The view asks for what the page loads and nothing else: no page icons, which
        // would be asked of the site's root (/favicon.ico).
        settings.autoLoadIconsForPage: false
        settings.touchIconsEnabled: false
        // New windows only when the user clicks for one, as a browser's popup blocker has it.
        settings.javascriptCanOpenWindows: false

        onNavigationRequested: function (request) {
            if (!root.isWebAddress(request.url)) {
                request.action = WebEngineNavigationRequest.IgnoreRequest;
            }
        }
        // A certificate the engine does not trust (an unknown authority, out of date, for
        // another host) is never let through: the load fails and the engine's error page is
        // shown, as for a server that cannot be reached.
        onCertificateError: function (error) {
            error.rejectCertificate();
        }
        onNewWindowRequested: function (request) {
            root.newWindow(request.requestedUrl);
        }
        onLoadingChanged: function (info) {
            if (info.status === WebEngineView.LoadStartedStatus) {
                return;
            }
            var address = info.url;
            root.loadDone(info.status === WebEngineView.LoadSucceededStatus, address);
            web.runJavaScript(root.noScrolling, function () { root.documentComplete(address); });
        }
        // Any end of the renderer under a page that is still shown (a normal end too: a
        // renderer is not ended while its page is in use) leaves the view empty.
        onRenderProcessTerminated: function (terminationStatus, exitCode) {
            root.rendererEnded();
        }
        onContextMenuRequested: function (request) {
            request.accepted = true;
            root.menuAsked(request);
        }
    }

    Item {
        id: after
        activeFocusOnTab: true
        onActiveFocusChanged: if (activeFocus) { root.park(); root.focusLeaves(true); }
    }
}
