// The menu hosts as the program installs them: the engine's list menus, the fill tool's texture
// menu with its file dialog, and the canvas's context menu and commands, each through the menu
// manager the UI manager made, with the choice coming back through the application's hook.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/AppMenuHosts.h"
#include "app/CDWXApp.h"
#include "app/CKV3ShortcutManager.h"
#include "app/CKV3UIManager.h"
#include "app/UiDataMakers.h"
#include "app/UiManagerEditCommands.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/tools/brushes/FillTool.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/ControlPopupMenu.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/PaneRegistry.h"

namespace menuwiringtest {

class ChoiceOwner final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    if (id == kMsgMenuChoice) choices.emplace_back(a, b);
    return 2;
  }
  std::vector<std::pair<uint64_t, uint64_t>> choices;
};

// A UI object that hears what the UI manager passes on.
class Listener final : public CKV3UIBaseObject {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    if (id == kMsgMenuChoice) choices.emplace_back(a, b);
    return 0;
  }
  std::vector<std::pair<uint64_t, uint64_t>> choices;
};

class MenuWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    plat::SetActiveDialogs(&dialogs);
    app = std::make_unique<CDWXApp>();
    AppResourceSet set;
    set.strings = &app->GetStringTable();
    set.pools = pools;
    SetAppResources(&set);
    window = new CWinWindow();
    ASSERT_EQ(window->Create(400, 300, gCString(u"main"), -1), 1u);
    window->SetRootWidget(new CBackdrop(), 1);
    SetMainWindow(window);
    manager = std::make_unique<CKV3UIManager>();
    SetUiHost(manager.get());
    SetUICommandTarget(manager.get());
    // Makers an earlier test's program start left behind would fail here for want of their world.
    ClearMakers();
    RegisterUiDataMakers();
    ASSERT_EQ(manager->CreateManagers(), kStatusOk);
    ASSERT_NE(GetUiDataManagers().GetMenus(), nullptr);
    EXPECT_EQ(static_cast<CKV3UIBaseObject*>(GetUiDataManagers().GetMenus()),
              manager->GetManager(UiManagerSlot::kMenu));
  }
  static void ClearMakers() {
    for (size_t slot = 0; slot < kUiManagerSlots; ++slot)
      SetUiManagerMaker(static_cast<UiManagerSlot>(slot), nullptr);
  }
  void TearDown() override {
    ClearMakers();
    manager.reset();
    EXPECT_EQ(GetUiDataManagers().GetMenus(), nullptr);
    SetMainWindow(nullptr);
    window->Destroy();
    SetAppResources(nullptr);
    for (CResourcePool& pool : pools) pool.RemoveAll();
    app.reset();
    plat::SetActiveDialogs(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  CTextList* Pooled(uint32_t id, const std::vector<std::pair<const char16_t*, uint32_t>>& rows) {
    auto* list = new CTextList();
    list->SetId(id);
    for (const auto& [text, value] : rows) EXPECT_EQ(list->AddEntry(gCString(text), value), 0u);
    EXPECT_EQ(GetAppPool(0)->Add(list), kStatusOk);
    return list;
  }
  // The user's choice, through the application's per-message hook.
  void Choose(const std::vector<int>& path) {
    ASSERT_TRUE(backend.ChoosePopupItem(path));
    plat::Message m;
    bool handed = false;
    while (backend.Queue().TryTake(m)) handed = HandleAppMenuMessage(m) || handed;
    EXPECT_TRUE(handed);
  }

  ScopedTempFolder folder;
  ScopedEnvVar home{"HOME", folder.Path()};
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  plat::HeadlessBackend backend;
  plat::HeadlessDialogs dialogs;
  CResourcePool pools[kResourcePoolCount];
  std::unique_ptr<CDWXApp> app;
  CWinWindow* window = nullptr;
  std::unique_ptr<CKV3UIManager> manager;
};

TEST_F(MenuWiring, TheEnginesListMenuPopsAndItsChoiceComesBackFromTheList) {
  // As the transform overlay asks: its own list 121002, flips checked, a reset greyed.
  CTextList list;
  ASSERT_EQ(list.AddEntry(gCString(u"Apply"), 3000000600u), 0u);
  ASSERT_EQ(list.AddEntry(gCString(u"Flip"), 3000000603u), 0u);
  ASSERT_EQ(list.AddEntry(gCString(u"Reset"), 3000000606u), 0u);
  ChoiceOwner overlay;
  EngineMenuRequest request;
  request.list = &list;
  request.menuId = 121002;
  request.owner = &overlay;
  ASSERT_EQ(request.checked.Add(3000000603u), 0u);
  ASSERT_EQ(request.disabled.Add(3000000606u), 0u);
  request.at = {30, 40};
  ASSERT_EQ(app->GetAppEngineHost().ShowListMenu(request), kStatusOk);
  ASSERT_EQ(backend.ShownMenus().size(), 1u);
  const plat::PopupMenu& shown = backend.ShownMenus().back().menu;
  ASSERT_EQ(shown.items.size(), 3u);
  EXPECT_TRUE(shown.items[1].checked);
  EXPECT_FALSE(shown.items[2].enabled);
  Choose({1});
  ASSERT_EQ(overlay.choices.size(), 1u);
  EXPECT_EQ(overlay.choices[0].first, 121002u);
  EXPECT_EQ(overlay.choices[0].second, 3000000603u);
  // The engine's default host shows nothing.
  EXPECT_EQ(DefaultEngineHost()->ShowListMenu(request), kStatusOk);
  EXPECT_EQ(backend.ShownMenus().size(), 1u);
}

TEST_F(MenuWiring, TheFillToolsTextureMenuAndFileDialogRunThroughTheToolHooks) {
  SetToolUiHooks(&TheAppToolUiHooks());
  Pooled(CFillTool::kTextureMenuList, {{u"Texture file", CFillTool::kChoiceTextureFile},
                                       {u"Patterns", CFillTool::kChoicePatternPane}});
  CFillTool tool;
  ASSERT_EQ(tool.Initialise(), 0u);
  ASSERT_EQ(
      tool.SetProperty(CFillTool::kPropTextureMenu,
                       static_cast<float>(static_cast<int32_t>(CFillTool::kMsgPickerPressed))),
      0u);
  ASSERT_EQ(backend.ShownMenus().size(), 1u);
  EXPECT_TRUE(backend.ShownMenus().back().anchor.atPointer);
  const size_t asked = dialogs.Requests().size();
  Choose({0});
  // The tool asked for a file through the file location manager's dialog (cancelled here).
  ASSERT_EQ(dialogs.Requests().size(), asked + 1);
  EXPECT_EQ(dialogs.Requests().back().kind, plat::FileDialogKind::Open);
  SetToolUiHooks(nullptr);
}

TEST_F(MenuWiring, TheCanvasMenuAndCommandsGoThroughTheInterfaceHost) {
  Pooled(100053, {{u"Reset View", 0xB2DFA08Au}});
  Listener listener;
  TheAppCanvasInterfaceHost().ShowCanvasMenu(nullptr, IPoint{5, 5});
  ASSERT_EQ(backend.ShownMenus().size(), 1u);
  EXPECT_TRUE(backend.ShownMenus().back().anchor.atPointer);
  Choose({0});
  // The UI manager is the menu's owner: every UI object hears the choice.
  ASSERT_EQ(listener.choices.size(), 1u);
  EXPECT_EQ(listener.choices[0].first, 100053u);
  EXPECT_EQ(listener.choices[0].second, 0xB2DFA08Au);
  // Commands run through the UI manager's dispatch.
  uint32_t ran = 0;
  ASSERT_EQ(SetUserCommandCase(0xB2DFA08Au,
                               UserCommandCase{[&ran](CKV3UIManager&, uint32_t id, gCCmdTarget*) {
                                                 ran = id;
                                                 return 0u;
                                               },
                                               UserCommandEnd::kReturnsZero}),
            kStatusOk);
  EXPECT_EQ(TheAppCanvasInterfaceHost().RunCommand(0xB2DFA08Au, nullptr), kStatusOk);
  EXPECT_EQ(ran, 0xB2DFA08Au);
  ASSERT_EQ(SetUserCommandCase(0xB2DFA08Au, UserCommandCase{}), kStatusOk);
  EXPECT_FALSE(TheAppCanvasInterfaceHost().HasOutlinePoints());
}

TEST_F(MenuWiring, APaneThatLeavesTheUiManagerIsForgottenAsTheMenusOwner) {
  Pooled(701, {{u"Only", 0xB2DFA08Au}});
  auto pane = std::make_unique<Listener>();
  CKV3MenuInfo request;
  request.menuId = 701;
  ASSERT_EQ(GetUiDataManagers().GetMenus()->ShowMenu(&request, pane.get()), kStatusOk);
  pane.reset();  // RemoveObject tells the menu manager; AddressSanitizer watches the choice
  Listener other;
  Choose({0});
  EXPECT_TRUE(other.choices.empty());  // a choice without owner reaches no one
}

TEST_F(MenuWiring, AControlThatGoesIsForgottenAsTheMenusOwner) {
  Pooled(700, {{u"Only", 0xB2DFA08Au}});
  auto owner = std::make_unique<ChoiceOwner>();
  CKV3MenuInfo request;
  request.menuId = 700;
  ASSERT_EQ(GetUiDataManagers().GetMenus()->ShowMenu(&request, owner.get()), kStatusOk);
  TheAppControlMenuHost().ForgetOwner(owner.get());
  owner.reset();  // a choice now must not reach it (AddressSanitizer watches)
  Choose({0});
  // Without the menu manager the host forgets nothing and fails nothing.
  manager.reset();
  ChoiceOwner other;
  TheAppControlMenuHost().ForgetOwner(&other);
  manager = std::make_unique<CKV3UIManager>();
}

// The engine's current layer, and the layers it was told to make current.
class CurrentLayerEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id != 0xFF001004u || b == 0) return 0;
    auto* layer = reinterpret_cast<int32_t*>(static_cast<uintptr_t>(b));
    if (flag != 0)
      madeCurrent.push_back(*layer);
    else
      *layer = current;
    return 0;
  }
  int32_t current = 1;
  std::vector<int32_t> madeCurrent;
};

