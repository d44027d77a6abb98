// The spotlight ring over the canvas view: where it repaints, how its pixels fall off, its fade
// on the manual clock and the drag that places it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "CanvasTestSupport.h"
#include "engine/cells/GaussianFalloffTable.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CApp.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t kHighlightGrey = 0xFF808080u;

class HighlightClock {
 public:
  HighlightClock() { plat::SetManualClock(true, 1'000'000); }
  ~HighlightClock() { plat::SetManualClock(false); }
  HighlightClock(const HighlightClock&) = delete;
  HighlightClock& operator=(const HighlightClock&) = delete;
  void AdvanceMs(uint64_t ms) { plat::AdvanceManualClock(ms * 1000); }
};

// A 200 x 200 canvas in an 800 x 800 view at zoom 2, with a highlight on it.
struct HighlightScene {
  HighlightScene() : setup(200, 200, 800, 800) {
    setup.canvas->SetZoom(2.0f);
    highlight.SetCanvas(setup.canvas.get());
    setup.view.Forget();
  }
  // The view point of a canvas point; the tests pick points that land on whole pixels.
  FPoint View(FPoint canvasPoint) const { return setup.canvas->CanvasToView(canvasPoint); }

  CanvasInViewport setup;
  CCanvasHighlightOverlayManager highlight;
};

struct HighlightImage {
  explicit HighlightImage(int32_t w, int32_t h) : image(w, h) {
    CImNav nav(&image);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) nav.Row(y)[x] = kHighlightGrey;
  }
  uint32_t At(int32_t x, int32_t y) {
    CImNav nav(&image);
    return nav.Row(y)[x];
  }
  CImage image;
};

bool HighlightCovers(const std::vector<IRect>& rects, int32_t x, int32_t y) {
  return std::any_of(rects.begin(), rects.end(), [&](const IRect& r) {
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
  });
}

IRect HighlightBounds(const std::vector<IRect>& rects) {
  IRect b = rects.front();
  for (const IRect& r : rects) b = RectUnion(b, r);
  return b;
}

TEST(CanvasHighlight, StartsHiddenWithItsDefaults) {
  CCanvasHighlightOverlayManager h;
  EXPECT_FALSE(h.IsVisible());
  EXPECT_EQ(h.GetCanvas(), nullptr);
  EXPECT_FLOAT_EQ(h.GetDimLevel(), 0.2f);
  EXPECT_EQ(h.GetCentre(), (FPoint{400.0f, 400.0f}));
  EXPECT_EQ(h.GetSize(), 0.0f);
  EXPECT_EQ(h.GetColour(), 0xFF000000u);
  EXPECT_EQ(h.GetRingWidth(), 200.0f);
  EXPECT_EQ(h.GetEnabled(), 1u);
  EXPECT_EQ(h.GetEditing(), 0u);
  EXPECT_EQ(h.GetFade().GetStart(), 0.0f);
  EXPECT_EQ(h.GetFade().GetTarget(), 1.0f);
  EXPECT_EQ(h.GetFade().IsRunning(), 1u);
  // Without a canvas nothing is placed.
  EXPECT_EQ(h.SetHighlight(FPoint{10, 10}, 5.0f, 0xFF00FF00u, 1), kStatusOk);
  EXPECT_EQ(h.GetSize(), 0.0f);
  EXPECT_EQ(h.GetColour(), 0xFF000000u);
}

