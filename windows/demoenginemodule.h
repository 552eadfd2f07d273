#pragma once

#include "windows/demoengine.h"

#include <QString>

class QLibrary;

// The engine's entry point in `module`, loaded here if it is not yet: nullptr, with the
// reason in *error (one line, for the program's own line on stderr), when the module cannot
// be loaded (a path that is not a regular file is not tried), has no entry point, or was
// built for another interface than this program's
// (kDemoEngineInterface), an older module without an interface version among them. Nothing
// of a refused module is called but its interface version; it stays loaded, as a module
// whose entry point is missing does, since unloading what it pulled in of the engine is
// not safe.
MakeDemoEngine resolveDemoEngine(QLibrary& module, QString* error);
