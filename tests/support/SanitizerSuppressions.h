#pragma once
// GTK, GLib, fontconfig and D-Bus keep process-lifetime caches that the leak checker would
// otherwise report at exit; our own code gets no such pass. Test programs answer it from
// SanitizerDefaults.cpp; a program a test starts as a child gets it as a suppressions file.
namespace testsupport {

inline constexpr char kLeakSuppressions[] =
    "leak:libdbus-1.so\n"
    "leak:libglib-2.0.so\n"
    "leak:libgobject-2.0.so\n"
    "leak:libgio-2.0.so\n"
    "leak:libgtk-3.so\n"
    "leak:libgdk-3.so\n"
    "leak:libfontconfig.so\n"
    "leak:libpango\n"
    "leak:libcairo.so\n"
    "leak:libatk\n"
    "leak:libX11.so\n";

}  // namespace testsupport
