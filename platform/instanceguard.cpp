#include "instanceguard.h"

#include "failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

// Who holds the lock, for a person who looks at the file; the lock itself is the flock.
void describeOwner(int fd) {
    const QByteArray owner = QByteArray::number(qint64(::getpid())) + '\n' +
                             QCoreApplication::applicationName().toUtf8() + '\n' +
                             QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, owner.constData(), owner.size(), 0);
    }
}

}  // namespace

bool anotherCopyRuns(const QString& name) {
    // Held for the rest of the run once taken. The descriptor is closed on exec, so that
    // programs started from here (the browser, the web engine's helpers) never hold it.
    static int held = -1;
    if (held >= 0) {
        return false;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!QDir().mkpath(folder)) {
        throw Failure::pathAccess();
    }
    const QByteArray path =
        QFile::encodeName(folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EACCES) {
        // A lock file that this user may read but not write still takes a lock.
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        throw Failure::pathAccess();
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        describeOwner(fd);
        held = fd;
        return false;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
        return true;
    }
    throw Failure::pathAccess();
}

}  // namespace platform
