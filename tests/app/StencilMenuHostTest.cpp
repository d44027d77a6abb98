// The stencils' menus as the program shows them: the interface's stencil host over the packed
// text lists, through the menu manager the UI manager made. A ruler's menu carries the units
// of its two edges as sub-menus with the current ones ticked and the bitmap-only items greyed;
// a choice in a sub-menu comes back to the ruler with that sub-menu's id.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppMenuHosts.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/UiDataMakers.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "framework/core/gCFile.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPaths.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/StencilUiData.h"
#include "ui/data/UiDataManagers.h"

namespace stencilmenuhosttest {

// Fixture that stands up just enough of the program for a stencil's menu: headless platform, app,
// packed resources, main window, UI manager and stencil host, joined through process-wide setters.
// SetUp installs them in order of dependence, and TearDown takes them away before the members are
// destroyed.
class StencilMenuHost : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    plat::SetActiveDialogs(&dialogs);
    app = std::make_unique<CDWXApp>();
    const std::string built = testpaths::kBuiltResources;
    gCString path;
    ASSERT_EQ(path.AssignUtf8((built + "/system.brf").c_str()), 0u);
    const gCFRef ref(path);
    ASSERT_EQ(resourceFile.OpenExisting(&ref, FileAccessMode::kRead), 0u);
    ASSERT_EQ(LoadResourceIndex(&resourceIndex, &resourceFile), 0u);
    ASSERT_EQ(path.AssignUtf8((built + "/system.bsf").c_str()), 0u);
    const gCFRef stringsRef(path);
    gCFile strings;
    ASSERT_EQ(strings.OpenExisting(&stringsRef, FileAccessMode::kRead), 0u);
    ASSERT_EQ(app->GetStringTable().Load(&strings, 1), 0u);
    AppResourceSet set;
    set.strings = &app->GetStringTable();
    set.systemFile = &resourceFile;
    set.systemIndex = &resourceIndex;
    set.pools = pools;
    SetAppResources(&set);
    window = new CWinWindow();
    ASSERT_EQ(window->Create(400, 300, gCString(u"main"), -1), 1u);
    window->SetRootWidget(new CBackdrop(), 1);
    SetMainWindow(window);
    ui = std::make_unique<CKV3UIManager>();
    SetUiHost(ui.get());
    SetUICommandTarget(ui.get());
    // The makers must be registered before CreateManagers runs, which builds the managers from
    // them; the check on GetMenus below shows that the menu manager really came out of it.
    RegisterUiDataMakers();
    ASSERT_EQ(ui->CreateManagers(), kStatusOk);
    ASSERT_NE(GetUiDataManagers().GetMenus(), nullptr);
    SetStencilUiHost(&host);
    ASSERT_EQ(stencils.Init(nullptr), kStatusOk);
    ruler.SetKind(FrisketKind::kRuler);
    ruler.SetManager(&stencils);
  }
  void TearDown() override {
    // The stencil side lets go first: the ruler leaves its manager and the host is withdrawn while
    // the UI manager behind them still exists.
    ruler.SetManager(nullptr);
    SetStencilUiHost(nullptr);
    for (UiManagerSlot slot :
         {UiManagerSlot::kPersistency, UiManagerSlot::kPanelState, UiManagerSlot::kDrop,
          UiManagerSlot::kFileLocation, UiManagerSlot::kMenu})
      SetUiManagerMaker(slot, nullptr);
    ui.reset();
    SetMainWindow(nullptr);
    window->Destroy();
    SetAppResources(nullptr);
    for (CResourcePool& pool : pools) pool.RemoveAll();
    app.reset();
    plat::SetActiveDialogs(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  struct Entry {
    std::string label;
    bool checked;
    bool enabled;
    std::vector<Entry> sub;
  };
  // Copies a menu into plain values, descending into sub-menus by calling itself. Separators are
  // left out, so a position in the result is not a position in the menu and must not be passed to
  // Choose.
  static std::vector<Entry> Entries(const plat::PopupMenu& menu) {
    std::vector<Entry> out;
    for (const plat::PopupMenuItem& item : menu.items) {
      if (item.kind == plat::PopupMenuItem::Kind::Separator) continue;
      Entry e{item.label, item.checked, item.enabled, {}};
      if (item.subMenu) e.sub = Entries(*item.subMenu);
      out.push_back(e);
    }
    return out;
  }
  // Searches one level only and returns the first match, or null if the label is absent. The
  // pointer refers into the given vector, which must stay alive and unchanged while it is used.
  static const Entry* Find(const std::vector<Entry>& entries, const std::string& label) {
    for (const Entry& e : entries)
      if (e.label == label) return &e;
    return nullptr;
  }
  // The user's choice, through the application's per-message hook.
  void Choose(const std::vector<int>& path) {
    // The path holds one raw item index per menu level, so {5, 0} is the first item of the
    // sub-menu at index 5.
    ASSERT_TRUE(backend.ChoosePopupItem(path));
    // A choice only queues messages; the ruler hears of it when they are passed on here, until the
    // queue is empty.
    plat::Message m;
    while (backend.Queue().TryTake(m)) (void)HandleAppMenuMessage(m);
  }

  // Declared before the variables below, whose initialisers use its path; members are destroyed in
  // reverse, so the variables go before the folder does.
  ScopedTempFolder folder;
  ScopedEnvVar home{"HOME", folder.Path()};
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  plat::HeadlessBackend backend;
  plat::HeadlessDialogs dialogs;
  CResourcePool pools[kResourcePoolCount];
  gCFile resourceFile;
  ResourceIndex resourceIndex;
  std::unique_ptr<CDWXApp> app;
  CWinWindow* window = nullptr;
  std::unique_ptr<CKV3UIManager> ui;
  UiStencilHost host;
  CKV3FrisketManager stencils;
  CFrisketWidget ruler;
};

TEST_F(StencilMenuHost, ARulersMenuTicksItsModeAndUnitsAndGreysTheBitmapItems) {
  ruler.SetMode(1);
  ruler.SetUnits(3, 0);  // centimetres above, pixels below
  ruler.SetVisible(1, 0);
  ASSERT_EQ(stencils.ShowFrisketMenu(&ruler, {10, 10}), kStatusOk);
  ASSERT_TRUE(backend.PopupMenuOpen());
  const plat::PopupMenu* shown = GetUiDataManagers().GetMenus()->CurrentMenu();
  ASSERT_NE(shown, nullptr);
  const std::vector<Entry> menu = Entries(*shown);
  const Entry* mode = Find(menu, "Mask and Guide Edge");
  ASSERT_NE(mode, nullptr);
  EXPECT_TRUE(mode->checked);
  EXPECT_FALSE(Find(menu, "Mask")->checked);
  EXPECT_FALSE(Find(menu, "Hidden")->checked);
  EXPECT_FALSE(Find(menu, "Invert")->enabled);
  EXPECT_FALSE(Find(menu, "Add to Stencil Library...")->enabled);
  EXPECT_TRUE(Find(menu, "Remove")->enabled);
  const Entry* upper = Find(menu, "Upper Edge Units");
  const Entry* lower = Find(menu, "Lower Edge Units");
  ASSERT_TRUE(upper && lower);
  ASSERT_EQ(upper->sub.size(), 4u);
  ASSERT_EQ(lower->sub.size(), 4u);
  const struct {
    const Entry* edge;
    const char* ticked;
  } ticks[] = {{upper, "Centimetres"}, {lower, "Pixels"}};
  // Checking every unit against the one label proves that the right one is ticked and the other
  // three are not.
  for (const auto& t : ticks)
    for (const Entry& unit : t.edge->sub)
      EXPECT_EQ(unit.checked, unit.label == t.ticked) << t.ticked << " " << unit.label;
  // Inches for the lower edge: the choice comes back to the ruler from its sub-menu.
  int lowerAt = -1, index = 0;
  // Counts over the raw items, separators included, because that is how Choose addresses them; the
  // separator-free Entries list could give too low an index.
  for (const plat::PopupMenuItem& item : shown->items) {
    if (item.kind == plat::PopupMenuItem::Kind::SubMenu && item.label == "Lower Edge Units")
      lowerAt = index;
    ++index;
  }
  ASSERT_GE(lowerAt, 0);
  Choose({lowerAt, 0});
  // The upper edge keeps 3 while the lower goes from 0 to 1, so the sub-menu's id decided which
  // edge changed. The position chosen was 0 and the unit stored is 1: positions and unit codes
  // differ.
  EXPECT_EQ(ruler.GetFirstUnits(), 3u);
  EXPECT_EQ(ruler.GetSecondUnits(), 1u);
}

TEST_F(StencilMenuHost, ABitmapsMenuTicksHiddenAndAMissingListShowsNothing) {
  // No SetKind call is made: a widget of the default kind gets the bitmap's menu.
  CFrisketWidget bitmap;
  bitmap.SetManager(&stencils);
  bitmap.SetMode(0);
  bitmap.SetVisible(0, 0);
  ASSERT_EQ(stencils.ShowFrisketMenu(&bitmap, {10, 10}), kStatusOk);
  const plat::PopupMenu* shown = GetUiDataManagers().GetMenus()->CurrentMenu();
  ASSERT_NE(shown, nullptr);
  const std::vector<Entry> menu = Entries(*shown);
  EXPECT_TRUE(Find(menu, "Hidden")->checked);
  EXPECT_TRUE(Find(menu, "Mask")->checked);
  EXPECT_TRUE(Find(menu, "Invert")->enabled);
  EXPECT_EQ(Find(menu, "Upper Edge Units"), nullptr) << "units are a ruler's";
  ASSERT_EQ(menu.size(), 13u);
  EXPECT_EQ(menu.back().label, "Remove");
  // A list the resources do not hold: nothing is shown.
  backend.DismissPopupMenu();
  gCArray<uint32_t> none;
  EXPECT_EQ(host.ShowMenu(0xC7F0, none, none, &bitmap, {0, 0}), kStatusCreateFailed);
  EXPECT_EQ(host.ShowMenu(0xC800, none, none, nullptr, {0, 0}), kStatusCreateFailed);
  // This widget is a local and the manager a fixture member, so it is detached before it goes out
  // of scope.
  bitmap.SetManager(nullptr);
}

}  // namespace stencilmenuhosttest
