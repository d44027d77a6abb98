#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/layers/detail/LightRow.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/layers/render/LightCache.h"
#include "engine/layers/render/SurfaceLighting.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace light42test {

constexpr int32_t kNarrowTop = 1 << 28;

// Three rows of paint heights and of grain heights, the row's colours and surface words, and
// a glow row, for lighting one row both ways.
struct LitRows {
  std::vector<int32_t> heights[3], grain[3];
  std::vector<uint32_t> colours, words, glow;
};

enum class Heights { kFlat, kSmall, kNarrowEdge, kWide };

// Heights that change in steps, so neighbours often light alike and runs cross the stretches;
// grain that repeats; colours and words in runs, some transparent, some sparkling.
LitRows MakeRows(std::mt19937& rng, int32_t width, Heights kind) {
  LitRows r;
  const auto pick = [&](int32_t x) -> int32_t {
    switch (kind) {
      case Heights::kFlat:
        return 5000;
      case Heights::kSmall:
        return static_cast<int32_t>((x / 3) % 7) * 900 + static_cast<int32_t>(rng() % 3) * 40;
      case Heights::kNarrowEdge:
        return rng() % 2 ? kNarrowTop - 1 : -kNarrowTop;
      case Heights::kWide:
        return rng() % 3 ? std::numeric_limits<int32_t>::max() - static_cast<int32_t>(rng() % 9)
                         : static_cast<int32_t>(rng() % 100000);
    }
    return 0;
  };
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t x = 0; x < width; ++x) {
      r.heights[k].push_back(pick(x));
      r.grain[k].push_back(kind == Heights::kNarrowEdge
                               ? (rng() % 2 ? kNarrowTop - 1 : -kNarrowTop)
                               : static_cast<int32_t>(((x + k) % 5) * 256 * 31));
    }
  uint32_t colour = 0xFF806040u, word = 150u << 16;
  for (int32_t x = 0; x < width; ++x) {
    if (rng() % 6 == 0) colour = static_cast<uint32_t>(rng()) | (rng() % 4 ? 0xFF000000u : 0u);
    if (rng() % 7 == 0) {
      const uint32_t choice = static_cast<uint32_t>(rng()) % 4;
      word = choice == 0   ? 0u
             : choice == 1 ? (254u << 16 | 255u)
             : choice == 2 ? (static_cast<uint32_t>(rng()) & 0x00FF00FFu)
                           : (150u << 16);
    }
    r.colours.push_back(colour);
    r.words.push_back(word);
  }
  r.glow.assign(static_cast<size_t>(width / 2 + 2), 0xFF000000u);
  return r;
}

LightRowInput InputOf(const CKV3Renderer& renderer, const CImNav8* map, LitRows& r, int32_t width,
                      int64_t kx, int64_t ty) {
  LightRowInput in;
  in.renderer = &renderer;
  in.lightMap = map;
  bool narrow = true;
  for (int32_t k = 0; k < 3; ++k) {
    in.heights[k] = r.heights[k].data();
    in.grain[k] = r.grain[k].data();
    narrow =
        narrow && HeightsAreNarrow(in.heights[k], width) && HeightsAreNarrow(in.grain[k], width);
  }
  in.narrow = narrow;
  in.surface = r.words.data();
  in.width = width;
  in.kx = kx;
  in.ty = ty;
  in.glowRow = r.glow.data();
  in.glowWidth = static_cast<int32_t>(r.glow.size());
  return in;
}

// Lights `rows` with the fast form (no light map, no cache) and a copy with the plain form, the
// whole width; the plain form's rows.
LitRows LitBothWays(const CKV3Renderer& renderer, LitRows* rows, int32_t width, int64_t kx) {
  LitRows plainRows = *rows;
  LightRow(InputOf(renderer, nullptr, *rows, width, kx, 0), 0, width - 1, rows->colours.data(),
           nullptr);
  LightRowPlain(InputOf(renderer, nullptr, plainRows, width, kx, 0), 0, width - 1,
                plainRows.colours.data());
  return plainRows;
}

}  // namespace light42test

namespace {

// A 16 x 16 light map whose values change in both directions and wrap.
void FillLightMap(CImage8* image) {
  ASSERT_EQ(image->Resize(16, 16), kStatusOk);
  CImNav8 map(image);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) map.Row(y)[x] = static_cast<uint8_t>((x * 29 + y * 11) % 256);
}

using light42test::Heights;
using light42test::LitRows;

TEST(LightRow, HeightsAreNarrowUpTo2To28InEitherSign) {
  constexpr int32_t kTop = light42test::kNarrowTop;
  struct Case {
    int32_t value;
    bool narrow;
  };
  const Case cases[] = {{0, true},
                        {kTop - 1, true},
                        {-kTop, true},
                        {kTop, false},
                        {-kTop - 1, false},
                        {std::numeric_limits<int32_t>::max(), false},
                        {std::numeric_limits<int32_t>::min(), false}};
  // The odd one at every place of the wide and narrow vectors and of the tail after them.
  for (const Case& c : cases)
    for (int32_t n : {1, 4, 7, 9, 13, 17})
      for (int32_t at = 0; at < n; ++at) {
        std::vector<int32_t> heights(static_cast<size_t>(n), 12345);
        heights[static_cast<size_t>(at)] = c.value;
        EXPECT_EQ(HeightsAreNarrow(heights.data(), n), c.narrow)
            << c.value << " at " << at << " of " << n;
      }
  EXPECT_TRUE(HeightsAreNarrow(nullptr, 0));
}

