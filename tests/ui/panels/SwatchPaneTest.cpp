// The swatch panel over the real swatch manager in a temporary data folder: both layouts built
// from the manager's lists, the click rules, the context menu's entries, renaming in place, the
// unnamed placeholder and the manager's notices while the panel is hidden.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Input.h"
#include "platform/PopupMenu.h"
#include "support/ScopedEnvironment.h"
#include "tests/ui/panels/ShownMenu.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3SwatchPane.h"
#include "ui/panels/SwatchPaneIds.h"
#include "ui/panels/SwatchToolboxPins.h"
#include "ui/panes/DialogTestSupport.h"

namespace swatchpanetest {
namespace {

namespace sw = swatch_pane_ids;

uint64_t Sp(const void* p) { return reinterpret_cast<uint64_t>(p); }

// The UI manager's part: the display mode, and every notice handed on to the panel.
class SwatchRelay : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == sw::kMsgDisplayMode && flag == 0 && b != 0) {
      *reinterpret_cast<uint32_t*>(b) = mode;
      return 0;
    }
    heard.push_back(id);
    return pane != nullptr ? pane->HandleMessage(id, a, b, flag) : 0;
  }
  uint32_t mode = 0;  // as a new user starts: names hidden
  gCCmdTarget* pane = nullptr;
  std::vector<uint32_t> heard;
};

class SwatchEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == sw::kMsgFirstRgb && b != 0) {
      const auto* rgb = reinterpret_cast<const float*>(b);
      colours.push_back({rgb[0], rgb[1], rgb[2]});
    }
    return 0;
  }
  std::vector<std::vector<float>> colours;
};

class SwatchHost : public dialogtest::DialogHost {
 public:
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    commands.push_back(id);
    if (id == sw::kCmdLocalCopy && parameters != nullptr)
      copied.push_back(static_cast<const CKV3SwatchInfo*>(parameters)->colour);
    return DialogHost::HandleCommand(id, parameters, sender);
  }
  std::vector<uint32_t> commands;
  std::vector<uint32_t> copied;
};

class RecordingPins : public SwatchToolboxPins {
 public:
  bool IsSwatchPinned(uint32_t id) override {
    for (uint32_t p : pinned)
      if (p == id) return true;
    return false;
  }
  void PinSwatch(uint32_t id) override { pinned.push_back(id); }
  void UnpinSwatch(uint32_t id) override { std::erase(pinned, id); }
  std::vector<uint32_t> pinned;
};

class SwatchWorld : public dialogtest::DialogWorld {
 public:
  void SetUp() override {
    DialogWorld::SetUp();
    SetUiHost(&host_);
    SetUICommandTarget(&relay_);
    SetEngineCommandTarget(&engine_);
    ASSERT_EQ(locations_.Init(), kStatusOk);
    GetUiDataManagers().SetFileLocations(&locations_);
    GetUiDataManagers().SetMenus(&menus_);
    manager_ = std::make_unique<CKV3SwatchManager>();
    // The library's folder texts are not in the packed strings: the lists work without it.
    (void)manager_->Init();
    GetUiDataManagers().SetSwatches(manager_.get());
    // The program's own global swatches are not this test's.
    ASSERT_EQ(manager_->RemoveSwatchInfo(0, 0, 0), kStatusOk);
    ASSERT_EQ(manager_->RemoveSwatchInfo(0, 1, 0), kStatusOk);
  }
  void TearDown() override {
    Drop();
    SetSwatchToolboxPins(nullptr);
    GetUiDataManagers().SetSwatches(nullptr);
    manager_.reset();
    GetUiDataManagers().SetFileLocations(nullptr);
    GetUiDataManagers().SetMenus(nullptr);
    DialogWorld::TearDown();
  }
  void Drop() {
    relay_.pane = nullptr;
    pane_.reset();
  }
  uint32_t Add(uint32_t list, uint32_t colour, const char16_t* name, uint32_t notify = 0) {
    uint32_t id = 0;
    EXPECT_EQ(manager_->AddSwatchInfo(list, colour, gCString(name), notify, &id), kStatusOk);
    return id;
  }
  CKV3SwatchPane* Open() {
    Drop();
    pane_ = Make<CKV3SwatchPane>();
    EXPECT_TRUE(pane_);
    if (!pane_) return nullptr;
    relay_.pane = pane_.get();
    EXPECT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
    return pane_.get();
  }
  CKV2Control* Item(uint32_t id) { return pane_->FindSwatchItem(id); }
  static std::u16string NameOf(CKV2Control* item) {
    auto* name = dynamic_cast<CTxWidget*>(item->GetWidget()->FindChildById(sw::kName));
    gCString text;
    if (name != nullptr) name->GetText(text);
    return text.Text();
  }
  static uint32_t ChipOf(CKV2Control* item) {
    auto* chip = dynamic_cast<CCoWidget*>(item->GetWidget()->FindChildById(sw::kChip));
    uint32_t colour = 0xDEADu;
    if (chip != nullptr) (void)chip->GetColour(colour);
    return colour & 0xFFFFFFu;
  }
  int64_t ClickWith(CKV2Control* item, uint32_t key) {
    if (key != 0) backend_.InjectKey(key, true);
    const int64_t r = pane_->OnControlChanged(item, 0);
    if (key != 0) backend_.InjectKey(key, false);
    return r;
  }

