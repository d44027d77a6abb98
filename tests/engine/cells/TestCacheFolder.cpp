// Points $XDG_CACHE_HOME at a folder of this test program's own before any test runs, so page
// files never land in the user's cache; the folder goes at exit.
#include <stdlib.h>

#include "support/ScopedEnvironment.h"

namespace {

struct TestCacheFolder {
  TestCacheFolder() {
    if (!folder.Path().empty()) setenv("XDG_CACHE_HOME", folder.Path().c_str(), 1);
  }
  ScopedTempFolder folder;
};

TestCacheFolder gTestCacheFolder;

}  // namespace
