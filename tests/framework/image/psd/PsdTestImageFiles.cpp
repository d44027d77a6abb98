/*
 * Sends images through the general save, detect and load path with the PSD hooks installed, and
 * compares the pixels that come back. The first test also takes the saved bytes apart by hand: it
 * walks the image resources, picks out the thumbnail and loads its JPEG data as an image of its
 * own. The fixture installs the hooks before each test and clears them afterwards, so they do not
 * stay registered for tests that follow.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/image/codecs/PsdImageHook.h"
#include "framework/image/psd/PsdIO.h"
#include "support/ImageFileFixtures.h"
#include "support/ImageFixtures.h"

namespace {

using FileBytes = imagefiles::Bytes;

uint32_t BigEndian32(const FileBytes& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// The front door reaches the PSD reader and writer once they are installed, with the codec
// tables built as at start-up.
class PsdImageFilesTest : public imagefiles::CodecTablesTest {
 protected:
  void SetUp() override { InstallPsdImageIO(); }
  void TearDown() override {
    SetPsdImageHooks(nullptr, nullptr);
    SetPsdThumbnailEncoder(nullptr);
  }
};

TEST_F(PsdImageFilesTest, SavedAndLoadedByTypeWithAJpegThumbnail) {
  std::vector<uint32_t> pixels(300 * 150);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 300 < 150 ? 0xFF2050C0 : 0x80FFFFFF;
  auto image = fixtures::Make32(300, 150, pixels);
  const FileBytes file = imagefiles::Encode(*image, u"psd", {85, 300, 150});
  ASSERT_FALSE(file.empty());
  gCMemFile stream;
  imagefiles::Fill(stream, file);
  EXPECT_EQ(DetectImageFormat(&stream), kFileTypePsd);

  CImage back;
  ASSERT_EQ(imagefiles::Load(file, back), 0u);
  EXPECT_EQ(fixtures::Read32(&back), pixels);

  // The resources: 1005 with the save's resolution, then 1037, 1034 and the thumbnail.
  size_t at = 26 + 4;
  const size_t end = at + 4 + BigEndian32(file, at);
  at += 4;
  std::vector<uint32_t> ids;
  FileBytes thumbnail;
  while (at < end) {
    // An entry starts with a 4-byte signature, a 2-byte id, 2 bytes for an empty name and a 4-byte
    // size, which puts its data at offset 12.
    const uint32_t id = file[at + 4] << 8 | file[at + 5];
    const uint32_t size = BigEndian32(file, at + 8);
    if (id == 1005) {
      EXPECT_EQ(BigEndian32(file, at + 12), 300u << 16);
      EXPECT_EQ(BigEndian32(file, at + 20), 150u << 16);
    }
    if (id == 1036) thumbnail.assign(file.begin() + at + 12, file.begin() + at + 12 + size);
    ids.push_back(id);
    at += 12 + size;
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{1005, 1037, 1034, 1036}));
  ASSERT_GT(thumbnail.size(), 28u);
  // The longer side shrinks to 112 and the other keeps the proportion: 150 * 112 / 300 = 56.
  EXPECT_EQ(BigEndian32(thumbnail, 4), 112u);
  EXPECT_EQ(BigEndian32(thumbnail, 8), 56u);
  const uint32_t jpegSize = BigEndian32(thumbnail, 20);
  ASSERT_LE(28u + jpegSize, thumbnail.size());
  CImage small;
  ASSERT_EQ(
      imagefiles::Load(FileBytes(thumbnail.begin() + 28, thumbnail.begin() + 28 + jpegSize), small),
      0u);
  EXPECT_EQ(small.GetWidth(), 112);
  EXPECT_EQ(small.GetHeight(), 56);
  // Index 3146 is row 28, column 10, well inside the left half that was saved as 0xFF2050C0. JPEG
  // is lossy, hence the tolerance of 12.
  const uint32_t left = fixtures::Read32(&small)[56 * 112 / 2 + 10];
  EXPECT_NEAR(static_cast<int>(left >> 16 & 0xFF), 0x20, 12);
  EXPECT_NEAR(static_cast<int>(left & 0xFF), 0xC0, 12);
}

TEST_F(PsdImageFilesTest, GreyImagesGoThroughTheFrontDoorToo) {
  auto image = fixtures::Make8(3, 2, {0, 10, 20, 200, 210, 255});
  const FileBytes file = imagefiles::Encode(*image, u"psd");
  ASSERT_FALSE(file.empty());
  CImage8 back;
  ASSERT_EQ(imagefiles::Load(file, back), 0u);
  EXPECT_EQ(fixtures::Read8(&back), (std::vector<uint8_t>{0, 10, 20, 200, 210, 255}));
}

}  // namespace
