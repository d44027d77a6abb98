/*
 * Exercises a paint layer through its own calls: building thickness from a paper grain, cutting an
 * alpha mask, drawing thumbnails, copying, refusing under a lock, transforming and converting. A
 * test gives the layer its size before painting, since setting a size drops the paint; it then
 * runs one operation and reads cells or pixels back through the small helpers at the top. Where a
 * layer needs an engine, a canvas or a message target, a fake is installed by a scoped object that
 * outlives the calls under test. The thumbnail size is set on the class and not on a layer, so a
 * fixture sets it and puts it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "LayerTestSupport.h"
#include "engine/cells/TransformCells.h"
#include "framework/image/CImNav.h"
#include "framework/widgets/CImWidget.h"

namespace {

// Cells come out row by row, width times height of them, however the layer stores them. Two lists
// therefore compare equal when the layers match cell for cell, even if one stores blank cells
// where the other has nothing.
std::vector<PaintCell> AllCells(CLayer& layer) {
  std::vector<PaintCell> out;
  CPaintCellNav nav(&layer.Cells(), nullptr);
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0, n = 0; x < nav.GetWidth(); x += n) {
      // Span sets n to the length of the run, and the loop advances by it, so a run of 0 cells
      // would never let the row end.
      const PaintCell* run = nav.Span(x, y, &n, false);
      // A null run means nothing is stored there. It is still written out as n blank cells, so the
      // cells after it keep their place in the list.
      for (int32_t i = 0; i < n; ++i) out.push_back(run ? run[i] : PaintCell{});
    }
  return out;
}

// Reads through a navigator limited to a rectangle of one cell, so the position handed to Span is
// relative to that rectangle and is 0, 0 for whichever cell was asked for. A place without stored
// cells reads as a blank cell.
PaintCell CellAt(CLayer& layer, int32_t x, int32_t y) {
  const IRect one{x, y, x + 1, y + 1};
  CPaintCellNav nav(&layer.Cells(), &one);
  int32_t n = 0;
  const PaintCell* c = nav.Span(0, 0, &n, false);
  return c ? *c : PaintCell{};
}

// A grain image of vertical stripes: columns alternate between the two values.
void FillStripes(CImage8* grain, uint8_t a, uint8_t b) {
  // Even columns take a and odd columns take b, so with a grain of 0 and 255 column 0 holds 0 and
  // column 1 holds 255.
  CImNav8 nav(grain);
  for (int32_t y = 0; y < grain->GetHeight(); ++y)
    for (int32_t x = 0; x < grain->GetWidth(); ++x) nav.Row(y)[x] = (x & 1) ? b : a;
}

// An opaque 8 x 4 layer on a striped grain of the two values, at a paper depth.
void GrainLayer(CLayer* layer, uint8_t a, uint8_t b, float depth) {
  // An ASSERT that fails in here leaves only this helper; the test that called it carries on.
  ASSERT_EQ(layer->SetSize(8, 4), kStatusOk);
  PaintRect(layer, {0, 0, 8, 4}, PaintCell{0xFF00FF00u, 0, 0, 0});
  CImage8 grain(8, 4);
  FillStripes(&grain, a, b);
  // The grain is a local that is gone when this helper returns, while the callers apply the depth
  // afterwards, so the layer has to hold an image of its own.
  ASSERT_EQ(layer->SetPaperImage(&grain), kStatusOk);
  layer->SetPaperDepth(depth);
}

// Covers both sides of the opacity test: one cell with alpha 0xFC is enough to leave the layer
// untouched, while 0xFD still counts as opaque.
TEST(PaintDepth, OpaqueLayersOnlyAndNeverBelowZero) {
  // One cell short of opaque: nothing changes.
  {
    CLayer layer;
    ASSERT_EQ(layer.SetSize(6, 5), kStatusOk);
    PaintRect(&layer, {0, 0, 6, 5}, PaintCell{0xFF808080u, 10, 0x41, 9});
    // Only cell 3, 2 is replaced. The other 29 cells stay opaque, so a check that sampled just the
    // corners would miss it.
    PaintRect(&layer, {3, 2, 4, 3}, PaintCell{0xFC808080u, 10, 0x41, 9});
    const std::vector<PaintCell> before = AllCells(layer);
    ASSERT_EQ(layer.ApplyPaintDepth(60), kStatusOk);
    EXPECT_EQ(AllCells(layer), before);
  }
  // Opaque without paper: at least the base, imported surface, no metal.
  {
    CLayer layer;
    ASSERT_EQ(layer.SetSize(6, 5), kStatusOk);
    PaintRect(&layer, {0, 0, 6, 5}, PaintCell{0xFDFF0000u, 10, 0x41, 9});
    // One cell starts thicker than the base. It must keep its 900, which shows that the base is a
    // lower limit and is not added to or written over what is there.
    PaintRect(&layer, {0, 0, 1, 1}, PaintCell{0xFFFF0000u, 900, 0x41, 9});
    ASSERT_EQ(layer.ApplyPaintDepth(60), kStatusOk);
    for (const PaintCell& c : AllCells(layer)) {
      EXPECT_GE(c.amount, 60);
      EXPECT_EQ(c.surface, 0xFB);
      EXPECT_EQ(c.metallic, 0);
    }
    EXPECT_EQ(CellAt(layer, 0, 0).amount, 900);
    EXPECT_EQ(CellAt(layer, 5, 4).amount, 60);
  }
  // A grain: thickest where the grain is lowest, between the base and base + depth x gmax.
  {
    CLayer layer;
    GrainLayer(&layer, 0, 255, 0.5f);  // d = 256
    ASSERT_EQ(layer.ApplyPaintDepth(60), kStatusOk);
    // B = 60 + 255; a grain of 0 gives B, one of 255 gives 60.
    EXPECT_EQ(CellAt(layer, 0, 0).amount, 315);
    EXPECT_EQ(CellAt(layer, 1, 0).amount, 60);
    EXPECT_EQ(CellAt(layer, 1, 3).surface, 0xFB);
  }
  // A deep inverted grain would take the amount below 0: held at 0, never wrapped.
  {
    CLayer layer;
    // With a base of 0 there is nothing to subtract from, so a negative depth can only push the
    // amount below 0. Both stripe values, 0 and 200, must end at 0.
    GrainLayer(&layer, 0, 200, -1.0f);
    ASSERT_EQ(layer.ApplyPaintDepth(0), kStatusOk);
    for (const PaintCell& c : AllCells(layer)) EXPECT_EQ(c.amount, 0);
  }
}

TEST(PaintDepth, FarGrainOffsetsStartTheGrainRight) {
  // The grain origin 40000 times a step of two grain pixels passes 32 bits before its modulo.
  CLayer layer;
  // One row of four cells is enough, because only the start of the grain along x is under test.
  ASSERT_EQ(layer.SetSize(4, 1), kStatusOk);
  PaintRect(&layer, {0, 0, 4, 1}, PaintCell{0xFF000000u, 0, 0, 0});
  CImage8 grain(3, 1);
  {
    CImNav8 nav(&grain);
    nav.Row(0)[0] = 0;
    nav.Row(0)[1] = 255;
    nav.Row(0)[2] = 0;
  }
  ASSERT_EQ(layer.SetPaperImage(&grain), kStatusOk);
  layer.SetPaperScale(0.0f);  // factor 0.5: step 131072
  layer.SetPaperDepth(0.5f);  // d = 256, base 0 + 255
  layer.SetPaperOffset({-40000.0f, 0.0f});
  // In numbers, 40000 x 131072 is 5242880000, above the 32-bit limit of 4294967296. Its remainder
  // by 196608 is 131072, pixel 2. The wrapped value 947912704 leaves 65536, pixel 1, so the two
  // amounts checked next would not come out as 255 and 0.
  ASSERT_EQ(layer.ApplyPaintDepth(0), kStatusOk);
  // gx = round(-0.5 + 40000) = 40000; 40000 x 131072 mod 3 x 65536 = 131072: grain pixel 2
  // (0, thickest), then pixel 1 (255, thinnest). Wrapped in 32 bits it would start at pixel 1.
  EXPECT_EQ(CellAt(layer, 0, 0).amount, 255);
  EXPECT_EQ(CellAt(layer, 1, 0).amount, 0);

  // Offsets no grain could reach (as a damaged file may hold) still give amounts in range.
  for (FPoint far : {FPoint{3e38f, -3e38f}, FPoint{INFINITY, NAN}}) {
    // The call before raised the amounts, so the paint is laid again with amount 0 and each offset
    // starts from the same cells.
    PaintRect(&layer, {0, 0, 4, 1}, PaintCell{0xFF000000u, 0, 0, 0});
    layer.SetPaperOffset(far);
    ASSERT_EQ(layer.ApplyPaintDepth(0), kStatusOk);
    for (const PaintCell& c : AllCells(layer)) EXPECT_LE(c.amount, 255);
  }
}

// The mask covers the painted box grown by the margin on each side: one cell and a margin of 2
// give 1 + 2 + 2 = 5 pixels. The offset is the corner of that grown box in the layer, 10 - 2 and
// 20 - 2.
TEST(AlphaMask, EmptyGivesNullAndOneCellGivesItsSquare) {
  CLayer layer;
  ASSERT_EQ(layer.SetSize(50, 40), kStatusOk);
  IPoint offset{-9, -9};
  EXPECT_EQ(layer.CreateAlphaMask(2, &offset), nullptr);
  PaintRect(&layer, {10, 20, 11, 21}, PaintCell{0x80123456u, 0, 0, 0});
  CImage8* mask = layer.CreateAlphaMask(2, &offset);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->GetWidth(), 5);
  EXPECT_EQ(mask->GetHeight(), 5);
  EXPECT_EQ(offset, (IPoint{8, 18}));
  {
    CImNav8 nav(mask);
    // The painted cell sits at 2, 2, one margin in from the corner, and carries its alpha 0x80
    // over unchanged. The margin around it stays 0.
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(nav.Row(y)[x], x == 2 && y == 2 ? 0x80 : 0) << x << "," << y;
  }
  // The mask is handed over to the caller, who has to delete it.
  delete mask;
}

// All cases resize to 200 x 100. The scaled offset of -50 is minus half the growth from 100 to
// 200, and -100 is minus half the growth from 0 to 200. An old width of 0 gives no ratio to scale
// by, so the factor stays 1.
TEST(PaperResize, ShiftsOrScalesTheGrain) {
  const struct {
    const char* what;
    uint32_t mode;
    IPoint oldSize;
    FPoint offset;
    float factor;
  } cases[] = {
      {"shifted", 0, {100, 100}, {0.0f, 0.0f}, 1.0f},
      {"scaled", 1, {100, 100}, {-50.0f, 0.0f}, 1.5f},
      {"no old size", 1, {0, 100}, {-100.0f, 0.0f}, 1.0f},
  };
  for (const auto& c : cases) {
    CLayer layer;
    CellResizeRequest request;
    request.width = 200;
    request.height = 100;
    request.mode = c.mode;
    request.offset = {50, 0};
    layer.AdjustPaperForResize(request, c.oldSize);
    EXPECT_EQ(layer.GetPaperOffset(), c.offset) << c.what;
    EXPECT_NEAR(SliderToScale(layer.GetPaperScale()), c.factor, 1e-5f) << c.what;
  }
}

// Sets the thumbnail size before a test body creates its layers and returns it to 0 x 0
// afterwards, so tests outside this fixture do not inherit it. A test may choose another size, as
// the mask test does.
class ThumbnailTest : public ::testing::Test {
 protected:
  ThumbnailTest() { CLayer::SetThumbnailSize({64, 64}); }
  ~ThumbnailTest() override { CLayer::SetThumbnailSize({0, 0}); }

  // The rectangle of thumbnail pixels that are not checkerboard.
  static IRect PaintedRect(CImage& thumb) {
    CImNav nav(&thumb);
    // The rectangle starts inside out, with left and top at the far edges and right and bottom at
    // 0, so the first painted pixel sets all four sides. If none is painted it is returned inside
    // out.
    IRect r{thumb.GetWidth(), thumb.GetHeight(), 0, 0};
    for (int32_t y = 0; y < thumb.GetHeight(); ++y)
      for (int32_t x = 0; x < thumb.GetWidth(); ++x) {
        const uint32_t p = nav.Row(y)[x];
        // These are the two checkerboard colours. Paint that came out as exactly one of them would
        // be taken for background, so tests use colours far from both.
        if (p == 0xFFE0E0E0u || p == 0xFFF0F0F0u) continue;
        r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
             std::max(r.bottom, y + 1)};
      }
    return r;
  }
};

TEST_F(ThumbnailTest, RebuildFitsTheLayerIntoTheThumbnail) {
  const struct {
    IPoint size;
    IRect placed;
  } cases[] = {{{100, 50}, {0, 16, 64, 48}}, {{40, 20}, {12, 22, 52, 42}}};
  // The 100 x 50 layer shrinks to 64 x 32 and is centred, starting at (64 - 32) / 2 = 16. The 40 x
  // 20 layer already fits and is not enlarged; it starts at (64 - 40) / 2 = 12 and (64 - 20) / 2 =
  // 22.
  for (const auto& c : cases) {
    CLayer layer;
    ASSERT_EQ(layer.SetSize(c.size.x, c.size.y), kStatusOk);
    PaintRect(&layer, {0, 0, c.size.x, c.size.y}, PaintCell{0xFF000080u, 0, 0, 0});
    // Set by hand so that the check below can see the rebuild clear it.
    layer.SetFresh(1);
    ASSERT_EQ(layer.RebuildThumbnail(), kStatusOk);
    EXPECT_EQ(PaintedRect(layer.Thumbnail()), c.placed) << c.size.x;
    EXPECT_EQ(layer.GetFresh(), 0u);
    CImNav nav(&layer.Thumbnail());
    // In both cases row 0 lies above the placed layer, so these two pixels show the bare
    // checkerboard changing colour within its first five columns.
    EXPECT_EQ(nav.Row(0)[0], 0xFFE0E0E0u);
    EXPECT_EQ(nav.Row(0)[4], 0xFFF0F0F0u);
  }
}

TEST_F(ThumbnailTest, AMaskMixesInTheSecondLayer) {
  // A thumbnail of the layer's own size samples each cell as it is.
  CLayer::SetThumbnailSize({8, 8});
  CLayer layer, other;
  ASSERT_EQ(layer.SetSize(8, 8), kStatusOk);
  ASSERT_EQ(other.SetSize(8, 8), kStatusOk);
  PaintRect(&layer, {0, 0, 8, 8}, PaintCell{0xFFFF0000u, 0, 0, 0});
  PaintRect(&other, {0, 0, 8, 8}, PaintCell{0xFF0000FFu, 0, 0, 0});
  // The lower half of the second layer gets the first layer's red, so there a pixel is red
  // whichever layer the mask picks.
  PaintRect(&other, {0, 4, 8, 8}, PaintCell{0xFFFF0000u, 0, 0, 0});
  CImage16 mask(8, 8);
  {
    CImNav16 nav(&mask);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) nav.Row(y)[x] = x < 4 ? 0x0000 : 0xFFFF;
  }
  ASSERT_EQ(layer.RenderThumbnail({0, 0, 8, 8}, LayerSizeOf(layer), &mask, &other), kStatusOk);
  // This navigator is used again after the second render, so it relies on the thumbnail being
  // drawn again in the same image.
  CImNav nav(&layer.Thumbnail());
  EXPECT_EQ(nav.Row(1)[1], 0xFFFF0000u);  // unselected: this layer
  EXPECT_EQ(nav.Row(1)[6], 0xFF0000FFu);  // selected: the other layer
  EXPECT_EQ(nav.Row(6)[6], 0xFFFF0000u);  // the same colour either way
  // Without the second layer the mask is not used.
  ASSERT_EQ(layer.RenderThumbnail({0, 0, 8, 8}, LayerSizeOf(layer), &mask, nullptr), kStatusOk);
  EXPECT_EQ(nav.Row(1)[6], 0xFFFF0000u);
}

// A thumbnail much smaller than its layer averages boxes of cells; tiles without paint are
// skipped whole. The mask path (a zero mask over an empty second layer) reads every cell one by
// one and must give the same pixels.
TEST_F(ThumbnailTest, BoxesOverMissingTilesAverageAsCellByCell) {
  CLayer::SetThumbnailSize({64, 64});
  CLayer layer, empty;
  ASSERT_EQ(layer.SetSize(600, 300), kStatusOk);
  ASSERT_EQ(empty.SetSize(600, 300), kStatusOk);
  // Three kinds of paint are needed: a half transparent block, an opaque strip that crosses its
  // lower edge, and a faint patch in the far corner. Between them they leave wide areas with no
  // paint at all.
  PaintRect(&layer, {120, 40, 300, 140}, PaintCell{0x80FF2000u, 0, 0, 0});
  PaintRect(&layer, {250, 100, 260, 290}, PaintCell{0xFF0030C0u, 0, 0, 0});
  PaintRect(&layer, {590, 0, 600, 10}, PaintCell{0x20FFFFFFu, 0, 0, 0});
  CImage16 mask(600, 300);
  {
    CImNav16 nav(&mask);
    for (int32_t y = 0; y < 300; ++y)
      for (int32_t x = 0; x < 600; ++x) nav.Row(y)[x] = 0;
  }
  // The lambda returns a value, so it uses EXPECT; ASSERT only works in a function that returns
  // void.
  const auto pixels = [&](CImage16* m, CLayer* other) {
    EXPECT_EQ(layer.RenderThumbnail({0, 0, 64, 64}, LayerSizeOf(layer), m, other), kStatusOk);
    std::vector<uint32_t> out;
    CImNav nav(&layer.Thumbnail());
    for (int32_t y = 0; y < 64; ++y) out.insert(out.end(), nav.Row(y), nav.Row(y) + 64);
    return out;
  };
  ASSERT_EQ(layer.RebuildThumbnail(), kStatusOk);
  const std::vector<uint32_t> fast = pixels(nullptr, nullptr);
  EXPECT_EQ(fast, pixels(&mask, &empty));
  int painted = 0;
  // Guards against two thumbnails that agree because both are blank. Each pixel spans 600 / 64 =
  // 9.375 cells, so the 180 x 100 block alone covers about 19 x 10 pixels, well over 100.
  for (uint32_t p : fast) painted += p != 0xFFE0E0E0u && p != 0xFFF0F0F0u ? 1 : 0;
  EXPECT_GT(painted, 100);
}

// Notes each request and does not pass it on to the base class. Both lists grow together, so entry
// i of one belongs to entry i of the other.
class RecordingImWidget : public CImWidget {
 public:
  void InvalidateRect(const IRect& local, uint32_t update) override {
    invalidated.push_back(local);
    updates.push_back(update);
  }
  std::vector<IRect> invalidated;
  std::vector<uint32_t> updates;
};

TEST_F(ThumbnailTest, UpdateRefreshesOnlyTheChangedPartOfTheWidget) {
  CLayer layer;
  ASSERT_EQ(layer.SetSize(128, 128), kStatusOk);
  RecordingImWidget widget;
  ASSERT_EQ(widget.SetColour(0xFF000000u, 0), kStatusOk);
  ASSERT_EQ(widget.SetSize(32, 32, 0), kStatusOk);
  ASSERT_NE(widget.GetImage(), nullptr);
  // Colouring and sizing the widget may already have asked for a redraw, so the lists are emptied
  // to count only what the thumbnail update asks for.
  widget.invalidated.clear();
  widget.updates.clear();
  ThumbnailRequest request;
  request.widget = &widget;
  request.render = 1;
  request.fullRefresh = 1;
  // A full refresh covers the whole widget in one request and empties the changed rectangle, which
  // the second half of the test depends on.
  ASSERT_EQ(layer.UpdateThumbnail(&request, LayerSizeOf(layer)), kStatusOk);
  ASSERT_EQ(widget.invalidated.size(), 1u);
  EXPECT_EQ(widget.invalidated[0], (IRect{0, 0, 32, 32}));
  EXPECT_EQ(widget.updates[0], 1u);
  EXPECT_EQ(layer.GetChangedRect(), (IRect{0, 0, 0, 0}));

  PaintRect(&layer, {64, 64, 128, 128}, PaintCell{0xFFFF0000u, 0, 0, 0});
  layer.NoteChangedRect({64, 64, 128, 128});
  EXPECT_EQ(layer.GetChangedRect(), (IRect{64, 64, 128, 128}));
  request.fullRefresh = 0;
  request.render = 0;
  ASSERT_EQ(layer.UpdateThumbnail(&request, LayerSizeOf(layer)), kStatusOk);
  ASSERT_EQ(widget.invalidated.size(), 2u);
  // The widget is a quarter of the layer's size, so 64 to 128 maps to 16 to 32. One more pixel is
  // taken at the left and top, giving 15; the far sides stop at the widget's edge, 32.
  EXPECT_EQ(widget.invalidated[1], (IRect{15, 15, 32, 32}));
  CImNav shown(widget.GetImage());
  // The top byte is masked off so that only the colour is compared. Pixel 30, 30 lies inside the
  // painted quarter and pixel 2, 2 outside it.
  EXPECT_EQ(shown.Row(30)[30] & 0x00FFFFFFu, 0xFF0000u);
  EXPECT_NE(shown.Row(2)[2] & 0x00FFFFFFu, 0xFF0000u);
  // After an update a new rectangle is taken as it is.
  layer.NoteChangedRect({1, 2, 3, 4});
  EXPECT_EQ(layer.GetChangedRect(), (IRect{1, 2, 3, 4}));
  // A second rectangle is merged with the pending one: left 1 and bottom 4 come from the first,
  // top 0 and right 12 from the second.
  layer.NoteChangedRect({10, 0, 12, 3});
  EXPECT_EQ(layer.GetChangedRect(), (IRect{1, 0, 12, 4}));
}

TEST(PaintLayerOps, SettingASizeDropsThePaintEvenAtTheSameSize) {
  CLayer layer;
  ASSERT_EQ(layer.SetSize(20, 10), kStatusOk);
  PaintRect(&layer, {1, 1, 3, 3}, PaintCell{0xFF000000u, 0, 0, 0});
  ASSERT_EQ(layer.SetSize(20, 10), kStatusOk);
  EXPECT_TRUE(layer.IsEmpty());
  PaintRect(&layer, {1, 1, 3, 3}, PaintCell{0xFF000000u, 0, 0, 0});
  ASSERT_EQ(layer.SetSize(30, 10), kStatusOk);
  EXPECT_TRUE(layer.IsEmpty());
  EXPECT_EQ(layer.GetSize(), (IPoint{30, 10}));
  // A negative width is refused before anything changes, so the size set last is still in force.
  EXPECT_EQ(layer.SetSize(-1, 10), kStatusBadParameter);
  EXPECT_EQ(layer.GetSize(), (IPoint{30, 10}));
}

TEST(PaintLayerOps, TransformStartsOnlyOnPaintAndCopyNeedsOneType) {
  CLayer layer;
  ASSERT_EQ(layer.SetSize(20, 10), kStatusOk);
  PaintRect(&layer, {5, 5, 6, 6}, PaintCell{0xFF000000u, 0, 0, 0});
  EXPECT_EQ(layer.BeginTransformAt({2.0f, 2.0f}), kStatusHandled);
  EXPECT_EQ(layer.BeginTransformAt({-1.0f, 2.0f}), kStatusHandled);
  EXPECT_EQ(layer.BeginTransformAt({25.0f, 2.0f}), kStatusHandled);
  // The point is rounded to the nearest cell: 5.4, 4.6 becomes 5, 5, the one painted cell. Cutting
  // off the fraction would give 5, 4, which is empty.
  EXPECT_EQ(layer.BeginTransformAt({5.4f, 4.6f}), kStatusOk);

  // A group marker and a text layer each differ in type from the paint layer. The copy is refused
  // in both directions, and the target keeps its size.
  CLayerBase marker;
  marker.SetType(kLayerGroupOpen);
  CLayer text;
  text.SetType(kLayerText);
  EXPECT_EQ(layer.CopyFrom(&marker), kStatusBadParameter);
  EXPECT_EQ(layer.CopyFrom(&text), kStatusBadParameter);
  EXPECT_EQ(marker.CopyFrom(&layer), kStatusBadParameter);
  EXPECT_EQ(layer.GetWidth(), 20);
}

TEST(PaintLayerOps, CopyTakesCellsPaperAndSettingsEvenUnderTheOthersLock) {
  CLayer source;
  ASSERT_EQ(source.SetSize(30, 20), kStatusOk);
  PaintRect(&source, {1, 1, 4, 4}, PaintCell{0xFF112233u, 7, 0x41, 3});
  CImage8 grain(4, 4);
  FillStripes(&grain, 10, 20);
  ASSERT_EQ(source.SetPaperImage(&grain), kStatusOk);
  source.SetPaperDepth(-0.25f);
  source.SetOpacity(0.5f);
  // The lock that counts is the target's. A fully locked source can still be read, and the lock is
  // then copied along with the other settings.
  source.SetLockAll(1);
  ASSERT_EQ(source.SetName(gCString(u"Source")), kStatusOk);
  CLayer copy;
  ASSERT_EQ(copy.CopyFrom(&source), kStatusOk);
  EXPECT_EQ(AllCells(copy), AllCells(source));
  ASSERT_NE(copy.GetPaperImage(), nullptr);
  // The copy gets a separate image with a separate id, so the two layers do not share one grain.
  EXPECT_NE(copy.GetPaperImage(), source.GetPaperImage());
  EXPECT_NE(copy.GetPaperImageId(), source.GetPaperImageId());
  EXPECT_EQ(copy.GetPaperDepth(), -0.25f);
  EXPECT_EQ(copy.GetOpacity(), 0.5f);
  EXPECT_EQ(copy.GetLockAll(), 1u);
  // The name is the one setting checked here that does not follow the copy.
  EXPECT_TRUE(copy.GetName().IsEmpty());
}

// Each case sets one lock and runs one operation that this lock forbids. The refusal asks the UI
// target once, and the target's answer becomes the result of the call.
TEST(PaintLayerOps, LockedLayersRefuseAndStayAsTheyWere) {
  RecordingTarget ui;
  ui.answer = 0;
  FakeLayerEngine engine;
  ScopedLayerEngine engineScope(&engine);
  ScopedTargets targets(&ui, nullptr);
  CLayer other;
  // The other layer is 4 x 4 and the locked one 8 x 8, so a copy that went through would change
  // even the number of cells.
  ASSERT_EQ(other.SetSize(4, 4), kStatusOk);
  CImage8 grain(4, 4);
  FillStripes(&grain, 1, 2);
  const struct {
    const char* what;
    uint32_t paint, position, all;
    std::function<gCStatus(CLayer&)> run;
  } cases[] = {
      {"clear", 1, 0, 0, [](CLayer& l) { return l.Clear(); }},
      {"dry", 0, 0, 1, [](CLayer& l) { return l.DryPaint(); }},
      {"wet", 1, 0, 0, [](CLayer& l) { return l.WetPaint(); }},
      {"depth", 1, 0, 0, [](CLayer& l) { return l.ApplyPaintDepth(60); }},
      {"copy", 1, 0, 0, [&other](CLayer& l) { return l.CopyFrom(&other); }},
      {"paper settings", 0, 0, 1,
       [](CLayer& l) {
         PaperSettings paper;
         paper.depth = 0.9f;
         return l.AccessPaperSettings(&paper, 1);
       }},
      {"transform", 0, 1, 0,
       [](CLayer& l) {
         CellTransform t;
         t.offsetX = 3.0f;
         return l.Transform(t, l.GetSize(), 1);
       }},
      {"paper image", 0, 0, 1, [&grain](CLayer& l) { return l.SetPaperImage(&grain); }},
  };
  for (const auto& c : cases) {
    CLayer layer;
    ASSERT_EQ(layer.SetSize(8, 8), kStatusOk);
    PaintRect(&layer, {2, 2, 5, 5}, PaintCell{0xFF00FF00u, 40, 0x40, 0});
    layer.SetPaintLocked(c.paint);
    layer.SetPositionLocked(c.position);
    layer.SetLockAll(c.all);
    const std::vector<PaintCell> before = AllCells(layer);
    ui.messages.clear();
    // The answer is set only after the layer is ready, to a value no ordinary success would
    // return, so a match shows it came from the UI target.
    ui.answer = 0xFF0010CF;
    EXPECT_EQ(c.run(layer), static_cast<gCStatus>(0xFF0010CFu)) << c.what;
    ASSERT_EQ(ui.messages.size(), 1u) << c.what;
    EXPECT_EQ(ui.messages[0], kMsgLayerLocked) << c.what;
    EXPECT_EQ(AllCells(layer), before) << c.what;
    // 0.5 and no image are what a new layer starts with, so this catches paper settings written in
    // spite of the lock.
    EXPECT_EQ(layer.GetPaperDepth(), 0.5f) << c.what;
    EXPECT_EQ(layer.GetPaperImage(), nullptr) << c.what;
  }
}

TEST(PaintLayerOps, DryWetTransformAndConvert) {
  FakeLayerEngine engine;
  ScopedLayerEngine engineScope(&engine);
  CLayer layer;
  ASSERT_EQ(layer.SetSize(10, 10), kStatusOk);
  PaintRect(&layer, {0, 0, 2, 1}, PaintCell{0xFF0000FFu, 5, 0x40, 0});
  ASSERT_EQ(layer.WetPaint(), kStatusOk);
  // Wetting turns surface 0x40 into 0x41 and drying turns it back. Blank cells must stay at 0 and
  // not become wet.
  EXPECT_EQ(CellAt(layer, 1, 0).surface, 0x41);
  EXPECT_EQ(CellAt(layer, 5, 5).surface, 0);
  ASSERT_EQ(layer.DryPaint(), kStatusOk);
  EXPECT_EQ(CellAt(layer, 1, 0).surface, 0x40);

  // Without a canvas a transform does nothing; with one the paint moves.
  CellTransform move;
  move.offsetX = 4.0f;
  engine.hasCanvas = false;
  ASSERT_EQ(layer.Transform(move, layer.GetSize(), 1), kStatusOk);
  EXPECT_EQ(CellAt(layer, 0, 0).colour, 0xFF0000FFu);
  engine.hasCanvas = true;
  ASSERT_EQ(layer.Transform(move, layer.GetSize(), 1), kStatusOk);
  // Only the alpha of the old place is checked, since a cell counts as cleared once it is
  // transparent.
  EXPECT_EQ(CellAt(layer, 0, 0).colour >> 24, 0u);
  EXPECT_EQ(CellAt(layer, 4, 0).colour, 0xFF0000FFu);
  EXPECT_EQ(layer.GetChangedRect(), (IRect{0, 0, 10, 10}));

  // A text layer becomes paint: the target takes the cells, the name and the paper.
  CLayer text;
  text.SetType(kLayerText);
  ASSERT_EQ(text.SetSize(10, 10), kStatusOk);
  ASSERT_EQ(text.SetName(gCString(u"Title")), kStatusOk);
  PaintRect(&text, {3, 3, 4, 4}, PaintCell{0xFFABCDEFu, 0, 0, 0});
  CImage8 grain(2, 2);
  FillStripes(&grain, 5, 6);
  ASSERT_EQ(text.SetPaperImage(&grain), kStatusOk);
  text.SetVisible(0);
  CLayer paint;
  // Converting moves and does not copy: afterwards the text layer has neither cells nor paper, and
  // the new layer also takes over its hidden state.
  ASSERT_EQ(text.ConvertInto(&paint), kStatusOk);
  EXPECT_TRUE(paint.GetName() == u"Title");
  EXPECT_EQ(CellAt(paint, 3, 3).colour, 0xFFABCDEFu);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_NE(paint.GetPaperImage(), nullptr);
  EXPECT_EQ(text.GetPaperImage(), nullptr);
  EXPECT_EQ(paint.GetVisible(), 0u);
  EXPECT_FALSE(paint.IsResident());
}

TEST(PaintLayerOps, PaperSettingsAccessAndTheEndOfATransformOnDeletion) {
  FakeLayerEngine engine;
  ScopedLayerEngine engineScope(&engine);
  RecordingTarget backbone;
  ScopedTargets targets(nullptr, &backbone);
  // Allocated by hand because the test has to choose the moment of deletion, while the engine and
  // the targets are still installed.
  auto* layer = new CLayer;
  CImage8 grain(4, 4);
  FillStripes(&grain, 1, 2);
  PaperSettings paper;
  paper.scale = 0.75f;
  paper.depth = -0.5f;
  paper.grainImage = const_cast<CImage8*>(&grain);
  EXPECT_EQ(layer->HandleMessage(kMsgPaperSettings, 0, reinterpret_cast<uintptr_t>(&paper), 1), 0);
  EXPECT_EQ(backbone.messages, std::vector<uint32_t>{kMsgRenderCanvas});
  PaperSettings read;
  // Both fields start with other values to prove that reading overwrites them with 0 and does not
  // leave the caller's.
  read.colour = 7;
  read.shine = 0.9f;
  ASSERT_EQ(layer->AccessPaperSettings(&read, 0), kStatusOk);
  EXPECT_EQ(read.scale, 0.75f);
  EXPECT_EQ(read.depth, -0.5f);
  // Reading hands out the layer's own image, so the caller must not delete it or keep it beyond
  // the layer.
  EXPECT_EQ(read.grainImage, layer->GetPaperImage());
  EXPECT_NE(read.grainImage, &grain);
  EXPECT_EQ(read.colour, 0u);
  EXPECT_EQ(read.shine, 0.0f);
  EXPECT_EQ(layer->AccessPaperSettings(nullptr, 1), kStatusOk);
  EXPECT_EQ(layer->HandleMessage(0xFF001007, 0, 0, 0), 0);
  delete layer;
  ASSERT_EQ(engine.ended.size(), 1u);
  // The layer is already gone here; its address is compared but never followed.
  EXPECT_EQ(engine.ended[0], layer);
}

}  // namespace
