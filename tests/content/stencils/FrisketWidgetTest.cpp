/*
 * Drives a stencil widget through its public calls and checks both its own state and what a fake
 * host recorded of it: messages, map rectangles and removals. The first fixture covers ids, mode
 * looks, transforms about the pin, the chain of halved masks and destruction. The second covers
 * fades under a manual clock: Show starts a change, the clock is moved by hand, a heartbeat lets
 * the widget catch up, and only then are opacities read. The host's records add up over a test, so
 * an expected count includes every earlier step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "FakeStencilHost.h"
#include "content/stencils/CFrisketWidget.h"
#include "platform/Clock.h"
#include "support/ScopedAllocFailure.h"

namespace {

class FrisketWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    widget = std::make_unique<CFrisketWidget>();
    widget->SetManager(&host);
  }
  // The widget goes while the host is still alive, because its destructor reports to the manager
  // it was given.
  void TearDown() override { widget.reset(); }
  // A 200 x 100 mask with a location and pin away from the origin.
  void MakeBitmap() {
    // The mask is handed over rather than copied: an image that is not pooled becomes level 0
    // itself, so nothing here deletes it.
    ASSERT_EQ(widget->SetStencilImage(*MakeMask(200, 100, [](int, int) { return 255; })), 0);
    widget->SetLocation({30.0f, -40.0f});
    widget->SetPinOffset({25.0f, 10.0f});
  }

  FakeStencilHost host;
  std::unique_ptr<CFrisketWidget> widget;
};

TEST_F(FrisketWidgetTest, ConstructionTakesIdsAndTheMaskLook) {
  // SetUp has already built a widget and used up an id, so the counter must go back to 0 before
  // the two local widgets are made.
  CFrisketWidget::ResetIdCounter();
  CFrisketWidget a;
  CFrisketWidget b;
  EXPECT_EQ(a.GetId(), 0u);
  EXPECT_EQ(b.GetId(), 1u);
  EXPECT_EQ(CFrisketWidget::PeekIdCounter(), 2u);
  uint32_t colour = 0;
  EXPECT_EQ(a.GetColour(colour), 0xFFFF0909u);
  EXPECT_EQ(a.GetOpacity(), 180u);
  EXPECT_EQ(a.GetKind(), FrisketKind::kNone);
  EXPECT_EQ(a.GetRulerLength(), 350.0f);
  EXPECT_EQ(a.GetSecondUnits(), 1u);
  EXPECT_EQ(a.GetSavedId(), -1);
  EXPECT_EQ(a.IsDirty(), 1u);
}

TEST_F(FrisketWidgetTest, ModesSetColourAndOpacities) {
  struct Row {
    uint32_t mode;
    uint32_t colour;
    uint32_t opacity;
  };
  // Mode 0 stands last for two reasons: its look equals the constructor's, so it proves something
  // only after another mode, and it leaves the colour that the check after mode 7 expects.
  const Row rows[] = {{1, 0xFFFFFFFFu, 200}, {2, 0xFF4CADFFu, 180}, {0, 0xFFFF0909u, 180}};
  for (const Row& row : rows) {
    widget->SetMode(row.mode);
    uint32_t colour = 0;
    EXPECT_EQ(widget->GetColour(colour), row.colour) << row.mode;
    EXPECT_EQ(widget->GetOpacity(), row.opacity) << row.mode;
    EXPECT_EQ(widget->GetRestingOpacity(), row.opacity) << row.mode;
  }
  // Outside the table only the field changes.
  widget->SetMode(7);
  uint32_t colour = 0;
  EXPECT_EQ(widget->GetMode(), 7u);
  EXPECT_EQ(widget->GetColour(colour), 0xFFFF0909u);
}

// Rotation is counted in whole turns, so 1.25 wraps to 0.25 and -0.25 to 0.75. Each row must bring
// the pin point back to where it was. A canvas turn moves that point, so those rows run in pairs
// that cancel: 0.1 + 0.25 - 0.25 = 0.1.
TEST_F(FrisketWidgetTest, TransformsKeepThePinPoint) {
  MakeBitmap();
  struct Row {
    std::string name;
    std::function<gCStatus(CFrisketWidget&)> op;
    float rotation;
    float scale;
  };
  const Row rows[] = {
      {"rotate about pin", [](CFrisketWidget& w) { return w.SetRotation(0.3f, 1, 1); }, 0.3f, 1.0f},
      {"turns wrap", [](CFrisketWidget& w) { return w.SetRotation(1.25f, 1, 1); }, 0.25f, 1.0f},
      {"negative turns", [](CFrisketWidget& w) { return w.SetRotation(-0.25f, 1, 1); }, 0.75f,
       1.0f},
      {"scale about pin", [](CFrisketWidget& w) { return w.SetScale(2.5f, 1, 1); }, 0.0f, 2.5f},
      {"scale lower limit", [](CFrisketWidget& w) { return w.SetScale(0.0001f, 1, 1); }, 0.0f,
       0.1f},
      {"mirror h", [](CFrisketWidget& w) { return w.SetMirrorH(1); }, 0.0f, 1.0f},
      {"mirror h twice",
       [](CFrisketWidget& w) {
         gCStatus s = w.SetRotation(0.2f, 0, 0);
         if (s == kStatusOk) s = w.SetMirrorH(1);
         if (s == kStatusOk) s = w.SetMirrorH(0);
         return s;
       },
       0.2f, 1.0f},
      {"mirror v twice",
       [](CFrisketWidget& w) {
         gCStatus s = w.SetRotation(0.2f, 0, 0);
         if (s == kStatusOk) s = w.SetMirrorV(1);
         if (s == kStatusOk) s = w.SetMirrorV(0);
         return s;
       },
       0.2f, 1.0f},
      {"quarter there and back",
       [](CFrisketWidget& w) {
         gCStatus s = w.SetRotation(0.1f, 0, 0);
         if (s == kStatusOk) s = w.RotateQuarterTurn(1);
         if (s == kStatusOk) s = w.RotateQuarterTurn(0);
         return s;
       },
       0.1f, 1.0f},
      {"half turn twice",
       [](CFrisketWidget& w) {
         gCStatus s = w.RotateHalfTurn();
         if (s == kStatusOk) s = w.RotateHalfTurn();
         return s;
       },
       1.0f, 1.0f},  // a whole turn stays 1, the same on screen as 0
  };
  for (const Row& row : rows) {
    // Each row needs a new widget, since the expected values assume a start at rotation 0 and
    // scale 1. Assigning the new one destroys the one before.
    SetUp();
    MakeBitmap();
    const FPoint pin = widget->GetPinPoint();
    EXPECT_EQ(row.op(*widget), kStatusOk) << row.name;
    EXPECT_NEAR(widget->GetRotation(), row.rotation, 1e-5) << row.name;
    EXPECT_NEAR(widget->GetScale(), row.scale, 1e-6) << row.name;
    EXPECT_NEAR(widget->GetPinPoint().x, pin.x, 1e-3) << row.name;
    EXPECT_NEAR(widget->GetPinPoint().y, pin.y, 1e-3) << row.name;
  }
}

// Here the stencil turns about the canvas origin instead of its pin. A quarter turn takes (x, y)
// to (-y, x): location (30, -40) becomes (40, 30) and offset (25, 10) becomes (-10, 25). A half
// turn negates both coordinates and adds 0.5 to the rotation.
TEST_F(FrisketWidgetTest, CanvasTurnsMoveTheStencilWithTheCanvas) {
  MakeBitmap();
  ASSERT_EQ(widget->RotateQuarterTurn(1), 0);
  EXPECT_EQ(widget->GetLocation(), (FPoint{40.0f, 30.0f}));
  EXPECT_EQ(widget->GetPinOffset(), (FPoint{-10.0f, 25.0f}));
  EXPECT_FLOAT_EQ(widget->GetRotation(), 0.25f);
  ASSERT_EQ(widget->RotateHalfTurn(), 0);
  EXPECT_EQ(widget->GetLocation(), (FPoint{-40.0f, -30.0f}));
  EXPECT_FLOAT_EQ(widget->GetRotation(), 0.75f);
  // A single mirror negates the rotation, which may then lie below 0.
  ASSERT_EQ(widget->SetMirrorH(1), 0);
  EXPECT_FLOAT_EQ(widget->GetRotation(), -0.75f);
}

// Sides are halved rounding up, and the smaller side decides when to stop: 9 x 8 still gives 5 x
// 4, while 16 x 7 stays a single level.
TEST_F(FrisketWidgetTest, MaskChainHalvesDownToASmallSide) {
  struct Row {
    int32_t width, height;
    std::vector<IPoint> levels;
  };
  const Row rows[] = {
      {9, 9, {{9, 9}, {5, 5}}},
      {16, 7, {{16, 7}}},
      {9, 8, {{9, 8}, {5, 4}}},
      {40, 33, {{40, 33}, {20, 17}, {10, 9}, {5, 5}}},
  };
  for (const Row& row : rows) {
    CFrisketWidget w;
    ASSERT_EQ(w.SetStencilImage(*MakeMask(row.width, row.height, [](int, int) { return 255; })), 0);
    EXPECT_EQ(w.GetKind(), FrisketKind::kBitmap);
    EXPECT_EQ(w.GetImageBounds(), (IRect{0, 0, row.width, row.height}));
    ASSERT_EQ(w.GetLevelCount(), static_cast<int32_t>(row.levels.size())) << row.width;
    for (size_t i = 0; i < row.levels.size(); ++i) {
      EXPECT_EQ(w.GetLevel(static_cast<int32_t>(i))->GetWidth(), row.levels[i].x);
      EXPECT_EQ(w.GetLevel(static_cast<int32_t>(i))->GetHeight(), row.levels[i].y);
    }
  }
}

// A halved pixel is the sum of a 2 x 2 block shifted right by 2, even where the block hangs over
// the edge. In a 9 wide mask the last block has only column 8, so 255 + 255 + 0 + 0 = 510 gives
// 127.
TEST_F(FrisketWidgetTest, OddEdgesCountMissingPixelsAsZero) {
  CFrisketWidget w;
  ASSERT_EQ(w.SetStencilImage(*MakeMask(9, 8, [](int, int) { return 255; })), 0);
  CImage8& half = *w.GetLevel(1);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(half, x, y), x == 4 ? 127 : 255);
  }
  // Corner and last row of an image odd both ways; values that do not all agree.
  CFrisketWidget v;
  ASSERT_EQ(v.SetStencilImage(*MakeMask(9, 9, [](int x, int y) { return x * 20 + y; })), 0);
  CImage8& level = *v.GetLevel(1);
  EXPECT_EQ(PixelAt(level, 0, 0), (0 + 20 + 1 + 21) >> 2);
  EXPECT_EQ(PixelAt(level, 4, 0), (160 + 161) >> 2);
  EXPECT_EQ(PixelAt(level, 0, 4), (8 + 28) >> 2);
  EXPECT_EQ(PixelAt(level, 4, 4), 168 >> 2);
}

TEST_F(FrisketWidgetTest, PooledImagesAreCopiedAndAllocationFailureKeepsTheLevels) {
  std::unique_ptr<CImage8> pooled(MakeMask(12, 12, [](int x, int) { return x * 10; }));
  pooled->SetPooled(1);
  {
    // The block ends the widget's life before the pooled image is read again.
    CFrisketWidget w;
    ASSERT_EQ(w.SetStencilImage(*pooled), 0);
    EXPECT_NE(w.GetLevel(0), pooled.get());
    EXPECT_EQ(PixelAt(*w.GetLevel(0), 11, 3), 110);
  }
  // The pool's image outlives the stencil.
  EXPECT_EQ(PixelAt(*pooled, 11, 3), 110);

  CFrisketWidget w;
  // A kind other than bitmap is set first, so the check below can tell that a failed call leaves
  // it alone.
  w.SetKind(FrisketKind::kRuler);
  CImage8* mask = MakeMask(64, 64, [](int, int) { return 200; });
  // Declared outside the block so that the checks run after allocation works again.
  gCStatus status;
  {
    ScopedAllocFailure fail(2, true);
    status = w.SetStencilImage(*mask);
  }
  EXPECT_EQ(status, kStatusNoMemory);
  EXPECT_EQ(w.GetKind(), FrisketKind::kRuler);
  ASSERT_GE(w.GetLevelCount(), 1);
  // The full chain would be 64, 32, 16, 8 and 4, five levels; fewer shows that the failure cut it
  // short.
  EXPECT_LT(w.GetLevelCount(), 5);
  EXPECT_EQ(w.GetLevel(0), mask);
  for (int32_t i = 1; i < w.GetLevelCount(); ++i) EXPECT_EQ(PixelAt(*w.GetLevel(i), 0, 0), 200);
}

// A value that is not finite leaves its field as it was, and a point is taken or refused whole:
// the NaN in x also discards the finite 5 in y. Aspect is clamped to 0.1 through 10, as the inputs
// 0 and 50 show.
TEST_F(FrisketWidgetTest, ApplyTransformKeepsFiniteValuesAndRebuildsTheMaps) {
  MakeBitmap();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  ASSERT_EQ(
      widget->ApplyTransform(1, {nan, 5.0f}, inf, 0.4f, 0.0f, 1, 0, 1, nan, 2, 3, {1.0f, 2.0f}), 0);
  EXPECT_EQ(host.messages.front(), kMsgFrisketBeforeChange);
  EXPECT_EQ(widget->GetMode(), 1u);
  EXPECT_EQ(widget->GetLocation(), (FPoint{30.0f, -40.0f}));
  EXPECT_EQ(widget->GetScale(), 1.0f);
  EXPECT_FLOAT_EQ(widget->GetRotation(), 0.4f);
  EXPECT_FLOAT_EQ(widget->GetAspect(), 0.1f);
  EXPECT_EQ(widget->GetRulerLength(), 350.0f);
  EXPECT_EQ(widget->GetMirrorH(), 1u);
  EXPECT_EQ(widget->GetInverted(), 1u);
  EXPECT_EQ(widget->GetFirstUnits(), 2u);
  EXPECT_EQ(widget->GetSecondUnits(), 3u);
  EXPECT_EQ(widget->GetPinOffset(), (FPoint{1.0f, 2.0f}));
  // One rectangle for each map, however many fields the call changed.
  EXPECT_EQ(host.stencilMapRects.size(), 1u);
  EXPECT_EQ(host.rulerMapRects.size(), 1u);
  ASSERT_EQ(widget->ApplyTransform(1, {0, 0}, 1.0f, 0.0f, 50.0f, 0, 0, 0, 100.0f, 0, 0, {0, 0}), 0);
  EXPECT_FLOAT_EQ(widget->GetAspect(), 10.0f);
}

TEST_F(FrisketWidgetTest, DestructionLeavesTheManagersList) {
  // Kept only to compare addresses; the object is gone by the time it is used.
  CFrisketWidget* raw = widget.get();
  widget.reset();
  ASSERT_EQ(host.removed.size(), 1u);
  EXPECT_EQ(host.removed[0], raw);
}

}  // namespace

namespace {

// Time moves only by hand here.
class FrisketFadeTest : public ::testing::Test {
 protected:
  // The clock is stopped before the widget is touched, so no real time enters a fade. The widget
  // starts hidden, which makes Show a real change.
  void SetUp() override {
    plat::SetManualClock(true, 1000000);
    widget.SetManager(&host);
    widget.SetPinWidget(&pin);
    widget.SetVisible(0, 0);
  }
  // The widget lets go of pin and host before the members are destroyed.
  void TearDown() override {
    widget.SetPinWidget(nullptr);
    widget.SetManager(nullptr);
    plat::SetManualClock(false);
  }
  void After(uint32_t ms) {
    // The clock counts microseconds. Widening before the multiplication keeps long waits from
    // wrapping at 32 bits.
    plat::AdvanceManualClock(uint64_t{ms} * 1000);
    ASSERT_EQ(widget.OnHeartbeat(), 0);
  }

  FakeStencilHost host;
  CImWidget pin;
  CFrisketWidget widget;
};

TEST_F(FrisketFadeTest, ShowingFadesInToTheRestingOpacityAndThePinOut) {
  ASSERT_EQ(widget.Show(1, 1, 0), 0);
  EXPECT_EQ(widget.IsVisible(), 1u);
  EXPECT_EQ(host.stencilMapRects.size(), 1u);
  EXPECT_TRUE(host.rulerMapRects.empty());
  EXPECT_EQ(host.transformsEnded, 1);
  EXPECT_EQ(host.messages.back(), kMsgFrisketShown);
  struct Step {
    uint32_t ms;
    uint32_t opacity, pinOpacity, pinVisible;
  };
  // 512 down to 180 by 13.28 every 40 ms; the pin from 800 down to 1 by 64/7.
  const Step steps[] = {{0, 255, 255, 1},
                        {800, 246, 255, 1},
                        {200, 180, 255, 1},
                        {1400, 180, 251, 1},
                        {1200, 180, 1, 1}};
  // The fades depend on elapsed time, not on the number of heartbeats, as one beat may cover 1400
  // ms. After 800 ms, 20 steps give 512 - 265.6 = 246.4, read as 246; starting values above 255
  // read as 255. For the pin, 2400 ms is 60 steps: 800 - 548.6 = 251.4, read as 251.
  for (const Step& s : steps) {
    After(s.ms);
    EXPECT_EQ(widget.GetOpacity(), s.opacity) << s.ms;
    EXPECT_EQ(pin.GetOpacity(), s.pinOpacity) << s.ms;
    EXPECT_EQ(pin.IsVisible(), s.pinVisible) << s.ms;
  }
  // Hiding puts the pin away at once; a second hide changes no map.
  ASSERT_EQ(widget.Show(0, 0, 0), 0);
  After(40);
  EXPECT_EQ(widget.IsVisible(), 0u);
  EXPECT_EQ(pin.IsVisible(), 0u);
  // One rectangle came from showing and one from hiding.
  EXPECT_EQ(host.stencilMapRects.size(), 2u);
}

TEST_F(FrisketFadeTest, ShowingWithoutAnimationStandsAtTheRestingOpacity) {
  // Mode 1 rests at 200 instead of the constructor's 180, so the result must come from the mode.
  // The same value at 0 and 5000 ms shows that no fade is running.
  widget.SetMode(1);
  ASSERT_EQ(widget.Show(1, 0, 0), 0);
  EXPECT_EQ(host.stencilMapRects.size(), 1u);
  EXPECT_EQ(host.rulerMapRects.size(), 1u);
  After(0);
  EXPECT_EQ(widget.GetOpacity(), 200u);
  After(5000);
  EXPECT_EQ(widget.GetOpacity(), 200u);
}

}  // namespace
