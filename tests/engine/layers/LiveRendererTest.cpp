/*
 * Checks the renderer's live preview, which draws a layer under a transform that is still held,
 * against whole renders, against other ways of drawing the same preview, and against cells that
 * were really transformed. Each test builds a fresh scene, sets the held transform straight on the
 * live renderer's fields, and reads pixels back as plain vectors. The live renderer keeps a
 * background of the layers below the moved one between calls, so tests that change those layers or
 * need a fresh build drop it first. Canvas pixels are found in the larger view through the
 * canvas's view rectangle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "CanvasTestSupport.h"
#include "RenderTestSupport.h"
#include "engine/cells/TransformCells.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/widgets/CRegion.h"

namespace {

// A canvas in a view twice its size, an opaque paper, a gradient layer over most of the canvas
// and a second layer above, with lighting off.
struct LiveScene {
  // The new layers go in at 1 and 2 above the existing layer 0, and the groups are updated before
  // anything is drawn. The stripe covers x 30 to 35 over the whole height at half alpha, so it
  // crosses both the gradient and the bare paper. Checks here are EXPECT because the ASSERT macros
  // cannot be used in a constructor.
  LiveScene() : scene(48, 40, 96, 80) {
    CLayerManager& m = Canvas().GetLayerManager();
    EXPECT_EQ(m.InsertLayer(1, kLayerPaint), kStatusOk);
    EXPECT_EQ(m.InsertLayer(2, kLayerPaint), kStatusOk);
    m.UpdateGroups();
    PaperSettings paper;
    // The settings are read (0) before they are written back (1), so that only the colour changes
    // and the other paper values stay as they were.
    EXPECT_EQ(m.AccessPaperSettings(&paper, 0), kStatusOk);
    paper.colour = 0xFFF4EEE0u;
    EXPECT_EQ(m.AccessPaperSettings(&paper, 1), kStatusOk);
    Gradient(1);
    const IRect stripe{30, 0, 36, 40};
    CPaintCellNav nav(&Layer(2)->Cells(), &stripe);
    const PaintCell blue{0x802040C0u, 0, 0, 0};
    nav.Fill(&blue);
    renderer.SetLighting(0);
  }
  CCanvas& Canvas() { return *scene.canvas; }
  CLayer* Layer(int32_t i) { return dynamic_cast<CLayer*>(Canvas().GetLayer(i)); }
  // A gentle opaque gradient with a margin of 4 empty cells.
  void Gradient(int32_t layer) {
    // Red runs from 72 at x 4 to 189 at x 43 and green from 56 at y 4 to 180 at y 35, so neither
    // spills out of its byte and a shift in either direction changes a pixel. The empty margin
    // lets the layer's edge show when it moves.
    CPaintCellNav nav(&Layer(layer)->Cells(), nullptr);
    for (int32_t y = 4; y < 36; ++y)
      for (int32_t x = 4; x < 44; ++x) {
        nav.MoveTo(x, y);
        PaintCell* c = nav.Step(true);
        ASSERT_NE(c, nullptr);
        *c = {0xFF000000u | static_cast<uint32_t>(60 + x * 3) << 16 |
                  static_cast<uint32_t>(40 + y * 4) << 8 | 0x50u,
              0, 0, 0};
      }
  }
  // The whole view through the live renderer.
  std::vector<uint32_t> Live(int32_t layerIndex) {
    // The view image is new on each call, but the renderer is the scene's own, so the background
    // of an earlier call and the transform fields carry over into this one.
    CImage view(96, 80);
    CRegion region;
    EXPECT_EQ(region.AddRect({0, 0, 96, 80}), kStatusOk);
    EXPECT_EQ(
        renderer.GetLiveRenderer().RenderRegionToImage(&view, &Canvas(), region, layerIndex, 1, 2),
        kStatusOk);
    return PixelsOf(view);
  }
  // The display image after a whole render, placed where the view shows it.
  std::vector<uint32_t> Rendered() {
    CImage display(48, 40);
    EXPECT_EQ(renderer.RenderTiles(&display, &Canvas(), 1, 0, -1, nullptr, 0), kStatusOk);
    std::vector<uint32_t> pixels = PixelsOf(display);
    return pixels;
  }
  // The result is an index into a view 96 pixels wide, offset by the canvas's top left corner
  // there. It takes one canvas pixel as one view pixel, so it holds only while the view is neither
  // zoomed nor turned.
  uint32_t ViewPixelOfCanvas(const std::vector<uint32_t>& view, int32_t x, int32_t y) {
    const IRect r = Canvas().GetViewRect();
    return view[static_cast<size_t>((r.top + y) * 96 + r.left + x)];
  }
  // Declared before the renderer, so the canvas is built first and is still there when the
  // renderer is destroyed.
  CanvasInViewport scene;
  CKV3Renderer renderer;
};

// With no transform set, the preview must match the whole render exactly, with no tolerance for
// rounding.
TEST(LiveRenderer, IdentityTransformShowsTheRenderedPainting) {
  LiveScene s;
  const std::vector<uint32_t> display = s.Rendered();
  const std::vector<uint32_t> view = s.Live(1);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 48; ++x)
      ASSERT_EQ(s.ViewPixelOfCanvas(view, x, y), display[static_cast<size_t>(y * 48 + x)])
          << x << ", " << y;
}

// The first layer number kept with the background is the moved layer's own index, so everything
// below that index is already flattened into it. The steps build on each other: one preview
// creates the background, a render removes it, and the next preview makes it again for another
// layer.
TEST(LiveRenderer, BackgroundHoldsTheLayersBelowUntilTheNextRender) {
  LiveScene s;
  CDynamicRenderer& live = s.renderer.GetLiveRenderer();
  (void)s.Live(2);
  ASSERT_NE(live.GetBackground(), nullptr);
  EXPECT_EQ(live.GetBackgroundFirstLayer(), 2) << "layers 0 and 1 are in it";
  (void)s.Rendered();
  EXPECT_EQ(live.GetBackground(), nullptr) << "a render drops it";
  (void)s.Live(0);
  EXPECT_EQ(live.GetBackgroundFirstLayer(), 0) << "paper and checkerboard only";
  EXPECT_EQ(live.GetLayerIndex(), 0);
}

TEST(LiveRenderer, OutsideTheQuadTheLayerShowsNothing) {
  LiveScene s;
  CDynamicRenderer& live = s.renderer.GetLiveRenderer();
  // With the stripe hidden, a canvas pixel that the gradient does not cover shows only what lies
  // below, and (0, 0) in the empty margin can stand for all of them.
  s.Layer(2)->SetVisible(0);
  s.Canvas().GetLayerManager().UpdateGroups();
  const std::vector<uint32_t> without = s.Live(1);
  s.renderer.GetLiveRenderer().DropBackground();
  live.distortionKind = 1;
  // The source is the whole canvas, which the distortion maps onto the small quad.
  live.sourceRect = {0.0f, 0.0f, 48.0f, 40.0f};
  const FPoint quad[4] = {{10, 10}, {30, 12}, {28, 30}, {12, 28}};
  for (int i = 0; i < 4; ++i) live.corners[i] = quad[i];
  const std::vector<uint32_t> view = s.Live(1);
  // Both (5, 5) and (40, 35) lie inside the untransformed gradient but outside the quad, so they
  // would differ from bare paper if the layer were drawn unmoved. (20, 20) lies inside the quad
  // and must show the layer.
  EXPECT_EQ(s.ViewPixelOfCanvas(view, 5, 5), s.ViewPixelOfCanvas(without, 0, 0));
  EXPECT_EQ(s.ViewPixelOfCanvas(view, 40, 35), s.ViewPixelOfCanvas(without, 0, 0));
  EXPECT_NE(s.ViewPixelOfCanvas(view, 20, 20), s.ViewPixelOfCanvas(without, 0, 0));
}

TEST(LiveRenderer, BandsAndPartialRegionsGiveTheSamePixels) {
  LiveScene s;
  CDynamicRenderer& live = s.renderer.GetLiveRenderer();
  // A small turn and a half pixel offset make the result depend on interpolation, so a wrong start
  // position in a band would show.
  live.angle = 0.08f;
  live.offsetX = 2.5f;
  std::vector<uint32_t> one;
  {
    ScopedWorkers workers(0, 1);
    one = s.Live(1);
  }
  for (int32_t n : {2, 3, 8}) {
    ScopedWorkers workers(1, n);
    // Without this the background from the previous run would be used again, and only the moved
    // layer would be drawn with the new number of workers.
    live.DropBackground();
    EXPECT_EQ(s.Live(1), one) << n << " workers";
  }
  // Two rectangles of a fresh view: the rest shows the background of the layers below.
  live.DropBackground();
  CImage view(96, 80);
  CRegion region;
  // The rectangles end at row 30 and begin at row 40, so rows 30 to 39 belong to neither of them.
  ASSERT_EQ(region.AddRect({0, 0, 40, 30}), kStatusOk);
  ASSERT_EQ(region.AddRect({50, 40, 96, 80}), kStatusOk);
  ASSERT_EQ(live.RenderRegionToImage(&view, &s.Canvas(), region, 1, 1, 2), kStatusOk);
  const std::vector<uint32_t> partial = PixelsOf(view);
  CImNav background(const_cast<CImage*>(live.GetBackground()));
  ASSERT_TRUE(background.IsLocked());
  EXPECT_EQ(partial[10 * 96 + 10], one[10 * 96 + 10]);
  EXPECT_EQ(partial[60 * 96 + 70], one[60 * 96 + 70]);
  int32_t shown = 0;
  for (int32_t y = 30; y < 40; ++y)
    for (int32_t x = 0; x < 96; ++x) {
      const size_t at = static_cast<size_t>(y * 96 + x);
      ASSERT_EQ(partial[at], background.Row(y)[x]) << x << ", " << y;
      // Counts the pixels where the full preview differs from the background. Were there none, the
      // equality above would hold even if the region were ignored.
      if (one[at] != partial[at]) ++shown;
    }
  EXPECT_GT(shown, 0) << "the live layers do show in those rows";
}

TEST(LiveRenderer, RowsLaidTogetherEqualPixelsLaidOneByOne) {
  // Layers without groups are laid a row at a time; an empty group on top, which changes no
  // pixel, sends every pixel through the layers one by one.
  LiveScene s;
  // Multiply and the two partial opacities make the order and rounding of the blending matter, so
  // the two paths cannot agree just because one layer covers the rest.
  s.Layer(2)->SetBlendMode(kLayerBlendMultiply);
  s.Layer(2)->SetOpacity(0.7f);
  s.Layer(1)->SetOpacity(0.9f);
  CDynamicRenderer& live = s.renderer.GetLiveRenderer();
  live.angle = 0.05f;
  live.scaleX = 1.3f;
  live.offsetX = 3.5f;
  // Index 1 moves a layer with another one above it, index 2 moves the topmost painted layer.
  for (const int32_t layerIndex : {1, 2}) {
    SCOPED_TRACE(layerIndex);
    live.DropBackground();
    const std::vector<uint32_t> rows = s.Live(layerIndex);
    CLayerManager& m = s.Canvas().GetLayerManager();
    ASSERT_EQ(m.InsertLayer(3, kLayerGroupEnd), kStatusOk);
    ASSERT_EQ(m.InsertLayer(4, kLayerGroupOpen), kStatusOk);
    m.UpdateGroups();
    live.DropBackground();
    CImage view(96, 80);
    CRegion region;
    ASSERT_EQ(region.AddRect({0, 0, 96, 80}), kStatusOk);
    ASSERT_EQ(live.RenderRegionToImage(&view, &s.Canvas(), region, layerIndex, 1, 4), kStatusOk);
    EXPECT_EQ(PixelsOf(view), rows);
    // The upper marker goes first, because removing index 3 would shift the other one down to 3.
    ASSERT_EQ(m.RemoveLayer(4), kStatusOk);
    ASSERT_EQ(m.RemoveLayer(3), kStatusOk);
    m.UpdateGroups();
  }
}

TEST(LiveRenderer, PreviewEqualsTheCommittedTransform) {
  struct Case {
    const char* name;
    float angle, scaleX, scaleY, offsetX, offsetY;
    uint32_t flipX, flipY;
    int32_t quad;  // 0 none, 1 bilinear, 2 perspective
  };
  const Case cases[] = {
      {"move by half pixels", 0.0f, 1.0f, 1.0f, 3.5f, -2.5f, 0, 0, 0},
      {"turn", 0.1f, 1.0f, 1.0f, 2.0f, 1.0f, 0, 0, 0},
      {"half size", 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0, 0, 0},
      {"double size turned", 0.05f, 2.0f, 2.0f, 1.0f, -3.0f, 0, 0, 0},
      {"one flip turned and moved", 0.15f, 1.0f, 1.0f, 4.0f, 2.0f, 1, 0, 0},
      {"two flips turned and moved", 0.15f, 1.0f, 1.0f, 4.0f, 2.0f, 1, 1, 0},
      {"bilinear quad", 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0, 0, 1},
      {"perspective quad", 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0, 0, 2},
  };
  const FPoint quad[4] = {{6, 5}, {44, 9}, {40, 37}, {3, 30}};
  // Exactly the painted part of the gradient, from 4 to 44 across and 4 to 36 down, so the quad's
  // corners take the corners of the paint.
  const FRect source{4.0f, 4.0f, 44.0f, 36.0f};
  for (const Case& c : cases) {
    // A new scene for each case, since the hand-over replaces the layer's cells for good.
    LiveScene s;
    CDynamicRenderer& live = s.renderer.GetLiveRenderer();
    live.angle = c.angle;
    live.scaleX = c.scaleX;
    live.scaleY = c.scaleY;
    live.offsetX = c.offsetX;
    live.offsetY = c.offsetY;
    live.flipX = c.flipX;
    live.flipY = c.flipY;
    live.distortionKind = static_cast<uint32_t>(c.quad);
    live.sourceRect = source;
    for (int i = 0; i < 4; ++i) live.corners[i] = quad[i];
    // Both pictures are taken before the cells are replaced. The render also comes before the
    // preview because a render drops the background.
    const std::vector<uint32_t> unmoved = s.Rendered();
    const std::vector<uint32_t> preview = s.Live(1);

    CellTransform t;
    t.angle = c.angle;
    t.scaleX = c.scaleX;
    t.scaleY = c.scaleY;
    t.offsetX = c.offsetX;
    t.offsetY = c.offsetY;
    t.flipX = c.flipX;
    t.flipY = c.flipY;
    t.distortion = c.quad;
    t.source = source;
    for (int i = 0; i < 4; ++i) t.corners[i] = quad[i];
    auto* moved = new CPaintCellMap(48, 40);  // the hand-over deletes it
    {
      // The inner scope ends both navigators before the map is handed over and the layer's old
      // cells are replaced.
      CPaintCellNav dst(moved, nullptr), src(&s.Layer(1)->Cells(), nullptr);
      ASSERT_EQ(TransformCells(&dst, &src, t, nullptr), kStatusOk) << c.name;
    }
    ASSERT_EQ(s.Layer(1)->Cells().HandOverCells(moved), kStatusOk);
    const std::vector<uint32_t> committed = s.Rendered();
    int32_t worst = 0, moves = 0;
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 48; ++x) {
        const size_t at = static_cast<size_t>(y * 48 + x);
        // The preview and the commit compute their pixels separately, so one step of rounding per
        // channel is allowed, but no more at any canvas pixel.
        worst = std::max(worst, ChannelDistance(s.ViewPixelOfCanvas(preview, x, y), committed[at]));
        // Guards the check above: a transform ignored on both sides would give a perfect match, so
        // some pixel must change by more than 8.
        moves = std::max(moves, ChannelDistance(unmoved[at], committed[at]));
      }
    EXPECT_LE(worst, 1) << c.name;
    EXPECT_GT(moves, 8) << c.name << ": the transform must show";
  }
}

TEST(LiveRenderer, PivotFollowsTheHeldTransform) {
  LiveScene s;
  CDynamicRenderer& live = s.renderer.GetLiveRenderer();
  EXPECT_EQ(s.renderer.GetTransformPivot(), (FPoint{0.0f, 0.0f})) << "none held";
  // Only the stripe over the paper, so that a moved pixel can be found again.
  s.Layer(1)->SetVisible(0);
  s.Canvas().GetLayerManager().UpdateGroups();
  const std::vector<uint32_t> still = s.Live(2);
  live.DropBackground();
  live.offsetX = 6.0f;
  live.offsetY = -3.0f;
  EXPECT_EQ(s.renderer.GetTransformPivot(), (FPoint{6.0f, -3.0f}));
  const std::vector<uint32_t> moved = s.Live(2);
  // The stripe's x 33 lands on 39 with the offset of 6. The move up by 3 does not matter at row
  // 20, since the stripe spans the whole height.
  EXPECT_EQ(s.ViewPixelOfCanvas(moved, 39, 20), s.ViewPixelOfCanvas(still, 33, 20))
      << "the pivot is the offset the preview is drawn with";
  // The stripe now covers x 36 to 41, so x 31, once inside it, shows plain paper like x 10.
  EXPECT_EQ(s.ViewPixelOfCanvas(moved, 31, 20), s.ViewPixelOfCanvas(still, 10, 20));
  // Turning and scaling about it leave it where it is.
  live.angle = 0.25f;
  live.scaleX = 2.0f;
  EXPECT_EQ(s.renderer.GetTransformPivot(), (FPoint{6.0f, -3.0f}));
  CKV3Renderer fresh;
  EXPECT_EQ(fresh.GetTransformPivot(), (FPoint{0.0f, 0.0f}));
}

}  // namespace
