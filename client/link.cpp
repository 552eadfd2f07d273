/*
 * Holds the run's shared server state; each setter stores a differing value before emitting
 * changed(), so a directly connected slot already reads the new one.
 */
#include "client/link.h"

namespace client {

void Link::setBaseUrl(const QString& address) {
    if (address != m_baseUrl) {
        m_baseUrl = address;
        emit changed();
    }
}

void Link::setInstallKey(const QString& key) {
    if (key != m_installKey) {
        m_installKey = key;
        emit changed();
    }
}

void Link::setStatus(Status status) {
    if (status != m_status) {
        m_status = status;
        emit changed();
    }
}

QString Link::statusText(Status status) {
    switch (status) {
        case Status::ServerA:
            return QStringLiteral("服务器A");
        case Status::ServerB:
            return QStringLiteral("服务器B");
        case Status::Failed:
            return QStringLiteral("联网失败");
        // Falls out to the null text below; with no default label, compilers can warn about an
        // unhandled Status.
        case Status::NotStarted:
            break;
    }
    return QString();
}

}  // namespace client
