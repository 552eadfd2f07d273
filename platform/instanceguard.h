#pragma once

#include <QString>

namespace platform {

// Whether another copy of the program runs for this user under the same name (the
// deployment's settings name). The first copy to ask takes an exclusive lock (flock) on
// the lock file "<name>.lock" beside the user's settings and holds it until it ends. The
// kernel lets go of the lock when a process ends, however it ends, so a copy that crashed
// or was killed leaves at most a file that no one holds, whatever it holds, and the next
// copy takes it. Throws Failure::pathAccess() when the lock cannot be checked at all (for
// example a folder that cannot be made, or a lock file that cannot be opened).
bool anotherCopyRuns(const QString& name);

}  // namespace platform
