// The arithmetic of note boxes and the highlight editor, worked from the rules of each.
#include <gtest/gtest.h>

#include "ui/panes/script/NoteBoxGeometry.h"

namespace notebox {
namespace {

TEST(NoteBoxGeometry, TailHandlePlacesSnapOrAreRefused) {
  struct Case {
    IPoint wanted;
    IPoint frame;
    bool taken;
    uint32_t side;
    IPoint snapped;
  };
  const Case cases[] = {
      {{10, 80}, {330, 200}, true, kLeft, {10, 80}},       // the left edge
      {{10, 30}, {330, 200}, false, 0, {}},                // top-left corner square
      {{10, 149}, {330, 200}, true, kLeft, {10, 120}},     // clamped to H - 80
      {{10, 150}, {330, 200}, false, 0, {}},               // bottom-left corner square
      {{300, 100}, {330, 200}, true, kRight, {290, 100}},  // the right edge at W - 40
      {{150, 20}, {330, 200}, true, kTop, {150, 10}},      // the top edge
      {{300, 20}, {330, 200}, false, 0, {}},               // beyond W - 50: the right side's corner
      {{290, 20}, {330, 200}, false, 0, {}},               // top-right corner square
      {{260, 20}, {330, 200}, true, kTop, {250, 10}},      // clamped to W - 80
      {{150, 180}, {330, 200}, true, kBottom, {150, 160}},  // the bottom edge at H - 40
      {{150, 100}, {330, 200}, false, 0, {}},               // inside the bubble
      {{50, 100}, {330, 200}, false, 0, {}},                // 50 is inside, not the edge
      {{10, 60}, {330, 120}, false, 0, {}},                 // a low note has no side tail
      {{150, 100}, {330, 120}, true, kBottom, {150, 80}},   // ... but its bottom edge takes it
  };
  for (const Case& c : cases) {
    uint32_t side = 99;
    IPoint snapped{-1, -1};
    const bool taken = SnapTailHandle(c.wanted, c.frame, &side, &snapped);
    ASSERT_EQ(taken, c.taken) << c.wanted.x << "," << c.wanted.y;
    if (!taken) {
      EXPECT_EQ(side, 99u);
      continue;
    }
    EXPECT_EQ(side, c.side) << c.wanted.x << "," << c.wanted.y;
    if (c.snapped.x != 0 || c.snapped.y != 0) {
      EXPECT_EQ(snapped.x, c.snapped.x) << c.wanted.x << "," << c.wanted.y;
      EXPECT_EQ(snapped.y, c.snapped.y) << c.wanted.x << "," << c.wanted.y;
    }
  }
}

TEST(NoteBoxGeometry, TailPicturesBySideAndHalf) {
  struct Case {
    uint32_t side;
    float position;
    uint32_t frame;
  };
  // Exactly half way takes the second half's picture: 3 on the top edge, 0 on the left.
  const Case byPosition[] = {{kTop, 0.49f, 2},  {kTop, 0.5f, 3},    {kLeft, 0.2f, 1},
                             {kLeft, 0.5f, 0},  {kBottom, 0.1f, 6}, {kBottom, 0.9f, 7},
                             {kRight, 0.3f, 5}, {kRight, 0.5f, 4}};
  for (const Case& c : byPosition)
    EXPECT_EQ(TailFrameForPosition(c.side, c.position), c.frame) << c.side << " " << c.position;
  const IPoint frame{330, 200};
  EXPECT_EQ(TailFrameForHandle(kTop, {100, 25}, frame), 2u);
  EXPECT_EQ(TailFrameForHandle(kTop, {200, 25}, frame), 3u);
  EXPECT_EQ(TailFrameForHandle(kLeft, {25, 60}, frame), 1u);
  EXPECT_EQ(TailFrameForHandle(kLeft, {25, 140}, frame), 0u);
  EXPECT_EQ(TailFrameForHandle(kBottom, {100, 175}, frame), 6u);
  EXPECT_EQ(TailFrameForHandle(kBottom, {300, 175}, frame), 7u);
  EXPECT_EQ(TailFrameForHandle(kRight, {305, 60}, frame), 5u);
  EXPECT_EQ(TailFrameForHandle(kRight, {305, 140}, frame), 4u);
}

TEST(NoteBoxGeometry, TailPositionAlongTheEdgeIsHeldToOneAndZero) {
  const IPoint frame{330, 200};
  EXPECT_FLOAT_EQ(TailPosition(kBottom, {165, 175}, frame), 115.0f / 230.0f);
  EXPECT_FLOAT_EQ(TailPosition(kLeft, {25, 100}, frame), 0.5f);
  EXPECT_FLOAT_EQ(TailPosition(kTop, {20, 25}, frame), 0.0f);
  EXPECT_FLOAT_EQ(TailPosition(kRight, {305, 190}, frame), 1.0f);
}

TEST(NoteBoxGeometry, WidthAndTextHeightLimits) {
  EXPECT_EQ(ClampNoteWidth(100), 210);
  EXPECT_EQ(ClampNoteWidth(400), 400);
  EXPECT_EQ(ClampNoteWidth(900), 700);
  EXPECT_EQ(NoteTextHeight(0, 17), 17);
  EXPECT_EQ(NoteTextHeight(3, 17), 51);
  EXPECT_EQ(NoteTextHeight(29, 17), 493);
  EXPECT_EQ(NoteTextHeight(30, 17), 500);
  EXPECT_EQ(EditorHeight(20, false), 130);
  EXPECT_EQ(EditorHeight(20, true), 152);
}

TEST(NoteBoxGeometry, ButtonRowLeavesTheTailsCorner) {
  struct Case {
    uint32_t tailSide;
    uint32_t corner;
    uint32_t tailFrame;
    int32_t width;
    uint32_t next;
  };
  const Case cases[] = {
      {kBottom, kBottomLeft, 6, 400, kBottomRight},  // the tail points into the row's corner
      {kBottom, kBottomLeft, 7, 400, kBottomLeft},   // the other half: the row stays
      {kBottom, kBottomRight, 7, 400, kBottomLeft}, {kTop, kTopRight, 3, 400, kTopLeft},
      {kTop, kBottomLeft, 2, 400, kBottomLeft},   // the tail is on the other edge
      {kLeft, kBottomLeft, 0, 400, kBottomLeft},  // side tails never move it
      {kBottom, kBottomLeft, 7, 300, kTopLeft},   // narrow: to the other edge
      {kTop, kTopRight, 2, 329, kBottomRight},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextRowCorner(c.tailSide, c.corner, c.tailFrame, c.width), c.next)
        << c.tailSide << " " << c.corner << " " << c.tailFrame << " " << c.width;
  EXPECT_EQ(RowCornerPlace(kTopLeft, {400, 200}, {140, 30}).x, 40);
  EXPECT_EQ(RowCornerPlace(kBottomRight, {400, 200}, {140, 30}).x, 220);
  EXPECT_EQ(RowCornerPlace(kBottomRight, {400, 200}, {140, 30}).y, 170);
  EXPECT_EQ(RowCornerPlace(kTopRight, {400, 200}, {140, 30}).y, 0);
}

TEST(NoteBoxGeometry, HighlightHandlesAndRow) {
  const IPoint handle{30, 30}, overlay{640, 400};
  EXPECT_TRUE(CentreHandleInside({-15, -15}, handle, overlay));
  EXPECT_FALSE(CentreHandleInside({-16, 100}, handle, overlay));
  EXPECT_TRUE(CentreHandleInside({625, 385}, handle, overlay));
  EXPECT_FALSE(CentreHandleInside({625, 386}, handle, overlay));
  // 100 pixels at zoom 2 are 50 canvas units.
  EXPECT_FLOAT_EQ(RadiusBetween({100, 0}, {0, 0}, 2.0f), 50.0f);
  EXPECT_FLOAT_EQ(RadiusBetween({30, 40}, {0, 0}, 1.0f), 50.0f);
  EXPECT_EQ(RowTopForSide(0, 200, 100, 34), 83);
  EXPECT_EQ(RowTopForSide(1, 200, 100, 34), 283);
  EXPECT_EQ(AdjustRowSide(0, 60, 100, 34, 400), 1u);   // above would leave the top
  EXPECT_EQ(AdjustRowSide(1, 350, 100, 34, 400), 0u);  // below would leave the bottom
  EXPECT_EQ(AdjustRowSide(1, 200, 100, 34, 400), 1u);
  EXPECT_EQ(AdjustRowSide(0, 200, 100, 34, 400), 0u);
}

}  // namespace
}  // namespace notebox
