/*
 * Checks the per-band scratch rows that a layer hands to render threads, and the group steps that
 * run at a group's two markers. A list is walked from the bottom, so the end marker comes first:
 * it either scales the multiplier or swings the target to a row of the begin marker. The begin
 * marker then undoes this, laying an isolated group's row onto the earlier target. Target and
 * multiplier are passed by reference and show the state between the two calls, so the tests run
 * the steps in that order and inspect them in between.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "LayerTestSupport.h"
#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/layers/base/CLayerBase.h"

namespace {

TEST(LayerBands, EveryBandRowCoversTheWidthAfterTheLayerWidened) {
  CLayer layer;
  ASSERT_EQ(layer.SetSize(100, 4), kStatusOk);
  const auto renderAllBands = [&layer]() {
    std::vector<std::thread> bands;
    // One thread per band, since rows of different bands must be usable at the same time without a
    // lock. A failed ASSERT in the lambda ends only that thread's function; the others are still
    // joined.
    for (int32_t band = 0; band < kLayerBandCount; ++band)
      bands.emplace_back([&layer, band]() {
        uint32_t* row = layer.GetBandRow(band);
        const int64_t length = layer.GetBandRowLength(band);
        ASSERT_NE(row, nullptr);
        ASSERT_GE(length, layer.GetWidth());
        // Writing the whole width is what the renderers do; ASan sees any row that is short.
        for (int32_t x = 0; x < layer.GetWidth(); ++x) row[x] = static_cast<uint32_t>(band);
      });
    // The threads hold the layer by reference, and the next SetSize must not run while a row is
    // being written.
    for (std::thread& t : bands) t.join();
  };
  // The first pass uses rows for width 100. If SetSize(700) left those in place, the second pass
  // would write 600 pixels past the end of each.
  renderAllBands();
  ASSERT_EQ(layer.SetSize(700, 4), kStatusOk);
  renderAllBands();
  for (int32_t band = 0; band < kLayerBandCount; ++band)
    EXPECT_GE(layer.GetBandRowLength(band), 700) << band;
}

TEST(LayerBands, RowsStartClearedAndIndicesClamp) {
  CLayerBase marker;
  ASSERT_EQ(marker.SetSize(33, 2), kStatusOk);
  uint32_t* row = marker.GetBandRow(3);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(marker.GetBandRowLength(3), 33);
  for (int32_t x = 0; x < 33; ++x) EXPECT_EQ(row[x], 0u);
  EXPECT_EQ(marker.GetBandRow(-5), marker.GetBandRow(0));
  EXPECT_EQ(marker.GetBandRow(99), marker.GetBandRow(7));
  uint32_t saved = 0;
  // Storing a buffer pointer clamps in the same way: 12 lands in slot 7, and slot 6 stays null.
  marker.SetBandBuffer(&saved, 12);
  EXPECT_EQ(marker.GetBandBuffer(7), &saved);
  EXPECT_EQ(marker.GetBandBuffer(6), nullptr);
}

// The list bottom to top: the group's end marker, one member, the begin marker.
struct Group {
  // The list holds addresses of this object's own layers, so a Group has to stay where it was
  // built; a copy's list would still point into the first one.
  CLayerBase end, begin;
  CLayer member;
  CLayerBase* list[3];
  Group(uint32_t mode, float opacity, int32_t width) : list{&end, &member, &begin} {
    end.SetType(kLayerGroupEnd);
    begin.SetType(kLayerGroupOpen);
    begin.SetBlendMode(mode);
    begin.SetOpacity(opacity);
    // The position of the begin marker in the list, through which the end marker finds its
    // partner.
    end.groupBeginIndex = 2;
    // EXPECT and not ASSERT, because ASSERT returns a void expression, which does not compile in a
    // constructor.
    EXPECT_EQ(begin.SetSize(width, 1), kStatusOk);
    EXPECT_EQ(end.SetSize(width, 1), kStatusOk);
  }
};

TEST(LayerGroupSteps, PassThroughScalesTheMultiplierAndRestoresIt) {
  Group g(kLayerBlendPassThrough, 0.5f, 4);
  std::vector<uint32_t> row(4, 0xFF000000u);
  uint32_t* target = row.data();
  float m = 0.8f;
  // After the list come its length, the marker's index in it, the width and the band. The group's
  // 0.5 is multiplied into the incoming 0.8, giving 0.4.
  CLayerBase::CompositeGroupRow(&g.end, g.list, 3, 0, 4, 0, target, m, &GetGammaTables());
  EXPECT_FLOAT_EQ(m, 0.4f);
  EXPECT_EQ(target, row.data());
  CLayerBase::CompositeGroupRow(&g.begin, g.list, 3, 2, 4, 0, target, m, &GetGammaTables());
  EXPECT_FLOAT_EQ(m, 0.8f);
  EXPECT_EQ(target, row.data());

  // The pixel form does the same with its own band.
  uint32_t pixel = 0;
  uint32_t* p = &pixel;
  m = 1.0f;
  // A pass-through group composites nothing itself, so the blend function and the pass may be null
  // here.
  CLayerBase::CompositeGroupPixel(&g.end, 5, g.list, 3, p, m, nullptr, nullptr);
  EXPECT_FLOAT_EQ(m, 0.5f);
  CLayerBase::CompositeGroupPixel(&g.begin, 5, g.list, 3, p, m, nullptr, nullptr);
  EXPECT_FLOAT_EQ(m, 1.0f);
}

TEST(LayerGroupSteps, AnIsolatedGroupLaysItsRowDownAtItsOpacity) {
  const GammaTables* gamma = &GetGammaTables();
  Group g(kLayerBlendNormal, 0.5f, 3);
  std::vector<uint32_t> row(3, 0xFFFFFFFFu);
  uint32_t* target = row.data();
  float m = 1.0f;
  CLayerBase::CompositeGroupRow(&g.end, g.list, 3, 0, 3, 0, target, m, gamma);
  ASSERT_NE(target, row.data());
  EXPECT_EQ(target, g.begin.GetBandRow(0));
  // The members paint into the group's own row: red over two pixels, nothing on the third.
  target[0] = target[1] = 0xFFFF0000u;
  CLayerBase::CompositeGroupRow(&g.begin, g.list, 3, 2, 3, 0, target, m, gamma);
  EXPECT_EQ(target, row.data());
  PaintBlendPass pass;
  pass.gamma = gamma;
  const uint32_t white = 0xFFFFFFFFu, halfRed = 0x7FFF0000u;  // alpha 255 x 128 / 256
  uint32_t expected;
  CompositeOver(&expected, &white, &halfRed, &pass);
  EXPECT_EQ(row[0], expected);
  EXPECT_EQ(row[1], expected);
  // The third pixel was never painted, so it stays white only if the group's row held nothing when
  // the group opened.
  EXPECT_EQ(row[2], 0xFFFFFFFFu);
  // Guards the expected value itself: a CompositeOver that merely kept the backdrop or copied the
  // source would otherwise go unnoticed.
  EXPECT_NE(expected, 0xFFFFFFFFu);
  EXPECT_NE(expected, 0xFFFF0000u);

  // Hidden, the group's row is dropped and the target comes back untouched.
  g.begin.SetVisible(0);
  std::vector<uint32_t> again(3, 0xFF00FF00u);
  target = again.data();
  // The hidden group still redirects the target, otherwise the red written next would land in the
  // caller's row.
  CLayerBase::CompositeGroupRow(&g.end, g.list, 3, 0, 3, 0, target, m, gamma);
  target[0] = 0xFFFF0000u;
  CLayerBase::CompositeGroupRow(&g.begin, g.list, 3, 2, 3, 0, target, m, gamma);
  EXPECT_EQ(target, again.data());
  EXPECT_EQ(again[0], 0xFF00FF00u);
}

// Inside a pass-through group the members of an isolated group start at the multiplier 1, and
// the outer opacity weighs the group's row once; the row and pixel steps alike.
TEST(LayerGroupSteps, AnIsolatedGroupInsideAPassThroughGroupTakesItsOpacityOnce) {
  const GammaTables* gamma = &GetGammaTables();
  Group outer(kLayerBlendPassThrough, 0.5f, 2), inner(kLayerBlendNormal, 1.0f, 2);
  PaintBlendPass pass;
  pass.gamma = gamma;
  const uint32_t white = 0xFFFFFFFFu, halfRed = 0x7FFF0000u;  // alpha 255 x 128 / 256
  uint32_t expected;
  CompositeOver(&expected, &white, &halfRed, &pass);

  std::vector<uint32_t> row(2, white);
  uint32_t* target = row.data();
  float m = 1.0f;
  // The multiplier runs 1.0, 0.5 inside the outer group, 1.0 inside the inner one, then back to
  // 0.5 and 1.0 as they close. Were it left at 0.5 for the inner members, the red would be weighed
  // twice and end at a quarter.
  CLayerBase::CompositeGroupRow(&outer.end, outer.list, 3, 0, 2, 0, target, m, gamma);
  CLayerBase::CompositeGroupRow(&inner.end, inner.list, 3, 0, 2, 0, target, m, gamma);
  EXPECT_FLOAT_EQ(m, 1.0f);
  target[0] = 0xFFFF0000u;
  CLayerBase::CompositeGroupRow(&inner.begin, inner.list, 3, 2, 2, 0, target, m, gamma);
  EXPECT_FLOAT_EQ(m, 0.5f);
  CLayerBase::CompositeGroupRow(&outer.begin, outer.list, 3, 2, 2, 0, target, m, gamma);
  EXPECT_FLOAT_EQ(m, 1.0f);
  EXPECT_EQ(target, row.data());
  EXPECT_EQ(row[0], expected);
  EXPECT_EQ(row[1], white);

  uint32_t pixel = white;
  uint32_t* p = &pixel;
  m = 1.0f;
  const PaintBlendFunction over = GetPaintBlendFunction(kLayerBlendNormal, 2, &pass);
  CLayerBase::CompositeGroupPixel(&outer.end, 6, outer.list, 3, p, m, over, &pass);
  CLayerBase::CompositeGroupPixel(&inner.end, 6, inner.list, 3, p, m, over, &pass);
  EXPECT_FLOAT_EQ(m, 1.0f);
  *p = 0xFFFF0000u;
  CLayerBase::CompositeGroupPixel(&inner.begin, 6, inner.list, 3, p, m, over, &pass);
  CLayerBase::CompositeGroupPixel(&outer.begin, 6, outer.list, 3, p, m, over, &pass);
  EXPECT_FLOAT_EQ(m, 1.0f);
  EXPECT_EQ(p, &pixel);
  EXPECT_EQ(pixel, expected);
}

TEST(LayerGroupSteps, MarkersThatNameNoGroupAreIgnored) {
  Group g(kLayerBlendNormal, 1.0f, 2);
  std::vector<uint32_t> row(2, 0xFF123456u);
  // The list has three entries, so 3 is the first index past its end, while 1 is in range but
  // names the paint layer.
  for (int32_t index : {-1, 3, 1, 10}) {
    g.end.groupBeginIndex = index;  // outside the list, or a paint layer
    uint32_t* target = row.data();
    float m = 0.75f;
    CLayerBase::CompositeGroupRow(&g.end, g.list, 3, 0, 2, 0, target, m, &GetGammaTables());
    EXPECT_EQ(target, row.data()) << index;
    EXPECT_EQ(m, 0.75f) << index;
  }
  uint32_t* target = row.data();
  float m = 1.0f;
  // A paint layer passed to the step is no marker, so nothing is redirected or drawn.
  CLayerBase::CompositeGroupRow(&g.member, g.list, 3, 1, 2, 0, target, m, &GetGammaTables());
  EXPECT_EQ(target, row.data());
  EXPECT_EQ(row[0], 0xFF123456u);
}

}  // namespace
