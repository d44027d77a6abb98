#pragma once
// Folders and files of the checkout and of its build tree that a test program reads or writes.
// A program defines the ones it uses through kolvane_test_paths, in a small source generated
// into its build folder: the test sources and their compile lines then name no folder of one
// checkout, so a clone elsewhere reuses their cached objects and compiles only that source anew.
// A name a program uses without defining it fails at the link.

namespace testpaths {

// The resource file packed for the fonts tests, with its 'font' block.
extern const char kFontsFixture[];
// Where the installed DejaVu fonts are.
extern const char kDejaVuDir[];
// The checkout's root folder, for tests that read what the sources say of themselves.
extern const char kSourceRoot[];
// The program's reviewed golden pictures, in the source tree.
extern const char kGoldenDir[];
// Where a display test leaves what the screen showed, for a person to look at.
extern const char kShotDir[];
// The Resources folder the build packed, and the sources it was packed from.
extern const char kBuiltResources[];
extern const char kResourceSources[];
// The program the build tree made, and the program of a tree made the way the run command makes
// one (only the program target built).
extern const char kProgram[];
extern const char kRunTreeProgram[];
// The scripted loopback peer, and the emulator it runs under ("-" for none).
extern const char kPeerProgram[];
extern const char kPeerEmulator[];

// The filter plug-in modules the plug-in tests build.
extern const char kPluginFixtures[];
// The fixture modules of filter runs, in a folder of their own.
extern const char kRunFixtures[];
// The filter runner the build made, a runner of the tests that breaks the protocol, and the
// emulator both run under ("-" for none).
extern const char kFilterRunner[];
extern const char kFakeFilterRunner[];
extern const char kRunnerEmulator[];

}  // namespace testpaths
