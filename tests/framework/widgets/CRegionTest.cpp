// The region: the worked cases, a random comparison with a pixel model, and failed allocation.
#include <gtest/gtest.h>

#include <bitset>
#include <random>
#include <vector>

#include "framework/widgets/CRegion.h"
#include "support/ScopedAllocFailure.h"

namespace {

// Keeps the region's own order, so comparisons through this helper pin the order of the rectangles
// as well as the area they cover.
std::vector<IRect> Rects(const CRegion& region) { return {region.begin(), region.end()}; }

TEST(CRegion, AddingCutsTheNewAreaAroundTheOld) {
  CRegion region;
  ASSERT_EQ(region.AddRect({0, 0, 10, 10}), 0u);
  ASSERT_EQ(region.AddRect({5, 5, 15, 15}), 0u);
  // The 5 by 5 overlap is dropped from the new square. What is left is a full-width band below the
  // old one (50 pixels) and a strip to its right (25), which with the old 100 makes 175 pixels,
  // none covered twice.
  EXPECT_EQ(Rects(region), (std::vector<IRect>{{0, 0, 10, 10}, {5, 10, 15, 15}, {10, 5, 15, 10}}));
  EXPECT_EQ(region.Bounds(), (IRect{0, 0, 15, 15}));
}

TEST(CRegion, InsideAndCoveringRectangles) {
  CRegion region;
  ASSERT_EQ(region.AddRect({0, 0, 10, 10}), 0u);
  ASSERT_EQ(region.AddRect({2, 2, 4, 4}), 0u);
  EXPECT_EQ(Rects(region), (std::vector<IRect>{{0, 0, 10, 10}}));
  ASSERT_EQ(region.AddRect({20, 0, 30, 10}), 0u);
  // Covers both: they go and the big one is added whole.
  ASSERT_EQ(region.AddRect({-5, -5, 40, 20}), 0u);
  EXPECT_EQ(Rects(region), (std::vector<IRect>{{-5, -5, 40, 20}}));
  EXPECT_EQ(region.Bounds(), (IRect{-5, -5, 40, 20}));
}

TEST(CRegion, EmptyAndInvertedRectanglesAddNothing) {
  CRegion region;
  for (const IRect& r : {IRect{5, 5, 5, 20}, IRect{5, 5, 20, 5}, IRect{10, 0, 0, 10}}) {
    ASSERT_EQ(region.AddRect(r), 0u);
    ASSERT_EQ(region.AppendRect(r), 0u);
  }
  EXPECT_TRUE(region.IsEmpty());
  EXPECT_EQ(region.Bounds(), (IRect{}));
  ASSERT_EQ(region.AddRect({0, 0, 4, 4}), 0u);
  // Merging this zero-width rectangle into the bounds would stretch them to {0, 0, 5, 20}, so it
  // must be dropped before the bounds are touched.
  ASSERT_EQ(region.AddRect({5, 5, 5, 20}), 0u);
  EXPECT_EQ(region.Bounds(), (IRect{0, 0, 4, 4}));
}

TEST(CRegion, SubtractingAHoleLeavesFourBands) {
  CRegion region;
  ASSERT_EQ(region.AddRect({0, 0, 10, 10}), 0u);
  ASSERT_EQ(region.Subtract({2, 2, 8, 8}), 0u);
  // The bands above and below take the full width, and those left and right only the hole's rows,
  // so they don't overlap: 20 + 20 + 12 + 12 = 64, which is 100 less the hole's 36.
  EXPECT_EQ(Rects(region),
            (std::vector<IRect>{{0, 0, 10, 2}, {0, 8, 10, 10}, {0, 2, 2, 8}, {8, 2, 10, 8}}));
  EXPECT_EQ(region.Bounds(), (IRect{0, 0, 10, 10}));
  // Taking the rest away empties the region and its bounds.
  ASSERT_EQ(region.Subtract({-1, -1, 11, 11}), 0u);
  EXPECT_TRUE(region.IsEmpty());
  EXPECT_EQ(region.Bounds(), (IRect{}));
}

TEST(CRegion, OffsetAndIntersectLeaveEmptyCasesAlone) {
  CRegion empty;
  empty.Offset({5, 5});
  EXPECT_EQ(empty.Bounds(), (IRect{}));

  CRegion region;
  ASSERT_EQ(region.AddRect({0, 0, 10, 10}), 0u);
  // An empty clip answers 0 and changes nothing, while the clip at 50, 50 further down also
  // answers 0 but empties the region. The answer alone does not tell the two apart.
  EXPECT_EQ(region.Intersect({3, 3, 3, 9}), 0u);
  EXPECT_EQ(Rects(region), (std::vector<IRect>{{0, 0, 10, 10}}));
  EXPECT_EQ(region.Intersect({5, -5, 20, 5}), 1u);
  EXPECT_EQ(Rects(region), (std::vector<IRect>{{5, 0, 10, 5}}));
  EXPECT_EQ(region.Bounds(), (IRect{5, 0, 10, 5}));
  EXPECT_EQ(region.Intersect({50, 50, 60, 60}), 0u);
  EXPECT_TRUE(region.IsEmpty());
  EXPECT_EQ(region.Bounds(), (IRect{}));
  region.Offset({1, 1});
  EXPECT_EQ(region.Bounds(), (IRect{}));
}

TEST(CRegion, RegionsWithThemselves) {
  CRegion region;
  ASSERT_EQ(region.AddRect({0, 0, 10, 10}), 0u);
  // The argument is the list being changed, so a walk over it must survive its own edits, here and
  // in the subtraction below.
  ASSERT_EQ(region.AddRegion(region), 0u);
  EXPECT_EQ(region.Count(), 1);
  ASSERT_EQ(region.SubtractRegion(region), 0u);
  EXPECT_TRUE(region.IsEmpty());
  EXPECT_EQ(region.Bounds(), (IRect{}));
}

// A pixel model over -96..160 in both directions.
constexpr int kSide = 256, kOrigin = 96;
using Pixels = std::bitset<kSide * kSide>;

// Right and bottom are exclusive. Pixel (0, 0) is bit 96 * 256 + 96 = 24672; the index is not
// range-checked, so callers must keep coordinates within -96 to 159.
void RegionPaint(Pixels& p, const IRect& r, bool on) {
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) p[(y + kOrigin) * kSide + x + kOrigin] = on;
  }
}

