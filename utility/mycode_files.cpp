// mycode: whole-file text and array access at a caller's path, in the ANSI code page.

#include "mycode.h"

#include "utility/spacetrim.h"

#include "platform/ansicodec.h"
#include "platform/eventpump.h"
#include "platform/failure.h"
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

void mycode::wrid_data(QString ls_url, QString sj) {
    if (ls_url.isEmpty()) {
        return;  // names no file; QSaveFile would take the current folder for it
    }
    try {
        // The new content goes to a temporary file beside the old one and takes its place
        // in one step on commit. Until then the old content stays whole: a failure at any
        // point, or a nested call that pumps in between, never leaves it emptied or mixed.
        // Unbuffered, because a buffered QSaveFile can commit a file its last flush cut
        // short.
        QSaveFile file(ls_url);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            return;
        }
        platform::pumpEvents();
        QByteArray line = platform::ansiCodec().encode(withoutOuterSpaces(sj));
        line.append("\r\n");
        if (file.write(line) != line.size()) {
            return;
        }
        file.commit();
    } catch (const std::exception&) {
        // Ends silently; the temporary file goes with the QSaveFile.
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