// The one-pass grain add against the bound and the add taken one after the other: heights at
// and past the narrow bound in either sign, at every place of the eight-wide, four-wide and
// one-by-one parts, grain of any size; a row that is not narrow keeps its heights.
TEST(LightRow, AddGrainIfNarrowEqualsTheBoundThenTheAdd) {
  constexpr int32_t kTop = light42test::kNarrowTop;
  const int32_t odd[] = {0,
                         kTop - 1,
                         -kTop,
                         kTop,
                         -kTop - 1,
                         std::numeric_limits<int32_t>::max(),
                         std::numeric_limits<int32_t>::min()};
  std::mt19937 rng(17);
  for (const int32_t value : odd)
    for (int32_t n : {0, 1, 3, 4, 7, 8, 9, 13, 16, 17, 31, 40})
      for (int32_t at = 0; at < std::max(n, 1); ++at) {
        std::vector<int32_t> heights, grain;
        for (int32_t i = 0; i < n; ++i) {
          heights.push_back(static_cast<int32_t>(rng() % (2u * kTop)) - kTop);
          grain.push_back(static_cast<int32_t>(rng()));
        }
        if (n > 0) heights[static_cast<size_t>(at)] = value;
        std::vector<int32_t> expected = heights;
        const bool narrow = HeightsAreNarrow(expected.data(), n);
        if (narrow) {
          // The sums wrap as the lanes do; the lighting only ever adds grain under 2^24.
          for (int32_t i = 0; i < n; ++i)
            expected[static_cast<size_t>(i)] =
                static_cast<int32_t>(static_cast<uint32_t>(expected[static_cast<size_t>(i)]) +
                                     static_cast<uint32_t>(grain[static_cast<size_t>(i)]));
        }
        EXPECT_EQ(AddGrainIfNarrow(heights.data(), grain.data(), n), narrow)
            << value << " at " << at << " of " << n;
        EXPECT_EQ(heights, expected) << value << " at " << at << " of " << n;
      }
  // Grain as a render adds it (under 2^24) gives AddGrain's sums.
  std::vector<int32_t> heights(45), grain(45);
  for (size_t i = 0; i < heights.size(); ++i) {
    heights[i] = static_cast<int32_t>(rng() % 100000u);
    grain[i] = static_cast<int32_t>(rng() % (1u << 24));
  }
  std::vector<int32_t> added = heights;
  AddGrain(added.data(), grain.data(), 45);
  ASSERT_TRUE(AddGrainIfNarrow(heights.data(), grain.data(), 45));
  EXPECT_EQ(heights, added);
}

// The fast row against the pixel-by-pixel one: widths and spans that end inside and at the
// canvas's edges and cross the stretches, heights flat, small, at the narrow bound and past
// it, curvature on and off, sparkles into the glow row, with and without a light map, narrow
// rows with their grain added into their heights, and a cache carried from row to row (and
// reset between lightings) as a render carries it.
TEST(LightRow, EqualsLightingPixelByPixel) {
  CImage8 mapImage;
  ASSERT_NO_FATAL_FAILURE(FillLightMap(&mapImage));
  CImNav8 map(&mapImage);
  CKV3Renderer renderer;
  ASSERT_EQ(renderer.InstallDefaultLights(), kStatusOk);
  struct Span {
    int32_t width, x0, x1;
  };
  const Span spans[] = {{1, 0, 0},       {2, 0, 1},     {3, 0, 2},     {5, 1, 3},
                        {9, 0, 8},       {64, 0, 63},   {65, 0, 64},   {66, 1, 64},
                        {130, 3, 129},   {200, 0, 199}, {200, 63, 64}, {257, 17, 250},
                        {1000, 400, 999}};
  const Heights kinds[] = {Heights::kFlat, Heights::kSmall, Heights::kNarrowEdge, Heights::kWide};
  std::mt19937 rng(42);
  LightCache cache;
  int32_t narrowRows = 0, wideRows = 0, grainAddedRows = 0;
  for (const bool withMap : {false, true})
    for (const int64_t kx : {int64_t{0}, int64_t{-3}, int64_t{-2758}}) {
      cache.Reset();
      for (const Span& s : spans)
        for (const Heights kind : kinds) {
          SCOPED_TRACE("width " + std::to_string(s.width) + " columns " + std::to_string(s.x0) +
                       ".." + std::to_string(s.x1) + " heights " +
                       std::to_string(static_cast<int>(kind)) + " kx " + std::to_string(kx) +
                       (withMap ? " with map" : ""));
          LitRows rows = light42test::MakeRows(rng, s.width, kind);
          LitRows plainRows = rows;
          const int64_t ty = kx * 37;
          const CImNav8* lightMap = withMap ? &map : nullptr;
          const LightRowInput fast =
              light42test::InputOf(renderer, lightMap, rows, s.width, kx, ty);
          const LightRowInput plain =
              light42test::InputOf(renderer, lightMap, plainRows, s.width, kx, ty);
          (fast.narrow ? narrowRows : wideRows)++;
          LightRow(fast, s.x0, s.x1, rows.colours.data(), &cache);
          LightRowPlain(plain, s.x0, s.x1, plainRows.colours.data());
          ASSERT_EQ(rows.colours, plainRows.colours);
          ASSERT_EQ(rows.glow, plainRows.glow);
          // Again without the cache, on rows lit afresh.
          LitRows again = light42test::MakeRows(rng, s.width, kind);
          LitRows againPlain = again;
          LightRow(light42test::InputOf(renderer, lightMap, again, s.width, kx, ty), s.x0, s.x1,
                   again.colours.data(), nullptr);
          LightRowPlain(light42test::InputOf(renderer, lightMap, againPlain, s.width, kx, ty), s.x0,
                        s.x1, againPlain.colours.data());
          ASSERT_EQ(again.colours, againPlain.colours);
          ASSERT_EQ(again.glow, againPlain.glow);
          // Narrow rows holding their grain in their heights, as a render lights them: all
          // three, or only the row above (which takes the wide way).
          for (const int32_t added : {3, 1}) {
            SCOPED_TRACE(std::to_string(added) + " rows with their grain added");
            LitRows held = light42test::MakeRows(rng, s.width, kind);
            LitRows heldPlain = held;
            LightRowInput in = light42test::InputOf(renderer, lightMap, held, s.width, kx, ty);
            if (!in.narrow) continue;
            ++grainAddedRows;
            for (int32_t k = 0; k < added; ++k) {
              AddGrain(held.heights[k].data(), held.grain[k].data(), s.width);
              in.grain[k] = nullptr;
            }
            LightRow(in, s.x0, s.x1, held.colours.data(), &cache);
            LightRowPlain(light42test::InputOf(renderer, lightMap, heldPlain, s.width, kx, ty),
                          s.x0, s.x1, heldPlain.colours.data());
            ASSERT_EQ(held.colours, heldPlain.colours);
            ASSERT_EQ(held.glow, heldPlain.glow);
          }
        }
    }
  // Both ways of taking the differences were taken.
  EXPECT_GT(narrowRows, 0);
  EXPECT_GT(wideRows, 0);
  EXPECT_GT(grainAddedRows, 0);
}

