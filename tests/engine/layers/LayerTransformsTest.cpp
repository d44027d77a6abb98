/*
 * Drives layer transforms from the overlay's first message to the cells they change. A transform
 * message starts the overlay, its callbacks set the live renderer's angle, scales, offset and
 * flips, and a finish message either writes these into the layers or drops them. The tests look at
 * rendered pixels, layer bounds, sent messages and journal entries at each stage. Live and
 * committed results share one set of conventions: angles count whole turns, offsets are taken
 * about the canvas centre, and a target of -1 means all layers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "LayerCommandTestSupport.h"
#include "RenderTestSupport.h"
#include "engine/layers/commands/LayerTransformHost.h"
#include "engine/layers/commands/LiveTransformRecord.h"
#include "framework/widgets/CRegion.h"

namespace {

// A layer that cannot be transformed: memory runs out.
class StuckLayer : public CLayer {
 public:
  gCStatus Transform(const CellTransform&, IPoint, uint32_t) override { return kStatusNoMemory; }
};

class StuckContentHost : public EditingContentHost {
 public:
  // Only sticker layers get the failing kind, so a test chooses the place of the failure by where
  // it inserts a sticker. The host keeps no pointer to what it creates.
  CLayer* CreateContentLayer(int32_t type) override {
    return type == kLayerSticker ? new StuckLayer() : new CLayer();
  }
};

// A painting with a group: 0 paint, 1 end marker, 2 gradient, 3 stripe, 4 begin marker; the
// canvas in a view twice its size.
struct TransformScene {
  // Builds a 48 x 40 canvas in a 96 x 80 view. The group's end marker has the lower index and its
  // begin marker the higher one, and UpdateGroups runs once both are in place.
  TransformScene() : s(48, 40, 96, 80, 1) {
    CLayerManager& m = s.Layers();
    DocumentBusyFlag = 1;
    EXPECT_EQ(m.InsertLayer(1, kLayerGroupEnd), kStatusOk);
    EXPECT_EQ(m.InsertLayer(2, kLayerPaint), kStatusOk);
    EXPECT_EQ(m.InsertLayer(3, kLayerPaint), kStatusOk);
    EXPECT_EQ(m.InsertLayer(4, kLayerGroupOpen), kStatusOk);
    DocumentBusyFlag = 0;
    m.UpdateGroups();
    PaperSettings paper;
    // Reads the settings with 0 and writes them back with 1, so only the colour changes.
    EXPECT_EQ(m.AccessPaperSettings(&paper, 0), kStatusOk);
    paper.colour = 0xFFF4EEE0u;
    EXPECT_EQ(m.AccessPaperSettings(&paper, 1), kStatusOk);
    CPaintCellNav nav(&s.Layer(2)->Cells(), nullptr);
    for (int32_t y = 6; y < 34; ++y)
      for (int32_t x = 8; x < 40; ++x) {
        // Red rises by 3 per column and green by 4 per row, so a shift by even one pixel shows.
        // Neither overflows its byte: red ends at 60 + 39 x 3 = 177 and green at 40 + 33 x 4 =
        // 172.
        nav.MoveTo(x, y);
        PaintCell* c = nav.Step(true);
        *c = {0xFF000000u | static_cast<uint32_t>(60 + x * 3) << 16 |
                  static_cast<uint32_t>(40 + y * 4) << 8 | 0x50u,
              0, 0, 0};
      }
    // The stripe is half transparent and overlaps the gradient, so a render also depends on how
    // the group's members are blended.
    s.Paint(3, {30, 2, 36, 38}, 0x802040C0u);
    s.Paint(0, {2, 2, 10, 10}, 0xFF884422u);
  }
  // Renders the whole view with the renderer's current live values; the layers themselves are not
  // committed.
  std::vector<uint32_t> Live(int32_t target) {
    CImage view(96, 80);
    CRegion region;
    EXPECT_EQ(region.AddRect({0, 0, 96, 80}), kStatusOk);
    EXPECT_EQ(s.Live().RenderRegionToImage(&view, &s.Canvas(), region, target, 1,
                                           s.Layers().GetLayerCount() - 1),
              kStatusOk);
    return PixelsOf(view);
  }
  std::vector<uint32_t> Rendered() {
    CImage display(48, 40);
    EXPECT_EQ(s.renderer.RenderTiles(&display, &s.Canvas(), 1, 0, -1, nullptr, 0), kStatusOk);
    return PixelsOf(display);
  }
  // Turns a canvas pixel into an index in the 96-wide view. This holds only while the canvas is
  // shown unscaled and unturned, as the scene leaves it.
  uint32_t ViewPixel(const std::vector<uint32_t>& view, int32_t x, int32_t y) {
    const IRect r = s.Canvas().GetViewRect();
    return view[static_cast<size_t>((r.top + y) * 96 + r.left + x)];
  }
  CommandScene s;
};

// Renders the live transform first, then commits the same values and compares the two pixel by
// pixel. Each pairing of a target with a case gets a scene of its own, as a commit changes the
// cells for good.
TEST(LayerTransforms, PreviewEqualsCommitForALayerAGroupAndAllLayers) {
  struct Case {
    const char* name;
    float angle, scaleX, scaleY, offsetX, offsetY;
    uint32_t flipX, flipY, quad;
  };
  const Case cases[] = {
      {"half pixel move", 0.0f, 1.0f, 1.0f, 3.5f, -2.5f, 0, 0, 0},
      {"turn", 0.1f, 1.0f, 1.0f, 2.0f, 1.0f, 0, 0, 0},
      {"half size", 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0, 0, 0},
      {"double size", 0.05f, 2.0f, 2.0f, 1.0f, -3.0f, 0, 0, 0},
      {"one flip", 0.15f, 1.0f, 1.0f, 4.0f, 2.0f, 1, 0, 0},
      {"two flips", 0.15f, 1.0f, 1.0f, 4.0f, 2.0f, 1, 1, 0},
      {"bilinear quad", 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0, 0, 1},
      {"perspective quad", 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0, 0, 2},
  };
  const FPoint quad[4] = {{6, 5}, {44, 9}, {40, 37}, {3, 30}};
  // 2 is the gradient alone, 4 the begin marker and with it the group, -1 all layers.
  for (int32_t target : {2, 4, -1}) {
    for (const Case& c : cases) {
      TransformScene t;
      CDynamicRenderer& live = t.s.Live();
      const std::vector<uint32_t> before = t.Rendered();
      live.angle = c.angle;
      live.scaleX = c.scaleX;
      live.scaleY = c.scaleY;
      live.offsetX = c.offsetX;
      live.offsetY = c.offsetY;
      live.flipX = c.flipX;
      live.flipY = c.flipY;
      live.distortionKind = c.quad;
      live.sourceRect = {8.0f, 6.0f, 40.0f, 34.0f};  // the gradient's own rectangle
      // The corners are set for each case, but they matter only where `distortionKind` is not 0.
      for (int i = 0; i < 4; ++i) live.corners[i] = quad[i];
      const std::vector<uint32_t> preview = t.Live(target);
      // The preview was given its target as an argument; the commit takes it from the renderer, so
      // these two fields must be set before the call.
      live.layerIndex = target;
      live.wholeLayer = 1;
      ASSERT_EQ(t.s.Layers().ApplyLayersTransform(), kStatusOk) << c.name << " " << target;
      EXPECT_EQ(live.layerIndex, kNoLiveTransform) << "the commit takes the live transform";
      const std::vector<uint32_t> after = t.Rendered();
      int32_t worst = 0, moved = 0;
      for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 48; ++x) {
          const size_t at = static_cast<size_t>(y * 48 + x);
          worst = std::max(worst, ChannelDistance(t.ViewPixel(preview, x, y), after[at]));
          moved = std::max(moved, ChannelDistance(before[at], after[at]));
        }
      // One step per channel is allowed for rounding. The check after it, that some pixel moved by
      // more than 8, keeps a transform that does nothing from passing both ways.
      EXPECT_LE(worst, 1) << c.name << ", target " << target;
      EXPECT_GT(moved, 8) << c.name << ", target " << target;
      const bool baseMoved = t.s.Layer(0)->GetContentBounds(nullptr).left != 2 ||
                             t.s.Layer(0)->GetContentBounds(nullptr).top != 2;
      // Both sides are false for the quads, so this compares only the other cases: there layer 0
      // must leave its corner at (2, 2) exactly when the target is -1.
      EXPECT_EQ(baseMoved && c.quad == 0, target == -1 && c.quad == 0)
          << c.name << ": only all layers move the layer below the group";
    }
  }
}

TEST(LayerTransforms, GroupTransformStartsOnTheUnlockedMembersBoundsAndTurnsAboutTheirCentre) {
  TransformScene t;
  t.s.Layer(3)->SetLockAll(1);  // the stripe: left out of the bounds
  // With the stripe locked only the gradient counts, so the rectangle is 8, 6, 40, 34 and its
  // centre (24, 20).
  ASSERT_EQ(t.s.Send(kMsgTransformLayer, 4), 0);
  ASSERT_EQ(t.s.overlay.starts, 1);
  EXPECT_EQ(t.s.overlay.started.flags, 0x2Fu);
  EXPECT_EQ(t.s.overlay.started.rect.left, 8.0f);
  EXPECT_EQ(t.s.overlay.started.rect.top, 6.0f);
  EXPECT_EQ(t.s.overlay.started.rect.right, 40.0f);
  EXPECT_EQ(t.s.overlay.started.rect.bottom, 34.0f);
  EXPECT_EQ(t.s.ui.Count(kMsgLayersAboutToChange), 1);

  XFormParams turned = t.s.overlay.started;
  turned.rotation = 0.25f;
  ASSERT_EQ(t.s.overlay.Call(turned, 2), kStatusOk);
  const CDynamicRenderer& live = t.s.Live();
  EXPECT_EQ(live.layerIndex, 4);
  // The overlay and the renderer count turns in opposite directions, so a quarter turn of 0.25
  // arrives as -0.25.
  EXPECT_EQ(live.angle, -0.25f);
  // The bounds' centre M, as the renderer maps a layer point: R(-angle)(M - C) + offset + C.
  const double cx = 24.0, cy = 20.0, mx = 24.0, my = 20.0;
  // Negated again and taken from turns to radians, which makes it +pi/2 for both calculations.
  const double a = -2.0 * 3.14159265358979323846 * live.angle;
  const double qx = std::cos(a) * (mx - cx) - std::sin(a) * (my - cy) + live.offsetX + cx;
  const double qy = std::sin(a) * (mx - cx) + std::cos(a) * (my - cy) + live.offsetY + cy;
  EXPECT_NEAR(qx, mx, 1e-4);
  EXPECT_NEAR(qy, my, 1e-4);
  // A centre away from the canvas centre stays too.
  t.s.overlay.started.rect = {4.0f, 2.0f, 20.0f, 10.0f};
  XFormParams off = t.s.overlay.started;
  off.rotation = 0.25f;
  off.scaleX = off.scaleY = 1.5f;
  ASSERT_EQ(t.s.overlay.Call(off, 3), kStatusOk);
  // M is (12, 6), so M - C is (-12, -14) and, scaled by 1.5, (-18, -21). The quarter turn makes
  // that (21, -18), and the live offset has to be (-33, 4) to bring the point back: 21 - 33 + 24 =
  // 12 and -18 + 4 + 20 = 6.
  const double m2x = 12.0, m2y = 6.0;
  const double bx =
      std::cos(a) * 1.5 * (m2x - cx) - std::sin(a) * 1.5 * (m2y - cy) + live.offsetX + cx;
  const double by =
      std::sin(a) * 1.5 * (m2x - cx) + std::cos(a) * 1.5 * (m2y - cy) + live.offsetY + cy;
  EXPECT_NEAR(bx, m2x, 1e-3);
  EXPECT_NEAR(by, m2y, 1e-3);

  // All layers start with their own flags; a locked group refuses to start.
  ASSERT_EQ(t.s.Send(kMsgTransformLayer, static_cast<uint64_t>(-1)), 0);
  EXPECT_EQ(t.s.overlay.started.flags, 0xAFu);
  EXPECT_EQ(t.s.overlay.index, -1);
  // The lock is on the begin marker itself. The message still returns 0, and the refusal shows in
  // the locked notice and in the count of starts staying at 2.
  t.s.Layers().GetLayer(4)->SetPositionLocked(1);
  t.s.ui.sent.clear();
  EXPECT_EQ(t.s.Send(kMsgTransformLayer, 4), 0);
  EXPECT_EQ(t.s.ui.Count(kMsgLayerLocked), 1);
  EXPECT_EQ(t.s.overlay.starts, 2);
}

// A fresh start must carry no change of its own: scales of 1 and a position of (0, 0), so
// confirming it untouched would leave the layer in place.
TEST(LayerTransforms, ALayersTransformStartsWithItsPivotAtTheCentreOfItsBounds) {
  TransformScene t;
  ASSERT_EQ(t.s.Send(kMsgTransformLayer, 2), 0);
  ASSERT_EQ(t.s.overlay.starts, 1);
  EXPECT_EQ(t.s.overlay.started.scaleX, 1.0f);
  EXPECT_EQ(t.s.overlay.started.scaleY, 1.0f);
  EXPECT_EQ(t.s.overlay.started.position.x, 0.0f);
  EXPECT_EQ(t.s.overlay.started.position.y, 0.0f);
}

// The overlay's state about the centre M (12, 6) of its rectangle (4, 2, 20, 10) as the
// renderer's offset about the canvas centre C (24, 20), d = C - M = (12, 14): a flip across x
// takes 2 sx d.x off the x part before the turn, a flip across y 2 sy d.y off the y part.
TEST(LayerTransforms, TheOverlaysFlipsBecomeTheLiveOffsetsFlipTerms) {
  struct Case {
    const char* name;
    float rotation, scaleX, scaleY;
    uint32_t flipX, flipY;
    FPoint moved, offset;
  };
  const Case cases[] = {
      {"no flip", 0.0f, 1.0f, 1.0f, 0, 0, {3, 4}, {3, 4}},
      {"flip x", 0.0f, 1.0f, 1.0f, 1, 0, {0, 0}, {-24, 0}},
      // v.x = -(1 - 2) 12 = 12, less 2 x 2 x 12.
      {"flip x at double width", 0.0f, 2.0f, 1.0f, 1, 0, {0, 0}, {-36, 0}},
      {"flip y", 0.0f, 1.0f, 1.0f, 0, 1, {0, 0}, {0, -28}},
      // v.y = -(1 - 0.5) 14 = -7, less 2 x 0.5 x 14.
      {"flip y at half height", 0.0f, 1.0f, 0.5f, 0, 1, {0, 0}, {0, -21}},
      {"both flips", 0.0f, 1.0f, 1.0f, 1, 1, {0, 0}, {-24, -28}},
      // v = R(-quarter)(-d) + d = (-2, 26), less 24 in x: (-26, 26); turned back a quarter,
      // (-26, -26), then moved by (1, 2).
      {"flip x turned a quarter", 0.25f, 1.0f, 1.0f, 1, 0, {1, 2}, {-25, -24}},
  };
  for (const Case& c : cases) {
    TransformScene t;
    ASSERT_EQ(t.s.Send(kMsgTransformLayer, 4), 0);
    XFormParams state = t.s.overlay.started;
    // Replaces the group's own rectangle, whose centre is the canvas centre. With that one d would
    // be (0, 0) and the flip terms would vanish from each case.
    state.rect = {4.0f, 2.0f, 20.0f, 10.0f};
    state.rotation = c.rotation;
    state.scaleX = c.scaleX;
    state.scaleY = c.scaleY;
    state.flipX = c.flipX;
    state.flipY = c.flipY;
    // The overlay's own move is added last, after flip and turn, so it reaches the live offset
    // unturned.
    state.offset = c.moved;
    ASSERT_EQ(t.s.overlay.Call(state, 2), kStatusOk) << c.name;
    const CDynamicRenderer& live = t.s.Live();
    EXPECT_NEAR(live.offsetX, c.offset.x, 1e-4) << c.name;
    EXPECT_NEAR(live.offsetY, c.offset.y, 1e-4) << c.name;
    EXPECT_EQ(live.flipX, c.flipX) << c.name;
    EXPECT_EQ(live.flipY, c.flipY) << c.name;
    EXPECT_EQ(live.angle, -c.rotation) << c.name;
  }
}

// The first call has to invalidate part of the view and the second, with the same state, none.
// Forget is called before each so that neither sees what came earlier.
TEST(LayerTransforms, AnUpdateEqualToTheLastRedrawsNothing) {
  TransformScene t;
  ASSERT_EQ(t.s.Send(kMsgTransformLayer, 4), 0);
  XFormParams moved = t.s.overlay.started;
  moved.offset = {3.0f, 1.0f};
  t.s.scene.view.Forget();
  ASSERT_EQ(t.s.overlay.Call(moved, 2), kStatusOk);
  EXPECT_FALSE(t.s.scene.view.invalidated.empty());
  t.s.scene.view.Forget();
  ASSERT_EQ(t.s.overlay.Call(moved, 2), kStatusOk);
  EXPECT_TRUE(t.s.scene.view.invalidated.empty());
}

TEST(LayerTransforms, ConfirmingAsksFirstWhenTextWouldBeScaledUnevenly) {
  TransformScene t;
  t.s.engine.passOn.clear();
  // The text layer is a member of the group, not the target itself, so the question depends on
  // what the group contains.
  t.s.Layers().GetLayer(3)->SetType(kLayerText);
  ASSERT_EQ(t.s.Send(kMsgTransformLayer, 4), 0);
  XFormParams stretched = t.s.overlay.started;
  // scaleY stays at 1, which makes the scales uneven.
  stretched.scaleX = 2.0f;
  ASSERT_EQ(t.s.overlay.Call(stretched, kXFormConfirm), kStatusOk);
  EXPECT_EQ(t.s.ui.Count(kMsgAskConvert), 1);
  EXPECT_EQ(t.s.engine.Count(kMsgFinishTransform), 0);
  // Ending the overlay after the question must not finish the transform either; that is left to
  // the answer.
  EXPECT_EQ(t.s.overlay.Call(stretched, kXFormEnd), kStatusOk);
  EXPECT_EQ(t.s.engine.Count(kMsgFinishTransform), 0) << "finished once";
  // Even scales commit at once.
  ASSERT_EQ(t.s.Send(kMsgTransformLayer, 4), 0);
  XFormParams even = t.s.overlay.started;
  even.scaleX = even.scaleY = 2.0f;
  ASSERT_EQ(t.s.overlay.Call(even, kXFormConfirm), kStatusOk);
  ASSERT_EQ(t.s.engine.Count(kMsgFinishTransform), 1);
  // The parameter 1 asks for the transform to be placed; 0 would drop it.
  EXPECT_EQ(t.s.engine.sent.back().b, 1u);
}

TEST(LayerTransforms, TheMoveToolPicksTheTopLayerWithPaintUnderThePoint) {
  TransformScene t;
  // Starts on a layer that neither point should select, so the change to 2 is visible.
  t.s.Layers().SetCurrentIndex(0);
  // (45, 38) lies right of the gradient, which ends at 40, and outside the other two rectangles.
  // Nothing is picked and the current layer stays.
  EXPECT_EQ(t.s.Layers().BeginLayerTransformAt({45.0f, 38.0f}, 1), kStatusHandled);
  EXPECT_EQ(t.s.Layers().GetCurrentIndex(), 0);
  t.s.Layer(3)->SetPositionLocked(1);  // the stripe is skipped: the gradient below answers
  // (32, 20) lies in the stripe (30 to 36) and in the gradient (8 to 40), so the position lock
  // alone decides between them.
  EXPECT_EQ(t.s.Layers().BeginLayerTransformAt({32.0f, 20.0f}, 1), kStatusOk);
  EXPECT_EQ(t.s.Layers().GetCurrentIndex(), 2);
  EXPECT_EQ(t.s.engine.Count(kMsgSelectLayer), 1);
  EXPECT_EQ(t.s.overlay.index, 2);
  // Through the canvas host the same.
  CLayerTransformHost host;
  EXPECT_EQ(host.BeginLayerTransformAt(&t.s.Canvas(), {45.0f, 38.0f}, 1), kStatusHandled);
}

// A commit to all layers goes from the bottom up and stops at the first failure. Its status
// reaches the sender, and the layers already moved stay moved.
TEST(LayerTransforms, AFailingLayerInTheMiddleOfACommitIsReported) {
  TransformScene t;
  StuckContentHost stuck;
  // Declared after `stuck`, so it ends first and the host is still alive while it is installed.
  ScopedContentHost scope(&stuck);
  DocumentBusyFlag = 1;
  // The sticker takes index 1 and pushes the others up by one: the gradient is now 3, which is the
  // layer checked below.
  ASSERT_EQ(t.s.Layers().InsertLayer(1, kLayerSticker), kStatusOk);
  DocumentBusyFlag = 0;
  t.s.Layers().UpdateGroups();
  CDynamicRenderer& live = t.s.Live();
  live.offsetX = 3.0f;
  live.layerIndex = -1;
  t.s.journal.calls.clear();
  EXPECT_EQ(t.s.Send(kMsgFinishTransform, 1), kStatusNoMemory);
  // Moved by 3 from its left edge at 2.
  EXPECT_EQ(t.s.Layer(0)->GetContentBounds(nullptr).left, 5) << "the layer below went first";
  EXPECT_EQ(t.s.Layer(3)->GetContentBounds(nullptr).left, 8) << "the ones above stay";
  // The whole-painting record came first, with the transform's 84 bytes.
  EXPECT_TRUE(t.s.journal.Has("all"));
  ASSERT_EQ(t.s.journal.blocks.size(), 1u);
  uint8_t expected[kLiveTransformRecordSize];
  // Only the offset is set, so the record matches only if the renderer's untouched fields equal a
  // new CellTransform's defaults.
  CellTransform x;
  x.offsetX = 3.0f;
  EncodeLiveTransform(x, expected);
  EXPECT_EQ(t.s.journal.blocks[0], std::vector<uint8_t>(expected, expected + 84));
}

TEST(LayerTransforms, LiveTransformRecordIsWrittenFieldByField) {
  CellTransform t;
  t.angle = 0.25f;
  t.scaleX = 2.0f;
  t.scaleY = -1.0f;
  t.offsetX = 1.5f;
  t.offsetY = -0.5f;
  t.flipX = 1;
  t.flipY = 0;
  t.convert = 1;
  t.distortion = 2;
  t.corners[0] = {1.0f, 2.0f};
  t.corners[3] = {-2.0f, 0.5f};
  t.source = {4.0f, 8.0f, 16.0f, 32.0f};
  uint8_t b[kLiveTransformRecordSize];
  // Filled with a value that is not expected anywhere, so a byte the encoder skipped would show.
  std::memset(b, 0xEE, sizeof b);
  EncodeLiveTransform(t, b);
  // Five floats, four 32-bit numbers, four corners and a rectangle make 20 + 16 + 32 + 16 = 84
  // bytes, each field low byte first: 0.25 is 0x3E800000 and is stored as 00 00 80 3E. Corners 1
  // and 2 were not set and must be written as zeros.
  const uint8_t pinned[84] = {0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x40,
                              0x00, 0x00, 0x80, 0xBF,                          // angle, scales
                              0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xBF,  // offset
                              0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // flips
                              0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // convert, kind
                              0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,  // corner 0
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // corner 1
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // corner 2
                              0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,  // corner 3
                              0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x00, 0x41,  // source
                              0x00, 0x00, 0x80, 0x41, 0x00, 0x00, 0x00, 0x42};
  for (size_t i = 0; i < 84; ++i) EXPECT_EQ(b[i], pinned[i]) << "byte " << i;
}

// Goes through the three ends of a one-layer transform: placed, dropped and failed. The gradient's
// left edge tells them apart, as it moves from 8 to 10 once and then has to stay.
TEST(LayerTransforms, CommitOfOneLayerRecordsItsTilesAndAStickerItsTransform) {
  TransformScene t;
  CDynamicRenderer& live = t.s.Live();
  live.offsetX = 2.0f;
  live.layerIndex = 2;
  EXPECT_EQ(t.s.Send(kMsgFinishTransform, 1), 0);
  EXPECT_TRUE(t.s.journal.Has("tiles 0 2"));
  EXPECT_TRUE(t.s.journal.Has("flush"));
  EXPECT_EQ(t.s.Layer(2)->GetContentBounds(nullptr).left, 10);
  EXPECT_EQ(t.s.engine.Count(kMsgRenderCanvas), 1);
  // Cancel without placing leaves the cells and drops the live transform.
  live.offsetX = 5.0f;
  live.layerIndex = 2;
  EXPECT_EQ(t.s.Send(kMsgFinishTransform, 0), 0);
  EXPECT_EQ(live.layerIndex, kNoLiveTransform);
  EXPECT_EQ(t.s.Layer(2)->GetContentBounds(nullptr).left, 10);
  // A failing record keeps the layer where it is.
  t.s.journal.failOn = "flush";
  // The live values have to be set again before each message, because finishing clears the target
  // index.
  live.offsetX = 5.0f;
  live.layerIndex = 2;
  EXPECT_EQ(t.s.Send(kMsgFinishTransform, 1), kStatusNoMemory);
  // The journal is written before the cells change, so a failure there leaves nothing to take
  // back.
  EXPECT_EQ(t.s.Layer(2)->GetContentBounds(nullptr).left, 10);
}

// Three requests act on one open transform. The first two must leave it open, so the commit can
// only come from the third.
TEST(LayerTransforms, ChangingTheToolCommitsATransformLeftOpen) {
  TransformScene t;
  CDynamicRenderer& live = t.s.Live();
  // The message names its sender by address in the first parameter; this is how the canvas can
  // tell the overlay's own tool change from another.
  const auto overlay = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&t.s.overlay));
  live.offsetX = 2.0f;
  live.layerIndex = 2;
  // The overlay changing the tool, or a view tool being current, leaves it open.
  EXPECT_EQ(t.s.Canvas().HandleMessage(kMsgSelectTool, overlay, 4900, 1), 0);
  EXPECT_EQ(live.layerIndex, 2);
  IdTool move(4910);
  t.s.fakeEngine.currentTool = &move;
  EXPECT_EQ(t.s.Canvas().HandleMessage(kMsgSelectTool, 0, 4900, 1), 0);
  EXPECT_EQ(live.layerIndex, 2);
  // Also takes back the pointer to `move`, which the fake engine only borrows.
  t.s.fakeEngine.currentTool = nullptr;
  EXPECT_EQ(t.s.Canvas().HandleMessage(kMsgSelectTool, 0, 4900, 1), 0);
  EXPECT_EQ(live.layerIndex, kNoLiveTransform);
  EXPECT_EQ(t.s.Layer(2)->GetContentBounds(nullptr).left, 10) << "committed";
  EXPECT_TRUE(t.s.journal.Has("tiles 0 2")) << "undoably";
}

// The target and the pointer are checked before anything changes. The left edge of 9 after the
// first accepted record shows that the three refused ones moved nothing.
TEST(LayerTransforms, ApplyTransformRecordChecksItsTarget) {
  TransformScene t;
  CellTransform move;
  move.offsetX = 1.0f;
  // The scene's layers run from 0 to 4, so 9 names none.
  LayerTransformRecord record{9, &move};
  EXPECT_EQ(t.s.SendPtr(kMsgApplyTransform, &record), kStatusBadParameter);
  record = {4, &move};
  EXPECT_EQ(t.s.SendPtr(kMsgApplyTransform, &record), kStatusBadParameter) << "a group marker";
  record = {2, nullptr};
  EXPECT_EQ(t.s.SendPtr(kMsgApplyTransform, &record), kStatusBadParameter);
  record = {2, &move};
  EXPECT_EQ(t.s.SendPtr(kMsgApplyTransform, &record), 0);
  EXPECT_TRUE(t.s.journal.Has("layer 8 2"));
  EXPECT_EQ(t.s.Layer(2)->GetContentBounds(nullptr).left, 9);
  // -1 is the one negative target used here, and it moves layer 0 as well: its left edge goes from
  // 2 to 3.
  record = {-1, &move};
  EXPECT_EQ(t.s.SendPtr(kMsgApplyTransform, &record), 0);
  EXPECT_TRUE(t.s.journal.Has("all"));
  EXPECT_EQ(t.s.Layer(0)->GetContentBounds(nullptr).left, 3);
}

// Every view pixel that changes between two live transforms lies in the region collected for
// the first plus the region collected for the second.
TEST(LayerTransforms, CollectedRegionsCoverEveryChangedViewPixel) {
  CommandScene s(200, 120, 560, 300, 2);
  s.Paint(1, {20, 10, 90, 60}, 0xFF3366AAu);
  s.Paint(1, {150, 80, 190, 115}, 0xC0AA3311u);
  s.Canvas().SetZoom(2.0f);
  s.Canvas().SetRotation(0.1f);
  // Called after zoom and rotation, which change where the canvas lies in the view.
  s.Canvas().KeepCanvasInView();
  // A fixed seed, so a failing round can be run again with the same transforms.
  std::mt19937 random(56);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  CDynamicRenderer& live = s.Live();
  auto render = [&](CImage* view) {
    CRegion all;
    EXPECT_EQ(all.AddRect({0, 0, 560, 300}), kStatusOk);
    // Drops what the renderer kept from an earlier render, so each image is drawn afresh from the
    // current values.
    live.DropBackground();
    EXPECT_EQ(live.RenderRegionToImage(view, &s.Canvas(), all, 1, 1, 1), kStatusOk);
  };
  live.layerIndex = 1;
  live.wholeLayer = 1;
  for (int round = 0; round < 5; ++round) {
    CRegion region;
    ASSERT_EQ(s.Layers().CollectTransformRegion(&region, 1, &live), kStatusOk);
    // A 560 x 300 view touches three columns and two rows of cells, hence 6.
    EXPECT_LE(region.Count(), 6) << "one rectangle per 256 x 256 view cell at most";
    // `right` is exclusive, so the last pixel inside is right - 1; a rectangle from 0 to 256 still
    // belongs to the first cell.
    for (const IRect& r : region) EXPECT_EQ(r.left >> 8, (r.right - 1) >> 8) << "inside one cell";
    CImage before(560, 300);
    render(&before);
    // Angles run from -0.5 to 0.5 turns, scales from 0.5 to 1.5 and offsets up to 30 and 20 either
    // way. The values stay in the renderer, so each later round starts from the transform the
    // round before ended with.
    live.angle = unit(random) - 0.5f;
    live.scaleX = 0.5f + unit(random);
    live.scaleY = 0.5f + unit(random);
    live.offsetX = 60.0f * (unit(random) - 0.5f);
    live.offsetY = 40.0f * (unit(random) - 0.5f);
    live.flipX = unit(random) < 0.3f ? 1 : 0;
    // Adds to the same region. It needs both places: pixels the layer leaves must be redrawn as
    // well as those it now covers.
    ASSERT_EQ(s.Layers().CollectTransformRegion(&region, 1, &live), kStatusOk);
    CImage after(560, 300);
    render(&after);
    const std::vector<uint32_t> a = PixelsOf(before), b = PixelsOf(after);
    int32_t changed = 0, outside = 0;
    for (int32_t y = 0; y < 300; ++y)
      for (int32_t x = 0; x < 560; ++x) {
        const size_t at = static_cast<size_t>(y * 560 + x);
        if (a[at] == b[at]) continue;
        ++changed;
        bool inside = false;
        for (const IRect& r : region)
          inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        outside += inside ? 0 : 1;
      }
    // Without a changed pixel the coverage check below would pass and prove nothing.
    EXPECT_GT(changed, 0) << round;
    EXPECT_EQ(outside, 0) << round;
  }
}

}  // namespace
