// The canvas view renderer: desk, texture, shadow and canvas in golden views of small display
// images made here; the zoom-1 copy, the 2 x 2 box, the smoothed and turned samplers against
// double-precision models; bands against one piece; the band split and shadow tables; live
// mode; the far desk of a turned view at the smallest zoom; the document overlays.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CanvasTestSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/ViewPixels.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CBackdrop.h"
#include "support/GoldenImage.h"
#include "support/ImageFixtures.h"
#include "support/ScopedAllocFailure.h"

namespace {

constexpr uint32_t kDesk = 0xFF405060u;

// Gradients with a checker of 4-pixel squares in blue; the smooth kind has a third gradient
// there, for comparing samplers with models where a hard edge would magnify position noise.
uint32_t PatternPixel(int32_t x, int32_t y, int32_t w, int32_t h, bool smooth = false) {
  const uint32_t r = static_cast<uint32_t>(x * 255 / std::max(1, w - 1));
  const uint32_t g = static_cast<uint32_t>(y * 255 / std::max(1, h - 1));
  uint32_t b = ((x / 4 + y / 4) & 1) ? 230u : 30u;
  if (smooth) b = static_cast<uint32_t>((x + y) * 255 / std::max(1, w + h - 2));
  return 0xFF000000u | r << 16 | g << 8 | b;
}

int32_t Channel(uint32_t p, int shift) { return static_cast<int32_t>((p >> shift) & 255u); }

// A canvas whose view is the only child of a backdrop (the desk's colour and texture), with a
// display image of a test pattern.
struct ViewRender {
  ViewRender(int32_t canvasW, int32_t canvasH, int32_t viewW, int32_t viewH, bool smooth = false) {
    EXPECT_EQ(root.SetSize(viewW, viewH, 0), kStatusOk);
    root.SetBackgroundColour(kDesk);
    (void)view.SetSize(viewW, viewH, 0);
    EXPECT_EQ(root.AddChild(&view, 0), kStatusOk);
    canvas = MakeAttachedCanvas(canvasW, canvasH, &view);
    CImNav nav(canvas->GetDisplayImage());
    for (int32_t y = 0; y < canvasH; ++y)
      for (int32_t x = 0; x < canvasW; ++x)
        nav.Row(y)[x] = PatternPixel(x, y, canvasW, canvasH, smooth);
  }
  ~ViewRender() {
    canvas.reset();
    (void)root.RemoveChild(&view, 0);
  }
  ViewRender(const ViewRender&) = delete;
  ViewRender& operator=(const ViewRender&) = delete;

  // The canvas at a zoom and turn, its unturned rectangle at a corner.
  void Place(float zoom, float turns, IPoint corner) {
    canvas->SetZoom(zoom);
    canvas->SetRotation(turns);
    const IPoint size = RectSize(canvas->GetViewRect());
    canvas->SetViewRect(IRect{corner.x, corner.y, corner.x + size.x, corner.y + size.y});
    canvas->GetUpdater().SetShadowRebuild();
    canvas->GetUpdater().OnViewChanged(0);
  }
  std::unique_ptr<CImage> Render(const IRect& rect) {
    auto image = std::make_unique<CImage>(view.GetWidth(), view.GetHeight());
    CImNav(image.get()).Fill(&kFill);
    EXPECT_EQ(canvas->GetUpdater().RenderDirty(rect, image.get()), kStatusOk);
    return image;
  }
  std::unique_ptr<CImage> RenderAll() {
    return Render(IRect{0, 0, view.GetWidth(), view.GetHeight()});
  }

