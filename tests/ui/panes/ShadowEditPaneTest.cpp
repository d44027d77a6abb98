// The shadow edit pane: the caller's record brought into range, the slider mapping, the offset
// pad's drag held at the pad's edge, the colour button's click and hold, the colour answers,
// the preview's effect and what OK and Cancel hand the owner.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "SmallPanesWorld.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/panes/CKV3PreciseColourPane.h"
#include "ui/panes/CKV3ShadowEditPane.h"
#include "ui/panes/ColourButtonHold.h"

namespace shadowtest {

namespace ids = shadow_ids;
using shadow_edit::ShadowSettings;
using smallpanes::Box;

// Stands in for the pane's owner in these tests. Every answer is copied into a list, so a test can
// look at it after the pane has closed or been replaced.
class ShadowOwner : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    // The zero check comes first because the next line reads a record through b. Other messages
    // are answered with 0 and leave no trace.
    if (id == ids::kMsgShadowAnswer && b != 0) {
      // Both lists grow together, so answers[i] and senders[i] belong to the same message.
      answers.push_back(*reinterpret_cast<const ShadowSettings*>(b));
      senders.push_back(a);
    }
    return 0;
  }
  std::vector<ShadowSettings> answers;
  std::vector<uint64_t> senders;
};

using TestShadowPane = smallpanes::CodeTreePane<CKV3ShadowEditPane>;

// Open calls Make and then opens the pane, while Make alone leaves a created pane that has no
// settings yet. The other helpers read pane_ without creating it, so one of these two has to run
// first.
class ShadowEditTest : public smallpanes::SmallPaneWorld {
 public:
  void TearDown() override {
    // The pane was created under the world's root_, so it has to go before the base class takes
    // that world down.
    pane_.reset();
    SmallPaneWorld::TearDown();
  }
  TestShadowPane& Make() {
    // A second call destroys the previous pane, so a reference returned earlier must not be used
    // afterwards.
    pane_ = std::make_unique<TestShadowPane>();
    // The unique_ptr deletes the pane, so closing it must not delete it as well.
    pane_->destroyWhenClosed = 0;
    // Builds the widget tree in code for the pane's own id and gives nullptr for any other id.
    pane_->content = [](uint32_t id) -> CWidget* {
      if (id != ids::kPane) return nullptr;
      CCoWidget* tree = Box(id, 0, 0, 300, 260, 0xFFE8E4DCu);
      CCoWidget* preview = Box(ids::kPreview, 20, 20, 100, 100, 0xFFFFFFFFu);
      auto* effect = new CWidgetEffectShadow();
      // Slot 0 is where Effect() looks the shadow up again.
      EXPECT_EQ(preview->SetEffectBehind(effect, 0, 0), 0u);
      (void)tree->AddChild(preview, 0);
      (void)tree->AddChild(Box(ids::kPad, 20, 20, 100, 100, 0x40808080u), 0);
      // This relies on the four slider ids being consecutive from kSize. The tops come out at 20,
      // 50, 80 and 110, which leaves the colour button at 150 clear of them.
      for (uint32_t i = 0; i < 4; ++i)
        (void)tree->AddChild(
            Box(ids::kSize + i, 140, 20 + 30 * static_cast<int32_t>(i), 140, 20, 0xFFC0C0C0u), 0);
      (void)tree->AddChild(Box(ids::kColour, 140, 150, 40, 24, 0xFF000000u), 0);
      return tree;
    };
    EXPECT_EQ(pane_->Create(&owner_, root_, 0), 0u);
    return *pane_;
  }
  // The setup is a fixture member, so the address handed over stays valid after this call. It
  // points at the caller's own record, which lets tests check that editing leaves that record
  // alone.
  TestShadowPane& Open(ShadowSettings* shadow) {
    TestShadowPane& pane = Make();
    setup_.shadow = shadow;
    EXPECT_EQ(pane.Open(0, 0, reinterpret_cast<uint64_t>(&setup_), &owner_), 0u);
    return pane;
  }
  // A missing control or one that is not a slider gives -1, which lies outside 0 to 1 and so fails
  // the range checks.
  float Fraction(uint32_t id) {
    auto* slider = dynamic_cast<CKV4Slider*>(pane_->FindControl(id));
    return slider != nullptr ? slider->GetPosition() : -1.0f;
  }
  // Sends the pane the value-changed message directly, with the slider as sender. The message
  // carries the address of the local fraction, which lives only for this call. A failed ASSERT_NE
  // leaves only this helper, not the test that called it.
  void Slide(uint32_t id, float fraction) {
    CKV2Control* slider = pane_->FindControl(id);
    ASSERT_NE(slider, nullptr);
    (void)pane_->HandleMessage(control_msg::kValueChanged, reinterpret_cast<uint64_t>(slider),
                               reinterpret_cast<uint64_t>(&fraction), 1);
  }
  // Reads the effect from the live preview widget, so the tests see what the pane really applied
  // to it. The pane's tree must already exist.
  CWidgetEffectShadow* Effect() {
    CWidget* preview = pane_->GetContentWidget()->FindChildById(ids::kPreview);
    return dynamic_cast<CWidgetEffectShadow*>(preview->GetEffectBehind(0));
  }

