// The precise colour pane: its field and strip pixels per mode, drags per mode, the slider
// ring, the shared mode, revert, OK to an owner or the engine, and sampling a second window
// painted here.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PreciseColourWorld.h"
#include "framework/core/CColourValue.h"
#include "framework/image/CImage.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Input.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/ControlMessages.h"
#include "ui/panes/CKV3ControlPane.h"
#include "ui/panes/CKV3PreciseColourPane.h"
#include "ui/panes/PreciseColourDrawing.h"

namespace precisetest {

// ---- Pixels ----

uint32_t At(const std::vector<uint32_t>& p, int32_t w, int32_t x, int32_t y) {
  // Rows lie w pixels apart with no padding, so the index is y * w + x. The mask drops the top
  // byte, which holds alpha and is checked separately where it matters.
  return p[static_cast<size_t>(y * w + x)] & 0xFFFFFFu;
}

// Eleven by six pixels give round fractions: x / 10 across and 1 - y / 5 upwards, so row 3 stands
// for 0.4. In mode 0 that is lightness 0.4 at full saturation, whose red is 0.8 of 255, or 0xCC.
// In mode 2 column 4 is lightness 0.4, and its grey in the bottom row is 0.4 of 255, or 0x66.
TEST(PreciseColourPixels, FieldPerMode) {
  constexpr int32_t w = 11, h = 6;
  CColourValue c;
  c.SetHLS(0.6f, 0.3f, 0.2f);
  struct Case {
    uint32_t mode;
    int32_t x, y;
    uint32_t expected;
  };
  const Case cases[] = {
      {0, 0, 0, 0xFFFFFFu},   // hue 0, lightness 1 at the top: white
      {0, 0, 5, 0x000000u},   // lightness 0 at the bottom
      {0, 0, 3, 0xCC0000u},   // full saturation whatever the colour's: lightness 0.4, red
      {1, 3, 5, 0x808080u},   // the bottom row is exactly middle grey
      {1, 0, 0, 0xFF0000u},   // hue 0, saturation 1
      {2, 4, 5, 0x666666u},   // the bottom row: the grey of the column's lightness
      {2, 10, 0, 0xFFFFFFu},  // lightness 1
      {3, 10, 0, 0xFFFF00u},  // red and green full
      {3, 0, 5, 0x000000u},  {4, 10, 0, 0xFF00FFu},  // red and blue
      {5, 10, 0, 0x00FFFFu},                         // blue across, green up
      {5, 10, 5, 0x0000FFu},
  };
  for (const Case& k : cases) {
    // The buffer starts opaque and the painter has to leave it so; the check on p[0] below fails
    // if the top byte is cleared while the colour is written.
    std::vector<uint32_t> p(w * h, 0xFF000000u);
    PaintColourField(p.data(), w, h, w, k.mode, c);
    EXPECT_EQ(At(p, w, k.x, k.y), k.expected) << "mode " << k.mode << " at " << k.x << "," << k.y;
    EXPECT_EQ(p[0] >> 24, 0xFFu);
  }
}

// Eleven rows give t = 1 - y / 10, so row 5 is 0.5 and rounds to 0x80. The hue strip of mode 2
// shows pure red although the working colour has no saturation. In modes 3 to 5 one channel (blue,
// green, red in turn) is full at the top while the other two are zero, not the 0.5 they have in
// the grey.
TEST(PreciseColourPixels, StripPerModeAndAlphaKept) {
  constexpr int32_t w = 3, h = 11;
  CColourValue c;
  c.SetHLS(0.0f, 0.5f, 0.0f);  // a grey
  struct Case {
    uint32_t mode;
    int32_t y;
    uint32_t expected;
  };
  const Case cases[] = {
      {0, 10, 0x808080u},                      // saturation 0: the grey of the lightness
      {0, 0, 0xFF0000u},                       // saturation 1 at the top
      {1, 0, 0xFFFFFFu},                       // the colour has no saturation: the grey of t
      {1, 5, 0x808080u},  {2, 10, 0xFF0000u},  // hue 0 at the bottom
      {3, 0, 0x0000FFu},  {4, 0, 0x00FF00u},  {5, 0, 0xFF0000u},
      {5, 10, 0x000000u}, {6, 0, 0x000000u},  // the diamond mode: all black
  };
  for (const Case& k : cases) {
    // The fill has a colour of its own, so the black expected in mode 6 must really have been
    // written, and an alpha of 0x7F, which must still be there afterwards.
    std::vector<uint32_t> p(w * h, 0x7F123456u);
    PaintColourStrip(p.data(), w, h, w, k.mode, c);
    EXPECT_EQ(At(p, w, 1, k.y), k.expected) << "mode " << k.mode << " row " << k.y;
    EXPECT_EQ(p[static_cast<size_t>(k.y * w)] >> 24, 0x7Fu);
  }
}

// One pixel across or down leaves no fraction: nothing is drawn.
TEST(PreciseColourPixels, OnePixelFieldsAndStripsDrawNothing) {
  CColourValue c;
  c.SetRGB(0.2f, 0.4f, 0.6f);
  // A fraction divides by w - 1 or h - 1, which is zero for a size of one; these sizes cover a
  // single column, a single row and both at once.
  for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{1, 8}, {8, 1}, {1, 1}}) {
    std::vector<uint32_t> p(static_cast<size_t>(w * h), 0xFF123456u);
    for (uint32_t mode = 0; mode < 6; ++mode) {
      PaintColourField(p.data(), w, h, w, mode, c);
      // A strip's value runs down its height alone, so it is tried just with the sizes that have a
      // single row.
      if (h == 1) PaintColourStrip(p.data(), w, h, w, mode, c);
    }
    for (uint32_t v : p) EXPECT_EQ(v, 0xFF123456u) << w << "x" << h;
  }
}

