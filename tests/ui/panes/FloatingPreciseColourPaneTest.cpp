// The floating precise colour pane: live engine colour without echo, the metallic slider, auto
// trace and the title fitting.
#include <gtest/gtest.h>

#include "PreciseColourWorld.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV4Slider.h"

namespace precisetest {

namespace fids = floating_precise_ids;

TEST_F(PreciseWorld, FloatingFormIsLiveAndNotModal) {
  // Set before the pane opens, because the pane takes its first colour from the engine at opening:
  // the green of 0.3 checked below has come from here.
  engine_.colour.SetRGB(0.2f, 0.3f, 0.4f);
  TestFloatingPane& pane = OpenFloating();
  EXPECT_EQ(pane.modal, 0u);
  EXPECT_NEAR(pane.GetWorkingColour().green, 0.3f, 1e-6f);
  // Every drag step sets the engine colour, not only the last.
  engine_.writes.clear();
  CImWidget* field = pane.GetFieldWidget();
  // Four points make three steps between them, so three writes are expected: one each for (20,
  // 10), (40, 20) and (60, 30). The press at (5, 5) adds none.
  DragControl(ids::kField, {OnScreen(field, 5, 5), OnScreen(field, 20, 10), OnScreen(field, 40, 20),
                            OnScreen(field, 60, 30)});
  ASSERT_EQ(engine_.writes.size(), 3u);
  for (const ColourEngine::Write& w : engine_.writes)
    EXPECT_EQ(w.sender, reinterpret_cast<uint64_t>(&pane));
  // Packed colours are compared, so rounding in the float channels cannot fail the check while the
  // 8-bit colour agrees.
  EXPECT_EQ(PackColour(engine_.colour), PackColour(pane.GetWorkingColour()));
}

TEST_F(PreciseWorld, FloatingFormFollowsOthersWithoutEcho) {
  TestFloatingPane& pane = OpenFloating();
  CColourValue other;
  other.SetRGB(1.0f, 0.5f, 0.0f);
  // A plain target that stands for another object. The pane uses nothing but its address, as the
  // sender of the notice.
  gCCmdTarget stranger;
  (void)pane.HandleMessage(kMsgEngineColourChanged, reinterpret_cast<uint64_t>(&stranger),
                           reinterpret_cast<uint64_t>(&other), 1);
  EXPECT_EQ(PackColour(pane.GetWorkingColour()), PackColour(other));
  // Blue, sent under the pane's own address, must be dropped: the working colour stays at the
  // orange of the notice before. Taking in its own echo would let an older value overwrite the
  // colour during a drag.
  CColourValue own;
  own.SetRGB(0.0f, 0.0f, 1.0f);
  (void)pane.HandleMessage(kMsgEngineColourChanged, reinterpret_cast<uint64_t>(&pane),
                           reinterpret_cast<uint64_t>(&own), 1);
  EXPECT_EQ(PackColour(pane.GetWorkingColour()), PackColour(other));
}

TEST_F(PreciseWorld, MetallicSliderReadsAndWritesTheEngine) {
  engine_.metallic = 0.75f;
  TestFloatingPane& pane = OpenFloating();
  CKV4Slider* metallic = pane.FindSlider(fids::kMetallic);
  ASSERT_NE(metallic, nullptr);
  EXPECT_FLOAT_EQ(metallic->GetPosition(), 0.75f);
  // It sits in the ring between blue and hue.
  EXPECT_EQ(pane.FindSlider(ids::kBlue)->GetNextSlider(), metallic);
  // The links are checked in both directions, since blue, metallic and hue have to agree about
  // their neighbours for stepping forwards and backwards.
  EXPECT_EQ(metallic->GetNextSlider(), pane.FindSlider(ids::kHue));
  EXPECT_EQ(pane.FindSlider(ids::kHue)->GetPreviousSlider(), metallic);
  float moved = 0.4f;
  (void)pane.HandleMessage(control_msg::kValueChanged, reinterpret_cast<uint64_t>(metallic),
                           reinterpret_cast<uint64_t>(&moved), 1);
  ASSERT_EQ(engine_.metallicWrites.size(), 1u);
  // The value reaches the engine as the slider gave it, 0.4, with no conversion on the way.
  EXPECT_FLOAT_EQ(engine_.metallicWrites[0], 0.4f);
  // Notices: set by another object moves it; a read (flag 0) or our own echo does not.
  gCCmdTarget stranger;
  struct Case {
    gCCmdTarget* sender;
    int32_t flag;
    float value;
    float expected;
  };
  // The rows run in order on one slider. The first moves it to 0.9, and the other two expect that
  // same 0.9 because 0.1 and 0.2 must be ignored.
  const Case cases[] = {
      {&stranger, 1, 0.9f, 0.9f}, {&stranger, 0, 0.1f, 0.9f}, {&pane, 1, 0.2f, 0.9f}};
  for (const Case& c : cases) {
    // The message carries the address of a float, so the value is copied out of the const row
    // first.
    float v = c.value;
    (void)pane.HandleMessage(kMsgMetallicValue, reinterpret_cast<uint64_t>(c.sender),
                             reinterpret_cast<uint64_t>(&v), c.flag);
    EXPECT_FLOAT_EQ(metallic->GetPosition(), c.expected);
  }
}

TEST_F(PreciseWorld, AutoTraceDisablesSlidersOnlyWithATracedColour) {
  struct Case {
    uint32_t state;
    uint64_t traced;
    uint32_t enabled;
  };
  // The sliders are off only when the state is 1 and a traced colour is there as well. Either of
  // them alone, {1, 0} or {0, 5}, leaves them on, and the last row also shows that they come back
  // after the third has disabled them.
  const Case cases[] = {{0, 0, 1}, {1, 0, 1}, {1, 5, 0}, {0, 5, 1}};
  TestFloatingPane& pane = OpenFloating();
  CWidget* content = pane.GetContentWidget();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.traced);
    engine_.autoTrace = c.state;
    engine_.traced = c.traced;
    (void)pane.HandleMessage(kMsgTracingChanged, 0, 0, 1);
    for (uint32_t id : {ids::kHue, ids::kBlue, fids::kMetallic})
      EXPECT_EQ(pane.FindSlider(id)->IsEnabled(), c.enabled);
    // The two trace widgets take turns: the "off" one shows while the sliders are enabled, and the
    // flip by ^ 1u expects the opposite of the "on" one.
    EXPECT_EQ(content->FindChildById(fids::kTraceOff)->IsVisible(), c.enabled);
    EXPECT_EQ(content->FindChildById(fids::kTraceOn)->IsVisible(), c.enabled ^ 1u);
  }
  // The toggle runs its command.
  IPoint point{1, 1};
  (void)pane.HandleMessage(control_msg::kClick,
                           reinterpret_cast<uint64_t>(pane.FindControl(fids::kTraceToggle)),
                           reinterpret_cast<uint64_t>(&point), 1);
  // A count of one also shows that the four notices in the loop sent no command themselves.
  ASSERT_EQ(picker_.commands.size(), 1u);
  EXPECT_EQ(picker_.commands[0].first, 0xB2DFA0F4u);
}