  static constexpr uint32_t kFill = 0xFF00FF00u;
  CBackdrop root;
  CWidget view;
  std::unique_ptr<CCanvas> canvas;
};

std::unique_ptr<CImage> DeskTexture() {
  std::vector<uint32_t> pixels(64);
  for (int32_t i = 0; i < 64; ++i) {
    const int32_t x = i % 8, y = i / 8;
    const uint32_t v = (x + y) % 2 ? 0xC0u : 0x50u;
    const uint32_t a = y < 2 ? 0u : (y < 4 ? 0x80u : 0xFFu);
    pixels[static_cast<size_t>(i)] = a << 24 | v << 16 | (255u - v) << 8 | 0x90u;
  }
  return fixtures::Make32(8, 8, pixels);
}

std::string ViewGolden(const char* name) {
  return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
}

class ScopedWorkers {
 public:
  explicit ScopedWorkers(int32_t n) {
    WorkerJob::SetThreading(1);
    WorkerJob::SetWorkerCount(n);
  }
  ~ScopedWorkers() { WorkerJob::SetWorkerCount(1); }
  ScopedWorkers(const ScopedWorkers&) = delete;
  ScopedWorkers& operator=(const ScopedWorkers&) = delete;
};

TEST(ViewRenderer, GoldenViewsOfDeskTextureShadowAndCanvas) {
  struct Case {
    const char* name;
    float zoom, turns;
    IPoint corner;
    bool texture, flip;
  };
  const Case cases[] = {
      {"view_zoom1", 1.0f, 0.0f, {20, 14}, false, false},
      {"view_texture_smooth", 1.7f, 0.0f, {8, 6}, true, true},
      {"view_box_half", 0.5f, 0.0f, {26, 18}, true, false},
      {"view_rotated", 1.5f, 0.1f, {14, 12}, true, false},
  };
  for (const Case& c : cases) {
    ViewRender r(24, 16, 64, 48);
    if (c.texture) r.root.SetBackgroundImage(DeskTexture().release());
    r.canvas->SetFlipHorizontal(c.flip ? 1 : 0);
    r.Place(c.zoom, c.turns, c.corner);
    auto image = r.RenderAll();
    EXPECT_TRUE(golden::MatchesGolden(*image, ViewGolden(c.name))) << c.name;
  }
}

TEST(ViewRenderer, ZoomOneCopiesPixelsAndBothFlipsStartAtTheLastOne) {
  ViewRender r(24, 16, 64, 48);
  r.Place(1.0f, 0.0f, {20, 14});
  auto plain = r.RenderAll();
  CImNav out(plain.get());
  EXPECT_EQ(out.Row(14)[20], PatternPixel(0, 0, 24, 16));
  EXPECT_EQ(out.Row(14 + 15)[20 + 23], PatternPixel(23, 15, 24, 16));
  EXPECT_EQ(out.Row(0)[0], kDesk) << "far desk";
  r.canvas->SetFlipHorizontal(1);
  r.canvas->SetFlipVertical(1);
  auto flipped = r.RenderAll();
  CImNav f(flipped.get());
  EXPECT_EQ(f.Row(14)[20], PatternPixel(23, 15, 24, 16));
  EXPECT_EQ(f.Row(14 + 15)[20 + 23], PatternPixel(0, 0, 24, 16));
  EXPECT_EQ(f.Row(14 + 3)[20 + 5], PatternPixel(18, 12, 24, 16));
}

// At zoom 0.5 every view pixel is the opaque mean of a 2 x 2 block, whatever its alphas.
TEST(ViewRenderer, HalfZoomAveragesTwoByTwoBlocksOpaquely) {
  ViewRender r(40, 30, 64, 48);
  std::mt19937 rng(7);
  const std::vector<uint32_t> noise = fixtures::Noise32(rng, 40 * 30);
  {
    CImNav nav(r.canvas->GetDisplayImage());
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) nav.Row(y)[x] = noise[static_cast<size_t>(y * 40 + x)];
  }
  r.Place(0.5f, 0.0f, {10, 9});
  ASSERT_EQ(RectSize(r.canvas->GetViewRect()), (IPoint{20, 15}));
  auto image = r.RenderAll();
  CImNav out(image.get());
  for (int32_t j = 0; j < 15; ++j) {
    for (int32_t i = 0; i < 20; ++i) {
      const uint32_t p = out.Row(9 + j)[10 + i];
      ASSERT_EQ(p >> 24, 255u);
      for (int shift = 0; shift < 24; shift += 8) {
        int32_t sum = 0;
        for (int32_t k = 0; k < 4; ++k)
          sum += Channel(noise[static_cast<size_t>((2 * j + k / 2) * 40 + 2 * i + k % 2)], shift);
        ASSERT_EQ(Channel(p, shift), sum / 4) << i << ", " << j;
      }
    }
  }
  // Flipped both ways the blocks are mirrored in the image.
  r.canvas->SetFlipHorizontal(1);
  r.canvas->SetFlipVertical(1);
  auto flipped = r.RenderAll();
  CImNav f(flipped.get());
  for (int32_t j = 0; j < 15; ++j)
    for (int32_t i = 0; i < 20; ++i)
      ASSERT_EQ(f.Row(9 + j)[10 + i], out.Row(9 + 14 - j)[10 + 19 - i]) << i << ", " << j;
}