  ScopedTempFolder temp_;
  ScopedEnvVar data_{"XDG_DATA_HOME", temp_.Path() + "/data"};
  SwatchHost host_;
  SwatchRelay relay_;
  SwatchEngine engine_;
  // The shown menu's labels, with whether each is greyed and whether it is checked.
  using ShownEntry = menutest::ShownEntry;
  std::vector<ShownEntry> Shown() { return menutest::ShownEntries(menus_); }
  CKV3FileLocationManager locations_;
  CKV3MenuManager menus_;
  std::unique_ptr<CKV3SwatchManager> manager_;
  std::unique_ptr<CKV3SwatchPane> pane_;
};

TEST_F(SwatchWorld, NamedRowsFollowTheManagersListsGlobalFirst) {
  const uint32_t red = Add(0, 0xC02020u, u"Red");
  const uint32_t unnamed = Add(0, 0x20C020u, u"%%");
  const uint32_t sky = Add(0, 0x2040C0u, u"Sky");
  const uint32_t wall = Add(1, 0x808080u, u"Wall");
  relay_.mode = 1;
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(pane_->Items(0).Count(), 3);
  ASSERT_EQ(pane_->Items(1).Count(), 1);
  ASSERT_EQ(pane_->Sections().Count(), 2);
  CWidget* global = pane_->Sections().GetAtChecked(0);
  CWidget* local = pane_->Sections().GetAtChecked(1);
  EXPECT_EQ(global->GetUserData(1), 0u);
  EXPECT_EQ(global->FindChildById(sw::kSectionHeader), nullptr) << "the global list has no header";
  ASSERT_NE(local->FindChildById(sw::kSectionHeader), nullptr);
  EXPECT_EQ(local->GetPosition().y, global->GetContentBounds().bottom + 1);
  const struct {
    uint32_t id;
    int32_t y;
    std::u16string name;
    uint32_t chip;
  } rows[] = {{red, 1, u"Red", 0xC02020u},
              {unnamed, 32, u"Unnamed", 0x20C020u},
              {sky, 63, u"Sky", 0x2040C0u}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    CKV2Control* item = Item(r.id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetWidget()->GetPosition().y, r.y);
    EXPECT_EQ(item->GetWidget()->GetHeight(), 30);
    EXPECT_EQ(NameOf(item), r.name);
    EXPECT_EQ(ChipOf(item), r.chip);
  }
  EXPECT_EQ(Item(unnamed)->GetWidget()->FindChildById(sw::kName)->GetOpacity(), 80u);
  EXPECT_EQ(Item(red)->GetWidget()->FindChildById(sw::kName)->GetOpacity(), 170u);
  // The add item closes each list.
  auto* add = dynamic_cast<CKV2Control*>(global->GetAttachment(0));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->GetWidget()->GetPosition().y, 94);
  EXPECT_NE(Item(wall), nullptr);
}

