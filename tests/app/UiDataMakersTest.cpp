// The UI data managers as the UI manager makes them: the creation table's rows, the accessors
// set and cleared with the managers, panes and drop listeners forgotten when they leave, and
// the application's file-location answers and dropped files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/UiDataMakers.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/ResourceWriter.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3DropManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/PanelPane.h"
#include "ui/data/UiDataManagers.h"

namespace uidatamakerstest {

std::string Utf8(const gCString& s) {
  const gCByteString bytes = s.ToUtf8();
  return std::string(bytes.CStr(), static_cast<size_t>(bytes.Size()));
}

class ModalPane final : public PanelPane {
 public:
  PaneId GetPaneId() const override { return 150550; }
  CWindowBase* GetPaneWindow() override { return nullptr; }
  void FadeTo(float, uint32_t) override {}
  gCStatus RefreshContents() override { return kStatusOk; }
  gCStatus Open() override { return kStatusOk; }
};

class Taker final : public CKV3UIBaseObject {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id != kMsgFilesDropped) return 0;
    auto* event = reinterpret_cast<CKV3DropManagerEvent*>(static_cast<uintptr_t>(b));
    count = event->paths->Count();
    event->handled = 1;
    return 0;
  }
  int32_t count = -1;
};

class UiDataMakers : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    plat::SetActiveDialogs(&dialogs);
    app = std::make_unique<CDWXApp>();
    manager = std::make_unique<CKV3UIManager>();
    SetUiHost(manager.get());
    RegisterUiDataMakers();
  }
  void TearDown() override {
    for (UiManagerSlot slot :
         {UiManagerSlot::kPersistency, UiManagerSlot::kPanelState, UiManagerSlot::kDrop,
          UiManagerSlot::kFileLocation, UiManagerSlot::kMenu})
      SetUiManagerMaker(slot, nullptr);
    manager.reset();
    app.reset();
    plat::SetActiveDialogs(nullptr);
    plat::SetActiveBackend(nullptr);
  }

  ScopedTempFolder folder;
  ScopedEnvVar home{"HOME", folder.Path()};
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  plat::HeadlessBackend backend;
  plat::HeadlessDialogs dialogs;
  std::unique_ptr<CDWXApp> app;
  std::unique_ptr<CKV3UIManager> manager;
};

