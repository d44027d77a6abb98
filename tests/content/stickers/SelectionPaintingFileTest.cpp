// The selection record of the painting file: written only with the selection's content flag
// and an active selection, read back through the installed selection code.
#include <gtest/gtest.h>

#include <cstring>

#include "content/stickers/StickersHooks.h"
#include "engine/backbone/PaintingFileFakes.h"
#include "engine/backbone/document/ProjectFileReader.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "framework/core/gCString.h"
#include "framework/image/CImNav.h"
#include "framework/image/codecs/ImageFiles.h"

namespace {

using ptgtest::Bytes;
using ptgtest::FakeDocumentEngine;

// The tag by which the selection record is found in a saved file and handed to the reader.
constexpr uint32_t kSelectionRecord = 0xFF004780;

// Saving and loading reach the selection code through the installed host, so each test has it in
// place from start to end.
class SelectionPaintingFile : public ::testing::Test {
 protected:
  void SetUp() override { SetCanvasSelectionHost(TheSelectionCommands()); }
  void TearDown() override { SetCanvasSelectionHost(nullptr); }

  // Replaces whole mask values: f gives the upper byte, and the lower byte gets x + y as a
  // recognisable stencil. With f = 180, pixel (3, 2) becomes 180 * 256 + 5 = 46085.
  static void SetUpper(CCanvas& canvas, uint8_t (*f)(int32_t, int32_t)) {
    CImNav16 nav(canvas.GetSelectionMask());
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0; x < nav.GetWidth(); ++x)
        nav.Row(y)[x] = static_cast<uint16_t>(f(x, y) << 8 | ((x + y) & 255));
  }
  // Copies the mask row by row, so pixel (x, y) is entry y * width + x.
  static std::vector<uint16_t> Mask(CCanvas& canvas) {
    CImNav16 nav(canvas.GetSelectionMask());
    std::vector<uint16_t> out;
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0; x < nav.GetWidth(); ++x) out.push_back(nav.Row(y)[x]);
    return out;
  }
  static bool HasSelectionRecord(const Bytes& file) {
    for (const ptgtest::Record& r : ptgtest::Records(file))
      if (r.tag == kSelectionRecord) return true;
    return false;
  }
  static gCStatus Read(FakeDocumentEngine& engine, const Bytes& bytes) {
    gCMemFile file;
    ptgtest::MemoryOf(bytes, &file);
    return ReadProjectIntoCanvas(engine, &file, static_cast<int64_t>(bytes.size()), gCString(u"P"),
                                 &engine.info, &engine.canvas);
  }
};

// A fully selected strip of ten columns, then values that differ along rows and columns and wrap
// at 256: (40, 0) gives 280, stored as 24. Swapped axes or a shifted row would show.
uint8_t Pattern(int32_t x, int32_t y) {
  return static_cast<uint8_t>(x < 10 ? 0 : (x * 7 + y * 3) & 255);
}

// Three saves of one painting change one condition at a time: flag and selection both on, the
// content flag cleared, then the selection inactive. Only the first may hold the record.
TEST_F(SelectionPaintingFile, WrittenOnlyWithTheFlagAndAnActiveSelectionAndReadBack) {
  FakeDocumentEngine source(60, 50, false);
  SetUpper(source.canvas, Pattern);
  source.canvas.SetSelectionOn(1);
  const Bytes with = ptgtest::Save(source, kProjectContentAll);
  EXPECT_TRUE(HasSelectionRecord(with));
  EXPECT_FALSE(HasSelectionRecord(ptgtest::Save(source, kProjectContentAll & ~kContentSelection)));
  source.canvas.SetSelectionOn(0);
  const Bytes inactive = ptgtest::Save(source, kProjectContentAll);
  EXPECT_FALSE(HasSelectionRecord(inactive));

  FakeDocumentEngine target(60, 50, false);
  // The target starts with different upper bytes and nonzero stencil bytes, so what is checked
  // after the read cannot be left over from before it.
  SetUpper(target.canvas, [](int32_t, int32_t) -> uint8_t { return 0; });
  ASSERT_EQ(Read(target, with), kStatusOk);
  EXPECT_EQ(target.canvas.GetSelectionOn(), 1u);
  const auto read = Mask(target.canvas);
  ASSERT_EQ(read.size(), 3000u);
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      const size_t i = static_cast<size_t>(y * 60 + x);
      // The file's upper bytes over the mask the new painting made (stencil bytes 0).
      ASSERT_EQ(read[i] >> 8, Pattern(x, y)) << x << "," << y;
      // These bytes were x + y before the read. Zeros show that the mask was made anew and only
      // its upper bytes came from the file.
      ASSERT_EQ(read[i] & 255, 0) << x << "," << y;
    }
  EXPECT_EQ(target.newPaintings, 1) << "the file was read as a painting";

  // Without the record the painting opens with no selection.
  FakeDocumentEngine plain(60, 50, false);
  ASSERT_EQ(Read(plain, inactive), kStatusOk);
  EXPECT_EQ(plain.canvas.GetSelectionOn(), 0u);
}

