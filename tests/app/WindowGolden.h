#pragma once
// The main window's picture as its root backdrop draws what is marked invalid, compared with a
// reviewed golden of the test program's golden folder.
#include <gtest/gtest.h>

#include <string>

#include "framework/image/CImage.h"
#include "framework/widgets/CBackdrop.h"
#include "support/GoldenImage.h"
#include "support/TestPaths.h"

namespace uimworld {

inline ::testing::AssertionResult MatchesWindowGolden(CBackdrop* root, int32_t width,
                                                      int32_t height, const char* file) {
  if (root->RenderInvalidArea() != 0) return ::testing::AssertionFailure() << "not drawn";
  root->ClearInvalidRegion();
  plat::PixelView view;
  if (!root->GetWindowImage(view)) return ::testing::AssertionFailure() << "no image";
  CImage shot(width, height);
  auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
  const int64_t stride = shot.GetStride() / 4;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) out[y * stride + x] = view.pixels[y * view.stride + x];
  return golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/" + file);
}

}  // namespace uimworld