TEST_F(UiDataMakers, TheManagersAreMadeSetAndForgottenWithTheUiManager) {
  // A settings file with a panel scale, so the panel states read through the persistency
  // manager that Init made first.
  std::filesystem::create_directories(folder.Path() + "/config/Kolvane");
  {
    gCMemFile file;
    gCMemFile block;
    ASSERT_EQ(WriteChunkInt32(&block, 0, 0), kStatusOk);
    ASSERT_EQ(WriteChunkHeader(&file, kPanelStatesRecord, 0), kStatusOk);
    ASSERT_EQ(WriteChunkFloat32(&file, kPanelScaleRecord, 1.5f), kStatusOk);
    std::ofstream out(folder.Path() + "/config/Kolvane/Kolvane.prs", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
  }
  (void)manager->Init();  // the interface files are missing here: the managers made stay
  UiDataManagers& managers = GetUiDataManagers();
  ASSERT_NE(managers.GetPersistency(), nullptr);
  EXPECT_EQ(static_cast<CKV3UIBaseObject*>(managers.GetPersistency()),
            manager->GetManager(UiManagerSlot::kPersistency));
  ASSERT_EQ(manager->CreateManagers(), kStatusOk);
  ASSERT_NE(managers.GetPanelStates(), nullptr);
  ASSERT_NE(managers.GetDrops(), nullptr);
  ASSERT_NE(managers.GetFileLocations(), nullptr);
  EXPECT_EQ(static_cast<CKV3UIBaseObject*>(managers.GetPanelStates()),
            manager->GetManager(UiManagerSlot::kPanelState));
  EXPECT_EQ(static_cast<CKV3UIBaseObject*>(managers.GetDrops()),
            manager->GetManager(UiManagerSlot::kDrop));
  EXPECT_EQ(static_cast<CKV3UIBaseObject*>(managers.GetFileLocations()),
            manager->GetManager(UiManagerSlot::kFileLocation));
  EXPECT_EQ(managers.GetPanelStates()->States().Count(), 19);

  // A modal pane and a drop listener that leave the UI manager leave the managers' lists.
  auto pane = std::make_unique<ModalPane>();
  ASSERT_EQ(managers.GetPanelStates()->PushModalPane(pane.get()), kStatusOk);
  auto taker = std::make_unique<Taker>();
  ASSERT_EQ(managers.GetDrops()->AddListener(taker.get()), kStatusOk);
  pane.reset();
  taker.reset();
  EXPECT_EQ(managers.GetPanelStates()->ModalStack().Count(), 0);
  EXPECT_EQ(managers.GetDrops()->Listeners().Count(), 0);

  // A manager deleted on its own is forgotten at once; all go with the UI manager.
  delete managers.GetDrops();
  EXPECT_EQ(managers.GetDrops(), nullptr);
  EXPECT_EQ(manager->GetManager(UiManagerSlot::kDrop), nullptr);
  manager.reset();
  EXPECT_EQ(managers.GetPersistency(), nullptr);
  EXPECT_EQ(managers.GetPanelStates(), nullptr);
  EXPECT_EQ(managers.GetFileLocations(), nullptr);
}

TEST_F(UiDataMakers, TheApplicationAnswersFileLocationsAndDropsThroughTheManagers) {
  AppEngineHost& host = app->GetAppEngineHost();
  gCFolderRef folder1;
  ASSERT_EQ(host.GetUserDataFolder(&folder1), kStatusOk);
  gCString text;
  folder1.GetPath(&text);
  EXPECT_EQ(Utf8(text), folder.Path() + "/data/Kolvane/");
  gCFRef chosen;
  // Without the file location manager every dialog is cancelled and none is shown.
  EXPECT_EQ(host.ShowFileDialog(0, 1, &chosen, gCString()), kStatusHandled);
  EXPECT_TRUE(dialogs.Requests().empty());
  gCArray<gCString> none;
  EXPECT_EQ(app->OpenFiles(std::move(none)), kStatusOk);

  ASSERT_EQ(manager->CreateManagers(), kStatusOk);
  std::filesystem::create_directories(folder.Path() + "/Documents");
  gCMemFile strings;
  ASSERT_EQ(WriteStringRecord(&strings, 225, gCString(), gCString(u"Paintings")), 0u);
  ASSERT_EQ(app->GetStringTable().Load(&strings, 1), kStatusOk);
  EXPECT_EQ(host.ShowFileDialog(0, 1, &chosen, gCString()), kStatusHandled);
  ASSERT_EQ(dialogs.Requests().size(), 1u) << "location 0 is the paintings'";
  EXPECT_EQ(dialogs.Requests()[0].kind, plat::FileDialogKind::Open);
  // A kind's folder whose texts the string table lacks is refused, not its parent's.
  gCFolderRef gradients;
  EXPECT_EQ(host.GetDefaultFolder(0xFF00411Au, &gradients, 1), kStatusTextResource);

  Taker taker;
  ASSERT_EQ(GetUiDataManagers().GetDrops()->AddListener(&taker), kStatusOk);
  gCArray<gCString> paths;
  ASSERT_EQ(paths.Add(gCString(u"/a/one.png")), kStatusOk);
  ASSERT_EQ(paths.Add(gCString(u"/a/two.png")), kStatusOk);
  EXPECT_EQ(app->OpenFiles(std::move(paths)), kStatusOk);
  EXPECT_EQ(taker.count, 2);
}

TEST_F(UiDataMakers, AFirstRunStartsFromThePackedDefaultSettings) {
  // The test program finds the packed Resources beside itself, as the program does.
  CKV3PersistencyManager persistency;
  ASSERT_EQ(persistency.Init(), kStatusOk);
  ASSERT_TRUE(persistency.HasSettingsPath());
  gCString path;
  persistency.GetSettingsPath()->GetPath(&path);
  EXPECT_EQ(Utf8(path).rfind(folder.Path() + "/config/Kolvane/Kolvane", 0), 0u) << Utf8(path);
  EXPECT_TRUE(std::filesystem::exists(Utf8(path))) << "copied from Resources/default.prs";
  uint32_t background = 0;
  EXPECT_EQ(persistency.ReadValue(0xFF0030A1u, &background), kStatusOk);
  EXPECT_EQ(background, 0xFF535353u);
  int32_t pickerMode = 0;
  EXPECT_EQ(persistency.ReadBlob(0xFF003F85u, static_cast<void*>(&pickerMode)), kStatusOk);
  EXPECT_EQ(pickerMode, 2);
}

}  // namespace uidatamakerstest
