#pragma once

#include <QByteArray>
#include <QString>

// Writing a file's whole content at a caller's path, as the file is.
//
// A new file renamed over the old one replaces the old content in one step, but the new
// file is only the old one again when the old one is a regular file with a single name
// and the new file gets its owner, group and permission bits. Everything else (a FIFO, a
// device, a file with further names, one of another owner or group, one in a folder the
// user may not write) is written in place with InPlaceFile. Symbolic links are followed
// throughout: the file they name is the one written, the links stay.
namespace platform {

// Whether a new file renamed over the one at `path` could stand for it: true for a
// regular file with one name, and for a path that names nothing yet; false for anything
// else, and where the path cannot be examined.
bool mayBeReplacedByNewFile(const QString& path);

// Whether the open file `replacement`, meant to be renamed over the one at `path`, has its
// owner, group and permission bits (set-id and sticky bits included). True where `path`
// names nothing. False where either cannot be examined.
bool replacementKeepsFile(int replacement, const QString& path);

// Puts `bytes` in place of the whole content of the file at `path`, made where missing,
// and has it on disk before returning. Where a new file could stand for the old one, the
// bytes go to a new file beside it, which is synced and renamed over it in one step: a
// failure or a kill at any moment leaves the old content or the new, each whole. Elsewhere
// (a file with further names, one whose owner or group a new file would not get, one in a
// folder where no new file can be made) the file itself is rewritten and synced. False on
// any failure (a file the user may not write, a missing file in a folder where none can be
// made): the old content is then whole, but for an in-place rewrite that failed part-way.
bool replaceFileContent(const QString& path, const QByteArray& bytes);

// A file opened for writing where it is: through symbolic links, created (as by open,
// with the process's umask) where missing, not shortened by opening. Opening never waits:
// a FIFO that has no reader cannot be opened. Closed on destruction. Not copyable.
class InPlaceFile {
public:
    explicit InPlaceFile(const QString& path);
    ~InPlaceFile();
    InPlaceFile(const InPlaceFile&) = delete;
    InPlaceFile& operator=(const InPlaceFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // Empties a regular file (a FIFO or a device has nothing to empty) and writes `bytes`
    // from its start. Where the file takes nothing more for the moment (a full FIFO, a
    // terminal on hold), it waits, pumping events every 10 ms; it gives up once the file
    // has taken nothing for `stallLimitMs`. A FIFO whose reader leaves ends the write, and
    // the process is not signalled for it. False on any failure; what was written stays.
    // REQUIRES: isOpen().
    bool replaceContent(const QByteArray& bytes, int stallLimitMs);

    // Whether what was written has reached the disk (fsync). REQUIRES: isOpen().
    bool syncToDisk();

private:
    int m_fd = -1;
};

}  // namespace platform
