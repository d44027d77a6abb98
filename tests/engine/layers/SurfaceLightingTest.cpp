#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/layers/render/CKV3Renderer.h"
#include "engine/layers/render/SurfaceLighting.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "support/ScopedAllocFailure.h"

namespace {

constexpr FVector3 kFlatNormal{0.0f, 0.0f, -1.0f};

uint32_t ShadeGrey(uint32_t v, uint32_t alpha = 255) { return alpha << 24 | v << 16 | v << 8 | v; }
uint32_t RedOf(uint32_t c) { return (c >> 16) & 255u; }
uint32_t GreenOf(uint32_t c) { return (c >> 8) & 255u; }
uint32_t BlueOf(uint32_t c) { return c & 255u; }

// An 8-bit light map of the given rows, locked for the test's length.
struct ShadeLightMap {
  CImage8 image;
  std::unique_ptr<CImNav8> nav;
  explicit ShadeLightMap(const std::vector<std::vector<uint8_t>>& rows) {
    const int32_t h = static_cast<int32_t>(rows.size());
    const int32_t w = h > 0 ? static_cast<int32_t>(rows[0].size()) : 0;
    EXPECT_EQ(image.Resize(w, h), kStatusOk);
    nav = std::make_unique<CImNav8>(&image);
    EXPECT_TRUE(nav->IsLocked());
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        nav->Row(y)[x] = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
  }
  static ShadeLightMap Filled(int32_t w, int32_t h, uint8_t value) {
    return ShadeLightMap(std::vector<std::vector<uint8_t>>(
        static_cast<size_t>(h), std::vector<uint8_t>(static_cast<size_t>(w), value)));
  }
};

struct DefaultLitRenderer {
  CKV3Renderer renderer;
  DefaultLitRenderer() { EXPECT_EQ(renderer.InstallDefaultLights(), kStatusOk); }
};

// A renderer whose lights shine straight at the viewer, with no specular term: a flat surface
// gets exactly the sum of their diffuse strengths x 255.
struct StraightLitRenderer {
  CKV3Renderer renderer;
  explicit StraightLitRenderer(std::initializer_list<uint32_t> strengths) {
    for (uint32_t s : strengths)
      EXPECT_EQ(renderer.AddLight(CKV3Renderer::Light(s << 24 | 0xFFFFFFu, {0, 0, 1}, 32, 0)),
                kStatusOk);
  }
};

TEST(SurfaceLightingLights, DefaultAndStandardLightsCarryTheirValues) {
  const CKV3Renderer::Light plain;
  EXPECT_EQ(plain.colour, 0x80FFFFFFu);
  EXPECT_NEAR(plain.direction.x, -0.57735f, 1e-5f);
  EXPECT_NEAR(plain.direction.y, 0.57735f, 1e-5f);
  EXPECT_NEAR(plain.direction.z, 0.57735f, 1e-5f);
  EXPECT_EQ(plain.exponentInt, 32u);
  EXPECT_EQ(plain.strengthInt, 128u);
  EXPECT_EQ(plain.exponent, 32.0f);
  EXPECT_EQ(plain.strength, 32.0f);

  DefaultLitRenderer lit;
  ASSERT_EQ(lit.renderer.GetLights().Count(), 2);
  const CKV3Renderer::Light& key = lit.renderer.GetLights()[0];
  const CKV3Renderer::Light& side = lit.renderer.GetLights()[1];
  EXPECT_EQ(key.colour, 0xFFFFFFFFu);
  EXPECT_EQ(key.DiffuseStrength(), 255u);
  const double keyLength = std::sqrt(50.0 * 50.0 * 2 + 65.0 * 65.0);
  EXPECT_NEAR(key.direction.x, -50.0 / keyLength, 1e-6);
  EXPECT_NEAR(key.direction.z, 65.0 / keyLength, 1e-6);
  // The half vector lies between the light and the viewer, unit length.
  const FVector3 h = key.halfVector;
  EXPECT_NEAR(h.x * h.x + h.y * h.y + h.z * h.z, 1.0f, 1e-6f);
  EXPECT_NEAR(h.z / h.x, (key.direction.z + 1.0f) / key.direction.x, 1e-4f);
  EXPECT_EQ(key.exponentInt, 208u);
  EXPECT_EQ(key.strength, 36.0f);
  EXPECT_EQ(side.colour, 0xB0FFFFFFu);
  EXPECT_NEAR(side.direction.x, 40.0 / std::sqrt(2000.0), 1e-6);
  EXPECT_EQ(side.direction.y, 0.0f);
  EXPECT_EQ(side.exponent, 255.0f);
  EXPECT_EQ(side.strengthInt, 88u);
  EXPECT_EQ(side.strength, 22.0f);

  // Installing again replaces, never appends.
  ASSERT_EQ(lit.renderer.AddLight(plain), kStatusOk);
  ASSERT_EQ(lit.renderer.InstallDefaultLights(), kStatusOk);
  EXPECT_EQ(lit.renderer.GetLights().Count(), 2);
}

TEST(SurfaceLightingLights, ALightThatCannotBeAddedLeavesTheListAsItWas) {
  DefaultLitRenderer lit;
  // Filled to its capacity, the list must grow for the next light.
  while (lit.renderer.GetLights().Count() < lit.renderer.GetLights().Capacity())
    ASSERT_EQ(lit.renderer.AddLight(CKV3Renderer::Light()), kStatusOk);
  const int32_t full = lit.renderer.GetLights().Count();
  const CKV3Renderer::Light marked(0x12FFFFFFu, {1, 2, 3}, 7, 9);
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(lit.renderer.AddLight(marked), kStatusNoMemory);
  }
  EXPECT_EQ(lit.renderer.GetLights().Count(), full);
  EXPECT_EQ(lit.renderer.GetLights()[1].colour, 0xB0FFFFFFu);
  ASSERT_EQ(lit.renderer.AddLight(marked), kStatusOk);
  EXPECT_EQ(lit.renderer.GetLights().Count(), full + 1);
  EXPECT_EQ(lit.renderer.GetLights()[full].colour, 0x12FFFFFFu);

