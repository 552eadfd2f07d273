#include "settingsstore.h"

#include "failure.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace platform {
namespace {

QString configFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString keyPath(const QString& section, const QString& key) {
    return section + QLatin1Char('/') + key;
}

}  // namespace

SettingsStore::SettingsStore(const QString& applicationName)
    : m_path(configFolder() + QLatin1Char('/') + applicationName + QStringLiteral(".ini")) {}

QString SettingsStore::read(const QString& section, const QString& key) const {
    const QFileInfo info(m_path);
    if (info.exists() && (!info.isFile() || !info.isReadable())) {
        throw Failure::pathAccess();
    }
    QSettings settings(m_path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        throw Failure::pathAccess();
    }
    // Some format errors come to light only when a value is read.
    const QString value = settings.value(keyPath(section, key)).toString();
    if (settings.status() != QSettings::NoError) {
        throw Failure::pathAccess();
    }
    return value;
}

void SettingsStore::write(const QString& section, const QString& key, const QString& value) {
    QSettings settings(m_path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        throw Failure::pathAccess();
    }
    settings.setValue(keyPath(section, key), value);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw Failure::pathAccess();
    }
}

}  // namespace platform
