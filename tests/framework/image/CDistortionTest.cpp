#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "framework/image/CDistortion.h"

namespace {

using CDistortion::CBilinear;
using CDistortion::CDistortionBase;
using CDistortion::CPerspective;
using CDistortion::kNoImage;

struct Quad {
  const char* name;
  FPoint corners[4];
};

// Convex quadrilaterals, corners in the order of the source's top-left, top-right,
// bottom-right and bottom-left.
const Quad kQuads[] = {
    {"axis-aligned", {{10, 20}, {110, 20}, {110, 70}, {10, 70}}},
    {"parallelogram", {{0, 0}, {80, 10}, {100, 60}, {20, 50}}},
    {"trapezoid", {{30, 0}, {70, 0}, {100, 40}, {0, 40}}},
    {"general", {{5, 7}, {93, -12}, {120, 88}, {-20, 60}}},
    {"mirrored", {{100, 0}, {0, 0}, {10, 50}, {90, 60}}},
};
const FRect kSource{-4, 3, 60, 35};

FPoint SourceCorner(int i) {
  const float x = (i == 1 || i == 2) ? kSource.right : kSource.left;
  const float y = i >= 2 ? kSource.bottom : kSource.top;
  return {x, y};
}

std::unique_ptr<CDistortionBase> Make(bool perspective, const FPoint corners[4], const FRect& r) {
  if (perspective) return std::make_unique<CPerspective>(corners, r);
  return std::make_unique<CBilinear>(corners, r);
}

TEST(CDistortionTest, QuadTable) {
  std::mt19937 rng(3);
  for (const bool perspective : {false, true}) {
    for (const Quad& q : kQuads) {
      SCOPED_TRACE(testing::Message() << q.name << (perspective ? " perspective" : " bilinear"));
      const auto map = Make(perspective, q.corners, kSource);
      ASSERT_TRUE(map->IsValid());
      const float sizeX = kSource.right - kSource.left, sizeY = kSource.bottom - kSource.top;
      for (int i = 0; i < 4; ++i) {
        // Source corners land on the quadrilateral's corners, and back.
        const FPoint to = map->MapFromSquare(SourceCorner(i));
        if (perspective) {
          EXPECT_NEAR(to.x, q.corners[i].x, 1e-3f);
          EXPECT_NEAR(to.y, q.corners[i].y, 1e-3f);
        } else {
          EXPECT_EQ(to, q.corners[i]);
        }
        // The projective inverse may round a corner a hair outside the square, which has no
        // image; a point a hair inside the corner maps back to it.
        FPoint corner = q.corners[i];
        if (perspective) {
          const FPoint centre{(q.corners[0].x + q.corners[2].x) / 2,
                              (q.corners[0].y + q.corners[2].y) / 2};
          corner = {corner.x + (centre.x - corner.x) * 1e-4f,
                    corner.y + (centre.y - corner.y) * 1e-4f};
        }
        const FPoint back = map->MapToSquare(corner);
        EXPECT_NEAR((back.x - SourceCorner(i).x) / sizeX, 0.0f, 1e-3f);
        EXPECT_NEAR((back.y - SourceCorner(i).y) / sizeY, 0.0f, 1e-3f);
      }
      for (int n = 0; n < 500; ++n) {
        const float u = 0.01f + 0.98f * static_cast<float>(rng() % 10000) / 10000.0f;
        const float v = 0.01f + 0.98f * static_cast<float>(rng() % 10000) / 10000.0f;
        const FPoint p{kSource.left + u * sizeX, kSource.top + v * sizeY};
        const FPoint back = map->MapToSquare(map->MapFromSquare(p));
        ASSERT_NEAR((back.x - p.x) / sizeX, 0.0f, 1e-3f) << u << "," << v;
        ASSERT_NEAR((back.y - p.y) / sizeY, 0.0f, 1e-3f) << u << "," << v;
      }
      // Points outside the quadrilateral have no image.
      for (const FPoint outside : {FPoint{-500, 30}, FPoint{500, 30}, FPoint{50, -400},
                                   FPoint{50, 400}, FPoint{1e9f, -1e9f}}) {
        EXPECT_EQ(map->MapToSquare(outside), kNoImage);
      }
      const float nan = std::numeric_limits<float>::quiet_NaN();
      EXPECT_EQ(map->MapToSquare(FPoint{nan, 1}), kNoImage);
      EXPECT_EQ(map->MapFromSquare(FPoint{1, nan}), kNoImage);
    }
  }
}

TEST(CDistortionTest, ParallelogramTakesTheLinearRoot) {
  // No twist: the quadratic's leading term vanishes.
  const FPoint corners[4] = {{0, 0}, {4, 0}, {6, 2}, {2, 2}};
  const CBilinear map(corners, FRect{0, 0, 1, 1});
  const FPoint p = map.MapToSquare(FPoint{3, 1});
  EXPECT_NEAR(p.x, 0.5f, 1e-6f);
  EXPECT_NEAR(p.y, 0.5f, 1e-6f);
}

TEST(CDistortionTest, AwkwardQuadrilateralsMapByTheFormulas) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    FPoint corners[4];
    FRect source;
    bool bilinearValid, perspectiveValid;
  };
  const Case cases[] = {
      {"one point", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {0, 0, 10, 10}, true, false},
      {"on a line", {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, {0, 0, 10, 10}, true, false},
      {"corner not finite", {{0, 0}, {nan, 0}, {10, 10}, {0, 10}}, {0, 0, 10, 10}, false, false},
      {"corner infinite", {{0, 0}, {10, 0}, {inf, 10}, {0, 10}}, {0, 0, 10, 10}, false, false},
      {"empty source", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {3, 3, 3, 9}, false, false},
      // Top and bottom swapped is a mirrored source, not an empty one.
      {"inverted source", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 9, 10, 3}, true, true},
      {"swapped and empty", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {7, 9, 7, 3}, false, false},
      {"source not finite", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 0, nan, 10}, false, false},
      // Area, but the first and last edges parallel: no projective basis.
      {"parallel first and last edges",
       {{0, 0}, {10, 0}, {10, 10}, {-10, 0}},
       {0, 0, 10, 10},
       true,
       false},
      // Not convex: the projective horizon crosses the square, yet the corners map exactly.
      {"dart", {{0, 0}, {10, 0}, {2, 2}, {0, 10}}, {0, 0, 10, 10}, true, true},
      {"bow tie", {{0, 0}, {10, 0}, {0, 10}, {12, 8}}, {0, 0, 10, 10}, true, true},
      // Crossed with zero signed area.
      {"balanced bow tie", {{0, 0}, {10, 0}, {0, 10}, {10, 10}}, {0, 0, 10, 10}, true, true},
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CBilinear bilinear(c.corners, c.source);
    const CPerspective perspective(c.corners, c.source);
    EXPECT_EQ(bilinear.IsValid(), c.bilinearValid);
    EXPECT_EQ(perspective.IsValid(), c.perspectiveValid);
    for (const CDistortionBase* map : {static_cast<const CDistortionBase*>(&bilinear),
                                       static_cast<const CDistortionBase*>(&perspective)}) {
      if (!map->IsValid()) {
        EXPECT_EQ(map->MapToSquare(FPoint{5, 5}), kNoImage);
        EXPECT_EQ(map->MapFromSquare(FPoint{5, 5}), kNoImage);
        continue;
      }
      // The source corners go to P0..P3.
      const FPoint sourceCorners[4] = {{c.source.left, c.source.top},
                                       {c.source.right, c.source.top},
                                       {c.source.right, c.source.bottom},
                                       {c.source.left, c.source.bottom}};
      for (int i = 0; i < 4; ++i) {
        const FPoint to = map->MapFromSquare(sourceCorners[i]);
        EXPECT_NEAR(to.x, c.corners[i].x, 1e-3f) << i;
        EXPECT_NEAR(to.y, c.corners[i].y, 1e-3f) << i;
      }
      // Elsewhere: finite points or the marker.
      for (int n = 0; n < 300; ++n) {
        const FPoint p{static_cast<float>(rng() % 3000) / 100.0f - 10.0f,
                       static_cast<float>(rng() % 3000) / 100.0f - 10.0f};
        const FPoint to = map->MapToSquare(p), from = map->MapFromSquare(p);
        ASSERT_TRUE(std::isfinite(to.x) && std::isfinite(to.y));
        ASSERT_TRUE(std::isfinite(from.x) && std::isfinite(from.y));
      }
    }
  }
  // The balanced bow tie by the bilinear polynomial: the centre stays, P0 maps back to the
  // top-left corner.
  const FPoint bowTie[4] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
  const CBilinear crossed(bowTie, FRect{0, 0, 10, 10});
  EXPECT_EQ(crossed.MapFromSquare(FPoint{5, 5}), (FPoint{5, 5}));
  EXPECT_EQ(crossed.MapFromSquare(FPoint{0, 0}), (FPoint{0, 0}));
  EXPECT_EQ(crossed.MapToSquare(FPoint{0, 0}), (FPoint{0, 0}));
  // The dart's perspective corners and a point inside, where the horizon does not pass.
  const FPoint dart[4] = {{0, 0}, {10, 0}, {2, 2}, {0, 10}};
  const CPerspective darted(dart, FRect{0, 0, 10, 10});
  EXPECT_EQ(darted.MapFromSquare(FPoint{0, 0}), (FPoint{0, 0}));
  const FPoint inside = darted.MapToSquare(darted.MapFromSquare(FPoint{1, 1}));
  EXPECT_NEAR(inside.x, 1.0f, 1e-3f);
  EXPECT_NEAR(inside.y, 1.0f, 1e-3f);
}

