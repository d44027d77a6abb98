#pragma once
// A headless program for the data managers: the application object with a string table of
// the test's own, the user's folders redirected into a scratch tree, scripted dialogs, the
// codec tables, and an interface host that lists panes and notes what the managers ask of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CApp.h"
#include "framework/shell/ResourceWriter.h"
#include "platform/Dialogs.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/UiDataManagers.h"

namespace uidatatest {

inline gCString Text(const std::string& s) {
  gCString out;
  (void)out.AssignUtf8(s.c_str());
  return out;
}

inline std::string Utf8(const gCString& s) {
  const gCByteString bytes = s.ToUtf8();
  return std::string(bytes.CStr(), static_cast<size_t>(bytes.Size()));
}

inline std::string PathOf(const gCBasePath& path) {
  gCString text;
  path.GetPath(&text);
  return Utf8(text);
}

// Folder strings: part 0 the path under the program folder, part 1 the user's folder name.
inline const std::vector<std::pair<uint32_t, std::string>> kLocationFolderStrings = {
    {225, "Paintings"},
    {284, "Content"},
    {220, "Resources:Pickers:|Pickers"},
    {221, "Resources:Canvas Presets:|Canvas Presets"},
    {223, "Resources:Papers:|Papers"},
    {226, "Resources:Sizes:|Sizes"},
    {227, "Resources:Samples:|Samples"},
    {228, "Resources:Shortcuts:|Shortcuts"},
    {231, "Resources:Stencils:|Stencils"},
    {233, "Resources:Stickers:|Stickers"},
    {234, "Resources:Presets:|Presets"},
    {286, "Resources:Filters:|Filters"},
    {288, "Resources:Packages:|Packages"},
    {293, "Scripts:"},
    {150156, "Resources:Gradients:|Gradients"},
    {150161, "Resources:Toolboxes:|Toolboxes"},
    {150165, "Resources:Patterns:|Patterns"},
    {150169, "Resources:Styluses:|Styluses"},
};
inline const std::vector<std::pair<uint32_t, std::string>> kLocationNameStrings = {
    {3000000530u, "Untitled"}, {210, ".ptg"}, {3000000532u, "Canvas"}, {213, ".cpr"},
    {3000000536u, "Paper"},    {215, ".png"}, {3000000495u, "Sheet"},  {212, ".sks"},
    {3000000533u, "Samples"},  {211, ".sam"}, {3000000531u, "Picker"}, {216, ".png"},
    {3000000534u, "Stencil"},  {217, ".png"}, {3000000535u, "Sizes"},  {214, ".szp"},
    {3000000538u, "Keys"},     {218, ".kys"},
};

class DataTestApp final : public CApp {
 public:
  uint32_t GetProcessorCount() override { return 1; }
  void OnMessageLoopEnd() override {}
  // What a tick does in the test (a retired pane deleted, say).
  gCStatus TickOnce() override {
    ++ticks;
    if (onTick) onTick();
    return kStatusOk;
  }
  std::function<void()> onTick;
  int ticks = 0;
};

// What the panel states and the drops ask of the UI manager, noted; the panes it lists.
class RecordingUiHost : public UiHost {
 public:
  gCStatus AddObject(CKV3UIBaseObject* object) override {
    objects.push_back(object);
    return kStatusOk;
  }
  gCStatus RemoveObject(CKV3UIBaseObject* object) override {
    std::erase(objects, object);
    std::erase(panes, object);
    if (gone) gone(object);
    return kStatusOk;
  }
  void ForEachPane(const std::function<void(CKV3UIBaseObject*)>& visit) override {
    const std::vector<CKV3UIBaseObject*> copy = panes;
    for (CKV3UIBaseObject* pane : copy) visit(pane);
  }
  void ShowPodPanel(uint32_t show) override {
    calls.push_back(show ? "pods shown" : "pods hidden");
  }
  void LayoutPods(uint32_t mode) override { calls.push_back("layout " + std::to_string(mode)); }
  void ShowWorkbench(uint32_t show, uint32_t flag) override {
    calls.push_back((show ? "workbench shown " : "workbench hidden ") + std::to_string(flag));
  }
  gCStatus OpenDroppedFiles(const gCArray<gCFRef*>& paths) override {
    opened.emplace_back();
    for (const gCFRef* path : paths) opened.back().push_back(PathOf(*path));
    return kStatusOk;
  }
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.emplace_back(code, Utf8(text));
  }

