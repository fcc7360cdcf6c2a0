#pragma once
// Include once per test program (or test build of the studio) that starts GTK: the toolkit and
// the libraries under it keep process-lifetime allocations that LeakSanitizer reports as leaks.
// Our own allocations stay checked unless they are made from inside these libraries.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libdbus-1\n"
           "leak:libglib-2.0\n"
           "leak:libgobject-2.0\n"
           "leak:libgio-2.0\n"
           "leak:libgtk-3\n"
           "leak:libgdk-3\n"
           "leak:libwebkit2gtk-4.1\n"
           "leak:libjavascriptcoregtk-4.1\n"
           "leak:libpango\n"
           "leak:libharfbuzz\n"
           "leak:libatk\n"
           "leak:libX11\n";
}

// Keeps standard error to what the program itself writes.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
