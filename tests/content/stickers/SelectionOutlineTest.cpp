#include <gtest/gtest.h>

#include <vector>

#include "SelectionTestSupport.h"
#include "content/stickers/selection/SelectionMask.h"
#include "content/stickers/selection/SelectionOutline.h"
#include "content/stickers/selection/SelectionOverlay.h"
#include "content/stickers/selection/SelectionState.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "platform/Clock.h"

namespace seltest {
namespace {

constexpr uint32_t kSelectionHidden = 0xFF0010C9;

// m of a 20 x 12 fixture: a 6 x 5 block fully selected, a one-pixel line half selected, a pixel
// at the 128 threshold (in the box, not in the outline) and one at 127 (in both), the rest 255.
uint8_t OutlineFixture(int32_t x, int32_t y) {
  if (x >= 3 && x < 9 && y >= 2 && y < 7) return 0;
  if (y == 9 && x >= 2 && x < 13) return 100;
  if (x == 15 && y == 1) return 128;
  if (x == 17 && y == 10) return 127;
  return 255;
}

// The outline as the rule reads, per view pixel, at zoom 1 unturned with the canvas at
// `corner`: a bit where m < 128 unless its eight neighbours all have one too.
std::vector<bool> ModelBits(int32_t viewW, int32_t viewH, IPoint corner) {
  auto inside = [&](int32_t x, int32_t y) {
    const int32_t cx = x - corner.x, cy = y - corner.y;
    return cx >= 0 && cy >= 0 && cx < 20 && cy < 12 && x >= 0 && y >= 0 && x < viewW && y < viewH &&
           OutlineFixture(cx, cy) < 128;
  };
  std::vector<bool> bits(static_cast<size_t>(viewW * viewH));
  for (int32_t y = 0; y < viewH; ++y)
    for (int32_t x = 0; x < viewW; ++x) {
      if (!inside(x, y)) continue;
      bool all = true;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) all = all && inside(x + dx, y + dy);
      bits[static_cast<size_t>(y * viewW + x)] = !all;
    }
  return bits;
}

TEST(SelectionOutline, BitsAndRectangleFollowTheThresholdsAndThinning) {
  // A view 70 wide takes three words a row, so the last word is partly outside the view.
  Painting p(20, 12, 70, 30);
  const IPoint corner{27, 6};  // the block (view x 30 to 35) spans the first two words
  p.Place(1.0f, 0.0f, corner);
  p.FillUpper(OutlineFixture);
  p.canvas.SetSelectionOn(1);
  ASSERT_EQ(RedrawSelectionOutline(&p.canvas), kStatusOk);
  const SelectionOutlineState& state = GetSelectionOutlineState();
  ASSERT_EQ(state.WordsPerRow(), 3);
  EXPECT_EQ(state.outlineValid, 1u);
  // Every m != 255: the block, the line, both threshold pixels.
  EXPECT_EQ(state.outlineRect, (IRect{corner.x + 2, corner.y + 1, corner.x + 18, corner.y + 11}));
  const auto model = ModelBits(70, 30, corner);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 70; ++x)
      ASSERT_EQ(state.Bit(x, y), model[static_cast<size_t>(y * 70 + x)]) << x << "," << y;
  // Spot checks of the model itself: the block's inside is thinned, the line keeps every bit.
  EXPECT_FALSE(state.Bit(corner.x + 5, corner.y + 4));
  EXPECT_TRUE(state.Bit(corner.x + 3, corner.y + 4));
  EXPECT_TRUE(state.Bit(corner.x + 7, corner.y + 9));
  EXPECT_FALSE(state.Bit(corner.x + 15, corner.y + 1)) << "m 128 is outside the outline";
  EXPECT_TRUE(state.Bit(corner.x + 17, corner.y + 10)) << "m 127 is inside";
  // Word layout: view pixel x in bit x mod 32 of word x / 32; the block's top row is all edge.
  const uint32_t* top = &state.bits[static_cast<size_t>(corner.y + 2) * 3];
  EXPECT_EQ(top[0] >> 30, 3u);
  EXPECT_EQ(top[1] & 0x3Fu, 0xFu);
  EXPECT_EQ(top[2], 0u);
  EXPECT_EQ(SelectionHiddenInView(), 0u);
  EXPECT_EQ(p.ui.Count(kSelectionHidden), 0u);
}