  std::vector<CKV3UIBaseObject*> objects;
  std::vector<CKV3UIBaseObject*> panes;
  std::vector<std::string> calls;
  std::vector<std::vector<std::string>> opened;
  std::vector<std::pair<gCStatus, std::string>> errors;
  // Told of each object that leaves, as the UI manager tells its listeners.
  std::function<void(CKV3UIBaseObject*)> gone;
};

// The scratch tree: home (Documents, Pictures and Desktop by user-dirs.dirs), the config and
// data folders, and a program folder with its Resources.
class DataStand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.Path().empty());
    root = temp.Path();
    home = root + "/home";
    config = root + "/config";
    data = root + "/data";
    program = root + "/program/";
    for (const std::string& folder : {home, config, data, program + "Resources"})
      std::filesystem::create_directories(folder);
    std::ofstream(config + "/user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n"
           "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n";
    homeVar = std::make_unique<ScopedEnvVar>("HOME", home);
    configVar = std::make_unique<ScopedEnvVar>("XDG_CONFIG_HOME", config);
    dataVar = std::make_unique<ScopedEnvVar>("XDG_DATA_HOME", data);
    plat::SetActiveBackend(&backend);
    plat::SetActiveDialogs(&dialogs);
    app = std::make_unique<DataTestApp>();
    oldProgram = CoreFolders().programFolder;
    CoreFolders().programFolder = Text(program);
    ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
    SetUiHost(&host);
  }
  void TearDown() override {
    GetUiDataManagers().Clear();
    persistency.reset();
    SetUiHost(nullptr);
    ClearImageCodecTables();
    CoreFolders().programFolder = oldProgram;
    app.reset();
    plat::SetActiveDialogs(nullptr);
    plat::SetActiveBackend(nullptr);
    dataVar.reset();
    configVar.reset();
    homeVar.reset();
  }

  // Adds or replaces entries of the application's string table.
  void SetStrings(const std::vector<std::pair<uint32_t, std::string>>& rows) {
    for (const auto& [id, text] : rows) {
      gCMemFile record;
      ASSERT_EQ(WriteStringRecord(&record, id, gCString(), Text(text)), 0u);
      ASSERT_EQ(app->GetStringTable().Load(&record, 1), kStatusOk);
    }
  }

  // The settings file's path, whether or not it exists.
  std::string SettingsPath() {
    gCFRef ref;
    EXPECT_EQ(CKV3PersistencyManager::GetSettingsFile(&ref, 1, 0), kStatusOk);
    return PathOf(ref);
  }
  static void WriteFile(const std::string& path, gCMemFile& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
  }
  // A settings file of these bytes, and a persistency manager on it for the other managers.
  void UseSettings(gCMemFile& bytes) {
    WriteFile(SettingsPath(), bytes);
    persistency = std::make_unique<CKV3PersistencyManager>();
    ASSERT_EQ(persistency->Init(), kStatusOk);
    ASSERT_NE(persistency->GetSettingsPath(), nullptr);
    GetUiDataManagers().SetPersistency(persistency.get());
  }

  ScopedTempFolder temp;
  std::unique_ptr<CKV3PersistencyManager> persistency;
  std::string root, home, config, data, program;
  std::unique_ptr<ScopedEnvVar> homeVar, configVar, dataVar;
  plat::HeadlessBackend backend;
  plat::HeadlessDialogs dialogs;
  std::unique_ptr<DataTestApp> app;
  gCString oldProgram;
  RecordingUiHost host;
};

}  // namespace uidatatest
