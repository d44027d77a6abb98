// Every test process gets settings, data and cache folders of its own, made fresh and removed at
// exit. With the user's own folders, what one run left behind (a restart painting, a saved
// cursor style, a panel layout) changed how the program started in the next, and a test passed
// or hung by the order the runs came in.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A process the test program forks or runs again (death tests) keeps its parent's folders.
constexpr const char* kMarker = "KOLVANE_TEST_USER_FOLDERS";

std::string scratchRoot;
pid_t scratchOwner = 0;

int RemoveScratchEntry(const char* path, const struct stat*, int, struct FTW*) {
  (void)::remove(path);
  return 0;
}

void RemoveScratchFolders() {
  if (scratchOwner == ::getpid() && !scratchRoot.empty())
    (void)::nftw(scratchRoot.c_str(), RemoveScratchEntry, 16, FTW_DEPTH | FTW_PHYS);
}

struct ScratchUserFolders {
  ScratchUserFolders() {
    if (std::getenv(kMarker)) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kolvane-test-user-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;  // the user's folders then, as before
    scratchRoot = pattern;
    scratchOwner = ::getpid();
    const char* const folders[][2] = {{"XDG_CONFIG_HOME", "config"},
                                      {"XDG_DATA_HOME", "data"},
                                      {"XDG_CACHE_HOME", "cache"},
                                      {"XDG_STATE_HOME", "state"}};
    for (const auto& folder : folders) {
      const std::string path = scratchRoot + "/" + folder[1];
      (void)::mkdir(path.c_str(), 0700);
      (void)::setenv(folder[0], path.c_str(), 1);
    }
    (void)::setenv(kMarker, scratchRoot.c_str(), 1);
    (void)std::atexit(RemoveScratchFolders);
  }
};

const ScratchUserFolders scratchUserFolders;

}  // namespace
