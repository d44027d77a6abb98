// The started program's menus as a person opens them: every command of the command table that a
// person can run is an entry of one of them (or a button of the menu bar), and the Window
// menu's ticks follow what is shown.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "HeadlessAppWorld.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/pods/CKV3Pod.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/CKV3PodMenuBar.h"
#include "ui/pods/PodIds.h"

namespace menureach {
namespace {

constexpr uint32_t kFirstUser = 0xB2DFA042u;
constexpr uint32_t kLastUser = 0xB2DFA16Du;
constexpr uint32_t kShowGradientEditor = 0xB2DFA1A6u;

// The commands no menu offers, on purpose. Each has its reason.
const std::map<uint32_t, const char*> kNotInMenus = {
    {0xB2DFA049u, "File Print Preferences: no action, and the command filter keeps it out"},
    {0xB2DFA04Bu, "Order Prints: there is no print service to order from; it has no action"},
    {0xB2DFA081u, "Rotate: carries a tool but has no action"},
    {0xB2DFA082u, "Scale: carries a tool but has no action"},
    {0xB2DFA0DBu, "Show Swatches Without Names: no action; With Names turns both ways, ticked"},
    {0xB2DFA117u, "Pemzo Feet: the footprints are an easter egg, found by its key"},
};

// The menus a person opens by their ids: the menu bar's titles, the canvas's right click and
// the panels' menu buttons (the pods' long presses are opened as the pods open them).
constexpr uint32_t kMenusById[] = {
    100000, 100001, 100002, 100003, 100004,  // the menu bar
    100053,                                  // a right click on the canvas
    100006,                                  // the layer panel's menu
    100039,                                  // the swatch panel's options
    100034,                                  // the tool presets panel's categories
    100023, 100021, 100024, 100027, 100028,  // the library panes' menu buttons
    100054, 100055, 100069,
    100050,  // the symmetry puck
    100037,  // the filter folder of the preferences
};

class MenuReach : public appworld::HeadlessAppWorld {
 protected:
  CKV3MenuManager* Menus() { return GetUiDataManagers().GetMenus(); }
  CKV3PodManager* Pods() {
    return dynamic_cast<CKV3PodManager*>(ui_->GetManager(UiManagerSlot::kPod));
  }
  // Every value of the menu last shown and of its sub-menus, the stand-ins as their commands.
  void Collect(const plat::PopupMenu& menu, std::set<uint32_t>* reached) {
    for (size_t i = 0; i < menu.items.size(); ++i) {
      const plat::PopupMenuItem& item = menu.items[i];
      if (item.kind == plat::PopupMenuItem::Kind::SubMenu) {
        if (item.subMenu) Collect(*item.subMenu, reached);
        continue;
      }
      uint32_t value = 0;
      if (item.kind != plat::PopupMenuItem::Kind::Plain || !Menus()->ItemValue(menu, i, &value))
        continue;
      const uint32_t standIn = CKV3MenuManager::StandInCommand(value);
      reached->insert(standIn != 0 ? standIn : value);
    }
  }
  void CollectShown(std::set<uint32_t>* reached, const std::string& what) {
    const plat::PopupMenu* shown = Menus()->CurrentMenu();
    ASSERT_NE(shown, nullptr) << what << " showed no menu";
    EXPECT_FALSE(shown->items.empty()) << what;
    Collect(*shown, reached);
    (void)backend_.DismissPopupMenu();
  }
  // The menu's entry of the label, as shown; null when it has none.
  static const plat::PopupMenuItem* Entry(const plat::PopupMenu& menu, const std::string& label) {
    for (const plat::PopupMenuItem& item : menu.items) {
      if (item.label == label) return &item;
      if (item.kind == plat::PopupMenuItem::Kind::SubMenu && item.subMenu)
        if (const plat::PopupMenuItem* inside = Entry(*item.subMenu, label)) return inside;
    }
    return nullptr;
  }
  // The Window menu as the menu bar shows it; its entry of the command's text ticked or not,
  // -1 when it is not there.
  int Tick(uint32_t command) {
    CKV3MenuInfo info;
    info.menuId = 100003;
    EXPECT_EQ(Menus()->ShowMenu(&info, ui_), kStatusOk);
    const plat::PopupMenu* shown = Menus()->CurrentMenu();
    if (shown == nullptr) return -1;
    const std::string label(ui_->GetCommandText(command).ToUtf8().CStr());
    const plat::PopupMenuItem* item = Entry(*shown, label);
    (void)backend_.DismissPopupMenu();
    return item == nullptr ? -1 : (item->checked ? 1 : 0);
  }
  void Run(uint32_t command) { (void)ui_->HandleCommand(command, nullptr, nullptr); }
};

TEST_F(MenuReach, EveryCommandAPersonCanRunIsInAMenuOrOnTheMenuBar) {
  std::set<uint32_t> reached;
  for (uint32_t id : kMenusById) {
    CKV3MenuInfo info;
    info.menuId = id;
    ASSERT_EQ(Menus()->ShowMenu(&info, ui_), kStatusOk);
    ASSERT_NO_FATAL_FAILURE(CollectShown(&reached, "menu " + std::to_string(id)));
  }
  // The pods' long presses, as the pods open them (some fill their menus as they open).
  CKV3PodManager* pods = Pods();
  ASSERT_NE(pods, nullptr);
  for (uint32_t pod :
       {pod_id::kStencils, pod_id::kStickers, pod_id::kSettings, pod_id::kPresets, pod_id::kTool,
        pod_id::kLayer, pod_id::kTrace, pod_id::kRefs, pod_id::kSamples, pod_id::kMenu}) {
    CKV3Pod* found = pods->FindPod(pod);
    ASSERT_NE(found, nullptr) << pod;
    (void)pods->OnPodContextAction(found);
    ASSERT_NO_FATAL_FAILURE(CollectShown(&reached, "pod " + std::to_string(pod)));
  }
  // The menu bar's own buttons.
  auto* bar =
      dynamic_cast<CKV3PodMenuBar*>(ui_->GetPanel(pod_id::kMenuBarPane, nullptr, 1, nullptr));
  ASSERT_NE(bar, nullptr);
  for (CKV2Control* control : bar->Controls())
    if (control->GetCommandID() != 0) reached.insert(control->GetCommandID());

  std::string missing;
  for (const CommandRecord& row : CommandRows()) {
    const bool user = row.id >= kFirstUser && row.id <= kLastUser && row.name[0] != u'>';
    if (!user && row.id != kShowGradientEditor) continue;
    const std::string name(GetCommandName(row.id).ToUtf8().CStr());
    if (kNotInMenus.count(row.id) != 0) {
      EXPECT_EQ(reached.count(row.id), 0u) << name << " is listed as in no menu, but is in one";
      continue;
    }
    if (reached.count(row.id) == 0) missing += "  " + name + "\n";
  }
  EXPECT_TRUE(missing.empty()) << "in no menu:\n" << missing;
  EXPECT_LE(kNotInMenus.size(), 6u) << "the exceptions stay few";
}

// Each toggle of the Window menu ticked while its pane, picker or mode shows, and not after it
// was closed again by the same entry.
TEST_F(MenuReach, TheWindowMenusTicksFollowWhatIsShown) {
  struct Row {
    uint32_t command;
    const char* what;
  };
  const Row rows[] = {
      {0xB2DFA0B0u, "layer panel"},
      {0xB2DFA0B1u, "swatch panel"},
      {0xB2DFA0B2u, "tracing panel"},
      {0xB2DFA0B3u, "tool settings panel"},
      {0xB2DFA0B4u, "tool presets panel"},
      {0xB2DFA0B5u, "reference panel"},
      {0xB2DFA0B6u, "sticker panel"},
      {0xB2DFA0B7u, "stencil panel"},
      {0xB2DFA15Bu, "toolbox"},
      {0xB2DFA0ACu, "spray variant pane"},
      {0xB2DFA0ADu, "canvas pane"},
      {0xB2DFA0AEu, "custom picker pane"},
      {0xB2DFA14Du, "record controls"},
      {0xB2DFA0BCu, "canvas mover"},
      {0xB2DFA0BAu, "precise colour picker"},
      {0xB2DFA0AFu, "clear canvas mode"},
      {0xB2DFA0BFu, "tool picker"},
      {0xB2DFA0C0u, "colour picker"},
      {0xB2DFA0C1u, "menu bar"},
  };
  // The panes open and close at once, as with the preferences' transitions off.
  ui_->SetTransitions(0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const int before = Tick(row.command);
    ASSERT_NE(before, -1) << "not in the Window menu";
    Run(row.command);
    EXPECT_EQ(Tick(row.command), before == 1 ? 0 : 1) << "after the first toggle";
    Run(row.command);
    EXPECT_EQ(Tick(row.command), before) << "after the second toggle";
  }
}

// The pods' sub-menu ticks the pods that show.
TEST_F(MenuReach, ThePodsSubMenuTicksThePodsThatShow) {
  CKV3MenuInfo info;
  info.menuId = 100042;
  ASSERT_EQ(Menus()->ShowMenu(&info, ui_), kStatusOk);
  ASSERT_NE(Menus()->CurrentMenu(), nullptr);
  const plat::PopupMenuItem* layers = Entry(*Menus()->CurrentMenu(), "Toggle Layers Pod");
  ASSERT_NE(layers, nullptr);
  EXPECT_TRUE(layers->checked);
  (void)backend_.DismissPopupMenu();
  Run(0xB2DFA143u);  // "Toggle Layers Pod" hides it
  ASSERT_EQ(Menus()->ShowMenu(&info, ui_), kStatusOk);
  layers = Entry(*Menus()->CurrentMenu(), "Toggle Layers Pod");
  ASSERT_NE(layers, nullptr);
  EXPECT_FALSE(layers->checked);
  (void)backend_.DismissPopupMenu();
}

// Without a filter plug-in the Canvas menu's Filters sub-menu says so, greyed, above the greyed
// redo entry.
TEST_F(MenuReach, TheFiltersSubMenuSaysWhenNoPlugInIsInstalled) {
  CKV3MenuInfo info;
  info.menuId = 100002;
  ASSERT_EQ(Menus()->ShowMenu(&info, ui_), kStatusOk);
  const plat::PopupMenu* canvas = Menus()->CurrentMenu();
  ASSERT_NE(canvas, nullptr);
  const plat::PopupMenu* filters = nullptr;
  for (const plat::PopupMenuItem& item : canvas->items)
    if (item.kind == plat::PopupMenuItem::Kind::SubMenu && item.label == "Filters")
      filters = item.subMenu.get();
  ASSERT_NE(filters, nullptr);
  ASSERT_EQ(filters->items.size(), 3u);
  EXPECT_EQ(filters->items[0].label, "No filter plug-ins installed");
  EXPECT_FALSE(filters->items[0].enabled);
  EXPECT_EQ(filters->items[1].kind, plat::PopupMenuItem::Kind::Separator);
  EXPECT_EQ(filters->items[2].label, "Redo Last Filter");
  EXPECT_FALSE(filters->items[2].enabled);
}

}  // namespace
}  // namespace menureach
