// The menu manager: text lists made into popup menus on the headless backend, the choice's road
// to the owner and the commands, and the check and grey tables against recorded answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "PanelStateTestSupport.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/LayerValueRecord.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/tools/brushes/FillTool.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CTextList.h"
#include "plugins/CPSFilterPluginManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/detail/MenuRows.h"

namespace menutest {
using namespace uidatatest;
using plat::PopupMenu;
using plat::PopupMenuItem;

std::string FullPathOf(const gCFPath& path) {
  gCString text;
  path.GetFullPath(&text);
  return Utf8(text);
}

// The value that the test lists give their "--" rows; GetUiString answers "--" for this id and an
// empty text for others.
constexpr uint32_t kSeparator = 0xB2DFA1E1u;
constexpr uint32_t kUndo = 0xB2DFA09Du;
constexpr uint32_t kRedo = 0xB2DFA09Eu;

// The interface: shortcut texts, dynamic lists, the rows of other subsystems, commands run.
class MenuHost final : public RecordingUiHost {
 public:
  gCString GetUiString(uint32_t id, uint32_t part) override {
    (void)part;
    return id == kSeparator ? Text("--") : gCString();
  }
  gCString GetShortcutText(uint32_t id) override {
    return id == kUndo ? Text("Ctrl+Z") : gCString();
  }
  bool IsCommandAvailable(uint32_t id) override { return unavailable.count(id) == 0; }
  // Entries are numbered from 268 in list order, so the name at index i gets the value 268 + i:
  // fifteen names end at 282. A menu with no names adds nothing and returns 0.
  int32_t FillDynamicMenu(uint32_t menuId, CTextList* list) override {
    int32_t n = 0;
    for (const std::string& entry : dynamic[menuId])
      EXPECT_EQ(list->AddEntry(Text(entry), 268u + static_cast<uint32_t>(n++)), kStatusOk);
    return n;
  }
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    (void)sender;
    commands.push_back(id);
    // The path is turned into text at once, because the parameter is only a borrowed pointer.
    if (id == 0xB2DFA197u && parameters != nullptr)
      opened.push_back(FullPathOf(*static_cast<const gCFPath*>(parameters)));
    // Both layer mode commands must bring a LayerValueRecord; it is copied here so that the test
    // can look at it after the call.
    if (id == 0xB2DFA187u || id == 0xB2DFA188u)
      modeCommand = *static_cast<LayerValueRecord*>(parameters);
    return 0;
  }
  void BeforeCommand(uint32_t id) override { before.push_back(id); }
  void UpdateCursor() override { ++cursorUpdates; }
  void RefreshMainRoot() override { ++refreshes; }
  bool IsMenuEntryChecked(uint32_t menuId, uint32_t value) override {
    return hostChecked.count({menuId, value}) != 0;
  }
  bool IsMenuEntryDisabled(uint32_t menuId, uint32_t value) override {
    return hostDisabled.count({menuId, value}) != 0;
  }
  CKV3UIBaseObject* GetPanel(PaneId id, gCCmdTarget*, uint32_t create, CWidget*) override {
    // Asking whether an entry is checked must not bring a pane into being, so a request to create
    // one fails the test.
    EXPECT_EQ(create, 0u);
    auto it = paneRoots.find(id);
    return it == paneRoots.end() ? nullptr : it->second;
  }
  // Kept apart from paneRoots so that a pane can exist without being shown.
  bool IsPanelShown(PaneId id) override { return shownPanes.count(id) != 0; }

  std::set<uint32_t> unavailable;
  std::map<uint32_t, std::vector<std::string>> dynamic;
  std::vector<uint32_t> commands, before;
  std::vector<std::string> opened;
  LayerValueRecord modeCommand{};
  int cursorUpdates = 0, refreshes = 0;
  std::set<std::pair<uint32_t, uint32_t>> hostChecked, hostDisabled;
  std::map<PaneId, CKV3UIBaseObject*> paneRoots;
  std::set<PaneId> shownPanes;
};

// The engine's answers to the menus' questions; every question noted.
class AnsweringEngine final : public gCCmdTarget {
 public:
  // A nonzero flag marks a notice and zero a question, whose b points to the place for the answer.
  // A question without a prepared answer mostly leaves that place as the asker set it, so the
  // asker's own default decides the result; the current tool is the exception and is written even
  // when null.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    (void)a;
    asked.push_back(id);
    if (flag != 0) {
      told.push_back(id);
      if (id == kMsgFilterRun && b != 0)
        runs.push_back(*reinterpret_cast<const FilterRunRequest*>(static_cast<uintptr_t>(b)));
      return 0;
    }
    void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(b));
    if (p == nullptr) return 0;
    if (id == engine_msg::kRecentEntry) {
      auto* entry = static_cast<RecentFileRequest*>(p);
      auto it = recent.find(entry->index);
      if (it != recent.end()) (void)entry->path.AssignUtf8(it->second.c_str());
      return 0;
    }
    if (id == engine_msg::kCurrentTool) {
      *static_cast<CToolBase**>(p) = tool;
      return 0;
    }
    // The asker fills in index and gets type and header back; an index without an entry in groups
    // leaves both untouched.
    if (id == kMsgLayerGroupInfo) {
      auto* info = static_cast<LayerInfoRecord*>(p);
      auto it = groups.find(info->index);
      if (it != groups.end()) {
        info->type = it->second.first;
        info->header = it->second.second;
      }
      return 0;
    }
    if (layerProps.count(id) != 0) {
      auto* prop = static_cast<LayerProp*>(p);
      // Noted before the answer is looked up, so questions without a prepared answer count too.
      layersAsked.push_back(prop->index);
      auto it = answers.find(id);
      if (it != answers.end()) {
        prop->value = it->second;
        // Both fields are filled so that either can be read, but only value is exact: a float
        // cannot hold mode ids such as 3000000176 to the last digit.
        prop->number = static_cast<float>(it->second);
      }
      return 0;
    }
    auto it = answers.find(id);
    if (it != answers.end() && id == 0xFF00002Bu) {
      // The tracing image comes as a pointer, as the engine writes it.
      *static_cast<void**>(p) = it->second != 0 ? static_cast<void*>(&tracingImage) : nullptr;
    } else if (it != answers.end()) {
      *static_cast<int32_t*>(p) = it->second;
    }
    return 0;
  }
  // Only its address matters: a nonzero answer to 0xFF00002B hands out this pointer, a zero answer
  // hands out null.
  int tracingImage = 0;
  std::map<uint32_t, int32_t> answers;
  std::map<int32_t, std::string> recent;
  CToolBase* tool = nullptr;
  std::map<int32_t, std::pair<int32_t, int32_t>> groups;  // index: type, header
  std::vector<uint32_t> asked, told;
  std::vector<FilterRunRequest> runs;
  std::vector<int32_t> layersAsked;
  // The questions whose b points to a LayerProp. An id missing here would fall through to the
  // plain case, and its answer would be written as an int32 over the start of the record.
  const std::set<uint32_t> layerProps{
      kMsgLayerVisibility, kMsgBlendMode, kMsgBumpBlend, kMsgLockedFlag,   kMsgPaintLock,
      kMsgPositionLock,    kMsgLockAll,   kMsgCanDelete, kMsgLayerIsEmpty, kMsgLayerCanClear};
};