TEST_F(PreciseWorld, TitleShrinksToNinePointsInAtMostSixSteps) {
  struct Case {
    const char* text;
    float start;
    float expected;
  };
  // Each step takes one point: 20 - 6 = 14 stops at the step limit while still above 9, and 12 - 3
  // = 9 stops at the floor with steps to spare.
  const Case cases[] = {
      // Short: fits at once.
      {"Colour|Mixer", 12.0f, 12.0f},
      // Far too wide: six steps, never below 9 points.
      {"An extremely long colour title that cannot fit|and a second line that is long too", 20.0f,
       14.0f},
      {"A colour title so very long that even nine points leave it far wider than the pane|and "
       "its second line",
       12.0f, 9.0f},
  };
  UseFonts();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The strings have to be in place before the pane is made, as its empty title is filled from
    // them. The bar in the text marks the line break.
    UseStrings(std::string("3000000283 \"FloatingTitle\" \"") + c.text + "\"\n");
    floating_.reset();
    auto pane = std::make_unique<TestFloatingPane>();
    ASSERT_EQ(pane->Create(nullptr, root_, 0), 0u);
    auto* title = dynamic_cast<CTxWidget*>(pane->GetContentWidget()->FindChildById(fids::kTitle));
    ASSERT_NE(title, nullptr);
    // The start size goes in between Create and Open because the fitting happens while the pane
    // opens. Set later, it would simply stay as given.
    ASSERT_EQ(title->SetPointSize(c.start, 1, 0), 0u);
    ASSERT_EQ(pane->Open(0, 0, 0, nullptr), 0u);
    EXPECT_FLOAT_EQ(title->GetPointSize(), c.expected)
        << title->GetWidth() << "x" << title->GetHeight() << " in "
        << title->GetParent()->GetWidth();
    gCString shown;
    title->GetText(shown);
    // The bar must have become a real line feed by the time the title is shown.
    EXPECT_NE(std::u16string(shown.Text()).find(u'\n'), std::u16string::npos);
    // The fixture takes the pane over, so the reset at the next turn destroys it before another
    // one is created under the same root.
    floating_ = std::move(pane);
  }
  // A title with text stays as it is.
  floating_.reset();
  // The text given here is in the title before opening, so neither the string table nor the bar
  // replacement may touch it.
  TestFloatingPane& kept = OpenFloating(u"Mine");
  gCString shown;
  dynamic_cast<CTxWidget*>(kept.GetContentWidget()->FindChildById(fids::kTitle))->GetText(shown);
  EXPECT_EQ(std::u16string(shown.Text()), u"Mine");
}

}  // namespace precisetest