  ShadowOwner owner_;
  CKV3ShadowEditSetup setup_;
  // Declared last and therefore destroyed first, before the owner and setup it was given.
  std::unique_ptr<TestShadowPane> pane_;
};

TEST_F(ShadowEditTest, OpeningWithoutSettingsIsRefusedWithSix) {
  TestShadowPane& pane = Make();
  // OnOpening is called directly so that its status can be checked, first with no setup at all and
  // then with a setup whose shadow was never filled in.
  EXPECT_EQ(pane.OnOpening(0, 0, 0), kStatusBadParameter);
  CKV3ShadowEditSetup empty;
  EXPECT_EQ(pane.OnOpening(0, 0, reinterpret_cast<uint64_t>(&empty)), kStatusBadParameter);
  EXPECT_EQ(pane.GetShadow(), nullptr);
}

TEST_F(ShadowEditTest, TheCopyIsHeldToTheRangesAndBrokenValuesTakeTheDefaults) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    ShadowSettings in;
    ShadowSettings want;
  };
  // Finite values are clamped: size 80 becomes 50, offset -70 becomes -50 and opacity -1 becomes
  // 0. NaN and either infinity take the default instead, so an infinite opacity gives 0.625 rather
  // than 1, and a size of minus infinity gives 4 rather than 0. The colour's alpha byte is always
  // forced to FF.
  const Case cases[] = {
      {{1, 0x80FF0000u, 0.5f, 10.0f, 3, -4}, {1, 0xFFFF0000u, 0.5f, 10.0f, 3, -4}},
      {{0, 0xFF000000u, 0.625f, nan, 2, 2}, {0, 0xFF000000u, 0.625f, 4.0f, 2, 2}},
      {{1, 0xFF000000u, inf, 80.0f, 120, -70}, {1, 0xFF000000u, 0.625f, 50.0f, 50, -50}},
      {{1, 0x00123456u, -1.0f, -3.0f, -51, 51}, {1, 0xFF123456u, 0.0f, 0.0f, -50, 50}},
      {{1, 0xFF000000u, nan, -inf, 0, 0}, {1, 0xFF000000u, 0.625f, 4.0f, 0, 0}},
  };
  for (const Case& c : cases) {
    // The table is const and the setup takes a pointer to a writable record, so each case works on
    // its own copy.
    ShadowSettings caller = c.in;
    TestShadowPane& pane = Open(&caller);
    const ShadowSettings* copy = pane.GetShadow();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->enabled, c.want.enabled);
    EXPECT_EQ(copy->colour, c.want.colour);
    EXPECT_FLOAT_EQ(copy->opacity, c.want.opacity);
    EXPECT_FLOAT_EQ(copy->size, c.want.size);
    EXPECT_EQ(copy->offsetX, c.want.offsetX);
    EXPECT_EQ(copy->offsetY, c.want.offsetY);
    // A NaN position would fail both comparisons, so this also shows that no broken value reached
    // a slider.
    for (uint32_t id : {ids::kSize, ids::kOpacity, ids::kOffsetX, ids::kOffsetY}) {
      EXPECT_GE(Fraction(id), 0.0f) << id;
      EXPECT_LE(Fraction(id), 1.0f) << id;
    }
    EXPECT_FALSE(std::isnan(Effect()->GetRadius()));
  }
}

