#include "instanceguard.h"

#include "failure.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>

namespace platform {

bool anotherCopyRuns(const QString& name) {
    // Held for the rest of the run once taken.
    static std::unique_ptr<QLockFile> held;
    if (held) {
        return false;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!QDir().mkpath(folder)) {
        throw Failure::pathAccess();
    }
    auto lock =
        std::make_unique<QLockFile>(folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    // Only a lock whose owner is gone counts as stale, however old it is.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        held = std::move(lock);
        return false;
    }
    if (lock->error() == QLockFile::LockFailedError) {
        return true;
    }
    throw Failure::pathAccess();
}

}  // namespace platform
