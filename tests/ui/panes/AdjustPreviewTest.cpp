// The adjustment preview's geometry and the background canvas preview on a manual clock.
#include <gtest/gtest.h>

#include <vector>

#include "ui/panes/AdjustmentPreview.h"

namespace adjp {

TEST(AdjustPreview, ScalePointRoundsHalfAway) {
  struct Case {
    IRect in;
    float scale;
    IRect out;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, 1.0f, {1, 2, 3, 4}},      {{1, 1, 3, 3}, 0.5f, {1, 1, 2, 2}},
      {{-1, -3, 5, 7}, 0.5f, {-1, -2, 3, 4}},  {{0, 0, 200, 200}, 2.5f, {0, 0, 500, 500}},
      {{10, 10, 11, 11}, 0.25f, {3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    IRect out;
    ScalePoint(c.in, &out, c.scale);
    EXPECT_EQ(out, c.out) << c.in.left << " x " << c.scale;
  }
}

TEST(AdjustPreview, RegionCentredOnTheWorkAndKeptInTheCanvas) {
  struct Case {
    const char* what;
    IRect work;
    IPoint canvas;
    IRect region;
  };
  // Centred: the work's middle is (500, 400), and half of 200 taken off each way gives 400, 300. A
  // region that would cross an edge is shifted, not cut: a middle at x 50 gives -50 to 150, moved
  // to 0 to 200. Only a canvas smaller than the preview shrinks it.
  const Case cases[] = {
      {"centred", {0, 0, 1000, 800}, {1000, 800}, {400, 300, 600, 500}},
      {"pushed right", {0, 0, 100, 800}, {1000, 800}, {0, 300, 200, 500}},
      {"pushed left", {900, 0, 1000, 800}, {1000, 800}, {800, 300, 1000, 500}},
      {"pushed down and up", {0, 0, 1000, 50}, {1000, 800}, {400, 0, 600, 200}},
      {"small canvas is the whole canvas", {0, 0, 120, 90}, {120, 90}, {0, 0, 120, 90}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlacePreviewRegion({200, 200}, c.work, c.canvas), c.region) << c.what;
  }
}

TEST(AdjustPreview, ThumbnailFitsAndAZeroWidePreviewGivesNone) {
  // The tighter side sets the scale: 200 / 1000 gives 200 x 100, and the 100 rows left over are
  // split into 50 above and 50 below.
  EXPECT_EQ(FitThumbnail({1000, 500}, {0, 0, 200, 200}), (IRect{0, 50, 200, 150}));
  EXPECT_EQ(FitThumbnail({500, 1000}, {10, 10, 210, 210}), (IRect{60, 10, 160, 210}));
  EXPECT_EQ(FitThumbnail({1000, 500}, {5, 5, 5, 200}), IRect{});
  EXPECT_EQ(FitThumbnail({0, 500}, {0, 0, 200, 200}), IRect{});
  // Navigation over no thumbnail leaves the region.
  const IRect region{10, 10, 210, 210};
  EXPECT_EQ(RegionAtPointer({50, 50}, IRect{}, {1000, 800}, {200, 200}, region), region);
}

TEST(AdjustPreview, DraggedRegionFollowsThePointerAndNeverLeavesTheCanvas) {
  // The pointer is taken relative to the thumbnail's corner, scaled up, then centred: (100, 100)
  // less (0, 50) is (100, 50), times five is (500, 250), less half the region is (400, 150).
  const IRect thumb{0, 50, 200, 150};  // a 1000 x 500 canvas at a fifth
  const IPoint canvas{1000, 500};
  EXPECT_EQ(RegionAtPointer({100, 100}, thumb, canvas, {200, 200}, {}),
            (IRect{400, 150, 600, 350}));
  EXPECT_EQ(RegionAtPointer({-40, 0}, thumb, canvas, {200, 200}, {}), (IRect{0, 0, 200, 200}));
  EXPECT_EQ(RegionAtPointer({500, 500}, thumb, canvas, {200, 200}, {}),
            (IRect{800, 300, 1000, 500}));
  // A preview wider than the canvas: the region is the canvas.
  EXPECT_EQ(RegionAtPointer({100, 100}, thumb, {150, 120}, {200, 200}, {}),
            (IRect{0, 0, 150, 120}));
}

TEST(AdjustPreview, RegionMarkersOnTheThumbnail) {
  // Left and top sit one pixel outside the scaled edge while right and bottom stay on it: 400 / 5
  // is 80 and becomes 79, and 600 / 5 stays 120. The thumbnail's offset of 50 goes into the rows.
  EXPECT_EQ(RegionOnThumbnail({400, 150, 600, 350}, {200, 100}, {1000, 500}, {0, 50}),
            (IRect{79, 79, 120, 120}));
  EXPECT_EQ(RegionOnThumbnail({0, 0, 1000, 500}, {200, 100}, {1000, 500}, {0, 0}),
            (IRect{-1, -1, 200, 100}));
}

struct TileRun {
  BackgroundPreview preview;
  std::vector<IRect> tiles;
  gCStatus answer = kStatusOk;
  bool Beat(uint64_t now, const IRect& work, const IRect& visible, IPoint canvas = {1000, 700}) {
    return preview.Heartbeat(
        now, canvas, work, visible, [](const IRect& r) { return r; },
        [&](const IRect& tile) {
          // The tile is recorded before the answer is given, so a tile that fails is listed too.
          tiles.push_back(tile);
          return answer;
        });
  }
};

TEST(AdjustPreview, BackgroundTilesWaitForQuietAndKeepTheirGap) {
  TileRun run;
  const IRect all{0, 0, 1000, 700}, visible{0, 0, 1000, 700};
  EXPECT_FALSE(run.Beat(500, all, visible)) << "idle until a change";
  run.preview.Restart(1000);
  EXPECT_FALSE(run.Beat(1100, all, visible));
  EXPECT_FALSE(run.Beat(1199, all, visible));
  EXPECT_TRUE(run.Beat(1200, all, visible)) << "200 ms of quiet";
  EXPECT_EQ(run.preview.GetState(), BackgroundPreview::kDrawing);
  EXPECT_FALSE(run.Beat(1204, all, visible)) << "no more than 4 ms after the last tile";
  EXPECT_TRUE(run.Beat(1205, all, visible));
  ASSERT_EQ(run.tiles.size(), 2u);
  EXPECT_EQ(run.tiles[0], (IRect{0, 0, 200, 200}));
  EXPECT_EQ(run.tiles[1], (IRect{200, 0, 400, 200}));
  // Columns and rows 0 .. side / 200 inclusive: 6 x 4 tiles, the edge ones clipped to the work.
  uint64_t now = 1205;
  while (run.preview.GetState() == BackgroundPreview::kDrawing)
    (void)run.Beat(now += 5, all, visible);
  EXPECT_EQ(run.tiles.size(), 24u - 4u) << "the last column is empty at a width of 1000";
  EXPECT_EQ(run.tiles.back(), (IRect{800, 600, 1000, 700}));
}

TEST(AdjustPreview, OnlyVisibleTilesInsideTheWork) {
  TileRun run;
  run.preview.Restart(0);
  uint64_t now = 200;
  const IRect work{300, 0, 700, 700}, visible{0, 0, 500, 250};
  // Beat runs first in the condition, so the walk gets started from waiting, and a beat that draws
  // nothing does not end the loop while the state is still drawing.
  while (run.Beat(now, work, visible) || run.preview.GetState() == BackgroundPreview::kDrawing) {
    now += 5;
  }
  ASSERT_EQ(run.tiles.size(), 4u);
  // The grid starts at the canvas corner, not at the work's: tile 200 to 400 is cut to 300. The
  // visible area only chooses tiles and never cuts them, so the second row runs to 400 although
  // the view ends at 250.
  EXPECT_EQ(run.tiles[0], (IRect{300, 0, 400, 200}));
  EXPECT_EQ(run.tiles[1], (IRect{400, 0, 600, 200}));
  EXPECT_EQ(run.tiles[2], (IRect{300, 200, 400, 400}));
  EXPECT_EQ(run.tiles[3], (IRect{400, 200, 600, 400}));
}

TEST(AdjustPreview, AChangeStartsOverFromTheFirstTile) {
  TileRun run;
  const IRect all{0, 0, 1000, 700};
  run.preview.Restart(0);
  EXPECT_TRUE(run.Beat(200, all, all));
  EXPECT_TRUE(run.Beat(210, all, all));
  run.preview.Restart(215);
  EXPECT_EQ(run.preview.GetState(), BackgroundPreview::kWaiting);
  EXPECT_FALSE(run.Beat(300, all, all));
  // The wait counts from the latest change, 215 + 200, and not from the first one at 0.
  EXPECT_TRUE(run.Beat(415, all, all));
  EXPECT_EQ(run.tiles.back(), (IRect{0, 0, 200, 200}));
  // A failed tile does not restart the gap timer; the walk still moves on.
  run.answer = kStatusNoMemory;
  EXPECT_TRUE(run.Beat(420, all, all));
  // Only 1 ms after the failed tile, yet it draws: the gap is still measured from the good tile at
  // 415, which is 6 ms ago.
  EXPECT_TRUE(run.Beat(421, all, all));
  run.preview.Stop();
  EXPECT_FALSE(run.Beat(900, all, all));
}

}  // namespace adjp