TEST_F(ShadowEditTest, SliderFractionsMapToTheSettingsAndBack) {
  ShadowSettings caller;
  TestShadowPane& pane = Open(&caller);
  // Size is a share of 50. Offsets run from -50 to 50, so the default of 2 sits at (2 + 50) / 100
  // = 0.52.
  EXPECT_FLOAT_EQ(Fraction(ids::kSize), 4.0f / 50.0f);
  EXPECT_FLOAT_EQ(Fraction(ids::kOpacity), 0.625f);
  EXPECT_FLOAT_EQ(Fraction(ids::kOffsetX), 0.52f);
  struct Case {
    uint32_t id;
    float fraction;
    float size;
    float opacity;
    int32_t x;
    int32_t y;
  };
  // The rows build on each other, because one pane stays open throughout and each row lists the
  // full state after its slide. For example 0.375 * 100 - 50 = -12.5 rounds to -13, and that y
  // value then stays through the later rows.
  const Case cases[] = {
      {ids::kOffsetX, 0.625f, 4.0f, 0.625f, 13, 2},  // 12.5 rounds away from zero
      {ids::kOffsetY, 0.375f, 4.0f, 0.625f, 13, -13}, {ids::kOffsetX, 0.0f, 4.0f, 0.625f, -50, -13},
      {ids::kOffsetX, 1.0f, 4.0f, 0.625f, 50, -13},   {ids::kSize, 0.5f, 25.0f, 0.625f, 50, -13},
      {ids::kOpacity, 0.25f, 25.0f, 0.25f, 50, -13},
  };
  for (const Case& c : cases) {
    Slide(c.id, c.fraction);
    EXPECT_FLOAT_EQ(pane.GetShadow()->size, c.size);
    EXPECT_FLOAT_EQ(pane.GetShadow()->opacity, c.opacity);
    EXPECT_EQ(pane.GetShadow()->offsetX, c.x);
    EXPECT_EQ(pane.GetShadow()->offsetY, c.y);
  }
  // The preview follows: radius, opacity in bytes and the offsets.
  EXPECT_FLOAT_EQ(Effect()->GetRadius(), 25.0f);
  // 0.25 * 255 = 63.75, which rounds to 64.
  EXPECT_EQ(Effect()->GetOpacity(), 64u);
  EXPECT_EQ(Effect()->GetOffset().x, 50);
  EXPECT_EQ(Effect()->GetOffset().y, -13);
  // The four sliders form a ring.
  auto* size = dynamic_cast<CKV4Slider*>(pane.FindControl(ids::kSize));
  ASSERT_NE(size, nullptr);
  // Going forward from size leads to opacity and going back wraps round to the Y offset.
  EXPECT_EQ(size->GetNextSlider(), pane.FindControl(ids::kOpacity));
  EXPECT_EQ(size->GetPreviousSlider(), pane.FindControl(ids::kOffsetY));
  EXPECT_EQ(size->GetNextSlider()->GetNextSlider()->GetNextSlider()->GetNextSlider(), size);
}

