/*
 * Checks what a gradient computes and draws in memory: the colour and opacity at a position, the
 * order and ids of its points, copying, and the preview picture. Tests fill lists sorted by
 * position through AddColour and AddAlpha, then ask GetColourAt for one position or RenderPreview
 * for a whole image. GradientColours supplies the two colours that points may follow and that a
 * gradient without points runs between. Ids come from a counter outside the gradient, so tests
 * that address points by id call RenumberPointIds first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GradientTestSupport.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "support/GoldenImage.h"
#include "support/ScopedAllocFailure.h"

namespace gradienttest {

// NaN compares false with every number, so a clamp built from plain comparisons can let it
// through. That is why positions are tested with it separately.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The engine's colours in these tests: red first, blue second.
const GradientColours kRedBlue{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

struct ColourCase {
  const char* name;
  std::vector<KVGradientPoint> colours;
  std::vector<KVAlphaPoint> alphas;
  // 0 gives straight lines between the points and 1 the full curve.
  float smoothness;
  float position;
  // Nonzero reads the gradient from its other end, at 1 - position.
  uint32_t reverse;
  // Red, green, blue and alpha. The colour is not multiplied by alpha: at alpha 0.3 a case below
  // still expects 0.2, 0.4, 0.6. Alpha 0 is the exception and gives four zeros.
  float expected[4];
};

TEST(GradientColourAt, TableOfCases) {
  const KVGradientPoint black = ColourAt(0.0f, 0, 0, 0);
  // A midpoint belongs to the point that ends a segment and says how far along the mean of the two
  // colours lies. With midpoint 0.25 from black to white, 0.125 is half of the first part and
  // gives 0.25, while 0.625 is 0.25 plus half of the remaining 0.75 and gives 0.75.
  const KVGradientPoint white = ColourAt(1.0f, 1, 1, 1);
  // The curved value at a quarter can be checked by hand. A Catmull-Rom cubic through 0, 0, 0.5
  // and 1, taken half way between the middle two, gives (9 x 0.5 - 1) / 16 = 0.21875 for blue, and
  // red is the rest, 0.78125. A straight line would give 0.25 and 0.75.
  const std::vector<ColourCase> cases = {
      {"no points: the first colour at 0", {}, {}, 1.0f, 0.0f, 0, {1, 0, 0, 1}},
      {"no points: the second colour at 1", {}, {}, 1.0f, 1.0f, 0, {0, 0, 1, 1}},
      {"no points, straight: a quarter along", {}, {}, 0.0f, 0.25f, 0, {0.75f, 0, 0.25f, 1}},
      // The curve passes through the mean of the two colours and bows away from the line.
      {"no points, curved: the mean at the middle", {}, {}, 1.0f, 0.5f, 0, {0.5f, 0, 0.5f, 1}},
      {"no points, curved: a quarter along", {}, {}, 1.0f, 0.25f, 0, {0.78125f, 0, 0.21875f, 1}},
      {"one colour point everywhere",
       {ColourAt(0.7f, 0.2f, 0.4f, 0.6f)},
       {},
       1.0f,
       0.1f,
       0,
       {0.2f, 0.4f, 0.6f, 1}},
      {"one alpha point everywhere",
       {ColourAt(0.7f, 0.2f, 0.4f, 0.6f)},
       {AlphaAt(0.9f, 0.3f)},
       1.0f,
       0.2f,
       0,
       {0.2f, 0.4f, 0.6f, 0.3f}},
      {"before the first point",
       {ColourAt(0.2f, 1, 0, 0), ColourAt(0.8f, 0, 1, 0)},
       {AlphaAt(0.3f, 0.25f), AlphaAt(0.6f, 0.75f)},
       1.0f,
       0.1f,
       0,
       {1, 0, 0, 0.25f}},
      {"after the last point",
       {ColourAt(0.2f, 1, 0, 0), ColourAt(0.8f, 0, 1, 0)},
       {AlphaAt(0.3f, 0.25f), AlphaAt(0.6f, 0.75f)},
       1.0f,
       0.9f,
       0,
       {0, 1, 0, 0.75f}},
      {"alpha 0 is transparent black", {white}, {AlphaAt(0.5f, 0.0f)}, 1.0f, 0.5f, 0, {0, 0, 0, 0}},
      {"smoothness 0, midpoints 0.5: linear",
       {black, white},
       {},
       0.0f,
       0.3f,
       0,
       {0.3f, 0.3f, 0.3f, 1}},
      {"midpoint 0.25: the mean at a quarter",
       {black, ColourAt(1.0f, 1, 1, 1, 0.25f)},
       {},
       0.0f,
       0.25f,
       0,
       {0.5f, 0.5f, 0.5f, 1}},
      {"midpoint 0.25: half way to the mean",
       {black, ColourAt(1.0f, 1, 1, 1, 0.25f)},
       {},
       0.0f,
       0.125f,
       0,
       {0.25f, 0.25f, 0.25f, 1}},
      {"midpoint 0.25: half way after the mean",
       {black, ColourAt(1.0f, 1, 1, 1, 0.25f)},
       {},
       0.0f,
       0.625f,
       0,
       {0.75f, 0.75f, 0.75f, 1}},
      {"a NaN position is 0", {black, white}, {}, 0.0f, kNaN, 0, {0, 0, 0, 1}},
      {"below 0 is 0", {black, white}, {}, 0.0f, -3.0f, 0, {0, 0, 0, 1}},
      {"above 1 is 1", {black, white}, {}, 0.0f, 7.0f, 0, {1, 1, 1, 1}},
      {"reversed: 0.2 reads 0.8", {black, white}, {}, 0.0f, 0.2f, 1, {0.8f, 0.8f, 0.8f, 1}},
      {"points following the engine's colours",
       {ColourAt(0.0f, 0, 0, 0, 0.5f, kGradientSecondColour),
        ColourAt(1.0f, 0, 0, 0, 0.5f, kGradientFirstColour)},
       {},
       0.0f,
       0.25f,
       0,
       {0.25f, 0, 0.75f, 1}},
      // A midpoint of 0 has no first half: its start is the start value, never 0 / 0.
      {"midpoint 0 at the segment's start",
       {black, ColourAt(1.0f, 1, 1, 1, 0.0f)},
       {AlphaAt(0.0f, 0.5f), AlphaAt(1.0f, 1.0f, 0.0f)},
       1.0f,
       0.0f,
       0,
       {0, 0, 0, 0.5f}},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    CGradientDef gradient;
    gradient.SetSmoothness(c.smoothness);
    for (const KVGradientPoint& p : c.colours) AddColour(gradient, p);
    for (const KVAlphaPoint& p : c.alphas) AddAlpha(gradient, p);
    // 9 is no possible channel value, so a channel left unwritten fails the comparison.
    float out[4] = {9, 9, 9, 9};
    EXPECT_EQ(gradient.GetColourAt(out, c.position, c.reverse, kRedBlue), out);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], c.expected[k], 1e-5f) << "channel " << k;
  }
}

TEST(GradientColourAt, ReverseMirrorsACurvedGradient) {
  CGradientDef gradient;
  gradient.SetSmoothness(0.7f);
  AddColour(gradient, ColourAt(0.0f, 0.1f, 0.9f, 0.3f));
  // The uneven midpoints make the two parts of a segment differ, so a reversal that swapped the
  // points but forgot to mirror the midpoints would show.
  AddColour(gradient, ColourAt(0.35f, 0.8f, 0.2f, 0.6f, 0.3f));
  AddColour(gradient, ColourAt(1.0f, 0.4f, 0.5f, 1.0f, 0.8f));
  AddAlpha(gradient, AlphaAt(0.1f, 1.0f));
  AddAlpha(gradient, AlphaAt(0.9f, 0.2f, 0.6f));
  for (float p : {0.0f, 0.2f, 0.5f, 0.77f, 1.0f}) {
    float forward[4], back[4];
    gradient.GetColourAt(forward, 1.0f - p, 0, kRedBlue);
    gradient.GetColourAt(back, p, 1, kRedBlue);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(back[k], forward[k]) << p << " channel " << k;
  }
}

TEST(GradientColourAt, TwoPointsAtOnePositionMakeAHardEdge) {
  CGradientDef gradient;
  gradient.SetSmoothness(0.0f);
  AddColour(gradient, ColourAt(0.0f, 1, 0, 0));
  AddColour(gradient, ColourAt(0.5f, 0, 1, 0));
  AddColour(gradient, ColourAt(0.5f, 0, 0, 1));
  AddColour(gradient, ColourAt(1.0f, 0, 0, 0));
  // The points are taken in whatever order the list gave the two equal positions, and the checks
  // use their own colours, so the test does not depend on which was added first.
  const KVGradientPoint& earlier = gradient.ColourPoints()[1];
  const KVGradientPoint& later = gradient.ColourPoints()[2];
  float out[4];
  // Just before the edge the segment runs towards the earlier point's colour...
  gradient.GetColourAt(out, 0.499f, 0, kRedBlue);
  // On the segment from 0 to 0.5, position 0.499 is 0.499 / 0.5 = 0.998 of the way, which leaves
  // 0.002 of the red.
  EXPECT_NEAR(out[0], 0.002f, 1e-4f);
  EXPECT_NEAR(out[1], earlier.green * 0.998f, 1e-4f);
  EXPECT_NEAR(out[2], earlier.blue * 0.998f, 1e-4f);
  // ...and at the edge the later one starts the next.
  gradient.GetColourAt(out, 0.5f, 0, kRedBlue);
  // A position equal to a point's own belongs to the segment that starts there, so nothing of the
  // earlier colour is mixed in.
  EXPECT_FLOAT_EQ(out[1], later.green);
  EXPECT_FLOAT_EQ(out[2], later.blue);
}

TEST(GradientColourAt, NeighboursShapeTheCurveOnlyAcrossDistinctPositions) {
  // A point after the segment's end pulls the second half's curve; the same point at the end's
  // own position does not (it is an edge, not a neighbour).
  auto valueAt = [](float afterPosition) {
    // Smoothness stays at its default, which must curve for the neighbour to matter. Position 0.4
    // lies past the mean at 0.25, in the part of the segment that a following point can bend.
    CGradientDef gradient;
    AddColour(gradient, ColourAt(0.0f, 0, 0, 0));
    AddColour(gradient, ColourAt(0.5f, 0.5f, 0.5f, 0.5f));
    AddColour(gradient, ColourAt(afterPosition, 1, 1, 1));
    float out[4];
    gradient.GetColourAt(out, 0.4f, 0, GradientColours{});
    return out[0];
  };
  // The same segment with no point after it. A third point at 0.5 has to give this value again,
  // and one at 1 a different value.
  const float alone = [] {
    CGradientDef gradient;
    AddColour(gradient, ColourAt(0.0f, 0, 0, 0));
    AddColour(gradient, ColourAt(0.5f, 0.5f, 0.5f, 0.5f));
    float out[4];
    gradient.GetColourAt(out, 0.4f, 0, GradientColours{});
    return out[0];
  }();
  EXPECT_NE(valueAt(1.0f), alone);
  EXPECT_FLOAT_EQ(valueAt(0.5f), alone);
}

TEST(GradientPoints, MovesClampAndKeepTheOrder) {
  CGradientDef gradient;
  AddColour(gradient, ColourAt(0.2f, 1, 0, 0));
  AddColour(gradient, ColourAt(0.6f, 0, 1, 0));
  AddAlpha(gradient, AlphaAt(0.3f, 0.5f));
  AddAlpha(gradient, AlphaAt(0.7f, 1.0f));
  // Gives the colour points ids 0 and 1 and the alpha points 2 and 3, so the moves below act on
  // the first point of each list.
  gradient.RenumberPointIds();
  // The moves act one after another on the same gradient. Colour point 0 starts at 0.2, goes to 1
  // past its neighbour at 0.6, back to 0, stays there for NaN, and ends at 0.4, still in front.
  const struct {
    float to;
    float expected;
  } moves[] = {{1.5f, 1.0f}, {-0.25f, 0.0f}, {kNaN, 0.0f}, {0.4f, 0.4f}};
  for (const auto& move : moves) {
    SCOPED_TRACE(move.to);
    ASSERT_EQ(gradient.SetColourPointPosition(0, move.to), kStatusOk);
    ASSERT_EQ(gradient.SetAlphaPointPosition(2, move.to), kStatusOk);
    // Looked up by id, because a move can change the index: at position 1 the point is second in
    // its list.
    EXPECT_FLOAT_EQ(gradient.FindPoint(0)->position, move.expected);
    EXPECT_FLOAT_EQ(gradient.FindAlphaPoint(2)->position, move.expected);
    for (const auto* list : {&gradient.ColourPoints()}) {
      EXPECT_LE((*list)[0].position, (*list)[1].position);
    }
    EXPECT_LE(gradient.AlphaPoints()[0].position, gradient.AlphaPoints()[1].position);
  }
  // The moved point went past the other and back.
  EXPECT_EQ(gradient.FindColourPointIndex(0), 0);
  EXPECT_EQ(gradient.FindColourPointIndex(1), 1);
}

TEST(GradientPoints, AbsentIdsChangeNothing) {
  CGradientDef gradient;
  AddColour(gradient, ColourAt(0.2f, 1, 0, 0));
  AddAlpha(gradient, AlphaAt(0.3f, 0.5f));
  gradient.RenumberPointIds();
  // Each removal searches its own list, so an id of the other kind counts as absent. The answer is
  // kStatusHandled rather than kStatusOk, which lets a caller tell that nothing was removed.
  EXPECT_EQ(gradient.RemoveColourPoint(1), kStatusHandled);  // 1 is the alpha point
  EXPECT_EQ(gradient.RemoveAlphaPoint(0), kStatusHandled);
  EXPECT_EQ(gradient.SetColourPointPosition(7, 0.5f), kStatusHandled);
  EXPECT_EQ(gradient.SetAlphaPointPosition(7, 0.5f), kStatusHandled);
  EXPECT_EQ(gradient.FindPoint(7), nullptr);
  // An absent id gives -1 because 0 is a real index.
  EXPECT_EQ(gradient.FindColourPointIndex(7), -1);
  EXPECT_EQ(gradient.FindAlphaPointIndex(7), -1);
  EXPECT_EQ(gradient.ColourPoints().Count(), 1);
  EXPECT_EQ(gradient.AlphaPoints().Count(), 1);
  EXPECT_FLOAT_EQ(gradient.ColourPoints()[0].position, 0.2f);
  // Finding by id reaches an alpha point too.
  EXPECT_EQ(gradient.FindPoint(1), static_cast<KVPointHead*>(gradient.FindAlphaPoint(1)));
  EXPECT_EQ(gradient.RemoveColourPoint(0), kStatusOk);
  EXPECT_EQ(gradient.RemoveAlphaPoint(1), kStatusOk);
  EXPECT_EQ(gradient.ColourPoints().Count() + gradient.AlphaPoints().Count(), 0);
}

TEST(GradientPoints, RenumberingGivesColourPointsThenAlphaPoints) {
  CGradientDef gradient;
  // Added out of order: the list sorts these to 0.1, 0.5 and 0.9, and the ids must follow that
  // order, not the order of adding.
  for (float p : {0.9f, 0.1f, 0.5f}) AddColour(gradient, ColourAt(p, 0, 0, 0));
  for (float p : {0.4f, 0.2f}) AddAlpha(gradient, AlphaAt(p, 1));
  (void)NextGradientPointId();
  // An id has just been drawn, so renumbering has to set the counter back instead of carrying on
  // from it.
  gradient.RenumberPointIds();
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(gradient.ColourPoints()[i].id, static_cast<uint32_t>(i));
  EXPECT_EQ(gradient.AlphaPoints()[0].id, 3u);
  EXPECT_EQ(gradient.AlphaPoints()[1].id, 4u);
  // Three colour points and two alpha points use ids 0 to 4, so the next one handed out is 5 and
  // cannot clash with them.
  EXPECT_EQ(PeekGradientPointId(), 5u);
  EXPECT_FLOAT_EQ(gradient.ColourPoints()[0].position, 0.1f);
}

TEST(GradientPoints, CopiesAndMovesKeepListsOrdered) {
  CGradientDef gradient;
  ASSERT_EQ(gradient.SetName(gCString(u"Dusk")), kStatusOk);
  gradient.SetSmoothness(0.25f);
  AddColour(gradient, ColourAt(0.5f, 0, 0, 0));
  CGradientDef copy;
  ASSERT_EQ(copy.CopyFrom(gradient), kStatusOk);
  EXPECT_EQ(Utf8(copy.GetName()), "Dusk");
  EXPECT_FLOAT_EQ(copy.GetSmoothness(), 0.25f);
  // The copy's lists still insert in order (their key and duplicates came along).
  AddColour(copy, ColourAt(0.1f, 0, 0, 0));
  // A second point at 0.5 must be accepted beside the copied one, giving three points rather than
  // two.
  AddColour(copy, ColourAt(0.5f, 1, 1, 1));
  ASSERT_EQ(copy.ColourPoints().Count(), 3);
  EXPECT_FLOAT_EQ(copy.ColourPoints()[0].position, 0.1f);
  CGradientDef moved(std::move(copy));
  AddColour(moved, ColourAt(0.05f, 0, 0, 0));
  EXPECT_FLOAT_EQ(moved.ColourPoints()[0].position, 0.05f);
  // A copy that cannot be held leaves the target as it was.
  {
    // Allocation fails only within these braces. By now moved holds four points and gradient one,
    // so the count below shows whether any of the copy's points got through.
    ScopedAllocFailure failure(1, true);
    EXPECT_EQ(gradient.CopyFrom(moved), kStatusNoMemory);
  }
  EXPECT_EQ(gradient.ColourPoints().Count(), 1);
  EXPECT_EQ(Utf8(gradient.GetName()), "Dusk");
  // Clearing puts smoothness back to 1, not to 0.
  gradient.Clear();
  EXPECT_TRUE(gradient.GetName().IsEmpty());
  EXPECT_FLOAT_EQ(gradient.GetSmoothness(), 1.0f);
  EXPECT_EQ(gradient.ColourPoints().Count(), 0);
}

// ---- Preview ----

uint32_t Pixel(CImage& image, int32_t x, int32_t y) {
  // Opens a navigator for a single read. Nothing here checks x and y, so they must lie inside the
  // image. The value reads as 0xAARRGGBB.
  CImNav nav(&image);
  return nav.Row(y)[x];
}

CImage Filled(int32_t w, int32_t h, uint32_t value) {
  CImage image(w, h);
  CImNav nav(&image);
  nav.Fill(&value);
  return image;
}

TEST(GradientPreview, OnePixelWideTakesPositionZero) {
  CGradientDef gradient;  // first colour to second colour
  // In a wider image the last column sits at position 1, so columns are spaced by width - 1. Here
  // that would be 0, and the column has to take position 0, the pure first colour, without
  // dividing by it.
  CImage image(1, 3);
  {
    // The braces end this navigator before Pixel opens its own on the same image.
    CImNav nav(&image);
    ASSERT_EQ(gradient.RenderPreview(nav, 0, 0, kRedBlue), kStatusOk);
  }
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(Pixel(image, 0, y), 0xFFFF0000u);
}

TEST(GradientPreview, TransparencyShowsTheCheckerboard) {
  struct Case {
    const char* name;
    float alpha;
    // The board has squares of 4 pixels: the corner square and its diagonal neighbour share the
    // darker grey, and the squares beside and below the corner have the lighter one.
    uint32_t atOrigin, atFourZero, atFourFour;
  };
  // For the half transparent case, white at 128 over 0xC0 is (255 x 128 + 192 x 127) / 255 =
  // 223.6, rounded to 0xE0. Over 0xF0 it is 247.5 and a little more, rounded to 0xF8. The result
  // is opaque in each case, because the board lies beneath.
  const Case cases[] = {
      {"transparent", 0.0f, 0xFFC0C0C0u, 0xFFF0F0F0u, 0xFFC0C0C0u},
      // White at alpha 128 over each grey.
      {"half transparent", 0.5f, 0xFFE0E0E0u, 0xFFF8F8F8u, 0xFFE0E0E0u},
      {"opaque", 1.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGradientDef gradient;
    // One colour point and one alpha point make the gradient the same in every column, so
    // differences between pixels come from the board.
    AddColour(gradient, ColourAt(0.5f, 1, 1, 1));
    AddAlpha(gradient, AlphaAt(0.5f, c.alpha));
    CImage image(8, 8);
    {
      CImNav nav(&image);
      ASSERT_EQ(gradient.RenderPreview(nav, 0, 0, kRedBlue), kStatusOk);
    }
    EXPECT_EQ(Pixel(image, 0, 0), c.atOrigin);
    EXPECT_EQ(Pixel(image, 4, 0), c.atFourZero);
    EXPECT_EQ(Pixel(image, 0, 4), c.atFourZero);
    EXPECT_EQ(Pixel(image, 4, 4), c.atFourFour);
  }
}

TEST(GradientPreview, KeepAlphaLeavesTheTargetsAlpha) {
  CGradientDef gradient;
  // The alpha byte 0x12 must survive while the other three bytes are replaced, so a pixel that was
  // not drawn would still show 0x345678.
  CImage image = Filled(4, 2, 0x12345678u);
  {
    CImNav nav(&image);
    // The first 1 asks for the reversed gradient and the second for the target's alpha to be kept.
    ASSERT_EQ(gradient.RenderPreview(nav, 1, 1, kRedBlue), kStatusOk);
  }
  // Reversed: the second colour at the left.
  EXPECT_EQ(Pixel(image, 0, 1), 0x120000FFu);
  // The last of four columns is at position 1, which reversed is 0, so it has the pure first
  // colour.
  EXPECT_EQ(Pixel(image, 3, 0), 0x12FF0000u);
}

TEST(GradientPreview, FailuresLeaveTheImageAlone) {
  CGradientDef gradient;
  CImage image = Filled(64, 64, 0x01020304u);
  {
    // The failure has to be noticed before the first pixel is drawn, since the image must come out
    // unchanged.
    ScopedAllocFailure failure(1, true);
    CImNav nav(&image);
    EXPECT_EQ(gradient.RenderPreview(nav, 0, 0, kRedBlue), kStatusNoMemory);
  }
  EXPECT_EQ(Pixel(image, 5, 2), 0x01020304u);
  // A compressed image cannot be drawn into, and RenderPreview reports this as
  // kStatusInvalidObject without decompressing it.
  ASSERT_EQ(image.Compress(), kStatusOk);
  ASSERT_TRUE(image.IsCompressed());
  {
    CImNav nav(&image);
    EXPECT_EQ(gradient.RenderPreview(nav, 0, 0, kRedBlue), kStatusInvalidObject);
  }
  // The pixels have to be unpacked again before Pixel can look at them.
  ASSERT_EQ(image.Decompress(), kStatusOk);
  EXPECT_EQ(Pixel(image, 5, 2), 0x01020304u);
}

// A sunset with a fading end and a soft dip in opacity, as the editor would make it.
CGradientDef Sunset() {
  CGradientDef gradient;
  gradient.SetSmoothness(0.6f);
  AddColour(gradient, ColourAt(0.0f, 0.1f, 0.1f, 0.45f));
  AddColour(gradient, ColourAt(0.45f, 0.95f, 0.35f, 0.2f, 0.35f));
  // This point follows the first colour, so its own 0, 0, 0 is not used and it appears red under
  // kRedBlue.
  AddColour(gradient, ColourAt(0.7f, 0, 0, 0, 0.5f, kGradientFirstColour));
  AddColour(gradient, ColourAt(1.0f, 1.0f, 0.9f, 0.5f, 0.65f));
  AddAlpha(gradient, AlphaAt(0.0f, 1.0f));
  AddAlpha(gradient, AlphaAt(0.55f, 0.35f, 0.4f));
  AddAlpha(gradient, AlphaAt(0.85f, 1.0f));
  // Opacity falls to 0 at the end, so the golden pictures also cover the board showing through.
  AddAlpha(gradient, AlphaAt(1.0f, 0.0f, 0.7f));
  return gradient;
}

TEST(GradientPreview, MatchesTheGoldenPreviews) {
  const CGradientDef gradient = Sunset();
  for (uint32_t reverse : {0u, 1u}) {
    // The same size as the preview stored in a gradient file.
    CImage image(230, 40);
    {
      CImNav nav(&image);
      ASSERT_EQ(gradient.RenderPreview(nav, reverse, 0, kRedBlue), kStatusOk);
    }
    const std::string name = reverse ? "gradient_preview_reversed.png" : "gradient_preview.png";
    // Not fatal, so the reversed picture is still compared when the first one differs.
    EXPECT_TRUE(golden::MatchesGolden(image, std::string(testpaths::kGoldenDir) + "/" + name));
  }
}

}  // namespace gradienttest