TEST(SelectionOutline, ASelectionOutOfSightIsHiddenAndAWrongBitmapIsRefused) {
  Painting p(20, 12, 64, 48);
  p.Place(1.0f, 0.0f, IPoint{200, 200});
  p.FillUpper(OutlineFixture);
  p.canvas.SetSelectionOn(1);
  ASSERT_EQ(RedrawSelectionOutline(&p.canvas), kStatusOk);
  EXPECT_EQ(SelectionHiddenInView(), 1u);
  EXPECT_EQ(p.ui.Count(kSelectionHidden), 1u);
  EXPECT_TRUE(RectHasNoArea(GetSelectionOutlineState().outlineRect));

  // Another canvas's view leaves the document view's outline alone.
  Painting scrap(10, 8, 30, 20);
  scrap.canvas.SetCanvasKind(kCanvasScrap);
  scrap.FillUpper([](int32_t, int32_t) -> uint8_t { return 0; });
  scrap.canvas.SetSelectionOn(1);
  const SelectionOutlineState before = GetSelectionOutlineState();
  ASSERT_EQ(RedrawSelectionOutline(&scrap.canvas), kStatusOk);
  EXPECT_EQ(GetSelectionOutlineState().width, before.width);
  EXPECT_EQ(GetSelectionOutlineState().bits, before.bits);

  SelectionOutlineState wrong;
  ASSERT_TRUE(wrong.Resize(64, 47));
  EXPECT_EQ(RenderSelectionOutline(&p.canvas, &p.view, &wrong), kStatusBadParameter);
  EXPECT_EQ(RenderSelectionOutline(&p.canvas, &p.view, nullptr), kStatusBadParameter);
  EXPECT_EQ(RenderSelectionOutline(nullptr, &p.view, &wrong), kStatusOk);
}

TEST(SelectionOutline, ATimedRefreshWaitsForTheLastRefreshsCost) {
  plat::SetManualClock(true, 1000000);  // 1000 ms
  {
    Painting p(20, 12, 64, 48);
    p.Place(1.0f, 0.0f, IPoint{4, 4});
    p.FillUpper(OutlineFixture);
    p.canvas.SetSelectionOn(1);
    ASSERT_EQ(RedrawSelectionOutline(&p.canvas), kStatusOk);
    SelectionDisplayState& shown = GetSelectionDisplayState();
    shown.outlineRefreshTime = 990;
    shown.outlineRefreshCost = 40;
    shown.antsPhase = 7;
    SelectionOutlineState* state = &GetSelectionOutlineState();
    ASSERT_EQ(UpdateSelectionOutline(&p.canvas, state, 1, 0), kStatusOk);
    EXPECT_EQ(shown.antsPhase, 7u) << "10 ms since the last, which took 40";
    ASSERT_EQ(UpdateSelectionOutline(&p.canvas, state, 0, 0), kStatusOk);
    EXPECT_EQ(shown.antsPhase, 1000u / 16) << "untimed runs at once";
    EXPECT_EQ(shown.outlineRefreshTime, 1000u);
    EXPECT_EQ(shown.outlineRefreshCost, 0u) << "the manual clock did not move";
    plat::AdvanceManualClock(64000);
    ASSERT_EQ(UpdateSelectionOutline(&p.canvas, state, 1, 0), kStatusOk);
    EXPECT_EQ(shown.antsPhase, 1064u / 16);
    // After the tint the whole view is repainted once and the interface told.
    shown.tintDrawn = 1;
    const size_t notices = p.ui.Count(kMsgLayersAboutToChange);
    ASSERT_EQ(UpdateSelectionOutline(&p.canvas, state, 1, 0), kStatusOk);
    EXPECT_EQ(shown.tintDrawn, 0u);
    EXPECT_EQ(p.ui.Count(kMsgLayersAboutToChange), notices + 1);
    // Nothing is refreshed while no selection is active.
    p.canvas.SetSelectionOn(0);
    plat::AdvanceManualClock(64000);
    ASSERT_EQ(UpdateSelectionOutline(&p.canvas, state, 0, 0), kStatusOk);
    EXPECT_EQ(shown.antsPhase, 1064u / 16);
  }
  plat::SetManualClock(false);
}

