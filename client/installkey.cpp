#include "installkey.h"

#include "client/deployment.h"
#include "client/link.h"
#include "platform/clock.h"
#include "platform/settingsstore.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"

#include <exception>

namespace 联网_采集_登记_共享模块 {

void load_install_key(const client::Deployment& deployment, client::Link& link) {
    const QString section = QStringLiteral("Startup");
    const QString key = QStringLiteral("key");
    QString working = QStringLiteral("123456789");
    try {
        platform::SettingsStore store(deployment.settings_app_name);
        QString stored = store.read(section, key);
        if (stored.size() < 10 && !store.parses()) {
            // The file is the client's alone, but whatever made it unreadable as INI may
            // have left something worth having: it is kept beside under another name, and
            // the new key gets a store of its own. If it cannot be moved, the trap keeps
            // the key of an unreadable store and the file stays as it is.
            store.setAside();
            stored.clear();
        }
        working = stored;
        if (working.size() < 10) {
            working = platform::localDateTimeText();
            if (working.size() < 4) {
                working = QStringLiteral("2001-01-01 00:00:00");
            }
            working = working + QLatin1Char('*') + mycode_instance().get_sjm(5);
            working.replace(QLatin1Char('/'), QLatin1Char('-'));
            store.write(section, key, working);
        }
    } catch (const std::exception&) {
        // Whatever failed, the key is the working text reached so far.
    }
    link.setInstallKey(working);
}

}  // namespace 联网_采集_登记_共享模块