// A layer's menu put away without a choice keeps the layer it was opened for; a shortcut then
// runs as no menu's choice and acts from the current layer.
TEST_F(MenuWiring, AShortcutAfterALayersMenuActsFromTheCurrentLayer) {
  RegisterEditCommandCases();  // as the program installs them; taken back after every case
  CurrentLayerEngine engine;
  SetEngineCommandTarget(&engine);
  const uint32_t next = FindCommandByName(gCString(u"Select Next Layer"));
  ASSERT_NE(next, 0xFFFFFFFFu);
  Pooled(702, {{u"Next", next}});
  CKV3MenuInfo request;
  request.menuId = 702;
  ASSERT_EQ(request.customData.Add(CKV3MenuCustomData(kLayerMenuEntry, 3)), kStatusOk);
  Listener owner;
  ASSERT_EQ(GetUiDataManagers().GetMenus()->ShowMenu(&request, &owner), kStatusOk);
  ASSERT_EQ(backend.ShownMenus().size(), 1u);
  EXPECT_EQ(manager->TargetLayer(), 3) << "while its menu is up, the menu's layer";

  CKV3ShortcutManager shortcuts;
  CShortcutKeyData key;
  key.key = 'N';
  key.command = next;
  gCArray<CShortcutKeyData*> bindings;
  ASSERT_EQ(bindings.Add(&key), kStatusOk);
  ASSERT_EQ(shortcuts.SetBindings(&bindings), kStatusOk);
  CShortcutKeyData probe;
  probe.key = 'N';
  EXPECT_EQ(shortcuts.RunShortcut(probe), 2u);
  EXPECT_EQ(engine.madeCurrent, std::vector<int32_t>{2});
  EXPECT_EQ(manager->TargetLayer(), 1);
  SetEngineCommandTarget(nullptr);
}

}  // namespace menuwiringtest

