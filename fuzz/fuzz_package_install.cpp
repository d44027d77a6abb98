// Loads arbitrary bytes as a resource package and installs every entry into a scratch data
// folder. No input may crash or hang, and nothing may appear outside that folder: the folder
// beside it keeps its one file, and no link is made anywhere inside. The installed-package
// record lists nothing twice.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "FuzzPackageSupport.h"
#include "framework/core/gCFPath.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/CKV3PackageInstallation.h"

namespace {

std::string gRoot;

bool OnlyFoldersAndFiles(const std::string& folder) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error) return false;
    const auto status = it->symlink_status();
    if (!std::filesystem::is_directory(status) && !std::filesystem::is_regular_file(status))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)EnumerateImageCodecs();  // without the tables only previews are refused
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/kv-pkg-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  gRoot = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(gRoot, ignored);
  });
  std::filesystem::create_directories(gRoot + "/outside");
  if (FILE* f = std::fopen((gRoot + "/outside/canary").c_str(), "wb")) {
    std::fputs("canary", f);
    std::fclose(f);
  }
  setenv("XDG_DATA_HOME", (gRoot + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (gRoot + "/config").c_str(), 1);
  setenv("HOME", (gRoot + "/home").c_str(), 1);
  static FuzzPackageApp app;
  LoadFuzzPackageStrings(&app);
  WriteFuzzPackageSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = gRoot + "/package.kpk";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    std::abort();
  }
  {
    CKV3PackageFile package;
    gCString text;
    if (text.AssignUtf8(path.c_str()) != kStatusOk) return 0;
    if (package.Load(gCFPath(text)) == kStatusOk) {
      CKV3PackageInstallation installation(&package, nullptr);
      (void)installation.Start();  // every failure is a log line nobody hears here
      // A file already there waits for the question, which nobody answers: the rest stays.
      // The record lists each installed file and group once.
      std::set<std::u16string> listed;
      for (const gCString& line : installation.RecordLines())
        if (!listed.insert(std::u16string(line.Text())).second) __builtin_trap();
    }
  }
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(gRoot, error)) {
    const std::string name = item.path().filename().string();
    if (name != "outside" && name != "data" && name != "package.kpk") __builtin_trap();
  }
  int outside = 0;
  for (const auto& item : std::filesystem::directory_iterator(gRoot + "/outside", error)) {
    (void)item;
    ++outside;
  }
  if (outside != 1 || !OnlyFoldersAndFiles(gRoot + "/data")) __builtin_trap();
  std::filesystem::remove_all(gRoot + "/data", error);
  return 0;
}
