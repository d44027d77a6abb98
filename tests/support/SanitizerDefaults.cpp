// GTK, GLib, fontconfig and D-Bus keep process-lifetime caches that the leak checker would
// otherwise report at exit; our own code gets no such pass.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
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
}
