// The shortcut manager as the UI manager makes it: the key hook installed in the application,
// the user's bindings loaded, a key run through the dispatcher, the command's shortcut shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/CKV3ShortcutHandler.h"
#include "app/CKV3ShortcutManager.h"
#include "app/ShortcutMakers.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "framework/shell/AppResources.h"
#include "support/ScopedEnvironment.h"
#include "tests/app/UiManagerTestWorld.h"

namespace {

class ShortcutWiring : public uimworld::UiManagerWorld {
 protected:
  void SetUp() override {
    UiManagerWorld::SetUp();
    AppResourceSet set;
    set.strings = &app->GetStringTable();
    SetAppResources(&set);
    const std::pair<uint32_t, const char16_t*> words[] = {
        {235, u"Key="}, {236, u"Shift="}, {237, u"Ctrl="},   {238, u"Alt="},
        {239, u"Yes"},  {240, u"No"},     {204, u"mine.sck"}};
    for (const auto& [id, text] : words) SetAppString(id, text);
    std::filesystem::create_directories(folder.Path() + "/config/Kolvane");
    std::ofstream out(folder.Path() + "/config/Kolvane/mine.sck", std::ios::binary);
    for (char16_t unit : std::u16string(
             u"Undo: Key=Z, Ctrl=Yes\r\nRedo: Key=Z, Ctrl=Yes, Shift=Yes\r\nCut: Key=X")) {
      out.put(static_cast<char>(unit & 0xFF));
      out.put(static_cast<char>(unit >> 8));
    }
  }
  void TearDown() override {
    SetUiManagerMaker(UiManagerSlot::kShortcut, nullptr);
    SetAppResources(nullptr);
    UiManagerWorld::TearDown();
  }
  ScopedTempFolder folder;
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
};

TEST_F(ShortcutWiring, MadeFirstWithTheKeyHookAndTheUsersBindings) {
  RegisterShortcutMakers();
  // Only the shortcut row is asked for: the others stay as this test found them.
  ASSERT_EQ(manager->GetManager(UiManagerSlot::kShortcut), nullptr);
  ASSERT_EQ(manager->CreateManagers(), kStatusOk);
  auto* shortcuts =
      dynamic_cast<CKV3ShortcutManager*>(manager->GetManager(UiManagerSlot::kShortcut));
  ASSERT_NE(shortcuts, nullptr);
  EXPECT_EQ(shortcuts->Bindings().Count(), 3);
  ASSERT_NE(app->GetShortcutManager(), nullptr);
  EXPECT_EQ(app->GetShortcutManager(), shortcuts->GetHandler());

  const uint32_t undo = FindCommandByName(gCString(u"Undo"));
  const uint32_t redo = FindCommandByName(gCString(u"Redo"));
  EXPECT_EQ(uimworld::Units(manager->GetShortcutText(undo)), u"Ctrl+Z");
  EXPECT_EQ(uimworld::Units(manager->GetShortcutText(redo)), u"Ctrl+Shift+Z");
  EXPECT_EQ(uimworld::Units(manager->GetShortcutText(FindCommandByName(gCString(u"Copy")))), u"");
  EXPECT_FALSE(manager->IsCommandAvailable(0xB2DFA049u));
  EXPECT_TRUE(manager->IsCommandAvailable(undo));

  // The key through the application's hook reaches the dispatcher.
  EXPECT_EQ(app->GetShortcutManager()->OnKey('Z', 1, 1, 0), 2u);
  EXPECT_EQ(manager->CommandIds(), std::vector<uint32_t>{redo});
  EXPECT_EQ(app->GetShortcutManager()->OnKey('Q', 0, 1, 0), 0u);
  // A consumed key marks its character to be swallowed; a key no binding takes does not.
  manager->commands.clear();
  EXPECT_EQ(app->GetShortcutManager()->ProcessKey('X'), 2u);
  EXPECT_EQ(app->GetShortcutManager()->GetHandled(), 1u);
  EXPECT_EQ(manager->CommandIds(), std::vector<uint32_t>{FindCommandByName(gCString(u"Cut"))});
  EXPECT_EQ(app->GetShortcutManager()->ProcessKey('Q'), 0u);
  EXPECT_EQ(app->GetShortcutManager()->GetHandled(), 0u);

  // The bindings applied from the panel are written as the user's file.
  ASSERT_EQ(shortcuts->SaveUserShortcuts(), kStatusOk);
  std::ifstream in(folder.Path() + "/config/Kolvane/mine.sck", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes.size(), 2 * std::u16string(u"Undo:\tKey=Z, Ctrl=Yes, Shift=No, Alt=No, \r\n"
                                             u"Redo:\tKey=Z, Ctrl=Yes, Shift=Yes, Alt=No, \r\n"
                                             u"Cut:\tKey=X, Ctrl=No, Shift=No, Alt=No, \r\n")
                                  .size());

  // The hook goes with the manager.
  manager.reset();
  EXPECT_EQ(app->GetShortcutManager(), nullptr);
}

}  // namespace