TEST_F(SwatchWorld, WithoutNamesTheSwatchesAreAGridOfEightChips) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < 9; ++i) ids.push_back(Add(0, 0x100000u * i, u"chip"));
  relay_.mode = 0;
  ASSERT_NE(Open(), nullptr);
  const struct {
    size_t index;
    int32_t x, y;
  } cells[] = {{0, 4, 4}, {1, 26, 4}, {7, 158, 4}, {8, 4, 26}};
  for (const auto& c : cells) {
    SCOPED_TRACE(c.index);
    CWidget* w = Item(ids[c.index])->GetWidget();
    EXPECT_EQ(w->GetPosition().x, c.x);
    EXPECT_EQ(w->GetPosition().y, c.y);
    EXPECT_EQ(w->GetWidth(), 22);
    EXPECT_EQ(w->GetHeight(), 22);
    EXPECT_FALSE(w->FindChildById(sw::kName)->IsVisible());
    EXPECT_EQ(std::u16string(Item(ids[c.index])->GetLabel().Text()), u"chip") << "the tool tip";
  }
  // The display mode's change arrives as a write and rebuilds the rows with names.
  relay_.mode = 1;
  uint32_t mode = 1;
  (void)pane_->HandleMessage(sw::kMsgDisplayMode, 0, Sp(&mode), 1);
  EXPECT_EQ(Item(ids[8])->GetWidget()->GetPosition().y, 1 + 8 * 31);
  EXPECT_TRUE(Item(ids[8])->GetWidget()->FindChildById(sw::kName)->IsVisible());
}

