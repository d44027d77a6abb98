/*
 * Moves a small selection by offsets given in view pixels and compares the mask with a model
 * shifted in canvas pixels. Block gives the starting upper bytes, Moved gives the same fixture
 * shifted and cut at the canvas edges, and ExpectMoved compares the two together with the stencil
 * bytes. The last argument of OffsetSelection is 1 for a nudge, which may join the record before
 * it, and 0 for a move, which gets its own. The tests that tell these apart run on a manual clock,
 * because joining depends on the time between nudges.
 */
#include <gtest/gtest.h>

#include "SelectionTestSupport.h"
#include "content/stickers/selection/SelectionOffset.h"
#include "platform/Clock.h"

namespace seltest {
namespace {

// m of a 14 x 12 fixture: a 4 x 3 block selected, one pixel half selected beside it.
uint8_t Block(int32_t x, int32_t y) {
  if (x >= 5 && x < 9 && y >= 4 && y < 7) return 0;
  // A partial value beside the block shows that a whole-pixel move carries m over unchanged.
  if (x == 9 && y == 5) return 155;
  return 255;
}

// The fixture moved by whole canvas pixels: what leaves is lost, what is uncovered unselected.
uint8_t Moved(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  // Looks back from the target to its source: after a move by (3, 0), pixel (8, 4) takes the
  // fixture's (5, 4), which is 0.
  const int32_t sx = x - dx, sy = y - dy;
  if (sx < 0 || sy < 0 || sx >= 14 || sy >= 12) return 255;
  return Block(sx, sy);
}

// Needs a 14 x 12 painting filled with Block. dx and dy are the whole distance since that fill,
// not the last step. A failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectMoved(Painting& p, int32_t dx, int32_t dy) {
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 14; ++x) {
      ASSERT_EQ(p.At(x, y) >> 8, Moved(x, y, dx, dy)) << x << "," << y;
      ASSERT_EQ(p.At(x, y) & 255, Painting::Stencil(x, y)) << x << "," << y;
    }
}

TEST(SelectionOffset, WholePixelMovesInEveryDirectionAndViewTransform) {
  struct Case {
    const char* name;
    float zoom, turns;
    FPoint offset;   // view pixels
    int32_t dx, dy;  // canvas pixels
  };
  // Zoom divides the offset, and the view's turn is taken out of it: at zoom 2, (4, -6) becomes
  // (2, -3), and with a quarter turn added, (4, 0) becomes (0, -2).
  const Case cases[] = {
      {"right", 1.0f, 0.0f, {3.0f, 0.0f}, 3, 0},
      {"left", 1.0f, 0.0f, {-2.0f, 0.0f}, -2, 0},
      // Down and up rewrite rows in opposite orders; the wrong order reads rewritten rows.
      {"down", 1.0f, 0.0f, {0.0f, 2.0f}, 0, 2},
      {"up", 1.0f, 0.0f, {0.0f, -3.0f}, 0, -3},
      {"diagonal", 1.0f, 0.0f, {-1.0f, 1.0f}, -1, 1},
      {"rounded halves away from zero", 1.0f, 0.0f, {1.5f, -2.5f}, 2, -3},
      {"zoomed", 2.0f, 0.0f, {4.0f, -6.0f}, 2, -3},
      // A quarter turn: the view's right is the canvas's up.
      {"turned", 2.0f, 0.25f, {4.0f, 0.0f}, 0, -2},
      {"turned back", 1.0f, 0.75f, {0.0f, 3.0f}, -3, 0},
      {"off the canvas", 1.0f, 0.0f, {0.0f, 40.0f}, 0, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Painting p(14, 12);
    p.Place(c.zoom, c.turns, IPoint{2, 2});
    p.FillUpper(Block);
    p.canvas.SetSelectionOn(1);
    ASSERT_EQ(OffsetSelection(&p.canvas, c.offset, 0), kStatusOk);
    ExpectMoved(p, c.dx, c.dy);
    EXPECT_EQ(p.canvas.GetSelectionOn(), 1u) << "protection is left, even all of it";
    // The mask itself has moved by now, and a drag offset left over would shift the drawn outline
    // a second time.
    EXPECT_EQ(GetSelectionDisplayState().dragOffset, (IPoint{0, 0}));
  }
}

TEST(SelectionOffset, FractionalMovesSampleBetweenPixels) {
  Painting p(14, 12);
  p.engine.snapAnswer = 0;  // the engine lets moves stay fractional
  p.FillUpper(Block);
  p.canvas.SetSelectionOn(1);
  ASSERT_EQ(OffsetSelection(&p.canvas, FPoint{0.5f, -0.5f}, 0), kStatusOk);
  // The inside stays selected; the edges go half way; far pixels stay unselected.
  EXPECT_EQ(p.At(6, 4) >> 8, 0);
  // Pixel (7, 5) samples around (6.5, 5.5), and the four source pixels there are all 0.
  EXPECT_EQ(p.At(7, 5) >> 8, 0);
  // Each of these takes half its weight from selected and half from unselected pixels, about 127.
  // The range leaves room for rounding.
  for (const IPoint edge : {IPoint{5, 5}, IPoint{8, 6}}) {
    const int32_t m = p.At(edge.x, edge.y) >> 8;
    EXPECT_GT(m, 100) << edge.x << "," << edge.y;
    EXPECT_LT(m, 155) << edge.x << "," << edge.y;
  }
  EXPECT_EQ(p.At(1, 1) >> 8, 255);
  EXPECT_EQ(p.At(12, 10) >> 8, 255);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 14; ++x) ASSERT_EQ(p.At(x, y) & 255, Painting::Stencil(x, y));
}

