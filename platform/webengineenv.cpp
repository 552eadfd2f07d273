#include "webengineenv.h"

#include "proxyenvironment.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>

#include <cstdio>

#include <unistd.h>

namespace platform {
namespace {

// Switches of the user's own in QTWEBENGINE_CHROMIUM_FLAGS that choose the engine's proxy:
// where one is given, the client adds none of its own.
bool choosesProxy(const QByteArrayList& flags) {
    for (const QByteArray& flag : flags) {
        if (flag.startsWith("--proxy-server") || flag.startsWith("--no-proxy-server") ||
            flag.startsWith("--proxy-pac-url") || flag.startsWith("--proxy-auto-detect")) {
            return true;
        }
    }
    return false;
}

}  // namespace

void prepareWebEngine() {
    static const bool prepared = [] {
        QByteArrayList flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ');
        flags.removeAll(QByteArray());
        const qsizetype given = flags.size();
        // Turned off with the engine's own switch rather than QTWEBENGINE_DISABLE_SANDBOX,
        // which the engine takes for the user's choice and reports on stderr at every start.
        if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") &&
            !flags.contains("--no-sandbox")) {
            flags.append("--no-sandbox");
        }
        // The page takes the way to each address that the client's own exchanges take.
        if (!choosesProxy(flags)) {
            const WebEngineProxy proxy =
                webEngineProxyFromEnvironment([](const char* name) { return qgetenv(name); });
            flags.append(proxy.switches);
            for (const QString& problem : proxy.problems) {
                std::fprintf(stderr, "keyword-client: %s; what would go through it fails\n",
                             qPrintable(problem));
            }
        }
        if (flags.size() != given) {
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(' '));
        }
        // A screen reader reads the page only if the engine builds its accessibility tree.
        // With this variable the engine follows the toolkit's accessibility: it builds the
        // tree once the toolkit's bridge to the desktop is active (a screen reader, or the
        // desktop's accessibility setting, is on), at the page's start or later, and not
        // before, so that without one the page costs nothing more. Qt 6.5 and later do so
        // by default, Qt 6.4 only with the variable set. It is set here, before any other
        // thread runs, rather than when the engine is loaded, once the bridge's state is
        // known; a value of the user's own stays ("0" turns it off on Qt 6.5 and later).
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY")) {
            qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
        }
        return true;
    }();
    (void)prepared;
}

}  // namespace platform
