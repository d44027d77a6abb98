// Development cross-check: files from our PSD writer read by two independent readers
// (python3-psd-tools and ImageMagick). Neither is part of the build; a missing tool skips its
// test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/PsdImageHook.h"
#include "framework/image/psd/PsdIO.h"
#include "support/ProgramOutput.h"

namespace {

using Output = testsupport::ProgramOutput;
using testsupport::PsdToolsPython;
using testsupport::RunProgram;

// The process id keeps two runs at the same time from sharing a file, and name keeps the samples
// of one run apart. A TMPDIR that is set but empty counts as unset, so the path falls back to
// /tmp.
std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/kv_psd_crosscheck_" +
         std::to_string(getpid()) + "_" + name + ".psd";
}

// The image's pixels as RGBA bytes (grey images as one byte a pixel).
std::string Expected(CImageBase& image) {
  std::string out;
  CImNavBase nav(&image, nullptr);
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      // One byte a pixel marks a grey image. Any other image is read below as 32-bit words.
      if (nav.GetBytesPerPixel() == 1) {
        out.push_back(static_cast<char>(nav.RowBytes(y)[x]));
        continue;
      }
      // The word holds alpha in its top byte, then red, green and blue. Shifting gives the same
      // byte order on any host: 0x80112233 comes out as 11 22 33 80.
      const uint32_t p = reinterpret_cast<uint32_t*>(nav.RowBytes(y))[x];
      out.push_back(static_cast<char>(p >> 16));
      out.push_back(static_cast<char>(p >> 8));
      out.push_back(static_cast<char>(p));
      out.push_back(static_cast<char>(p >> 24));
    }
  return out;
}

// Owning the image makes a Sample movable but not copyable, so the list is built with push_back of
// temporaries and walked by reference.
struct Sample {
  const char* name;
  std::unique_ptr<CImageBase> image;
  bool alpha;
};

std::vector<Sample> Samples() {
  std::vector<Sample> samples;
  auto rgb = [](int32_t w, int32_t h, bool alpha, uint32_t seed) {
    auto image = std::make_unique<CImage>(w, h);
    CImNav nav(image.get());
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // Dividing x by 5 gives five neighbours the same colour, so each row holds runs of equal
        // pixels. With alpha, every seventh column is fully transparent; of the other pixels, odd
        // rows are opaque and even rows keep whatever alpha the mixing left.
        uint32_t v = ((x / 5) * 2654435761u) ^ (y * 40503u) ^ seed;
        if (!alpha)
          v |= 0xFF000000u;
        else if (x % 7 == 0)
          v &= 0x00FFFFFFu;  // fully transparent
        else
          v |= 0xFF000000u * (y % 2);
        nav.Row(y)[x] = v;
      }
    return image;
  };
  samples.push_back({"opaque_packed", rgb(160, 40, false, 1), false});
  // Only the size of this image is kept, as the loop below overwrites every pixel. Multiplying x
  // itself changes the colour at each step, so there are no runs along a row.
  auto noise = rgb(33, 17, false, 2);
  {
    CImNav nav(noise.get());
    for (int32_t y = 0; y < 17; ++y)
      for (int32_t x = 0; x < 33; ++x) nav.Row(y)[x] = (x * 2654435761u + y * 97u) | 0xFF000000u;
  }
  samples.push_back({"opaque_raw", std::move(noise), false});
  samples.push_back({"alpha", rgb(64, 30, true, 3), true});
  auto grey = std::make_unique<CImage8>(50, 20);
  {
    CImNav8 nav(grey.get());
    // The left half is one flat value and the right half varies, cut to its low byte: x 49, y 19
    // gives 931, stored as 163.
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 50; ++x) nav.Row(y)[x] = static_cast<uint8_t>(x < 25 ? 128 : x * y);
  }
  samples.push_back({"grey", std::move(grey), false});
  return samples;
}

