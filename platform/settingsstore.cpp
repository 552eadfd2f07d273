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

// QSettings parses a section only when a key of it is asked for, so a file that is not
// INI at all (JSON, plain text, any binary) reads as a store without the key, and
// writing to it would replace the whole file. Asking for every key parses every line.
bool wholeFileParses(QSettings& settings) {
    if (settings.status() != QSettings::NoError) {
        return false;
    }
    settings.allKeys();
    return settings.status() == QSettings::NoError;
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
    const QVariant value = settings.value(keyPath(section, key));
    if (settings.status() != QSettings::NoError) {
        throw Failure::pathAccess();
    }
    // A value found is the store's, whatever the rest of the file holds. Nothing found
    // counts only in a file that is INI throughout, since the caller may write next.
    if (!value.isValid() && !wholeFileParses(settings)) {
        throw Failure::pathAccess();
    }
    return value.toString();
}

void SettingsStore::write(const QString& section, const QString& key, const QString& value) {
    QSettings settings(m_path, QSettings::IniFormat);
    if (!wholeFileParses(settings)) {
        throw Failure::pathAccess();
    }
    settings.setValue(keyPath(section, key), value);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw Failure::pathAccess();
    }
}

}  // namespace platform
