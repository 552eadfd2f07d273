#include "settingsstore.h"

#include "failure.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <optional>

namespace platform {
namespace {

QString configFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString keyPath(const QString& section, const QString& key) {
    return section + QLatin1Char('/') + key;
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Failure::pathAccess();
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw Failure::pathAccess();
    }
    return bytes;
}

bool isIniBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Whether Qt's INI reader takes the whole text without a format error. It reads logical
// lines: a quoted stretch or a backslash carries one over a line break, and a ";"
// outside quotes ends it, the rest being a comment. Each must be blank, a comment, a
// section header with its "]", or hold an "=" outside quotes.
//
// The store judges this itself rather than asking QSettings, which keeps what it parsed
// of a file for the whole process and, for a file unchanged since, reports no error the
// second time: a file that does not parse would then be rewritten.
//
// The Qt of Debian 12 skips a UTF-8 byte-order mark when it looks for section headers,
// but not when it reads the lines before the first one: there the mark is text.
bool parsesAsIni(QByteArrayView data) {
    const bool byteOrderMark = data.startsWith("\xEF\xBB\xBF");
    const qsizetype n = data.size();
    qsizetype position = 0;
    for (bool first = true;; first = false) {
        qsizetype lineStart = position;
        while (lineStart < n && isIniBlank(data.at(lineStart))) {
            ++lineStart;
        }
        qsizetype equals = -1;
        bool inQuotes = false;
        qsizetype i = lineStart;
        while (i < n) {
            const char c = data.at(i++);
            if (c == '=') {
                if (!inQuotes && equals < 0) {
                    equals = i - 1;
                }
            } else if (c == '\n' || c == '\r') {
                if (i == lineStart + 1) {
                    ++lineStart;
                } else if (!inQuotes) {
                    --i;
                    break;
                }
            } else if (c == '\\') {
                if (i < n) {
                    const char next = data.at(i++);
                    if (i < n && ((next == '\n' && data.at(i) == '\r') ||
                                  (next == '\r' && data.at(i) == '\n'))) {
                        ++i;
                    }
                }
            } else if (c == '"') {
                inQuotes = !inQuotes;
            } else if (c == ';') {
                if (i == lineStart + 1) {
                    while (i < n && data.at(i) != '\n' && data.at(i) != '\r') {
                        ++i;
                    }
                    while (i < n && isIniBlank(data.at(i))) {
                        ++i;
                    }
                    lineStart = i;
                } else if (!inQuotes) {
                    --i;
                    break;
                }
            }
        }
        position = i;
        if (i <= lineStart) {
            return true;
        }
        const QByteArrayView line = data.sliced(lineStart, i - lineStart);
        if (first && byteOrderMark && line.sliced(3).trimmed().startsWith('[')) {
            return false;
        }
        if (line.startsWith('[') ? !line.contains(']') : equals < 0 && !line.startsWith(';')) {
            return false;
        }
    }
}

bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The text after "key=" that QSettings (Qt 6) writes for a text value.
QString writtenForm(const QString& value) {
    QString text = value;
    if (text.contains(QChar::Null)) {
        text = QStringLiteral("@String(") + text + QLatin1Char(')');
    } else if (text.startsWith(QLatin1Char('@'))) {
        text.prepend(QLatin1Char('@'));
    }
    QString out;
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;
    for (const QChar qc : std::as_const(text)) {
        const char16_t c = qc.unicode();
        if (c == u';' || c == u',' || c == u'=') {
            needsQuotes = true;
        }
        // After \0 or \xN a hex digit would read as part of the escape.
        if (escapeNextIfHexDigit && isHexDigit(c)) {
            out += QStringLiteral("\\x") + QString::number(c, 16);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (c) {
            case u'\0':
                out += QStringLiteral("\\0");
                escapeNextIfHexDigit = true;
                break;
            case u'\a':
                out += QStringLiteral("\\a");
                break;
            case u'\b':
                out += QStringLiteral("\\b");
                break;
            case u'\f':
                out += QStringLiteral("\\f");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            case u'\r':
                out += QStringLiteral("\\r");
                break;
            case u'\t':
                out += QStringLiteral("\\t");
                break;
            case u'\v':
                out += QStringLiteral("\\v");
                break;
            case u'"':
            case u'\\':
                out += QLatin1Char('\\');
                out += qc;
                break;
            default:
                if (c <= 0x1F) {
                    out += QStringLiteral("\\x") + QString::number(c, 16);
                    escapeNextIfHexDigit = true;
                } else {
                    out += qc;
                }
        }
    }
    if (needsQuotes || out.startsWith(QLatin1Char(' ')) || out.endsWith(QLatin1Char(' '))) {
        out = QLatin1Char('"') + out + QLatin1Char('"');
    }
    return out;
}

// Undoes the backslash escapes of Qt's INI form; nothing for an escape it never writes.
std::optional<QString> unescaped(QStringView text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\\')) {
            out += text.at(i);
            continue;
        }
        if (++i == text.size()) {
            return std::nullopt;
        }
        const char16_t c = text.at(i).unicode();
        static const QStringView letters(u"abfnrtv\"\\");
        static const QStringView meanings(u"\a\b\f\n\r\t\v\"\\");
        if (const qsizetype at = letters.indexOf(QChar(c)); at >= 0) {
            out += meanings.at(at);
        } else if (c == u'0') {
            out += QChar::Null;
        } else if (c == u'x') {
            qsizetype end = i + 1;
            while (end < text.size() && isHexDigit(text.at(end).unicode()) && end - i <= 4) {
                ++end;
            }
            bool ok = false;
            const uint code = text.sliced(i + 1, end - i - 1).toUInt(&ok, 16);
            if (!ok) {
                return std::nullopt;
            }
            out += QChar(char16_t(code));
            i = end - 1;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The text that write() was given, when `raw` is exactly what it writes for one.
std::optional<QString> asWritten(const QString& raw) {
    QStringView body(raw);
    if (raw.size() >= 2 && raw.startsWith(QLatin1Char('"')) && raw.endsWith(QLatin1Char('"'))) {
        body = body.sliced(1, raw.size() - 2);
    }
    std::optional<QString> value = unescaped(body);
    if (!value) {
        return std::nullopt;
    }
    if (value->startsWith(QStringLiteral("@@"))) {
        value->remove(0, 1);
    } else if (value->startsWith(QStringLiteral("@String(")) && value->endsWith(QLatin1Char(')'))) {
        *value = value->sliced(8, value->size() - 9);
    } else if (value->startsWith(QLatin1Char('@'))) {
        return std::nullopt;
    }
    if (writtenForm(*value) != raw) {
        return std::nullopt;
    }
    return value;
}

// The text after "=" of the last line of `section` that names `key`, as the file holds it.
std::optional<QString> lineValue(const QByteArray& bytes, const QString& section,
                                 const QString& key) {
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF")) {
        data = data.sliced(3);
    }
    const QString text = QString::fromUtf8(data);
    std::optional<QString> found;
    bool inSection = false;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != QLatin1Char('\n') &&
               text.at(end) != QLatin1Char('\r')) {
            ++end;
        }
        const QStringView line = QStringView(text).sliced(start, end - start);
        start = end + 1;
        if (end < text.size() && text.at(end) == QLatin1Char('\r') && start < text.size() &&
            text.at(start) == QLatin1Char('\n')) {
            ++start;
        }

        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            inSection = close > 0 && trimmed.sliced(1, close - 1).trimmed() == section;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inSection && equals >= 0 && line.first(equals).trimmed() == key) {
            found = line.sliced(equals + 1).toString();
        }
    }
    return found;
}

}  // namespace

SettingsStore::SettingsStore(const QString& applicationName)
    : m_path(configFolder() + QLatin1Char('/') + applicationName + QStringLiteral(".ini")) {}

QString SettingsStore::read(const QString& section, const QString& key) const {
    const std::optional<QByteArray> bytes = contentOf(m_path);
    if (!bytes) {
        return QString();
    }
    const std::optional<QString> raw = lineValue(*bytes, section, key);
    if (!raw) {
        return QString();
    }
    return asWritten(*raw).value_or(*raw);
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
    if (!parses()) {
        throw Failure::pathAccess();
    }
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
