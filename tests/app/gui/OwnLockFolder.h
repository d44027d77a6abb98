#pragma once
// The runtime folder of their own that the application's display tests run their app in.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace appgui {

// Any other of our programs running at once (a test's app in another test program, or the
// user's own) holds the instance lock in the usual runtime folder, and Run would return at
// once: the app takes its lock in a folder of its own, while it is made.
class OwnLockFolder {
 public:
  OwnLockFolder() {
    char pattern[] = "/tmp/kv-appgui-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder_ = pattern;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) old_ = old, hadOld_ = true;
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  // The lock, once taken, stays with its open file wherever the variable then points.
  void PutBack() {
    if (hadOld_)
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  ~OwnLockFolder() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_, old_;
  bool hadOld_ = false;
};

}  // namespace appgui
