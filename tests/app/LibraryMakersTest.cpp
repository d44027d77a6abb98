// The library managers as the UI manager makes them, the swatch commands' cases, and the
// application's gradient library and painting swatches answered through them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "UiDataMakerReset.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/UiDataMakers.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/ResourceWriter.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/GradientCollection.h"
#include "ui/data/ImageLibraryManagers.h"
#include "ui/data/UiDataManagers.h"

namespace librarymakerstest {

class LibraryMakers : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    plat::SetActiveDialogs(&dialogs);
    app = std::make_unique<CDWXApp>();
    manager = std::make_unique<CKV3UIManager>();
    SetUiHost(manager.get());
    ForgetUiManagerMakers();
    RegisterUiDataMakers();
    RegisterLibraryMakers();
    // Only the managers of this test: the others' rows are left empty.
    for (UiManagerSlot slot :
         {UiManagerSlot::kPersistency, UiManagerSlot::kPanelState, UiManagerSlot::kDrop,
          UiManagerSlot::kFileLocation, UiManagerSlot::kPreset, UiManagerSlot::kCanvasPreset})
      SetUiManagerMaker(slot, nullptr);
  }
  void TearDown() override {
    ForgetUiManagerMakers();
    manager.reset();
    SetUiHost(nullptr);
    app.reset();
    plat::SetActiveDialogs(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  void String(uint32_t id, const char16_t* text) {
    gCMemFile record;
    ASSERT_EQ(WriteStringRecord(&record, id, gCString(), gCString(text)), 0u);
    ASSERT_EQ(app->GetStringTable().Load(&record, 1), kStatusOk);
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

TEST_F(LibraryMakers, WithoutTheirFolderTextsTheStepFails) {
  EXPECT_EQ(manager->CreateManagers(), kStatusCreateFailed);
  EXPECT_EQ(GetUiDataManagers().GetCustomPickers(), nullptr);
}

TEST_F(LibraryMakers, TheManagersAreMadeSetAndAnswerThePaintingsSwatches) {
  String(220, u"Resources:Pickers:|Pickers");
  String(227, u"Resources:Samples:|Samples");
  String(150165, u"Resources:Patterns:|Patterns");
  String(kSwatchVersionText, u"SwatchVersion");
  ASSERT_EQ(manager->CreateManagers(), kStatusOk);
  UiDataManagers& managers = GetUiDataManagers();
  ASSERT_NE(managers.GetCustomPickers(), nullptr);
  ASSERT_NE(managers.GetSwatches(), nullptr);
  ASSERT_NE(managers.GetPatterns(), nullptr);
  EXPECT_EQ(static_cast<CKV3UIBaseObject*>(managers.GetSwatches()),
            manager->GetManager(UiManagerSlot::kSwatch));
  EXPECT_EQ(static_cast<CKV3UIBaseObject*>(managers.GetCustomPickers()),
            manager->GetManager(UiManagerSlot::kCustomPicker));
  EXPECT_EQ(static_cast<CKV3UIBaseObject*>(managers.GetPatterns()),
            manager->GetManager(UiManagerSlot::kPattern));

  // The painting reader's local swatches go through the application's host.
  AppEngineHost& host = app->GetAppEngineHost();
  CKV3SwatchManager* swatches = managers.GetSwatches();
  ASSERT_EQ(swatches->AddSwatchInfo(1, 0x123456, gCString(u"old"), 0, nullptr), kStatusOk);
  CKV3SwatchManager writer;
  ASSERT_EQ(writer.AddSwatchInfo(0, 0xABCDEF, gCString(u"read"), 0, nullptr), kStatusOk);
  gCMemFile record;
  ASSERT_EQ(writer.WriteSwatchBlock(0, &record, nullptr), kStatusOk);
  ASSERT_EQ(record.Seek(12), kStatusOk);  // the payload, as the painting reader hands it
  host.ClearSwatches();
  ASSERT_EQ(host.ReadSwatches(&record), kStatusOk);
  ASSERT_EQ(swatches->GetList(1)->size(), 1u);
  EXPECT_EQ(swatches->GetList(1)->at(0)->colour, 0xABCDEFu);
  EXPECT_EQ(swatches->GetList(1)->at(0)->name, u"read");

  // The sort commands reach the manager through the user command cases.
  ASSERT_EQ(swatches->AddSwatchInfo(0, 2, gCString(u"b"), 0, nullptr), kStatusOk);
  ASSERT_EQ(swatches->AddSwatchInfo(0, 1, gCString(u"a"), 0, nullptr), kStatusOk);
  EXPECT_EQ(manager->HandleCommand(0xB2DFA0E4u, nullptr, nullptr), 0u);
  EXPECT_EQ(swatches->GetList(0)->at(0)->name, u"a");

  auto library = host.MakeGradientLibrary();
  EXPECT_NE(dynamic_cast<GradientCollection*>(library.get()), nullptr);

  // A manager deleted on its own is forgotten; all go with the UI manager.
  delete managers.GetPatterns();
  EXPECT_EQ(managers.GetPatterns(), nullptr);
  manager.reset();
  EXPECT_EQ(managers.GetSwatches(), nullptr);
  EXPECT_EQ(managers.GetCustomPickers(), nullptr);
  // Without a swatch manager the painting's swatches read as empty.
  ASSERT_EQ(record.Seek(12), kStatusOk);
  EXPECT_EQ(host.ReadSwatches(&record), kStatusOk);
}

}  // namespace librarymakerstest
