// mycode: whole-file text and array access at a caller's path, in the ANSI code page.

#include "mycode.h"

#include "utility/spacetrim.h"

#include "platform/ansicodec.h"
#include "platform/eventpump.h"
#include "platform/failure.h"
#include "platform/filewrite.h"
#include "platform/runtime.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <exception>

namespace {

// Byte access: reading and writing where the file may be written, reading only where it
// may not; a missing file is created empty, an existing one is never shortened. The
// position starts at the first byte. Unbuffered, so that every write reaches the file
// at once and a short write shows in its count. The empty path names no file.
bool openForByteAccess(QFile& file) {
    if (file.fileName().isEmpty()) {
        return false;
    }
    return file.open(QIODevice::ReadWrite | QIODevice::Unbuffered) ||
           file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

}  // namespace

QString mycode::read_data(QString ls_url) {
    QByteArray bytes;
    try {
        QFile file(ls_url);
        if (openForByteAccess(file)) {
            // Sized by the length before reading: bytes that cannot be read stay zero.
            bytes = QByteArray(file.size(), '\0');
            file.read(bytes.data(), bytes.size());
        }
    } catch (const std::exception&) {
        // An array too large to create leaves nothing to read.
    }
    try {
        return withoutOuterSpaces(platform::ansiCodec().decode(bytes));
    } catch (const std::exception&) {
        return QString();
    }
}

namespace {

// How long a FIFO's reader, or a device, may take none of the line before the write gives
// up; the window's events are served while it waits.
constexpr int kStalledWriteLimitMs = 15000;

QByteArray lineOf(const QString& sj) {
    QByteArray line = platform::ansiCodec().encode(withoutOuterSpaces(sj));
    line.append("\r\n");
    return line;
}

// The new content goes to a temporary file beside the old one and takes its place in one
// step on commit. Until then the old content stays whole: a failure at any point, or a
// nested call that pumps in between, never leaves it emptied or mixed. Unbuffered, because
// a buffered QSaveFile can commit a file its last flush cut short.
//
// That new file is the old one again only for a regular file with one name, in a folder
// the user may write, whose owner, group and permission bits the new file gets. False, with
// nothing done, where it would not be: the caller then writes in place.
bool replacedWith(const QString& ls_url, const QString& sj) {
    if (!platform::mayBeReplacedByNewFile(ls_url)) {
        return false;
    }
    QSaveFile file(ls_url);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        !platform::replacementKeepsFile(file.handle(), ls_url)) {
        return false;  // the temporary file, if any, goes with the QSaveFile
    }
    platform::pumpEvents();
    const QByteArray line = lineOf(sj);
    if (file.write(line) == line.size()) {
        file.commit();
    }
    return true;
}

}  // namespace

void mycode::wrid_data(QString ls_url, QString sj) {
    if (ls_url.isEmpty()) {
        return;  // names no file; QSaveFile would take the current folder for it
    }
    try {
        if (replacedWith(ls_url, sj)) {
            return;
        }
        // A FIFO, a device, a file with other names or of another owner, a folder the user
        // may not write: the file itself takes the line, keeping its kind, its names and its
        // owner. A failure part-way leaves it as far as it was written. A FIFO that nobody
        // reads cannot be opened, and the call ends as for any path that cannot be: waiting
        // for a reader that may never come would stop the window with it.
        platform::InPlaceFile file(ls_url);
        if (!file.isOpen()) {
            return;
        }
        platform::pumpEvents();
        file.replaceContent(lineOf(sj), kStalledWriteLimitMs);
    } catch (const std::exception&) {
        // Ends silently.
    }
}

QVariant mycode::read_data_byte(QString ls_url) {
    QStringList elements;
    try {
        QFile file(ls_url);
        if (openForByteAccess(file)) {
            // Indices 0 to the length in bytes. Reading into the array moves no bytes: each
            // element takes as many bytes as it holds characters, and every one is empty.
            elements = QStringList(file.size() + 1);
        }
    } catch (const std::exception&) {
        // An array too large to create leaves the array with no elements.
    }
    return QVariant(elements);
}

void mycode::wrid_data_byte(QString ls_url, QStringList& sj) {
    QFile file(ls_url);
    if (!openForByteAccess(file)) {
        throw Failure::pathAccess();
    }
    platform::pumpEvents();
    if (!file.isWritable()) {
        throw Failure::pathAccess();
    }
    for (const QString& element : sj) {
        const QByteArray bytes = platform::ansiCodec().encode(element);
        if (file.write(bytes) != bytes.size()) {
            throw Failure::pathAccess();
        }
    }
}
