// The tool presets panel in a real window over the real engine and preset manager, driven at
// the X server: a click on a preset loads its settings into the tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "SidePanelGuiDrag.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3ToolPresetsPane.h"

namespace toolpresetsgui {
namespace {

// The one tool property this test follows: saved in the preset, overwritten on the tool, then
// expected back after the click.
constexpr uint32_t kPresetOpacity = 3000000101u;

// Widens byte by byte without decoding UTF-8, so the text has to be ASCII; a two-byte letter in a
// path would become two wrong characters.
gCString PresetText(const std::string& s) {
  return gCString(std::u16string(s.begin(), s.end()).c_str());
}

class ToolPresetsGui : public sidepanelgui::EngineSidePanelGui {
 protected:
  void InstallTargets() override {
    // A fatal assertion returns only from the function it stands in, so without this wrapper the
    // setup would go on with an engine that failed to start.
    ASSERT_NO_FATAL_FAILURE(EngineSidePanelGui::InstallTargets());
    // The folder texts the preset folders are made from live in the application's own table.
    gCFile strings;
    const gCFRef path(PresetText(std::string(testpaths::kBuiltResources) + "/system.bsf"));
    ASSERT_EQ(strings.OpenExisting(&path, FileAccessMode::kRead), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&strings, 1), 0u);
    // The program folder is shared state outside the fixture, so the old value is kept for
    // RemoveTargets to put back.
    oldProgram_ = CoreFolders().programFolder;
    CoreFolders().programFolder = PresetText(temp_.Path() + "/program/");
    std::filesystem::create_directories(temp_.Path() + "/program");
    // Init comes after the string table is loaded and the program folder redirected, as the
    // folders are made from both.
    ASSERT_EQ(locations_.Init(), kStatusOk);
    GetUiDataManagers().SetFileLocations(&locations_);
    GetUiDataManagers().SetPresets(&presets_);
  }
  void RemoveTargets() override {
    // Undone in reverse: the pane, then the managers it reads from, and the engine last through
    // the base class.
    pane_.reset();
    GetUiDataManagers().SetPresets(nullptr);
    GetUiDataManagers().SetFileLocations(nullptr);
    CoreFolders().programFolder = oldProgram_;
    EngineSidePanelGui::RemoveTargets();
  }

  // Must precede data_, which builds its value from this folder's path while the members are being
  // constructed.
  ScopedTempFolder temp_;
  ScopedEnvVar data_{"XDG_DATA_HOME", temp_.Path() + "/data"};
  gCString oldProgram_;
  CKV3FileLocationManager locations_;
  CKV3PresetManager presets_;
  std::unique_ptr<CKV3ToolPresetsPane> pane_;
};

TEST_F(ToolPresetsGui, ClickingAPresetLoadsItIntoTheTool) {
  (void)engine_->HandleMessage(engine_msg::kSelectTool, 0, 4914, 1);
  ASSERT_NE(Tool(), nullptr);
  CKV3ResourceCollection* collection = presets_.GetToolCollection(0xFFFFFFFFu, 1);
  ASSERT_NE(collection, nullptr);
  gCString root;
  collection->GetUserRoot()->GetPath(&root);
  const std::u16string root16 = root.Text();
  // The category is simply a folder below the user root; its name is appended directly, so the
  // root's path has to end in a separator.
  const std::string folder = std::string(root16.begin(), root16.end()) + "Mine/";
  std::filesystem::create_directories(folder);
  // Write takes the settings from the tool as it stands, so the opacity to be saved is set first.
  ASSERT_EQ(Tool()->SetProperty(kPresetOpacity, 0.25f), kStatusOk);
  gCMemFile bytes;
  CKV3ToolPreset written;
  ASSERT_EQ(written.Write(&bytes, Tool()), kStatusOk);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // Rescan looks for it.
  std::ofstream(folder + "Quarter.kpr", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.GetData()),
             static_cast<std::streamsize>(bytes.GetSize()));
  // Moves the tool away from the saved value; otherwise the final check would pass without a
  // click.
  ASSERT_EQ(Tool()->SetProperty(kPresetOpacity, 0.8f), kStatusOk);
  // The collection was fetched before the folder and file existed, so it has to look again to find
  // "Mine".
  ASSERT_EQ(collection->Rescan(), kStatusOk);
  pane_ = std::make_unique<CKV3ToolPresetsPane>();
  ASSERT_EQ(pane_->Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane_->Open(0, 1, 0, nullptr), 0u);
  ASSERT_TRUE(Shown(*pane_));
  CKV3ResourceCategory* mine = collection->GetCategoryByName(gCString(u"Mine"));
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(pane_->ShowCategory(0xFFFFFFFFu, mine->GetId(), 1, nullptr), kStatusOk);
  ASSERT_EQ(pane_->Items().Count(), 1);
  Click(ScreenPoint(*pane_, pane_->Items()[0]->GetWidget()));
  // Exact comparison works because 0.25 is a power of two and has an exact float value.
  EXPECT_TRUE(PumpUntil([&] { return Tool()->GetProperty(kPresetOpacity) == 0.25f; }))
      << "the preset's opacity never reached the tool";
}

}  // namespace
}  // namespace toolpresetsgui