  CKV3Renderer fresh;
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(fresh.InstallDefaultLights(), kStatusNoMemory);
  }
  EXPECT_EQ(fresh.GetLights().Count(), 0);
}

TEST(SurfaceLightingNormal, HeightDifferencesTiltTheUnitNormal) {
  const FVector3 flat = ComputeBumpNormal(0.0, 0.0);
  EXPECT_EQ(flat.x, 0.0f);
  EXPECT_EQ(flat.y, 0.0f);
  EXPECT_EQ(flat.z, -1.0f);
  // 112680 tilts by 45 degrees; the sign follows the difference.
  const FVector3 right = ComputeBumpNormal(112680.0, 0.0);
  EXPECT_NEAR(right.x, 0.70710678f, 1e-6f);
  EXPECT_EQ(right.y, 0.0f);
  EXPECT_NEAR(right.z, -0.70710678f, 1e-6f);
  const FVector3 up = ComputeBumpNormal(0.0, -112680.0);
  EXPECT_NEAR(up.y, -0.70710678f, 1e-6f);
  for (const double g : {1.0, -350.0, 5.0e4, 3.0e7}) {
    const FVector3 n = ComputeBumpNormal(g, -g / 3);
    EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f) << g;
    EXPECT_LT(n.z, 0.0f) << g;
  }
}

