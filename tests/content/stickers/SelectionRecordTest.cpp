/*
 * Checks how a greyscale image stream becomes the canvas's selection mask, and how the tint's
 * strength is stored when it comes by message. The image tests encode a small PNG in memory,
 * rewind it, hand it to the loader and read the mask back through Painting. A mask cell has 16
 * bits: the loaded amount goes into the upper byte, and the lower byte holds a stencil pattern
 * that a load must leave alone. The codecs have to be installed before an image can be written or
 * read, so the fixture sees to that first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SelectionTestSupport.h"
#include "content/stickers/StickersHooks.h"
#include "content/stickers/selection/SelectionMask.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"
#include "framework/image/CImNav.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"

namespace seltest {
namespace {

// An 8-bit PNG written by our own encoder, values from f.
template <typename F>
void WriteGreyPng(gCMemFile* out, int32_t w, int32_t h, F f) {
  CImage8 grey(w, h);
  CImNav8 nav(&grey);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) nav.Row(y)[x] = f(x, y);
  nav.Release();
  // ASSERT_EQ needs a function that returns void, so the stream is a parameter and not the result.
  ASSERT_EQ(SaveImageAs(out, &grey, gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
  // Rewound so that the loader starts at the PNG signature.
  ASSERT_EQ(out->Seek(0), kStatusOk);
}

class SelectionRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallImageCodecs();
    // Enumeration runs only while no encoder is listed, so tests that share a process do not
    // repeat it.
    if (EncoderTypes().Count() == 0) {
      ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
    }
  }
};

TEST_F(SelectionRecord, AnImageSetsTheUpperBytesAndASmallerOneLeavesTheRestSelected) {
  Painting p(16, 10);
  // The start value 77 is one the image never holds (x * 20 + y with y below 7), so a cell the
  // load skipped would show.
  p.FillUpper([](int32_t, int32_t) { return 77; });
  gCMemFile png;
  // The largest value is 11 * 20 + 6 = 226, so the cast loses nothing.
  WriteGreyPng(&png, 12, 7, [](int32_t x, int32_t y) { return static_cast<uint8_t>(x * 20 + y); });
  ASSERT_EQ(LoadSelectionFromImage(&p.canvas, &png), kStatusOk);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      // Inside the image (3, 2) expects 62; (12, 2) lies beyond its 12 columns and expects 0,
      // which means unprotected.
      const uint32_t expected = x < 12 && y < 7 ? static_cast<uint32_t>(x * 20 + y) : 0u;
      ASSERT_EQ(p.At(x, y) >> 8, expected) << x << "," << y;
      ASSERT_EQ(p.At(x, y) & 255, Painting::Stencil(x, y));
    }
  EXPECT_EQ(p.canvas.GetSelectionOn(), 1u);
  EXPECT_EQ(p.engine.Count(kMsgSelectionChanged), 1u);
  EXPECT_EQ(p.journal.GetEndOffset(), 0) << "a loaded selection records no undo";
  ASSERT_FALSE(p.ui.seen.empty());
  EXPECT_EQ(p.ui.seen.front().id, kMsgLayersAboutToChange);

  // An all-zero image leaves nothing protected: the selection goes inactive.
  gCMemFile zero;
  WriteGreyPng(&zero, 16, 10, [](int32_t, int32_t) -> uint8_t { return 0; });
  ASSERT_EQ(LoadSelectionFromImage(&p.canvas, &zero), kStatusOk);
  EXPECT_EQ(p.canvas.GetSelectionOn(), 0u);
}

TEST_F(SelectionRecord, ACorruptPayloadAnswersTheDecodersStatusAndKeepsTheMask) {
  Painting p(16, 10);
  p.FillUpper([](int32_t x, int32_t) { return static_cast<uint8_t>(x); });
  p.canvas.SetSelectionOn(1);
  // Whole 16-bit cells are kept, so a change to the stencil bytes would be noticed too.
  const auto before = p.Values();
  gCMemFile png;
  WriteGreyPng(&png, 16, 10, [](int32_t, int32_t) -> uint8_t { return 9; });
  // Damage the first chunk's data after the signature and header length.
  ASSERT_GT(png.GetSize(), 40);
  // Signature (8), length (4) and chunk type (4) put the header's data at byte 16, so byte 20
  // belongs to the height and byte 24 is the bit depth.
  png.GetData()[20] ^= 0xFF;
  png.GetData()[24] ^= 0xFF;
  ASSERT_EQ(png.Seek(0), kStatusOk);
  // A second stream with the same damaged bytes yields the decoder's own status to compare with,
  // while png stays at its start for the loader.
  gCMemFile check;
  (void)check.WriteBytes(png.GetData(), static_cast<uint64_t>(png.GetSize()));
  ASSERT_EQ(check.Seek(0), kStatusOk);
  CImage8 probe;
  const gCStatus decoder = LoadImageFromStream(&check, &probe);
  ASSERT_NE(decoder, kStatusOk);
  EXPECT_EQ(LoadSelectionFromImage(&p.canvas, &png), decoder);
  EXPECT_EQ(p.Values(), before);
  EXPECT_EQ(p.canvas.GetSelectionOn(), 1u);
}

// The painting reader hands the record to the installed selection code.
TEST_F(SelectionRecord, TheCanvasSelectionHostLoadsTheRecord) {
  Painting p(8, 6);
  gCMemFile png;
  WriteGreyPng(&png, 8, 6,
               [](int32_t x, int32_t) { return static_cast<uint8_t>(x == 3 ? 200 : 0); });
  EXPECT_EQ(DefaultCanvasSelectionHost()->LoadFromImage(&p.canvas, &png), kStatusOk);
  EXPECT_EQ(p.At(3, 2) >> 8, 0) << "without the selection code the record is skipped";
  // The same stream serves both hosts, so it goes back to the start between them.
  ASSERT_EQ(png.Seek(0), kStatusOk);
  EXPECT_EQ(TheSelectionCommands()->LoadFromImage(&p.canvas, &png), kStatusOk);
  EXPECT_EQ(p.At(3, 2) >> 8, 200);
  EXPECT_EQ(p.At(2, 2) >> 8, 0);
}

// The tint's strength is clamped to 0..1 when set by message; a value that is no number is
// refused and the stored one stays.
TEST(SelectionTint, OpacityFromAMessageIsClampedAndNaNIsRefused) {
  Painting p(8, 6);
  struct Case {
    float set, stored;
  };
  // The order of the rows matters: NaN and infinity expect the 0.7 stored by the row before them.
  // Infinity is refused, not clamped to 1.
  const Case cases[] = {{0.25f, 0.25f},
                        {4.0f, 1.0f},
                        {-2.0f, 0.0f},
                        {0.7f, 0.7f},
                        {std::numeric_limits<float>::quiet_NaN(), 0.7f},
                        {std::numeric_limits<float>::infinity(), 0.7f}};
  for (const Case& c : cases) {
    float value = c.set;
    (void)p.canvas.HandleMessage(kMsgSelectionTintOpacity, 0, reinterpret_cast<uint64_t>(&value),
                                 1);
    // The last argument is 1 to store and 0 to read back. Starting at -1, outside the range, makes
    // an unanswered read fail.
    float read = -1.0f;
    (void)p.canvas.HandleMessage(kMsgSelectionTintOpacity, 0, reinterpret_cast<uint64_t>(&read), 0);
    EXPECT_EQ(read, c.stored) << c.set;
  }
  // The stored strength outlives this canvas, so it is set to 0.5 for the tests that follow.
  GetCanvasMessageValues().selectionTintOpacity = 0.5f;
}

}  // namespace
}  // namespace seltest