// Greys have no hue of their own, and at black or white saturation has no visible effect either,
// so sampling keeps the working colour's values for what the pixel cannot tell. Without this,
// passing over a grey would throw away the hue the user had chosen.
TEST(PreciseColourSampling, GreyBlackWhiteAndTheSameColour) {
  CColourValue working;
  working.SetHLS(0.3f, 0.4f, 0.8f);
  struct Case {
    const char* name;
    uint32_t pixel;
    bool changes;
    float hue, lightness, saturation;
  };
  // The last case packs the working colour to eight bits a channel and samples that pixel. It must
  // answer false and leave the floats alone, or they would be replaced by their rounded versions.
  // The transparent case carries a full red, so its zero alpha is what makes it ignored.
  const Case cases[] = {
      {"grey keeps the hue", 0xFF808080u, true, 0.3f, 128.0f / 255, 0.0f},
      {"black keeps hue and saturation", 0xFF000000u, true, 0.3f, 0.0f, 0.8f},
      {"white keeps hue and saturation", 0xFFFFFFFFu, true, 0.3f, 1.0f, 0.8f},
      {"a colour takes all three", 0xFFFF0000u, true, 0.0f, 0.5f, 1.0f},
      {"transparent is ignored", 0x00FF0000u, false, 0.3f, 0.4f, 0.8f},
      {"its own pixel changes nothing", 0xFF000000u | (PackColour(working) & 0xFFFFFFu), false,
       0.3f, 0.4f, 0.8f},
  };
  for (const Case& k : cases) {
    // Each case starts from a fresh copy, so a change made by one does not reach the next.
    CColourValue c = working;
    EXPECT_EQ(TakeSampledPixel(k.pixel, c), k.changes) << k.name;
    EXPECT_NEAR(c.hue, k.hue, 1e-5f) << k.name;
    EXPECT_NEAR(c.lightness, k.lightness, 1e-5f) << k.name;
    EXPECT_NEAR(c.saturation, k.saturation, 1e-5f) << k.name;
  }
}

// ---- The pane ----

TEST_F(PreciseWorld, OpensOnTheEngineColourOrTheGivenOne) {
  engine_.colour.SetRGB(0.1f, 0.2f, 0.3f);
  TestPrecisePane& pane = Open(&colourOwner_);
  EXPECT_NEAR(pane.GetWorkingColour().blue, 0.3f, 1e-6f);
  EXPECT_NEAR(pane.GetStartingColour().red, 0.1f, 1e-6f);
  CColourValue start;
  start.SetRGB(0.9f, 0.5f, 0.1f);
  // This destroys the first pane before the second is built, and the reference named pane must not
  // be used from here on.
  pane_.reset();
  TestPrecisePane& second = Open(&colourOwner_, &start);
  EXPECT_NEAR(second.GetWorkingColour().red, 0.9f, 1e-6f);
  uint32_t shown = 0;
  (void)dynamic_cast<CCoWidget*>(second.GetSwatchWidget())->GetColour(shown);
  EXPECT_EQ(shown, PackColour(start) | 0xFF000000u);
}

