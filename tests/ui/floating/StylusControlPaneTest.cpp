// The stylus pane over the engine's real stylus states, met by a fake tablet (a switch of
// stylus is what a proximity message brings the engine): its rows, their texts, the selection
// colour, the switch, forgetting, renaming, locking and the engine's rows one by one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "StylusPaneSupport.h"
#include "engine/backbone/core/StylusStates.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/stylus/CKV4StylusControlPane.h"
#include "ui/floating/stylus/StylusSetHooks.h"
#include "ui/panes/SmallPanesWorld.h"

namespace stylusctl {
namespace {

namespace ids = stylus_pane_ids;

// A key packs two 32-bit halves: the pen is 7 above and 0x802 below, so 0x700000802. The pen and
// the eraser share the upper 7 and differ only below, yet they count as two styluses with a row
// each.
constexpr uint64_t kPenKey = (uint64_t{7} << 32) | 0x802u;
constexpr uint64_t kAirbrushKey = (uint64_t{9} << 32) | 0x902u;
constexpr uint64_t kEraserKey = (uint64_t{7} << 32) | 0x804u;
// The tool id is also the id of its text: string 4900 in SetUp is "Oil Brush", which the row shows
// after "Tool: ".
constexpr uint32_t kBrushTool = 4900;

using stylussupport::TabletEngine;

CTxWidget* StylusLabel(uint32_t id, int32_t x, int32_t y) {
  auto* text = new CTxWidget();
  text->SetId(id);
  (void)text->SetPosition(x, y, 0);
  (void)text->SetSize(120, 14, 0);
  text->SetVisible(1, 0);
  return text;
}

class CodeStylusPane final : public smallpanes::CodeTreePane<CKV4StylusControlPane> {
 protected:
  // Builds by hand the tree a row is filled into. The ids and the nesting matter, not the look:
  // the pane and the tests find the parts by id. The height of 40 is the base of every position
  // and list height expected below.
  CWidget* MakeRowWidget() override {
    using smallpanes::Box;
    CCoWidget* row = Box(ids::kRow, 0, 0, 260, 40, 0xFFF0F0F0u);
    (void)row->AddChild(Box(ids::kRowBackground, 0, 0, 260, 40, 0xFFFFFFFFu), 0);
    // The two line ids occur twice in a row, here and under the tool lines, so a label can only be
    // told apart by looking it up inside its holder.
    CCoWidget* area = Box(ids::kStylusArea, 0, 0, 100, 40, 0x00000000u);
    (void)area->AddChild(StylusLabel(ids::kLineFirst, 2, 2), 0);
    (void)area->AddChild(StylusLabel(ids::kLineSecond, 2, 20), 0);
    (void)row->AddChild(area, 0);
    (void)row->AddChild(Box(ids::kToolBackground, 100, 0, 40, 40, 0xFFFFFFFFu), 0);
    // Shares its rectangle with the no-tool widget added further down. The pane shows one and
    // hides the other, depending on whether the stylus has a tool.
    CCoWidget* info = Box(ids::kToolInfo, 140, 0, 100, 40, 0x00000000u);
    CCoWidget* lines = Box(ids::kToolLines, 0, 0, 100, 40, 0x00000000u);
    (void)lines->AddChild(StylusLabel(ids::kLineFirst, 0, 2), 0);
    (void)lines->AddChild(StylusLabel(ids::kLineSecond, 0, 20), 0);
    (void)info->AddChild(lines, 0);
    (void)row->AddChild(info, 0);
    (void)row->AddChild(Box(ids::kNoTool, 140, 0, 100, 40, 0xFFE0E0E0u), 0);
    (void)row->AddChild(Box(ids::kRowMenuButton, 240, 0, 20, 20, 0xFF808080u), 0);
    (void)row->AddChild(Box(ids::kLockButton, 240, 20, 20, 20, 0xFF808080u), 0);
    return row;
  }
};

// Puts a real pane over a real stylus state manager. A test changes the engine through Bring or
// HandleMessage, the engine passes the change to the pane through its ui pointer, and the test
// then reads rows, labels and colours back. Pane commands go the other way, through the engine
// command target. Both directions are plain calls, so results can be checked on the next line.
class StylusPaneTest : public smallpanes::SmallPaneWorld {
 public:
  // Order matters: strings, engine target and menus are in place before the pane is created, and
  // the stylus states exist before it opens, so its first rows come from them. No pane is attached
  // to the engine while the styluses are brought.
  void SetUp() override {
    SmallPaneWorld::SetUp();
    UseStrings(
        "3000000530 \"u\" \"Untitled\"\n3000000749 \"o\" \"Other\"\n"
        "3000000746 \"p\" \"Pen\"\n3000000747 \"a\" \"Airbrush\"\n"
        "3000000748 \"e\" \"Eraser\"\n3000000760 \"t\" \"Tool:\"\n"
        "3000000494 \"r\" \"Preset:\"\n4900 \"b\" \"Oil Brush\"\n4901 \"x\" \"%%hidden\"\n");
    SetEngineCommandTarget(&engine_);
    GetUiDataManagers().SetMenus(&menus_);
    // The pen leaves with the oil brush; the airbrush leaves with no tool; the pen comes back.
    engine_.Bring(kPenKey);
    // A state takes the tool current at the moment its stylus leaves. This call therefore stores
    // 4900, the engine's initial tool, for the pen, and the zero set next is what the airbrush
    // stores when the pen returns.
    engine_.Bring(kAirbrushKey);
    engine_.tool = 0;
    engine_.Bring(kPenKey);
    engine_.tool = kBrushTool;
    pane_ = std::make_unique<CodeStylusPane>();
    // The unique_ptr owns the pane, so the pane must not delete itself on closing, or it would be
    // deleted twice.
    pane_->destroyWhenClosed = 0;
    // Supplies the tree for the pane's own id and null for any other. The list contents start 10
    // high; the layout of the rows sets their real height.
    pane_->content = [](uint32_t id) -> CWidget* {
      using smallpanes::Box;
      if (id != ids::kPane) return nullptr;
      CCoWidget* tree = Box(id, 0, 0, 300, 260, 0xFFE8E4DCu);
      CCoWidget* view = Box(ids::kListView, 0, 30, 270, 200, 0xFFFFFFFFu);
      (void)view->AddChild(Box(ids::kListContents, 0, 0, 270, 10, 0x00000000u), 0);
      (void)tree->AddChild(view, 0);
      CCoWidget* bar = Box(ids::kScrollBar, 275, 30, 16, 200, 0xFFB0B0B0u);
      (void)bar->AddChild(Box(CKV3ScrollBar::kUpHolderIds[0], 0, 0, 16, 16, 0xFF909090u), 0);
      (void)bar->AddChild(Box(CKV3ScrollBar::kDownHolderIds[0], 0, 184, 16, 16, 0xFF909090u), 0);
      CCoWidget* track = Box(CKV3ScrollBar::kTrackId, 0, 16, 16, 168, 0xFFA0A0A0u);
      (void)track->AddChild(Box(CKV3ScrollBar::kThumbId, 0, 0, 16, 40, 0xFF707070u), 0);
      (void)bar->AddChild(track, 0);
      (void)tree->AddChild(bar, 0);
      (void)tree->AddChild(Box(ids::kSwitch, 4, 4, 40, 20, 0xFFB0B0B0u), 0);
      (void)tree->AddChild(Box(ids::kMenuButton, 260, 4, 24, 20, 0xFFB0B0B0u), 0);
      return tree;
    };
    ASSERT_EQ(pane_->Create(&owner_, root_, 0), 0u);
    // From here on the engine's stylus messages reach the pane.
    engine_.ui = pane_.get();
    ASSERT_EQ(pane_->Open(0, 0, 0, &owner_), 0u);
  }
  // Undoes SetUp backwards. The engine lets go of the pane before the pane is destroyed, and the
  // globals are cleared because engine_ and menus_ die with the fixture.
  void TearDown() override {
    engine_.ui = nullptr;
    pane_.reset();
    GetUiDataManagers().SetMenus(nullptr);
    SetEngineCommandTarget(nullptr);
    SmallPaneWorld::TearDown();
  }
  // Looks up the holder first and the line inside it, since the line ids repeat within a row. A
  // missing row or label comes back as a marker text, so the comparison fails readably instead of
  // the test crashing.
  std::u16string Line(uint64_t key, uint32_t area, uint32_t line) {
    auto* entry = pane_->FindEntryByKey(key);
    if (entry == nullptr) return u"<no row>";
    CWidget* holder = entry->row->FindChildById(area);
    auto* label =
        holder != nullptr ? dynamic_cast<CTxWidget*>(holder->FindChildById(line)) : nullptr;
    if (label == nullptr) return u"<no label>";
    gCString text;
    label->GetText(text);
    return text.Text();
  }
  // Needs a key that has a row and a part that is a CCoWidget, since both lookups are used
  // directly.
  uint32_t Colour(uint64_t key, uint32_t part) {
    auto* entry = pane_->FindEntryByKey(key);
    auto* widget = dynamic_cast<CCoWidget*>(entry->row->FindChildById(part));
    uint32_t colour = 0;
    return widget->GetColour(colour);
  }