TEST(CDistortionTest, PerspectiveKeepsStraightLinesStraight) {
  const FPoint corners[4] = {{0, 0}, {100, 10}, {80, 90}, {10, 70}};
  const CPerspective map(corners, FRect{0, 0, 1, 1});
  // The images of three points of one source row lie on one line.
  const FPoint a = map.MapFromSquare({0.1f, 0.3f}), b = map.MapFromSquare({0.5f, 0.3f});
  const FPoint c = map.MapFromSquare({0.9f, 0.3f});
  const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  EXPECT_NEAR(cross, 0.0f, 1e-2f);
}

TEST(CDistortionTest, PerspectiveHorizonHasNoImage) {
  // Basis (8, 0), (0, 8) and P2 = (2, 4): t = (0.25, 0.5), f = 1 / (0.75 - 1) = -4,
  // c0 = (1 - 0.5) * -4 = -2, so the denominator -2u + 1 is exactly 0 at u = 0.5, v = 0.
  const FPoint corners[4] = {{0, 0}, {8, 0}, {2, 4}, {0, 8}};
  const CPerspective map(corners, FRect{0, 0, 1, 1});
  ASSERT_TRUE(map.IsValid());
  EXPECT_EQ(map.MapFromSquare({0.5f, 0.0f}), kNoImage);
  // Beside it the formula answers, on the far side of the horizon too.
  // u = 0.25: h = (8 * -0.25, 0) over 0.5; u = 0.75: h = (8 * -0.75, 0) over -0.5.
  EXPECT_EQ(map.MapFromSquare({0.25f, 0.0f}), (FPoint{-4, 0}));
  EXPECT_EQ(map.MapFromSquare({0.75f, 0.0f}), (FPoint{12, 0}));
  EXPECT_EQ(map.MapFromSquare({1.0f, 1.0f}), (FPoint{2, 4}));
}

