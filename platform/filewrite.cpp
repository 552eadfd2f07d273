#include "filewrite.h"

#include "platform/clock.h"
#include "platform/eventpump.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kPumpIntervalMs = 10;
// A regular file never stalls; the limit only bounds what replaceContent waits for.
constexpr int kRegularFileStallLimitMs = 15000;
constexpr mode_t kModeBits = 07777;

// One write(2) that cannot raise SIGPIPE, whose default ends the program: the signal is
// blocked for this thread around the call, and the one the call raised is taken back
// before it is unblocked. One that was already pending is left to its owner.
ssize_t writeWithoutSigpipe(int fd, const char* data, size_t size) {
    sigset_t sigpipeOnly;
    sigemptyset(&sigpipeOnly);
    sigaddset(&sigpipeOnly, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;

    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &sigpipeOnly, &previous);
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec noWait{};
        while (::sigtimedwait(&sigpipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// Best effort: the rename that put a new file in place reaches the disk with its folder.
void syncFolderOf(const QString& path) {
    const QString folder = QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath();
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Whether the file at `path` is there but the folder that holds it (through symbolic
// links) takes no new file from this user.
bool inFolderWithoutNewFiles(const QString& path) {
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty()) {
        return false;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0;
}

// Nothing when a new file cannot stand for the one at `path`; else whether it was put in
// its place.
std::optional<bool> replacedByNewFile(const QString& path, const QByteArray& bytes) {
    if (!mayBeReplacedByNewFile(path)) {
        return std::nullopt;
    }
    QSaveFile file(path);
    // Unbuffered: a buffered QSaveFile can commit a file its last flush cut short.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // In a folder the user may not write, the file itself is all there is to write.
        return inFolderWithoutNewFiles(path) ? std::nullopt : std::optional<bool>(false);
    }
    if (!replacementKeepsFile(file.handle(), path)) {
        return std::nullopt;  // the temporary file goes with the QSaveFile
    }
    // Synced here, not only by the commit, which disregards a failed sync.
    if (file.write(bytes) != bytes.size() || ::fsync(file.handle()) != 0 || !file.commit()) {
        return false;
    }
    syncFolderOf(path);
    return true;
}

}  // namespace

bool replaceFileContent(const QString& path, const QByteArray& bytes) {
    // A file that the user may not write is kept so, even where its folder would let a
    // new file take its place.
    if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) != 0 &&
        errno != ENOENT) {
        return false;
    }
    if (const std::optional<bool> replaced = replacedByNewFile(path, bytes)) {
        return *replaced;
    }
    InPlaceFile file(path);
    return file.isOpen() && file.replaceContent(bytes, kRegularFileStallLimitMs) &&
           file.syncToDisk();
}

bool mayBeReplacedByNewFile(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(status.st_mode) && status.st_nlink == 1;
}

bool replacementKeepsFile(int replacement, const QString& path) {
    struct stat old {};
    if (::stat(QFile::encodeName(path).constData(), &old) != 0) {
        return errno == ENOENT;
    }
    struct stat made {};
    if (::fstat(replacement, &made) != 0) {
        return false;
    }
    return made.st_uid == old.st_uid && made.st_gid == old.st_gid &&
           (made.st_mode & kModeBits) == (old.st_mode & kModeBits);
}

InPlaceFile::InPlaceFile(const QString& path) {
    // O_NONBLOCK: opening a FIFO for writing would otherwise wait for a reader, maybe for
    // ever; so it fails at once (ENXIO) instead. O_NOCTTY: a terminal written to never
    // becomes the program's controlling terminal.
    do {
        m_fd = ::open(QFile::encodeName(path).constData(),
                      O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (m_fd < 0 && errno == EINTR);
}

InPlaceFile::~InPlaceFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool InPlaceFile::replaceContent(const QByteArray& bytes, int stallLimitMs) {
    struct stat status {};
    if (::fstat(m_fd, &status) != 0) {
        return false;
    }
    // Emptied only now, not when opened, so that the old content stays whole while the
    // caller pumps events, and a nested write meanwhile is wholly overwritten, not mixed.
    if (S_ISREG(status.st_mode) && (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)) {
        return false;
    }
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    qint64 lastProgress = tickMs();
    while (left > 0) {
        const ssize_t written = writeWithoutSigpipe(m_fd, data, static_cast<size_t>(left));
        if (written > 0) {
            data += written;
            left -= written;
            lastProgress = tickMs();
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            return false;
        }
        if (tickMs() - lastProgress >= stallLimitMs) {
            return false;
        }
        // Wakes as soon as the file takes more; the window's events are served meanwhile.
        pollfd writable{m_fd, POLLOUT, 0};
        ::poll(&writable, 1, kPumpIntervalMs);
        pumpEvents();
    }
    return true;
}

bool InPlaceFile::syncToDisk() {
    return ::fsync(m_fd) == 0;
}

}  // namespace platform