TEST(SurfaceLightingShade, FlatGreyUnderTheStandardLightsIsNearlyAsBright) {
  DefaultLitRenderer lit;
  // Diffuse only: the two lights' z components times their strengths.
  const double key = 65.0 / std::sqrt(9225.0), side = 20.0 / std::sqrt(2000.0);
  const int64_t diffuse = std::llround(key * 255 * 255) + std::llround(side * 176 * 255);
  const uint32_t expected = static_cast<uint32_t>((diffuse * 128) >> 16);
  EXPECT_EQ(expected, 125u);  // about 98 %
  EXPECT_EQ(
      ShadeColourWithLightMap(lit.renderer, kFlatNormal, ShadeGrey(128), nullptr, 0, 1, nullptr),
      ShadeGrey(125));
  // The colour's own alpha stays; a transparent colour is 0 whatever else is asked.
  EXPECT_EQ(ShadeColourWithLightMap(lit.renderer, kFlatNormal, ShadeGrey(128, 90), nullptr, 0, 1,
                                    nullptr),
            ShadeGrey(125, 90));
  uint32_t glow = 0xFF102030u;
  ShadeLightMap bright = ShadeLightMap::Filled(4, 4, 255);
  EXPECT_EQ(ShadeColourWithLightMap(lit.renderer, kFlatNormal, 0x00FFFFFFu, bright.nav.get(), 254,
                                    256, &glow),
            0u);
  EXPECT_EQ(glow, 0xFF102030u);
  // Without lights nothing lights the paint.
  CKV3Renderer dark;
  EXPECT_EQ(ShadeColourWithLightMap(dark, kFlatNormal, ShadeGrey(200), nullptr, 200, 1, nullptr),
            ShadeGrey(0));
}

TEST(SurfaceLightingShade, MetallicPaintReflectsTheLightMap) {
  CKV3Renderer unlit;  // no lights: only the reflection shows
  struct Case {
    uint8_t map;
    uint32_t colour;
    uint32_t metallic1;
    uint32_t expected;
  };
  const Case cases[] = {
      // 128 is the midpoint 0x8000, which darkens: C x C / 256 at full metallic.
      {128, 0xFFC86410u, 256, 0xFF9C2701u},
      // Fully dark reflects nothing.
      {0, 0xFFC86410u, 256, 0xFF000000u},
      // Brightening runs toward 260; a channel of 0 stays 0.
      {255, 0xFFC80010u, 256, 0xFFCA0010u},
      // Half metallic reflects half as much.
      {128, 0xFFC8C8C8u, 128, 0xFF4E4E4Eu},
      // Metallic 0 (m1 = 1) skips the map.
      {255, 0xFFC8C8C8u, 1, 0xFF000000u},
  };
  for (const Case& c : cases) {
    ShadeLightMap map = ShadeLightMap::Filled(8, 8, c.map);
    EXPECT_EQ(ShadeColourWithLightMap(unlit, kFlatNormal, c.colour, map.nav.get(), 0, c.metallic1,
                                      nullptr),
              c.expected)
        << int{c.map} << " " << c.metallic1;
  }
  // With lights, metallic 0 gives the same with a map or without.
  DefaultLitRenderer lit;
  ShadeLightMap bright = ShadeLightMap::Filled(8, 8, 255);
  EXPECT_EQ(
      ShadeColourWithLightMap(lit.renderer, kFlatNormal, ShadeGrey(90), bright.nav.get(), 100, 1,
                              nullptr),
      ShadeColourWithLightMap(lit.renderer, kFlatNormal, ShadeGrey(90), nullptr, 100, 1, nullptr));
  EXPECT_NE(
      ShadeColourWithLightMap(lit.renderer, kFlatNormal, ShadeGrey(90), bright.nav.get(), 100, 2,
                              nullptr),
      ShadeColourWithLightMap(lit.renderer, kFlatNormal, ShadeGrey(90), nullptr, 100, 2, nullptr));
}

TEST(SurfaceLightingShade, TheNormalPicksTheLightMapPositionBilinearly) {
  CKV3Renderer unlit;
  // Left column dark, right column bright; a flat normal lands halfway.
  ShadeLightMap map({{0, 255}, {0, 255}});
  const uint32_t left = ShadeColourWithLightMap(unlit, {-1.0f, 0.0f, 0.0f}, ShadeGrey(200),
                                                map.nav.get(), 0, 256, nullptr);
  const uint32_t middle =
      ShadeColourWithLightMap(unlit, kFlatNormal, ShadeGrey(200), map.nav.get(), 0, 256, nullptr);
  const uint32_t right = ShadeColourWithLightMap(unlit, {0.99f, 0.0f, 0.0f}, ShadeGrey(200),
                                                 map.nav.get(), 0, 256, nullptr);
  EXPECT_EQ(left, ShadeGrey(0));
  EXPECT_EQ(middle, ShadeGrey(155));  // 0x7F80: just under the midpoint
  EXPECT_GT(RedOf(right), 190u);
}