  TabletEngine engine_;
  CKV3MenuManager menus_;
  std::unique_ptr<CodeStylusPane> pane_;
};

TEST_F(StylusPaneTest, ARowForEveryStylusWithItsKindNameToolAndPreset) {
  ASSERT_EQ(pane_->Rows().Count(), 2);
  EXPECT_EQ(Line(kPenKey, ids::kStylusArea, ids::kLineFirst), u"Pen:");
  EXPECT_EQ(Line(kPenKey, ids::kStylusArea, ids::kLineSecond), u"Untitled");
  EXPECT_EQ(Line(kPenKey, ids::kToolLines, ids::kLineFirst), u"Tool: Oil Brush");
  // The engine answers "Presets/Soft Round.kpr"; the row drops the folder and the extension.
  EXPECT_EQ(Line(kPenKey, ids::kToolLines, ids::kLineSecond), u"Preset: Soft Round");
  EXPECT_EQ(Line(kAirbrushKey, ids::kStylusArea, ids::kLineFirst), u"Airbrush:");
  // The airbrush came without a tool: no tool line, the no-tool widget instead.
  CWidget* row = pane_->FindEntryByKey(kAirbrushKey)->row;
  EXPECT_EQ(row->FindChildById(ids::kToolInfo)->IsVisible(), 0u);
  EXPECT_EQ(row->FindChildById(ids::kNoTool)->IsVisible(), 1u);
  // Laid out one under the other, two pixels apart; the contents as tall as they need.
  EXPECT_EQ(pane_->Rows()[0]->GetPosition().y, 0);
  EXPECT_EQ(pane_->Rows()[1]->GetPosition().y, 42);
  // Two rows of 40, one gap of 2 and 1 more make 83.
  EXPECT_EQ(pane_->GetListContents()->GetHeight(), 83);
}

TEST_F(StylusPaneTest, ANameOrToolTheTextsDoNotHoldShowsTheirStandIns) {
  // Writing to the state directly sends no message, so the row stays as it was until FillRow is
  // called by hand. Text 4901 exists but begins with "%%", and the row shows "Other" in its place.
  engine_.states.States().FindFirst(kPenKey)->toolId = 4901;
  engine_.states.States().FindFirst(kPenKey)->name = gCString(u"Studio pen");
  ASSERT_EQ(pane_->FillRow(pane_->FindEntryByKey(kPenKey), 0), 0u);
  EXPECT_EQ(Line(kPenKey, ids::kToolLines, ids::kLineFirst), u"Tool: Other");
  EXPECT_EQ(Line(kPenKey, ids::kStylusArea, ids::kLineSecond), u"Studio pen");
  engine_.states.States().FindFirst(kPenKey)->toolId = 4999;  // no text at all
  ASSERT_EQ(pane_->FillRow(pane_->FindEntryByKey(kPenKey), 0), 0u);
  EXPECT_EQ(Line(kPenKey, ids::kToolLines, ids::kLineFirst), u"Tool: Other");
}

TEST_F(StylusPaneTest, TheSelectionColourFollowsTheInterfaceColourUnlessItIsGreyOrExtreme) {
  struct Case {
    uint32_t tint;
    uint32_t shown;
  };
  const Case cases[] = {
      {0xFF3070D0u, 0xFF3070D0u},          // a clear blue is used as it is
      {0xFF808080u, ids::kSelectionGrey},  // grey
      {0xFF101010u, ids::kSelectionGrey},  // dark
      {0xFFF8F0F0u, ids::kSelectionGrey},  // light
  };
  for (const Case& c : cases) EXPECT_EQ(CKV4StylusControlPane::SelectionColour(c.tint), c.shown);
  // The current stylus's row carries the highlight, the others white.
  const uint32_t highlight =
      CKV4StylusControlPane::SelectionColour(GetUiHost()->GetInterfaceTint());
  EXPECT_EQ(Colour(kPenKey, ids::kRowBackground), highlight);
  EXPECT_EQ(Colour(kPenKey, ids::kToolBackground), highlight);
  EXPECT_EQ(Colour(kAirbrushKey, ids::kRowBackground), 0xFFFFFFFFu);
}

TEST_F(StylusPaneTest, WithTheSwitchOffTheListIsHiddenAtHeightZero) {
  // The message carries the address of the value, not the value. The variable only has to outlive
  // the call, because the engine and the pane both read it before the call returns.
  int32_t off = 0;
  (void)engine_.HandleMessage(kMsgStylusStatesSwitch, 0, reinterpret_cast<uint64_t>(&off), 1);
  EXPECT_EQ(pane_->GetListContents()->GetHeight(), 0);
  EXPECT_EQ(pane_->GetListContents()->IsVisible(), 0u);
  int32_t on = 1;
  (void)engine_.HandleMessage(kMsgStylusStatesSwitch, 0, reinterpret_cast<uint64_t>(&on), 1);
  EXPECT_EQ(pane_->GetListContents()->IsVisible(), 1u);
  // Back at 83, so both rows are laid out again after the switch.
  EXPECT_EQ(pane_->GetListContents()->GetHeight(), 83);
}

TEST_F(StylusPaneTest, ForgettingTheCurrentStylusDoesNothingAndAnotherGoes) {
  ASSERT_EQ(engine_.states.CurrentStylus(), kPenKey);
  const uint32_t penEntry = pane_->FindEntryByKey(kPenKey)->id;
  // The row menu's entry parameter names the row; forgetting the current one is refused.
  CKV3MenuInfo info;
  // The command passes only a menu id and a command id, so the menu must be shown first, with the
  // entry id as custom data, for the pane to know which row is meant.
  info.menuId = ids::kRowMenu;
  (void)info.customData.Add(CKV3MenuCustomData(ids::kEntryParameter, penEntry));
  (void)menus_.ShowMenu(&info, pane_.get());
  // The answer is 2 whether the stylus is forgotten or kept, so only the states and the row count
  // tell the two apart.
  EXPECT_EQ(pane_->OnPopupCommand(ids::kRowMenu, ids::kForgetOne), 2);
  EXPECT_NE(engine_.states.States().FindFirst(kPenKey), nullptr);
  EXPECT_EQ(pane_->Rows().Count(), 2);
  CKV3MenuInfo other;
  other.menuId = ids::kRowMenu;
  (void)other.customData.Add(
      CKV3MenuCustomData(ids::kEntryParameter, pane_->FindEntryByKey(kAirbrushKey)->id));
  (void)menus_.ShowMenu(&other, pane_.get());
  EXPECT_EQ(pane_->OnPopupCommand(ids::kRowMenu, ids::kForgetOne), 2);
  EXPECT_EQ(engine_.states.States().FindFirst(kAirbrushKey), nullptr);
  EXPECT_EQ(pane_->Rows().Count(), 1);
  EXPECT_EQ(pane_->FindEntryByKey(kAirbrushKey), nullptr);
}

// Takes the stylus messages in turn. The last argument of 1 makes the engine hand a message in its
// stylus range on to the pane with the same key, and the rows must then match the states without
// any refill by the test.
TEST_F(StylusPaneTest, TheEngineRowsEachKeepTheRowsInStep) {
  // A new stylus: a row made, laid out and selected.
  engine_.Bring(kEraserKey);
  ASSERT_NE(pane_->FindEntryByKey(kEraserKey), nullptr);
  EXPECT_EQ(pane_->Rows().Count(), 3);
  // The third row starts after two rows and two gaps: 2 * (40 + 2) = 84.
  EXPECT_EQ(pane_->Rows()[2]->GetPosition().y, 84);
  EXPECT_EQ(Line(kEraserKey, ids::kStylusArea, ids::kLineFirst), u"Eraser:");
  const uint32_t highlight =
      CKV4StylusControlPane::SelectionColour(GetUiHost()->GetInterfaceTint());
  EXPECT_EQ(Colour(kEraserKey, ids::kRowBackground), highlight);
  EXPECT_EQ(Colour(kPenKey, ids::kRowBackground), 0xFFFFFFFFu);
  // Its tool cleared: the row refilled without a tool line.
  (void)engine_.HandleMessage(kMsgForgetStylusTool, 0, kEraserKey, 1);
  EXPECT_EQ(pane_->FindEntryByKey(kEraserKey)->row->FindChildById(ids::kNoTool)->IsVisible(), 1u);
  // Given the current tool again.
  (void)engine_.HandleMessage(kMsgCaptureStylusState, 0, kEraserKey, 1);
  EXPECT_EQ(pane_->FindEntryByKey(kEraserKey)->row->FindChildById(ids::kToolInfo)->IsVisible(), 1u);
  // One forgotten, then all.
  (void)engine_.HandleMessage(kMsgRemoveStylusStates, 0, kAirbrushKey, 1);
  EXPECT_EQ(pane_->Rows().Count(), 2);
  // The rows left close the gap: the second of them is at 42, wherever the removed one stood.
  EXPECT_EQ(pane_->Rows()[1]->GetPosition().y, 42);
  (void)engine_.HandleMessage(kMsgRemoveStylusStates, 0, 0, 1);
  EXPECT_EQ(pane_->Rows().Count(), 0);
  // Key 0 removes every state, the current stylus included, unlike the row menu's command. An
  // empty list has height 0, without the extra pixel a filled one has.
  EXPECT_EQ(pane_->GetListContents()->GetHeight(), 0);
}

// Holds entry through both renames and the locking, which relies on a rename refilling the row in
// place and not replacing its entry.
TEST_F(StylusPaneTest, RenamingThroughThePromptAndLocking) {
  auto* entry = pane_->FindEntryByKey(kAirbrushKey);
  CKV2Control* area = nullptr;
  // The row's three buttons sit in attachment slots 0 to 2. Matching by control id keeps the test
  // independent of their order.
  for (uint32_t slot = 0; slot < 3; ++slot) {
    auto* control = dynamic_cast<CKV2Control*>(entry->row->GetAttachment(slot));
    if (control != nullptr && control->GetControlId() == ids::kStylusArea) area = control;
  }
  ASSERT_NE(area, nullptr);
  (void)pane_->OnControlChanged(area, 0);
  EXPECT_EQ(commands_.Count(0xB2DFA199u), 1);
  // The prompt answers with its own parameters, the entry id among them.
  smallpanes::CodeTreePane<CKV3ControlPane> prompt;
  // The answer is built by hand: the first argument is the prompt, whose custom data names the
  // row, and the second is the typed text.
  ASSERT_EQ(AddCustomData(&prompt.CustomData(), ids::kRenameParameter, entry->id), 0u);
  const gCString typed(u"Wet airbrush");
  (void)pane_->HandleMessage(0xFF00105Fu, reinterpret_cast<uint64_t>(&prompt),
                             reinterpret_cast<uint64_t>(&typed), 1);
  EXPECT_EQ(Line(kAirbrushKey, ids::kStylusArea, ids::kLineSecond), u"Wet airbrush");
  EXPECT_EQ(std::u16string(engine_.states.States().FindFirst(kAirbrushKey)->name.Text()),
            u"Wet airbrush");
  // An empty name is accepted and brings back the "Untitled" text.
  const gCString empty;
  (void)pane_->HandleMessage(0xFF00105Fu, reinterpret_cast<uint64_t>(&prompt),
                             reinterpret_cast<uint64_t>(&empty), 1);
  EXPECT_EQ(Line(kAirbrushKey, ids::kStylusArea, ids::kLineSecond), u"Untitled");
  CKV2Control* lock = nullptr;
  for (uint32_t slot = 0; slot < 3; ++slot) {
    auto* control = dynamic_cast<CKV2Control*>(entry->row->GetAttachment(slot));
    if (control != nullptr && control->GetControlId() == ids::kLockButton) lock = control;
  }
  ASSERT_NE(lock, nullptr);
  (void)pane_->OnControlChanged(lock, 0);
  // The same button toggles: the first press sets locked to 1, the second returns it to 0.
  EXPECT_EQ(engine_.states.States().FindFirst(kAirbrushKey)->locked, 1u);
  (void)pane_->OnControlChanged(lock, 0);
  EXPECT_EQ(engine_.states.States().FindFirst(kAirbrushKey)->locked, 0u);
}

TEST_F(StylusPaneTest, TheRowMenuGreysForgettingTheStylusInUse) {
  auto* list = new CTextList();
  list->SetId(ids::kRowMenu);
  ASSERT_EQ(list->AddEntry(gCString(u"Use the current tool"), ids::kGiveTool), 0u);
  // The same command id empties all states when it comes from the pane menu, so a command has
  // meaning only together with its menu id.
  ASSERT_EQ(list->AddEntry(gCString(u"Forget the tool"), ids::kForgetAll), 0u);
  ASSERT_EQ(list->AddEntry(gCString(u"Forget this stylus"), ids::kForgetOne), 0u);
  ASSERT_EQ(pools_[0].Add(list), 0u);  // the text-list pool
  const auto menuButton = [&](uint64_t key) -> CKV2Control* {
    CWidget* row = pane_->FindEntryByKey(key)->row;
    for (uint32_t slot = 0; slot < 3; ++slot) {
      auto* control = dynamic_cast<CKV2Control*>(row->GetAttachment(slot));
      if (control != nullptr && control->GetControlId() == ids::kRowMenuButton) return control;
    }
    return nullptr;
  };
  struct Case {
    uint64_t key;
    bool forgettable;
  };
  // The pen is current, so its forget item is greyed; the airbrush is not, so its item stays
  // enabled. The second press must also replace the first menu and its entry id.
  for (const Case& c : {Case{kPenKey, false}, Case{kAirbrushKey, true}}) {
    CKV2Control* button = menuButton(c.key);
    ASSERT_NE(button, nullptr);
    (void)pane_->OnControlChanged(button, 0);
    const plat::PopupMenu* shown = menus_.CurrentMenu();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->items.size(), 3u);
    EXPECT_TRUE(shown->items[0].enabled);
    EXPECT_EQ(shown->items[2].enabled, c.forgettable);
    const CKV3MenuCustomData* entry = menus_.GetMenuEntry(ids::kEntryParameter);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, pane_->FindEntryByKey(c.key)->id);
  }
}