TEST(CanvasHighlight, RingAtZoomTwoReachesThreeHundredViewPixels) {
  HighlightScene s;
  const FPoint c = s.View(FPoint{100, 100});
  ASSERT_EQ(c.x, std::floor(c.x));
  ASSERT_EQ(c.y, std::floor(c.y));
  const auto cx = static_cast<int32_t>(c.x), cy = static_cast<int32_t>(c.y);
  ASSERT_EQ(s.highlight.SetHighlight(FPoint{100, 100}, 50.0f, 0xFF000000u, 1), kStatusOk);
  EXPECT_TRUE(s.highlight.IsVisible());
  EXPECT_EQ(s.setup.view.updates, 1);

  // The outer square, 300 + 2 each side of the centre, less the square inside the circle.
  const std::vector<IRect>& rects = s.setup.view.invalidated;
  ASSERT_GE(rects.size(), 1u);
  EXPECT_LE(rects.size(), 4u);
  EXPECT_EQ(HighlightBounds(rects), (IRect{cx - 302, cy - 302, cx + 302, cy + 302}));
  for (const IPoint d : {IPoint{299, 0}, IPoint{0, -299}, IPoint{-101, 0}, IPoint{72, 72},
                         IPoint{-200, 200}, IPoint{301, 301}})
    EXPECT_TRUE(HighlightCovers(rects, cx + d.x, cy + d.y)) << d.x << "," << d.y;
  // Well inside the circle (radius 100) nothing is repainted.
  for (const IPoint d : {IPoint{0, 0}, IPoint{68, 0}, IPoint{-68, -68}, IPoint{0, 60}})
    EXPECT_FALSE(HighlightCovers(rects, cx + d.x, cy + d.y)) << d.x << "," << d.y;

  // The pixels: nothing inside the circle or past the ring's end; the ring falls off with the
  // airbrush curve at the dim level (f = 0.2 x 256).
  HighlightImage view(800, 800);
  ASSERT_EQ(s.highlight.Draw(IRect{0, 0, 800, 800}, &view.image), kStatusOk);
  const float* falloff = AirbrushFalloffTable();
  struct PixelCase {
    int32_t dx, dy;
    double a;  // the ring's alpha before the colour's own, out of 256
  };
  const double f = 0.2 * 256.0;
  const PixelCase cases[] = {
      {99, 0, 0},                                                  // inside the circle
      {100, 0, 0},                                                 // on the radius
      {60, 80, 0},                                                 // on the radius, off the axes
      {61, 80, std::round((std::hypot(61.0, 80.0) - 100.0) * f)},  // the anti-aliased edge
      {101, 0, std::round(f * falloff[0])},                        // the fall-off starts at 1
      {0, -150, std::round(f * falloff[625])},                     // 25 % of the ring width
      {-200, 0, std::round(f * falloff[2500])},                    // 50 %
      {0, 300, 0},                                                 // the end of the ring
      {301, 0, 0},                                                 // past it
  };
  for (const PixelCase& pc : cases) {
    const uint32_t alpha = static_cast<uint32_t>(255.0 * pc.a) >> 8;
    const double expected = 128.0 - 128.0 * alpha / 255.0;
    const uint32_t got = view.At(cx + pc.dx, cy + pc.dy);
    EXPECT_EQ(got >> 24, 0xFFu) << pc.dx << "," << pc.dy;
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(static_cast<double>((got >> shift) & 255u), expected, 1.0)
          << pc.dx << "," << pc.dy << " alpha " << alpha;
  }
  EXPECT_EQ(view.At(cx + 101, cy) & 255u, 128u - ((128u * 50u + 127u) / 255u));
}

