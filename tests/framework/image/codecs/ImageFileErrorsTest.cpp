// The front door's refusals and failures: PSD through its hooks, sizes that cannot be had,
// files that break after they were recognised, bad save types and file paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "framework/core/gCFPath.h"
#include "framework/image/codecs/PsdImageHook.h"
#include "support/ImageFileFixtures.h"
#include "support/ImageFixtures.h"
#include "support/ScopedAllocFailure.h"
#include "support/ScopedEnvironment.h"

namespace {

using namespace imagefiles;

// Drives the loading and saving entry points into their error paths and pins the status they
// answer. Many cases start from a good image encoded in memory, then cut the bytes, patch the
// size, exhaust memory or pass a bad argument. Refused saves must leave the stream empty, while a
// load that breaks midway may still succeed with blank rows. The PSD hooks are shared global
// state, so they are cleared after each test.
class ImageFileErrorsTest : public CodecTablesTest {
 protected:
  // Runs even when an ASSERT ends a test early, so the fakes do not stay installed for the next
  // test.
  void TearDown() override { SetPsdImageHooks(nullptr, nullptr); }
};

struct PsdCalls {
  int reads = 0;
  int writes = 0;
  uint32_t xDpi = 0;
  uint32_t yDpi = 0;
};
// Kept at namespace scope because the fake hooks are free functions with no argument to carry a
// counter.
PsdCalls gPsd;

// Answers a status other than kStatusNotWritten, so the test can tell a reader that ran and failed
// from no reader at all.
gCStatus FakePsdRead(gCStream*, CImageBase*) {
  ++gPsd.reads;
  return kStatusInvalidFile;
}
gCStatus FakePsdWrite(gCStream* stream, CImageBase*, uint32_t xDpi, uint32_t yDpi) {
  ++gPsd.writes;
  gPsd.xDpi = xDpi;
  gPsd.yDpi = yDpi;
  return stream->WriteBytes("8BPS", 4);
}

TEST_F(ImageFileErrorsTest, PsdGoesThroughItsHooks) {
  const Bytes damaged{'8', 'B', 'P', 'S', 0, 1, 0xFF};
  CImage image;
  // Always PSD, however damaged; without a reader the load is not supported.
  EXPECT_EQ(Detect(damaged), kFileTypePsd);
  EXPECT_EQ(Load(damaged, image), kStatusNotWritten);
  gPsd = {};
  SetPsdImageHooks(FakePsdRead, FakePsdWrite);
  EXPECT_EQ(Load(damaged, image), kStatusInvalidFile);  // the reader's own status
  EXPECT_EQ(gPsd.reads, 1);

  auto pixels = fixtures::Make32(2, 2, {1, 2, 3, 4});
  gCMemFile stream;
  // The full type text selects PSD. The two resolutions differ, so swapped arguments would show;
  // the quality of 85 has no place in the hook's signature.
  ASSERT_EQ(SaveImageAs(&stream, pixels.get(), Text(u"Photoshop PSD (*.psd)"), {85, 300, 150}), 0u);
  EXPECT_EQ(gPsd.writes, 1);
  EXPECT_EQ(gPsd.xDpi, 300u);
  EXPECT_EQ(gPsd.yDpi, 150u);
  EXPECT_EQ(stream.GetSize(), 4);
  SetPsdImageHooks(nullptr, nullptr);
  EXPECT_EQ(SaveImageAsType(&stream, pixels.get(), kFileTypePsd, DefaultImageSaveParams),
            kStatusNotWritten);
}

TEST_F(ImageFileErrorsTest, AnImageThatCannotBeSizedAnswersFive) {
  std::mt19937 rng(21);
  auto small = fixtures::Make32(2, 2, fixtures::Noise32(rng, 4));
  // 50000 x 50000 pixels are past what an image may hold at any depth.
  const Bytes huge = WithPngSize(Encode(*small, u"PNG"), 50000, 50000);
  ASSERT_EQ(Detect(huge), DecoderId(u"PNG"));
  CImage image32;
  CImage8 image8;
  EXPECT_EQ(Load(huge, image32), kStatusNoMemory);
  EXPECT_EQ(Load(huge, image8), kStatusNoMemory);
  // And when memory runs out for a size that is allowed.
  const Bytes png = Encode(*small, u"PNG");
  bool sawNoMemory = false;
  // Makes the first allocation fail, then the second and so on, until a load gets through. The
  // limit of 40 only stops a loop that does not succeed.
  for (uint64_t nth = 1; nth < 40; ++nth) {
    CImage image;
    gCStatus status;
    {
      // The inner block ends the failure before the checks below allocate anything of their own.
      ScopedAllocFailure failure(nth, true);
      status = Load(png, image);
    }
    // Either detection or the decode ran out, or the allocation was not needed at all.
    EXPECT_TRUE(status == 0 || status == kStatusNoMemory || status == kStatusBadParameter)
        << nth << " " << status;
    sawNoMemory = sawNoMemory || status == kStatusNoMemory;
    if (status == 0) {
      EXPECT_EQ(fixtures::Read32(&image), fixtures::Read32(small.get()));
      break;
    }
  }
  EXPECT_TRUE(sawNoMemory);
}

TEST_F(ImageFileErrorsTest, ABreakAfterDetectionKeepsTheRowsBeforeIt) {
  std::mt19937 rng(22);
  std::vector<uint32_t> pixels = fixtures::Noise32(rng, 128 * 64);
  auto image = fixtures::Make32(128, 64, pixels);
  const Bytes png = Encode(*image, u"PNG");
  // An offset of 0 is treated as no data chunk found. The offset points at the chunk's length
  // field, so adding 8 passes the 4-byte length and the 4-byte type.
  const size_t idat = FirstIdat(png);
  ASSERT_GT(idat, 0u);

  // Cut right after the first data chunk's header: recognised, but not one row decodes.
  const Bytes none(png.begin(), png.begin() + static_cast<ptrdiff_t>(idat + 8));
  ASSERT_EQ(Detect(none), DecoderId(u"PNG"));
  CImage loaded;
  EXPECT_EQ(Load(none, loaded), kStatusInvalidFile);
  // The failed load may have sized the image already, but no pixel may hold leftover or partly
  // decoded data.
  for (uint32_t p : fixtures::Read32(&loaded)) ASSERT_EQ(p, 0u);

  // Cut halfway: the first rows arrive, the rest stay blank, and the load succeeds.
  const Bytes half(png.begin(),
                   png.begin() + static_cast<ptrdiff_t>(idat + (png.size() - idat) / 2));
  ASSERT_EQ(Load(half, loaded), 0u);
  const std::vector<uint32_t> got = fixtures::Read32(&loaded);
  // Only the first and last rows are compared, because how many rows half of the data yields
  // depends on the compression.
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 128, pixels.begin()));
  EXPECT_TRUE(std::all_of(got.end() - 128, got.end(), [](uint32_t p) { return p == 0; }));

  // The same for a bitmap cut inside its pixels (rows are stored bottom first).
  const Bytes bmp = Encode(*image, u"BMP");
  // The headers take 14 + 40 = 54 bytes. A row is 128 * 3 = 384 bytes, already a multiple of 4 and
  // so without padding, and ten rows are kept: image rows 63 up to 54.
  const Bytes cut(bmp.begin(), bmp.begin() + 54 + 128 * 3 * 10);
  ASSERT_EQ(Load(cut, loaded), 0u);
  const std::vector<uint32_t> rows = fixtures::Read32(&loaded);
  // The bitmap stores no alpha, so the loaded pixel is opaque whatever the noise held.
  EXPECT_EQ(rows[63 * 128], pixels[63 * 128] | 0xFF000000u);
  EXPECT_EQ(rows[0], 0u);
  const Bytes headerOnly(bmp.begin(), bmp.begin() + 54);
  EXPECT_EQ(Load(headerOnly, loaded), kStatusInvalidFile);
}

