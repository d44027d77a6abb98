/*
 * Runs the selection commands on small paintings and compares the mask before and after, pixel by
 * pixel. A mask value has 16 bits: the upper byte m is 0 where selected and 255 where unselected,
 * and the lower byte holds stencil data that the commands must leave alone. A test fills the upper
 * bytes, sets the active flag, runs a command, then reads the mask, the flag, the journal and the
 * messages collected in engine.seen and ui.seen. Tests that go through canvas messages or redraw
 * the outline install the selection host first and remove it at the end.
 */
#include <gtest/gtest.h>

#include <functional>

#include "SelectionTestSupport.h"
#include "content/stickers/StickersHooks.h"
#include "content/stickers/selection/SelectionMask.h"
#include "content/stickers/selection/SelectionState.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/tools/base/ToolContentHooks.h"

namespace seltest {
namespace {

// A fixture mask of 20 x 12: m rising along the row, some 0 and some 255, over a stencil byte.
uint8_t FixtureUpper(int32_t x, int32_t y) {
  if (y < 2) return 0;
  if (y >= 10) return 255;
  // The sum wraps at 256, so the middle rows rise and then start again: in row 2, x = 15 gives 195
  // + 58 = 253 and x = 16 gives 266, stored as 10.
  return static_cast<uint8_t>((x * 13 + y * 29) & 255);
}

// Each row gets a fresh painting, and its expected bytes are computed from the m found before the
// command, so one function per row covers all 240 pixels.
TEST(SelectionMask, WholeMaskCommandsAsOneTable) {
  struct Case {
    const char* name;
    bool activeBefore;
    std::function<gCStatus(CCanvas*)> run;
    std::function<uint8_t(uint8_t)> upper;  // of the fixture's m
    uint32_t activeAfter;
    // True where the command must send the notice and leave an undo record. Deselecting with
    // nothing active must do neither.
    bool records;
  };
  const Case cases[] = {
      {"select all", false, SelectionSelectAll, [](uint8_t) -> uint8_t { return 0; }, 1, true},
      {"select all, active", true, SelectionSelectAll, [](uint8_t) -> uint8_t { return 0; }, 1,
       true},
      {"deselect", true, SelectionDeselectAll, [](uint8_t) -> uint8_t { return 0; }, 0, true},
      {"deselect, inactive", false, SelectionDeselectAll, [](uint8_t m) { return m; }, 0, false},
      {"invert", true, InvertSelection, [](uint8_t m) { return static_cast<uint8_t>(255 - m); }, 1,
       true},
      {"invert, inactive", false, InvertSelection,
       [](uint8_t m) { return static_cast<uint8_t>(255 - m); }, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Painting p(20, 12);
    // An inactive selection keeps its upper bytes 0; the stencil bytes are there either way.
    p.FillUpper([&](int32_t x, int32_t y) { return c.activeBefore ? FixtureUpper(x, y) : 0; });
    p.canvas.SetSelectionOn(c.activeBefore ? 1 : 0);
    // Serves twice: as the input to the expected bytes and as the state that undo must restore.
    const auto before = p.Values();
    ASSERT_EQ(c.run(&p.canvas), kStatusOk);
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 20; ++x) {
        // Values run row by row, 20 to a row, so pixel (3, 2) is entry 2 * 20 + 3 = 43.
        const uint8_t m = static_cast<uint8_t>(before[y * 20 + x] >> 8);
        ASSERT_EQ(p.At(x, y) >> 8, c.upper(m)) << x << "," << y;
        ASSERT_EQ(p.At(x, y) & 255, Painting::Stencil(x, y)) << x << "," << y;
      }
    EXPECT_EQ(p.canvas.GetSelectionOn(), c.activeAfter);
    // The selection message follows the flag, not the mask: selecting all or inverting while
    // active rewrites the mask and records it, but the flag stays 1 and no message is expected.
    const bool changed = c.activeAfter != (c.activeBefore ? 1u : 0u);
    EXPECT_EQ(p.engine.Count(kMsgSelectionChanged), changed ? 1u : 0u);
    if (changed) {
      // The message carries the new flag in b and must be the last one the engine saw.
      EXPECT_EQ(p.engine.seen.back().b, c.activeAfter);
    }
    if (c.records) {
      ASSERT_FALSE(p.ui.seen.empty());
      EXPECT_EQ(p.ui.seen.front().id, kMsgLayersAboutToChange) << "the notice comes first";
      EXPECT_EQ(p.journal.CanUndo(), 1u);
      EXPECT_EQ(p.journal.GetHeader().type, kUndoSelectionMask);
      // Step(1) undoes and Step(0) redoes. The record has to carry the flag as well as the mask,
      // since both are checked after the undo.
      p.journal.Step(1);
      EXPECT_EQ(p.Values(), before) << "undo gives back every value";
      EXPECT_EQ(p.canvas.GetSelectionOn(), c.activeBefore ? 1u : 0u);
      p.journal.Step(0);
      EXPECT_EQ(p.canvas.GetSelectionOn(), c.activeAfter);
    } else {
      EXPECT_TRUE(p.ui.seen.empty());
      EXPECT_EQ(p.journal.CanUndo(), 0u);
    }
  }
}

TEST(SelectionMask, InvertTwiceRestoresAndAnAllSelectedInversionDeactivates) {
  Painting p(9, 7);
  p.FillUpper(FixtureUpper);
  p.canvas.SetSelectionOn(1);
  // Inverting is 255 - m with no rounding, so two runs are exact: 58 becomes 197 and then 58
  // again.
  const auto before = p.Values();
  ASSERT_EQ(InvertSelection(&p.canvas), kStatusOk);
  ASSERT_EQ(InvertSelection(&p.canvas), kStatusOk);
  EXPECT_EQ(p.Values(), before);
  // Every m 255 inverted is every m 0: nothing is protected any more.
  p.FillUpper([](int32_t, int32_t) { return 255; });
  ASSERT_EQ(InvertSelection(&p.canvas), kStatusOk);
  EXPECT_EQ(p.canvas.GetSelectionOn(), 0u);
  EXPECT_EQ(p.At(3, 3) >> 8, 0);
}

// The canvas's messages reach the commands through the installed host; group markers are
// refused before they run.
TEST(SelectionMask, CanvasMessagesRunTheCommandsButNotOnAGroupMarker) {
  Painting p(8, 8, 64, 48, "po");
  SetCanvasSelectionHost(TheSelectionCommands());
  // Layer 0 accepts the commands. Layer 1, made current further down, has a nonzero type, which
  // marks it as a group marker.
  ASSERT_EQ(p.Layers().SetCurrentLayer(0), kStatusOk);
  (void)p.canvas.HandleMessage(kMsgSelectAll, 0, 0, 1);
  EXPECT_EQ(p.canvas.GetSelectionOn(), 1u);
  (void)p.canvas.HandleMessage(kMsgDeselect, 0, 0, 1);
  EXPECT_EQ(p.canvas.GetSelectionOn(), 0u);
  // The journal's end after two accepted commands. Finding the same offset later shows that the
  // refused ones wrote nothing.
  const int64_t recorded = p.journal.GetEndOffset();
  EXPECT_GT(recorded, 0);
  ASSERT_EQ(p.Layers().SetCurrentLayer(1), kStatusOk);
  ASSERT_NE(p.Layers().GetCurrentLayer()->GetType(), 0);
  (void)p.canvas.HandleMessage(kMsgSelectAll, 0, 0, 1);
  (void)p.canvas.HandleMessage(kMsgSelectFromLayer, 0, 0, 1);
  EXPECT_EQ(p.canvas.GetSelectionOn(), 0u);
  EXPECT_EQ(p.journal.GetEndOffset(), recorded) << "nothing recorded";
  // The host is set outside the painting, so it is removed here to keep it from staying installed
  // for later tests.
  SetCanvasSelectionHost(nullptr);
}

// Undoing a mask record draws the outline again through the installed selection code, or
// empties it when the selection goes inactive.
TEST(SelectionMask, UndoAndRedoDrawTheOutlineAgain) {
  Painting p(20, 12, 64, 48);
  SetCanvasSelectionHost(TheSelectionCommands());
  p.Place(1.0f, 0.0f, IPoint{4, 4});
  p.FillUpper([](int32_t x, int32_t) -> uint8_t { return x < 10 ? 0 : 255; });
  p.canvas.SetSelectionOn(1);
  ASSERT_EQ(InvertSelection(&p.canvas), kStatusOk);
  // A reference to the shared state, so each check below sees the latest redraw without fetching
  // it again.
  const SelectionOutlineState& outline = GetSelectionOutlineState();
  // The inversion selects canvas x 10 to 19 and y 0 to 11. With the canvas corner at (4, 4) and
  // zoom 1 that is (14, 4)-(24, 16) in the view.
  EXPECT_EQ(outline.outlineRect, (IRect{14, 4, 24, 16}));
  ASSERT_EQ(SelectionDeselectAll(&p.canvas), kStatusOk);
  EXPECT_TRUE(RectHasNoArea(outline.outlineRect)) << "emptied with the selection";
  p.journal.Step(1);  // the deselection undone
  EXPECT_EQ(p.canvas.GetSelectionOn(), 1u);
  EXPECT_EQ(outline.outlineRect, (IRect{14, 4, 24, 16}));
  p.journal.Step(1);  // the inversion undone
  EXPECT_EQ(outline.outlineRect, (IRect{4, 4, 14, 16}));
  // Redo runs in the recorded order, the inversion first and then the deselection, so it ends
  // inactive with an empty outline.
  p.journal.Step(0);
  p.journal.Step(0);
  EXPECT_EQ(p.canvas.GetSelectionOn(), 0u);
  EXPECT_TRUE(RectHasNoArea(outline.outlineRect));
  SetCanvasSelectionHost(nullptr);
}

TEST(SelectionMask, SelectLayerContentsReadsTilesAndAlpha) {
  Painting p(300, 140);
  CLayer* layer = p.Paint(0);
  CPaintCellMap& cells = layer->Cells();
  // The nav lives only for the call, so none is left over the cells when they are paged out below.
  const auto fill = [&](const IRect& r, uint32_t colour) {
    CPaintCellNav nav(&cells, &r);
    const PaintCell cell{colour, 1, 0, 0};
    nav.Fill(&cell);
  };
  fill({0, 0, 10, 10}, 0xFF112233u);   // opaque: selected
  fill({10, 0, 20, 10}, 0xC8112233u);  // alpha 200: m 55
  fill({20, 0, 30, 10}, 0x00000000u);  // an empty cell in a tile: not selected
  // Cells from x = 128 on have no tile: not selected.
  ASSERT_FALSE(cells.HasTile(cells.TileIndexOf(200, 5)));
  // Paged out on purpose: the command has to bring the cells in to read them, and must leave them
  // paged out again.
  ASSERT_EQ(cells.PageOut(), kStatusOk);
  ASSERT_FALSE(cells.IsResident());
  // Starts with everything selected, so the 55 and the 255s checked below can only have been
  // written by the command.
  p.FillUpper([](int32_t, int32_t) { return 0; });
  ASSERT_EQ(SelectLayerContents(&p.canvas, layer), kStatusOk);
  EXPECT_FALSE(cells.IsResident()) << "paged back out";
  EXPECT_EQ(p.At(5, 5) >> 8, 0);
  // m is 255 minus the alpha: 255 - 200 = 55.
  EXPECT_EQ(p.At(15, 5) >> 8, 55);
  EXPECT_EQ(p.At(25, 5) >> 8, 255);
  EXPECT_EQ(p.At(200, 5) >> 8, 255);
  EXPECT_EQ(p.At(200, 5) & 255, Painting::Stencil(200, 5));
  EXPECT_EQ(p.canvas.GetSelectionOn(), 1u);
  // No layer: nothing happens.
  EXPECT_EQ(SelectLayerContents(&p.canvas, nullptr), kStatusOk);
}

TEST(SelectionMask, BoundsTable) {
  struct Case {
    const char* name;
    bool active;
    std::function<uint8_t(int32_t, int32_t)> upper;
    // Right and bottom are one past the last pixel whose m is not 255, so the single pixel (7, 3)
    // gives {7, 3, 8, 4}. All -1 means nothing is selected, and it is also the answer for an
    // inactive selection although its bytes are all 0. A null canvas gives all 0 instead.
    IRect expected;
  };
  const Case cases[] = {
      {"inactive", false, [](int32_t, int32_t) -> uint8_t { return 0; }, {-1, -1, -1, -1}},
      {"all 255", true, [](int32_t, int32_t) -> uint8_t { return 255; }, {-1, -1, -1, -1}},
      {"one pixel",
       true,
       [](int32_t x, int32_t y) -> uint8_t { return x == 7 && y == 3 ? 254 : 255; },
       {7, 3, 8, 4}},
      {"full canvas", true, [](int32_t, int32_t) -> uint8_t { return 0; }, {0, 0, 16, 10}},
      {"a block",
       true,
       [](int32_t x, int32_t y) -> uint8_t { return x >= 2 && x < 9 && y >= 4 ? 100 : 255; },
       {2, 4, 9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Painting p(16, 10);
    p.FillUpper(c.upper);
    p.canvas.SetSelectionOn(c.active ? 1 : 0);
    EXPECT_EQ(SelectionMaskBounds(&p.canvas), c.expected);
    // The fills ask through the tools' hooks.
    EXPECT_EQ(TheSelectionToolHooks()->SelectionMaskBounds(&p.canvas), c.expected);
  }
  EXPECT_EQ(SelectionMaskBounds(nullptr), (IRect{0, 0, 0, 0}));
}

TEST(SelectionMask, CombineAmounts) {
  struct Case {
    uint32_t mode, amount, old, expected;
  };
  // Mode 0 takes the amount. Mode 1 adds a share of what is left up to 255: 200 + 55 * 100 / 255 =
  // 221. Mode 2 subtracts and stops at 0. Mode 3 is the difference either way round, 170 for both
  // 30 and 200 orders. Mode 4 multiplies: 100 * 200 / 255 = 78, rounded down. Mode 5 has one row,
  // where two equal amounts give 0.
  const Case cases[] = {
      {0, 77, 200, 77},  {1, 100, 200, 200 + 55 * 100 / 255},
      {1, 255, 0, 255},  {2, 100, 200, 100},
      {2, 200, 100, 0},  {3, 30, 200, 170},
      {3, 200, 30, 170}, {4, 255, 128, 128},
      {4, 100, 200, 78}, {5, 100, 100, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CombineSelectionAmount(c.mode, c.amount, c.old), c.expected)
        << c.mode << " " << c.amount << " " << c.old;
}

}  // namespace
}  // namespace seltest