// The UI manager's answers, and the notices it is told.
class AnsweringUi final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    (void)a;
    (void)flag;
    // The text is copied while the sender's string still exists; the answer lookup below then runs
    // for this message as for others.
    if (id == engine_msg::kRecentRemove && b != 0)
      dropped.push_back(Utf8(*reinterpret_cast<gCString*>(static_cast<uintptr_t>(b))));
    auto it = answers.find(id);
    if (it != answers.end() && b != 0)
      *reinterpret_cast<int32_t*>(static_cast<uintptr_t>(b)) = it->second;
    return 0;
  }
  std::map<uint32_t, int32_t> answers;
  std::vector<std::string> dropped;
};

// A menu's owner: notes each choice and answers as told.
class Owner : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == kMsgMenuChoice) choices.push_back({a, b, flag});
    return answer;
  }
  // For kMsgMenuChoice, a carries the id of the list chosen from and b the entry's value. With a
  // sub-menu, the list is the sub-menu's own and not that of the menu first shown.
  struct Choice {
    uint64_t list, value;
    int32_t flag;
  };
  std::vector<Choice> choices;
  // What the owner returns steers the manager: 0 lets it go on and run the command, 2 says the
  // choice is taken care of, and an error such as 16 stops the command and is reported.
  int64_t answer = 0;
};

// Puts a real menu manager between the doubles and the headless backend. A test usually fills a
// list with Pooled, shows it with ShowList, looks at it through Shown and picks an item with
// Choose, which carries the posted message back to the manager.
class MenuStand : public DataStand {
 protected:
  void SetUp() override {
    DataStand::SetUp();
    SetUiHost(&menuHost);
    SetEngineCommandTarget(&engine);
    SetUICommandTarget(&ui);
    SetStrings({{kMenuFailureText, "The menu could not be shown."},
                {3000000239u, "The file is gone."},
                {3000000176u, "Multiply"}});
    AppResourceSet set;
    set.strings = &app->GetStringTable();
    set.pools = pools;
    SetAppResources(&set);
    SetMessageBoxHost(&boxes);
    main = std::make_unique<MainWindowOfTest>();
    menus = std::make_unique<CKV3MenuManager>();
    // Passes the end of an interface object on to the manager, which may still hold it as a menu's
    // owner. The check is needed because TearDown empties menus first, and objects that go later
    // can still end up here.
    menuHost.gone = [this](CKV3UIBaseObject* gone) {
      if (menus) menus->ForgetOwner(gone);
    };
  }
  void TearDown() override {
    // The reverse of the order in SetUp: the manager goes while the window, the resources and both
    // command targets are still in place.
    menus.reset();
    main.reset();
    SetAppResources(nullptr);
    SetMessageBoxHost(nullptr);
    for (CResourcePool& pool : pools) pool.RemoveAll();
    SetEngineCommandTarget(nullptr);
    SetUICommandTarget(nullptr);
    DataStand::TearDown();
  }
  // A list in the application's pool, found by id and by name.
  CTextList* Pooled(uint32_t id, const std::string& name,
                    const std::vector<std::pair<std::string, uint32_t>>& entries) {
    auto* list = new CTextList();
    list->SetId(id);
    list->Name() = Text(name);
    // Rows keep the order given, and one value may appear in several rows, which the test of the
    // marks relies on.
    for (const auto& [label, value] : entries) EXPECT_EQ(list->AddEntry(Text(label), value), 0u);
    EXPECT_EQ(GetAppPool(0)->Add(list), kStatusOk);
    return list;
  }
  // The newest menu; at least one must have been shown, as back() has no meaning on an empty list.
  const PopupMenu& Shown() { return backend.ShownMenus().back().menu; }
  size_t ShownCount() { return backend.ShownMenus().size(); }
  size_t Reports() { return boxes.Shown().size(); }
  // Chooses at the path and hands the posted message to the manager.
  gCStatus Choose(const std::vector<int>& path) {
    // Each number in the path is a position among the items as shown, separators counted, and a
    // further number goes into the sub-menu: {3, 0} is the first item of the sub-menu at the
    // fourth row. A greyed item is refused.
    EXPECT_TRUE(backend.ChoosePopupItem(path));
    // Messages queued ahead of the menu's own are taken out and dropped. If no MenuCommand turns
    // up, the test is marked as failed and the caller gets kStatusFailure.
    plat::Message m;
    while (backend.Queue().TryTake(m))
      if (m.id == plat::msg::MenuCommand) return menus->HandleMenuMessage(m);
    ADD_FAILURE() << "no choice posted";
    return kStatusFailure;
  }
  void ShowList(uint32_t id, gCCmdTarget* target, CKV3MenuInfo* request = nullptr) {
    // Without a request from the test, a default one is used; it ends with this call, before any
    // choice is made.
    CKV3MenuInfo own;
    CKV3MenuInfo* r = request != nullptr ? request : &own;
    r->menuId = id;
    // ShowMenu answers kStatusOk even when the menu could not be built, so this check does not
    // prove that a menu is up. Tests tell by ShownCount and Reports.
    EXPECT_EQ(menus->ShowMenu(r, target), kStatusOk);
  }