// Neighbours are found modulo six: (i + 5) % 6 is one step back without going negative. For i = 0
// the previous slider is number 5, blue, and for i = 5 the next is number 0, hue, which closes the
// ring.
TEST_F(PreciseWorld, SlidersFormARingInOrder) {
  TestPrecisePane& pane = Open(&colourOwner_);
  const uint32_t order[] = {ids::kHue, ids::kLightness, ids::kSaturation,
                            ids::kRed, ids::kGreen,     ids::kBlue};
  for (int i = 0; i < 6; ++i) {
    CKV4Slider* s = pane.FindSlider(order[i]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetNextSlider(), pane.FindSlider(order[(i + 1) % 6]));
    EXPECT_EQ(s->GetPreviousSlider(), pane.FindSlider(order[(i + 5) % 6]));
  }
}

TEST_F(PreciseWorld, SliderChangesSetTheirValueAndKeepTheOthers) {
  TestPrecisePane& pane = Open(&colourOwner_);
  // A slider message carries the slider's address as its sender and the address of a float as its
  // value, so the float has to live until HandleMessage returns.
  float half = 0.5f;
  CKV4Slider* red = pane.FindSlider(ids::kRed);
  CColourValue before = pane.GetWorkingColour();
  (void)pane.HandleMessage(control_msg::kValueChanged, reinterpret_cast<uint64_t>(red),
                           reinterpret_cast<uint64_t>(&half), 1);
  EXPECT_NEAR(pane.GetWorkingColour().red, 0.5f, 1e-6f);
  EXPECT_NEAR(pane.GetWorkingColour().green, before.green, 1e-6f);
  // A value past the end of the range is clamped: 3.0 sent to lightness must be stored as 1.0.
  float over = 3.0f;
  (void)pane.HandleMessage(control_msg::kValueChanged,
                           reinterpret_cast<uint64_t>(pane.FindSlider(ids::kLightness)),
                           reinterpret_cast<uint64_t>(&over), 1);
  EXPECT_FLOAT_EQ(pane.GetWorkingColour().lightness, 1.0f);
  // The modal pane leaves the engine alone until OK.
  EXPECT_TRUE(engine_.writes.empty());
}

TEST_F(PreciseWorld, FieldAndStripDragsSetTheirCoordinatesPerMode) {
  // The drag's last point read back through the mode's axes.
  for (uint32_t mode = 0; mode < 6; ++mode) {
    for (bool strip : {false, true}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << (strip ? " strip" : " field"));
      // The shared mode is set before Open because the new pane takes its mode from the host.
      picker_.mode = mode;
      CColourValue start;
      start.SetRGB(0.5f, 0.25f, 0.75f);
      TestPrecisePane& pane = Open(&colourOwner_, &start);
      CImWidget* widget = strip ? pane.GetStripWidget() : pane.GetFieldWidget();
      // Row 10 of 51 gives 1 - 10 / 50 = 0.8, and column 30 of the field gives 30 / 100 = 0.3.
      const IPoint to = OnScreen(widget, strip ? 5 : 30, 10);
      // The fractions of the local point the pane itself sees there.
      IPoint local = to;
      widget->WindowToLocal(local);
      // Dividing by the size less one makes the last pixel exactly 1, the same rule as in the
      // pixel tests above.
      const float fx = static_cast<float>(local.x) / static_cast<float>(widget->GetWidth() - 1);
      const float fy =
          1.0f - static_cast<float>(local.y) / static_cast<float>(widget->GetHeight() - 1);
      // A guard on the set-up: should layout move the point by more than about a pixel and a half,
      // the test stops here and does not compare against the wrong fraction.
      ASSERT_NEAR(fy, 0.8f, 0.03f);
      // The drag begins away from its target, so the result has to come from the last point and
      // not from the press. In the strip, x = 70 lies beyond its 12 pixels, which does not matter
      // as its height alone is compared.
      DragControl(strip ? ids::kStrip : ids::kField, {OnScreen(widget, 70, 40), to});
      // AxesOf turns the colour back into the coordinates of the mode: a and b are the field's
      // across and up, c is the strip's. One comparison thus serves all six modes.
      const ColourAxes axes = AxesOf(mode, pane.GetWorkingColour());
      if (strip) {
        EXPECT_NEAR(axes.c, fy, 1e-5f);
      } else {
        EXPECT_NEAR(axes.a, fx, 1e-5f);
        EXPECT_NEAR(axes.b, fy, 1e-5f);
      }
      pane_.reset();
    }
  }
}