TEST_F(SwatchWorld, ClicksPickRemoveOrCopyBySwatchAndKey) {
  const uint32_t red = Add(0, 0xFF8000u, u"Orange");
  const uint32_t none = Add(0, 0xFFFFFFu, u"Empty");
  const uint32_t local = Add(1, 0x0000FFu, u"Blue");
  ASSERT_NE(Open(), nullptr);
  // A plain click makes the colour current.
  EXPECT_EQ(ClickWith(Item(red), 0), 2);
  ASSERT_EQ(engine_.colours.size(), 1u);
  EXPECT_FLOAT_EQ(engine_.colours[0][0], 1.0f);
  EXPECT_FLOAT_EQ(engine_.colours[0][1], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(engine_.colours[0][2], 0.0f);
  // A swatch without a colour does nothing.
  EXPECT_EQ(ClickWith(Item(none), 0), 0);
  EXPECT_EQ(engine_.colours.size(), 1u);
  // Ctrl copies a global swatch into the painting's list; a local one has no copy.
  EXPECT_EQ(ClickWith(Item(red), plat::vk::Control), 2);
  EXPECT_EQ(host_.copied, (std::vector<uint32_t>{0xFF8000u}));
  EXPECT_EQ(ClickWith(Item(local), plat::vk::Control), 2);
  EXPECT_EQ(host_.copied.size(), 1u);
  // Alt removes it from the manager, whose notice takes the item away.
  EXPECT_EQ(ClickWith(Item(red), plat::vk::Menu), 2);
  EXPECT_EQ(manager_->GetSwatchInfo(red), nullptr);
  EXPECT_EQ(Item(red), nullptr);
  EXPECT_EQ(pane_->Items(0).Count(), 1);
}

TEST_F(SwatchWorld, TheAddItemsAndTheHeaderButtonAddTheCurrentColour) {
  (void)Add(0, 0x123456u, u"One");
  (void)Add(1, 0x654321u, u"Two");
  ASSERT_NE(Open(), nullptr);
  auto* globalAdd = dynamic_cast<CKV2Control*>(pane_->Sections().GetAtChecked(0)->GetAttachment(0));
  auto* localAdd = dynamic_cast<CKV2Control*>(pane_->Sections().GetAtChecked(1)->GetAttachment(0));
  ASSERT_NE(globalAdd, nullptr);
  ASSERT_NE(localAdd, nullptr);
  EXPECT_EQ(pane_->OnControlChanged(globalAdd, 0), 0);
  EXPECT_EQ(pane_->OnControlChanged(localAdd, 0), 0);
  EXPECT_EQ(Click(*pane_, pane_->FindControl(sw::kAddButton)), 0);
  EXPECT_EQ(host_.commands,
            (std::vector<uint32_t>{sw::kCmdAddGlobal, sw::kCmdAddLocal, sw::kCmdAddGlobal}));
}

TEST_F(SwatchWorld, TheContextMenusEntriesActOnTheirSwatch) {
  const uint32_t global = Add(0, 0x112233u, u"Ink");
  const uint32_t local = Add(1, 0x445566u, u"Wash");
  RecordingPins pins;
  SetSwatchToolboxPins(&pins);
  relay_.mode = 1;
  ASSERT_NE(Open(), nullptr);
  // Remove, after the menu of the global swatch.
  (void)pane_->OnControlRightClick(Item(global), 0);
  EXPECT_EQ(pane_->GetMenuSwatch(), static_cast<int32_t>(global));
  EXPECT_EQ(pane_->OnPopupCommand(sw::kGlobalMenu, sw::kEntryLocalCopy), 2);
  EXPECT_EQ(host_.copied, (std::vector<uint32_t>{0x112233u}));
  EXPECT_EQ(pane_->OnPopupCommand(sw::kGlobalMenu, sw::kEntryRemove), 2);
  EXPECT_EQ(manager_->GetSwatchInfo(global), nullptr);
  EXPECT_EQ(pane_->GetMenuSwatch(), -1);
  // Pinning the local swatch in the toolbox flips on each choice.
  (void)pane_->OnControlRightClick(Item(local), 0);
  EXPECT_EQ(pane_->OnPopupCommand(sw::kLocalMenu, sw::kEntryToolbox), 2);
  EXPECT_EQ(pins.pinned, (std::vector<uint32_t>{local}));
  EXPECT_EQ(pane_->OnPopupCommand(sw::kLocalMenu, sw::kEntryToolbox), 2);
  EXPECT_TRUE(pins.pinned.empty());
  // The menus as shown: rename greyed while names are hidden, the pin checked while pinned.
  pins.pinned = {local};
  (void)pane_->OnControlRightClick(Item(local), 0);
  EXPECT_EQ(Shown(), (std::vector<ShownEntry>{{"Remove Swatch", false, false},
                                              {"Rename Swatch", false, false},
                                              {"Show in Toolbox", false, true}}));
  relay_.mode = 0;
  (void)pane_->OnControlRightClick(Item(local), 0);
  EXPECT_EQ(Shown(), (std::vector<ShownEntry>{{"Remove Swatch", false, false},
                                              {"Rename Swatch", true, false},
                                              {"Show in Toolbox", false, true}}));
  // A choice made in the shown menu reaches the panel through the menu manager.
  relay_.mode = 1;
  (void)pane_->OnControlRightClick(Item(local), 0);
  const plat::PopupMenu* shown = menus_.CurrentMenu();
  ASSERT_NE(shown, nullptr);
  plat::Message choice;
  choice.id = plat::msg::MenuCommand;
  choice.w = 0;  // "Remove Swatch"
  choice.l = static_cast<int64_t>(shown->token);
  (void)menus_.HandleMenuMessage(choice);
  EXPECT_EQ(manager_->GetSwatchInfo(local), nullptr);
  // Other menus are not the panel's.
  EXPECT_EQ(pane_->OnPopupCommand(100006u, sw::kEntryRemove), 0);
}

TEST_F(SwatchWorld, TheOptionsButtonShowsTheListCommands) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Click(*pane_, pane_->FindControl(sw::kOptionsButton)), 2);
  // The list files and sorts are its sub-menus.
  EXPECT_EQ(Shown(), (std::vector<ShownEntry>{{"Add Current Colour As Global Swatch", false, false},
                                              {"Add Current Colour As Local Swatch", false, false},
                                              {"Show Swatches With Names", false, false}}));
}