// Encodes into memory first, then saves the bytes under the sample's name. EXPECT is used because
// ASSERT cannot return from a function with a result. The caller deletes the file.
std::string Write(CImageBase* image, const char* name) {
  gCMemFile stream;
  const PsdResolutionInfo resolution = MakePsdResolutionInfo(72, 72);
  gCPsdIO io;
  EXPECT_EQ(io.Write(&stream, image, &resolution), 0u);
  const std::string path = TempPath(name);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(stream.GetData(), 1, static_cast<size_t>(stream.GetSize()), f);
    std::fclose(f);
  }
  return path;
}

// The text must have the same form as the '%dx%d' that the Python script prints.
std::string ThumbnailSize(CImageBase& image) {
  const IPoint size = PsdThumbnailSize(image.GetWidth(), image.GetHeight());
  return std::to_string(size.x) + "x" + std::to_string(size.y);
}

// RGB bytes from RGBA ones.
std::string DropAlpha(const std::string& rgba) {
  std::string rgb;
  // Copies three bytes of each complete group of four, so 8 bytes give 6. An incomplete group at
  // the end is dropped.
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.append(rgba, i, 3);
  return rgb;
}

// Both readers take the merged colours of a transparent pixel as matted with white, which our
// writer does not do: there only alpha, and the colours of opaque pixels, must agree.
void ExpectSameWhereOpaque(const std::string& actual, const std::string& expected,
                           const char* what) {
  // The sizes must agree before the loop indexes both strings. A failure here leaves only this
  // helper, and the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); i += 4) {
    // Colours are compared at full alpha only. A half-transparent pixel is blended with white too,
    // so just its alpha is checked.
    const bool opaque = static_cast<uint8_t>(expected[i + 3]) == 255;
    EXPECT_EQ(actual[i + 3], expected[i + 3]) << what << " pixel " << i / 4;
    if (opaque) {
      EXPECT_EQ(actual.substr(i, 3), expected.substr(i, 3)) << what << " pixel " << i / 4;
    }
  }
}

// The codec tables and the PSD entries as start-up installs them, so the files carry their JPEG
// thumbnail.
class PsdCrossCheck : public ::testing::Test {
 protected:
  // Runs once for all tests of the class. The tables are emptied before the enumeration fills
  // them, and the PSD entries are added last.
  static void SetUpTestSuite() {
    InstallImageCodecs();
    ClearImageCodecTables();
    ASSERT_EQ(EnumerateImageCodecs(), 0u);
    InstallPsdImageIO();
  }
  // These settings are not held by the fixture, so they would outlast it. They are undone here for
  // whatever runs later in the same process.
  static void TearDownTestSuite() {
    SetPsdImageHooks(nullptr, nullptr);
    SetPsdThumbnailEncoder(nullptr);
    ClearImageCodecTables();
    SetImageCodecProvider(nullptr);
  }
};

