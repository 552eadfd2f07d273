import QtQuick
import QtWebEngine

// The demonstration page, filling its window. The items before and after the view stand
// for the widgets around it: the keyboard reaching one of them has left the page.
FocusScope {
    id: root

    signal loadDone(bool ok, url address)
    signal documentComplete(url address)
    signal newWindow(url address, bool userInitiated)
    signal focusLeaves(bool forward)
    signal menuAsked(var request)
    signal scriptDone(int id, var result)
    signal rendererEnded()
    signal asked(var request)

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

    function schemeOf(address) {
        return address.toString().split(":")[0].toLowerCase();
    }

    function isWebAddress(address) {
        var scheme = root.schemeOf(address);
        return scheme === "http" || scheme === "https" || scheme === "about" || scheme === "data";
    }

    // The main frame's document as its last navigation asked for it, redirects included:
    // what a redirect leads away from.
    property string mainAddress: ""

    // Whether the main document goes where the client itself sent it: its own load, a
    // reload, a step back or forth in the history it made.
    function isClientsOwn(request) {
        var type = request.navigationType;
        return type === WebEngineNavigationRequest.TypedNavigation ||
                type === WebEngineNavigationRequest.ReloadNavigation ||
                type === WebEngineNavigationRequest.BackForwardNavigation;
    }

    // Whether the page may go to `request.url`. The main document of an https server does
    // not go on to plain http, as the client's own exchanges refuse a redirect there: not
    // by an HTTP redirect, which the engine follows by itself, nor by a refresh, a script,
    // a form or a link of the page. The view shows no address, so nothing would tell the
    // user that what the page sends from then on goes out in plain text.
    function mayNavigate(request) {
        if (!root.isWebAddress(request.url)) {
            return false;
        }
        if (!request.isMainFrame) {
            return true;
        }
        if (!root.isClientsOwn(request) && root.schemeOf(root.mainAddress) === "https" &&
                root.schemeOf(request.url) === "http") {
            return false;
        }
        root.mainAddress = request.url.toString();
        return true;
    }

    // The one place that answers what the page asks the user (alert, confirm, prompt, a
    // file, a colour, a password for the site): the engine would otherwise load its own
    // dialogs from Qt Quick Dialogs and Controls, or say on stderr that it cannot. The
    // page's alert, confirm and prompt go to the program, which shows them in its own boxes
    // or refuses them (asked); everything else is refused, with the answer a dismissed
    // box gives: no file, no colour, no password.
    function answer(request, what) {
        request.accepted = true;
        if (what === "script") {
            root.asked(request);
        } else {
            request.dialogReject();
        }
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
        // The page has no use for WebGL; where the engine draws in software it refuses it
        // anyway, and says so on stderr at every context a page asks for. Off, a page's
        // request gets no context and nothing is said.
        settings.webGLEnabled: false
        // The view asks for what the page loads and nothing else: no page icons, which
        // would be asked of the site's root (/favicon.ico).
        settings.autoLoadIconsForPage: false
        settings.touchIconsEnabled: false
        // New windows only when the user clicks for one, as a browser's popup blocker has it.
        settings.javascriptCanOpenWindows: false

        // accept() and reject(), not the action property, which the engine says on stderr
        // is deprecated.
        onNavigationRequested: function (request) {
            if (root.mayNavigate(request)) {
                request.accept();
            } else {
                request.reject();
            }
        }
        // The page's console is its own: with a handler here the engine logs none of it on
        // stderr (it would, raw, terminal control sequences and all, as often as the page
        // writes).
        onJavaScriptConsoleMessage: function (level, message, lineNumber, sourceID) {}
        onJavaScriptDialogRequested: function (request) { root.answer(request, "script"); }
        onFileDialogRequested: function (request) { root.answer(request, "file"); }
        onColorDialogRequested: function (request) { root.answer(request, "colour"); }
        onAuthenticationDialogRequested: function (request) { root.answer(request, "password"); }
        // The engine's tooltips and touch menus are Qt Quick Controls too: none is shown.
        onTooltipRequested: function (request) { request.accepted = true; }
        onTouchSelectionMenuRequested: function (request) { request.accepted = true; }
        // A certificate the engine does not trust (an unknown authority, out of date, for
        // another host) is never let through: the load fails and the engine's error page is
        // shown, as for a server that cannot be reached.
        onCertificateError: function (error) {
            error.rejectCertificate();
        }
        onNewWindowRequested: function (request) {
            root.newWindow(request.requestedUrl, request.userInitiated);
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
