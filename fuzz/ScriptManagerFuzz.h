#pragma once
// What the script manager's targets share: a private temporary folder for the recording files,
// an interface that saves where it is told, and a recording written by the manager itself.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/gCMemFile.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"

namespace scriptfuzz {

// Answers the save dialog with one path; nothing else shows.
class SaveHost final : public ScriptInterfaceHost {
 public:
  gCStatus AskScriptFile(bool, const gCString&, gCString* path) override {
    (void)path->AssignUtf8(target.c_str());
    return kStatusOk;
  }
  std::string target;
};

// The folder, made once and removed at exit; TMPDIR points there so no file goes anywhere else.
// Its name lives in plain storage: the exit handler runs after static objects are gone.
inline const std::string& Folder() {
  static char name[64] = "/tmp/kv-fuzz-script-XXXXXX";
  static const std::string folder = [] {
    if (!mkdtemp(name)) return std::string("/tmp");
    setenv("TMPDIR", name, 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(name, ignored);
    });
    return std::string(name);
  }();
  return folder;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

// A recording with two events and the author data, as the manager writes it.
inline void RecordSample(CScriptManager& manager, bool paused) {
  (void)manager.WriteScriptHeader(0);
  if (gCStream* out = manager.GetOutputStream()) {
    (void)out->WriteString(manager.BeginCommandEvent().Concat(gCString(u"\tCommandID: X")), 1);
    (void)out->WriteString(gCString(u"Wait: 0.25\tint a = 1;"), 1);
  }
  (void)manager.AddRecordedTool(4);
  manager.header.authorName = gCString(u"a \"b\"");
  manager.header.scriptName = gCString(u"n");
  if (paused) (void)manager.SetPaused(true);
}

}  // namespace scriptfuzz