// Redraws the region pixel by pixel, which shows overlaps and empty rectangles that a plain
// comparison of areas would miss, then works out the tightest bounds from the model. An ASSERT
// here leaves only this function, so the caller has to check for a fatal failure itself.
void ExpectMatches(const CRegion& region, const Pixels& model) {
  Pixels drawn;
  IRect exact{};
  bool any = false;
  for (const IRect& r : region) {
    ASSERT_FALSE(RectIsEmpty(r));
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const size_t at = static_cast<size_t>((y + kOrigin) * kSide + x + kOrigin);
        ASSERT_FALSE(drawn[at]) << "two rectangles cover " << x << ", " << y;
        drawn[at] = true;
      }
    }
  }
  ASSERT_EQ(drawn, model);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      if (!model[y * kSide + x]) continue;
      const int px = x - kOrigin, py = y - kOrigin;
      // The first pixel seeds the bounds. Growing from the zero rectangle would pull in the
      // origin: a lone pixel at (5, 5) would give {0, 0, 6, 6} instead of {5, 5, 6, 6}.
      if (!any) exact = {px, py, px + 1, py + 1};
      any = true;
      exact = {std::min(exact.left, px), std::min(exact.top, py), std::max(exact.right, px + 1),
               std::max(exact.bottom, py + 1)};
    }
  }
  EXPECT_EQ(region.Bounds(), exact);
}

TEST(CRegion, RandomSequencesMatchAPixelModel) {
  // The fixed seed makes the sequence repeat, so a run and step named in a failure can be reached
  // again.
  std::mt19937 random(2311);
  auto coordinate = [&](int span) { return static_cast<int32_t>(random() % span); };
  auto rect = [&]() {
    const int32_t l = coordinate(64), t = coordinate(64);
    // Sides run from 0 to 29, so empty rectangles turn up too, and right and bottom stay at or
    // below 63 + 29 = 92.
    return IRect{l, t, l + coordinate(30), t + coordinate(30)};
  };
  for (int run = 0; run < 40; ++run) {
    CRegion region;
    Pixels model;
    IPoint drift{};
    for (int step = 0; step < 60; ++step) {
      const int op = coordinate(10);
      if (op < 4) {
        const IRect r = rect();
        ASSERT_EQ(region.AddRect(r), 0u);
        RegionPaint(model, r, true);
      } else if (op < 6) {
        const IRect r = rect();
        ASSERT_EQ(region.Subtract(r), 0u);
        RegionPaint(model, r, false);
      } else if (op == 6) {
        CRegion other;
        for (int i = 0; i < 3; ++i) {
          const IRect r = rect();
          ASSERT_EQ(other.AddRect(r), 0u);
          RegionPaint(model, r, false);
        }
        ASSERT_EQ(region.SubtractRegion(other), 0u);
      } else if (op == 7) {
        // The left and top edges fall in -10 to 9 and the others in 40 to 79, so the clip is never
        // empty. That matters because an empty clip leaves the region alone, which the masking of
        // the model below would not imitate.
        const IRect r{coordinate(20) - 10, coordinate(20) - 10, 40 + coordinate(40),
                      40 + coordinate(40)};
        const uint32_t kept = region.Intersect(r);
        Pixels inside;
        RegionPaint(inside, r, true);
        model &= inside;
        EXPECT_EQ(kept, model.any() ? 1u : 0u);
      } else {
        // Small moves that wander back towards the origin.
        const IPoint d{coordinate(9) - 4 - drift.x / 8, coordinate(9) - 4 - drift.y / 8};
        region.Offset(d);
        // The pull of an eighth keeps the total within 32 either way: at 31 a step is -7 to 1. A
        // pixel painted at one extreme and carried to the other moves by 64, so 91 becomes at most
        // 155, still inside the model.
        drift = {drift.x + d.x, drift.y + d.y};
        Pixels moved;
        for (int y = 0; y < kSide; ++y) {
          for (int x = 0; x < kSide; ++x) {
            if (!model[y * kSide + x]) continue;
            moved[(y + d.y) * kSide + x + d.x] = true;
          }
        }
        model = moved;
      }
      SCOPED_TRACE(testing::Message() << "run " << run << " step " << step << " op " << op);
      ExpectMatches(region, model);
      if (HasFatalFailure()) return;
    }
  }
}