  CResourcePool pools[kResourcePoolCount];
  gCHeadlessMessageBoxes boxes;
  MenuHost menuHost;
  AnsweringEngine engine;
  AnsweringUi ui;
  std::unique_ptr<MainWindowOfTest> main;
  std::unique_ptr<CKV3MenuManager> menus;
  Owner owner;
};

using Kind = PopupMenuItem::Kind;

TEST_F(MenuStand, LabelRulesSeparatorsRadioMarksShortcutsAndSubMenus) {
  Pooled(501, "Inner", {{"Deep", 7}, {"--", kSeparator}});
  // Ten entries become five items. The first separator goes, the pair in the middle becomes one,
  // and at the end "Gone" is left out, which leaves the last two separators with nothing after
  // them.
  Pooled(500, "Top",
         {{"--", kSeparator},  // never first
          {"*Round", 1},
          {"+Plain", 2},
          {"--", kSeparator},
          {"--", kSeparator},  // never two in a row
          {"More>Inner", 3},
          {"Undo", kUndo},
          {"Gone", 0xB2DFA0A1u},
          {"--", kSeparator},  // never last
          {"--", kSeparator}});
  // An unavailable command is left out of the menu altogether, unlike a disabled one, which stays
  // as a greyed row.
  menuHost.unavailable = {0xB2DFA0A1u};
  ShowList(500, &owner);
  ASSERT_EQ(ShownCount(), 1u);
  const PopupMenu& menu = Shown();
  struct Row {
    Kind kind;
    std::string label, shortcut;
    bool radio;
  };
  // The leading "*" turns into the radio mark and the leading "+" is only taken off. In
  // "More>Inner" the part before ">" is the label and the part after it names the list to open.
  const Row expected[] = {{Kind::Plain, "Round", "", true},
                          {Kind::Plain, "Plain", "", false},
                          {Kind::Separator, "", "", false},
                          {Kind::SubMenu, "More", "", false},
                          {Kind::Plain, "Undo", "Ctrl+Z", false}};
  ASSERT_EQ(menu.items.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(menu.items[i].kind, expected[i].kind) << i;
    EXPECT_EQ(menu.items[i].label, expected[i].label) << i;
    EXPECT_EQ(menu.items[i].shortcut, expected[i].shortcut) << i;
    EXPECT_EQ(menu.items[i].radio, expected[i].radio) << i;
  }
  ASSERT_TRUE(menu.items[3].subMenu);
  ASSERT_EQ(menu.items[3].subMenu->items.size(), 1u);  // its last separator dropped
  EXPECT_EQ(menu.items[3].subMenu->items[0].label, "Deep");
  // Each level has a token of its own, and that is how a choice can be traced back to the list it
  // was made in.
  EXPECT_NE(menu.items[3].subMenu->token, menu.token);
  EXPECT_EQ(Reports(), 0u);
  // The sub-menu's choice carries the sub-menu's list and the entry's value.
  EXPECT_EQ(Choose({3, 0}), kStatusOk);
  ASSERT_EQ(owner.choices.size(), 1u);
  EXPECT_EQ(owner.choices[0].list, 501u);
  EXPECT_EQ(owner.choices[0].value, 7u);
  EXPECT_EQ(owner.choices[0].flag, 1);
}

TEST_F(MenuStand, BrokenSubMenusFailTheWholeMenuWithAReport) {
  // List 510 opens itself, 511 and 512 open each other, and 513 names a list that does not exist.
  // Each must end in a report and not in endless nesting.
  Pooled(510, "Self", {{"Again>Self", 1}});
  Pooled(511, "Ping", {{"To>Pong", 1}});
  Pooled(512, "Pong", {{"Back>Ping", 1}});
  Pooled(513, "Lost", {{"Where>Nowhere", 1}});
  // A chain 16 levels deep shows; one more level fails.
  for (uint32_t level = 0; level < 17; ++level)
    Pooled(600 + level, "Level" + std::to_string(level),
           {{level < 16 ? "Down>Level" + std::to_string(level + 1) : "Bottom", level}});
  struct Case {
    uint32_t list;
    bool shows;
  };
  // Lists 600 to 616 form one chain. Starting at 601 visits 16 lists, the deepest chain that
  // shows; starting at 600 visits 17 and fails.
  const Case cases[] = {{510, false}, {511, false}, {513, false}, {601, true}, {600, false}};
  for (const Case& c : cases) {
    const size_t shown = ShownCount(), reports = Reports();
    ShowList(c.list, &owner);
    EXPECT_EQ(ShownCount(), shown + (c.shows ? 1 : 0)) << c.list;
    EXPECT_EQ(Reports(), reports + (c.shows ? 0 : 1)) << c.list;  // one box a failure
    if (!c.shows) {
      EXPECT_NE(boxes.Shown().back().text.find(u"The menu could not be shown."),
                std::u16string::npos);
      // The failure may come only deep in the chain, yet the records made for the levels above it
      // must be gone as well.
      EXPECT_EQ(menus->RecordCount(), 0u);
    } else {
      // Takes the shown menu down so that the next case does not start with one still up.
      ASSERT_TRUE(backend.DismissPopupMenu());
    }
  }
  // A missing list, a null request and a null owner are reported; nothing is shown.
  const size_t shown = ShownCount(), reports = Reports();
  ShowList(999, &owner);
  EXPECT_EQ(menus->ShowMenu(nullptr, &owner), kStatusOk);
  // This list is sound, so the missing owner is the only reason for the third report.
  Pooled(514, "Fine", {{"Entry", 1}});
  ShowList(514, nullptr);
  EXPECT_EQ(ShownCount(), shown);
  EXPECT_EQ(Reports(), reports + 3);
}