TEST_F(SwatchWorld, RenamingTakesEnterEscapeAndAPressOutside) {
  const uint32_t id = Add(1, 0x336699u, u"Old");
  relay_.mode = 1;  // the field shows over a row only while names are shown
  ASSERT_NE(Open(), nullptr);
  CKV3TextEdit* edit = pane_->GetRenameEdit();
  ASSERT_NE(edit, nullptr);
  CTxEdWidget* field = edit->Field();
  ASSERT_NE(field, nullptr);
  const struct {
    const char* how;
    std::u16string typed;
    uint32_t key;  // 0: a press outside the field
    std::u16string after;
  } cases[] = {{"enter", u"Sea", 13, u"Sea"},
               {"escape", u"Lake", 27, u"Sea"},
               {"outside", u"Pond", 0, u"Pond"},
               {"emptied", u"", 13, u"%%"},
               {"placeholder", u"Unnamed", 13, u"%%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_EQ(pane_->StartRename(static_cast<int32_t>(id), true), 0u);
    ASSERT_TRUE(edit->GetWidget()->IsVisible());
    ASSERT_EQ(field->SetText(gCString(c.typed.c_str()), 1, 0), kStatusOk);
    if (c.key != 0) {
      CWidget* handledBy = nullptr;
      (void)field->HandleKeyDown(handledBy, c.key);
    } else {
      PressAt(630, 390, 2);  // far from the pane: the capture hears a press outside
    }
    EXPECT_FALSE(edit->GetWidget()->IsVisible());
    EXPECT_EQ(std::u16string(manager_->GetSwatchInfo(id)->name.Text()), c.after);
  }
  EXPECT_EQ(NameOf(Item(id)), u"Unnamed") << "the placeholder shows for no name";
}

TEST_F(SwatchWorld, NoticesWhileHiddenWaitForTheNextOpening) {
  const uint32_t first = Add(0, 0x101010u, u"First");
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(pane_->Close(0, 0, 0), 0u);
  ASSERT_EQ(manager_->RemoveSwatchInfo(first, 0xFFFFFFFFu, 1), kStatusOk);
  EXPECT_NE(Item(first), nullptr) << "the removal's notice was dropped";
  const uint32_t second = Add(0, 0x202020u, u"Second", 1);
  ASSERT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
  EXPECT_EQ(Item(first), nullptr);
  ASSERT_NE(Item(second), nullptr);
  EXPECT_EQ(pane_->Items(0).Count(), 1);
}

// A swatch below or above the viewport is scrolled just into it, whatever scale the pane is
// shown at: the pane's transform scales the drawing, never the rows' own rectangles, which
// already stand in the layout's units that the viewport is measured in.
TEST_F(SwatchWorld, AHiddenSwatchIsScrolledJustIntoViewAtEveryPanelScale) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < 24; ++i) ids.push_back(Add(0, 0x102030u + i, u"Row"));
  relay_.mode = 1;  // rows of 30: the list overflows the viewport
  for (const float scale : {1.0f, 2.0f, 0.5f}) {
    SCOPED_TRACE(scale);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(pane_->GetTransformWidget()->SetScale(scale, 0, 1, 0), kStatusOk);
    CWidget* viewport = pane_->GetViewport();
    CWidget* content = pane_->GetContent();
    ASSERT_GT(content->GetHeight(), viewport->GetHeight()) << "the list must overflow";
    auto boxInViewport = [&](uint32_t id) {
      CWidget* row = Item(id)->GetWidget();
      IRect box = row->GetContentBounds();
      for (CWidget* w = row->GetParent(); w != nullptr && w != viewport; w = w->GetParent())
        w->LocalToParentRect(box);
      return box;
    };
    // The last row ends at the viewport's bottom.
    ASSERT_EQ(pane_->ScrollSwatchIntoView(static_cast<int32_t>(ids.back()), nullptr, 0), kStatusOk);
    EXPECT_EQ(boxInViewport(ids.back()).bottom, viewport->GetHeight());
    // The first row comes back to the top, and a row already in view stays put.
    ASSERT_EQ(pane_->ScrollSwatchIntoView(static_cast<int32_t>(ids.front()), nullptr, 0),
              kStatusOk);
    EXPECT_EQ(boxInViewport(ids.front()).top, 0);
    const int32_t before = content->GetPosition().y;
    ASSERT_EQ(pane_->ScrollSwatchIntoView(static_cast<int32_t>(ids[2]), nullptr, 0), kStatusOk);
    EXPECT_EQ(content->GetPosition().y, before);
  }
}