// A row whose colours are given as one colour and not laid lights as the row holding that
// colour in every column: curved or not, grain added or not, with and without a cache, over
// spans that end inside a stretch. The columns outside the span stay as they were.
TEST(LightRow, OneColourNotLaidLightsAsTheRowLaid) {
  CImage8 mapImage;
  ASSERT_NO_FATAL_FAILURE(FillLightMap(&mapImage));
  CImNav8 map(&mapImage);
  CKV3Renderer renderer;
  ASSERT_EQ(renderer.InstallDefaultLights(), kStatusOk);
  struct Span {
    int32_t width, x0, x1;
  };
  const Span spans[] = {{1, 0, 0}, {9, 0, 8}, {257, 0, 256}, {600, 3, 517}, {1000, 0, 999}};
  const uint32_t colours[] = {0xFF806040u, 0xFFFFFFFFu, 0xFF000000u};
  std::mt19937 rng(7);
  LightCache cache;
  int32_t curvedRows = 0;
  for (const bool withMap : {false, true})
    for (const int64_t kx : {int64_t{0}, int64_t{-3}, int64_t{-2758}})
      for (const bool added : {false, true})
        for (const bool cached : {false, true})
          for (const Span& s : spans)
            for (const uint32_t colour : colours) {
              SCOPED_TRACE("width " + std::to_string(s.width) + " kx " + std::to_string(kx) +
                           (added ? " grain added" : "") + (cached ? " cached" : "") +
                           (withMap ? " with map" : "") + " colour " + std::to_string(colour));
              const Heights kind = rng() % 2 ? Heights::kSmall : Heights::kFlat;
              LitRows laid = light42test::MakeRows(rng, s.width, kind);
              for (uint32_t& c : laid.colours) c = static_cast<uint32_t>(rng());
              LitRows given = laid;
              std::fill(laid.colours.begin() + s.x0, laid.colours.begin() + s.x1 + 1, colour);
              const int64_t ty = kx * 11;
              const CImNav8* lightMap = withMap ? &map : nullptr;
              LightRowInput inLaid =
                  light42test::InputOf(renderer, lightMap, laid, s.width, kx, ty);
              LightRowInput inGiven =
                  light42test::InputOf(renderer, lightMap, given, s.width, kx, ty);
              ASSERT_TRUE(inLaid.narrow);
              if (added)
                for (int32_t k = 0; k < 3; ++k) {
                  AddGrain(laid.heights[k].data(), laid.grain[k].data(), s.width);
                  AddGrain(given.heights[k].data(), given.grain[k].data(), s.width);
                  inLaid.grain[k] = inGiven.grain[k] = nullptr;
                }
              inGiven.flat = true;
              inGiven.flatColour = colour;
              if (kx != 0 && !cached) ++curvedRows;
              cache.Reset();
              LightRow(inLaid, s.x0, s.x1, laid.colours.data(), cached ? &cache : nullptr);
              cache.Reset();
              LightRow(inGiven, s.x0, s.x1, given.colours.data(), cached ? &cache : nullptr);
              ASSERT_EQ(given.colours, laid.colours);
              ASSERT_EQ(given.glow, laid.glow);
            }
  EXPECT_GT(curvedRows, 0);
}

// A curved row of even paint, its colours and surface words one value each over the span
// (laid in the row, or given as one colour and not laid, the row then also the output), lights
// as pixel by pixel: shine 0, middling and full; metal under a map and without; sparkling paint
// into the glow row; a transparent colour; the default lights and lights beyond the lanes;
// spans crossing the stretches and ending inside them, curvature gentle and steep.
TEST(LightRow, EvenCurvedRowEqualsLightingPixelByPixel) {
  CImage8 mapImage;
  ASSERT_NO_FATAL_FAILURE(FillLightMap(&mapImage));
  CImNav8 map(&mapImage);
  CKV3Renderer defaults;
  ASSERT_EQ(defaults.InstallDefaultLights(), kStatusOk);
  CKV3Renderer beyond;
  ASSERT_EQ(beyond.InstallDefaultLights(), kStatusOk);
  ASSERT_EQ(beyond.AddLight(CKV3Renderer::Light(0xFFFFFFFFu, {-0.1f, 0.4f, 1.0f}, 2, 400000000u)),
            kStatusOk);
  struct Span {
    int32_t width, x0, x1;
  };
  const Span spans[] = {{300, 0, 299}, {1000, 3, 900}, {700, 17, 81}};
  const uint32_t words[] = {0u, 150u << 16, 255u << 16, 150u << 16 | 90u, 254u << 16 | 255u};
  const uint32_t colours[] = {0xFF806040u, 0x80FFFFFFu, 0x00406080u};
  std::mt19937 rng(23);
  for (const CKV3Renderer* renderer : {&defaults, &beyond})
    for (const bool withMap : {false, true})
      for (const bool given : {false, true})
        for (const int64_t kx : {int64_t{-2}, int64_t{-2758}})
          for (const Span& s : spans)
            for (const uint32_t word : words)
              for (const uint32_t colour : colours) {
                SCOPED_TRACE(std::string(renderer == &beyond ? "beyond" : "defaults") +
                             (withMap ? " with map" : "") + (given ? " given" : " laid") + " kx " +
                             std::to_string(kx) + " width " + std::to_string(s.width) + " word " +
                             std::to_string(word) + " colour " + std::to_string(colour));
                LitRows rows;
                for (int32_t k = 0; k < 3; ++k)
                  for (int32_t x = 0; x < s.width; ++x) {
                    rows.heights[k].push_back(6000 + k * 700);
                    rows.grain[k].push_back(static_cast<int32_t>(rng() % 23) * 4100);
                  }
                for (int32_t x = 0; x < s.width; ++x) {
                  const bool inside = x >= s.x0 && x <= s.x1;
                  rows.colours.push_back(inside ? colour : static_cast<uint32_t>(rng()));
                  rows.words.push_back(inside ? word : static_cast<uint32_t>(rng()) & 0x00FF00FFu);
                }
                rows.glow.assign(static_cast<size_t>(s.width / 2 + 1), 0xFF000000u);
                LitRows plainRows = rows;
                const CImNav8* lightMap = withMap ? &map : nullptr;
                const int64_t ty = kx * 37;
                LightRowInput fast =
                    light42test::InputOf(*renderer, lightMap, rows, s.width, kx, ty);
                fast.even = true;
                if (given) {
                  fast.flat = true;
                  fast.flatColour = colour;
                  for (int32_t x = s.x0; x <= s.x1; ++x) rows.colours[static_cast<size_t>(x)] = 0;
                }
                LightRow(fast, s.x0, s.x1, rows.colours.data(), nullptr);
                LightRowPlain(light42test::InputOf(*renderer, lightMap, plainRows, s.width, kx, ty),
                              s.x0, s.x1, plainRows.colours.data());
                ASSERT_EQ(rows.colours, plainRows.colours);
                ASSERT_EQ(rows.glow, plainRows.glow);
              }
}