namespace menuwiringtest {

TEST_F(MenuWiring, ControlsAndPanesShowTheirMenusThroughTheMenuManager) {
  // As InstallHooks installs them (InstallHooksTest checks that it does).
  SetControlMenuShower(&TheAppControlMenuShower());
  SetPaneMenuShower(&ShowPaneTitleMenu);
  // A popup list's own entries, the current one checked, its choice back to the control.
  CTextList list;
  ASSERT_EQ(list.AddEntry(gCString(u"Small"), 1u), 0u);
  ASSERT_EQ(list.AddEntry(gCString(u"Large"), 2u), 0u);
  ChoiceOwner control;
  ControlMenuRequest request;
  request.list = &list;
  request.menuId = 150400;
  request.checkedValue = 2;
  request.owner = &control;
  ASSERT_EQ(GetControlMenuShower()->ShowMenu(request), kStatusOk);
  ASSERT_EQ(backend.ShownMenus().size(), 1u);
  const plat::PopupMenu& shown = backend.ShownMenus().back().menu;
  ASSERT_EQ(shown.items.size(), 2u);
  EXPECT_FALSE(shown.items[0].checked);
  EXPECT_TRUE(shown.items[1].checked);
  Choose({0});
  ASSERT_EQ(control.choices.size(), 1u);
  EXPECT_EQ(control.choices[0], (std::pair<uint64_t, uint64_t>{150400u, 1u}));

  // A pane's title-bar menu, the marked entries checked.
  Pooled(200015, {{u"Half size", 3000000391u}, {u"Full size", 3000000392u}});
  ChoiceOwner pane;
  const uint32_t marked[] = {3000000392u};
  ASSERT_NE(GetPaneMenuShower(), nullptr);
  GetPaneMenuShower()(200015, marked, 1, &pane);
  ASSERT_EQ(backend.ShownMenus().size(), 2u);
  EXPECT_TRUE(backend.ShownMenus().back().menu.items[1].checked);
  Choose({1});
  ASSERT_EQ(pane.choices.size(), 1u);
  EXPECT_EQ(pane.choices[0], (std::pair<uint64_t, uint64_t>{200015u, 3000000392u}));

  // Without a menu manager neither shows anything.
  manager.reset();
  ASSERT_EQ(GetControlMenuShower()->ShowMenu(request), kStatusOk);
  GetPaneMenuShower()(200015, marked, 1, &pane);
  EXPECT_EQ(backend.ShownMenus().size(), 2u);
  SetControlMenuShower(nullptr);
  SetPaneMenuShower(nullptr);
}

}  // namespace menuwiringtest
