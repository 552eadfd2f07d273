#include "demoenginemodule.h"

#include <QFileInfo>
#include <QLibrary>

MakeDemoEngine resolveDemoEngine(QLibrary& module, QString* error) {
    // Loading opens the file and maps it: a FIFO in its place would hold the program until
    // something wrote to it, a device would be read as a library.
    const QFileInfo file(module.fileName());
    if (!module.isLoaded() && file.isAbsolute() && file.exists() && !file.isFile()) {
        *error = QStringLiteral("%1 is not a regular file").arg(module.fileName());
        return nullptr;
    }
    if (!module.isLoaded() && !module.load()) {
        *error = module.errorString();
        return nullptr;
    }
    // The interface version first: the entry point of a module of another interface takes
    // other arguments than the ones it would be given.
    auto interfaceOf =
        reinterpret_cast<DemoEngineInterface>(module.resolve(kDemoEngineInterfaceSymbol));
    if (interfaceOf == nullptr) {
        *error = QStringLiteral("%1 has no interface version, a module older than this program")
                     .arg(module.fileName());
        return nullptr;
    }
    int version = 0;
    try {
        version = interfaceOf();
    } catch (...) {
        *error = QStringLiteral("%1 failed to say its interface version").arg(module.fileName());
        return nullptr;
    }
    if (version != kDemoEngineInterface) {
        *error = QStringLiteral("%1 is a module of interface %2, this program takes %3")
                     .arg(module.fileName())
                     .arg(version)
                     .arg(kDemoEngineInterface);
        return nullptr;
    }
    auto make = reinterpret_cast<MakeDemoEngine>(module.resolve(kMakeDemoEngineSymbol));
    if (make == nullptr) {  // the library says nothing of a symbol it lacks
        *error = QStringLiteral("%1 has no entry point %2")
                     .arg(module.fileName(), QLatin1String(kMakeDemoEngineSymbol));
        return nullptr;
    }
    error->clear();
    return make;
}