// Lights in the plane of x and z, whose y parts are 0: the lanes leave their products with ny
// out. Slopes across of exactly the tilt step make nx equal nz, so a light across x at 45
// degrees (half vector (1, 0, 1) / sqrt 2) sums to a 0 of either sign; flat slopes; other
// slopes random and steep; at every lane, shine and metal varied, under each light alone and
// all together.
TEST(LightRow, LightsInThePlaneOfXAndZEqualLightingPixelByPixel) {
  // Bright, so that a term a unit off shows; the colours below are dark enough for the lit
  // channels to stay under white.
  const CKV3Renderer::Light inPlane[] = {
      CKV3Renderer::Light(0xFFFFFFFFu, {1.0f, 0.0f, 0.0f}, 4, 200u),
      CKV3Renderer::Light(0xF0FFFFFFu, {-3.0f, 0.0f, 1.0f}, 255, 240u),
      CKV3Renderer::Light(0xE0FFFFFFu, {40.0f, 0.0f, 20.0f}, 1, 160u),
      CKV3Renderer::Light(0xFFFFFFFFu, {0.0f, 0.0f, 1.0f}, 32, 128u),
  };
  const int32_t width = 2003;
  std::mt19937 rng(31);
  for (int32_t only = -1; only < 4; ++only)
    for (const int64_t kx : {int64_t{0}, int64_t{-2}}) {
      SCOPED_TRACE("light " + std::to_string(only) + " kx " + std::to_string(kx));
      CKV3Renderer renderer;
      for (int32_t i = 0; i < 4; ++i) {
        if (only < 0 || only == i) {
          ASSERT_EQ(renderer.AddLight(inPlane[i]), kStatusOk);
        }
      }
      // A lane's term a unit off moves a dark channel in about one pixel of a hundred: many
      // rows.
      for (int32_t round = 0; round < 8; ++round) {
        LitRows rows;
        for (int32_t k = 0; k < 3; ++k)
          for (int32_t x = 0; x < width; ++x) {
            // In runs: columns two apart a tilt step apart, so the slope across is the step;
            // random heights; flat paint on flat grain, whose normal (0, 0, -1) faces the light
            // above square on (d at 1).
            const int32_t step = (x / 2) % 2 ? 56340 : -56340;
            const int32_t random = static_cast<int32_t>(rng() % 400001) - 200000;
            const int32_t run = (x / 40) % 3;
            rows.heights[k].push_back(run == 0 ? step : run == 1 ? random : 5000);
            rows.grain[k].push_back(k == 1 || run == 2 ? 0
                                                       : static_cast<int32_t>(rng() % 5) * 1000);
          }
        for (int32_t x = 0; x < width; ++x) {
          rows.colours.push_back((static_cast<uint32_t>(rng()) & 0x001F1F1Fu) | 0xFF000000u);
          rows.words.push_back(static_cast<uint32_t>(rng()) % 254u << 16 |
                               (rng() % 3 ? 0u : static_cast<uint32_t>(rng()) % 255u));
        }
        rows.glow.assign(width / 2 + 1, 0xFF000000u);
        const LitRows plainRows = light42test::LitBothWays(renderer, &rows, width, kx);
        ASSERT_EQ(rows.colours, plainRows.colours) << "round " << round;
      }
    }
}

// Lights whose terms leave the lanes the row lights eight pixels in, and more lights than
// the lanes take: the fast row still equals the pixel-by-pixel one, every pixel its own slope
// (steep curvature), with and without a map.
TEST(LightRow, LightsBeyondTheLanesEqualLightingPixelByPixel) {
  CImage8 mapImage;
  ASSERT_EQ(mapImage.Resize(8, 8), kStatusOk);
  CImNav8 map(&mapImage);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) map.Row(y)[x] = static_cast<uint8_t>(x * 30 + y);
  struct Setup {
    const char* name;
    std::vector<CKV3Renderer::Light> extra;
  };
  const CKV3Renderer::Light blinding(0xFFFFFFFFu, {-0.1f, 0.4f, 1.0f}, 2, 400000000u);
  const CKV3Renderer::Light bright(0xFFFFFFFFu, {0.2f, 0.1f, 1.0f}, 4, 2000u);
  // Facing a flat normal square on, at the strength whose terms, with the default lights',
  // sum to just under what the lanes take unchecked.
  const CKV3Renderer::Light atBound(0xFFFFFFFFu, {0.0f, 0.0f, 1.0f}, 1, 16148u);
  const std::vector<Setup> setups = {
      {"blinding", {blinding}},
      {"at the bound", {atBound}},
      {"bright", {bright, bright, bright}},
      {"many", std::vector<CKV3Renderer::Light>(70, CKV3Renderer::Light())},
  };
  std::mt19937 rng(9);
  for (const Setup& setup : setups)
    for (const bool withMap : {false, true}) {
      SCOPED_TRACE(std::string(setup.name) + (withMap ? " with map" : ""));
      CKV3Renderer renderer;
      ASSERT_EQ(renderer.InstallDefaultLights(), kStatusOk);
      for (const CKV3Renderer::Light& light : setup.extra)
        ASSERT_EQ(renderer.AddLight(light), kStatusOk);
      const int32_t width = 150;
      LitRows rows = light42test::MakeRows(rng, width, Heights::kSmall);
      LitRows plainRows = rows;
      const CImNav8* lightMap = withMap ? &map : nullptr;
      // With the glow row: the blinding light's sparkles are full strength, not overflowed.
      LightRowInput fast = light42test::InputOf(renderer, lightMap, rows, width, -2758, -2758 * 5);
      LightRowInput plain =
          light42test::InputOf(renderer, lightMap, plainRows, width, -2758, -2758 * 5);
      LightRow(fast, 0, width - 1, rows.colours.data(), nullptr);
      LightRowPlain(plain, 0, width - 1, plainRows.colours.data());
      ASSERT_EQ(rows.colours, plainRows.colours);
      ASSERT_EQ(rows.glow, plainRows.glow);
    }
}

