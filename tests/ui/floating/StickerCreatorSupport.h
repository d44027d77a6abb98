#pragma once
// The sticker creator's tests: a string table holding the sheet header, painted layer images,
// and a scratch folder for sheet files written by our own sheet writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"

namespace stickcreate {

inline constexpr char16_t kSheetHeader[] = u"Kolvane Sticker Sheet";

// The header text (string 279) for a test's life.
class HeaderStrings {
 public:
  HeaderStrings() {
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      (void)EnumerateImageCodecs();
    }
    gCMemFile file;
    EXPECT_EQ(WriteStringRecord(&file, 279, gCString(), gCString(kSheetHeader)), 0u);
    EXPECT_EQ(strings_.Load(&file, 1), 0u);
    AppResourceSet set;
    set.strings = &strings_;
    SetAppResources(&set);
  }
  ~HeaderStrings() { SetAppResources(nullptr); }
  HeaderStrings(const HeaderStrings&) = delete;
  HeaderStrings& operator=(const HeaderStrings&) = delete;

 private:
  gCStringTable strings_;
};

// Colour pixel (x, y): opaque, red x, green y, blue 7: every cell's copy can be told apart.
inline uint32_t ColourAt(int32_t x, int32_t y) {
  return 0xFF000000u | static_cast<uint32_t>(x & 0xFF) << 16 |
         static_cast<uint32_t>(y & 0xFF) << 8 | 7u;
}

inline CImage* ColourLayer(int32_t width, int32_t height) {
  auto* image = new CImage(width, height);
  CImNav nav(image);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) nav.Row(y)[x] = ColourAt(x, y);
  return image;
}

inline CImage8* GreyLayer(int32_t width, int32_t height) {
  auto* image = new CImage8(width, height);
  CImNav8 nav(image);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) nav.Row(y)[x] = static_cast<uint8_t>((x + 3 * y) & 0xFF);
  return image;
}

inline gCString Utf8Text(const std::string& utf8) {
  gCString text;
  EXPECT_EQ(text.AssignUtf8(utf8.c_str()), 0u);
  return text;
}

// A folder of its own under the test's scratch temporary folder, removed afterwards.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* name) {
    const char* base = std::getenv("TMPDIR");
    path_ = std::filesystem::path(base != nullptr ? base : "/tmp") /
            (std::string("kv_stick_") + name + "_" + std::to_string(::getpid()));
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path Path(const char* file) const { return path_ / file; }
  const std::filesystem::path& Root() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace stickcreate