TEST_F(ImageFileErrorsTest, SavesThatAreRefused) {
  auto image = fixtures::Make32(48, 16, std::vector<uint32_t>(48 * 16, 0xFF336699u));
  CImage24 deep;
  EXPECT_EQ(kStatusOk, deep.Create(2, 2));
  CImage empty;
  FileTypeRecord painting;
  ASSERT_EQ(GetFileTypeRecord(kFileTypePainting, &painting), 0u);
  struct Case {
    const char* name;
    std::function<gCStatus(gCStream*)> save;
    gCStatus expected;
  } cases[] = {
      {"unknown type name",
       [&](gCStream* s) {
         return SaveImageAs(s, image.get(), Text(u"xyz"), DefaultImageSaveParams);
       },
       kStatusBadParameter},
      {"unknown type id",
       [&](gCStream* s) {
         return SaveImageAsType(s, image.get(), kEncoderTypeBase + 99, DefaultImageSaveParams);
       },
       kStatusBadParameter},
      {"painting file",
       [&](gCStream* s) {
         return SaveImageToStream(s, image.get(), painting, DefaultImageSaveParams);
       },
       kStatusBadParameter},
      {"24-bit image",
       [&](gCStream* s) { return SaveImageAs(s, &deep, Text(u"PNG"), DefaultImageSaveParams); },
       kStatusBadParameter},
      {"no pixels",
       [&](gCStream* s) { return SaveImageAs(s, &empty, Text(u"PNG"), DefaultImageSaveParams); },
       kStatusNoMemory},
      {"no stream",
       [&](gCStream*) {
         return SaveImageAs(nullptr, image.get(), Text(u"PNG"), DefaultImageSaveParams);
       },
       kStatusBadParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCMemFile stream;
    EXPECT_EQ(c.save(&stream), c.expected);
    // The refusal comes before the first byte is written, so a caller's stream is not left with
    // half a file.
    EXPECT_EQ(stream.GetSize(), 0);
  }
  // An image held only in its run-length copy is refused by name and by id.
  ASSERT_EQ(image->Compress(), 0u);
  ASSERT_TRUE(image->IsCompressed());
  gCMemFile stream;
  EXPECT_EQ(SaveImageAs(&stream, image.get(), Text(u"PNG"), DefaultImageSaveParams),
            kStatusBadParameter);
  EXPECT_EQ(SaveImageAsType(&stream, image.get(), kEncoderTypeBase + 4, DefaultImageSaveParams),
            kStatusBadParameter);
  EXPECT_EQ(stream.GetSize(), 0);
  // The same call succeeds once the pixels are back, which shows that the compressed state alone
  // caused the refusal. Encoder index 4 is PNG, as the detection below confirms.
  ASSERT_EQ(image->Decompress(), 0u);
  EXPECT_EQ(SaveImageAsType(&stream, image.get(), kEncoderTypeBase + 4, DefaultImageSaveParams),
            0u);
  ASSERT_EQ(stream.Seek(0), kStatusOk);
  EXPECT_EQ(DetectImageFormat(&stream), DecoderId(u"PNG"));
}

TEST_F(ImageFileErrorsTest, LoadsThatAreRefused) {
  CImage image;
  // Unrecognised content answers kStatusBadParameter; kStatusInvalidFile is what a recognised file
  // without a decodable row gives.
  EXPECT_EQ(Load(Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, image),
            kStatusBadParameter);
  EXPECT_EQ(LoadImageFromStream(nullptr, &image), kStatusBadParameter);
  gCMemFile stream;
  EXPECT_EQ(LoadImageFromStream(&stream, nullptr), kStatusBadParameter);
  EXPECT_EQ(LoadImageFromMemory(nullptr, &image), kStatusBadParameter);
  CImage24 deep;
  std::mt19937 rng(24);
  auto pixels = fixtures::Make32(3, 3, fixtures::Noise32(rng, 9));
  // The PNG is good; it is the 24-bit target that is refused.
  EXPECT_EQ(Load(Encode(*pixels, u"PNG"), deep), kStatusBadParameter);
}

TEST_F(ImageFileErrorsTest, LoadingIntoAnImageHeldOnlyInItsRunLengthCopy) {
  std::mt19937 rng(26);
  auto source = fixtures::Make32(48, 16, fixtures::Noise32(rng, 48 * 16));
  const Bytes png = Encode(*source, u"PNG");
  auto target = fixtures::Make32(48, 16, std::vector<uint32_t>(48 * 16, 0xFF102030u));
  ASSERT_EQ(target->Compress(), 0u);
  ASSERT_TRUE(target->IsCompressed());
  // The target already has the source's width and height, so matching dimensions must not be taken
  // to mean that it has pixels to write into.
  ASSERT_EQ(Load(png, *target), 0u);
  EXPECT_FALSE(target->IsCompressed());
  EXPECT_EQ(fixtures::Read32(target.get()), fixtures::Read32(source.get()));
}

TEST_F(ImageFileErrorsTest, FilesAndMemoryBlocks) {
  ScopedTempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::mt19937 rng(25);
  auto image = fixtures::Make32(12, 7, fixtures::Noise32(rng, 84));
  gCString path;
  EXPECT_EQ(kStatusOk, path.AssignUtf8((folder.Path() + "/picture.tif").c_str()));
  const gCFRef file(path);
  ASSERT_EQ(SaveImageToFile(file, image.get(), Text(u"TIFF"), DefaultImageSaveParams), 0u);
  CImage loaded;
  ASSERT_EQ(LoadImageFromFile(file, &loaded), 0u);
  EXPECT_EQ(fixtures::Read32(&loaded), fixtures::Read32(image.get()));

  // A default gCFRef names no file and is refused as a parameter. For the missing file and folder
  // below, only a nonzero status is required.
  EXPECT_EQ(SaveImageToFile(gCFRef(), image.get(), Text(u"PNG"), DefaultImageSaveParams),
            kStatusBadParameter);
  EXPECT_EQ(LoadImageFromFile(gCFRef(), &loaded), kStatusBadParameter);
  gCString missing;
  EXPECT_EQ(kStatusOk, missing.AssignUtf8((folder.Path() + "/missing.png").c_str()));
  EXPECT_NE(LoadImageFromFile(gCFRef(missing), &loaded), 0u);
  gCString noFolder;
  EXPECT_EQ(kStatusOk, noFolder.AssignUtf8((folder.Path() + "/no/such/folder.png").c_str()));
  EXPECT_NE(SaveImageToFile(gCFRef(noFolder), image.get(), Text(u"PNG"), DefaultImageSaveParams),
            0u);

  // A caller's block is read in place and never grows.
  const Bytes png = Encode(*image, u"PNG");
  CMemBlock block;
  // SetSize answers 1 for success, unlike the status calls, where 0 is success.
  ASSERT_EQ(block.SetSize(png.size(), 0), 1u);
  std::memcpy(block.GetData(), png.data(), png.size());
  CImage fromMemory;
  ASSERT_EQ(LoadImageFromMemory(&block, &fromMemory), 0u);
  EXPECT_EQ(fixtures::Read32(&fromMemory), fixtures::Read32(image.get()));
  EXPECT_EQ(block.GetSize(), png.size());
}

}  // namespace
