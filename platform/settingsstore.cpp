#include "settingsstore.h"

#include "failure.h"
#include "filewrite.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <optional>

namespace platform {
namespace {

constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

// Far more than any settings file holds. A larger file is not read: reading a sparse file
// of gigabytes would take that much memory, and the start-up would wait for it.
constexpr qint64 kLargestFile = 16 * 1024 * 1024;

QString configFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// What the file holds, or nothing when there is no file. Throws when something is there
// that cannot be read.
std::optional<QByteArray> contentOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return std::nullopt;
    }
    if (!info.isFile() || !info.isReadable()) {
        throw Failure::pathAccess();
    }
    // Opened without waiting, and taken only as a regular file: a FIFO put in its place
    // since it was examined would otherwise hold the start-up until a writer came.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0) {
        throw Failure::pathAccess();
    }
    QFile file;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Failure::pathAccess();
    }
    if (status.st_size > kLargestFile) {
        // What stands for it holds no entry and does not parse, as the header says.
        return QByteArray(1, '\0');
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw Failure::pathAccess();
    }
    return bytes;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArrayView withoutBlanksAround(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && isBlank(text.back())) {
        text.chop(1);
    }
    return text;
}

// Whether a name in the file, as its bytes, is the name asked for, in any letter case. Most
// names are ASCII, and are compared without a text made for each line of the file.
bool sameName(QByteArrayView name, const QString& wanted) {
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<uchar>(c) < 0x80; });
    return ascii ? wanted.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0
                 : wanted.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0;
}

// One line of the file: its text is bytes [start, end), its line end [end, next).
struct Line {
    enum class Kind { Blank, Comment, Section, BrokenSection, Entry, Other };
    Kind kind = Kind::Other;
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype next = 0;
    QByteArrayView name;       // of a section or an entry
    qsizetype valueStart = 0;  // of an entry: the byte after its "="
    bool carriesOn = false;    // Qt's reader takes the next line for part of this one
};

// Whether Qt's INI reader goes on past the end of the line `text`: where it leaves a double
// quote open, or ends in a backslash, which escapes the line end as it escapes any other
// character. A ";" outside quotes ends what Qt reads of a line, and a line that begins with
// one is a comment it skips whole.
bool carriesOn(QByteArrayView text) {
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\\') {
            if (++i == text.size()) {
                return true;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';' && !inQuotes) {
            return false;
        }
    }
    return inQuotes;
}

Line lineAt(const QByteArray& bytes, qsizetype start) {
    Line line;
    line.start = start;
    line.end = start;
    while (line.end < bytes.size() && bytes.at(line.end) != '\n' && bytes.at(line.end) != '\r') {
        ++line.end;
    }
    line.next = line.end;
    if (line.next < bytes.size()) {
        const bool crlf = bytes.at(line.next) == '\r' && line.next + 1 < bytes.size() &&
                          bytes.at(line.next + 1) == '\n';
        line.next += crlf ? 2 : 1;
    }

    const QByteArrayView text = QByteArrayView(bytes).sliced(start, line.end - start);
    const QByteArrayView trimmed = withoutBlanksAround(text);
    if (trimmed.isEmpty()) {
        line.kind = Line::Kind::Blank;
    } else if (trimmed.front() == ';' || trimmed.front() == '#') {
        line.kind = Line::Kind::Comment;
    } else if (trimmed.front() == '[') {
        const bool closed = trimmed.indexOf(']') == trimmed.size() - 1;
        line.kind = closed ? Line::Kind::Section : Line::Kind::BrokenSection;
        if (closed) {
            line.name = withoutBlanksAround(trimmed.sliced(1, trimmed.size() - 2));
        }
    } else if (const qsizetype equals = text.indexOf('=');
               equals >= 0 && !withoutBlanksAround(text.first(equals)).isEmpty()) {
        line.kind = Line::Kind::Entry;
        line.name = withoutBlanksAround(text.first(equals));
        line.valueStart = start + equals + 1;
    }
    line.carriesOn = carriesOn(text);
    return line;
}