// Slopes of both differences 0 (flat paint on flat grain, no curvature) and slopes of one, lit
// eight at a time beside each other, every pixel a colour and surface of its own so none is
// taken from its neighbour: the lanes give what the pixel-by-pixel way's flat normal gives.
// Then again with a light facing the flat normal square on, at the strength whose terms, with the
// default lights', sum to just under what the lanes take unchecked, the sums reach that bound.
TEST(LightRow, FlatSlopesInLanesEqualLightingPixelByPixel) {
  CKV3Renderer renderer;
  ASSERT_EQ(renderer.InstallDefaultLights(), kStatusOk);
  const int32_t width = 100;
  std::mt19937 rng(5);
  for (const bool atBound : {false, true})
    for (const int32_t bump : {0, 1, -1}) {
      SCOPED_TRACE("bump " + std::to_string(bump) + (atBound ? " light at the bound" : ""));
      if (atBound && bump == 0) {
        ASSERT_EQ(
            renderer.AddLight(CKV3Renderer::Light(0xFFFFFFFFu, {0.0f, 0.0f, 1.0f}, 1, 16148u)),
            kStatusOk);
      }
      LitRows rows;
      for (int32_t k = 0; k < 3; ++k)
        for (int32_t x = 0; x < width; ++x) {
          // Every third column of the middle row raised: its neighbours take a slope of one.
          rows.heights[k].push_back(7000 + (k == 1 && x % 3 == 0 ? bump : 0));
          rows.grain[k].push_back(300);
        }
      for (int32_t x = 0; x < width; ++x) {
        rows.colours.push_back(static_cast<uint32_t>(rng()) | 0x01000000u);
        rows.words.push_back((static_cast<uint32_t>(rng()) % 254u) << 16);
      }
      rows.glow.assign(width / 2 + 1, 0xFF000000u);
      const LitRows plainRows = light42test::LitBothWays(renderer, &rows, width, 0);
      ASSERT_EQ(rows.colours, plainRows.colours);
    }
}