// A smoothed bilinear sample of the display at real texel position (x, y), positions held to
// the image as the renderer holds them.
double ModelChannel(const CImNav& d, double x, double y, int shift) {
  auto split = [](double p, int32_t size, int32_t* i, double* t) {
    const double f = std::floor(p);
    if (f < 0) {
      *i = 0;
      *t = 0;
    } else if (f >= size - 1) {
      *i = size - 2;
      *t = 1.0;
    } else {
      *i = static_cast<int32_t>(f);
      *t = p - f;
    }
  };
  int32_t ix = 0, iy = 0;
  double tx = 0, ty = 0;
  split(x, d.GetWidth(), &ix, &tx);
  split(y, d.GetHeight(), &iy, &ty);
  // The weight of a 16-bit fraction f: ((f^2 >> 16) x (0x18000 - f)) >> 23, which is
  // 256 x smoothstep in whole steps.
  auto weight = [](double t) {
    const auto f = static_cast<uint64_t>(std::fmin(std::floor(t * 65536.0), 65535.0));
    return static_cast<double>((((f * f) >> 16) * (0x18000u - f)) >> 23) / 256.0;
  };
  const double sx = weight(tx), sy = weight(ty);
  auto c = [&](int32_t px, int32_t py) { return Channel(d.Row(py)[px], shift); };
  const double top = c(ix, iy) + (c(ix + 1, iy) - c(ix, iy)) * sx;
  const double bottom = c(ix, iy + 1) + (c(ix + 1, iy + 1) - c(ix, iy + 1)) * sx;
  return top + (bottom - top) * sy;
}

TEST(ViewRenderer, SmoothZoomFollowsADoubleSmoothstepModel) {
  ViewRender r(30, 20, 80, 60, true);
  r.Place(1.7f, 0.0f, {4, 6});
  auto image = r.RenderAll();
  CImNav out(image.get());
  CImNav display(r.canvas->GetDisplayImage());
  const IRect v = r.canvas->GetViewRect();
  int32_t checked = 0;
  for (int32_t y = v.top; y < v.bottom; ++y) {
    for (int32_t x = v.left; x < v.right; ++x) {
      for (int shift = 0; shift < 32; shift += 8) {
        const double model = ModelChannel(display, (x - v.left) / 1.7, (y - v.top) / 1.7, shift);
        ASSERT_NEAR(Channel(out.Row(y)[x], shift), model, 1.0) << x << ", " << y;
      }
      ++checked;
    }
  }
  EXPECT_EQ(checked, 51 * 34);
}

// Turned views: inside the canvas each pixel is the smoothed sample at the position the
// formulas give in double precision; far from it only the desk shows.
TEST(ViewRenderer, RotatedViewsFollowADoublePrecisionModel) {
  struct Case {
    float zoom, turns;
    uint32_t flipH;
  };
  for (const Case c : {Case{1.0f, 0.1f, 0}, Case{2.0f, 0.3f, 1}, Case{0.8f, 0.75f, 0}}) {
    ViewRender r(30, 20, 100, 80, true);
    r.canvas->SetFlipHorizontal(c.flipH);
    r.Place(c.zoom, c.turns, {30, 25});
    auto image = r.RenderAll();
    CImNav out(image.get());
    CImNav display(r.canvas->GetDisplayImage());
    const IRect v = r.canvas->GetViewRect();
    const double a = c.turns * -6.283185307179586, z = c.zoom;
    const double cx = (v.left + v.right) / 2.0, cy = (v.top + v.bottom) / 2.0;
    int32_t inside = 0;
    for (int32_t y = 0; y < 80; ++y) {
      for (int32_t x = 0; x < 100; ++x) {
        // Positions are 16.16 in the formulas.
        auto fixed = [](double p) { return std::round(p * 65536.0) / 65536.0; };
        double u = fixed(15.0 - 0.5 + ((x - cx) * std::cos(a) - (y - cy) * std::sin(a)) / z);
        const double w = fixed(10.0 - 0.5 + ((x - cx) * std::sin(a) + (y - cy) * std::cos(a)) / z);
        if (c.flipH) u = 29.0 - u;
        const uint32_t p = out.Row(y)[x];
        if (u >= 0.05 && u <= 28.95 && w >= 0.05 && w <= 18.95) {
          ++inside;
          for (int shift = 0; shift < 32; shift += 8)
            ASSERT_NEAR(Channel(p, shift), ModelChannel(display, u, w, shift), 1.0)
                << c.turns << " at " << x << ", " << y;
        } else if (u < -12 || u > 41 || w < -12 || w > 31) {
          ASSERT_EQ(p, kDesk) << c.turns << " at " << x << ", " << y;
        }
      }
    }
    EXPECT_GT(inside, 200);
  }
}