TEST_F(MenuStand, GreyedWinsOverCheckedAndMarksReachSubMenus) {
  Pooled(521, "Sub", {{"Nested", 30}});
  // Value 10 stands in two rows, to show that a mark goes to the first of them only. Value 20 is
  // put in both arrays, and 30 exists only in the sub-menu.
  Pooled(520, "Marks", {{"A", 10}, {"B", 20}, {"Sub>Sub", 0}, {"A again", 10}});
  gCArray<uint32_t> checked, disabled;
  for (uint32_t v : {10u, 20u, 30u}) ASSERT_EQ(checked.Add(v), kStatusOk);
  ASSERT_EQ(disabled.Add(20u), kStatusOk);
  CKV3MenuInfo request;
  // The request holds pointers to the arrays and not copies, so both must live at least until
  // ShowList returns.
  request.checked = &checked;
  request.disabled = &disabled;
  ShowList(520, &owner, &request);
  const PopupMenu& menu = Shown();
  EXPECT_TRUE(menu.items[0].checked && menu.items[0].enabled);
  EXPECT_TRUE(!menu.items[1].checked && !menu.items[1].enabled);
  EXPECT_TRUE(menu.items[2].subMenu->items[0].checked);
  EXPECT_FALSE(menu.items[3].checked);  // only the first item of a value
  // A greyed item cannot be chosen.
  EXPECT_FALSE(backend.ChoosePopupItem({1}));
}

TEST_F(MenuStand, AnchorPointsOffsetsAlignmentsAndThePointer) {
  Pooled(530, "Place", {{"Here", 1}});
  // Away from the screen's corner: the backdrop's window frame is the screen's, the menu's anchor
  // is the client area's.
  ASSERT_EQ(main->Window()->SetPosition(200, 150, 0), kStatusOk);
  int clientX = 0, clientY = 0;
  ASSERT_TRUE(backend.GetClientOrigin(main->Window()->GetHandle(), clientX, clientY));
  // With an origin of 0, 0 screen and client coordinates would be the same, and a missing
  // conversion would go unnoticed.
  ASSERT_TRUE(clientX != 0 || clientY != 0);
  auto* parent = new CWidget();
  auto* widget = new CWidget();
  auto* top = dynamic_cast<CWidget*>(main->Window()->GetRootWidget());
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->AddChild(parent, 0), kStatusOk);
  ASSERT_EQ(parent->SetPosition(40, 30, 0), kStatusOk);
  ASSERT_EQ(parent->SetSize(300, 200, 0), kStatusOk);
  ASSERT_EQ(parent->AddChild(widget, 0), kStatusOk);
  ASSERT_EQ(widget->SetPosition(10, 20, 0), kStatusOk);
  ASSERT_EQ(widget->SetSize(60, 40, 0), kStatusOk);
  // The widget lies at 50, 50 to 110, 90 of the window.
  const int points[9][2] = {{50, 50},  {80, 50}, {110, 50}, {50, 70}, {80, 70},
                            {110, 70}, {50, 90}, {80, 90},  {110, 90}};
  // The placement counts row by row: the remainder by 3 picks left, middle or right, and the
  // quotient picks top, middle or bottom. Placement 5 is right and middle, 110, 70, and with the
  // offsets the point becomes 115, 67.
  for (uint32_t placement = 0; placement < 9; ++placement) {
    CKV3MenuInfo request;
    request.anchor = widget;
    request.placement = placement;
    request.xOffset = 5;
    request.yOffset = -3;
    // Runs through the alignments 0 to 3 in turn, so all four are met within the nine placements.
    request.alignment = placement % 4;
    ShowList(530, &owner, &request);
    const plat::PopupAnchor& anchor = backend.ShownMenus().back().anchor;
    int x = 0, y = 0;
    plat::PopupAnchorPoint(anchor, x, y);
    EXPECT_EQ(x, points[placement][0] + 5) << placement;
    EXPECT_EQ(y, points[placement][1] - 3) << placement;
    EXPECT_EQ(anchor.alignment, placement % 4);
    EXPECT_FALSE(anchor.atPointer);
  }
  // With neither an anchor widget nor a point set, the menu opens at the pointer.
  CKV3MenuInfo atPointer;
  ShowList(530, &owner, &atPointer);
  EXPECT_TRUE(backend.ShownMenus().back().anchor.atPointer);
  CKV3MenuInfo atPoint;
  // A point given without a widget is in screen coordinates. The anchor holds client coordinates,
  // which is why the checks below take the client origin off 120 and 140.
  atPoint.x = 120;
  atPoint.y = 140;
  atPoint.alignment = 9;  // past the four: the last
  ShowList(530, &owner, &atPoint);
  int originX = 0, originY = 0;
  ASSERT_TRUE(backend.GetClientOrigin(main->Window()->GetHandle(), originX, originY));
  const plat::PopupAnchor& anchor = backend.ShownMenus().back().anchor;
  EXPECT_EQ(anchor.rect.x, 120 - originX);
  EXPECT_EQ(anchor.rect.y, 140 - originY);
  EXPECT_EQ(anchor.alignment, 3u);
}

