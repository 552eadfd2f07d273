// A stand-in for the engine module, built once per kind of module that the program may
// find in its place (tests/CMakeLists.txt): of another interface version, of none (older
// than the version), without an entry point, one whose version cannot be had. Its entry
// point makes nothing.

#include "windows/demoengine.h"

#if defined(KC_FAKE_INTERFACE_THROWS)
extern "C" Q_DECL_EXPORT int keyword_demo_engine_interface() {
    throw 1;
}
#elif defined(KC_FAKE_INTERFACE)
extern "C" Q_DECL_EXPORT int keyword_demo_engine_interface() {
    return KC_FAKE_INTERFACE;
}
#endif

#ifdef KC_FAKE_MAKER
extern "C" Q_DECL_EXPORT DemoEngine* keyword_make_demo_engine(QWidget*, DemoEngine::Events) {
    return nullptr;
}
#endif
