/*
 * Compares a test's picture with a stored PNG and, on any mismatch, leaves the picture on disk.
 * MatchesGolden makes sure the codec tables are filled, loads the golden into an image of the
 * picture's depth, then compares sizes before bytes. A golden that cannot be loaded, a different
 * size and a different pixel all end in the same save and a failure that says why.
 */
#include "support/GoldenImage.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCString.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"

namespace golden {
namespace {

gCFRef PathRef(const std::string& path) {
  gCString text;
  // Out of memory the path stays empty, and opening it then fails the test.
  (void)text.AssignUtf8(path.c_str(), static_cast<int64_t>(path.size()));
  return gCFRef(text);
}

// A suite run before may have taken the codec tables down: they are started again when empty.
bool CodecsReady() {
  // Both tables are needed: decoders to load the golden, encoders to save a picture that differs.
  if (DecoderTypes().Count() > 0 && EncoderTypes().Count() > 0) return true;
  InstallImageCodecs();
  ClearImageCodecTables();
  return EnumerateImageCodecs() == 0;
}

// Any depth other than 8 gets a CImage, so the caller rejects depths other than 8 and 32 first.
std::unique_ptr<CImageBase> SameDepth(const CImageBase& image) {
  if (image.GetBitsPerPixel() == 8) return std::make_unique<CImage8>();
  return std::make_unique<CImage>();
}

// The first differing pixel, or -1 when both images hold the same pixels.
int64_t FirstDifference(CImageBase& a, CImageBase& b) {
  uint8_t* pa = nullptr;
  uint8_t* pb = nullptr;
  // A failed lock answers pixel 0, so it counts as a difference and not as a match.
  if (a.LockAll(&pa) != 0 || b.LockAll(&pb) != 0 || !pa || !pb) return 0;
  const int64_t rowBytes = int64_t{a.GetWidth()} * a.GetBytesPerPixel();
  for (int32_t y = 0; y < a.GetHeight(); ++y) {
    // Each image steps by its own stride, and only rowBytes of a row are compared, so row padding
    // cannot cause a mismatch.
    const uint8_t* ra = pa + y * a.GetLockedStride();
    const uint8_t* rb = pb + y * b.GetLockedStride();
    for (int64_t i = 0; i < rowBytes; ++i) {
      // The byte offset becomes a pixel index: at width 100 and 4 bytes per pixel, byte 13 of row
      // 2 gives 203, which MatchesGolden reports as (3, 2).
      if (ra[i] != rb[i]) return int64_t{y} * a.GetWidth() + i / a.GetBytesPerPixel();
    }
  }
  return -1;
}

}  // namespace

std::string ActualPath(const std::string& path) {
  const std::string ending = ".png";
  // The size test keeps the subtraction from wrapping on short paths. The match is case-sensitive:
  // "a.PNG" becomes "a.PNG.actual.png".
  if (path.size() >= ending.size() &&
      path.compare(path.size() - ending.size(), ending.size(), ending) == 0) {
    return path.substr(0, path.size() - ending.size()) + ".actual.png";
  }
  return path + ".actual.png";
}

::testing::AssertionResult MatchesGolden(CImageBase& image, const std::string& path) {
  if (!CodecsReady()) return ::testing::AssertionFailure() << "the image codecs did not start";
  const uint32_t depth = image.GetBitsPerPixel();
  if (depth != 8 && depth != 32) {
    return ::testing::AssertionFailure() << "golden images are 8 or 32 bits, not " << depth;
  }
  std::ostringstream why;
  std::unique_ptr<CImageBase> expected = SameDepth(image);
  const gCStatus loaded = LoadImageFromFile(PathRef(path), expected.get());
  if (loaded != 0) {
    why << "no golden image " << path << " (status " << loaded << ")";
  } else if (expected->GetWidth() != image.GetWidth() ||
             expected->GetHeight() != image.GetHeight()) {
    why << path << " is " << expected->GetWidth() << "x" << expected->GetHeight()
        << ", the picture " << image.GetWidth() << "x" << image.GetHeight();
  } else {
    // The sizes must be equal by here, because FirstDifference walks both images by the first
    // one's width and height.
    const int64_t at = FirstDifference(image, *expected);
    if (at < 0) {
      // Clears the picture an earlier failing run may have left.
      std::remove(ActualPath(path).c_str());
      return ::testing::AssertionSuccess();
    }
    why << path << " differs first at pixel (" << at % image.GetWidth() << ", "
        << at / image.GetWidth() << ")";
  }
  const std::string actual = ActualPath(path);
  std::error_code ignored;  // a folder that cannot be made shows as the save's failure
  std::filesystem::create_directories(std::filesystem::path(actual).parent_path(), ignored);
  const gCStatus saved =
      SaveImageToFile(PathRef(actual), &image, gCString(u"PNG"), DefaultImageSaveParams);
  // A failed save changes only the message.
  why << "; the picture was " << (saved == 0 ? "written to " : "not written to ") << actual;
  return ::testing::AssertionFailure() << why.str();
}

}  // namespace golden