TEST(SurfaceLightingShade, MapsTooSmallOrFallingToZeroReflectNothing) {
  CKV3Renderer unlit;
  // Maps under 2 x 2 have no cell to interpolate in: no reflection, and nothing read outside.
  for (const auto& size : {std::pair{1, 1}, std::pair{1, 6}, std::pair{6, 1}}) {
    ShadeLightMap map = ShadeLightMap::Filled(size.first, size.second, 255);
    for (const FVector3 n : {kFlatNormal, FVector3{0.9f, 0.9f, -0.1f}, FVector3{-1, -1, 0}})
      EXPECT_EQ(ShadeColourWithLightMap(unlit, n, ShadeGrey(200), map.nav.get(), 0, 256, nullptr),
                ShadeGrey(0))
          << size.first << " x " << size.second;
  }
  // A fall from 1 to 0 under the position takes the sum just below 0: it stays dark instead
  // of wrapping round to the brightest reflection.
  ShadeLightMap falling({{0, 1}, {0, 0}});
  const FVector3 corner{-1.0f + 1.0f / 32768.0f, 1.0f - 1.0f / 32768.0f, -0.01f};
  EXPECT_EQ(
      ShadeColourWithLightMap(unlit, corner, ShadeGrey(200), falling.nav.get(), 0, 256, nullptr),
      ShadeGrey(0));
  // Normals far past unit length are held to the map's edges.
  ShadeLightMap bright = ShadeLightMap::Filled(3, 3, 255);
  EXPECT_EQ(ShadeColourWithLightMap(unlit, {-40.0f, 40.0f, -1.0f}, ShadeGrey(200), bright.nav.get(),
                                    0, 256, nullptr),
            ShadeColourWithLightMap(unlit, {-1.0f, 1.0f, -1.0f}, ShadeGrey(200), bright.nav.get(),
                                    0, 256, nullptr));
}

TEST(SurfaceLightingShade, SurfaceValueZeroHasNoSpecular) {
  DefaultLitRenderer lit;
  const uint32_t matte =
      ShadeColourWithLightMap(lit.renderer, kFlatNormal, ShadeGrey(128), nullptr, 0, 1, nullptr);
  const uint32_t shiny =
      ShadeColourWithLightMap(lit.renderer, kFlatNormal, ShadeGrey(128), nullptr, 60, 1, nullptr);
  const uint32_t shinier =
      ShadeColourWithLightMap(lit.renderer, kFlatNormal, ShadeGrey(128), nullptr, 200, 1, nullptr);
  EXPECT_EQ(matte, ShadeGrey(125));
  EXPECT_GT(RedOf(shiny), RedOf(matte));
  EXPECT_GT(RedOf(shinier), RedOf(shiny));
  // Fully metallic paint loses its diffuse light, keeps its specular.
  EXPECT_EQ(
      ShadeColourWithLightMap(lit.renderer, kFlatNormal, ShadeGrey(128), nullptr, 0, 256, nullptr),
      ShadeGrey(0));
  EXPECT_GT(RedOf(ShadeColourWithLightMap(lit.renderer, kFlatNormal, ShadeGrey(128), nullptr, 200,
                                          256, nullptr)),
            0u);
}