// The lanes' normals against ComputeBumpNormal, bit for bit: flat and unit slopes, the largest a
// narrow row takes (heights of 2^28 either way and as much curvature), pairs whose products lie
// within a few units in the last place of halfway between two floats, where a normal not taken
// from the exact square root and division rounds the other way, and random pairs of every size.
// Each telling pair goes through every lane of a group of eight, and the count leaves a tail.
TEST(LightRow, LaneNormalsEqualComputeBumpNormal) {
  constexpr int32_t kTop = 3 << 28;
  const int32_t telling[][2] = {
      {0, 0},
      {1, 0},
      {0, -1},
      {-1, 1},
      {kTop, kTop},
      {-kTop, kTop},
      {kTop, 0},
      {0, -kTop},
      {112680, 112680},
      {-112680, 0},
      {1, kTop},
      {-kTop, -1},
      // Products a few units from halfway between two floats.
      {-125659551, 837131593},
      {-556386349, 192460627},
      {-115055669, -568457048},
      {836744287, 42573897},
      {-2769750, -1840878},
      {-953974, 477125},
      {2965389, -13915},
      {-48044, -57466},
      {-3175, 6958},
      {-44668, -3870},
  };
  std::mt19937 rng(42);
  const auto random = [&rng](int32_t size) {
    return static_cast<int32_t>(rng() % (2u * static_cast<uint32_t>(size) + 1u)) - size;
  };
  for (int32_t lane = 0; lane < 8; ++lane) {
    SCOPED_TRACE("lane " + std::to_string(lane));
    std::vector<int32_t> gx, gy;
    for (const auto& pair : telling) {
      for (int32_t j = 0; j < 8; ++j) {
        const int32_t size = j % 2 ? 1000 : kTop;
        gx.push_back(j == lane ? pair[0] : random(size));
        gy.push_back(j == lane ? pair[1] : random(size));
      }
    }
    for (int32_t i = 0; i < 20000 + 5; ++i) {
      const int32_t size = i % 3 == 0 ? 50 : (i % 3 == 1 ? 3000000 : kTop);
      gx.push_back(random(size));
      gy.push_back(random(size));
    }
    const auto n = static_cast<int32_t>(gx.size());
    std::vector<FVector3> lanes(static_cast<size_t>(n));
    LaneNormals(gx.data(), gy.data(), n, lanes.data());
    int32_t wrong = 0;
    for (int32_t i = 0; i < n; ++i) {
      const FVector3 exact = ComputeBumpNormal(static_cast<double>(gx[static_cast<size_t>(i)]),
                                               static_cast<double>(gy[static_cast<size_t>(i)]));
      const FVector3& got = lanes[static_cast<size_t>(i)];
      if (std::bit_cast<uint32_t>(got.x) == std::bit_cast<uint32_t>(exact.x) &&
          std::bit_cast<uint32_t>(got.y) == std::bit_cast<uint32_t>(exact.y) &&
          std::bit_cast<uint32_t>(got.z) == std::bit_cast<uint32_t>(exact.z))
        continue;
      if (++wrong <= 5)
        ADD_FAILURE() << "slopes " << gx[static_cast<size_t>(i)] << ", "
                      << gy[static_cast<size_t>(i)];
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Colours lit from their sums in lanes, which spill over-lit channels in 32 bits, against the
// one-pixel way's 64-bit sums, each telling case in every lane among random neighbours. Channels
// from 2^29 on leave the lanes' spill to the pixel-by-pixel way.
TEST(LightRow, LaneLitChannelsEqualShadeColourWithSums) {
  constexpr int32_t kDiffuseTop = (1 << 22) - 1, kSpecTop = (1 << 20) - 1;
  struct Case {
    const char* what;
    uint32_t colour;
    int32_t diffuse, spec;
  };
  const Case telling[] = {
      {"dark, unspilt", 0xFF102030u, 70000, 3000},
      {"red at the cap", 0xFFFF0000u, 65793, 0},
      {"red one over", 0xFFFF0000u, 65794, 0},
      {"red alone over", 0xFFFF0101u, 90000, 0},
      {"green alone over", 0xFF01FF01u, 90000, 0},
      {"blue alone over", 0xFF0101FFu, 90000, 0},
      // Each way through the spill's branches: which channels give, and which take past the cap.
      {"green over, red takes it", 0xFFA1BD27u, 101167, 0},
      {"red pushes green over", 0xFFAB6B28u, 146892, 0},
      {"red and green over", 0xFFC5BB14u, 86888, 2540},
      {"blue over, red takes it", 0xFF6F18E9u, 127628, 0},
      {"blue pushes green back", 0xFF1232DBu, 168335, 0},
      {"blue pushes green back past red's cap", 0xFF0E37E5u, 186169, 0},
      {"green and blue, back past red's cap", 0xFF15E871u, 138975, 0},
      {"red and blue, green pushed", 0xFFF20C2Bu, 161609, 0},
      {"blue over red's cap and back", 0xFF221AF8u, 167600, 0},
      {"green, then blue over red's cap and back", 0xFF5381CBu, 145561, 2219},
      {"red pushes green, blue back past red's cap", 0xFFCA38A4u, 176554, 0},
      {"all three over", 0xFFF3E491u, 164106, 0},
      {"all over, odd excesses", 0xFFFDFBF9u, 70001, 9},
      {"specular alone", 0xFF000000u, 0, 30000},
      {"transparent, over", 0x00FFFFFFu, 3000000, 5000},
      {"half transparent, over", 0x80C0FF40u, 200000, 100},
      {"just under 2^29", 0xFFFFFFFFu, 2105376, 0},
      {"at 2^29", 0xFFFFFFFFu, 2105377, 0},
      {"largest sums", 0xFFFFFFFFu, kDiffuseTop, kSpecTop},
      {"largest sums, one channel", 0xFF0000FFu, kDiffuseTop, kSpecTop},
  };
  std::mt19937 rng(17);
  // Sums that leave colours unspilt (kind 0), spilt (1), or past the lanes' bound (2), which
  // sends the whole group the pixel-by-pixel way.
  const auto randomCase = [&rng](int32_t kind) {
    const int32_t top = kind == 0 ? 60000 : (kind == 1 ? 400000 : kDiffuseTop);
    return Case{"random", static_cast<uint32_t>(rng()),
                static_cast<int32_t>(rng() % static_cast<uint32_t>(top + 1)),
                static_cast<int32_t>(rng() % (kind == 2 ? uint32_t{kSpecTop} + 1u : 2000u))};
  };
  const FVector3 up = {0.0f, 0.0f, -1.0f};
  int32_t widthsRun = 0;
  for (const int32_t lanes : {8, 16}) {
    for (int32_t lane = 0; lane < lanes; ++lane) {
      std::vector<Case> cases;
      for (const Case& c : telling)
        for (int32_t j = 0; j < lanes; ++j)
          cases.push_back(j == lane ? c : randomCase((j + lane) % 2));
      for (int32_t i = 0; i < 3000 + 5; ++i)
        cases.push_back(randomCase(i / 16 % 5 == 4 ? 2 : i % 2));
      std::vector<uint32_t> colours, got(cases.size());
      std::vector<int32_t> diffuse, spec;
      for (const Case& c : cases) {
        colours.push_back(c.colour);
        diffuse.push_back(c.diffuse);
        spec.push_back(c.spec);
      }
      if (!LaneLitChannels(lanes, colours.data(), diffuse.data(), spec.data(),
                           static_cast<int32_t>(cases.size()), got.data()))
        break;
      if (lane == 0) ++widthsRun;
      int32_t wrong = 0;
      for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const uint32_t want = ShadeColourWithSums(up, c.colour, nullptr, 0u, c.diffuse, c.spec);
        if (got[i] != want && ++wrong <= 5)
          ADD_FAILURE() << lanes << " lanes, lane " << lane << ": " << c.what << ", colour "
                        << std::hex << c.colour << std::dec << " diffuse " << c.diffuse << " spec "
                        << c.spec << ": got " << std::hex << got[i] << " want " << want;
      }
      EXPECT_EQ(wrong, 0);
    }
  }
  // Every x86-64 machine that runs the lanes at all has eight of them.
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) {
    EXPECT_GE(widthsRun, 1);
  }
#endif
}

// Terms that fall exactly on a half: a light square on to flat paint at half a unit of
// strength makes every odd shine + 1 a half, which rounds up; the lanes round as the
// pixel-by-pixel way, with the curvature's slopes beside them.
TEST(LightRow, HalvesRoundUpInLanesAsPixelByPixel) {
  CKV3Renderer renderer;
  ASSERT_EQ(renderer.InstallDefaultLights(), kStatusOk);
  ASSERT_EQ(renderer.AddLight(CKV3Renderer::Light(0x80FFFFFFu, {0.0f, 0.0f, 1.0f}, 1, 2u)),
            kStatusOk);
  const int32_t width = 96;
  std::mt19937 rng(23);
  for (const int64_t kx : {int64_t{0}, int64_t{-2}}) {
    LitRows rows;
    for (int32_t k = 0; k < 3; ++k)
      for (int32_t x = 0; x < width; ++x) {
        rows.heights[k].push_back(4000);
        rows.grain[k].push_back(0);
      }
    for (int32_t x = 0; x < width; ++x) {
      rows.colours.push_back(static_cast<uint32_t>(rng()) | 0xFF000000u);
      rows.words.push_back((static_cast<uint32_t>(rng()) % 254u) << 16);
    }
    rows.glow.assign(width / 2 + 1, 0xFF000000u);
    const LitRows plainRows = light42test::LitBothWays(renderer, &rows, width, kx);
    ASSERT_EQ(rows.colours, plainRows.colours) << kx;
  }
}

// A diffuse term of 0.49999997, the float just under a half, rounds down: lights square on to
// flat, nearly all-metal paint (a diffuse scale of 1) sum to 511 with it, which under red 128
// stays just short of lighting red to 1. Every pixel has a colour of its own, so all of them
// are lit eight at a time.
TEST(LightRow, TermJustUnderAHalfRoundsDownInLanesAsPixelByPixel) {
  CKV3Renderer renderer;
  const CKV3Renderer::Light full(0xFFFFFFFFu, {0.0f, 0.0f, 1.0f}, 1, 0u);
  const CKV3Renderer::Light unit(0x01FFFFFFu, {0.0f, 0.0f, 1.0f}, 1, 0u);
  CKV3Renderer::Light underHalf = unit;
  underHalf.direction = {0.86602545f, 0.0f, 0.49999997f};
  for (const CKV3Renderer::Light& light : {full, full, unit, underHalf})
    ASSERT_EQ(renderer.AddLight(light), kStatusOk);
  const int32_t width = 80;
  LitRows rows;
  for (int32_t k = 0; k < 3; ++k) {
    rows.heights[k].assign(width, 3000);
    rows.grain[k].assign(width, 0);
  }
  for (int32_t x = 0; x < width; ++x) {
    rows.colours.push_back(0xFF800000u | static_cast<uint32_t>(x * 515));
    rows.words.push_back(254u);  // no shine, metallic 254
  }
  rows.glow.assign(width / 2 + 1, 0xFF000000u);
  const LitRows plainRows = light42test::LitBothWays(renderer, &rows, width, 0);
  ASSERT_EQ(rows.colours, plainRows.colours);
  EXPECT_EQ(rows.colours[0] & 0x00FF0000u, 0u);
}

// Grain that repeats every `period` columns under even paint, so pixels a period apart light
// alike, broken where the paint is raised, its colour or surface changes, it sparkles (which
// must light its glow pixel itself) or it is transparent. Periods of whole groups of eight and
// of four only, spans starting past the row's first column, and rows lit twice with one cache,
// so that what an earlier row kept is there to be wrongly taken.
TEST(LightRow, PixelsAGrainPeriodApartEqualLightingPixelByPixel) {
  CImage8 mapImage;
  ASSERT_NO_FATAL_FAILURE(FillLightMap(&mapImage));
  CImNav8 map(&mapImage);
  CKV3Renderer renderer;
  ASSERT_EQ(renderer.InstallDefaultLights(), kStatusOk);
  // Bright enough for shiny metal to sparkle.
  ASSERT_EQ(renderer.AddLight(CKV3Renderer::Light(0xFFFFFFFFu, {0.2f, 0.1f, 1.0f}, 4, 2000u)),
            kStatusOk);
  const int32_t width = 700;
  struct Span {
    int32_t x0, x1;
  };
  const Span spans[] = {{0, width - 1}, {130, 601}, {3, 262}};
  std::mt19937 rng(77);
  LightCache cache;
  for (const int32_t period : {64, 68, 128, 200})
    for (const bool breaks : {false, true})
      for (const bool withMap : {false, true})
        for (const int64_t kx : {int64_t{0}, int64_t{-2}}) {
          cache.Reset();
          for (int32_t round = 0; round < 2; ++round)
            for (const Span& s : spans) {
              SCOPED_TRACE("period " + std::to_string(period) + (breaks ? " broken" : "") +
                           (withMap ? " with map" : "") + " kx " + std::to_string(kx) +
                           " columns " + std::to_string(s.x0) + ".." + std::to_string(s.x1) +
                           " round " + std::to_string(round));
              LitRows rows;
              for (int32_t k = 0; k < 3; ++k)
                for (int32_t x = 0; x < width; ++x) {
                  rows.heights[k].push_back(6000);
                  rows.grain[k].push_back(((x % period) * 37 + k * 11) % 23 * 4100);
                }
              rows.colours.assign(width, 0xFF806040u);
              rows.words.assign(width, 150u << 16);
              if (breaks) {
                // Some columns a period apart from one another broken, some not.
                for (int32_t x = period + 5; x < width; x += period + 3) rows.heights[1][x] += 900;
                for (int32_t x = 2 * period + 9; x < width; x += 2 * period)
                  rows.colours[x] = 0xFF103070u;
                for (int32_t x = 7; x < width; x += period) rows.words[x] = 254u << 16 | 255u;
                for (int32_t x = period + 20; x < period + 30 && x < width; ++x) rows.words[x] = 77;
                for (int32_t x = 3 * period; x < 3 * period + 12 && x < width; ++x)
                  rows.colours[x] = rng() % 2 ? 0x00FFFFFFu : 0x00000000u;
              }
              rows.glow.assign(width / 2 + 1, 0xFF000000u);
              LitRows plainRows = rows;
              const CImNav8* lightMap = withMap ? &map : nullptr;
              LightRowInput fast = light42test::InputOf(renderer, lightMap, rows, width, kx, 41);
              fast.period = period;
              LightRow(fast, s.x0, s.x1, rows.colours.data(), &cache);
              LightRowPlain(light42test::InputOf(renderer, lightMap, plainRows, width, kx, 41),
                            s.x0, s.x1, plainRows.colours.data());
              ASSERT_EQ(rows.colours, plainRows.colours);
              ASSERT_EQ(rows.glow, plainRows.glow);
              if (breaks) {
                EXPECT_NE(plainRows.glow, std::vector<uint32_t>(width / 2 + 1, 0xFF000000u));
              }
            }
        }
}

// Even paint on grain that repeats, every stretch but the first period's alike the period
// before, but for one change: in a height or grain of the rows above or below, of the row's own
// heights or grain just either side of a stretch of 64, a colour (early in the stretches alike,
// where it is compared with the period kept, or later, where with the row), a surface word,
// sparkling paint a period apart (under a light bright enough to sparkle), the columns before
// the last eight, the last eight, the last column, or the canvas's curvature across. The row, whole
// or a span of it, equals the pixel-by-pixel one, glow included.
TEST(LightRow, StretchesAlikeAPeriodBeforeEqualLightingPixelByPixel) {
  CKV3Renderer plainLights, brightLights;
  ASSERT_EQ(plainLights.InstallDefaultLights(), kStatusOk);
  ASSERT_EQ(brightLights.InstallDefaultLights(), kStatusOk);
  ASSERT_EQ(brightLights.AddLight(CKV3Renderer::Light(0xFFFFFFFFu, {0.2f, 0.1f, 1.0f}, 4, 2000u)),
            kStatusOk);
  const int32_t width = 1000;
  struct Change {
    const char* name;
    void (*apply)(LitRows& rows, int32_t period);
    int64_t kx;
    bool bright;
  };
  const Change changes[] = {
      {"none", [](LitRows&, int32_t) {}, 0, false},
      {"height above", [](LitRows& r, int32_t) { r.heights[0][660] += 60000; }, 0, false},
      {"height below", [](LitRows& r, int32_t) { r.heights[2][670] -= 60000; }, 0, false},
      {"grain above", [](LitRows& r, int32_t) { r.grain[0][665] += 60000; }, 0, false},
      {"grain below", [](LitRows& r, int32_t) { r.grain[2][675] -= 60000; }, 0, false},
      {"own height left of a stretch", [](LitRows& r, int32_t) { r.heights[1][639] += 60000; }, 0,
       false},
      {"own height right of a stretch", [](LitRows& r, int32_t) { r.heights[1][704] += 60000; }, 0,
       false},
      {"own grain left of a stretch", [](LitRows& r, int32_t) { r.grain[1][639] += 60000; }, 0,
       false},
      {"own grain right of a stretch", [](LitRows& r, int32_t) { r.grain[1][704] += 60000; }, 0,
       false},
      {"colour", [](LitRows& r, int32_t) { r.colours[680] = 0xFF103070u; }, 0, false},
      {"colour early", [](LitRows& r, int32_t) { r.colours[150] = 0xFF103070u; }, 0, false},
      {"surface", [](LitRows& r, int32_t) { r.words[690] = 77u << 16; }, 0, false},
      {"sparkles a period apart",
       [](LitRows& r, int32_t period) { r.words[700] = r.words[700 - period] = 254u << 16 | 255u; },
       0, true},
      {"before the last eight", [](LitRows& r, int32_t) { r.heights[1][989] += 60000; }, 0, false},
      {"last eight", [](LitRows& r, int32_t) { r.heights[2][994] += 60000; }, 0, false},
      {"last column", [](LitRows& r, int32_t) { r.heights[1][999] += 60000; }, 0, false},
      {"curvature", [](LitRows&, int32_t) {}, -2, false},
  };
  LightCache cache;
  struct Span {
    int32_t x0, x1;
  };
  for (const int32_t period : {64, 96, 128})
    for (const bool grainAdded : {false, true})
      for (const Span span : {Span{0, width - 1}, Span{8, width - 22}})
        for (const Change& change : changes) {
          SCOPED_TRACE(std::string(change.name) + " period " + std::to_string(period) +
                       (grainAdded ? " grain added" : "") + " from " + std::to_string(span.x0));
          const CKV3Renderer& renderer = change.bright ? brightLights : plainLights;
          LitRows rows;
          for (int32_t k = 0; k < 3; ++k)
            for (int32_t x = 0; x < width; ++x) {
              rows.heights[k].push_back(6000);
              rows.grain[k].push_back(static_cast<int32_t>(((x % period) * 37 + k * 11) % 23) *
                                      4100);
            }
          rows.colours.assign(width, 0xFF806040u);
          rows.words.assign(width, 150u << 16);
          rows.glow.assign(width / 2 + 1, 0xFF000000u);
          change.apply(rows, period);
          LitRows plainRows = rows;
          LightRowInput fast = light42test::InputOf(renderer, nullptr, rows, width, change.kx, 41);
          fast.period = period;
          if (grainAdded)
            for (int32_t k = 0; k < 3; ++k) {
              AddGrain(rows.heights[k].data(), rows.grain[k].data(), width);
              fast.grain[k] = nullptr;
            }
          cache.Reset();
          LightRow(fast, span.x0, span.x1, rows.colours.data(), &cache);
          LightRowPlain(light42test::InputOf(renderer, nullptr, plainRows, width, change.kx, 41),
                        span.x0, span.x1, plainRows.colours.data());
          ASSERT_EQ(rows.colours, plainRows.colours);
          ASSERT_EQ(rows.glow, plainRows.glow);
        }
}

TEST(LightRow, CacheForgetsOnResetAndTakesOnlyWhatFits) {
  LightCache cache;
  const float normal[3] = {0.1f, -0.2f, -0.9f};
  // Nothing is remembered before the first reset gives it room.
  cache.Put(1, 2, 3, normal, 10, 20);
  EXPECT_EQ(cache.Find(1, 2, 3), nullptr);
  cache.Reset();
  cache.Put(1, 2, 3, normal, 10, 20);
  const LightCache::Entry* e = cache.Find(1, 2, 3);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->normal[1], -0.2f);
  EXPECT_EQ(e->diffuse, 10);
  EXPECT_EQ(e->spec, 20);
  EXPECT_EQ(cache.Find(1, 2, 4), nullptr);
  EXPECT_EQ(cache.Find(2, 1, 3), nullptr);
  cache.Reset();
  EXPECT_EQ(cache.Find(1, 2, 3), nullptr);
  cache.Put(1, 2, 3, normal, int64_t{1} << 40, 20);
  EXPECT_EQ(cache.Find(1, 2, 3), nullptr);
}

}  // namespace

