#pragma once

#include <QString>

namespace platform {

// The per-user settings store of one application name: the INI file
// "<name>.ini" in the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config),
// values addressed by section and key.
//
// Every write reaches the disk before write() returns, so that the program may end at
// once afterwards without losing it. Each call opens the file afresh; nothing is held
// between calls.
class SettingsStore {
public:
    explicit SettingsStore(const QString& applicationName);

    QString filePath() const { return m_path; }

    // The stored text, or the empty text when nothing is stored there. Throws
    // Failure::pathAccess() when the store exists but cannot be read, or is malformed
    // where the value would be, or holds no such value and is malformed elsewhere (a
    // file that is not INI at all).
    QString read(const QString& section, const QString& key) const;

    // Stores the text. Throws Failure::pathAccess() when it cannot be written, and when
    // the file there is malformed: rewriting it would lose what it holds.
    void write(const QString& section, const QString& key, const QString& value);

private:
    QString m_path;
};

}  // namespace platform
