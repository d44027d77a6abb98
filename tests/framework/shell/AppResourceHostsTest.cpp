/*
 * Starts the application over a resource file made by the test and checks that images and
 * gradients load through the two hosts it installs. SystemResources lays out a good PNG, an
 * undecodable record, a gradient and a record cut short, and the fixture writes them to disk
 * before InitInstance runs. The tests then load by id and by name, follow failures to their status
 * and message box, and look for shared objects in the application's pools. Once the application is
 * gone, so are the hosts, and loading answers with an error.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ResourceTestSupport.h"
#include "ShellFixture.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImage.h"
#include "framework/image/ImageResourceLoader.h"
#include "framework/image/ResourceBlockHost.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/CGradient.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "support/ImageFixtures.h"

namespace shelltest {
namespace {

constexpr int32_t kWidth = 5;
constexpr int32_t kHeight = 3;

std::vector<uint32_t> SwatchPixels() {
  std::vector<uint32_t> pixels;
  // Each pixel gets its own colour, so swapped or shifted pixels would show. The largest product,
  // 14 * 0x0F1E2D = 0xD3A676, stays within 24 bits and leaves the alpha byte at 0xFF.
  for (uint32_t i = 0; i < kWidth * kHeight; ++i) pixels.push_back(0xFF000000u | (i * 0x0F1E2Du));
  return pixels;
}

// PNG is lossless, so the loaded pixels can be compared exactly. The codec tables must be filled
// before this runs, as SetUp does.
Bytes EncodePng(const std::vector<uint32_t>& pixels) {
  auto image = fixtures::Make32(kWidth, kHeight, pixels);
  gCMemFile out;
  EXPECT_EQ(SaveImageAs(&out, image.get(), gCString(u"PNG"), DefaultImageSaveParams), 0u);
  return StreamBytes(out);
}

// An image record: its byte count, then the bytes.
Bytes ImageRecord(int32_t count, const Bytes& bytes) {
  // The count is passed separately from the bytes so that a record can claim more than it holds.
  Bytes out;
  AppendU32(out, static_cast<uint32_t>(count));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// The stop count comes first, then for each stop its colour and its position. The position is
// stored as the bits of a float, copied with memcpy because the value itself must not be converted
// to an integer.
Bytes GradientPayload() {
  Bytes out;
  AppendU32(out, 2);
  const float positions[2] = {0.0f, 0.5f};
  const uint32_t colours[2] = {0xFFFF0000u, 0xFF00FF00u};
  for (int i = 0; i < 2; ++i) {
    AppendU32(out, colours[i]);
    uint32_t bits;
    std::memcpy(&bits, &positions[i], 4);
    AppendU32(out, bits);
  }
  return out;
}

Bytes SystemResources() {
  const Bytes png = EncodePng(SwatchPixels());
  // The count of this record is right and its bytes can be read in full, but they are no image.
  // That sets it apart from the cut record, which already fails while being read.
  const Bytes junk(8, 0x5A);
  return BuildResourceFile(
      2, {{kImageTypeTag, 40, u"swatch", ImageRecord(static_cast<int32_t>(png.size()), png)},
          {kImageTypeTag, 41, u"junk", ImageRecord(8, junk)},
          {kGradientTypeTag, 50, u"dusk", GradientPayload()},
          // Last in the file, so its byte count runs past the end.
          {kImageTypeTag, 42, u"cut", ImageRecord(static_cast<int32_t>(png.size()) + 64, png)}});
}

// The application started the way the program starts it, over a resource folder of its own.
class AppResourceHostsTest : public OwnResourceFolderTest {
 protected:
  // The order matters: the folder has to exist before the file is written, and the file has to be
  // there before InitInstance starts the application on it.
  void SetUp() override {
    ShellTest::SetUp();
    MakeAppWithOwnFolder("AppResourceHostsResources");
    // The fixture's image is encoded with the codecs the application sets up again below.
    InstallImageCodecs();
    ASSERT_EQ(EnumerateImageCodecs(), 0u);
    WriteFileBytes(dir_ + "/system.brf", SystemResources());
    // Cleared again, so any decoder the tests find was registered by the application's start-up
    // and not by the lines above.
    ClearImageCodecTables();
    ASSERT_EQ(app_->CApp::InitInstance(), 0u);
    // Drops whatever start-up may have shown, so the tests count their own messages alone.
    HeadlessMessageBoxes().Clear();
  }
};

TEST_F(AppResourceHostsTest, StartUpInstallsBothHostsAndClosingRemovesThem) {
  EXPECT_NE(GetImageResourceLoader(), nullptr);
  EXPECT_NE(GetResourceBlockHost(), nullptr);
  // The codec tables come from our registry, so images can be decoded at all.
  EXPECT_GT(DecoderTypes().Count(), 0);
  // Destroys the application. The loads below must then answer with a status, as there is no host
  // left to ask.
  app_.reset();
  EXPECT_EQ(GetImageResourceLoader(), nullptr);
  EXPECT_EQ(GetResourceBlockHost(), nullptr);
  CImage image;
  EXPECT_EQ(image.LoadResourceById(40, nullptr, nullptr), kStatusBadParameter);
  CGradient gradient(0xFF000000u, 0xFFFFFFFFu);
  EXPECT_EQ(gradient.LoadById(50, nullptr, nullptr), kStatusBadParameter);
}

TEST_F(AppResourceHostsTest, ImagesLoadByIdAndByNameWithTheirPixels) {
  std::unique_ptr<CImage> byId(CImage::CreateFromResource(40, nullptr, nullptr));
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(byId->GetId(), 40u);
  EXPECT_EQ(byId->GetWidth(), kWidth);
  EXPECT_EQ(byId->GetHeight(), kHeight);
  EXPECT_EQ(fixtures::Read32(byId.get()), SwatchPixels());

  // Finding the image by name must give it the same id as finding it by number.
  std::unique_ptr<CImage> byName(
      CImage::CreateFromResourceByName(gCString(u"swatch"), nullptr, nullptr));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->GetId(), 40u);
  EXPECT_EQ(fixtures::Read32(byName.get()), SwatchPixels());

  // The application's own file given by hand reads the same record.
  CImage8 grey;
  // The record holds a 32-bit image; reading it into an 8-bit one converts it and keeps the size.
  EXPECT_EQ(grey.LoadResourceById(40, GetAppResources().systemFile, nullptr), 0u);
  EXPECT_EQ(grey.GetWidth(), kWidth);
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
}

TEST_F(AppResourceHostsTest, FailuresAnswerTheirStatusAndReportTheRequestsDetail) {
  // Id 999 is not in the file and fails silently. The count of 42 claims 64 bytes more than the
  // file has left, so reading fails. Id 41 is read in full, but its bytes cannot be decoded.
  struct Case {
    uint32_t id;
    gCStatus status;
    const char16_t* detail;  // null: nothing is reported
  } cases[] = {
      {999, kStatusResourceNotFound, nullptr},
      {42, kStatusResourceRead, u"Image load size failed."},
      {41, kStatusBadParameter, u"Image failed to load from resources."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HeadlessMessageBoxes().Clear();
    CImage image;
    EXPECT_EQ(image.LoadResourceById(c.id, nullptr, nullptr), c.status);
    const auto& shown = HeadlessMessageBoxes().Shown();
    if (c.detail == nullptr) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    // The detail is looked for inside the text, so the box may say more around it.
    EXPECT_NE(shown[0].text.find(c.detail), std::u16string::npos);
  }
  // The 8-bit image's own detail is the one shown.
  HeadlessMessageBoxes().Clear();
  CImage8 grey;
  EXPECT_EQ(grey.LoadResourceById(42, nullptr, nullptr), kStatusResourceRead);
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_NE(HeadlessMessageBoxes().Shown()[0].text.find(u"Image8 load size failed."),
            std::u16string::npos);
}

TEST_F(AppResourceHostsTest, PooledImagesAreFoundByIdAndDepth) {
  ImageResourceLoader* loader = GetImageResourceLoader();
  ASSERT_NE(loader, nullptr);
  // Nothing is pooled until the first Get, which loads the image and adds it to pool 1. The second
  // Get must return the same pointer.
  EXPECT_EQ(loader->FindPooledImage(40, 32), nullptr);
  CImage* shared = CImage::Get(40, nullptr, nullptr);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->GetPooled(), 1u);
  EXPECT_EQ(GetAppPool(1)->Count(), 1);
  EXPECT_EQ(loader->FindPooledImage(40, 32), shared);
  EXPECT_EQ(CImage::Get(40, nullptr, nullptr), shared);
  // Another depth of the same resource is a different image.
  EXPECT_EQ(loader->FindPooledImage(40, 8), nullptr);
  CImage8* grey = CImage8::Get(40, nullptr, nullptr);
  ASSERT_NE(grey, nullptr);
  EXPECT_NE(static_cast<CImageBase*>(grey), static_cast<CImageBase*>(shared));
  // Depth is part of the key, so id 40 now stands in the pool twice, once at 32 bits and once at
  // 8.
  EXPECT_EQ(loader->FindPooledImage(40, 8), grey);
  EXPECT_EQ(GetAppPool(1)->Count(), 2);
  // A missing resource is never pooled.
  EXPECT_EQ(CImage::Get(999, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetAppPool(1)->Count(), 2);
}

TEST_F(AppResourceHostsTest, GradientsLoadThroughTheBlockHost) {
  CGradient byId(0xFF000000u, 0xFFFFFFFFu);
  ASSERT_EQ(byId.LoadById(50, nullptr, nullptr), 0u);
  EXPECT_EQ(byId.GetId(), 50u);
  EXPECT_EQ(Units(byId.Name()), u"dusk");
  // The payload stores two stops, but the loaded gradient has three. The first two are those of
  // the file.
  ASSERT_EQ(byId.StopCount(), 3);
  EXPECT_EQ(byId.GetStop(0)->colour, 0xFFFF0000u);
  EXPECT_EQ(byId.GetStop(1)->colour, 0xFF00FF00u);
  EXPECT_FLOAT_EQ(byId.GetStop(1)->position, 0.5f);

  std::unique_ptr<CGradient> byName(
      CGradient::CreateFromResourceByName(gCString(u"dusk"), nullptr, nullptr));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->GetId(), 50u);
  EXPECT_EQ(byName->StopCount(), 3);

  CGradient missing(0xFF000000u, 0xFFFFFFFFu);
  EXPECT_EQ(missing.LoadByName(gCString(u"dawn"), nullptr, nullptr), kStatusResourceNotFound);
}

TEST_F(AppResourceHostsTest, TheBlockHostPoolsAndFindsInTheApplicationsPools) {
  ResourceBlockHost* host = GetResourceBlockHost();
  ASSERT_NE(host, nullptr);
  auto* gradient = new CGradient(0xFF000000u, 0xFFFFFFFFu);
  ASSERT_EQ(gradient->LoadById(50, nullptr, nullptr), 0u);
  // The pool owns the gradient after this succeeds, so the test does not delete it.
  ASSERT_EQ(host->AddPooled(0, gradient), 0u);
  EXPECT_EQ(gradient->GetPooled(), 1u);
  EXPECT_EQ(GetAppPool(0)->Count(), 1);
  EXPECT_EQ(host->FindPooledById(0, 50), gradient);
  EXPECT_EQ(host->FindPooledByName(0, gCString(u"dusk")), gradient);
  // The pool number is part of the search: the gradient is in pool 0 and is not found through pool
  // 1.
  EXPECT_EQ(host->FindPooledById(1, 50), nullptr);
  EXPECT_EQ(host->FindPooledByName(0, gCString(u"dawn")), nullptr);

  // Located blocks report where the payload is read from: the application's file and index.
  CGradient located(0xFF000000u, 0xFFFFFFFFu);
  ResourceBlockSource source;
  ASSERT_EQ(host->LocateBlock(&located, kGradientTypeTag, nullptr, 50, nullptr, nullptr, &source),
            0u);
  EXPECT_EQ(source.file, GetAppResources().systemFile);
  EXPECT_EQ(source.index, &app_->GetSystemResourceIndex());
  EXPECT_EQ(located.GetId(), 50u);
  int32_t count = 0;
  // LocateBlock leaves the file positioned at the start of the payload, so the next number read is
  // the gradient's stop count, 2.
  ASSERT_EQ(source.file->ReadInt32(&count), 0u);
  EXPECT_EQ(count, 2);
  // A block of another type under that id is not found.
  EXPECT_EQ(host->LocateBlock(&located, kGradientTypeTag, nullptr, 40, nullptr, nullptr, &source),
            kStatusResourceNotFound);
}

}  // namespace
}  // namespace shelltest