TEST(CanvasHighlight, DrawHonoursTheRectTheImageOriginAndColourAlpha) {
  HighlightScene s;
  ASSERT_EQ(s.highlight.SetHighlight(FPoint{100, 100}, 50.0f, 0xFFFF0000u, 0), kStatusOk);
  HighlightImage whole(800, 800);
  ASSERT_EQ(s.highlight.Draw(IRect{0, 0, 800, 800}, &whole.image), kStatusOk);

  // A band image whose pixels start at view row 350 and column 100.
  HighlightImage band(500, 100);
  band.image.SetOrigin(IPoint{-100, -350});
  ASSERT_EQ(s.highlight.Draw(IRect{100, 350, 600, 450}, &band.image), kStatusOk);
  int32_t changed = 0;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 500; ++x) {
      ASSERT_EQ(band.At(x, y), whole.At(x + 100, y + 350)) << x << "," << y;
      if (band.At(x, y) != kHighlightGrey) ++changed;
    }
  EXPECT_GT(changed, 1000);

  // Only the rect is touched: here the half left of the centre.
  const FPoint c = s.View(FPoint{100, 100});
  const auto cx = static_cast<int32_t>(c.x), cy = static_cast<int32_t>(c.y);
  HighlightImage part(800, 800);
  ASSERT_EQ(s.highlight.Draw(IRect{0, 0, cx, 800}, &part.image), kStatusOk);
  EXPECT_NE(part.At(cx - 101, cy), kHighlightGrey);
  EXPECT_EQ(part.At(cx + 101, cy), kHighlightGrey);
  EXPECT_EQ(part.At(cx, cy + 101), kHighlightGrey);
  EXPECT_EQ(part.At(cx - 1, cy + 101), whole.At(cx - 1, cy + 101));

  // Half the colour's alpha halves the ring's.
  ASSERT_EQ(s.highlight.SetHighlight(FPoint{100, 100}, 50.0f, 0x80FF0000u, 0), kStatusOk);
  HighlightImage half(800, 800);
  ASSERT_EQ(s.highlight.Draw(IRect{0, 0, 800, 800}, &half.image), kStatusOk);
  const uint32_t full = whole.At(cx + 101, cy), halved = half.At(cx + 101, cy);
  EXPECT_GT((full >> 16) & 255u, (halved >> 16) & 255u);
  EXPECT_GT((halved >> 16) & 255u, 128u);
  EXPECT_EQ(halved >> 24, 0xFFu);

  // A view image that cannot be locked.
  CImage none;
  EXPECT_EQ(s.highlight.Draw(IRect{0, 0, 10, 10}, &none), kStatusNoMemory);
}

TEST(CanvasHighlight, SizeZeroRepaintsOnlyTheOldRingAndShowsNothing) {
  HighlightScene s;
  // Nothing shown before: nothing to repaint.
  ASSERT_EQ(s.highlight.SetHighlight(FPoint{20, 20}, 0.0f, 0xFF000000u, 0), kStatusOk);
  EXPECT_TRUE(s.setup.view.invalidated.empty());

  ASSERT_EQ(s.highlight.SetHighlight(FPoint{100, 100}, 50.0f, 0xFF000000u, 0), kStatusOk);
  const std::vector<IRect> oldRing = s.setup.view.invalidated;
  s.setup.view.Forget();
  ASSERT_EQ(s.highlight.SetHighlight(FPoint{20, 20}, 0.0f, 0xFF000000u, 1), kStatusOk);
  EXPECT_EQ(s.setup.view.invalidated, oldRing);
  EXPECT_EQ(s.setup.view.updates, 1);
  EXPECT_FALSE(s.highlight.IsVisible());
  EXPECT_EQ(s.highlight.GetCentre(), (FPoint{20, 20}));
  EXPECT_EQ(s.highlight.GetLastCentre(), (FPoint{20, 20}));
  EXPECT_EQ(s.highlight.GetLastSize(), 0.0f);

  HighlightImage view(800, 800);
  ASSERT_EQ(s.highlight.Draw(IRect{0, 0, 800, 800}, &view.image), kStatusOk);
  for (int32_t y = 0; y < 800; y += 7)
    for (int32_t x = 0; x < 800; x += 7) ASSERT_EQ(view.At(x, y), kHighlightGrey);

  // Switched off, the ring is neither drawn nor repainted.
  ASSERT_EQ(s.highlight.SetHighlight(FPoint{100, 100}, 50.0f, 0xFF000000u, 0), kStatusOk);
  s.highlight.SetEnabled(0);
  s.setup.view.Forget();
  ASSERT_EQ(s.highlight.InvalidateRing(FPoint{100, 100}, 50.0f, 0), kStatusOk);
  EXPECT_TRUE(s.setup.view.invalidated.empty());
  EXPECT_FALSE(s.highlight.IsVisible());
}