// The same rectangles drawn in bands on 1, 2, 3 or 8 workers give the bytes drawn in one piece.
TEST(ViewRenderer, BandsDrawWhatOnePieceDraws) {
  for (float turns : {0.0f, 0.2f}) {
    ViewRender r(90, 70, 320, 240);
    r.Place(1.7f, turns, {60, 40});
    std::mt19937 rng(11);
    for (int32_t k = 0; k < 6; ++k) {
      const int32_t w = 80 + static_cast<int32_t>(rng() % 200);
      const int32_t h = 80 + static_cast<int32_t>(rng() % 150);
      const int32_t left = static_cast<int32_t>(rng() % static_cast<uint32_t>(320 - w + 1));
      const int32_t top = static_cast<int32_t>(rng() % static_cast<uint32_t>(240 - h + 1));
      const IRect rect{left, top, left + w, top + h};
      std::vector<uint32_t> single;
      {
        ScopedWorkers one(1);
        single = fixtures::Read32(r.Render(rect).get());
      }
      for (int32_t workers : {2, 3, 8}) {
        ScopedWorkers many(workers);
        EXPECT_EQ(fixtures::Read32(r.Render(rect).get()), single)
            << turns << " " << workers << " workers";
      }
    }
  }
}

TEST(ViewRenderer, BandSplitTable) {
  IRect bands[CCanvasDirtyRectUpdater::kMaxBandJobs];
  auto split = [&](IRect rect, uint32_t threading, int32_t workers) {
    return CCanvasDirtyRectUpdater::SplitBands(rect, threading, workers, bands);
  };
  EXPECT_EQ(split(IRect{0, 0, 79, 400}, 1, 4), 0) << "too narrow";
  EXPECT_EQ(split(IRect{0, 0, 400, 79}, 1, 4), 0) << "too low";
  EXPECT_EQ(split(IRect{0, 0, 400, 400}, 0, 4), 0) << "threading off";
  EXPECT_EQ(split(IRect{0, 0, 400, 400}, 1, 1), 0) << "one worker";
  ASSERT_EQ(split(IRect{5, 10, 105, 110}, 1, 4), 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(bands[i], (IRect{5, 10 + 20 * i, 105, 30 + 20 * i}));
  ASSERT_EQ(split(IRect{0, 0, 100, 700}, 1, 4), 7);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(bands[i].bottom - bands[i].top, 101);
  EXPECT_EQ(bands[6], (IRect{0, 606, 100, 700}));
  // Two workers: five bands at most, of 700 / 4 + 1 rows: four are enough.
  ASSERT_EQ(split(IRect{0, 0, 100, 700}, 1, 2), 4);
  EXPECT_EQ(bands[0].bottom, 176);
  EXPECT_EQ(bands[3], (IRect{0, 528, 100, 700}));
}

TEST(ViewRenderer, ShadowTablesRiseFromTheEdges) {
  // Ten entries with a reach of 14: five rise from g(4) to g(0) and five fall back.
  uint32_t table[10] = {};
  FillShadowFalloff(table, 10, 14.0, 65536u);
  const double k = 3.5 / 14.0;
  for (int32_t i = 0; i < 5; ++i) {
    const auto g =
        static_cast<uint32_t>(std::floor(std::exp(-0.5 * (i * k) * (i * k)) * 65536 + 0.5));
    EXPECT_EQ(table[4 - i], g) << i;
    EXPECT_EQ(table[5 + i], g) << i;
  }
  EXPECT_EQ(table[4], 65536u);

  // A canvas of 100 x 60: the shadow rectangle grows by 9, the tables reach 14 from each edge.
  ViewRender r(100, 60, 200, 120);
  r.Place(1.0f, 0.0f, {40, 30});
  const CCanvasDirtyRectUpdater& u = r.canvas->GetUpdater();
  EXPECT_EQ(u.GetShadowRect(), (IRect{33, 23, 151, 101}));
  ASSERT_EQ(u.GetHorizontalFalloff().GetSize(), 118u);
  ASSERT_EQ(u.GetVerticalFalloff().GetSize(), 78u);
  EXPECT_EQ(u.GetHorizontalFalloff().GetData()[13], 65536u);
  EXPECT_EQ(u.GetHorizontalFalloff().GetData()[104], 65536u);
  EXPECT_LT(u.GetHorizontalFalloff().GetData()[12], 65536u);
  EXPECT_LT(u.GetHorizontalFalloff().GetData()[105], 65536u);
  EXPECT_LT(u.GetHorizontalFalloff().GetData()[0], u.GetHorizontalFalloff().GetData()[6]);
  EXPECT_EQ(u.GetVerticalFalloff().GetData()[40], 0x60u * 257u);
  // Desk inside the shadow rectangle but far from the canvas edge shows only the desk.
  auto image = r.RenderAll();
  EXPECT_EQ(CImNav(image.get()).Row(23)[33], kDesk);
  EXPECT_NE(CImNav(image.get()).Row(91)[145], kDesk) << "beside the canvas the shadow shows";
}

// Fall-off tables that cannot grow: the shadow shrinks to the canvas, the stale tables are not
// read, and the rebuild is tried again on the next repaint.
TEST(ViewRenderer, ShadowTablesThatCannotGrowLeaveNoShadow) {
  ViewRender r(40, 30, 120, 100);
  r.Place(2.0f, 0.0f, {10, 10});
  CImage image(120, 100);
  {
    ScopedAllocFailure failure(1, true);
    r.Place(1.0f, 0.0f, {20, 20});
    EXPECT_EQ(r.canvas->GetUpdater().GetShadowRect(), (IRect{20, 20, 60, 50}));
    EXPECT_EQ(r.canvas->GetUpdater().GetShadowRebuild(), 1u);
    ASSERT_EQ(r.canvas->GetUpdater().RenderDirty(IRect{0, 0, 120, 100}, &image), kStatusOk);
  }
  EXPECT_EQ(CImNav(&image).Row(52)[62], kDesk) << "no shadow from the old tables";
  EXPECT_EQ(CImNav(&image).Row(20)[20], PatternPixel(0, 0, 40, 30));
  (void)r.RenderAll();
  EXPECT_EQ(r.canvas->GetUpdater().GetShadowRebuild(), 0u) << "rebuilt on the next repaint";
  r.Place(1.0f, 0.0f, {20, 20});
  auto again = r.RenderAll();
  EXPECT_NE(CImNav(again.get()).Row(52)[62], kDesk) << "the shadow is back";
}

// While the live renderer holds a transform the display image is the view: pixels are copied
// one to one and transparent ones show the desk.
TEST(ViewRenderer, LiveModeCopiesTheLiveViewAndRefusesAnotherSize) {
  FakeCanvasRenderer live;
  live.liveLayer = 0;
  ViewRender r(30, 20, 30, 20);
  r.Place(1.0f, 0.0f, {0, 0});
  {
    CImNav nav(r.canvas->GetDisplayImage());
    nav.Row(3)[4] = 0x80112233u;
  }
  ScopedCanvasRenderer installed(&live);
  auto image = r.RenderAll();
  CImNav out(image.get());
  EXPECT_EQ(out.Row(0)[0], PatternPixel(0, 0, 30, 20));
  EXPECT_EQ(out.Row(3)[4], kDesk);
  EXPECT_EQ(out.Row(19)[29], PatternPixel(29, 19, 30, 20));

  // A view of another size than the live view draws nothing.
  (void)r.view.SetSize(31, 20, 0);
  CImage other(31, 20);
  CImNav(&other).Fill(&ViewRender::kFill);
  EXPECT_EQ(r.canvas->GetUpdater().RenderDirty(IRect{0, 0, 31, 20}, &other), kStatusInvalidObject);
  EXPECT_EQ(CImNav(&other).Row(5)[5], ViewRender::kFill);
}

// At zoom 0.05 a view pixel thousands of pixels from the canvas maps tens of thousands of
// canvas pixels away; 32-bit positions would wrap back into the image.
TEST(ViewRenderer, TurnedSmallestZoomKeepsTheFarDeskClear) {
  ViewRender r(20000, 40, 5000, 8);
  r.Place(0.05f, 0.5f, {3500, 3});
  ASSERT_EQ(RectSize(r.canvas->GetViewRect()), (IPoint{1000, 2}));
  auto image = r.Render(IRect{0, 0, 5000, 8});
  CImNav out(image.get());
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 3400; ++x) ASSERT_EQ(out.Row(y)[x], kDesk) << x << ", " << y;
  EXPECT_NE(out.Row(3)[4000], kDesk) << "the canvas itself shows";
}