// Asked while at least every second slope comes back; past the trial finds, a render that
// mostly misses stops asking until the next reset. Where slopes found count half (the lanes
// light them about as fast), a slope found without its colour lit weighs half a find.
TEST(LightRow, CacheIsWorthAskingWhileHalfItsFindsHit) {
  LightCache cache;
  cache.Reset();
  const float normal[3] = {0.0f, 0.0f, -1.0f};
  cache.Put(0, 0, 0, normal, 1, 1);
  struct Case {
    bool slopesCount;
    uint32_t hits, lit, misses;
    bool worthwhile;
  };
  constexpr uint32_t kT = LightCache::kTrial;
  const Case cases[] = {{true, 0, 0, kT - 1, true},
                        {true, 0, 0, kT, false},
                        {true, kT / 2, 0, kT / 2, true},
                        {true, kT / 2 - 1, 0, kT / 2 + 1, false},
                        {true, kT * 3, 0, kT, true},
                        // Slopes found, colours not: two thirds found are a third whole.
                        {false, kT * 2, 0, kT, false},
                        {false, kT / 2, kT / 2, kT / 2, true},
                        {false, kT / 2, kT / 2 - 1, kT / 2 + 1, false},
                        {false, kT, kT / 2, kT / 2, true},
                        {false, kT, kT / 2 - 1, kT / 2, false},
                        {false, 0, 0, kT - 1, true}};
  for (const Case& c : cases) {
    cache.Reset();
    cache.CountSlopesFound(c.slopesCount);
    cache.Put(0, 0, 0, normal, 1, 1);
    for (uint32_t i = 0; i < c.hits; ++i) {
      ASSERT_NE(cache.Find(0, 0, 0), nullptr);
      if (i < c.lit) cache.CountLitFound();
    }
    for (uint32_t i = 0; i < c.misses; ++i)
      ASSERT_EQ(cache.Find(static_cast<int32_t>(i) + 1, 0, 0), nullptr);
    EXPECT_EQ(cache.Worthwhile(), c.worthwhile) << c.slopesCount << ", " << c.hits << " hits, "
                                                << c.lit << " lit, " << c.misses << " misses";
  }
  cache.CountSlopesFound(true);
  cache.Reset();
  EXPECT_TRUE(cache.Worthwhile());
}
