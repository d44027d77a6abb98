#pragma once

// Every hook the libraries declare for a higher folder to answer, installed in one place at
// start-up so the wiring can be checked against each library's Hooks.md. Hooks whose real host
// belongs to a folder not built yet get the default that library names.
//
// Hosts that live and die with one object are installed by that object instead: the backend,
// pen device and crash hook by AppMain while it runs; the modal state, progress, sound device,
// resource set and dialog window enabler by the application object; the native window lookup
// by the GTK backend.
//
// Main thread, after the application object is built and before AppMain.
void InstallHooks();