TEST(SelectionOffset, NothingMovesOrIsRecordedForNoOffsetOrNoSelection) {
  Painting p(14, 12);
  p.FillUpper(Block);
  p.canvas.SetSelectionOn(1);
  const auto before = p.Values();
  // The two reasons to do nothing are tried apart: no offset with an active selection, then a real
  // offset with the flag off.
  ASSERT_EQ(OffsetSelection(&p.canvas, FPoint{0.0f, 0.0f}, 0), kStatusOk);
  p.canvas.SetSelectionOn(0);
  ASSERT_EQ(OffsetSelection(&p.canvas, FPoint{3.0f, 1.0f}, 1), kStatusOk);
  EXPECT_EQ(p.Values(), before);
  EXPECT_EQ(p.journal.GetEndOffset(), 0);
}

TEST(SelectionOffset, NudgesWithinThreeSecondsShareOneRecord) {
  // The clock counts microseconds. The nudges come at 5, 6 and 7.5 s, so the third is still within
  // three seconds of the first, and the fourth comes at 11 s.
  plat::SetManualClock(true, 5000000);
  {
    // The inner block destroys the painting before the manual clock is turned off.
    Painting p(14, 12);
    p.FillUpper(Block);
    p.canvas.SetSelectionOn(1);
    const auto start = p.Values();
    ASSERT_EQ(OffsetSelection(&p.canvas, FPoint{1.0f, 0.0f}, 1), kStatusOk);
    EXPECT_EQ(p.journal.GetHeader().type, kUndoSelectionMaskAlt);
    const int64_t one = p.journal.GetEndOffset();
    plat::AdvanceManualClock(1000000);
    ASSERT_EQ(OffsetSelection(&p.canvas, FPoint{1.0f, 0.0f}, 1), kStatusOk);
    plat::AdvanceManualClock(1500000);
    ASSERT_EQ(OffsetSelection(&p.canvas, FPoint{0.0f, 1.0f}, 1), kStatusOk);
    EXPECT_EQ(p.journal.GetEndOffset(), one) << "joined the first record";
    ExpectMoved(p, 2, 1);
    const auto threeNudges = p.Values();
    plat::AdvanceManualClock(3500000);
    ASSERT_EQ(OffsetSelection(&p.canvas, FPoint{-1.0f, 0.0f}, 1), kStatusOk);
    EXPECT_GT(p.journal.GetEndOffset(), one) << "a new record after 3.5 s";
    const auto fourNudges = p.Values();
    // The first undo takes back the fourth nudge alone, the second the three that share a record.
    p.journal.Step(1);
    EXPECT_EQ(p.Values(), threeNudges);
    p.journal.Step(1);
    EXPECT_EQ(p.Values(), start);
    // A nudge record keeps the selection's flag, not the current layer's index (0 here).
    EXPECT_EQ(p.canvas.GetSelectionOn(), 1u);
    EXPECT_EQ(p.journal.CanUndo(), 0u);
    p.journal.Step(0);
    p.journal.Step(0);
    EXPECT_EQ(p.Values(), fourNudges);
  }
  plat::SetManualClock(false);
}

TEST(SelectionOffset, AMoveIsItsOwnRecordEvenRightAfterANudge) {
  plat::SetManualClock(true, 5000000);
  {
    Painting p(14, 12);
    p.FillUpper(Block);
    p.canvas.SetSelectionOn(1);
    ASSERT_EQ(OffsetSelection(&p.canvas, FPoint{1.0f, 0.0f}, 1), kStatusOk);
    const int64_t one = p.journal.GetEndOffset();
    // The clock has not moved since the nudge, so only the last argument keeps this move out of
    // the nudge's record.
    ASSERT_EQ(OffsetSelection(&p.canvas, FPoint{1.0f, 0.0f}, 0), kStatusOk);
    EXPECT_EQ(p.journal.GetHeader().type, kUndoSelectionMask);
    EXPECT_GT(p.journal.GetEndOffset(), one);
    // A nudge after a type-25 record starts its own.
    const int64_t two = p.journal.GetEndOffset();
    // Still at the same clock time, so it is the kind of the record before it that makes this
    // nudge start a new one.
    ASSERT_EQ(OffsetSelection(&p.canvas, FPoint{1.0f, 0.0f}, 1), kStatusOk);
    EXPECT_GT(p.journal.GetEndOffset(), two);
  }
  plat::SetManualClock(false);
}

}  // namespace
}  // namespace seltest
