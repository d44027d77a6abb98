#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// The command line the run function gets: every argument after the program's own, trimmed of
// blanks, tabs, carriage returns and line feeds and wrapped in double quotes, one blank apart.
// Empty without arguments. kStatusOk, or kStatusNoMemory when memory runs out.
gCStatus BuildCommandLine(int argc, const char* const* argv, gCString& out);

// Every argument after the program's own, unchanged (UTF-8 to UTF-16, invalid bytes kept as
// the string's conversion keeps them), in order. kStatusOk, or the first allocation's code.
gCStatus BuildArguments(int argc, const char* const* argv, gCArray<gCString>* out);

// The program's entry: installs the crash hook, builds the command line, starts a backend
// unless one is active, hands the application the argument vector, and returns the application's
// Run. -1 (0xFFFFFFFF) without an application object; 1 when no backend can start.
int AppMain(int argc, char** argv);

// The crash hook's body: closes pen input first, then lets the application save what it can.
// 1 when a system fault report was made (there is none here), else 0.
uint32_t CrashReportFilter();
