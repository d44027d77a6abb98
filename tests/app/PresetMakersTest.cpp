// The preset managers as the UI manager makes them, the saved tool presets read back as they
// are made, and the engine's preset collections answered through them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/FileCommandHost.h"
#include "app/UiDataMakers.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/ResourceWriter.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/UiDataManagers.h"

namespace presetmakerstest {

// The engine host is asked by tool id, while the saved state and GetToolCollection go by the
// command that selects the tool, so the tests need both numbers for the same brush.
constexpr uint32_t kOilTool = 4900;
constexpr uint32_t kOilCommand = 0xB2DFA06Fu;

// Builds an app and a UI manager over headless backends and a temporary home, and leaves
// CreateManagers to each test, so that a test can first write a settings file or change a text the
// makers read.
class PresetMakers : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    plat::SetActiveDialogs(&dialogs);
    app = std::make_unique<CDWXApp>();
    manager = std::make_unique<CKV3UIManager>();
    SetUiHost(manager.get());
    // Registration comes before the loop that empties four slots; the other way round it could
    // fill them again.
    RegisterUiDataMakers();
    RegisterPresetMakers();
    // Only the managers of this test and the settings file they read.
    for (UiManagerSlot slot : {UiManagerSlot::kMenu, UiManagerSlot::kPanelState,
                               UiManagerSlot::kDrop, UiManagerSlot::kFileLocation})
      SetUiManagerMaker(slot, nullptr);
    // These texts must be in the table before CreateManagers runs: with 221 missing, the canvas
    // preset step fails.
    for (const auto& [id, text] : std::initializer_list<std::pair<uint32_t, const char16_t*>>{
             {221, u"Resources:Canvas Presets:|Canvas Presets"},
             {223, u"Resources:Papers:|Papers"},
             {226, u"Resources:Sizes:|Sizes"},
             {234, u"Resources:Tool Presets:|Tool Presets"},
             {284, u"Content"},
             {100, u"Test"}})
      String(id, text);
  }
  // Takes apart in the reverse order of SetUp, so the manager goes while the app and the backends
  // still stand. A test may already have reset the manager; a second reset does nothing.
  void TearDown() override {
    for (UiManagerSlot slot : {UiManagerSlot::kPreset, UiManagerSlot::kCanvasPreset})
      SetUiManagerMaker(slot, nullptr);
    manager.reset();
    SetUiHost(nullptr);
    app.reset();
    plat::SetActiveDialogs(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  // Loads one record into the app's string table. A later call with the same id replaces the text,
  // which is how a test takes a folder text away again.
  void String(uint32_t id, const char16_t* text) {
    gCMemFile record;
    ASSERT_EQ(WriteStringRecord(&record, id, gCString(), gCString(text)), 0u);
    ASSERT_EQ(app->GetStringTable().Load(&record, 1), kStatusOk);
  }
  static std::string Utf8(const gCString& s) {
    const gCByteString bytes = s.ToUtf8();
    return std::string(bytes.CStr(), static_cast<size_t>(bytes.Size()));
  }
  // The folder's path already ends in a separator, so the tool's folder name is appended directly.
  // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
  std::string UserPresets() {
    gCFolderRef user;
    EXPECT_EQ(CKV3FileLocationManager::GetDefaultFolder(kLocationToolPresets, &user, 1), kStatusOk);
    gCString text;
    user.GetPath(&text);
    return Utf8(text) + "Oil Brush/";
  }

  // Declared first because the variables below take their values from its path; members are
  // destroyed in reverse, so the folder also outlasts them.
  ScopedTempFolder folder;
  ScopedEnvVar home{"HOME", folder.Path()};
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  plat::HeadlessBackend backend;
  plat::HeadlessDialogs dialogs;
  std::unique_ptr<CDWXApp> app;
  std::unique_ptr<CKV3UIManager> manager;
};

TEST_F(PresetMakers, ManagersAreMadeReadTheirStateAndAnswerTheEngine) {
  // A settings file whose preset state names the oil brush's category and preset.
  std::filesystem::create_directories(UserPresets() + "Mine");
  gCFRef settingsPath;
  ASSERT_EQ(CKV3PersistencyManager::GetSettingsFile(&settingsPath, 1, 0), kStatusOk);
  gCString settingsText;
  settingsPath.GetPath(&settingsText);
  // An ofstream creates a file but not the folders above it.
  std::filesystem::create_directories(std::filesystem::path(Utf8(settingsText)).parent_path());
  gCMemFile state, settings;
  // The fields are command, category and preset, parted by bars. The command is written as a
  // signed number: 0xB2DFA06F is 3001000047, and less 4294967296 that gives -1293967249, which is
  // kOilCommand.
  ASSERT_EQ(WriteChunkString(&state, 0, gCString(u"-1293967249|Mine|/kept/Soft.kpr")), kStatusOk);
  // The string chunk becomes the payload of the preset state record, so the two are nested.
  ASSERT_EQ(WriteChunk(&settings, kPresetStateRecord, state.GetData(),
                       static_cast<int32_t>(state.GetSize())),
            kStatusOk);
  {
    // The inner block closes the stream, so the bytes are in the file before persistency opens it.
    std::ofstream out(Utf8(settingsText), std::ios::binary);
    out.write(reinterpret_cast<const char*>(settings.GetData()), settings.GetSize());
  }

  // The settings file is opened before the managers are made, as the UI manager's start does.
  CKV3PersistencyManager persistency;
  ASSERT_EQ(persistency.Init(), kStatusOk);
  GetUiDataManagers().SetPersistency(&persistency);
  ASSERT_EQ(manager->CreateManagers(), kStatusOk);
  UiDataManagers& managers = GetUiDataManagers();
  ASSERT_NE(managers.GetPresets(), nullptr);
  ASSERT_NE(managers.GetCanvasPresets(), nullptr);
  EXPECT_EQ(static_cast<CKV3UIBaseObject*>(managers.GetPresets()),
            manager->GetManager(UiManagerSlot::kPreset));
  EXPECT_EQ(static_cast<CKV3UIBaseObject*>(managers.GetCanvasPresets()),
            manager->GetManager(UiManagerSlot::kCanvasPreset));
  EXPECT_NE(managers.GetCanvasPresets()->GetPresets(), nullptr);

  // The engine's view: the state read at start-up, then set and cleared through the host.
  AppEngineHost& host = app->GetAppEngineHost();
  gCString category, item;
  ASSERT_EQ(host.GetToolPreset(kOilTool, &category, &item), kStatusOk);
  EXPECT_EQ(Utf8(category), "Mine");
  EXPECT_EQ(Utf8(item), "/kept/Soft.kpr");
  // Both strings still hold the oil brush's answer here, so the empty category shows that a failed
  // lookup clears what it was given.
  EXPECT_EQ(host.GetToolPreset(4901, &category, &item), kStatusResourceNotFound);
  EXPECT_TRUE(category.IsEmpty());
  host.SetToolPreset(kOilTool, gCString(u"Mine"), gCString(u"/kept/Wet.kpr"));
  ASSERT_EQ(host.GetToolPreset(kOilTool, &category, &item), kStatusOk);
  EXPECT_EQ(Utf8(item), "/kept/Wet.kpr");
  // With 1 only the preset is forgotten and the category stays; with 0, below, both go. The tool
  // is still found afterwards, with empty texts, unlike tool 4901, which has no entry.
  host.ClearToolPreset(kOilTool, 1);
  ASSERT_EQ(host.GetToolPreset(kOilTool, &category, &item), kStatusOk);
  EXPECT_EQ(Utf8(category), "Mine");
  EXPECT_TRUE(item.IsEmpty());
  host.ClearToolPreset(kOilTool, 0);
  ASSERT_EQ(host.GetToolPreset(kOilTool, &category, &item), kStatusOk);
  EXPECT_TRUE(category.IsEmpty());
  // A tool without a select command has no presets.
  EXPECT_EQ(host.GetToolPreset(4907, &category, &item), kStatusResourceNotFound);
  EXPECT_NE(managers.GetPresets()->GetToolCollection(kOilCommand, 0), nullptr);

  // The managers go with the UI manager; the engine then sees no presets.
  manager.reset();
  // The persistency manager is a local of this test, so the shared pointer to it is dropped before
  // it goes out of scope, and after the managers that used it.
  GetUiDataManagers().SetPersistency(nullptr);
  EXPECT_EQ(managers.GetPresets(), nullptr);
  EXPECT_EQ(managers.GetCanvasPresets(), nullptr);
  EXPECT_EQ(host.GetToolPreset(kOilTool, &category, &item), kStatusResourceNotFound);
}

TEST_F(PresetMakers, WithoutTheCanvasFolderTextsTheStepFails) {
  // A leading "%%" is the mark of a missing table entry.
  String(221, u"%%missing");
  EXPECT_EQ(manager->CreateManagers(), kStatusCreateFailed);
  EXPECT_EQ(GetUiDataManagers().GetCanvasPresets(), nullptr);
}

TEST_F(PresetMakers, TheFileCommandsTakeTheCurrentCanvasPresetsPaper) {
  ASSERT_EQ(manager->CreateManagers(), kStatusOk);
  CKV3CanvasPresetManager* presets = GetUiDataManagers().GetCanvasPresets();
  ASSERT_NE(presets, nullptr);
  std::unique_ptr<FileCommandHost> files = MakeAppFileCommandHost(nullptr);
  PaperSettings paper;
  // Setting null leaves no current preset, whatever the manager chose when it was made.
  ASSERT_EQ(presets->SetCurrentPreset(nullptr), kStatusOk);
  EXPECT_FALSE(files->GetCanvasPresetPaper(&paper)) << "no current preset";

  PaperSettings blue;
  blue.colour = 0xFF2040C0u;
  blue.depth = 0.8f;
  CKV3CanvasPreset chosen;
  ASSERT_EQ(chosen.SetData(&blue, nullptr), kStatusOk);
  ASSERT_EQ(presets->SetCurrentPreset(&chosen), kStatusOk);
  ASSERT_TRUE(files->GetCanvasPresetPaper(&paper));
  EXPECT_EQ(paper.colour, 0xFF2040C0u);
  EXPECT_FLOAT_EQ(paper.depth, 0.8f);
  EXPECT_EQ(paper.grainImage, presets->GetCurrentPreset()->GetPaperImage());

  // A grain stream that is no image is the manager's to refuse: shown, and nothing sent on.
  gCMemFile notAnImage;
  ASSERT_EQ(notAnImage.WriteBytes("plain text", 10), kStatusOk);
  // Writing left the position at the end; without the seek the reader would meet an empty stream
  // instead of bytes that are no image.
  ASSERT_EQ(notAnImage.Seek(0), kStatusOk);
  gCHeadlessMessageBoxes boxes;
  SetMessageBoxHost(&boxes);
  EXPECT_EQ(files->LoadGrainFromStream(&notAnImage), 0u);
  EXPECT_EQ(boxes.Shown().size(), 1u);

  // Without the manager the painting keeps the engine's paper and no grain is read.
  manager.reset();
  EXPECT_FALSE(files->GetCanvasPresetPaper(&paper));
  EXPECT_EQ(files->LoadGrainFromStream(&notAnImage), 0u);
  // The count is still one: without a manager the refusal is silent.
  EXPECT_EQ(boxes.Shown().size(), 1u);
  SetMessageBoxHost(nullptr);
}

}  // namespace presetmakerstest