TEST_F(MenuStand, AChoiceGoesToTheOwnerThenRunsAsACommandAndFreesTheRecords) {
  Pooled(540, "Edit", {{"Undo", kUndo}, {"Redo", kRedo}, {"Other", 77}});
  struct Case {
    int position;
    int64_t ownerAnswer;
    bool commandRuns;
    gCStatus status;
  };
  const Case cases[] = {
      {0, 0, true, kStatusOk},        // the owner lets the manager act
      {0, 2, false, kStatusHandled},  // the owner took it
      {1, 16, false, 16},             // the owner failed: reported, nothing runs
      {2, 0, false, kStatusOk},       // neither a command nor a list of the manager's
  };
  // Without these answers both entries would be greyed, and the backend would refuse to choose
  // them.
  engine.answers[0xFF00107F] = 1;  // undo and redo are offered
  engine.answers[0xFF001080] = 1;
  for (const Case& c : cases) {
    owner.answer = c.ownerAnswer;
    menuHost.commands.clear();
    CKV3MenuInfo request;
    // The custom data can be read back through GetMenuEntry while the menu is up, and must be gone
    // once the choice is dealt with, whatever the owner answered.
    ASSERT_EQ(request.customData.Add(CKV3MenuCustomData(kLayerMenuEntry, 4)), kStatusOk);
    ShowList(540, &owner, &request);
    ASSERT_NE(menus->GetMenuEntry(kLayerMenuEntry), nullptr);
    EXPECT_GT(menus->RecordCount(), 0u);
    const size_t reports = Reports();
    EXPECT_EQ(Choose({c.position}), c.status);
    EXPECT_EQ(menus->RecordCount(), 0u);
    EXPECT_EQ(menus->GetMenuEntry(kLayerMenuEntry), nullptr);
    EXPECT_EQ(!menuHost.commands.empty(), c.commandRuns);
    // kStatusHandled is not a failure, so of the four cases only the owner's 16 may add a box.
    EXPECT_EQ(Reports() > reports, c.status != kStatusOk && c.status != kStatusHandled);
  }
  EXPECT_EQ(owner.choices.size(), std::size(cases));
  // BeforeCommand is called for each of the four choices, even for those where no command runs
  // afterwards.
  EXPECT_EQ(menuHost.before.size(), std::size(cases));
  // A choice of a menu whose records went finds none: 6, reported.
  ShowList(540, &owner);
  // Built while the menu is up, because its token is needed. The choice below then frees the
  // records, and the same token no longer leads to any.
  plat::Message stale{main->Window()->GetHandle(), plat::msg::MenuCommand, 0,
                      static_cast<int64_t>(Shown().token), nullptr};
  owner.answer = 2;
  EXPECT_EQ(Choose({1}), kStatusHandled);
  EXPECT_EQ(menus->HandleMenuMessage(stale), kStatusBadParameter);
}

TEST_F(MenuStand, AnOwnerDeletedWhileItsMenuIsUpIsForgotten) {
  class LeavingOwner final : public CKV3UIBaseObject {
   public:
    // Had this owner been asked, its 2 would have stopped the command, so the command running
    // below proves that it was not reached.
    int64_t HandleMessage(uint32_t, uint64_t, uint64_t, int32_t) override { return 2; }
  };
  Pooled(550, "Edit", {{"Undo", kUndo}});
  engine.answers[0xFF00107F] = 1;
  auto* leaving = new LeavingOwner();
  ShowList(550, leaving);
  delete leaving;  // the host tells the manager, as the UI manager does
  // Handled as a choice without owner: the command runs, the owner is not reached.
  EXPECT_EQ(Choose({0}), kStatusOk);
  EXPECT_EQ(menuHost.commands, std::vector<uint32_t>{kUndo});
  // The call to BeforeCommand belongs to the owner's step, so without an owner it does not happen
  // either.
  EXPECT_TRUE(menuHost.before.empty());
}