// A refresh invalidates, for each 100 x 100 block of the outline rectangle, the box of its
// outline bits, moved by the drag offset.
TEST(SelectionOutline, ARefreshInvalidatesTheBitsOfEachBlockShiftedByTheDrag) {
  Painting p(150, 60, 260, 100);
  p.Place(1.0f, 0.0f, IPoint{10, 20});
  // Two selected rectangles: one inside the first block, one across the first two.
  p.FillUpper([](int32_t x, int32_t y) -> uint8_t {
    if (x >= 5 && x < 15 && y >= 5 && y < 10) return 0;
    if (x >= 60 && x < 140 && y >= 30 && y < 40) return 0;
    return 255;
  });
  p.canvas.SetSelectionOn(1);
  ASSERT_EQ(RedrawSelectionOutline(&p.canvas), kStatusOk);
  const SelectionOutlineState& state = GetSelectionOutlineState();
  ASSERT_EQ(state.outlineRect, (IRect{15, 25, 150, 60}));
  GetSelectionDisplayState().dragOffset = IPoint{3, -2};
  p.view.rects.clear();
  ASSERT_EQ(UpdateSelectionOutline(&p.canvas, &GetSelectionOutlineState(), 0, 0), kStatusOk);
  // Blocks from (15, 25): x 15..115 and 115..150, one row of blocks.
  const std::vector<IRect> expected = {{18, 23, 118, 58}, {118, 48, 153, 58}};
  EXPECT_EQ(p.view.rects, expected);
  GetSelectionDisplayState().dragOffset = IPoint{0, 0};
}

// Blocks that start and end inside words, with outline bits on either side of each word edge
// and of each block edge: every invalidated box is the one the bits themselves give.
TEST(SelectionOutline, EachBlocksBoxHoldsItsBitsAndNoneOfItsNeighbours) {
  struct Case {
    int32_t left, top;  // the selected square's corner in the canvas, placed at (7, 3)
  };
  const Case cases[] = {{24, 0}, {25, 4}, {86, 10}, {88, 1}, {93, 17}, {0, 0}};
  for (const Case& c : cases) {
    Painting p(300, 140, 320, 150);
    p.Place(1.0f, 0.0f, IPoint{7, 3});
    // A square crossing the block edges at view x 107 and 207, and a lone pixel per row band.
    p.FillUpper([&](int32_t x, int32_t y) -> uint8_t {
      if (x >= c.left && x < c.left + 120 && y >= c.top && y < c.top + 110) return 0;
      if ((x == 24 || x == 25 || x == 56 || x == 199) && y == 120) return 0;
      return 255;
    });
    p.canvas.SetSelectionOn(1);
    ASSERT_EQ(RedrawSelectionOutline(&p.canvas), kStatusOk);
    const SelectionOutlineState& state = GetSelectionOutlineState();
    const IRect& r = state.outlineRect;
    std::vector<IRect> expected;
    for (int32_t top = r.top; top < r.bottom; top += 100)
      for (int32_t left = r.left; left < r.right; left += 100) {
        IRect box{0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
        for (int32_t y = top; y < std::min(r.bottom, top + 100); ++y)
          for (int32_t x = left; x < std::min(r.right, left + 100); ++x)
            if (state.Bit(x, y))
              box = IRect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                          y + 1};
        if (box.right >= 0) expected.push_back(box);
      }
    ASSERT_GE(expected.size(), 4u) << c.left;
    p.view.rects.clear();
    ASSERT_EQ(UpdateSelectionOutline(&p.canvas, &GetSelectionOutlineState(), 0, 0), kStatusOk);
    EXPECT_EQ(p.view.rects, expected) << "square at " << c.left << ", " << c.top;
  }
}

TEST(SelectionOutline, AntsColoursPulseAndMoveWithThePhase) {
  struct Case {
    uint32_t phase, dark, light;
  };
  const Case cases[] = {{0, 32, 160}, {64, 96, 224}, {32, 64, 192}, {96, 64, 192}, {128, 32, 160}};
  for (const Case& c : cases) {
    bool sawDark = false, sawLight = false;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const uint32_t colour = AntsColourAt(x, y, c.phase);
        ASSERT_TRUE(colour == (0xFF000000u | c.dark * 0x010101u) ||
                    colour == (0xFF000000u | c.light * 0x010101u))
            << c.phase << " " << x << "," << y << " " << std::hex << colour;
        sawDark = sawDark || (colour & 255u) == c.dark;
        sawLight = sawLight || (colour & 255u) == c.light;
      }
    EXPECT_TRUE(sawDark && sawLight) << c.phase;
  }
  // 512 steps are the same pulse as 0 with the stripes 128 pixels along.
  for (int32_t y = -5; y < 20; ++y)
    for (int32_t x = 0; x < 40; ++x)
      ASSERT_EQ(AntsColourAt(x, y, 512), AntsColourAt(x - 128, y, 0));
}

}  // namespace
}  // namespace seltest