TEST_F(ShadowEditTest, DraggingThePadMovesTheOffsetsAndStopsAtFifty) {
  ShadowSettings caller;
  TestShadowPane& pane = Open(&caller);
  CKV2Control* pad = pane.FindControl(ids::kPad);
  ASSERT_NE(pad, nullptr);
  // The press needs the same point twice, once in the pad's coordinates and once on screen, and
  // the moves below are relative to the screen one.
  const IPoint start = OnScreen(pad->GetWidget(), 10, 40);
  std::vector<int32_t> seenX;
  const int64_t answer = PressControl(pane, pad, {10, 40}, start, 4, [&](int n) {
    if (n == 1) backend_.InjectPointerMove(start.x + 20, start.y - 5);
    if (n == 2) backend_.InjectPointerMove(start.x + 80, start.y + 3);
    if (n == 3) seenX.push_back(pane.GetShadow()->offsetX);
  });
  EXPECT_EQ(answer, 2);
  // Movement counts from where the press began: X is 2 + 80 = 82, held at 50, and Y is 2 + 3 = 5.
  // Adding the two moves together would have given Y = 0.
  EXPECT_EQ(pane.GetShadow()->offsetX, 50);
  EXPECT_EQ(pane.GetShadow()->offsetY, 5);
  EXPECT_FLOAT_EQ(Fraction(ids::kOffsetX), 1.0f);
  EXPECT_FLOAT_EQ(Fraction(ids::kOffsetY), 0.55f);
  EXPECT_EQ(Effect()->GetOffset().x, 50);
  // The caller's record is not the pane's: it stays as it was until OK.
  EXPECT_EQ(caller.offsetX, 2);
}

