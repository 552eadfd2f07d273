// Linked into every program of the sanitized build (KC_SANITIZE), and only there.
//
// LeakSanitizer looks for leaks when the process ends, among the libraries loaded at that
// moment. Mesa's software GL driver, which Qt loads for the web engine's shared GL context,
// keeps a one-time allocation in its globals and is unloaded again when the display
// connection closes: the allocation then looks leaked, and the report cannot even name the
// driver, so no suppression could match it. With every library that is loaded at run time
// kept until the process ends, memory that such a library still holds is not reported,
// and a real leak from one of them names the library it came from.
//
// The program's own dlclose comes before the C library's in the dynamic symbol lookup, so
// it is the one that every library calls.

extern "C" int dlclose(void*) {
    return 0;
}
