#pragma once
// What the sticker sheet tests share: the header text in a string table of the test's own, the
// image codecs, and stickers painted by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"

namespace sticktest {

inline constexpr char16_t kHeader[] = u"Kolvane Sticker Sheet";

// The string table holding the header text (or not) for the test's life.
class StickerStrings {
 public:
  explicit StickerStrings(bool withHeader = true) {
    InstallImageCodecs();
    (void)EnumerateImageCodecs();  // the tables were filled by an earlier test when this fails
    gCMemFile file;
    const gCStatus header =
        withHeader ? WriteStringRecord(&file, 279, gCString(), gCString(kHeader)) : kStatusOk;
    EXPECT_EQ(header, 0u);
    EXPECT_EQ(WriteStringRecord(&file, 1, gCString(), gCString(u"x")), 0u);
    EXPECT_EQ(strings_.Load(&file, 1), 0u);
    AppResourceSet set;
    set.strings = &strings_;
    SetAppResources(&set);
  }
  ~StickerStrings() { SetAppResources(nullptr); }

 private:
  gCStringTable strings_;
};

// A colour image whose pixels come from a function of x and y.
template <typename F>
CImage* Paint(int32_t width, int32_t height, F pixel) {
  auto* image = new CImage(width, height);
  CImNav nav(image);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) nav.Row(y)[x] = pixel(x, y);
  return image;
}

template <typename F>
CImage8* Paint8(int32_t width, int32_t height, F value) {
  auto* image = new CImage8(width, height);
  CImNav8 nav(image);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) nav.Row(y)[x] = static_cast<uint8_t>(value(x, y));
  return image;
}

// An opaque disc of one colour on a clear square, edges soft by a pixel.
inline CImage* Disc(int32_t side, uint32_t rgb) {
  return Paint(side, side, [side, rgb](int32_t x, int32_t y) {
    const double c = (side - 1) / 2.0, r = side / 2.0 - 1.0;
    const double d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
    const double a = std::clamp(r - d + 0.5, 0.0, 1.0);
    return static_cast<uint32_t>(a * 255.0 + 0.5) << 24 | (rgb & 0xFFFFFFu);
  });
}

// A bevelled disc of relief: flat on top, falling steeply over its outer eight pixels.
inline CImage8* Dome(int32_t side) {
  return Paint8(side, side, [side](int32_t x, int32_t y) {
    const double c = (side - 1) / 2.0;
    const double d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
    return static_cast<int32_t>(std::clamp((side / 2.0 - 1.0 - d) * 32.0, 0.0, 255.0));
  });
}

inline std::vector<uint8_t> Bytes(gCMemFile& file) {
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

inline std::vector<uint32_t> Pixels(CImageBase* image) {
  std::vector<uint32_t> out;
  CImNav nav(image);
  if (!nav.IsLocked()) return out;
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
  return out;
}

inline std::vector<uint8_t> Pixels8(CImageBase* image) {
  std::vector<uint8_t> out;
  CImNav8 nav(image);
  if (!nav.IsLocked()) return out;
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
  return out;
}

}  // namespace sticktest
