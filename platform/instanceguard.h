#pragma once

#include <QString>

namespace platform {

// Whether another copy of the program runs for this user under the same name (the
// deployment's settings name). The first copy to ask takes a lock file beside the user's
// settings and holds it until it ends; a copy that crashed or was ended at once leaves a
// stale lock that the next copy detects and takes over. Throws Failure::pathAccess()
// when the lock cannot be checked at all (for example an unwritable folder).
bool anotherCopyRuns(const QString& name);

}  // namespace platform