// Builds a region of three rectangles and applies `change` with the nth allocation failing,
// for n = 1, 2, ... until the change succeeds; every failed attempt must leave the region as it
// was. Answers how many attempts failed.
template <typename Change>
int FailEachAllocation(Change change, const std::vector<IRect>& want) {
  int failures = 0;
  // Each attempt starts with a new region and an emptied scratch list, so that nothing kept from
  // the last attempt shifts which allocation fails. Nineteen failures in a row count as never
  // succeeding.
  for (uint64_t nth = 1; nth < 20; ++nth) {
    (void)gRegionScratch.RemoveAll();  // emptying never fails
    CRegion region;
    for (const IRect& r : {IRect{0, 0, 10, 10}, IRect{20, 0, 30, 10}, IRect{12, 2, 14, 4}}) {
      EXPECT_EQ(region.AddRect(r), 0u);
    }
    const std::vector<IRect> before = Rects(region);
    const IRect bounds = region.Bounds();
    gCStatus status;
    {
      // The inner block limits the failure to the change itself; the vectors compared afterwards
      // need memory of their own.
      ScopedAllocFailure fail(nth, true);
      status = change(region);
    }
    if (status == 0) {
      EXPECT_EQ(Rects(region), want);
      return failures;
    }
    ++failures;
    EXPECT_EQ(status, kStatusNoMemory);
    EXPECT_EQ(Rects(region), before) << "attempt " << nth;
    EXPECT_EQ(region.Bounds(), bounds) << "attempt " << nth;
  }
  ADD_FAILURE() << "never succeeded";
  return failures;
}

TEST(CRegion, FailedAddOrSubtractLeavesTheRegionAsItWas) {
  // Covers the small rectangle and is cut around the two others.
  const int addFailures = FailEachAllocation(
      [](CRegion& r) {
        // {12, 2, 14, 4} lies inside and goes. Around {0, 0, 10, 10} there remain {5, 10, 25, 12}
        // and {10, 1, 25, 10}, and the second is cut at x = 20 by the other rectangle.
        return r.AddRect({5, 1, 25, 12});
      },
      {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 10, 25, 12}, {10, 1, 20, 10}});
  // Without a lower bound the test would also pass if the change made no allocation and no failure
  // was ever tried.
  EXPECT_GE(addFailures, 2);
  const int subtractFailures = FailEachAllocation(
      [](CRegion& r) {
        // The hole runs past the right side of the first rectangle and the left side of the
        // second, so each leaves three bands instead of four. The small one between them vanishes.
        return r.Subtract({2, 2, 25, 8});
      },
      {{0, 0, 10, 2},
       {20, 0, 30, 2},
       {0, 8, 10, 10},
       {0, 2, 2, 8},
       {20, 8, 30, 10},
       {25, 2, 30, 8}});
  EXPECT_GE(subtractFailures, 1);
}

TEST(CRegion, AddingAllocatesNothingOnceTheListsHaveGrown) {
  CRegion region;
  ASSERT_EQ(region.AddRect({0, 0, 10, 10}), 0u);
  ASSERT_EQ(region.AddRect({5, 5, 15, 15}), 0u);
  // Empties the region but not the room its lists have grown to, so the same two adds can run
  // again without asking for memory.
  ASSERT_EQ(region.Subtract({0, 0, 100, 100}), 0u);
  ASSERT_EQ(region.AddRect({0, 0, 10, 10}), 0u);
  // The very next allocation would fail, so a status of 0 from the add proves that it made none.
  ScopedAllocFailure fail(1, true);
  EXPECT_EQ(region.AddRect({5, 5, 15, 15}), 0u);
  EXPECT_EQ(region.Count(), 3);
}

}  // namespace