class CountingOverlays final : public CanvasViewOverlayHost {
 public:
  void DrawTextLayerFrame(CLayerBase*, CCanvas*, const IRect&, CImage*) override { ++frames; }
  void DrawSelectionOutline(CCanvas*, CBackdrop* b, const IRect&, CImage*) override {
    ++outlines;
    backdrop = b;
  }
  void DrawSelectionPolyline(const IRect&, CImage*) override { ++polylines; }
  void DrawCursor(const IRect&, CImage*) override { ++cursors; }
  int32_t frames = 0, outlines = 0, polylines = 0, cursors = 0;
  CBackdrop* backdrop = nullptr;
};

TEST(ViewRenderer, OnlyTheDocumentCanvasDrawsOverlays) {
  CountingOverlays overlays;
  SetCanvasViewOverlayHost(&overlays);
  {
    ViewRender r(20, 20, 40, 40);
    (void)r.RenderAll();
    EXPECT_EQ(overlays.outlines, 1);
    EXPECT_EQ(overlays.polylines, 1);
    EXPECT_EQ(overlays.cursors, 1);
    EXPECT_EQ(overlays.frames, 0) << "no text layer";
    EXPECT_EQ(overlays.backdrop, &r.root);
    r.canvas->SetCanvasKind(kCanvasPreview);
    (void)r.RenderAll();
    EXPECT_EQ(overlays.cursors, 1) << "a preview gets no cursor, outline or frame";
    EXPECT_EQ(overlays.outlines, 1);
  }
  SetCanvasViewOverlayHost(nullptr);
  CCanvas lonely;
  CImage image(4, 4);
  EXPECT_EQ(lonely.GetUpdater().RenderDirty(IRect{0, 0, 4, 4}, &image), kStatusCreateFailed);
}

// Through the toolkit: the backdrop's repaint calls the view's drawing callback with the
// window image, whose origin puts the view where it sits.
TEST(ViewRenderer, TheBackdropRepaintDrawsTheViewWhereItSits) {
  ViewRender r(24, 16, 64, 48);
  r.Place(1.0f, 0.0f, {20, 14});
  auto direct = r.RenderAll();
  ASSERT_EQ(r.root.SetSize(80, 70, 0), kStatusOk);
  (void)r.view.SetPosition(10, 12, 0);
  r.root.InvalidateRect(IRect{0, 0, 80, 70}, 0);
  ASSERT_EQ(r.root.RenderInvalidArea(), kStatusOk);
  CImNav window(r.root.GetWindowImageObject());
  CImNav d(direct.get());
  for (const IPoint p : {IPoint{0, 0}, IPoint{20, 14}, IPoint{43, 29}, IPoint{63, 47}})
    EXPECT_EQ(window.Row(p.y + 12)[p.x + 10], d.Row(p.y)[p.x]) << p.x << ", " << p.y;
}

}  // namespace