// At namespace scope because the hooks below are lambdas without captures, which cannot reach a
// test's locals.
int g_stylusSaves = 0;
int g_stylusLoads = 0;

TEST_F(StylusPaneTest, ThePaneMenuForgetsAllAndSavesAndLoadsThroughTheHooks) {
  // The counters outlast a single run of the test, so they start again from 0 for repeated runs.
  g_stylusSaves = g_stylusLoads = 0;
  SetStylusSetHooks(
      [] {
        ++g_stylusSaves;
        return gCStatus{0};
      },
      [] {
        ++g_stylusLoads;
        return gCStatus{0};
      });
  EXPECT_EQ(pane_->OnPopupCommand(ids::kPaneMenu, ids::kSaveSet), 2);
  EXPECT_EQ(pane_->OnPopupCommand(ids::kPaneMenu, ids::kLoadSet), 2);
  EXPECT_EQ(g_stylusSaves, 1);
  EXPECT_EQ(g_stylusLoads, 1);
  // Removes the hooks so that none stays set for later tests, and covers the case without them:
  // the command still answers 2 and the count stays at 1.
  SetStylusSetHooks(nullptr, nullptr);
  EXPECT_EQ(pane_->OnPopupCommand(ids::kPaneMenu, ids::kSaveSet), 2);  // nothing to call
  EXPECT_EQ(g_stylusSaves, 1);
  // Forgetting all takes the current stylus too, which forgetting one refuses.
  EXPECT_EQ(pane_->OnPopupCommand(ids::kPaneMenu, ids::kForgetAll), 2);
  EXPECT_EQ(engine_.states.States().Count(), 0);
  EXPECT_EQ(pane_->Rows().Count(), 0);
}

}  // namespace
}  // namespace stylusctl
