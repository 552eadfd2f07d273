#include "urlopener.h"

#include <QDesktopServices>

namespace platform {

bool isBlankAddress(const QString& address) {
    return address.trimmed().isEmpty();
}

QUrl webAddressOf(const QString& address) {
    QString text = address.trimmed();
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
        text.prepend(QLatin1String("http://"));
    }
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return {};
    }
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return {};
    }
    return url;
}

OpenOutcome openWebAddress(const QString& address) {
    const QUrl url = webAddressOf(address);
    if (url.isEmpty()) {
        return OpenOutcome::Declined;
    }
    return QDesktopServices::openUrl(url) ? OpenOutcome::Requested : OpenOutcome::RequestFailed;
}

}  // namespace platform