TEST(SurfaceLightingShade, SparklesNeedFullShineAndFullMetal) {
  DefaultLitRenderer lit;
  // Facing the key light's half vector exactly: its specular term is at full strength, which
  // sparkles at 255.
  const FVector3& h = lit.renderer.GetLights()[0].halfVector;
  const FVector3 facing{h.x, -h.y, -h.z};
  struct Case {
    uint32_t colour;
    uint32_t surface;
    uint32_t metallic1;
    uint32_t expected;
  };
  constexpr uint32_t kGlow = 0x80102030u;
  const Case cases[] = {
      // Dark paint sparkles a lighter tint of itself, light paint a deeper one.
      {0xFF285078u, 254, 256, 0xFF386088u}, {0xFFFAF0E6u, 255, 256, 0xFF8C8781u},
      {0xFF285078u, 252, 256, kGlow},       {0xFF285078u, 254, 255, kGlow},
      {0xFF285078u, 0, 256, kGlow},
  };
  for (const Case& c : cases) {
    uint32_t glow = kGlow;
    (void)ShadeColourWithLightMap(lit.renderer, facing, c.colour, nullptr, c.surface, c.metallic1,
                                  &glow);
    EXPECT_EQ(glow, c.expected) << std::hex << c.colour << " " << c.surface << " " << c.metallic1;
  }
  // No glow pixel: nothing to sparkle into, the colour as with one.
  uint32_t glow = kGlow;
  EXPECT_EQ(ShadeColourWithLightMap(lit.renderer, facing, 0xFF285078u, nullptr, 254, 256, nullptr),
            ShadeColourWithLightMap(lit.renderer, facing, 0xFF285078u, nullptr, 254, 256, &glow));

  // A weaker sparkle (strength 10 gives k = 2550, t = 41) moves the glow toward the sparkle
  // colour by 41 / 256 and keeps its alpha.
  CKV3Renderer soft;
  ASSERT_EQ(soft.AddLight(CKV3Renderer::Light(0xFFFFFFFFu, {0, 0, 1}, 32, 40)), kStatusOk);
  glow = 0x80000000u;
  (void)ShadeColourWithLightMap(soft, kFlatNormal, 0xFF285078u, nullptr, 254, 256, &glow);
  const uint32_t w = 41;
  EXPECT_EQ(glow, 0x80000000u | ((0x38 * w + 127) >> 8) << 16 | ((0x60 * w + 127) >> 8) << 8 |
                      ((0x88 * w + 127) >> 8));
}

TEST(SurfaceLightingShade, OverLitChannelsSpillIntoTheOthers) {
  // 255 x 255 + 128 x 255 of diffuse light: every channel of 255 is lit 1.5 times over.
  StraightLitRenderer lit({255, 128});
  struct Case {
    uint32_t colour;
    uint32_t expected;
  };
  const Case cases[] = {
      {0xFFFF0000u, 0xFFFF3E3Eu},  // red's excess half to green, half to blue
      {0xFF0000FFu, 0xFF3E3EFFu},  // blue's to red and green
      {0xFFFFFF00u, 0xFFFFFFF8u},  // green's half for red overflows: red's share goes to blue
      {0xFF00FFFFu, 0xFFF8FFFFu},  // blue's spill pushes green over, which hands red the rest
      {0xFF404040u, 0xFF5F5F5Fu},  // nothing over: plain 1.5 times
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShadeColourWithLightMap(lit.renderer, kFlatNormal, c.colour, nullptr, 0, 1, nullptr),
              c.expected)
        << std::hex << c.colour;
}

