// The stencil manager as the UI manager makes it, and the menu commands on every stencil.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/StencilCommands.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/ResourceWriter.h"
#include "platform/Launcher.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"

namespace stencilcommandstest {

class StencilCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    plat::SetActiveDialogs(&dialogs);
    app = std::make_unique<CDWXApp>();
    manager = std::make_unique<CKV3UIManager>();
    SetUiHost(manager.get());
    RegisterStencilCommands();
  }
  void TearDown() override {
    SetUiManagerMaker(UiManagerSlot::kStencil, nullptr);
    manager.reset();
    SetUiHost(nullptr);
    app.reset();
    plat::SetActiveDialogs(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  CKV3FrisketManager* Stencils() {
    return dynamic_cast<CKV3FrisketManager*>(manager->GetManager(UiManagerSlot::kStencil));
  }
  // A stencil on the list without a view: enough for showing, hiding and removing.
  CFrisketWidget* Insert() {
    auto* s = new CFrisketWidget();
    s->SetManager(Stencils());
    EXPECT_EQ(Stencils()->InsertFrisket(s, 1.0f, 0.0f, {}), kStatusOk);
    return s;
  }

  plat::HeadlessBackend backend;
  plat::HeadlessDialogs dialogs;
  std::unique_ptr<CDWXApp> app;
  std::unique_ptr<CKV3UIManager> manager;
};

TEST_F(StencilCommands, TheTableMakesTheManagerAndTheMenuActsOnEveryStencil) {
  for (UiManagerSlot slot :
       {UiManagerSlot::kPersistency, UiManagerSlot::kPanelState, UiManagerSlot::kDrop,
        UiManagerSlot::kFileLocation, UiManagerSlot::kMenu, UiManagerSlot::kCustomPicker,
        UiManagerSlot::kSwatch, UiManagerSlot::kPattern})
    SetUiManagerMaker(slot, nullptr);
  ASSERT_EQ(manager->CreateManagers(), kStatusOk);
  ASSERT_NE(Stencils(), nullptr);
  CFrisketWidget* a = Insert();
  CFrisketWidget* b = Insert();
  ASSERT_EQ(Stencils()->GetFrisketCount(), 2);
  manager->HandleCommand(0xB2DFA103u, nullptr, nullptr);  // "Hide All Stencils"
  EXPECT_EQ(a->IsVisible(), 0u);
  EXPECT_EQ(b->IsVisible(), 0u);
  manager->HandleCommand(0xB2DFA104u, nullptr, nullptr);  // "Show All Stencils"
  EXPECT_EQ(a->IsVisible(), 1u);
  EXPECT_EQ(b->IsVisible(), 1u);
  manager->HandleCommand(0xB2DFA105u, nullptr, nullptr);  // "Remove All Stencils"
  EXPECT_EQ(Stencils()->GetFrisketCount(), 0);
}

// "Manage Stencils" makes the library folder and hands it to the desktop's opener, a script
// here that notes what it was given.
TEST_F(StencilCommands, ManageStencilsOpensTheLibraryFolderItMade) {
  ScopedTempFolder folder;
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  const std::string script = folder.Path() + "/opener", record = folder.Path() + "/record";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record << "'\n";
  }
  ::chmod(script.c_str(), 0755);
  plat::SetDefaultOpener(script);
  // The folder's names come from the string table.
  for (auto [id, text] : {std::pair<uint32_t, const char16_t*>{284, u"Content"},
                          {231, u"Resources:Stencils:|Stencils"}}) {
    gCMemFile strings;
    ASSERT_EQ(WriteStringRecord(&strings, id, gCString(), gCString(text)), 0u);
    ASSERT_EQ(app->GetStringTable().Load(&strings, 1), kStatusOk);
  }
  manager->HandleCommand(0xB2DFA12Fu, nullptr, nullptr);
  std::string opened;
  for (int i = 0; i < 200 && opened.empty(); ++i) {
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    opened = text.str();
    if (opened.empty()) ::usleep(10000);
  }
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.rfind(folder.Path() + "/data/", 0), 0u) << opened;
  EXPECT_NE(opened.find("Stencils"), std::string::npos) << opened;
  EXPECT_TRUE(std::filesystem::is_directory(opened)) << opened;
  plat::SetDefaultOpener("");
}

}  // namespace stencilcommandstest
