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
//
// How a value is read. The file is taken as UTF-8 text (a leading byte-order mark
// skipped), in lines ended by LF, CR LF or CR. A line whose first non-blank character is
// "[" opens a section named by what stands between it and the first "]", blanks around
// the name left out; a line with no "]" opens a section that is never read. In the
// section asked for, a line whose text before its first "=" is the key, blanks around it
// left out, holds the value; when several do, the last counts, as for Qt.
//
// The value is all the text after that "=" up to the end of the line, as the file holds
// it: blanks, commas, semicolons, quotes and backslashes included. One exception: when
// that text is exactly what write() puts in the file for some text, the value is that
// text. That form is Qt's INI form of a text: the escapes \" \\ \n \t \xNN and the like,
// double quotes around it when it holds "," ";" or "=" or begins or ends with a blank,
// "@" doubled at its start, @String(...) around it when it holds a NUL. So whatever
// write() stores reads back as it was given, and a line edited by hand reads as typed;
// a hand-typed line that happens to be in the written form (key=a\tb) reads as written.
class SettingsStore {
public:
    explicit SettingsStore(const QString& applicationName);

    QString filePath() const { return m_path; }

    // The stored text, or the empty text when nothing is stored there: no file, or a file
    // without such a line, INI or not (a file that is not INI throughout may still hold
    // it). Throws Failure::pathAccess() when something is there that cannot be read: a
    // folder, a file without read permission.
    QString read(const QString& section, const QString& key) const;

    // Whether the file there parses as INI from its first line to its last, as Qt's INI
    // reader judges it (no file counts as parsing): false for text, JSON or binary, and
    // for an INI file damaged in any of its sections, which write() would not rewrite
    // without loss. Throws Failure::pathAccess() when something is there that cannot be
    // read.
    bool parses() const;

    // Moves the file there aside, to "<name>.ini.unreadable-<yyyyMMdd-HHmmss>" in the same
    // folder (local time; "-2", "-3", ... added when that name is taken): a file kept
    // earlier is never replaced, nothing is deleted, and the store is then empty. Returns
    // the new path. Throws Failure::pathAccess() when the file cannot be moved (a
    // read-only folder, no file there); nothing has changed then.
    QString setAside();

    // Stores the text. Throws Failure::pathAccess() when it cannot be written, and when
    // the file there does not parse: rewriting it would lose what it holds.
    void write(const QString& section, const QString& key, const QString& value);

private:
    QString m_path;
};

}  // namespace platform
