/*
 * Checks what TransformCells writes for moves, turns, scales, mirrors and quad distortions, and
 * which requests it refuses. Most tests paint a source map, describe the change in a
 * CellTransform, run it through Transform into an empty target, and compare cells read with Peek
 * against source cells picked by index. The engine command target is global state, so a snapping
 * answer lasts only as long as the SnapEngine that gives it. The last test needs no maps: it holds
 * one interpolation routine to the results of another. Random paint comes from fixed seeds, so a
 * failure repeats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CellTestSupport.h"
#include "engine/cells/OneAlphaInterpolation.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/TransformCells.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "support/ScopedAllocFailure.h"

namespace {

// The engine's answer to the snapping switch.
class SnapEngine : public gCCmdTarget {
 public:
  // The object registers itself globally, so it must outlive each transform that should see its
  // answer, and two must not overlap: the destructor clears the target whoever set it.
  explicit SnapEngine(uint32_t snap) : snap_(snap) { SetEngineCommandTarget(this); }
  ~SnapEngine() override { SetEngineCommandTarget(nullptr); }
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    // Any other message, or this one with a nonzero flag, returns 0 and writes nothing.
    if (id != kSnapMovesToCellsProperty || flag != 0) return 0;
    *reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(b)) = snap_;
    return 1;
  }

 private:
  uint32_t snap_;
};

// A distortion whose quad is the n x n square itself, over the same source rectangle.
CellTransform SquareQuad(int32_t kind, int32_t n) {
  CellTransform t;
  t.distortion = kind;
  const float s = static_cast<float>(n);
  // Corners go round the square from the origin: along the top edge, down the far side, and back
  // along the bottom. Swapping two would fold or mirror the quad.
  t.corners[0] = {0, 0};
  t.corners[1] = {s, 0};
  t.corners[2] = {s, s};
  t.corners[3] = {0, s};
  t.source = {0, 0, s, s};
  return t;
}

gCStatus Transform(CPaintCellMap* dst, CPaintCellMap* src, const CellTransform& t,
                   CImage16* mask = nullptr) {
  // A null rectangle opens the whole map. Both navs end when this returns, before the caller peeks
  // at the result.
  CPaintCellNav d(dst, nullptr), s(src, nullptr);
  return TransformCells(&d, &s, t, mask);
}

// A target cell reads the source at its own position less the offset, so a positive x moves paint
// towards higher columns.
CellTransform Move(float x, float y) {
  CellTransform t;
  t.offsetX = x;
  t.offsetY = y;
  return t;
}

TEST(TransformCells, IdentityAndSnappedMovesCopyExactly) {
  Rng rng(21);
  CPaintCellMap source(200, 150);
  PaintRandomTiles(&source, &rng, 1);
  for (const CellTransform& t : {Move(0, 0), Move(0.4f, -0.3f)}) {
    // Made anew in each pass, so the target is cleared again before the unsnapped check after the
    // loop. Snapped, 0.4 and -0.3 both round to 0, which makes the second move an exact copy too.
    SnapEngine engine(1);
    CPaintCellMap target(200, 150);
    ASSERT_EQ(Transform(&target, &source, t), kStatusOk);
    for (int32_t y = 0; y < 150; ++y)
      for (int32_t x = 0; x < 200; ++x) ASSERT_EQ(Peek(&target, x, y), Peek(&source, x, y));
  }
  // Without the switch a fraction of a cell interpolates.
  CPaintCellMap target(200, 150);
  ASSERT_EQ(Transform(&target, &source, Move(0.4f, -0.3f)), kStatusOk);
  EXPECT_NE(Peek(&target, 50, 50), Peek(&source, 50, 50));
}

TEST(TransformCells, MoveInterpolatesTheNeighbours) {
  Rng rng(22);
  CPaintCellMap source(100, 90), target(100, 90);
  PaintRandomTiles(&source, &rng, 1);
  ASSERT_EQ(Transform(&target, &source, Move(3.5f, -2.0f)), kStatusOk);
  for (int32_t y = 0; y < 80; y += 3)
    for (int32_t x = 5; x < 100; x += 2) {
      PaintCell expected;
      // Column x reads source position x - 3.5, halfway between columns x - 4 and x - 3, hence
      // weight 128 of 256. For x = 5 these are columns 1 and 2. The row offset is whole, so its
      // weight is 0. The loops' bounds keep all four neighbours inside the source.
      SamplePaintCellsBilinear(&expected, Peek(&source, x - 4, y + 2), Peek(&source, x - 3, y + 2),
                               Peek(&source, x - 4, y + 3), Peek(&source, x - 3, y + 3), 128, 0);
      ASSERT_EQ(Peek(&target, x, y), expected) << x << "," << y;
    }
  // What moved in from outside is empty and makes no tiles.
  for (const CellTransform& t : {Move(500, 0), Move(-3e30f, 1e38f)}) {
    CPaintCellMap far(300, 300);
    // The second move is far beyond the range of 32-bit and 64-bit integers, so positions cannot
    // simply be converted before they are checked against the source.
    ASSERT_EQ(Transform(&far, &source, t), kStatusOk);
    for (int32_t i = 0; i < far.GetTileCount(); ++i) EXPECT_FALSE(far.HasTile(i));
  }
}

TEST(TransformCells, QuarterAndHalfTurnsMoveWholeCells) {
  Rng rng(23);
  // An odd side puts the centre of rotation in the middle of cell 68, which each of these turns
  // maps to itself.
  const int32_t n = 137;
  CPaintCellMap source(n, n);
  PaintRandomTiles(&source, &rng, 1);
  struct Case {
    float angle;
    int32_t (*sx)(int32_t i, int32_t j, int32_t n);
    int32_t (*sy)(int32_t i, int32_t j, int32_t n);
  };
  // Angles are in turns, and sx and sy name the source cell that lands on target (i, j). At 0.25,
  // target (0, 5) reads source (131, 0); at -0.25 it reads (5, 136).
  const Case cases[] = {
      {0.25f, [](int32_t, int32_t j, int32_t s) { return s - 1 - j; },
       [](int32_t i, int32_t, int32_t) { return i; }},
      {-0.25f, [](int32_t, int32_t j, int32_t) { return j; },
       [](int32_t i, int32_t, int32_t s) { return s - 1 - i; }},
      {0.5f, [](int32_t i, int32_t, int32_t s) { return s - 1 - i; },
       [](int32_t, int32_t j, int32_t s) { return s - 1 - j; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    CellTransform t;
    t.angle = c.angle;
    CPaintCellMap target(n, n);
    ASSERT_EQ(Transform(&target, &source, t), kStatusOk);
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        ASSERT_EQ(Peek(&target, i, j), Peek(&source, c.sx(i, j, n), c.sy(i, j, n)))
            << i << "," << j;
  }
  // A mirror is a whole-cell turn of one axis too.
  CellTransform mirror;
  mirror.flipX = 1;
  mirror.angle = 1e-9f;  // not a pure move
  CPaintCellMap target(n, n);
  ASSERT_EQ(Transform(&target, &source, mirror), kStatusOk);
  EXPECT_EQ(Peek(&target, 0, 7), Peek(&source, n - 1, 7));
  EXPECT_EQ(Peek(&target, 40, 9), Peek(&source, n - 41, 9));
}

TEST(TransformCells, ShrinkingAveragesAndStepsIn64Bits) {
  // Halving a 32000-wide map steps positions from -16000 to 48000 cells.
  CPaintCellMap source(32000, 2), target(32000, 2);
  const PaintCell paint{0xFF204080u, 500, 0x41, 30};
  {
    CPaintCellNav all(&source, nullptr);
    all.Fill(&paint);
  }
  CellTransform t;
  t.scaleX = 0.5f;
  ASSERT_EQ(Transform(&target, &source, t), kStatusOk);
  // Scaling is about the centre, so column x reads 2x - 16000 and the paint covers columns 8000 to
  // 24000. Column 7990 reads -20, outside, and 8010 reads 20, inside. The probes stay ten cells
  // off each edge, clear of cells that average paint with nothing.
  EXPECT_EQ(Peek(&target, 7990, 0), PaintCell{});
  EXPECT_EQ(Peek(&target, 8010, 1), paint);
  EXPECT_EQ(Peek(&target, 16000, 0), paint);
  EXPECT_EQ(Peek(&target, 23990, 1), paint);
  EXPECT_EQ(Peek(&target, 24010, 0), PaintCell{});
  EXPECT_EQ(Peek(&target, 31999, 0), PaintCell{});
}

TEST(TransformCells, QuadFootprintsLeavingTheSourceAreEmpty) {
  const int32_t n = 64;
  CPaintCellMap source(n, n);
  const PaintCell paint{0xFF00FF00u, 100, 0, 0};
  {
    CPaintCellNav all(&source, nullptr);
    all.Fill(&paint);
  }
  for (int32_t kind : {kCellDistortionBilinear, kCellDistortionPerspective}) {
    SCOPED_TRACE(kind);
    CellTransform t = SquareQuad(kind, n);
    const float s = static_cast<float>(n);
    // The quad shows the source moved half a cell left: the first column's footprint starts
    // outside.
    t.source = {-0.5f, 0, s - 0.5f, s};
    CPaintCellMap target(n, n);
    ASSERT_EQ(Transform(&target, &source, t), kStatusOk);
    // Column 0 covers source -0.5 to 0.5. Half of that is paint, yet the cell must be wholly
    // empty, not a blend.
    for (int32_t y = 0; y < n; ++y) EXPECT_EQ(Peek(&target, 0, y), PaintCell{}) << y;
    // This cell lies between two source cells of equal paint, so interpolating gives that paint
    // back exactly.
    EXPECT_EQ(Peek(&target, 30, 30), paint);
  }
}

TEST(TransformCells, FlippedQuadsMirrorTheSource) {
  const int32_t n = 64;
  const PaintCell paint{0xFF3060C0u, 200, 0x22, 10};
  struct Case {
    const char* name;
    uint32_t flipX, flipY;
    IRect painted;         // of the source
    IPoint lands, leaves;  // in the target
  };
  // Mirroring sends target 48 to source 63 - 48 = 15, in the painted half, and target 16 to source
  // 47, in the bare half. Without the flip both probes would fail.
  const Case cases[] = {
      {"left to right", 1, 0, {0, 0, n / 2, n}, {48, 30}, {16, 30}},
      {"top to bottom", 0, 1, {0, 0, n, n / 2}, {30, 48}, {30, 16}},
      {"both", 1, 1, {0, 0, n / 2, n / 2}, {48, 48}, {16, 16}},
  };
  for (int32_t kind : {kCellDistortionBilinear, kCellDistortionPerspective}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " kind " << kind);
      CPaintCellMap source(n, n);
      {
        CPaintCellNav part(&source, &c.painted);
        part.Fill(&paint);
      }
      CellTransform t = SquareQuad(kind, n);
      t.flipX = c.flipX;
      t.flipY = c.flipY;
      CPaintCellMap target(n, n);
      ASSERT_EQ(Transform(&target, &source, t), kStatusOk);
      EXPECT_EQ(Peek(&target, c.lands.x, c.lands.y), paint);
      EXPECT_EQ(Peek(&target, c.leaves.x, c.leaves.y), PaintCell{});
    }
  }
}

TEST(TransformCells, FullMaskKeepsTheSourceCells) {
  Rng rng(24);
  CPaintCellMap source(90, 70);
  PaintRandomTiles(&source, &rng, 1);
  CImage16 mask(90, 70);
  {
    CImNav16 nav(&mask);
    nav.Fill(0xFFFF);
  }
  // Turned by a tenth, the cells would differ without the mask. The second scale repeats the check
  // for a shrinking transform.
  for (float scale : {1.0f, 0.3f}) {
    CellTransform t;
    t.angle = 0.1f;
    t.scaleX = t.scaleY = scale;
    CPaintCellMap target(90, 70);
    ASSERT_EQ(Transform(&target, &source, t, &mask), kStatusOk);
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 90; ++x) ASSERT_EQ(Peek(&target, x, y), Peek(&source, x, y));
  }
}

TEST(TransformCells, RefusedTransformsLeaveTheDestination) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float scaleX, scaleY, angle;
  };
  // The tiny scale is not zero, but its reciprocal, about 1e39, overflows a float. At 1e-5 one
  // target cell would span 100000 source cells.
  const Case cases[] = {{"zero scale", 0.0f, 1.0f, 0.0f},
                        {"NaN scale", 1.0f, nan, 0.1f},
                        {"infinite scale", inf, 1.0f, 0.0f},
                        {"tiny scale", 1e-39f, 1.0f, 0.0f},
                        {"more than 65536 cells into one", 1e-5f, 1.0f, 0.2f},
                        {"NaN angle", 1.0f, 1.0f, nan}};
  Rng rng(25);
  CPaintCellMap source(40, 40);
  PaintRandomTiles(&source, &rng, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellTransform t;
    t.scaleX = c.scaleX;
    t.scaleY = c.scaleY;
    t.angle = c.angle;
    CPaintCellMap target(40, 40);
    EXPECT_EQ(Transform(&target, &source, t), kStatusBadParameter);
    // A 40 x 40 map fits in one tile, so tile 0 stands for the whole target.
    EXPECT_FALSE(target.HasTile(0));
  }
  CellTransform quad;
  quad.distortion = kCellDistortionPerspective;
  quad.corners[1] = {40, 0};
  quad.corners[2] = {40, 40};
  quad.corners[3] = {0, 40};
  quad.source = {0, 0, 40, 40};
  CPaintCellMap target(40, 40);
  {
    // The first allocation fails, and the error must come back before the target gets a tile.
    ScopedAllocFailure fail(1);
    EXPECT_EQ(Transform(&target, &source, quad), kStatusCreateFailed);
  }
  EXPECT_FALSE(target.HasTile(0));
}

TEST(TransformCells, OneAlphaInterpolationMatchesTheGeneralOne) {
  // Quads of one alpha (the lanes' path) and of mixed or no alpha (handed on), at every kind of
  // weight including those past 255.
  Rng rng(41);
  for (int i = 0; i < 200000; ++i) {
    PaintCell c[4];
    const uint32_t kind = rng() % 4;
    // Kind 0 is opaque, kinds 1 and 2 share one alpha from 1 to 255, and kind 3 draws 0, 1 or 2
    // for each cell, which also yields quads that are fully clear.
    const uint32_t shared = kind == 0 ? 255u : 1u + rng() % 255u;
    for (PaintCell& cell : c) {
      const uint32_t a = rng(), b = rng();
      const uint32_t alpha = kind == 3 ? (a >> 24) % 3u : shared;
      cell = PaintCell{(a & 0x00FFFFFFu) | alpha << 24, static_cast<uint16_t>(b),
                       static_cast<uint8_t>(b >> 16), static_cast<uint8_t>(b >> 24)};
    }
    const uint32_t fx = rng() % 300u, fy = rng() % 300u;
    PaintCell general, lanes;
    SamplePaintCellsBilinear(&general, c[0], c[1], c[2], c[3], fx, fy);
    cellinterp::InterpolateOneAlpha(&lanes, c[0], c[1], c[2], c[3], fx, fy);
    ASSERT_EQ(lanes, general) << i << " fx " << fx << " fy " << fy;
  }
}

}  // namespace