TEST(CanvasHighlight, FadesOutOnTheManualClock) {
  HighlightClock clock;
  HighlightScene s;
  // The fade-in of a new highlight ends at 1 with nothing shown yet.
  clock.AdvanceMs(400);
  s.highlight.UpdateFade();
  EXPECT_EQ(s.highlight.GetFadeValue(), 1.0f);
  EXPECT_FALSE(s.highlight.IsVisible());
  EXPECT_TRUE(s.setup.view.invalidated.empty());
  // Dismissing a hidden highlight starts nothing.
  ASSERT_EQ(s.highlight.StartAnimation(), kStatusOk);
  EXPECT_EQ(s.highlight.GetFade().GetTarget(), 1.0f);

  // Placed, it shows at the dim level at once, not at the value the fade-in left.
  ASSERT_EQ(s.highlight.SetHighlight(FPoint{100, 100}, 50.0f, 0xFF000000u, 1), kStatusOk);
  EXPECT_FLOAT_EQ(s.highlight.GetFadeValue(), 0.2f);
  EXPECT_EQ(s.highlight.GetFade().IsRunning(), 0u);
  const FPoint c = s.View(FPoint{100, 100});
  const auto cx = static_cast<int32_t>(c.x), cy = static_cast<int32_t>(c.y);
  HighlightImage first(800, 800);
  ASSERT_EQ(s.highlight.Draw(IRect{0, 0, 800, 800}, &first.image), kStatusOk);
  EXPECT_NEAR(static_cast<double>(first.At(cx + 101, cy) & 255u), 128.0 - 128.0 * 50 / 255, 1.0);
  // A steady highlight repaints nothing on the tick.
  s.setup.view.Forget();
  clock.AdvanceMs(100);
  s.highlight.UpdateFade();
  EXPECT_TRUE(s.setup.view.invalidated.empty());
  EXPECT_EQ(s.setup.view.updates, 0);

  ASSERT_EQ(s.highlight.StartAnimation(), kStatusOk);
  EXPECT_EQ(s.highlight.GetFade().GetTarget(), 0.0f);
  EXPECT_EQ(s.highlight.GetFade().IsRunning(), 1u);
  clock.AdvanceMs(240);
  s.highlight.UpdateFade();
  const float midway = s.highlight.GetFadeValue();
  EXPECT_GT(midway, 0.0f);
  EXPECT_LT(midway, 0.2f);
  EXPECT_FALSE(s.setup.view.invalidated.empty());
  EXPECT_EQ(s.setup.view.updates, 1);
  HighlightImage fading(800, 800);
  ASSERT_EQ(s.highlight.Draw(IRect{0, 0, 800, 800}, &fading.image), kStatusOk);
  EXPECT_GT(fading.At(cx + 101, cy) & 255u, first.At(cx + 101, cy) & 255u);

  // Dismissed again while fading out: the fade runs on from its first start.
  ASSERT_EQ(s.highlight.StartAnimation(), kStatusOk);
  clock.AdvanceMs(259);
  s.highlight.UpdateFade();
  EXPECT_GT(s.highlight.GetFadeValue(), 0.0f);
  clock.AdvanceMs(1);
  s.highlight.UpdateFade();
  EXPECT_EQ(s.highlight.GetFadeValue(), 0.0f);
  EXPECT_EQ(s.highlight.GetFade().IsRunning(), 0u);
  EXPECT_FALSE(s.highlight.IsVisible());
  HighlightImage gone(800, 800);
  ASSERT_EQ(s.highlight.Draw(IRect{0, 0, 800, 800}, &gone.image), kStatusOk);
  EXPECT_EQ(gone.At(cx + 101, cy), kHighlightGrey);
  EXPECT_EQ(gone.At(cx, cy - 150), kHighlightGrey);
}