TEST(SurfaceLightingSticker, HighlightShowsEvenWhereTheStickerIsClear) {
  DefaultLitRenderer lit;
  // Without specular light the sticker is lit like paint.
  EXPECT_EQ(ShadeStickerColourWithLightMap(lit.renderer, kFlatNormal, ShadeGrey(128), nullptr, 0, 1,
                                           nullptr),
            ShadeGrey(125));
  EXPECT_EQ(ShadeStickerColourWithLightMap(lit.renderer, kFlatNormal, ShadeGrey(128, 0), nullptr, 0,
                                           1, nullptr),
            0u);
  // A clear pixel is no early exit: the shine shows white, its alpha the specular sum / 32.
  const uint32_t clear = ShadeStickerColourWithLightMap(lit.renderer, kFlatNormal, 0x00FF0000u,
                                                        nullptr, 254, 1, nullptr);
  EXPECT_EQ(clear & 0x00FFFFFFu, 0x00FFFFFFu);
  EXPECT_GT(clear >> 24, 0u);
  EXPECT_EQ(
      ShadeColourWithLightMap(lit.renderer, kFlatNormal, 0x00FF0000u, nullptr, 254, 1, nullptr),
      0u);
  // On an opaque sticker the shine lightens toward white.
  const uint32_t matte = ShadeStickerColourWithLightMap(lit.renderer, kFlatNormal, 0xFF204080u,
                                                        nullptr, 0, 1, nullptr);
  const uint32_t shiny = ShadeStickerColourWithLightMap(lit.renderer, kFlatNormal, 0xFF204080u,
                                                        nullptr, 254, 1, nullptr);
  EXPECT_EQ(shiny >> 24, 255u);
  EXPECT_GT(RedOf(shiny), RedOf(matte));
  EXPECT_GT(GreenOf(shiny), GreenOf(matte));
  EXPECT_GT(BlueOf(shiny), BlueOf(matte));
  // Sparkles only with a glow pixel; its spill is held at 16 bits like the paint's at 24.
  const FVector3& h = lit.renderer.GetLights()[0].halfVector;
  const FVector3 facing{h.x, -h.y, -h.z};
  uint32_t glow = 0x80102030u;
  (void)ShadeStickerColourWithLightMap(lit.renderer, facing, 0xFF285078u, nullptr, 254, 256, &glow);
  EXPECT_EQ(glow, 0xFF386088u);
  EXPECT_EQ(
      ShadeStickerColourWithLightMap(lit.renderer, facing, 0xFF285078u, nullptr, 254, 256, nullptr),
      ShadeStickerColourWithLightMap(lit.renderer, facing, 0xFF285078u, nullptr, 254, 256, &glow));
  StraightLitRenderer over({255, 128});
  EXPECT_EQ(ShadeStickerColourWithLightMap(over.renderer, kFlatNormal, 0xFFFF0000u, nullptr, 0, 1,
                                           nullptr),
            0xFFFF3E3Eu);
}

// The sticker's lighting in two steps (the row's sums, then each pixel) gives the colour of
// the one-step form for every pixel that cannot sparkle: slopes, colours, shines and metals.
TEST(SurfaceLightingSticker, SumsGiveTheSameColourAsOneStep) {
  DefaultLitRenderer lit;
  std::vector<std::vector<uint8_t>> rows;
  for (int32_t y = 0; y < 8; ++y) {
    rows.emplace_back();
    for (int32_t x = 0; x < 8; ++x) rows.back().push_back(static_cast<uint8_t>(x * 30 + y * 4));
  }
  ShadeLightMap map(rows);
  const int64_t slopes[][2] = {{0, 0},       {112680, 0}, {-40000, 25000}, {3000, -90000},
                               {-200000, 0}, {1, 1},      {70000, 70000}};
  const uint32_t colours[] = {0xFF204080u, 0x80FF0000u, 0x00000000u, 0x01FFFFFFu, 0xFFFFFFFFu};
  const uint32_t shines[] = {0, 1, 128, 253, 255};
  const uint32_t metals[] = {0, 1, 120, 254, 255};
  int64_t gx[7], gy[7];
  for (int i = 0; i < 7; ++i) {
    gx[i] = slopes[i][0];
    gy[i] = slopes[i][1];
  }
  FVector3 normals[7];
  ComputeBumpNormals(gx, gy, 7, normals);
  for (const uint32_t shine : shines)
    for (const uint32_t metal : metals) {
      uint32_t words[7];
      int64_t diffuse[7], spec[7];
      for (uint32_t& w : words) w = shine << 16 | metal;
      LightSums(lit.renderer, normals, words, 7, diffuse, spec);
      for (int i = 0; i < 7; ++i)
        for (const uint32_t colour : colours)
          for (const CImNav8* m : std::initializer_list<const CImNav8*>{nullptr, map.nav.get()})
            EXPECT_EQ(
                ShadeStickerColourWithSums(normals[i], colour, m, metal + 1, diffuse[i], spec[i]),
                ShadeStickerColourWithLightMap(lit.renderer, normals[i], colour, m, shine,
                                               metal + 1, nullptr))
                << shine << " " << metal << " " << i << " " << std::hex << colour;
    }
}

}  // namespace