// The file's lines one at a time, after a leading byte-order mark. None is kept: a file of
// millions of short lines (or of line ends alone) would take gigabytes as a list.
class LineReader {
public:
    explicit LineReader(const QByteArray& bytes)
        : m_bytes(bytes),
          m_position(bytes.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0) {}

    bool atEnd() const { return m_position >= m_bytes.size(); }

    // REQUIRES: !atEnd().
    Line next() {
        Line line = lineAt(m_bytes, m_position);
        m_position = line.next;
        return line;
    }

private:
    const QByteArray& m_bytes;
    qsizetype m_position;
};

bool parsesAsIni(const QByteArray& bytes) {
    if (bytes.contains('\0')) {
        return false;
    }
    QByteArrayView text(bytes);
    if (text.startsWith(kByteOrderMark)) {
        text = text.sliced(kByteOrderMark.size());
    }
    if (!text.isValidUtf8()) {
        return false;
    }
    for (LineReader reader(bytes); !reader.atEnd();) {
        const Line line = reader.next();
        if (line.kind == Line::Kind::BrokenSection || line.kind == Line::Kind::Other ||
            line.carriesOn) {
            return false;
        }
    }
    return true;
}

// Where a key of a section stands in the file.
struct Place {
    std::optional<Line> entry;        // the entry that counts
    std::optional<Line> insertAfter;  // the last entry or header of the last such section
    std::optional<Line> last;         // the file's last line
    QByteArray lineEnd = "\n";        // that of the first line with an end
};

Place placeOf(const QByteArray& bytes, const QString& section, const QString& key) {
    Place place;
    bool inSection = false;
    bool lineEndFound = false;
    for (LineReader reader(bytes); !reader.atEnd();) {
        Line line = reader.next();
        if (!lineEndFound && line.next > line.end) {
            place.lineEnd = bytes.sliced(line.end, line.next - line.end);
            lineEndFound = true;
        }
        if (line.kind == Line::Kind::Section) {
            inSection = sameName(line.name, section);
        } else if (line.kind == Line::Kind::BrokenSection) {
            inSection = false;
        }
        if (inSection && line.kind == Line::Kind::Entry && sameName(line.name, key)) {
            place.entry = line;
        }
        if (inSection && (line.kind == Line::Kind::Section || line.kind == Line::Kind::Entry)) {
            place.insertAfter = line;
        }
        place.last = std::move(line);
    }
    return place;
}

// What write() puts after "=" for the text; nothing for a text that no line can hold so
// that QSettings reads it back the same. Kept to the quoting earlier clients wrote their
// keys in, which QSettings of every Qt 6 reads: Qt takes the characters quoted here for
// syntax (";" begins a comment, "," divides a list, quotes and backslashes escape, blanks
// at the ends are dropped), a leading "@" for a type mark, and control characters only in
// escapes this store does not write.
std::optional<QByteArray> writtenForm(const QString& text) {
    if (text.startsWith(QLatin1Char('@')) || !QStringView(text).isValidUtf16()) {
        return std::nullopt;
    }
    bool quoted = text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '));
    QString body;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F) {
            return std::nullopt;
        }
        if (u == u',' || u == u';' || u == u'=') {
            quoted = true;
        } else if (u == u'"' || u == u'\\') {
            quoted = true;
            body += QLatin1Char('\\');
        }
        body += c;
    }
    return (quoted ? QLatin1Char('"') + body + QLatin1Char('"') : body).toUtf8();
}

// The text inside double quotes with \" and \\ undone; nothing for any other text.
std::optional<QString> unquoted(QStringView raw) {
    if (raw.size() < 2 || !raw.startsWith(QLatin1Char('"')) || !raw.endsWith(QLatin1Char('"'))) {
        return std::nullopt;
    }
    const QStringView inside = raw.sliced(1, raw.size() - 2);
    QString text;
    for (qsizetype i = 0; i < inside.size(); ++i) {
        QChar c = inside.at(i);
        if (c == QLatin1Char('"')) {
            return std::nullopt;
        }
        if (c == QLatin1Char('\\')) {
            if (++i == inside.size()) {
                return std::nullopt;
            }
            c = inside.at(i);
            if (c != QLatin1Char('"') && c != QLatin1Char('\\')) {
                return std::nullopt;
            }
        }
        text += c;
    }
    return text;
}