// The reader hands a record's payload to the selection code: a smaller image fills its own
// area and the rest is selected; a corrupt one answers the decoder's status.
TEST_F(SelectionPaintingFile, ASmallerImageAndACorruptOne) {
  FakeDocumentEngine engine(16, 12, false);
  // Starts fully unselected, so the zeros found beyond the small image must have been written by
  // the read.
  SetUpper(engine.canvas, [](int32_t, int32_t) -> uint8_t { return 255; });
  engine.canvas.SetSelectionOn(1);
  CImage8 small(6, 5);
  {
    CImNav8 nav(&small);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x) nav.Row(y)[x] = 180;
  }
  gCMemFile png;
  ASSERT_EQ(SaveImageAs(&png, &small, gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
  const int64_t size = png.GetSize();
  // Saving leaves the position after the data, and the record is read from the current position.
  ASSERT_EQ(png.Seek(0), kStatusOk);
  // Passes one record straight to the reader with no painting file around it; size is the length
  // of the payload.
  ASSERT_EQ(ReadProjectRecordIntoCanvas(engine, &png, kSelectionRecord, size, &engine.info,
                                        &engine.canvas, nullptr),
            kStatusOk);
  const auto mask = Mask(engine.canvas);
  EXPECT_EQ(mask[0] >> 8, 180);
  // Entry 4 * 16 + 5 is (5, 4), the last pixel of the 6 x 5 image. The next entry is the first one
  // beyond its right edge.
  EXPECT_EQ(mask[4 * 16 + 5] >> 8, 180);
  EXPECT_EQ(mask[4 * 16 + 6] >> 8, 0) << "beyond the image: selected";
  EXPECT_EQ(mask[5 * 16 + 0] >> 8, 0);
  EXPECT_EQ(engine.canvas.GetSelectionOn(), 1u);

  Bytes corrupt(png.GetData(), png.GetData() + size);
  // The first 16 bytes stay whole: the PNG signature and the length and name of the header chunk.
  // The damage starts in the header's data and hits each third byte from there.
  for (size_t i = 16; i < corrupt.size(); i += 3) corrupt[i] ^= 0x5A;
  gCMemFile probeFile;
  CImage8 probe;
  // Decodes the same bytes directly first, so the reader is held to whatever status the decoder
  // gives and not to a fixed one.
  const gCStatus decoder = LoadImageFromStream(ptgtest::MemoryOf(corrupt, &probeFile), &probe);
  ASSERT_NE(decoder, kStatusOk);
  const auto before = Mask(engine.canvas);
  gCMemFile payload;
  EXPECT_EQ(
      ReadProjectRecordIntoCanvas(engine, ptgtest::MemoryOf(corrupt, &payload), kSelectionRecord,
                                  size, &engine.info, &engine.canvas, nullptr),
      decoder);
  // A failed decode must leave the mask as it was, with no part of it filled or cleared.
  EXPECT_EQ(Mask(engine.canvas), before);
}

}  // namespace