TEST_F(PsdCrossCheck, PsdToolsReadsOurMergedImagesAndLayer) {
  const std::string python = PsdToolsPython();
  if (python.empty()) GTEST_SKIP() << "python3-psd-tools is not installed";
  // Prints "width height mode layer-names thumbnail-size|" then the merged pixels, and for a
  // layer "|" and its pixels.
  const char* script =
      "import sys\n"
      "from psd_tools import PSDImage\n"
      "psd = PSDImage.open(sys.argv[1])\n"
      "image = psd.topil()\n"
      "names = ','.join(layer.name for layer in psd)\n"
      "thumb = psd.thumbnail()\n"
      "size = '%dx%d' % thumb.size if thumb else 'none'\n"
      "sys.stdout.write('%d %d %s %s %s|' % (psd.width, psd.height, image.mode, names, size))\n"
      "sys.stdout.flush()\n"
      "sys.stdout.buffer.write(image.tobytes())\n"
      "for layer in psd:\n"
      "  sys.stdout.buffer.write(b'|' + layer.topil().tobytes())\n";
  for (Sample& sample : Samples()) {
    const std::string path = Write(sample.image.get(), sample.name);
    // With -c, Python puts the path in sys.argv[1]. The script flushes its text output before it
    // writes to the byte buffer below it, otherwise the header could arrive after the pixels.
    const Output out = RunProgram({python, "-c", script, path});
    // Deleted before the first ASSERT, which would leave the test and the file behind.
    std::remove(path.c_str());
    ASSERT_EQ(out.status, 0) << sample.name;
    // Only the first bar is searched for. Pixel bytes may hold the same value, so everything after
    // the header is cut by size.
    const size_t bar = out.text.find('|');
    ASSERT_NE(bar, std::string::npos) << sample.name;
    const bool grey = sample.image->GetBitsPerPixel() == 8;
    // Two spaces are expected before the thumbnail size in both cases: without a layer the list of
    // names is empty, and with one the expected name itself ends in a space.
    EXPECT_EQ(out.text.substr(0, bar), std::to_string(sample.image->GetWidth()) + " " +
                                           std::to_string(sample.image->GetHeight()) + " " +
                                           (grey ? "L" : (sample.alpha ? "RGBA" : "RGB")) + " " +
                                           (sample.alpha ? "Background " : "") + " " +
                                           ThumbnailSize(*sample.image))
        << sample.name;
    const std::string pixels = Expected(*sample.image);
    // Opaque colour images come back as three bytes a pixel: 160 by 40 is 25600 bytes in RGBA and
    // 19200 here.
    const size_t size =
        sample.alpha ? pixels.size() : (grey ? pixels.size() : pixels.size() / 4 * 3);
    ASSERT_GE(out.text.size(), bar + 1 + size) << sample.name;
    const std::string merged = out.text.substr(bar + 1, size);
    // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of raw pixel bytes.
    if (grey) {
      EXPECT_TRUE(merged == pixels) << sample.name;
    } else if (!sample.alpha) {
      EXPECT_TRUE(merged == DropAlpha(pixels)) << sample.name;
    } else {
      ExpectSameWhereOpaque(merged, pixels, sample.name);
      // The layer's own channels carry every colour as it was.
      EXPECT_TRUE(out.text.substr(bar + 1 + size) == "|" + pixels) << sample.name;
    }
  }
}

TEST_F(PsdCrossCheck, ImageMagickReadsOurMergedImages) {
  // Both programs are needed, so either one missing skips the test.
  if (RunProgram({"convert", "-version"}).status != 0 ||
      RunProgram({"identify", "-version"}).status != 0)
    GTEST_SKIP() << "ImageMagick is not installed";
  for (Sample& sample : Samples()) {
    const std::string path = Write(sample.image.get(), sample.name);
    const bool grey = sample.image->GetBitsPerPixel() == 8;
    // The suffix [0] picks the merged image. Without it ImageMagick would also report each layer
    // as an image of its own.
    const Output size = RunProgram({"identify", "-format", "%w %h", path + "[0]"});
    // The gray, rgba and rgb outputs are bare samples without a header, and depth 8 makes them one
    // byte each, so they line up with what Expected builds.
    const Output pixels = RunProgram({"convert", path + "[0]", "-depth", "8",
                                      grey ? "gray:-" : (sample.alpha ? "rgba:-" : "rgb:-")});
    std::remove(path.c_str());
    ASSERT_EQ(size.status, 0) << sample.name;
    EXPECT_EQ(size.text, std::to_string(sample.image->GetWidth()) + " " +
                             std::to_string(sample.image->GetHeight()))
        << sample.name;
    ASSERT_EQ(pixels.status, 0) << sample.name;
    const std::string expected = Expected(*sample.image);
    if (grey)
      EXPECT_TRUE(pixels.text == expected) << sample.name;
    else if (!sample.alpha)
      EXPECT_TRUE(pixels.text == DropAlpha(expected)) << sample.name;
    else
      ExpectSameWhereOpaque(pixels.text, expected, sample.name);
  }
}

}  // namespace