// The value of an entry whose text after "=" is `raw`.
QString valueOf(QByteArrayView raw) {
    const QString text = QString::fromUtf8(raw);
    const std::optional<QString> inner = unquoted(text);
    if (inner && writtenForm(*inner) == raw) {
        return *inner;
    }
    return text;
}

// The parts one after another, made in one allocation: the file may be large.
QByteArray joined(std::initializer_list<QByteArrayView> parts) {
    qsizetype size = 0;
    for (const QByteArrayView part : parts) {
        size += part.size();
    }
    QByteArray whole;
    whole.reserve(size);
    for (const QByteArrayView part : parts) {
        whole.append(part);
    }
    return whole;
}

// A section or key name that the lines above can hold as it is.
bool isName(const QString& name, QStringView forbidden) {
    if (name.trimmed() != name || name.isEmpty()) {
        return false;
    }
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

SettingsStore::SettingsStore(const QString& applicationName)
    : m_path(configFolder() + QLatin1Char('/') + applicationName + QStringLiteral(".ini")) {}

QString SettingsStore::read(const QString& section, const QString& key) const {
    const std::optional<QByteArray> bytes = contentOf(m_path);
    if (!bytes) {
        return QString();
    }
    const Place place = placeOf(*bytes, section, key);
    if (!place.entry) {
        return QString();
    }
    const Line& line = *place.entry;
    return valueOf(QByteArrayView(*bytes).sliced(line.valueStart, line.end - line.valueStart));
}

bool SettingsStore::parses() const {
    const std::optional<QByteArray> bytes = contentOf(m_path);
    return !bytes || parsesAsIni(*bytes);
}

QString SettingsStore::setAside() {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = m_path + QStringLiteral(".unreadable-") + stamp;
    const QByteArray from = QFile::encodeName(m_path);
    for (int number = 1; number <= 1000; ++number) {
        const QString target =
            number == 1 ? base : base + QLatin1Char('-') + QString::number(number);
        const QByteArray to = QFile::encodeName(target);
        // Never over an earlier kept file, which a plain rename would replace.
        const int renamed =
            ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (renamed == 0) {
            return target;
        }
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace rename: a hard link fails as well
            // where the name is taken.
            if (::link(from.constData(), to.constData()) == 0) {
                if (::unlink(from.constData()) == 0) {
                    return target;
                }
                ::unlink(to.constData());
                throw Failure::pathAccess();
            }
        }
        if (errno != EEXIST) {
            throw Failure::pathAccess();
        }
    }
    throw Failure::pathAccess();
}

void SettingsStore::write(const QString& section, const QString& key, const QString& value) {
    const std::optional<QByteArray> form = writtenForm(value);
    if (!form || !isName(section, u"[];\"\\") || !isName(key, u"=;#[\"\\")) {
        throw Failure::invalidArgument();
    }
    const QByteArray bytes = contentOf(m_path).value_or(QByteArray());
    if (!parsesAsIni(bytes)) {
        throw Failure::pathAccess();
    }
    const Place place = placeOf(bytes, section, key);

    const QByteArray& lineEnd = place.lineEnd;
    const QByteArray entry = key.toUtf8() + '=' + *form + lineEnd;
    // The new lines go after the line, which gets an end first if it has none.
    auto insertedAfter = [&](const Line& line, const QByteArray& added) {
        const QByteArray end = line.next > line.end ? QByteArray() : lineEnd;
        return joined({QByteArrayView(bytes).first(line.next), end, added,
                       QByteArrayView(bytes).sliced(line.next)});
    };

    QByteArray content;
    if (place.entry) {
        const Line& line = *place.entry;
        content = joined({QByteArrayView(bytes).first(line.valueStart), *form,
                          QByteArrayView(bytes).sliced(line.end)});
    } else if (place.insertAfter) {
        content = insertedAfter(*place.insertAfter, entry);
    } else {
        const QByteArray header = '[' + section.toUtf8() + ']' + lineEnd + entry;
        content = place.last ? insertedAfter(*place.last, header) : bytes + header;
    }
    if (!replaceFileContent(m_path, content)) {
        throw Failure::pathAccess();
    }
}

}  // namespace platform
