/*
 * Gives the leak checker, which looks this hook up by name, the shared list.
 */
#include "support/SanitizerSuppressions.h"

extern "C" const char* __lsan_default_suppressions() { return testsupport::kLeakSuppressions; }
