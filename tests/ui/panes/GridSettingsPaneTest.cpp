// The grid settings pane against the canvas's own grid record: every control filled from it,
// every change sent as its command, the mode's sections, the controls that follow the grid's
// visibility and the colour button's click and hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "SmallPanesWorld.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/panes/CKV3PreciseColourPane.h"
#include "ui/panes/CKV4GridSettingsPane.h"
#include "ui/panes/ColourButtonHold.h"

namespace gridtest {

namespace ids = grid_ids;
using smallpanes::Box;

// The engine: the canvas's grid record answers and keeps every property; writes are counted.
class GridEngine : public gCCmdTarget {
 public:
  // A nonzero flag is a write and 0 is a read. The count covers the message range from
  // kMsgGridVisible to kMsgGridDivisions, and both kinds go on to the real grid record, which then
  // holds the result.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (flag != 0 && id >= kMsgGridVisible && id <= kMsgGridDivisions) writes.push_back(id);
    return grid.HandleMessage(id, a, b, flag);
  }
  // Tests set these fields directly to prepare a state, which leaves the list of writes empty.
  CanvasGridSettings grid;
  std::vector<uint32_t> writes;
};

using TestGridPane = smallpanes::CodeTreePane<CKV4GridSettingsPane>;

class GridPaneTest : public smallpanes::SmallPaneWorld {
 public:
  void SetUp() override {
    SmallPaneWorld::SetUp();
    SetEngineCommandTarget(&engine_);
    UseStrings("151431 \"GridMode\" \"Mode\"\n3000000101 \"Opacity\" \"Opacity\"\n");
    // In the order added below, entry 0 stands for mode 1, entry 1 for mode 0 and entry 2 for mode
    // 2. Entry 3 carries 77, which is no mode's value.
    auto* modes = new CTextList();
    modes->SetId(ids::kModeList);
    // The entries in an order of their own: the pane goes by their values.
    EXPECT_EQ(modes->AddEntry(gCString(u"Divisions"), ids::kModeValues[1]), 0u);
    EXPECT_EQ(modes->AddEntry(gCString(u"Cell size"), ids::kModeValues[0]), 0u);
    EXPECT_EQ(modes->AddEntry(gCString(u"Free"), ids::kModeValues[2]), 0u);
    EXPECT_EQ(modes->AddEntry(gCString(u"Other"), 77u), 0u);
    EXPECT_EQ(pools_[0].Add(modes), 0u);
    // The commands land in the engine as the UI manager's command cases put them there.
    const struct {
      uint32_t command;
      uint32_t message;
    } passes[] = {{ids::kSetVisibility, kMsgGridVisible}, {ids::kSetSnap, kMsgGridSnap},
                  {ids::kSetOpacity, kMsgGridOpacity},    {ids::kSetColour, kMsgGridColour},
                  {ids::kSetSpacing, kMsgGridCellSize},   {ids::kSetCentre, kMsgGridCentred},
                  {ids::kSetDivisions, kMsgGridDivisions}};
    for (const auto& pass : passes) {
      // Copied into a local because the lambda outlives this function, while the table that pass
      // refers to does not.
      const uint32_t message = pass.message;
      // The command's payload pointer is passed on as the message's value with flag 1, so a
      // command really changes the record and later reads see it.
      commands_.answers[pass.command] = [this, message](void* p, gCCmdTarget*) {
        (void)engine_.HandleMessage(message, 0, reinterpret_cast<uint64_t>(p), 1);
      };
    }
    // Tells the command recorder whose payloads are whole words. Opacity is left out because it is
    // sent as a float, and the tests read it back through the real member.
    commands_.readsWord = [](uint32_t id) {
      return id == ids::kSetVisibility || id == ids::kSetSnap || id == ids::kSetCentre ||
             id == ids::kSetSpacing || id == ids::kSetColour;
    };
  }
  void TearDown() override {
    // The pane goes while its engine is still set, and the global target is cleared before the
    // fixture that holds the engine is destroyed.
    pane_.reset();
    SetEngineCommandTarget(nullptr);
    SmallPaneWorld::TearDown();
  }
  // Creates and opens a pane on a small tree built in code. The engine's state has to be set
  // before this call if the controls are to be filled from it.
  TestGridPane& Open() {
    pane_ = std::make_unique<TestGridPane>();
    pane_->content = [](uint32_t id) -> CWidget* {
      // The tree is made for the pane's own id alone; a request for another id gets null.
      if (id != ids::kPane) return nullptr;
      CCoWidget* tree = Box(id, 0, 0, 300, 300, 0xFFE8E4DCu);
      // A toggle's y follows from its id's distance to kVisible, 24 pixels for each id: kVisible
      // lies at 10 and an id one higher at 34.
      for (uint32_t t : {ids::kVisible, ids::kSnap, ids::kCentred})
        (void)tree->AddChild(
            Box(t, 10, 10 + 24 * static_cast<int32_t>(t - ids::kVisible), 200, 20, 0xFFD0D0D0u), 0);
      (void)tree->AddChild(Box(ids::kOpacity, 10, 84, 200, 20, 0xFFC0C0C0u), 0);
      // The swatch sits inside the colour button, so it moves with the button but has an opacity
      // of its own.
      CCoWidget* colour = Box(ids::kColour, 220, 84, 40, 20, 0xFFA0A0A0u);
      (void)colour->AddChild(Box(ids::kSwatch, 4, 4, 32, 12, 0xFF000000u), 0);
      (void)tree->AddChild(colour, 0);
      CCoWidget* modeRow = Box(1, 10, 110, 260, 24, 0x00000000u);
      CCoWidget* mode = Box(ids::kMode, 0, 0, 200, 24, 0xFFB0B0B0u);
      auto* caption = new CTxWidget();
      caption->SetId(CKV3PopupListControl::kCaptionId);
      (void)caption->SetSize(180, 16, 0);
      (void)mode->AddChild(caption, 0);
      (void)modeRow->AddChild(mode, 0);
      (void)tree->AddChild(modeRow, 0);
      // Both sections start at y = 140, one over the other, as they are alternatives. Their
      // heights of 30 and 60 are what the resizing test counts with.
      CCoWidget* sizes = Box(ids::kSizeSection, 10, 140, 260, 30, 0x00000000u);
      (void)sizes->AddChild(Box(ids::kCellSize, 0, 4, 200, 20, 0xFFC0C0C0u), 0);
      (void)tree->AddChild(sizes, 0);
      CCoWidget* divisions = Box(ids::kDivisionSection, 10, 140, 260, 60, 0x00000000u);
      (void)divisions->AddChild(Box(ids::kAcross, 0, 4, 200, 20, 0xFFC0C0C0u), 0);
      (void)divisions->AddChild(Box(ids::kDown, 0, 30, 200, 20, 0xFFC0C0C0u), 0);
      (void)tree->AddChild(divisions, 0);
      return tree;
    };
    EXPECT_EQ(pane_->Create(nullptr, root_, 0), 0u);
    EXPECT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
    return *pane_;
  }
  CKV4Slider* Slider(uint32_t id) { return dynamic_cast<CKV4Slider*>(pane_->FindControl(id)); }
  CKV4ToggleControl* Toggle(uint32_t id) {
    return dynamic_cast<CKV4ToggleControl*>(pane_->FindControl(id));
  }
  // Reports a value as if the control had just been changed. The control itself does not move, so
  // a test that needs its position to agree sets that first. It returns nothing because the
  // assertion inside needs a void function.
  void Tell(uint32_t id, float value) {
    CKV2Control* control = pane_->FindControl(id);
    ASSERT_NE(control, nullptr) << id;
    (void)pane_->HandleMessage(control_msg::kValueChanged, reinterpret_cast<uint64_t>(control),
                               reinterpret_cast<uint64_t>(&value), 1);
  }
  // The search goes below the direct children: the swatch and the section sliders are found this
  // way too.
  CWidget* Widget(uint32_t id) { return pane_->GetContentWidget()->FindChildById(id); }
  uint32_t SwatchColour() {
    uint32_t c = 0;
    return dynamic_cast<CCoWidget*>(Widget(ids::kSwatch))->GetColour(c);
  }

