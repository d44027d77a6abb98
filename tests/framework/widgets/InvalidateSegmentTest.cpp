// Invalidating the band around a segment: only the pieces that reach the widget are sent, and
// they are the pieces of the whole segment.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "WidgetTestSupport.h"
#include "framework/core/LineClip.h"
#include "framework/widgets/InvalidateSegment.h"

namespace widgettest {
namespace {

// Records the rectangles it is asked to invalidate instead of passing them on.
class Target : public Box {
 public:
  // A rectangle sent with a nonzero update counts as an update, just as a call of Update does. The
  // tests can then ask for exactly one update without caring which way it came.
  void InvalidateLocalRect(const IRect& local, uint32_t update) override {
    rects.push_back(local);
    if (update != 0) ++updates;
  }
  void Update() override { ++updates; }
  std::vector<IRect> rects;
  int updates = 0;
};

void Collect(void* context, const IRect& r) {
  static_cast<std::vector<IRect>*>(context)->push_back(r);
}

// Every piece of the whole segment, then each cut to the widget.
std::vector<IRect> Reference(FPoint a, FPoint b, float width, const IRect& area) {
  std::vector<IRect> all, out;
  // The widest possible limits mean that no piece is left out before the cut below.
  SegmentBands(a, b, width, std::numeric_limits<int64_t>::min(),
               std::numeric_limits<int64_t>::max(), Collect, &all);
  for (const IRect& r : all) {
    const IRect cut = RectIntersection(r, area);
    // Pieces that miss the widget are dropped and the rest keep their order, which the comparison
    // of the vectors relies on.
    if (!RectIsEmpty(cut)) out.push_back(cut);
  }
  return out;
}

TEST(InvalidateSegment, SendsThePiecesOfTheWholeSegmentThatReachTheWidget) {
  // The band reaches half the width to each side. Over the widget the ray from 122 to 123 lies
  // near y = 122.5, so a width of 6 reaches up to 119.5, inside the height of 120. The ray near y
  // = 132 with width 4.5 stops at about 129.75 and misses.
  struct Case {
    const char* what;
    FPoint a, b;
    float width;
    bool reaches;
  } cases[] = {
      {"inside, flat", {10, 20}, {150, 60}, 4.5f, true},
      {"inside, steep", {30, 10}, {50, 110}, 4.5f, true},
      {"crossing", {-300, -40}, {500, 170}, 4.5f, true},
      {"crossing backwards", {500, 170}, {-300, -40}, 9.0f, true},
      {"a long ray through it", {-100000, -25000}, {100000, 25000}, 4.5f, true},
      {"a long steep ray", {80.5f, -100000}, {90.5f, 100000}, 4.5f, true},
      {"a ray whose band reaches in", {-100000, 122}, {100000, 123}, 6.0f, true},
      {"a ray beside it", {-100000, 130}, {100000, 134}, 4.5f, false},
      {"far outside", {5000, 5000}, {9000, 7000}, 4.5f, false},
  };
  const IRect area{0, 0, 200, 120};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingRoot root(1000, 1000);
    Target* t = Add<Target>(&root, 0, 0, 200, 120);
    InvalidateSegment(c.a, c.b, c.width, t, 1);
    const std::vector<IRect> want = Reference(c.a, c.b, c.width, area);
    // Compares the pieces one by one, not just the covered area. A long segment cut to the widget
    // first and split afterwards would give other pieces and fail.
    EXPECT_EQ(t->rects, want);
    EXPECT_EQ(!want.empty(), c.reaches);
    // One update is due even when no piece reaches the widget.
    EXPECT_EQ(t->updates, 1);
    // A few calls even for the long rays: about one per 20 pixels of the widget.
    EXPECT_LE(t->rects.size(), 16u);
  }
}

TEST(InvalidateSegment, NothingButTheUpdateForBadInput) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    FPoint a, b;
    float width;
  } cases[] = {
      {"no length", {5, 5}, {5, 5}, 4.5f},
      {"negative width", {5, 5}, {50, 5}, -1.0f},
      {"width not a number", {5, 5}, {50, 5}, nan},
      {"end not a number", {5, nan}, {50, 5}, 4.5f},
      {"infinite end", {5, 5}, {std::numeric_limits<float>::infinity(), 5}, 4.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingRoot root;
    Target* t = Add<Target>(&root, 0, 0, 200, 120);
    InvalidateSegment(c.a, c.b, c.width, t, 1);
    EXPECT_TRUE(t->rects.empty());
    EXPECT_EQ(t->updates, 1);
    // With update 0 the count stays at the 1 left by the call before.
    InvalidateSegment(c.a, c.b, c.width, t, 0);
    EXPECT_EQ(t->updates, 1);
  }
  // There is no widget to look at afterwards; the call only has to return.
  InvalidateSegment({0, 0}, {10, 10}, 1.0f, nullptr, 1);
}

TEST(InvalidateSegment, ReachesTheRootClippedToTheWidget) {
  RecordingRoot root;
  Box* box = Add<Box>(&root, 100, 100, 50, 50);
  // Forgets what was recorded so far, so the loop sees only the rectangles of the segment.
  root.Clear();
  // In root coordinates the segment runs from x = 90 to 160 at y = 125. The clip to the box leaves
  // 100 to 150, and each rectangle has to cover row 125.
  InvalidateSegment({-10, 25}, {60, 25}, 2.0f, box, 0);
  ASSERT_FALSE(root.invalid.empty());
  for (const std::string& r : root.invalid) {
    int l, t, rr, b;
    ASSERT_EQ(sscanf(r.c_str(), "%d,%d,%d,%d", &l, &t, &rr, &b), 4);
    EXPECT_GE(l, 100);
    EXPECT_LE(rr, 150);
    EXPECT_LE(t, 125);
    EXPECT_GE(b, 126);
  }
}

}  // namespace
}  // namespace widgettest