class HighlightOverlayHost final : public CanvasTransformOverlayHost {
 public:
  explicit HighlightOverlayHost(CCanvasHighlightOverlayManager* h) : highlight(h) {
    SetCanvasTransformOverlayHost(this);
  }
  ~HighlightOverlayHost() override { SetCanvasTransformOverlayHost(nullptr); }
  HighlightOverlayHost(const HighlightOverlayHost&) = delete;
  HighlightOverlayHost& operator=(const HighlightOverlayHost&) = delete;
  CWidget* GetOverlayWidget() override { return nullptr; }
  CCanvasHighlightOverlayManager* GetHighlight() override { return highlight; }
  void ReapplyTransform() override {}
  void EndTransform() override {}
  CCanvasHighlightOverlayManager* highlight;
};

TEST(CanvasHighlight, AViewChangeRepaintsTheRingUnlessItFadesOut) {
  HighlightClock clock;
  HighlightScene s;
  HighlightOverlayHost host(&s.highlight);
  ASSERT_EQ(s.highlight.SetHighlight(FPoint{100, 100}, 50.0f, 0xFF000000u, 0), kStatusOk);
  const FPoint c = s.View(FPoint{100, 100});
  // Past the canvas and its shadow, only the ring's own repaint reaches here.
  const IPoint far{static_cast<int32_t>(c.x), static_cast<int32_t>(c.y) - 280};
  ASSERT_FALSE(HighlightCovers({s.setup.canvas->GetUpdater().GetOuterRect()}, far.x, far.y));

  s.setup.view.Forget();
  s.setup.canvas->GetUpdater().OnViewChanged(0);
  EXPECT_TRUE(HighlightCovers(s.setup.view.invalidated, far.x, far.y));

  ASSERT_EQ(s.highlight.StartAnimation(), kStatusOk);
  s.setup.view.Forget();
  s.setup.canvas->GetUpdater().OnViewChanged(0);
  EXPECT_FALSE(HighlightCovers(s.setup.view.invalidated, far.x, far.y));
  EXPECT_FALSE(s.setup.view.invalidated.empty());
}

// The pointer, the primary button and Shift as the drag reads them; each pump runs the
// test's next step.
class HighlightDragApp : public CApp {
 public:
  uint32_t IsPrimaryDown() override { return down ? 1u : 0u; }
  uint32_t IsShiftDown() override { return shift ? 1u : 0u; }
  void GetPointerPosition(IPoint& out) override { out = pointer; }
  gCStatus PumpMessages() override {
    if (onPump) onPump(pumps);
    ++pumps;
    return pumpStatus;
  }
  bool down = true;
  bool shift = false;
  IPoint pointer;
  int32_t pumps = 0;
  gCStatus pumpStatus = kStatusOk;
  std::function<void(int32_t)> onPump;
};

struct HighlightDragStep {
  IPoint pointer;  // window coordinates
  bool shift;
};