  // Declared before the pane, so the engine outlives it.
  GridEngine engine_;
  std::unique_ptr<TestGridPane> pane_;
};

TEST_F(GridPaneTest, EveryControlIsFilledFromTheEngine) {
  // The values differ from one another where they can, so a control filled from the wrong property
  // shows up.
  CanvasGridSettings& g = engine_.grid;
  g.visible = 1;
  g.snap = 1;
  g.centred = 0;
  g.opacity = 0.5f;
  g.cellSize = 30;
  g.colour = 0x00112233u;
  g.mode = 1;
  g.divisions = {6, 8};
  TestGridPane& pane = Open();
  EXPECT_EQ(Toggle(ids::kVisible)->IsChecked(), 1u);
  EXPECT_EQ(Toggle(ids::kSnap)->IsChecked(), 1u);
  EXPECT_EQ(Toggle(ids::kCentred)->IsChecked(), 0u);
  EXPECT_FLOAT_EQ(Slider(ids::kOpacity)->GetPosition(), 0.5f);
  // Cell size and divisions are compared in the units the user reads, while opacity is compared by
  // the slider's position, which equals the value itself.
  EXPECT_FLOAT_EQ(Slider(ids::kCellSize)->GetDisplayValue(), 30.0f);
  EXPECT_FLOAT_EQ(Slider(ids::kAcross)->GetDisplayValue(), 6.0f);
  EXPECT_FLOAT_EQ(Slider(ids::kDown)->GetDisplayValue(), 8.0f);
  // Alpha is forced opaque on the swatch.
  EXPECT_EQ(SwatchColour(), 0xFF112233u);
  auto* mode = dynamic_cast<CKV3PopupListControl*>(pane.FindControl(ids::kMode));
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->GetSelectedIndex(), 0);  // the "Divisions" entry carries mode 1's value
  // Mode 1 shows the divisions section and hides the cell size section.
  EXPECT_EQ(Widget(ids::kDivisionSection)->IsVisible(), 1u);
  EXPECT_EQ(Widget(ids::kSizeSection)->IsVisible(), 0u);
  // Reading sent nothing back.
  EXPECT_TRUE(engine_.writes.empty());
  // Filling the controls must not look like a change by the user, or opening the pane would
  // already write to the grid.
  EXPECT_TRUE(commands_.commands.empty());
}

