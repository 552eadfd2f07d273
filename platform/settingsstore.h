#pragma once

#include <QString>

namespace platform {

// The per-user settings store of one application name: the INI file
// "<name>.ini" in the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config),
// values addressed by section and key.
//
// The store owns the lines it reads and writes; it asks no INI library. Each call opens
// the file afresh; nothing is held between calls. Every write reaches the disk before
// write() returns, so that the program may end at once afterwards without losing it.
//
// The lines. A leading UTF-8 byte-order mark is skipped; lines end with LF, CR LF or CR.
// Blanks are spaces and tabs. Each line is one of:
//   - blank: nothing but blanks;
//   - a comment: its first non-blank character is ";" or "#";
//   - a section header: "[", the section's name, "]", with blanks around any of them;
//   - an entry: a key's name, "=", its value; the name is the text before the first "=",
//     blanks around it left out, and is not empty.
// A line whose first non-blank character is "[" but which is no section header opens a
// section that is never read. Section and key names match without regard to letter case,
// and the last entry of the key in any section of that name counts (a section may appear
// more than once).
//
// The file parses when it is UTF-8 text without a NUL byte, every line is one of the
// four above, and none of them goes on into the next for Qt's INI reader: none leaves a
// double quote open or ends in a backslash (each backslash escaping the character after
// it; a ";" outside quotes ends what Qt reads of a line, and a line that begins with one is
// a comment it skips whole). Qt would read a line that write() rewrites or adds after such
// a line as part of it. A file that does not parse may still hold a value; write() never
// rewrites it. A file larger than 16 MiB is not read: it holds no value and does not
// parse.
//
// The value is the entry's text after its "=" up to the end of the line, exactly as the
// file holds it: blanks, commas, semicolons, quotes and backslashes included. One
// exception, the store's quoted form: where that text is exactly what write() puts in the
// file for some text, the value is that text. write() puts a text there as it is, unless
// it holds a comma, a semicolon, "=", a double quote or a backslash, or begins or ends
// with a space: then it puts it in double quotes, each double quote and backslash in it
// written as \" and \\. Earlier versions of the client wrote their keys in this form too,
// and Qt's QSettings reads both forms as the text. So whatever write() stores reads back
// as it was given, and a line edited by hand reads as typed: "abcdefghij" in quotes reads
// with its quotes, as write() would not quote that text.
class SettingsStore {
public:
    explicit SettingsStore(const QString& applicationName);

    QString filePath() const { return m_path; }

    // The stored text, or the empty text when nothing is stored there: no file, or a file
    // without such an entry, whether it parses or not. Throws Failure::pathAccess() when
    // something is there that cannot be read: a folder, a file without read permission.
    QString read(const QString& section, const QString& key) const;

    // Whether the file there parses by the rules above (no file counts as parsing): false
    // for JSON, binary or text that is not INI, and for an INI file with a damaged line
    // anywhere, which write() would not rewrite. Throws Failure::pathAccess() when
    // something is there that cannot be read.
    bool parses() const;

    // Moves the file there aside, to "<name>.ini.unreadable-<yyyyMMdd-HHmmss>" in the same
    // folder (local time; "-2", "-3", ... added when that name is taken): a file kept
    // earlier is never replaced, nothing is deleted, and the store is then empty. Returns
    // the new path. Throws Failure::pathAccess() when the file cannot be moved (a
    // read-only folder, no file there); nothing has changed then.
    QString setAside();

    // Stores the text by rewriting the value of the entry that read() takes, or, where
    // there is none, by adding an entry at the end of the last section of that name (after
    // its last entry), or a section header and the entry at the end of the file; every
    // other byte of the file stays as it was. Added lines end as the first line with an
    // end does (LF where none has one), and a last line without an end gets one before
    // them; a new file holds "[Section]\nkey=value\n". The new content replaces the old in
    // one step where a new file can stand for the old one (see replaceFileContent).
    //
    // Throws Failure::invalidArgument(), with nothing written, for a text that no line can
    // hold so that QSettings reads it back the same: one holding a control character
    // (U+0000 to U+001F, U+007F) or a lone surrogate, or beginning with "@"; and for a
    // section or key name that is empty, has blanks at its ends, holds a control
    // character, a double quote or a backslash, or, in a section's, "[", "]" or ";", in a
    // key's, "=", ";", "#" or "[". Throws
    // Failure::pathAccess() when the file cannot be written, and when the file there does
    // not parse: rewriting it could lose what it holds.
    void write(const QString& section, const QString& key, const QString& value);

private:
    QString m_path;
};

}  // namespace platform
