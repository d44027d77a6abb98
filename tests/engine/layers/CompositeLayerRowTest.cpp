/*
 * Tests laying one row of one layer over a row of colours. Each test composites into a buffer
 * preset with a known colour and looks at which columns changed. The layer is half as wide as the
 * buffer, so writing past its width would show. The dissolve test recomputes each column with the
 * blend function itself, to pin down how the seed is formed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LayerTestSupport.h"
#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/layers/paint/CompositeLayerRow.h"

namespace {

// Serves both as the backdrop and as the mark of a column that nothing was written to.
constexpr uint32_t kUntouched = 0xFF0000FFu;

// Paint covers the whole 10 by 4 layer, so a column left unchanged is never due to missing paint.
struct RowLayer {
  CLayer layer;
  explicit RowLayer(uint32_t colour) {
    EXPECT_EQ(layer.SetSize(10, 4), kStatusOk);
    PaintRect(&layer, {0, 0, 10, 4}, PaintCell{colour, 0, 0, 0});
  }
};

std::vector<uint32_t> Composite(CLayerBase* layer, int32_t index, int32_t row, int32_t count,
                                float factor = 1.0f) {
  std::vector<uint32_t> out(20, kUntouched);
  CompositeLayerRow(layer, index, row, count, out.data(), factor, &GetGammaTables());
  return out;
}

// A count of 20 is cut to the width of 10. Rows -1 and 4 lie just outside the valid 0 to 3, and a
// negative count lays nothing.
TEST(CompositeLayerRowTest, CountIsHeldToTheWidthAndRowsOutsideDoNothing) {
  RowLayer r(0xFF00FF00u);
  const std::vector<uint32_t> out = Composite(&r.layer, 0, 1, 20);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], 0xFF00FF00u) << i;
  for (int32_t i = 10; i < 20; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], kUntouched) << i;
  const std::vector<uint32_t> none(20, kUntouched);
  EXPECT_EQ(Composite(&r.layer, 0, -1, 10), none);
  EXPECT_EQ(Composite(&r.layer, 0, 4, 10), none);
  EXPECT_EQ(Composite(&r.layer, 0, 0, -3), none);
}

TEST(CompositeLayerRowTest, NothingIsLaidForMarkersHiddenOrClearLayers) {
  const std::vector<uint32_t> none(20, kUntouched);
  CLayerBase marker;
  marker.SetType(kLayerGroupOpen);
  ASSERT_EQ(marker.SetSize(10, 4), kStatusOk);
  EXPECT_EQ(Composite(&marker, 0, 0, 10), none);
  RowLayer r(0xFF00FF00u);
  r.layer.SetVisible(0);
  EXPECT_EQ(Composite(&r.layer, 0, 0, 10), none);
  // Each cause is undone before the next is set, so that one alone has to stop the layer. The
  // closing check at factor 0.5 proves that the layer does lay paint once they are all gone.
  r.layer.SetVisible(1);
  r.layer.effectiveVisible = 0;
  EXPECT_EQ(Composite(&r.layer, 0, 0, 10), none);
  r.layer.effectiveVisible = 1;
  r.layer.effectiveOpacity = 0.0f;
  EXPECT_EQ(Composite(&r.layer, 0, 0, 10), none);
  r.layer.effectiveOpacity = 1.0f;
  EXPECT_EQ(Composite(&r.layer, 0, 0, 10, 0.0f), none);
  EXPECT_NE(Composite(&r.layer, 0, 0, 10, 0.5f), none);
}

TEST(CompositeLayerRowTest, DissolveSeedsEveryColumnFromLayerRowAndColumn) {
  RowLayer r(0x80FF0000u);
  r.layer.SetBlendMode(kLayerBlendDissolve);
  const std::vector<uint32_t> first = Composite(&r.layer, 3, 2, 10);
  EXPECT_EQ(Composite(&r.layer, 3, 2, 10), first);
  PaintBlendPass pass;
  pass.gamma = &GetGammaTables();
  pass.compositeOp = CompositeOver;
  int32_t won = 0;
  for (uint32_t i = 0; i < 10; ++i) {
    // The width 10 times row 2, plus a multiple of layer index 3, plus the column, in unsigned
    // arithmetic that may wrap. Changing any part changes the pattern, so the same call must
    // repeat exactly.
    pass.dissolveSeed = 10u * 2u + 3u * 0x9E3779B9u + i;
    const uint32_t dst = kUntouched, src = 0x80FF0000u;
    uint32_t expected;
    BlendDissolve(&expected, &dst, &src, &pass);
    EXPECT_EQ(first[i], expected) << i;
    won += first[i] != kUntouched;
  }
  // Half-transparent paint wins some columns and loses others.
  EXPECT_GT(won, 0);
  EXPECT_LT(won, 10);
  // Another layer index on the same row must not dissolve in the same pattern.
  EXPECT_NE(Composite(&r.layer, 4, 2, 10), first);
}

}  // namespace