TEST_F(MenuStand, RecentFilesOpenFromAllHundredValuesAndAMissingOneIsDropped) {
  const std::string present = root + "/painting.ptg";
  // The file must really be on the disk, since a recent file that is missing is dropped and not
  // opened.
  std::ofstream(present) << "x";
  std::vector<std::string> names;
  for (int i = 0; i < 15; ++i) names.push_back("file " + std::to_string(i));
  menuHost.dynamic[100011] = names;
  engine.recent[14] = present;  // the fifteenth file
  engine.recent[3] = root + "/gone.ptg";
  // "Clear" is the only fixed row and comes first, so the file with index i is shown at position i
  // + 1.
  Pooled(100011, "Recent", {{"Clear Recent File list", 0xB2DFA04Au}});
  owner.answer = 0;
  ShowList(100011, &owner);
  ASSERT_EQ(Shown().items.size(), 16u);
  EXPECT_TRUE(Shown().items[0].enabled);  // "Clear" stays: there are files
  // Position 15 holds the value 282, and 282 - 268 gives index 14, the file written above.
  EXPECT_EQ(Choose({15}), kStatusOk);     // value 268 + 14
  EXPECT_EQ(menuHost.opened, std::vector<std::string>{present});
  // A file that is gone: error 16 with its text, and the UI drops it.
  ShowList(100011, &owner);
  // Position 4 holds the value 271 and so index 3, whose path has no file behind it. The missing
  // file is an error for the user, but the choice itself still ends with kStatusOk.
  EXPECT_EQ(Choose({4}), kStatusOk);  // value 268 + 3
  ASSERT_FALSE(menuHost.errors.empty());
  EXPECT_EQ(menuHost.errors.back().first, kStatusReadWrite);
  EXPECT_EQ(menuHost.errors.back().second, "The file is gone.");
  EXPECT_EQ(ui.dropped, std::vector<std::string>{root + "/gone.ptg"});
  EXPECT_EQ(menuHost.opened.size(), 1u);
  // Values past 367 run as commands; no files grey "Clear".
  EXPECT_EQ(menus->OnMenuCommand(100011, 268 + 100, nullptr), kStatusOk);
  EXPECT_EQ(menuHost.commands.back(), 268u + 100u);
  menuHost.dynamic[100011].clear();
  // The pooled list is cut back to "Clear" from its end, so that no file rows from an earlier
  // showing remain and only the empty dynamic list counts.
  CTextList* list = CTextList::Get(100011, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  while (list->Count() > 1) ASSERT_EQ(list->RemoveEntry(list->Count() - 1), kStatusOk);
  ShowList(100011, &owner);
  ASSERT_EQ(Shown().items.size(), 1u);
  EXPECT_FALSE(Shown().items[0].enabled);
}

TEST_F(MenuStand, LayerModeMenusFillTheirPlaceholderCheckTheModeAndRunTheCommand) {
  struct Case {
    uint32_t menu;
    size_t items;  // separators included
    uint32_t first;
  };
  // Each row gives a menu, the number of items its placeholder grows into, and the mode behind the
  // first item.
  const Case cases[] = {{100014, 35, 3000000169u},
                        {100015, 27, 3000000178u},
                        {100016, 3, 3000000197u},
                        {100017, 33, 3000000196u},
                        {100018, 31, 3000000195u}};
  // 3000000176 is too large for an int32 and is stored as -1294967120. The 32 bits are the same,
  // so the mode is found again when they are read as unsigned.
  engine.answers[kMsgBlendMode] = static_cast<int>(3000000176u);
  engine.answers[kMsgBumpBlend] = static_cast<int>(3000000198u);
  for (const Case& c : cases) {
    Pooled(c.menu, "Modes" + std::to_string(c.menu), {{"placeholder", 1}});
    CKV3MenuInfo request;
    // Names layer 2 as the one the menu is about. Every layer question noted below must carry this
    // index, and so must the command that follows.
    ASSERT_EQ(request.customData.Add(CKV3MenuCustomData(kLayerMenuEntry, 2)), kStatusOk);
    engine.layersAsked.clear();
    ShowList(c.menu, &owner, &request);
    const PopupMenu& menu = Shown();
    ASSERT_EQ(menu.items.size(), c.items) << c.menu;
    size_t checkedCount = 0;
    for (const PopupMenuItem& item : menu.items) checkedCount += item.checked ? 1 : 0;
    EXPECT_EQ(checkedCount, 1u) << c.menu;
    EXPECT_FALSE(engine.layersAsked.empty());
    for (int32_t layer : engine.layersAsked) EXPECT_EQ(layer, 2);
    // The first entry's choice runs the layer's mode command, then the window draws again.
    owner.answer = 0;
    const int refreshes = menuHost.refreshes;
    EXPECT_EQ(Choose({0}), kStatusOk);
    // Menu 100016 runs a command of its own; the other four share one.
    EXPECT_EQ(menuHost.commands.back(), c.menu == 100016 ? 0xB2DFA188u : 0xB2DFA187u);
    EXPECT_EQ(menuHost.modeCommand.layerIndex, 2u);
    EXPECT_EQ(menuHost.modeCommand.UInt(), c.first);
    EXPECT_EQ(menuHost.refreshes, refreshes + 1);
  }
  // A list of its own is shown unchanged, the current mode checked.
  CTextList* mine = CTextList::Get(100015, nullptr, nullptr, nullptr);
  ASSERT_NE(mine, nullptr);
  // Only a lone placeholder is replaced by the full set of modes. With these two real entries in
  // its place, the list is shown as it stands.
  ASSERT_EQ(mine->Clear(), kStatusOk);
  ASSERT_EQ(mine->AddEntry(Text("Normal"), 3000000178u), kStatusOk);
  ASSERT_EQ(mine->AddEntry(Text("Multiply"), 3000000176u), kStatusOk);
  ShowList(100015, &owner);
  ASSERT_EQ(Shown().items.size(), 2u);
  EXPECT_FALSE(Shown().items[0].checked);
  EXPECT_TRUE(Shown().items[1].checked);
}

// One row of the tables: the menu, the entry, the answers given, and the state expected.
struct StateRow {
  uint32_t menu, value;
  // Pairs of a question's id and the engine's answer; questions not listed stay unanswered.
  std::vector<std::pair<uint32_t, int32_t>> engineAnswers;
  bool expected;
};

TEST_F(MenuStand, CheckedRowsFollowTheRecordedAnswers) {
  // Several rows come in pairs that give the same answer to two entries of one menu: 4903 checks
  // 0xB2DFA078 and must leave 0xB2DFA079 unchecked. The last row shows that an entry's value alone
  // is not enough, as the menu has to match too.
  const StateRow rows[] = {
      {10056, 0xB2DFA069, {{kMsgLockedFlag, 1}}, true},
      {10056, 0xB2DFA06A, {{kMsgPaintLock, 1}}, true},
      {10056, 0xB2DFA06B, {{kMsgPositionLock, 0}}, false},
      {10056, 0xB2DFA06C, {{kMsgLockAll, 1}}, true},
      {10057, 0xB2DFA068, {{kMsgLayerVisibility, 1}}, true},
      {100030, 0xB2DFA068, {{kMsgLayerVisibility, 0}}, false},
      {100005, 0xB2DFA078, {{0xFF000036, 4903}}, true},
      {100005, 0xB2DFA079, {{0xFF000036, 4903}}, false},
      {100008, 0xB2DFA0F4, {{0xFF00002A, 1}}, true},
      {100020, 0xB2DFA0F5, {{0xFF000029, 0}}, false},
      {100008, 0xB2DFA0FA, {{0xFF00002D, 3}}, true},
      {100008, 0xB2DFA0FB, {{0xFF00002D, 3}}, false},
      {100020, 0xB2DFA0FE, {{0xFF00002D, 2}}, true},
      {100009, 0xB2DFA0CD, {{0xFF001134, 1}}, true},
      {100050, 0xB2DFA150, {{0xFF00116A, 1}}, true},
      {100050, 0xB2DFA158, {{0xFF001170, 0}}, false},
      {100050, 0xB2DFA159, {{0xFF00116F, 1}}, true},
      {100050, 0xB2DFA151, {{0xFF00116B, 4}}, true},
      {100050, 0xB2DFA152, {{0xFF00116B, 4}}, false},
      {100070, 0xB2DFA16B, {{0xFF0011AE, 1}}, true},
      {100070, 0xB2DFA16C, {{0xFF0011B2, 1}}, true},
      {12345, 0xB2DFA194, {{engine_msg::kLighting, 1}}, true},
      {12345, 0xB2DFA069, {{kMsgLockedFlag, 1}}, false},  // a pair not listed
  };
  for (const StateRow& row : rows) {
    // Answers from the row before must not leak into this one.
    engine.answers.clear();
    for (const auto& [query, answer] : row.engineAnswers) engine.answers[query] = answer;
    engine.asked.clear();
    EXPECT_EQ(menus->IsEntryChecked(row.menu, row.value), row.expected)
        << row.menu << " " << std::hex << row.value;
  }
  // The UI manager's answer, the picker modes, the panes and the other subsystems' rows.
  ui.answers[0xFF001110] = 1;
  EXPECT_TRUE(menus->IsEntryChecked(100022, 0xB2DFA0DA));
  menuHost.SetPickerMode(PickerModeSlot::kShared, 0);  // the default host keeps no change
  // The mode is read back and not assumed, so the test holds whatever the host's default is: the
  // entry at that offset is checked and the next one is not.
  const uint32_t mode = menuHost.GetPickerMode(PickerModeSlot::kShared);
  EXPECT_TRUE(menus->IsEntryChecked(100024, 0xB2DFA0C4 + mode));
  EXPECT_FALSE(menus->IsEntryChecked(100024, 0xB2DFA0C4 + mode + 1));
  // A pane that exists, its tree visible, but closed is no shown panel; the host says which are.
  FakePanelPane pane(menuHost, 119001);
  menuHost.paneRoots[119001] = &pane;
  EXPECT_FALSE(menus->IsEntryChecked(100003, 0xB2DFA0B1));
  menuHost.shownPanes.insert(119001);
  EXPECT_TRUE(menus->IsEntryChecked(100003, 0xB2DFA0B1));
  EXPECT_TRUE(menus->IsEntryChecked(100039, 0xB2DFA0B1));
  EXPECT_FALSE(menus->IsEntryChecked(100003, 0xB2DFA0AC));  // pane 122000 does not exist
  EXPECT_FALSE(menus->IsEntryChecked(100042, 0xB2DFA13C));
  // The current tool's modifier lists: (list + 1) << 16 | (entry + 1).
  CFillTool tool;
  const ToolModifier wheel[] = {{1, 0.0f}, {2, 0.5f}};
  // In the values below, 2 << 16 | 2 means list 1, entry 1, the second of the two given here. 2 <<
  // 16 | 3 would be a third entry, and 9 << 16 | 1 would need a list 8.
  ASSERT_EQ(tool.SetModifierList(1, wheel, 2), kStatusOk);
  EXPECT_FALSE(menus->IsEntryChecked(3000000163u, 2u << 16 | 2u));  // no current tool
  engine.tool = &tool;
  EXPECT_FALSE(menus->IsEntryChecked(3000000163u, 2u << 16 | 1u));
  EXPECT_TRUE(menus->IsEntryChecked(3000000163u, 2u << 16 | 2u));
  EXPECT_FALSE(menus->IsEntryChecked(3000000163u, 2u << 16 | 3u));  // past the list
  EXPECT_FALSE(menus->IsEntryChecked(3000000163u, 9u << 16 | 1u));  // no such list
  // The tool lives only in this test while the engine double keeps a bare pointer to it, so the
  // pointer is cleared once it has served.
  engine.tool = nullptr;
  // The first pair was unchecked a few lines above; now that the host names it, the same question
  // gives true.
  menuHost.hostChecked = {{100042, 0xB2DFA13C}, {0xB2DFA124, 0xB2DFA125}};
  EXPECT_TRUE(menus->IsEntryChecked(100042, 0xB2DFA13C));
  EXPECT_TRUE(menus->IsEntryChecked(0xB2DFA124, 0xB2DFA125));
}

TEST_F(MenuStand, GreyedRowsFollowTheRecordedAnswers) {
  // Here expected means greyed. In menu 10056 a set paint lock greys 0xB2DFA069 but not
  // 0xB2DFA06A, the entry that shows this very lock, so it can still be chosen. Where a row gives
  // several answers, they count together: with kMsgCanDelete at 1, 0xB2DFA055 is still greyed when
  // there is just one layer.
  const StateRow rows[] = {
      {100001, kUndo, {{0xFF00107F, 0}}, true},
      {100001, kUndo, {{0xFF00107F, 1}}, false},
      {100001, kRedo, {{0xFF001080, 0}}, true},
      {100001, 0xB2DFA0A1, {{kMsgCanPaste, 1}}, false},
      {100001, 0xB2DFA119, {{0xFF00111E, 0}}, true},
      {100006, 0xB2DFA055, {{kMsgLayerCount, 1}, {kMsgCanDelete, 1}}, true},
      {100006, 0xB2DFA055, {{kMsgLayerCount, 3}, {kMsgCanDelete, 1}}, false},
      {100030, 0xB2DFA055, {{kMsgLayerCount, 3}, {kMsgCanDelete, 0}}, true},
      {10057, 0xB2DFA056, {{kMsgLayerCanClear, 0}}, true},
      {10058, 0xB2DFA05A, {{kMsgPositionLock, 1}}, true},
      {100006, 0xB2DFA05C, {{kMsgLayerIsEmpty, 1}}, true},
      {100006, 0xB2DFA05E, {{kMsgLayerCount, 1}}, true},
      {100006, 0xB2DFA05F, {{kMsgPaintLock, 1}}, true},
      {100006, 0xB2DFA207, {}, false},
      {10056, 0xB2DFA069, {{kMsgPaintLock, 1}}, true},
      {10056, 0xB2DFA06A, {{kMsgPaintLock, 1}}, false},
      {10056, 0xB2DFA06B, {{kMsgLockAll, 1}}, true},
      {100008, 0xB2DFA0F4, {{0xFF00002B, 0}}, true},
      {100020, 0xB2DFA209, {{0xFF00002B, 1}}, false},
      {100008, 0xB2DFA0F9, {{0xFF00002B, 1}, {0xFF00002D, 3}}, false},
      {100008, 0xB2DFA0F9, {{0xFF00002B, 1}, {0xFF00002D, 0}}, true},
      {100007, 0xB2DFA103, {}, true},
      {100050, 0xB2DFA151, {{0xFF00116A, 0}}, true},
      {100050, 0xB2DFA157, {{0xFF00116A, 1}, {0xFF00116C, 2}, {0xFF00116B, 4}}, true},
      {100050, 0xB2DFA157, {{0xFF00116A, 1}, {0xFF00116C, 2}, {0xFF00116B, 1}}, false},
      {100019, 0xB2DFA10C, {}, true},                // no current tool
      {12345, kUndo, {{0xFF00107F, 0}}, false},      // a menu not named
      {0xFFFFFFFF, kUndo, {{0xFF00107F, 0}}, true},  // all ones: every group
  };
  for (const StateRow& row : rows) {
    engine.answers.clear();
    for (const auto& [query, answer] : row.engineAnswers) engine.answers[query] = answer;
    EXPECT_EQ(menus->IsEntryDisabled(row.menu, row.value), row.expected)
        << row.menu << " " << std::hex << row.value;
  }
  // Merge down and close group read the layers' records.
  engine.answers.clear();
  CKV3MenuInfo request;
  // The menu shown next is about layer 3, and its records stay while it is up, so the questions
  // below concern layer 3 and its neighbours.
  ASSERT_EQ(request.customData.Add(CKV3MenuCustomData(kLayerMenuEntry, 3)), kStatusOk);
  Pooled(560, "Layer", {{"x", 1}});
  ShowList(560, &owner, &request);
  engine.groups[2] = {1, -1};  // the layer below is a group marker
  EXPECT_TRUE(menus->IsEntryDisabled(100006, 0xB2DFA05D));
  // With type 0 below it, layer 3 has an ordinary layer to merge into, and the entry is offered.
  engine.groups[2] = {0, -1};
  EXPECT_FALSE(menus->IsEntryDisabled(100006, 0xB2DFA05D));
  // Layer 3 now names layer 1 as its header, and layer 1 gets type 1, a group marker. A header of
  // -1, as set further down, means that the layer is in no group.
  engine.groups[3] = {0, 1};
  engine.groups[1] = {1, -1};
  EXPECT_FALSE(menus->IsEntryDisabled(100006, 0xB2DFA061));  // inside an open group
  engine.groups[3] = {0, -1};
  EXPECT_TRUE(menus->IsEntryDisabled(100006, 0xB2DFA061));
  // The UI manager's stencil count, and rows the other subsystems answer.
  ui.answers[0xFF0010A6] = 2;
  EXPECT_FALSE(menus->IsEntryDisabled(100007, 0xB2DFA104));
  EXPECT_FALSE(menus->IsEntryDisabled(100036, 0xB2DFA04E));
  menuHost.hostDisabled = {{100036, 0xB2DFA04E}, {100051, 0xB2DFA15C}};
  EXPECT_TRUE(menus->IsEntryDisabled(100036, 0xB2DFA04E));
  EXPECT_TRUE(menus->IsEntryDisabled(100051, 0xB2DFA15C));
  // Asks by the command's value alone, without a menu, and must still find the row that the host
  // greys under menu 100051.
  EXPECT_TRUE(menus->IsCommandGreyed(0xB2DFA15C));
}

TEST_F(MenuStand, TheSettingsRecordHoldsTheFlag) {
  gCMemFile stream;
  // The first argument stands for the sender and must not be zero; the second carries the address
  // of the stream to write to.
  EXPECT_EQ(menus->HandleMessage(0xFF001106u, 1, reinterpret_cast<uintptr_t>(&stream), 0), 0);
  const int64_t size = stream.GetSize();
  ASSERT_GE(size, 12);  // the header, then the 4-byte value
  const unsigned char* bytes = stream.GetData();
  // The record's id is stored with its lowest byte first. The top byte is made unsigned before the
  // shift, because a value of 0x80 or more would not fit a signed int.
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24,
            kMenuSettingsRecord);
  // The flag takes the last four bytes, so it is found from the end without knowing how long the
  // header is. It is 1 in a fresh manager.
  const unsigned char* value = bytes + size - 4;
  EXPECT_EQ(value[0] | value[1] << 8 | value[2] << 16 | value[3] << 24, 1);
  menus->settingsFlag = 0;
  gCMemFile off;
  EXPECT_EQ(menus->HandleMessage(0xFF001106u, 1, reinterpret_cast<uintptr_t>(&off), 0), 0);
  // Turning the flag off changes the value and not the length of the record.
  ASSERT_EQ(off.GetSize(), size);
  EXPECT_EQ(off.GetData()[size - 4], 0);
  // Without a sender nothing is written.
  gCMemFile none;
  EXPECT_EQ(menus->HandleMessage(0xFF001106u, 0, reinterpret_cast<uintptr_t>(&none), 0), 0);
  EXPECT_EQ(none.GetSize(), 0);
}

