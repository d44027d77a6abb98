#pragma once
// Plug-in folders under a temporary root for the registry's tests, and a host that points the
// registry at them and records what it was asked.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMemFile.h"
#include "plugins/FilterPluginHost.h"
#include "support/PiPLSection.h"
#include "support/ScopedEnvironment.h"

namespace plugintest {

inline gCString Text(const std::string& s) {
  gCString t;
  (void)t.AssignUtf8(s.c_str());
  return t;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A module declaring one filter per (category, name) pair.
inline std::vector<uint8_t> Module(
    const std::vector<std::pair<std::string, std::string>>& filters) {
  std::vector<std::vector<uint8_t>> lists;
  for (const auto& [category, name] : filters)
    lists.push_back(pipltest::MakeList(pipltest::FilterProperties(category, name)));
  return pipltest::MakeElf(pipltest::MakeSection(lists));
}

inline gCFolderRef Folder(const std::string& path) { return gCFolderRef(Text(path + "/")); }

class FakePluginHost final : public FilterPluginHost {
 public:
  FakePluginHost() { SetFilterPluginHost(this); }
  ~FakePluginHost() override { SetFilterPluginHost(nullptr); }

  void GetPluginFolders(gCFolderRef* folder, gCFolderRef* defaultFolder) override {
    if (!pluginFolder.empty()) *folder = Folder(pluginFolder);
    if (!defaultFolder_.empty()) *defaultFolder = Folder(defaultFolder_);
  }
  gCStatus ReadFolderRecord(gCMemFile* payload) override {
    if (record.empty()) return kStatusResourceNotFound;
    return payload->WriteBytes(record.data(), record.size());
  }
  gCStatus OpenSkipList(gCFile* file) override {
    // The skip list is read at the end of a scan: the splash line then is the scan's.
    splashDuringScan = splash.empty() ? 0u : splash.back();
    if (skipList.empty()) return kStatusOpenFailed;
    gCFPath path(Text(skipList));
    return file->OpenExisting(&path, FileAccessMode::kRead);
  }
  void SetSplashStatus(uint32_t textId) override { splash.push_back(textId); }
  // The window a test names, else the main window's as the program answers.
  uint32_t GetMainWindowId() override {
    return mainWindowId != 0 ? mainWindowId : FilterPluginHost::GetMainWindowId();
  }
  gCString GetText(uint32_t id) override {
    if (id == kTextFilterRunnerFailed) return gCString(u"The filter stopped working");
    if (id == kTextFilterNoAnswer) return gCString(u"The filter stopped answering");
    return id == kTextSearchingPlugins ? gCString(u"Looking for filters") : gCString();
  }

  std::string pluginFolder, defaultFolder_, skipList;
  std::vector<uint8_t> record;
  std::vector<uint32_t> splash;
  uint32_t splashDuringScan = 0;
  uint32_t mainWindowId = 0;
};

}  // namespace plugintest