TEST_F(PreciseWorld, AnUnmovedPointerChangesNothing) {
  CColourValue start;
  start.SetRGB(0.5f, 0.25f, 0.75f);
  TestPrecisePane& pane = Open(&colourOwner_, &start);
  const IPoint p = OnScreen(pane.GetFieldWidget(), 50, 25);
  // Four equal points keep the button down for several ticks without any movement. Hue is compared
  // as a float as well, since a small drift could vanish when the colour is packed to eight bits a
  // channel.
  DragControl(ids::kField, {p, p, p, p});
  EXPECT_EQ(PackColour(pane.GetWorkingColour()), PackColour(start));
  EXPECT_FLOAT_EQ(pane.GetWorkingColour().hue, start.hue);
}

TEST_F(PreciseWorld, ModeIsSharedOnlyWhenBothImagesDrew) {
  TestPrecisePane& pane = Open(&colourOwner_);
  EXPECT_EQ(pane.SetMode(4), 0u);
  EXPECT_EQ(picker_.mode, 4u);
  pane_.reset();
  // The shared mode is put to 1, different from the 3 asked for next, so a wrong write to the host
  // would show.
  picker_.mode = 1;
  // The third argument leaves the strip out of the tree. SetMode then reports a bad parameter and
  // does not share the mode, yet the pane itself has already moved to mode 3.
  TestPrecisePane& broken = Open(&colourOwner_, nullptr, true);
  EXPECT_EQ(broken.SetMode(3), kStatusBadParameter);
  EXPECT_EQ(picker_.mode, 1u);
  EXPECT_EQ(broken.GetMode(), 3u);
}

TEST_F(PreciseWorld, ModeMenuChoiceAndItsListId) {
  TestPrecisePane& pane = Open(&colourOwner_);
  // The menu commands count up with the mode: 0xB2DFA0C7 chooses 3 and 0xB2DFA0CA chooses 6, so
  // 0xB2DFA0C4 stands for mode 0. The answer is 3 when the command is taken and 0 when it is not.
  EXPECT_EQ(pane.OnPaneMessage(kMsgPaneMenuCommand, ids::kModeList, 0xB2DFA0C7u, 1), 3);
  EXPECT_EQ(pane.GetMode(), 3u);
  // A valid command from another list must be refused. Had the list id been overlooked, the mode
  // would now be 0.
  EXPECT_EQ(pane.OnPaneMessage(kMsgPaneMenuCommand, 12345, 0xB2DFA0C4u, 1), 0);
  EXPECT_EQ(pane.GetMode(), 3u);
  // The diamond mode shows the picker and hides the field and strip.
  EXPECT_EQ(pane.OnPaneMessage(kMsgPaneMenuCommand, ids::kModeList, 0xB2DFA0CAu, 1), 3);
  ASSERT_NE(pane.GetDiamond().GetContainer(), nullptr);
  EXPECT_EQ(pane.GetDiamond().GetContainer()->IsVisible(), 1u);
  EXPECT_EQ(pane.GetFieldWidget()->IsVisible(), 0u);
  EXPECT_EQ(picker_.mode, 6u);
}

TEST_F(PreciseWorld, RevertBringsBackTheStartingColour) {
  CColourValue start;
  start.SetRGB(0.9f, 0.1f, 0.4f);
  TestPrecisePane& pane = Open(&colourOwner_, &start);
  float zero = 0.0f;
  (void)pane.HandleMessage(control_msg::kValueChanged,
                           reinterpret_cast<uint64_t>(pane.FindSlider(ids::kRed)),
                           reinterpret_cast<uint64_t>(&zero), 1);
  // Without a real change first, the comparison after the revert would pass even if the button did
  // nothing.
  ASSERT_NE(PackColour(pane.GetWorkingColour()), PackColour(start));
  IPoint point{1, 1};
  (void)pane.HandleMessage(control_msg::kClick,
                           reinterpret_cast<uint64_t>(pane.FindControl(ids::kRevert)),
                           reinterpret_cast<uint64_t>(&point), 1);
  EXPECT_EQ(PackColour(pane.GetWorkingColour()), PackColour(start));
}

TEST_F(PreciseWorld, AutoTraceButtonTurnsItOff) {
  TestPrecisePane& pane = Open(&colourOwner_);
  IPoint point{1, 1};
  (void)pane.HandleMessage(control_msg::kClick,
                           reinterpret_cast<uint64_t>(pane.FindControl(ids::kAutoTrace)),
                           reinterpret_cast<uint64_t>(&point), 1);
  ASSERT_EQ(picker_.commands.size(), 1u);
  EXPECT_EQ(picker_.commands[0].first, 0xB2DFA1B3u);
  // The host notes 0xFFFFFFFF for a command without a value, so 0 here means that a value was
  // passed and that it was zero.
  EXPECT_EQ(picker_.commands[0].second, 0u);
}