TEST_F(SwatchWorld, TheLocalSectionFoldsUnderItsHeader) {
  (void)Add(1, 0x0u, u"A");
  (void)Add(1, 0x1u, u"B");
  ASSERT_NE(Open(), nullptr);
  CWidget* local = pane_->GetSection(1, false);
  ASSERT_NE(local, nullptr);
  const int32_t header = local->FindChildById(sw::kSectionHeader)->GetHeight();
  const int32_t open = local->GetHeight();
  // The arrow shows the folded state as its frame: open (0) while the swatches show.
  auto* arrow = dynamic_cast<CImWidget*>(local->FindChildById(sw::kSectionArrow));
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(arrow->GetImageList(), nullptr) << "the arrow has no frames";
  EXPECT_TRUE(arrow->IsVisible());
  EXPECT_EQ(arrow->GetFrame(), 0);
  pane_->ToggleSection(1);
  EXPECT_EQ(local->GetHeight(), header);
  EXPECT_FALSE(local->FindChildById(sw::kSectionHolder)->IsVisible());
  EXPECT_EQ(arrow->GetFrame(), 1);
  pane_->ToggleSection(1);
  EXPECT_EQ(local->GetHeight(), open);
  EXPECT_EQ(arrow->GetFrame(), 0);
}

}  // namespace
}  // namespace swatchpanetest