TEST(CanvasHighlight, DragGrowsTheCircleOrMovesItWithShift) {
  CanvasInViewport setup(200, 200, 800, 800);
  CCanvas& canvas = *setup.canvas;
  // The edit widget sits away from the root's origin: its points are taken to the root first.
  CWidget edit;
  (void)edit.SetSize(600, 600, 0);
  ASSERT_EQ(setup.viewport.AddChild(&edit, 0), kStatusOk);
  ASSERT_EQ(edit.SetPosition(50, 30, 0), kStatusOk);
  const IPoint offset{50, 30};
  const auto canvasAt = [&](IPoint window) {
    return canvas.ViewToCanvas(FPoint{static_cast<float>(window.x), static_cast<float>(window.y)});
  };
  const FPoint origin = canvas.CanvasToView(FPoint{0, 0});
  const IPoint press{static_cast<int32_t>(origin.x) + 100, static_cast<int32_t>(origin.y) + 100};

  struct DragCase {
    const char* what;
    bool shiftAtPress;
    std::vector<HighlightDragStep> steps;
    FPoint centre;
    float size;
  };
  const FPoint pressCanvas = canvasAt(press);
  const IPoint away{press.x + 30, press.y};
  const IPoint moved{press.x - 40, press.y + 25};
  const IPoint later{press.x - 10, press.y + 60};
  const DragCase cases[] = {
      {"grows from the press point", false, {{away, false}}, pressCanvas, 30.0f},
      {"Shift at the press moves the circle", true, {{moved, true}}, canvasAt(moved), 12.0f},
      {"Shift during the drag moves it from then on",
       false,
       {{away, false}, {moved, true}, {later, false}},
       canvasAt(later),
       30.0f},
  };
  for (const DragCase& dc : cases) {
    SCOPED_TRACE(dc.what);
    CCanvasHighlightOverlayManager h;
    h.SetCanvas(&canvas);
    h.SetEditWidget(&edit);
    h.SetEditing(1);
    // A highlight already shown elsewhere, for the Shift drags to move.
    ASSERT_EQ(h.SetHighlight(FPoint{150, 150}, 12.0f, 0xFF102030u, 0), kStatusOk);
    HighlightDragApp app;
    app.shift = dc.shiftAtPress;
    app.pointer = press;
    app.onPump = [&](int32_t k) {
      if (k < static_cast<int32_t>(dc.steps.size())) {
        app.pointer = dc.steps[static_cast<size_t>(k)].pointer;
        app.shift = dc.steps[static_cast<size_t>(k)].shift;
      } else {
        app.down = false;
      }
    };
    setup.view.Forget();
    const IPoint local{press.x - offset.x, press.y - offset.y};
    ASSERT_EQ(h.EditInteractive(local), kStatusOk);
    EXPECT_EQ(app.pumps, static_cast<int32_t>(dc.steps.size()) + 1);
    EXPECT_NEAR(h.GetCentre().x, dc.centre.x, 1e-3);
    EXPECT_NEAR(h.GetCentre().y, dc.centre.y, 1e-3);
    EXPECT_NEAR(h.GetSize(), dc.size, 1e-3);
    EXPECT_EQ(h.GetColour(), 0xFF102030u);
    EXPECT_TRUE(h.IsVisible());
    // Every step repaints the old ring and the new one and updates the view.
    EXPECT_FALSE(setup.view.invalidated.empty());
    EXPECT_GE(setup.view.updates, static_cast<int32_t>(dc.steps.size()) + 1);
  }

  // Without the editing flag, or without an edit widget, the press does nothing; a failing
  // pump ends the drag with its status.
  HighlightDragApp app;
  app.pointer = away;
  CCanvasHighlightOverlayManager h;
  h.SetCanvas(&canvas);
  h.SetEditWidget(&edit);
  ASSERT_EQ(h.EditInteractive(IPoint{0, 0}), kStatusOk);
  EXPECT_EQ(app.pumps, 0);
  EXPECT_EQ(h.GetCentre(), (FPoint{400, 400}));
  h.SetEditing(1);
  h.SetEditWidget(nullptr);
  ASSERT_EQ(h.EditInteractive(IPoint{0, 0}), kStatusOk);
  EXPECT_EQ(app.pumps, 0);
  h.SetEditWidget(&edit);
  app.pumpStatus = kStatusCancelled;
  EXPECT_EQ(h.EditInteractive(IPoint{press.x - offset.x, press.y - offset.y}), kStatusCancelled);
  EXPECT_EQ(app.pumps, 1);
  EXPECT_NEAR(h.GetSize(), 30.0f, 1e-3);

  ASSERT_EQ(setup.viewport.RemoveChild(&edit, 0), kStatusOk);
}

}  // namespace