TEST_F(GridPaneTest, ChangesGoOutAsCommandsAndTheEngineKeepsThem) {
  // Known starting values, so that a change to one direction can be seen to leave the other alone.
  engine_.grid.divisions = {6, 8};
  TestGridPane& pane = Open();
  Tell(ids::kVisible, 1.0f);
  EXPECT_EQ(commands_.Last(ids::kSetVisibility)->word, 1u);
  Tell(ids::kSnap, 0.5f);  // only exactly 1.0 turns a switch on
  EXPECT_EQ(commands_.Last(ids::kSetSnap)->word, 0u);
  Tell(ids::kCentred, 1.0f);
  // Checked in the grid record and not in the command, which proves the whole path from the toggle
  // to the engine.
  EXPECT_EQ(engine_.grid.centred, 1u);
  Tell(ids::kOpacity, 0.3f);
  EXPECT_FLOAT_EQ(commands_.Last(ids::kSetOpacity)->real, 0.3f);
  // A slider still being dragged reports its value as it goes; the grid follows it.
  float dragging = 0.45f;
  (void)pane.HandleMessage(CKV4Slider::kValueChanging,
                           reinterpret_cast<uint64_t>(pane.FindControl(ids::kOpacity)),
                           reinterpret_cast<uint64_t>(&dragging), 1);
  EXPECT_FLOAT_EQ(commands_.Last(ids::kSetOpacity)->real, 0.45f);
  // A cell size of 12.5 is sent as 13.
  Slider(ids::kCellSize)->SetPosition(Slider(ids::kCellSize)->SetDisplayValue(12.5f), 0, nullptr);
  // The position that stands for 12.5 is reported, and the pane turns it back into a size and
  // rounds the half up.
  Tell(ids::kCellSize, Slider(ids::kCellSize)->GetPosition());
  EXPECT_EQ(commands_.Last(ids::kSetSpacing)->word, 13u);
  EXPECT_EQ(engine_.grid.cellSize, 13);
  // Divisions across keep the divisions down the engine has.
  Slider(ids::kAcross)->SetPosition(Slider(ids::kAcross)->SetDisplayValue(20.0f), 0, nullptr);
  Tell(ids::kAcross, Slider(ids::kAcross)->GetPosition());
  EXPECT_EQ(engine_.grid.divisions.x, 20);
  // Both divisions travel in one property. The pane fills in the one that did not change from the
  // engine, so {6, 8} becomes {20, 8}.
  EXPECT_EQ(engine_.grid.divisions.y, 8);
  Slider(ids::kDown)->SetPosition(Slider(ids::kDown)->SetDisplayValue(33.4f), 0, nullptr);
  Tell(ids::kDown, Slider(ids::kDown)->GetPosition());
  // The 20 written a moment ago survives, not the 6 from the opening, so the pane asks the engine
  // again at each change. The 33.4 is rounded to 33.
  EXPECT_EQ(engine_.grid.divisions.x, 20);
  EXPECT_EQ(engine_.grid.divisions.y, 33);
  // Every change went by command with no sender; only the mode goes to the engine itself.
  for (const auto& c : commands_.commands) EXPECT_EQ(c.sender, nullptr) << c.id;
  (void)pane;
}