TEST_F(PreciseWorld, OkAnswersTheOwnerOrSetsTheEngine) {
  CColourValue start;
  start.SetRGB(0.2f, 0.6f, 0.4f);
  // An alpha other than 1 lets the engine half of the test tell a forced alpha of 1 from one
  // merely passed through.
  start.alpha = 0.3f;
  TestPrecisePane& pane = Open(&colourOwner_, &start);
  EXPECT_EQ(pane.Dismiss(kControlPaneOkId), 0u);
  ASSERT_EQ(colourOwner_.answers.size(), 1u);
  EXPECT_EQ(colourOwner_.answers[0].sender, reinterpret_cast<uint64_t>(&pane));
  EXPECT_TRUE(engine_.writes.empty());
  pane_.reset();
  // The UI manager as owner, or none: the engine takes the colour with alpha 1.
  gCCmdTarget ui;
  // The pane compares its owner with this registered target, so it is set before the panes open.
  // It points at a local object and is therefore cleared again after the loop.
  SetUICommandTarget(&ui);
  for (gCCmdTarget* owner : {static_cast<gCCmdTarget*>(&ui), static_cast<gCCmdTarget*>(nullptr)}) {
    engine_.writes.clear();
    TestPrecisePane& other = Open(owner, &start);
    EXPECT_EQ(other.Dismiss(kControlPaneOkId), 0u);
    ASSERT_EQ(engine_.writes.size(), 1u);
    EXPECT_FLOAT_EQ(engine_.writes[0].colour.alpha, 1.0f);
    EXPECT_NEAR(engine_.writes[0].colour.green, 0.6f, 1e-6f);
    pane_.reset();
  }
  SetUICommandTarget(nullptr);
  // Still the single answer from the first pane: neither pane of the loop went to the colour
  // owner.
  EXPECT_EQ(colourOwner_.answers.size(), 1u);
  // Cancel changes nothing.
  engine_.writes.clear();
  // With no owner, OK would write to the engine, so an empty list here is down to Cancel.
  TestPrecisePane& cancelled = Open(nullptr, &start);
  EXPECT_EQ(cancelled.Dismiss(kControlPaneCancelId), 0u);
  EXPECT_TRUE(engine_.writes.empty());
}

TEST_F(PreciseWorld, SamplesASecondWindowOutsideThePane) {
  CColourValue start;
  start.SetHLS(0.3f, 0.4f, 0.8f);
  TestPrecisePane& pane = Open(&colourOwner_, &start);
  plat::WindowDesc desc;
  desc.title = "paint";
  desc.outer = {1300, 700, 40, 40};
  const plat::WindowId other = backend_.CreateWindow(desc);
  ASSERT_NE(other, 0u);
  ASSERT_TRUE(backend_.ShowWindow(other, true));
  std::vector<uint32_t> pixels(40 * 40, 0x808080u);
  plat::PixelView view{pixels.data(), 40, 40, 40};
  ASSERT_TRUE(backend_.Present(other, view, {0, 0, 40, 40}));
  CWidget* root = pane.GetRootWidget();
  // The point lies 10 pixels inside the second window, whose corner is at 1300, 700. Sampling
  // needs the button held, so both pointer and button are set and drained before SampleScreen is
  // called.
  backend_.InjectPointerMove(1310, 710);
  backend_.InjectButton(plat::vk::LButton, true);
  Drain();
  ASSERT_EQ(CKV3PreciseColourPane::SampleScreen(&pane, root), 0u);
  // The grey leaves the hue at 0.3 while saturation falls from 0.8 to 0, the same rule as in the
  // sampling table above.
  EXPECT_NEAR(pane.GetWorkingColour().hue, 0.3f, 1e-5f);
  EXPECT_NEAR(pane.GetWorkingColour().saturation, 0.0f, 1e-5f);
  EXPECT_NEAR(pane.GetWorkingColour().lightness, 128.0f / 255, 1e-5f);
  // Released: nothing is sampled.
  std::fill(pixels.begin(), pixels.end(), 0xFF0000u);
  // The view still points at the same vector, so presenting it again shows the new red. A sample
  // of it would raise the saturation to 1, which is why the last check looks at saturation.
  ASSERT_TRUE(backend_.Present(other, view, {0, 0, 40, 40}));
  backend_.InjectButton(plat::vk::LButton, false);
  Drain();
  ASSERT_EQ(CKV3PreciseColourPane::SampleScreen(&pane, root), 0u);
  EXPECT_NEAR(pane.GetWorkingColour().saturation, 0.0f, 1e-5f);
  backend_.DestroyWindow(other);
}

}  // namespace precisetest
