#include "urlopener.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

bool isOpenableWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

OpenOutcome openWebAddress(const QString& address) {
    if (!isOpenableWebAddress(address)) {
        return OpenOutcome::Declined;
    }
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode)) ? OpenOutcome::Requested
                                                                      : OpenOutcome::RequestFailed;
}

}  // namespace platform