TEST_F(GridPaneTest, TheModeListShowsItsSectionAndResizesThePane) {
  TestGridPane& pane = Open();
  EXPECT_EQ(Widget(ids::kSizeSection)->IsVisible(), 1u);
  EXPECT_EQ(Widget(ids::kDivisionSection)->IsVisible(), 0u);
  // The content ends below the visible section: its top at 140, its height of 30, and the margin.
  // The hidden section, though taller, does not count.
  EXPECT_EQ(pane.GetContentWidget()->GetHeight(), 140 + 30 + ids::kSectionMargin);
  const int32_t paneHeight = pane.GetRootWidget()->GetHeight();
  // The control reports the entry's index, and the pane looks up that entry's value to find the
  // mode. Used as the mode directly, index 0 would select the cell size.
  Tell(ids::kMode, 0.0f);  // "Divisions": mode 1
  EXPECT_EQ(engine_.grid.mode, 1u);
  // The mode is written once, and nothing else is written with it.
  EXPECT_EQ(engine_.writes, std::vector<uint32_t>{kMsgGridMode});
  (void)pane.HandleMessage(kMsgGridMode, 0, 0, 1);
  // The notice carries no value, so the pane reads the mode back from the engine and then swaps
  // the sections.
  EXPECT_EQ(Widget(ids::kDivisionSection)->IsVisible(), 1u);
  EXPECT_EQ(Widget(ids::kSizeSection)->IsVisible(), 0u);
  EXPECT_EQ(pane.GetContentWidget()->GetHeight(), 140 + 60 + ids::kSectionMargin);
  // The whole pane grows by the difference between the sections, 60 - 30 = 30.
  EXPECT_EQ(pane.GetRootWidget()->GetHeight(), paneHeight + 30);
  // Mode 2 leaves both sections as they were.
  Tell(ids::kMode, 2.0f);
  // The mode is still stored in the engine, although the layout has no section to show for it.
  EXPECT_EQ(engine_.grid.mode, 2u);
  (void)pane.HandleMessage(kMsgGridMode, 0, 0, 1);
  EXPECT_EQ(Widget(ids::kDivisionSection)->IsVisible(), 1u);
  EXPECT_EQ(Widget(ids::kSizeSection)->IsVisible(), 0u);
  // An entry without a mode's value, or past the list, sends nothing.
  engine_.writes.clear();
  // Entry 3 exists but holds 77, and index 9 lies beyond the four entries; the pane has to check
  // both the bounds and the value.
  Tell(ids::kMode, 3.0f);
  Tell(ids::kMode, 9.0f);
  EXPECT_TRUE(engine_.writes.empty());
}

TEST_F(GridPaneTest, HidingTheGridGreysOpacityAndColourAndShowingRestoresThem) {
  engine_.grid.visible = 1;
  TestGridPane& pane = Open();
  EXPECT_EQ(Slider(ids::kOpacity)->IsEnabled(), 1u);
  EXPECT_EQ(pane.FindControl(ids::kColour)->IsEnabled(), 1u);
  EXPECT_EQ(Widget(ids::kSwatch)->GetOpacity(), 255u);
  Tell(ids::kVisible, 0.0f);
  (void)pane.HandleMessage(kMsgGridVisible, 0, 0, 1);
  // The notice makes the pane read the visibility again, and the toggle follows along with the
  // controls that depend on it.
  EXPECT_EQ(Toggle(ids::kVisible)->IsChecked(), 0u);
  EXPECT_EQ(Slider(ids::kOpacity)->IsEnabled(), 0u);
  EXPECT_EQ(pane.FindControl(ids::kColour)->IsEnabled(), 0u);
  // The swatch is dimmed through its opacity, 100 of 255, so its colour stays intact for when the
  // grid is shown again.
  EXPECT_EQ(Widget(ids::kSwatch)->GetOpacity(), 100u);
  // Put straight into the record, as if something other than this pane had shown the grid. The
  // notice that follows is all the pane learns of it.
  engine_.grid.visible = 1;
  (void)pane.HandleMessage(kMsgGridVisible, 0, 0, 1);
  EXPECT_EQ(Slider(ids::kOpacity)->IsEnabled(), 1u);
  EXPECT_EQ(Widget(ids::kSwatch)->GetOpacity(), 255u);
  // A change made elsewhere reaches the one control.
  engine_.grid.snap = 1;
  (void)pane.HandleMessage(kMsgGridSnap, 0, 0, 1);
  EXPECT_EQ(Toggle(ids::kSnap)->IsChecked(), 1u);
}

