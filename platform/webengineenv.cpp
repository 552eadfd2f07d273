#include "webengineenv.h"

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

namespace platform {

void prepareWebEngine() {
    static const bool prepared = [] {
        if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArray("1"));
        }
        return true;
    }();
    (void)prepared;
}

}  // namespace platform
