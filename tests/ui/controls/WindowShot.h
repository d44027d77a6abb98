#pragma once
// The window's picture as drawn now, compared with a reviewed golden; and shaded skins of our
// own for the pools, so that goldens show parts that read as a program's.
#include <gtest/gtest.h>

#include <string>

#include "framework/image/CImage.h"
#include "framework/shell/CResourcePool.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/Backend.h"
#include "support/GoldenImage.h"
#include "support/TestPaths.h"

namespace controltest {
namespace shot {

inline ::testing::AssertionResult WindowMatches(CBackdrop* root, const char* file, int32_t x,
                                                int32_t y, int32_t width, int32_t height) {
  root->Invalidate(0);
  if (root->RenderInvalidArea() != 0) return ::testing::AssertionFailure() << "not drawn";
  root->ClearInvalidRegion();
  plat::PixelView view;
  if (!root->GetWindowImage(view)) return ::testing::AssertionFailure() << "no image";
  CImage picture(width, height);
  auto* out = reinterpret_cast<uint32_t*>(picture.GetPixels());
  const int64_t stride = picture.GetStride() / 4;
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c)
      out[r * stride + c] = view.pixels[(y + r) * view.stride + x + c];
  return golden::MatchesGolden(picture, std::string(testpaths::kGoldenDir) + "/" + file);
}

inline uint32_t Mix(uint32_t a, uint32_t b, int32_t i, int32_t n) {
  uint32_t out = 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    const int32_t ca = static_cast<int32_t>(a >> s & 0xFFu),
                  cb = static_cast<int32_t>(b >> s & 0xFFu);
    out |= static_cast<uint32_t>(ca + (cb - ca) * i / (n > 1 ? n - 1 : 1)) << s;
  }
  return out;
}

// A skin of the id in image pool 1: top to bottom from `top` to `bottom`, framed by `edge`,
// its corners transparent.
inline CImage* PoolShadedSkin(CResourcePool* pools, uint32_t id, uint32_t top, uint32_t bottom,
                              uint32_t edge, int32_t w, int32_t h) {
  auto* skin = new CImage(w, h);
  auto* p = reinterpret_cast<uint32_t*>(skin->GetPixels());
  const int64_t stride = skin->GetStride() / 4;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
      p[y * stride + x] = corner ? 0u : border ? edge : Mix(top, bottom, y, h);
    }
  }
  skin->SetId(id);
  EXPECT_EQ(pools[1].Add(skin), 0u);
  return skin;
}

}  // namespace shot
}  // namespace controltest