TEST_F(ShadowEditTest, AClickOpensThePreciseAndAHoldTheFloatingPicker) {
  ShadowSettings caller;
  caller.colour = 0xFF336699u;
  TestShadowPane& pane = Open(&caller);
  CKV2Control* button = pane.FindControl(ids::kColour);
  ASSERT_NE(button, nullptr);
  const IPoint at = OnScreen(button->GetWidget(), 5, 5);
  const int32_t modalBefore = ModalWidgets().Count();
  // A short press: the click goes on to the control's release.
  EXPECT_EQ(
      PressControl(pane, button, {5, 5}, at, 3, [&](int) { plat::AdvanceManualClock(100'000); }),
      0);
  // Three clock steps of 100,000 stay below the hold limit, so the press by itself must not bring
  // up the floating picker.
  EXPECT_EQ(commands_.Count(kCmdTriggerFloatingColour), 0);
  (void)pane.HandleMessage(control_msg::kClick, reinterpret_cast<uint64_t>(button), 0, 1);
  const auto* precise = commands_.Last(kCmdShowPreciseColourForItem);
  ASSERT_NE(precise, nullptr);
  EXPECT_EQ(precise->sender, &pane);
  // The picker has to start from the colour in the caller's record, so the value is packed again
  // for comparison.
  EXPECT_EQ(PackColour(precise->colour), 0xFF336699u);
  // A press held past half a second: the floating picker, and no click.
  EXPECT_EQ(
      PressControl(pane, button, {5, 5}, at, 20, [&](int) { plat::AdvanceManualClock(100'000); }),
      2);
  const auto* floating = commands_.Last(kCmdTriggerFloatingColour);
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(floating->sender, &pane);
  EXPECT_EQ(PackColour(floating->colour), 0xFF336699u);
  // Still the one from the earlier click, so the hold did not add a second.
  EXPECT_EQ(commands_.Count(kCmdShowPreciseColourForItem), 1);
  EXPECT_EQ(ModalWidgets().Count(), modalBefore);
}

TEST_F(ShadowEditTest, ColourAnswersAreStoredOpaqueAndOthersAnswersAreIgnored) {
  ShadowSettings caller;
  TestShadowPane& pane = Open(&caller);
  CColourValue chosen;
  chosen.SetRGB(1.0f, 0.0f, 0.0f);
  // A translucent choice, to prove that the stored colour drops this alpha and becomes FF.
  chosen.alpha = 0.25f;
  panetest::Recorder other;
  (void)pane.HandleMessage(kMsgFloatingColourAnswer, reinterpret_cast<uint64_t>(&other),
                           reinterpret_cast<uint64_t>(&chosen), 1);
  // A floating answer counts only when it names this pane as sender, so the default black remains.
  EXPECT_EQ(pane.GetShadow()->colour, 0xFF000000u);
  (void)pane.HandleMessage(kMsgFloatingColourAnswer,
                           reinterpret_cast<uint64_t>(static_cast<gCCmdTarget*>(&pane)),
                           reinterpret_cast<uint64_t>(&chosen), 1);
  EXPECT_EQ(pane.GetShadow()->colour, 0xFFFF0000u);
  chosen.SetRGB(0.0f, 0.0f, 1.0f);
  (void)pane.HandleMessage(kMsgPreciseColourAnswer, reinterpret_cast<uint64_t>(&other),
                           reinterpret_cast<uint64_t>(&chosen), 1);
  // The precise answer is accepted although it comes from another sender; the sender check applies
  // to the floating answer only.
  EXPECT_EQ(pane.GetShadow()->colour, 0xFF0000FFu);
  EXPECT_EQ(Effect()->GetColour() & 0x00FFFFFFu, 0x0000FFu);
  auto* face = dynamic_cast<CCoWidget*>(pane.FindControl(ids::kColour)->GetWidget());
  uint32_t shown = 0;
  EXPECT_EQ(face->GetColour(shown), 0xFF0000FFu);
}

TEST_F(ShadowEditTest, ColourAnswersBeforeAnyCopyAreIgnored) {
  // Created but never opened, so there is no copy to edit. The floating answer below names the
  // right sender, which leaves the missing copy as the only reason to ignore it.
  TestShadowPane& pane = Make();
  CColourValue chosen;
  chosen.SetRGB(0.0f, 1.0f, 0.0f);
  (void)pane.HandleMessage(kMsgPreciseColourAnswer, 0, reinterpret_cast<uint64_t>(&chosen), 1);
  (void)pane.HandleMessage(kMsgFloatingColourAnswer,
                           reinterpret_cast<uint64_t>(static_cast<gCCmdTarget*>(&pane)),
                           reinterpret_cast<uint64_t>(&chosen), 1);
  float fraction = 0.5f;
  (void)pane.HandleMessage(control_msg::kValueChanged,
                           reinterpret_cast<uint64_t>(pane.FindControl(ids::kSize)),
                           reinterpret_cast<uint64_t>(&fraction), 1);
  EXPECT_EQ(pane.GetShadow(), nullptr);
  // OK still closes the pane with status 0, but with no copy there is nothing to send.
  EXPECT_EQ(pane.Dismiss(kControlPaneOkId), 0u);
  EXPECT_TRUE(owner_.answers.empty());
}

TEST_F(ShadowEditTest, OkHandsTheCopyToTheOwnerAndCancelSendsNothing) {
  ShadowSettings caller;
  TestShadowPane& pane = Open(&caller);
  // Makes a real change first, so that Cancel has something to throw away.
  Slide(ids::kOffsetX, 0.625f);
  EXPECT_EQ(pane.Dismiss(kControlPaneCancelId), 0u);
  EXPECT_TRUE(owner_.answers.empty());
  EXPECT_EQ(caller.offsetX, 2);

  // This replaces the cancelled pane, so the first reference is dead from here on. The new copy
  // starts from the untouched caller again.
  TestShadowPane& again = Open(&caller);
  Slide(ids::kOffsetX, 0.625f);
  Slide(ids::kSize, 0.1f);
  EXPECT_EQ(again.Dismiss(kControlPaneOkId), 0u);
  // Exactly one answer, and an ASSERT because the lines below index into the lists.
  ASSERT_EQ(owner_.answers.size(), 1u);
  // The sender travels as an integer, so the pane is first cast to gCCmdTarget to get the same
  // base address that the pane sends.
  EXPECT_EQ(owner_.senders[0], reinterpret_cast<uint64_t>(static_cast<gCCmdTarget*>(&again)));
  EXPECT_EQ(owner_.answers[0].offsetX, 13);
  EXPECT_FLOAT_EQ(owner_.answers[0].size, 5.0f);
  EXPECT_EQ(owner_.answers[0].colour, 0xFF000000u);
}

}  // namespace shadowtest
