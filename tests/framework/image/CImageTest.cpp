/*
 * Checks the image classes of four depths through a whole life: making the pixel block, locking
 * it, resizing, compressing, converting and loading from resources. Create and CreateDIB fix the
 * stride and allocate zeroed pixels, which the tests then reach by Lock or through a navigator.
 * Compress may swap those pixels for a run-coded plane, and Decompress must bring them back before
 * they can be navigated again. Loading goes through one globally installed loader, for which a
 * fake stands in here. Allocation failures are injected to see what state an image is left in.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "framework/core/gCMessageBox.h"
#include "framework/core/gCString.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/CRLE.h"
#include "framework/image/ImageResourceLoader.h"
#include "support/ScopedAllocFailure.h"

namespace {

// Copying row by row through a navigator keeps any stride padding out of the result, so images can
// be compared by their pixels alone.
std::vector<uint32_t> Pixels32(CImage& image) {
  CImNav nav(&image);
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
  return out;
}

std::vector<uint8_t> Pixels8(CImage8& image) {
  CImNav8 nav(&image);
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
  return out;
}

TEST(CImageTest, StrideFollowsDepthPresentationAndWidth) {
  struct Case {
    int bits;
    bool dib;
    int32_t width;
    int64_t stride;
  };
  // Plain 8- and 16-bit rows are packed, and presentable ones are padded to 4 bytes: five 16-bit
  // pixels take 10 or 12. 24-bit rows are padded either way, 15 bytes becoming 16. A width of 0 is
  // accepted, with stride 0.
  const Case cases[] = {
      {32, false, 5, 20}, {32, true, 5, 20}, {32, false, 1, 4},  {8, false, 5, 5},
      {8, true, 5, 8},    {8, true, 4, 4},   {8, false, 1, 1},   {16, false, 5, 10},
      {16, true, 5, 12},  {16, true, 6, 12}, {24, false, 5, 16}, {24, true, 5, 16},
      {24, false, 4, 12}, {24, false, 1, 4}, {32, false, 0, 0},  {24, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, dib " << c.dib << ", width " << c.width);
    CImageBase* image = nullptr;
    CImage i32(c.dib);
    CImage8 i8;
    CImage16 i16(c.dib);
    CImage24 i24(c.dib);
    switch (c.bits) {
      case 32:
        image = &i32;
        break;
      case 8:
        image = &i8;
        break;
      case 16:
        image = &i16;
        break;
      default:
        image = &i24;
        break;
    }
    ASSERT_EQ(c.dib ? image->CreateDIB(c.width, 3) : image->Create(c.width, 3), 0u);
    EXPECT_EQ(image->GetStride(), c.stride);
    uint8_t* first = nullptr;
    ASSERT_EQ(image->LockAll(&first), 0u);
    EXPECT_EQ(image->GetLockedStride(), c.stride);
    // Pixels per row counts the padding too, in whole pixels: a padded 8-bit row of width 5 gives
    // 8, while a 24-bit row of 16 bytes gives 16 / 3 = 5.
    EXPECT_EQ(image->GetPixelsPerRow(), c.stride / (c.bits / 8));
  }
}

TEST(CImageTest, RowValuesFollowEveryNewShapeWithoutALock) {
  // Bands make navigators over one image at once: what they read must already be there, kept
  // by the block's making, and a lock taken under the old shape must not leave its rows behind.
  struct Case {
    int bits;
    int32_t width;
    int32_t newWidth;
    bool newDib;
    int32_t stride;  // of the new shape; 0 for one that is refused
  };
  // A width of 0 is a legal shape, while -1 and 0x40000001 are refused. All three must leave a
  // stride of 0, so that nothing of the old shape remains readable.
  const Case cases[] = {
      {32, 5, 9, false, 36}, {8, 5, 5, true, 8},    {8, 5, 3, false, 3},
      {16, 3, 6, true, 12},  {24, 4, 5, false, 16}, {24, 5, 1, true, 4},
      {32, 7, 0, false, 0},  {8, 5, -1, false, 0},  {32, 5, 0x40000001, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.width << " then " << c.newWidth
                                    << (c.newDib ? " presentable" : ""));
    CImage i32;
    CImage8 i8;
    CImage16 i16;
    CImage24 i24;
    CImageBase* image = c.bits == 32   ? static_cast<CImageBase*>(&i32)
                        : c.bits == 8  ? static_cast<CImageBase*>(&i8)
                        : c.bits == 16 ? static_cast<CImageBase*>(&i16)
                                       : static_cast<CImageBase*>(&i24);
    ASSERT_EQ(image->Create(c.width, 3), 0u);
    // The locked stride must be right without LockAll having run, as navigators on several threads
    // would otherwise race to set it.
    EXPECT_EQ(image->GetLockedStride(), image->GetStride()) << "kept before any lock";
    uint8_t* first = nullptr;
    ASSERT_EQ(image->LockAll(&first), 0u);
    // The lock taken above is still held here, so the remake happens with row values of the old
    // shape in place.
    const gCStatus made = c.newDib ? image->CreateDIB(c.newWidth, 3) : image->Create(c.newWidth, 3);
    EXPECT_EQ(made == 0u, c.stride > 0 || c.newWidth == 0);
    EXPECT_EQ(image->GetLockedStride(), c.stride);
    EXPECT_EQ(image->GetPixelsPerRow(), c.stride / (c.bits / 8));
    if (c.stride == 0) continue;
    const IPoint at{1, 2};
    ASSERT_EQ(image->Lock(&first, &at), 0u);
    // Point (1, 2) is one pixel plus two rows in: for the 32-bit image of width 9 that is 4 + 72 =
    // 76 bytes.
    EXPECT_EQ(first, image->GetPixels() + c.bits / 8 + 2 * c.stride);
  }
}

TEST(CImageTest, CreateClearsAndLockAddressesPoints) {
  CImage image(10, 4);
  ASSERT_TRUE(image.IsAllocated());
  EXPECT_EQ(image.GetBitsPerPixel(), 32u);
  EXPECT_EQ(image.GetTypeTag(), kImageTypeTag);
  for (uint32_t p : Pixels32(image)) EXPECT_EQ(p, 0u);
  uint8_t* first = nullptr;
  const IPoint at{2, 3};
  ASSERT_EQ(image.Lock(&first, &at), 0u);
  // Column 2 is 2 * 4 = 8 bytes along, and row 3 is 3 * 40 = 120 bytes down.
  EXPECT_EQ(first, image.GetPixels() + 8 + 120);
  EXPECT_EQ(kStatusOk, image.Unlock(nullptr));

  CImage empty;
  // The pointer starts as some non-null address, to show that a failed lock resets it to null and
  // doesn't leave the old value.
  first = reinterpret_cast<uint8_t*>(&image);
  EXPECT_EQ(empty.LockAll(&first), 1u);
  EXPECT_EQ(first, nullptr);
}

TEST(CImageTest, ResizeToTheSameSizeClearsInPlace) {
  CImage image(6, 6);
  uint32_t red = 0xFFFF0000u;
  CImNav(&image).Fill(&red);
  const uint8_t* block = image.GetPixels();
  // An unchanged size keeps the same block, so addresses into it stay good, but the picture in it
  // is wiped all the same.
  ASSERT_EQ(image.Resize(6, 6), 0u);
  EXPECT_EQ(image.GetPixels(), block);
  for (uint32_t p : Pixels32(image)) EXPECT_EQ(p, 0u);
  ASSERT_EQ(image.CreateSize(IPoint{3, 2}), 0u);
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetHeight(), 2);
}

TEST(CImageTest, FreeKeepsOriginAndPresentation) {
  CImage image(true);
  image.SetOrigin(IPoint{20, 30});
  ASSERT_EQ(image.Create(4, 4), 0u);
  // Plain Create keeps the presentation chosen in the constructor; it doesn't turn the image back
  // into an ordinary one.
  EXPECT_TRUE(image.IsDIB());
  // Free gives up the pixels only. Origin and presentation belong to the image and carry over to
  // the next block.
  image.Free();
  EXPECT_FALSE(image.IsAllocated());
  EXPECT_EQ(image.GetPixels(), nullptr);
  EXPECT_TRUE(image.IsDIB());
  EXPECT_EQ(image.GetOrigin(), (IPoint{20, 30}));
  ASSERT_EQ(image.Create(2, 2), 0u);
  EXPECT_EQ(image.GetOrigin(), (IPoint{20, 30}));
}

TEST(CImageTest, HugeSizesAreRefusedNotWrapped) {
  // Each of these wraps to a small block in 32-bit arithmetic.
  struct Case {
    int bits;
    int32_t width, height;
  };
  // The second width times 4 is 2^32 + 4, which 32 bits would cut to 4. The 8-bit case is 2^31 +
  // 65536 bytes, which an unsigned 32-bit count could hold, so there it is the size limit that
  // refuses.
  const Case cases[] = {
      {32, 65536, 65536},    // 2^34 bytes: wraps to 0
      {32, 0x40000001, 1},   // the stride alone wraps
      {24, 0x7FFFFFFF, 2},   // padded stride of a 24-bit row
      {8, 0x10000, 0x8001},  // just past the cap
      {16, 0x7FFFFFFF, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.width << " x " << c.height);
    CImage i32;
    CImage8 i8;
    CImage16 i16;
    CImage24 i24;
    CImageBase* image = c.bits == 32   ? static_cast<CImageBase*>(&i32)
                        : c.bits == 8  ? static_cast<CImageBase*>(&i8)
                        : c.bits == 16 ? static_cast<CImageBase*>(&i16)
                                       : static_cast<CImageBase*>(&i24);
    ScopedAllocFailure guard(UINT64_MAX);  // counts attempts, fails none
    EXPECT_EQ(image->Create(c.width, c.height), 5u);
    // The size has to be worked out and refused before any allocation is tried, which is why the
    // count must be zero and not merely the result a failure.
    EXPECT_EQ(guard.Attempts(), 0u) << "nothing may be asked of the allocator";
    EXPECT_FALSE(image->IsAllocated());
    EXPECT_EQ(image->GetPixels(), nullptr);
  }
  CImage negative;
  // A negative size is a bad argument and gives 6, apart from the 5 that stands for too large or
  // out of memory.
  EXPECT_EQ(negative.Create(-1, 5), 6u);
  EXPECT_FALSE(negative.IsAllocated());
}

TEST(CImageTest, AllocationFailureGivesStatusFive) {
  CImage image(4, 4);
  {
    // The braces matter: the failure is in force only while this object lives, and the checks
    // after them run with normal allocation.
    ScopedAllocFailure fail(1);
    EXPECT_EQ(image.Create(8, 8), 5u);
  }
  // The old 4 x 4 picture is gone although the new block was never made. A caller can't count on
  // the former content after a failed Create.
  EXPECT_FALSE(image.IsAllocated());
  EXPECT_EQ(image.GetPixels(), nullptr);
  CImNav nav(&image);
  EXPECT_FALSE(nav.IsLocked());
  ScopedAllocFailure fail(1);
  // A constructor has no status to return, so IsAllocated is the only sign that this one failed.
  CImage8 failed(3, 3);
  EXPECT_FALSE(failed.IsAllocated());
}

// Fills a 32-bit image with a pattern of the given kind.
void Paint(CImage& image, const char* kind, uint32_t seed) {
  // Any kind other than the three named ones takes the last branch, which is how "transparent" is
  // reached. The seed fixes the random values, so each run paints the same picture.
  CImNav nav(&image);
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    uint32_t* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      if (!std::strcmp(kind, "uniform")) {
        row[x] = 0xFF336699u;
      } else if (!std::strcmp(kind, "noise")) {
        row[x] = rng();
      } else if (!std::strcmp(kind, "stripes")) {
        // Stripes 7 pixels wide give short runs, and the half-transparent white must survive
        // exactly, since only alpha 0 lets a colour change.
        row[x] = (x / 7) % 2 ? 0xFF000000u : 0x80FFFFFFu;
      } else {
        // Transparent pixels of many colours in long runs, opaque islands between them.
        row[x] = (x % 16 < 12) ? (rng() & 0x00FFFFFFu) : 0xFF00FF00u + (y & 1);
      }
    }
  }
}

TEST(CImageTest, CompressAndDecompressTable) {
  struct Case {
    const char* kind;
    int32_t width, height;
    bool compresses;
  };
  // A side of 8 keeps an image raw however plain it is, while 9 x 9 is enough to compress. Noise
  // has no runs to gain from and stays raw too. None of this is an error: Compress returns 0 in
  // every case.
  const Case cases[] = {
      {"uniform", 100, 100, true}, {"noise", 100, 100, false}, {"uniform", 8, 100, false},
      {"uniform", 100, 8, false},  {"stripes", 60, 20, true},  {"transparent", 64, 40, true},
      {"uniform", 9, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.width << " x " << c.height);
    CImage image(c.width, c.height);
    Paint(image, c.kind, 7);
    std::vector<uint32_t> before = Pixels32(image);
    ASSERT_EQ(image.Compress(), 0u);
    EXPECT_EQ(image.IsCompressed(), c.compresses);
    EXPECT_TRUE(image.IsAllocated());
    // A compressed image still counts as allocated though its pixel pointer is null, so
    // IsAllocated alone doesn't mean there are pixels to read.
    EXPECT_EQ(image.GetPixels() == nullptr, c.compresses);
    if (c.compresses) {
      CImNav nav(&image);
      EXPECT_FALSE(nav.IsLocked()) << "a compressed image has no pixels to navigate";
    }
    // This also runs on the images left raw, for which Decompress must succeed and change nothing.
    ASSERT_EQ(image.Decompress(), 0u);
    EXPECT_FALSE(image.IsCompressed());
    std::vector<uint32_t> after = Pixels32(image);
    ASSERT_EQ(after.size(), before.size());
    // Fully transparent pixels take the colour of the first pixel of their run.
    for (size_t i = 0; i < before.size(); ++i) {
      if (before[i] >> 24) {
        EXPECT_EQ(after[i], before[i]) << i;
      } else {
        EXPECT_EQ(after[i] >> 24, 0u) << i;
      }
    }
  }
}

TEST(CImageTest, TransparentRunsDecodeToTheirFirstColour) {
  CImage image(20, 10);
  CImNav nav(&image);
  // The largest value is 19 * 1000 + 9, far below 2^24, so each pixel has alpha 0. Row 3 holds 3,
  // 1003, 2003 and so on, and comes back as 3 throughout: a run ends with its row.
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x) nav.Row(y)[x] = static_cast<uint32_t>(x * 1000 + y);
  // Compress does away with the pixel block, so the navigator pointing into it has to let go
  // first.
  nav.Release();
  ASSERT_EQ(image.Compress(), 0u);
  ASSERT_TRUE(image.IsCompressed());
  ASSERT_EQ(image.Decompress(), 0u);
  std::vector<uint32_t> after = Pixels32(image);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(after[y * 20 + x], static_cast<uint32_t>(y));
}

TEST(CImageTest, EightBitImagesCompressToo) {
  CImage8 image(50, 30);
  CImNav8 nav(&image);
  // Each row is a run of 25 tens and then 25 of its row number. There is no alpha in 8 bits, so
  // the round trip must be exact.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 50; ++x) nav.Row(y)[x] = static_cast<uint8_t>(x < 25 ? 10 : y);
  nav.Release();
  const std::vector<uint8_t> before = Pixels8(image);
  ASSERT_EQ(image.Compress(), 0u);
  ASSERT_TRUE(image.IsCompressed());
  EXPECT_EQ(image.GetPixels(), nullptr);
  ASSERT_EQ(image.Decompress(), 0u);
  EXPECT_EQ(Pixels8(image), before);
}

TEST(CImageTest, PresentableImagesAreNeverCompressed) {
  // A blank 100 x 100 image would compress well; it is the presentable flag alone that keeps its
  // pixels in place.
  CImage image(100, 100, true);
  ASSERT_EQ(image.Compress(), 0u);
  EXPECT_FALSE(image.IsCompressed());
  EXPECT_NE(image.GetPixels(), nullptr);
}

TEST(CImageTest, CompressionFailuresKeepTheImageUsable) {
  CImage image(100, 100);
  Paint(image, "uniform", 1);
  {
    // Compress must let go of the pixels only once the plane is complete. Failing its first and
    // then its second allocation shows that the picture survives at either point.
    ScopedAllocFailure fail(1);  // the plane object
    EXPECT_EQ(image.Compress(), 5u);
  }
  EXPECT_FALSE(image.IsCompressed());
  EXPECT_NE(image.GetPixels(), nullptr);
  {
    ScopedAllocFailure fail(2);  // the plane's data
    EXPECT_EQ(image.Compress(), 5u);
  }
  EXPECT_FALSE(image.IsCompressed());
  EXPECT_NE(image.GetPixels(), nullptr);
  ASSERT_EQ(image.Compress(), 0u);
  ASSERT_TRUE(image.IsCompressed());
  {
    // The same rule holds the other way: the plane is kept until the new pixel block exists, so a
    // failed Decompress can simply be tried again.
    ScopedAllocFailure fail(1);
    EXPECT_EQ(image.Decompress(), 5u);
  }
  EXPECT_TRUE(image.IsCompressed());
  EXPECT_TRUE(image.IsAllocated());
  ASSERT_EQ(image.Decompress(), 0u);
  for (uint32_t p : Pixels32(image)) ASSERT_EQ(p, 0xFF336699u);
}

TEST(CImageTest, ConstructingFromAnotherDepthConverts) {
  CImage8 grey(3, 2);
  // Grey 128 is 0x80, which goes into all three colour bytes, with alpha set to opaque.
  CImNav8(&grey).Fill(128);
  CImage copy(grey);
  ASSERT_TRUE(copy.IsAllocated());
  EXPECT_EQ(copy.GetWidth(), 3);
  for (uint32_t p : Pixels32(copy)) EXPECT_EQ(p, 0xFF808080u);

  CImage source(100, 100);
  Paint(source, "uniform", 0);
  ASSERT_EQ(source.Compress(), 0u);
  ASSERT_TRUE(source.IsCompressed());
  // The source is still compressed here, so the copy has to get its pixels from the plane, as
  // there is no block to read.
  CImage fromPlane(source);
  for (uint32_t p : Pixels32(fromPlane)) ASSERT_EQ(p, 0xFF336699u);
  CImage blank;
  CImage fromEmpty(blank);
  EXPECT_FALSE(fromEmpty.IsAllocated());
}

// A loader standing in for the shell's: images by id, a pool it owns.
class FakeLoader : public ImageResourceLoader {
 public:
  // Notes what was asked for, so that tests can check the request. Id 404 fails with 22, and
  // anything else becomes a blank 7 x 5 image.
  gCStatus LoadImageResource(CImageBase& image, const ImageResourceRequest& request) override {
    ++loads;
    lastSizeDetail = request.sizeFailedDetail;
    lastLoadDetail = request.loadFailedDetail;
    if (request.name) lastName = std::u16string(request.name->Text());
    if (request.id == 404) return 22;
    return image.Create(7, 5);
  }
  // The match is on id and depth together, so a 32-bit and an 8-bit image can share one resource
  // id.
  CImageBase* FindPooledImage(uint32_t id, uint32_t bits) override {
    for (CImageBase* image : pool)
      if (image->GetId() == id && image->GetBitsPerPixel() == bits) return image;
    return nullptr;
  }
  // An accepted image belongs to the pool and is deleted with the loader; a refused one is not
  // kept.
  gCStatus AddPooledImage(CImageBase* image) override {
    if (refuseAdd) return 5;
    pool.push_back(image);
    return 0;
  }
  ~FakeLoader() override {
    for (CImageBase* image : pool) delete image;
  }
  int loads = 0;
  bool refuseAdd = false;
  std::u16string lastSizeDetail, lastLoadDetail, lastName;
  std::vector<CImageBase*> pool;
};

class LoaderScope {
 public:
  // The installed loader is global. The scope must be declared after its loader, so that it is
  // uninstalled before the loader is destroyed. It ends by setting null, not the previous loader,
  // so scopes don't nest.
  explicit LoaderScope(ImageResourceLoader* loader) { SetImageResourceLoader(loader); }
  ~LoaderScope() { SetImageResourceLoader(nullptr); }
};

TEST(CImageTest, LoadingGoesThroughTheInstalledLoader) {
  CImage image;
  EXPECT_EQ(image.LoadResourceById(5, nullptr, nullptr), 6u) << "no resource file without a shell";
  EXPECT_EQ(CImage::CreateFromResource(5, nullptr, nullptr), nullptr);

  FakeLoader loader;
  LoaderScope scope(&loader);
  ASSERT_EQ(image.LoadResourceById(5, nullptr, nullptr), 0u);
  EXPECT_EQ(image.GetWidth(), 7);
  EXPECT_EQ(loader.lastSizeDetail, u"Image load size failed.");
  EXPECT_EQ(loader.lastLoadDetail, u"Image failed to load from resources.");

  CImage8 image8;
  gCString name(u"knob");
  ASSERT_EQ(image8.LoadResourceByName(name, nullptr, nullptr), 0u);
  EXPECT_EQ(loader.lastName, u"knob");
  EXPECT_EQ(loader.lastSizeDetail, u"Image8 load size failed.");
  EXPECT_EQ(loader.lastLoadDetail, u"Image8 failed to load from resources.");

  // The loader's status 22 doesn't reach the caller of a factory; a null pointer is all it gets.
  EXPECT_EQ(CImage::CreateFromResource(404, nullptr, nullptr), nullptr);
  CImage8* made = CImage8::CreateFromResourceByName(name, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetWidth(), 7);
  // Images from the CreateFromResource factories belong to the caller, unlike those from Get,
  // which the pool deletes.
  delete made;
}

TEST(CImageTest, PoolFactoriesLoadOnceAndShare) {
  FakeLoader loader;
  LoaderScope scope(&loader);
  CImage* first = CImage::Get(12, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  first->SetId(12);  // the shell's pool keys images by their resource id
  // The second request is answered from the pool, so the load count stays at 1.
  CImage* again = CImage::Get(12, nullptr, nullptr);
  EXPECT_EQ(again, first);
  EXPECT_EQ(loader.loads, 1);
  CImage8* grey = CImage8::Get(12, nullptr, nullptr);
  ASSERT_NE(grey, nullptr);
  EXPECT_NE(static_cast<CImageBase*>(grey), static_cast<CImageBase*>(first));
  EXPECT_EQ(CImage::Get(404, nullptr, nullptr), nullptr);
  // If the pool refuses an image, Get returns null even though the load itself worked: what it
  // hands out is always owned by the pool.
  loader.refuseAdd = true;
  EXPECT_EQ(CImage::Get(13, nullptr, nullptr), nullptr);
}

TEST(CImageTest, SixteenAndTwentyFourBitImagesRefuseResources) {
  // The list of shown boxes is shared by the whole test program, so it is emptied before counting
  // and again at the end.
  HeadlessMessageBoxes().Clear();
  CImage16 i16(2, 2);
  CImage24 i24;
  gCString name(u"x");
  // The status is 0 although nothing was loaded: the refusal shows only in the message box, and
  // the 2 x 2 image keeps its size.
  EXPECT_EQ(i16.LoadResourceById(1, nullptr, nullptr), 0u);
  EXPECT_EQ(i24.LoadResourceByName(name, nullptr, nullptr), 0u);
  const auto& shown = HeadlessMessageBoxes().Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].text.find(u"CImage16::GetFromRes"), std::u16string::npos);
  EXPECT_NE(shown[1].text.find(u"CImage24::GetFromRes"), std::u16string::npos);
  EXPECT_EQ(i16.GetWidth(), 2);
  HeadlessMessageBoxes().Clear();
}

}  // namespace
