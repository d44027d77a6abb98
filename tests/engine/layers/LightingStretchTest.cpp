/*
 * Checks that the routines working on a run of pixels give exactly the results of their one-pixel
 * counterparts. Seeded random height differences become normals, and the first test compares those
 * normals component by component. The second carries them on through the light sums, once from
 * vectors and once from separate x, y and z arrays, then shades each pixel from its sums and
 * compares the colour with the one-pixel shade.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/layers/render/CKV3Renderer.h"
#include "engine/layers/render/SurfaceLighting.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

// Height differences from flat through steep, signs mixed, both zero among them.
std::vector<int64_t> StretchDifferences(std::mt19937& rng, int32_t n) {
  std::vector<int64_t> out(static_cast<size_t>(n));
  for (int64_t& v : out) {
    const uint32_t pick = static_cast<uint32_t>(rng()) % 5;
    // Picks 2 and 3 share the wide range of -2000000 to 1999999, and pick 4 moves that range up by
    // 2^40, beyond 32 bits. The remainder is cast to signed before the subtraction, so a draw of 0
    // under pick 1 gives -1000.
    v = pick == 0   ? 0
        : pick == 1 ? static_cast<int64_t>(rng() % 2000) - 1000
                    : static_cast<int64_t>(rng() % 4000000) - 2000000 +
                          (pick == 4 ? (int64_t{1} << 40) : 0);
  }
  return out;
}

TEST(LightingStretch, NormalsOfAStretchEqualThoseOfOnePixel) {
  std::mt19937 rng(11);
  // Width 0 only checks that the call copes with an empty run, since the comparison loop then has
  // no passes.
  for (const int32_t n : {0, 1, 2, 3, 7, 64}) {
    const std::vector<int64_t> gx = StretchDifferences(rng, n), gy = StretchDifferences(rng, n);
    std::vector<FVector3> normals(static_cast<size_t>(n));
    ComputeBumpNormals(gx.data(), gy.data(), n, normals.data());
    for (size_t i = 0; i < normals.size(); ++i) {
      const FVector3 one =
          ComputeBumpNormal(static_cast<double>(gx[i]), static_cast<double>(gy[i]));
      EXPECT_EQ(normals[i].x, one.x) << i;
      EXPECT_EQ(normals[i].y, one.y) << i;
      EXPECT_EQ(normals[i].z, one.z) << i;
    }
  }
}

TEST(LightingStretch, SumsLightAPixelAsTheOnePixelShadeDoes) {
  // The standard lights; one without specular; one so strong its terms leave the vector lanes;
  // more lights than the vector form takes; and a light map for metallic paint.
  CImage8 map;
  ASSERT_EQ(map.Resize(16, 16), kStatusOk);
  CImNav8 m(&map);
  // The largest sum is 15 * 17 + 15 * 5 = 330, which wraps to 74, so the map is not a plain ramp.
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) m.Row(y)[x] = static_cast<uint8_t>((x * 17 + y * 5) % 256);
  struct Setup {
    const char* name;
    std::vector<CKV3Renderer::Light> extra;
  };
  const CKV3Renderer::Light dull(0x80FFFFFFu, {0.3f, -0.2f, 1.0f}, 8, 0);
  const CKV3Renderer::Light blinding(0xFFFFFFFFu, {-0.1f, 0.4f, 1.0f}, 2, 400000000u);
  const std::vector<Setup> setups = {
      {"standard", {}},
      {"no specular", {dull}},
      {"blinding", {blinding}},
      {"many", std::vector<CKV3Renderer::Light>(70, CKV3Renderer::Light())},
  };
  std::mt19937 rng(5);
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.name);
    // A fresh renderer per setup keeps one setup's extra lights out of the next.
    CKV3Renderer renderer;
    ASSERT_EQ(renderer.InstallDefaultLights(), kStatusOk);
    for (const CKV3Renderer::Light& light : setup.extra)
      ASSERT_EQ(renderer.AddLight(light), kStatusOk);
    // Widths must start at 1 or more here, because normals[0] is overwritten below.
    for (const int32_t n : {1, 4, 5, 13, 64}) {
      const std::vector<int64_t> gx = StretchDifferences(rng, n), gy = StretchDifferences(rng, n);
      std::vector<FVector3> normals(static_cast<size_t>(n));
      ComputeBumpNormals(gx.data(), gy.data(), n, normals.data());
      // A normal past unit length, as a rounded one can be.
      normals[0].z = -1.0001f;
      std::vector<uint32_t> words(static_cast<size_t>(n)), colours(words.size());
      for (size_t i = 0; i < words.size(); ++i) {
        words[i] = (static_cast<uint32_t>(rng()) & 0x00FF00FFu);
        // Bits 16 to 23 hold shine and the low byte holds metallic. Pixel 9 meets both this
        // condition and the next, so its word becomes 0.
        if (i % 3 == 0) words[i] &= 0x000000FFu;  // no shine
        if (i % 4 == 1) words[i] &= 0x00FF0000u;  // not metallic
        colours[i] = static_cast<uint32_t>(rng());
        if (i % 6 == 2) colours[i] &= 0x00FFFFFFu;
      }
      std::vector<int64_t> diffuse(words.size()), spec(words.size());
      LightSums(renderer, normals.data(), words.data(), n, diffuse.data(), spec.data());
      // The same normals held as their three components give the same sums.
      std::vector<float> nx, ny, nz;
      for (const FVector3& v : normals) {
        nx.push_back(v.x);
        ny.push_back(v.y);
        nz.push_back(v.z);
      }
      std::vector<int64_t> planarDiffuse(words.size()), planarSpec(words.size());
      LightSumsPlanar(renderer, nx.data(), ny.data(), nz.data(), words.data(), n,
                      planarDiffuse.data(), planarSpec.data());
      EXPECT_EQ(planarDiffuse, diffuse);
      EXPECT_EQ(planarSpec, spec);
      for (size_t i = 0; i < words.size(); ++i) {
        // The one-pixel shade takes the word unpacked, with metallic raised by one: 0x00400010
        // passes 64 and 17.
        const uint32_t expected =
            ShadeColourWithLightMap(renderer, normals[i], colours[i], &m, (words[i] >> 16) & 255u,
                                    (words[i] & 255u) + 1, nullptr);
        ASSERT_EQ(ShadeColourWithSums(normals[i], colours[i], &m, words[i], diffuse[i], spec[i]),
                  expected)
            << "width " << n << " pixel " << i;
      }
    }
  }
}

}  // namespace
