#include "demoenginemodule.h"

#include <QLibrary>

MakeDemoEngine resolveDemoEngine(QLibrary& module, QString* error) {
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
    const int version = interfaceOf();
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
