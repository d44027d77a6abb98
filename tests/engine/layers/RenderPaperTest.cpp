#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/layers/detail/RenderPaper.h"
#include "engine/layers/project/PaperSettings.h"

namespace light42test {

// A grain of `width` x 11 whose pixels step by `dx` across and `dy` down, laid as the paper's
// with the scale slider and depth given.
inline void GiveGrain(TestPainting& p, CImage8& grain, int32_t width, int32_t dx, int32_t dy,
                      float scale, float depth) {
  ASSERT_EQ(grain.Resize(width, 11), kStatusOk);
  CImNav8 g(&grain);
  for (int32_t y = 0; y < 11; ++y)
    for (int32_t x = 0; x < width; ++x) g.Row(y)[x] = static_cast<uint8_t>((x * dx + y * dy) % 256);
  PaperSettings paper;
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 0), kStatusOk);
  paper.grainImage = &grain;
  paper.scale = scale;
  paper.depth = depth;
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 1), kStatusOk);
}

}  // namespace light42test

namespace {

TEST(RenderPaperGrain, RowsMatchThePixelByPixelGrainAtEveryScale) {
  // Scale sliders giving whole steps (factors 0.5 and 1) and fractional ones; a grain deeper
  // than the row is long, and an inverted depth; spans shorter than the grain and wrapping it.
  struct Case {
    float scale;
    float depth;
    int32_t grainWidth;
  };
  const Case cases[] = {{0.0f, 0.5f, 16},   {0.5f, 0.5f, 16}, {0.3f, 0.5f, 16},
                        {0.77f, -0.6f, 16}, {1.0f, 0.9f, 7},  {0.5f, -0.5f, 40}};
  const IPoint spans[] = {{0, 99}, {3, 3}, {5, 17}, {31, 64}, {97, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "scale " << c.scale << " depth " << c.depth << " grain " << c.grainWidth);
    TestPainting p(100, 40);
    CImage8 grain;
    ASSERT_NO_FATAL_FAILURE(
        light42test::GiveGrain(p, grain, c.grainWidth, 53, 91, c.scale, c.depth));
    const RenderPaper render(p.Layers(), 100, 40, false);
    ASSERT_TRUE(render.HasGrain());
    for (const IPoint& span : spans)
      for (const int32_t y : {0, 1, 13, 39}) {
        for (const uint32_t weight : {0u, 100u, 255u}) {
          std::vector<int32_t> row(100, -7);
          render.GrainRow(row.data(), span.x, span.y, y, weight);
          for (int32_t x = 0; x < 100; ++x) {
            const int32_t expected =
                x >= span.x && x <= span.y ? WeightedGrain(render.GrainAt(x, y), weight) : -7;
            ASSERT_EQ(row[static_cast<size_t>(x)], expected)
                << "x " << x << " y " << y << " weight " << weight;
          }
        }
      }
  }
}

TEST(RenderPaperGrain, GrainRowsMetAgainMatchAtEachWeight) {
  // Whole grain pixels a step (scale 1): rows of the grain come back every 11 canvas rows and
  // are taken as weighed before, until the weight changes.
  TestPainting p(60, 40);
  CImage8 grain;
  ASSERT_NO_FATAL_FAILURE(light42test::GiveGrain(p, grain, 9, 37, 71, 0.5f, 0.5f));
  const RenderPaper render(p.Layers(), 60, 40, false);
  ASSERT_TRUE(render.HasGrain());
  for (const uint32_t weight : {255u, 255u, 90u, 255u})
    for (int32_t y = 0; y < 40; ++y) {
      std::vector<int32_t> row(60, -7);
      render.GrainRow(row.data(), 2, 57, y, weight);
      for (int32_t x = 2; x <= 57; ++x)
        ASSERT_EQ(row[static_cast<size_t>(x)], WeightedGrain(render.GrainAt(x, y), weight))
            << "x " << x << " y " << y << " weight " << weight;
    }
}

TEST(RenderPaperGrain, LiftedRowsAreTheGrainRowWithTheLiftAdded) {
  // Whole steps (a kept row, strided or not) and fractional ones; lifts of both signs, and one
  // that wraps as the heights' 32-bit words do.
  const float scales[] = {0.5f, 0.0f, 0.3f};
  const int32_t lifts[] = {1, -300000, (1 << 28) - 1, INT32_MAX};
  const IPoint spans[] = {{0, 99}, {5, 17}, {31, 94}};
  for (const float scale : scales) {
    TestPainting p(100, 40);
    CImage8 grain;
    ASSERT_NO_FATAL_FAILURE(light42test::GiveGrain(p, grain, 16, 53, 91, scale, -0.7f));
    const RenderPaper render(p.Layers(), 100, 40, false);
    ASSERT_TRUE(render.HasGrain());
    for (const IPoint span : spans)
      for (const int32_t lift : lifts)
        for (const int32_t y : {0, 13}) {
          std::vector<int32_t> plain(100, -7), lifted(100, -7);
          render.GrainRow(plain.data(), span.x, span.y, y, 200);
          render.GrainRow(lifted.data(), span.x, span.y, y, 200, lift);
          for (int32_t x = 0; x < 100; ++x) {
            const auto at = static_cast<size_t>(x);
            const int32_t expected = x >= span.x && x <= span.y
                                         ? static_cast<int32_t>(static_cast<uint32_t>(plain[at]) +
                                                                static_cast<uint32_t>(lift))
                                         : -7;
            ASSERT_EQ(lifted[at], expected)
                << "scale " << scale << " lift " << lift << " x " << x << " y " << y;
          }
        }
  }
}

}  // namespace