// A filter's entry runs it on the current layer in the registry's own record: the chosen value
// is the serial, the selection's answer its flag; without a current layer nothing runs.
TEST_F(MenuStand, AFilterEntryRunsThatFilterOnTheCurrentLayer) {
  struct Case {
    int32_t layer;
    int32_t selection;
    uint32_t list;
    uint32_t value;
    bool runs;
  };
  // Layer 0 and serial 0 are valid and must run; only a negative layer means that there is no
  // current one. The lists reach from 0x17000000 up to 0x17100000.
  const Case cases[] = {
      {2, 1, 0x17000000u, 7, true},
      {0, 0, 0x17000003u, 0, true},
      {5, 0, 0x17100000u, 41, true},
      {-1, 1, 0x17000000u, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    engine.runs.clear();
    engine.answers[menu_rows::kMsgCurrentLayer] = c.layer;
    engine.answers[0xFF00111Eu] = c.selection;
    // The status is kStatusOk even when no filter runs, so only the engine's notes tell the cases
    // apart.
    EXPECT_EQ(menus->OnMenuCommand(c.list, c.value, nullptr), kStatusOk);
    if (!c.runs) {
      EXPECT_TRUE(engine.runs.empty());
      continue;
    }
    ASSERT_EQ(engine.runs.size(), 1u);
    EXPECT_EQ(engine.runs[0].layerIndex, c.layer);
    EXPECT_EQ(engine.runs[0].serial, static_cast<int32_t>(c.value));
    EXPECT_EQ(engine.runs[0].selectionFlag, c.selection);
  }
  // Past the filter lists a value is not a filter.
  engine.runs.clear();
  // A current layer is given, so the list's id, one past 0x17100000, is the only reason why
  // nothing runs.
  engine.answers[menu_rows::kMsgCurrentLayer] = 1;
  EXPECT_EQ(menus->OnMenuCommand(0x17100001u, 3, nullptr), kStatusOk);
  EXPECT_TRUE(engine.runs.empty());
}

}  // namespace menutest