namespace swatchpanetest {
namespace {

TEST_F(SwatchWorld, SwatchesWithNamesAndAsAGridAsDrawn) {
  const struct {
    uint32_t list, colour;
    const char16_t* name;
  } swatches[] = {
      {0, 0xC83C28u, u"Cadmium Red"}, {0, 0xF0C828u, u"Yellow Ochre"},
      {0, 0x285AA0u, u"%%"},          {0, 0x3C8C50u, u"A name far too long to fit in the row"},
      {1, 0x8C6440u, u"Burnt Umber"}, {1, 0xE6E0D2u, u"Canvas"}};
  for (const auto& s : swatches) (void)Add(s.list, s.colour, s.name);
  const struct {
    uint32_t mode;
    bool folded;  // the painting's section folded under its header
    const char* file;
  } cases[] = {{1, false, "swatches-named.png"},
               {0, false, "swatches-grid.png"},
               {1, true, "swatches-folded.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    relay_.mode = c.mode;
    ASSERT_NE(Open(), nullptr);
    if (c.folded) pane_->ToggleSection(1);
    EXPECT_TRUE(Matches(c.file));
    Drop();
  }
}

}  // namespace
}  // namespace swatchpanetest

#include "ui/panels/SwatchDropIndex.h"

namespace swatchpanetest {
namespace {

TEST(SwatchDrop, RowsTakeTheRowUnderThePointerOrTheNextPastItsMiddle) {
  const struct {
    int32_t y;
    bool own;
    int32_t ownIndex;
    int32_t index, markerY;
  } cases[] = {
      // The other list: 3 swatches and the add item in rows of 31.
      {1, false, 0, 0, -2},
      {20, false, 0, 1, 29},
      {40, false, 0, 1, 29},
      {500, false, 0, 3, 91},
      // The own list: a place after the swatch's own counts one less; one before it does not.
      {70, true, 0, 1, 60},
      {70, true, 2, 2, 60},
      {5, true, 2, 0, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << " own " << c.own << " at " << c.ownIndex);
    const SwatchDrop drop = SwatchListDrop({10, c.y}, 31, 4, c.own, c.ownIndex, 3);
    EXPECT_EQ(drop.index, c.index);
    EXPECT_EQ(drop.marker.x, 2);
    EXPECT_EQ(drop.marker.y, c.markerY);
  }
}

TEST(SwatchDrop, GridCellsCountEightARowAndStopAtTheLastItem) {
  const struct {
    IPoint at;
    int32_t count;
    bool own;
    int32_t ownIndex;
    int32_t index, markerX, markerY;
  } cases[] = {
      // Cells of 27 in a section of two rows; four swatches and the add item.
      {{5, 5}, 5, false, 0, 0, 3, 4},
      {{20, 5}, 5, false, 0, 1, 30, 4},
      {{200, 5}, 5, false, 0, 4, 111, 4},
      {{60, 5}, 5, true, 1, 1, 57, 4},
      {{60, 5}, 5, true, 3, 2, 57, 4},
      // The second row: past the last item the drop stays at the list's end.
      {{5, 40}, 12, false, 0, 8, 3, 31},
      {{150, 40}, 12, false, 0, 11, 84, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << " own " << c.own);
    const SwatchDrop drop = SwatchGridDrop(c.at, 27, 54, c.count, c.own, c.ownIndex, 3);
    EXPECT_EQ(drop.index, c.index);
    EXPECT_EQ(drop.marker.x, c.markerX);
    EXPECT_EQ(drop.marker.y, c.markerY);
  }
}

}  // namespace
}  // namespace swatchpanetest

namespace swatchpanetest {
namespace {

// Holds the primary button on a swatch while the panel's loops run: each tick moves the
// pointer by the next step, `atLast` runs before the release.
class SwatchDragWorld : public SwatchWorld {
 public:
  void DragItem(CKV2Control* item, IPoint step, int moves, const std::function<void()>& atLast) {
    IPoint press{11, 11};
    IPoint at = press;
    item->GetWidget()->LocalToRoot(at);
    backend_.InjectPointerMove(at.x, at.y);
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    int done = 0;
    app_->onTick = [&, this](int) {
      Advance(20);
      if (done < moves) {
        at = {at.x + step.x, at.y + step.y};
        backend_.InjectPointerMove(at.x, at.y);
        ++done;
      } else if (done == moves) {
        ++done;
        if (atLast) atLast();
        backend_.InjectButton(plat::vk::LButton, false);
      }
      Drain();
    };
    (void)pane_->HandleMessage(control_msg::kPress, Sp(item), Sp(&press), 1);
    app_->onTick = [this](int) { Advance(20); };
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
  }
  std::vector<uint32_t> GlobalColours() {
    std::vector<uint32_t> out;
    for (const auto& s : *manager_->GetList(0)) out.push_back(s->colour);
    return out;
  }
};

TEST_F(SwatchDragWorld, AChipDraggedAlongTheGridLandsAfterTheCellItPassed) {
  const uint32_t colours[] = {0xC83C28u, 0xF0C828u, 0x285AA0u, 0x3C8C50u, 0x8C6440u, 0x602080u};
  std::vector<uint32_t> ids;
  for (uint32_t c : colours) ids.push_back(Add(0, c, u"chip"));
  relay_.mode = 0;
  ASSERT_NE(Open(), nullptr);
  bool pictured = false;
  DragItem(Item(ids[0]), {6, 0}, 10, [&] {
    pictured = true;
    EXPECT_TRUE(Matches("swatches-drag.png"));
  });
  EXPECT_TRUE(pictured);
  // 60 pixels right of the first chip's middle: past the middle of the fourth cell, which is
  // the third place once the chip leaves its own.
  EXPECT_EQ(GlobalColours(), (std::vector<uint32_t>{0xF0C828u, 0x285AA0u, 0xC83C28u, 0x3C8C50u,
                                                    0x8C6440u, 0x602080u}));
}

TEST_F(SwatchDragWorld, AStillPressIsAClickAndMovesNothing) {
  const uint32_t first = Add(0, 0x102030u, u"one");
  (void)Add(0, 0x405060u, u"two");
  ASSERT_NE(Open(), nullptr);
  DragItem(Item(first), {1, 1}, 3, nullptr);
  EXPECT_EQ(GlobalColours(), (std::vector<uint32_t>{0x102030u, 0x405060u}));
}

}  // namespace
}  // namespace swatchpanetest