TEST_F(GridPaneTest, AShortClickOpensThePreciseAndAHoldTheFloatingPicker) {
  engine_.grid.visible = 1;
  // Already opaque, so the colour handed to the picker can be compared without allowing for alpha.
  engine_.grid.colour = 0xFF336699u;
  TestGridPane& pane = Open();
  CKV2Control* button = pane.FindControl(ids::kColour);
  ASSERT_NE(button, nullptr);
  // The same spot in screen coordinates, as the press needs the point both within the control and
  // on the screen.
  const IPoint at = OnScreen(button->GetWidget(), 5, 5);
  // The press lasts 2 ticks of 100 ms each, which is short of a hold. The answer 0 leaves it an
  // ordinary click, and the test then sends that click itself.
  EXPECT_EQ(
      PressControl(pane, button, {5, 5}, at, 2, [&](int) { plat::AdvanceManualClock(100'000); }),
      0);
  (void)pane.HandleMessage(control_msg::kClick, reinterpret_cast<uint64_t>(button), 0, 1);
  ASSERT_EQ(commands_.Ids(), std::vector<uint32_t>{kCmdShowPreciseColourForItem});
  // The pane names itself as the sender, and the colour passed along is the grid's present one, so
  // the picker starts from it.
  EXPECT_EQ(commands_.commands[0].sender, &pane);
  EXPECT_EQ(PackColour(commands_.commands[0].colour), 0xFF336699u);
  // With 20 ticks the press becomes a hold. The floating picker's command goes out during the
  // press, and the answer 2 tells this outcome from a click; no click message is sent afterwards.
  EXPECT_EQ(
      PressControl(pane, button, {5, 5}, at, 20, [&](int) { plat::AdvanceManualClock(100'000); }),
      2);
  EXPECT_EQ(commands_.Ids(),
            (std::vector<uint32_t>{kCmdShowPreciseColourForItem, kCmdTriggerFloatingColour}));
  EXPECT_EQ(commands_.commands[1].sender, &pane);
  // However the press ended, the pointer capture must be given back, or later input would still go
  // to the button.
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

TEST_F(GridPaneTest, OnlyOurOwnFloatingAnswerAndAnyPreciseAnswerSetTheColour) {
  TestGridPane& pane = Open();
  CColourValue colour;
  colour.SetRGB(1.0f, 0.5f, 0.0f);
  // Partly transparent on purpose: the grid's colour has to come out opaque regardless.
  colour.alpha = 0.2f;
  panetest::Recorder other;
  (void)pane.HandleMessage(kMsgFloatingColourAnswer, reinterpret_cast<uint64_t>(&other),
                           reinterpret_cast<uint64_t>(&colour), 1);
  // The floating answer from another sender is ignored, as it belongs to whoever opened that
  // picker.
  EXPECT_EQ(commands_.Count(ids::kSetColour), 0);
  (void)pane.HandleMessage(kMsgFloatingColourAnswer,
                           reinterpret_cast<uint64_t>(static_cast<gCCmdTarget*>(&pane)),
                           reinterpret_cast<uint64_t>(&colour), 1);
  // The same answer is taken when the pane is the sender. Its address is given as a gCCmdTarget
  // pointer, the type in which senders are compared.
  ASSERT_EQ(commands_.Count(ids::kSetColour), 1);
  // The alpha byte is forced to 0xFF, whatever the answer's alpha of 0.2 packs to.
  const uint32_t expected = PackColour(colour) | 0xFF000000u;
  EXPECT_EQ(commands_.Last(ids::kSetColour)->word, expected);
  (void)pane.HandleMessage(kMsgPreciseColourAnswer, reinterpret_cast<uint64_t>(&other),
                           reinterpret_cast<uint64_t>(&colour), 1);
  // The precise picker's answer is accepted although the sender is the same stranger whose
  // floating answer was refused above.
  EXPECT_EQ(commands_.Count(ids::kSetColour), 2);
  EXPECT_EQ(engine_.grid.colour, expected);
  (void)pane.HandleMessage(kMsgGridColour, 0, 0, 1);
  // The swatch is checked after the colour notice, on which the pane reads the stored colour back
  // from the engine.
  EXPECT_EQ(SwatchColour(), expected);
}

}  // namespace gridtest