TEST(CDistortionTest, SwappedSidesMirrorTheMapping) {
  // A flipped transform swaps the source's sides: each point of the quad then maps to the
  // mirror image, about the source's centre, of where the plain source puts it.
  const FRect plain{-4, 3, 60, 35};
  const float midX2 = plain.left + plain.right, midY2 = plain.top + plain.bottom;
  const struct {
    const char* name;
    bool flipX, flipY;
  } flips[] = {{"x", true, false}, {"y", false, true}, {"both", true, true}};
  std::mt19937 rng(11);
  for (const bool perspective : {false, true}) {
    for (const Quad& q : kQuads) {
      const auto straight = Make(perspective, q.corners, plain);
      for (const auto& f : flips) {
        SCOPED_TRACE(testing::Message()
                     << q.name << " flip " << f.name << (perspective ? " perspective" : ""));
        FRect swapped = plain;
        if (f.flipX) std::swap(swapped.left, swapped.right);
        if (f.flipY) std::swap(swapped.top, swapped.bottom);
        const auto mirrored = Make(perspective, q.corners, swapped);
        ASSERT_TRUE(mirrored->IsValid());
        for (int n = 0; n < 200; ++n) {
          // Inside, off the edges, where rounding could carry a point out of the square.
          const FPoint s{plain.left + static_cast<float>(10 + rng() % 980) / 1000.0f * 64.0f,
                         plain.top + static_cast<float>(10 + rng() % 980) / 1000.0f * 32.0f};
          const FPoint inQuad = straight->MapFromSquare(s);
          const FPoint back = mirrored->MapToSquare(inQuad);
          ASSERT_NE(back, kNoImage) << n;
          EXPECT_NEAR(back.x, f.flipX ? midX2 - s.x : s.x, 2e-2f) << n;
          EXPECT_NEAR(back.y, f.flipY ? midY2 - s.y : s.y, 2e-2f) << n;
          // And the way out lands where the mirrored source point lands in the plain mapping.
          const FPoint out = mirrored->MapFromSquare(s);
          const FPoint expect =
              straight->MapFromSquare({f.flipX ? midX2 - s.x : s.x, f.flipY ? midY2 - s.y : s.y});
          EXPECT_NEAR(out.x, expect.x, 2e-2f) << n;
          EXPECT_NEAR(out.y, expect.y, 2e-2f) << n;
        }
        // Outside the quad there is still no image.
        EXPECT_EQ(mirrored->MapToSquare(FPoint{-500, -500}), kNoImage);
      }
    }
  }
}

}  // namespace
