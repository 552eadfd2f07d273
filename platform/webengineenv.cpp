#include "webengineenv.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>

#include <unistd.h>

namespace platform {

void prepareWebEngine() {
    static const bool prepared = [] {
        // Turned off with the engine's own switch rather than QTWEBENGINE_DISABLE_SANDBOX,
        // which the engine takes for the user's choice and reports on stderr at every start.
        if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
            QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
            if (!flags.split(' ').contains("--no-sandbox")) {
                flags = flags.isEmpty() ? QByteArray("--no-sandbox") : flags + " --no-sandbox";
                qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
            }
        }
        return true;
    }();
    (void)prepared;
}

}  // namespace platform
