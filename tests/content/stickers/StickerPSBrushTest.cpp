// Photoshop brush files read into tips, from files our writer makes from the documented layout:
// versions 2 and 6, computed and sampled tips, PackBits rows, names, and the damaged files that
// once looped for ever or asked for huge tips.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "content/stickers/stickers/PSBrushImport.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "support/PSBrushWriter.h"

namespace stickerpsbrush {

using psbrushwriter::Brush;
using psbrushwriter::Bytes;
using psbrushwriter::Tip;

// The file's bytes in memory, positioned after the version word as the pane leaves them.
struct BrushFile {
  explicit BrushFile(const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(file.WriteBytes(bytes.data(), bytes.size()), 0u);
    EXPECT_EQ(file.Seek(2), 0u);
  }
  gCMemFile file;
};

Tip RawTip(int32_t w, int32_t h, uint8_t seed = 1) {
  Tip tip;
  tip.width = w;
  tip.height = h;
  for (int32_t i = 0; i < w * h; ++i) tip.pixels.push_back(uint8_t(i * 7 + seed));
  return tip;
}

std::vector<uint8_t> Pixels(const CImage8* image) {
  std::vector<uint8_t> out;
  CImNav8 nav(const_cast<CImage8*>(image));
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x) out.push_back(nav.Row(y)[x]);
  return out;
}

}  // namespace stickerpsbrush

using namespace stickerpsbrush;

TEST(StickerPSBrush, AVersionTwoFileOfThreeBrushesWithAComputedOne) {
  Brush first;
  first.tip = RawTip(5, 4);
  first.spacing = 30;
  first.name = u"Grain";
  Brush computed;
  computed.type = 1;
  computed.spacing = 10;
  Brush third;
  third.tip.width = 3;
  third.tip.height = 2;
  third.tip.compression = 1;
  third.tip.pixels = psbrushwriter::PackRows({{9, 8, 7}, {6, 5, 4}});
  BrushFile in(psbrushwriter::WriteV1(2, {first, computed, third}));
  PSBrushList brushes(5);  // entries beyond the file's count go
  ASSERT_EQ(ReadPSBrushesV1(&in.file, &brushes, 2), 0u);
  ASSERT_EQ(brushes.size(), 3u);
  EXPECT_EQ(brushes[0].name, gCString(u"Grain"));
  EXPECT_EQ(brushes[0].spacing, 30);
  ASSERT_NE(brushes[0].tip, nullptr);
  EXPECT_EQ(Pixels(brushes[0].tip.get()), first.tip.pixels);
  // The computed tip 20/100/0/0: 22 x 22, full at the centre, falling off as a Gaussian to
  // exp(-0.5 x 3.5^2) x 255 = 0.56 (1) on the circle of radius 10, clear outside.
  ASSERT_NE(brushes[1].tip, nullptr);
  CImNav8 tip(brushes[1].tip.get());
  ASSERT_EQ(tip.GetWidth(), 22);
  ASSERT_EQ(tip.GetHeight(), 22);
  for (int32_t y = 0; y < 22; ++y)
    for (int32_t x = 0; x < 22; ++x) {
      const double d = std::hypot(x - 10.5, y - 10.5);
      const uint8_t v = tip.Row(y)[x];
      if (d > 10.0) {
        EXPECT_EQ(v, 0) << x << "," << y;
      } else {
        const double want = std::round(std::exp(-0.5 * std::pow(d / 10.0 * 3.5, 2)) * 255.0);
        EXPECT_NEAR(v, want, 1.0) << x << "," << y;
      }
    }
  // At 0.71 from the centre, between four pixels: round(exp(-0.5 x 0.247^2) x 255) = 247.
  EXPECT_EQ(tip.Row(10)[10], 247);
  // The PackBits tip, row by row.
  ASSERT_NE(brushes[2].tip, nullptr);
  EXPECT_EQ(Pixels(brushes[2].tip.get()), (std::vector<uint8_t>{9, 8, 7, 6, 5, 4}));
}

TEST(StickerPSBrush, HardnessOfOneHundredAndTenIsASolidDisc) {
  Brush hard;
  hard.type = 1;
  hard.diameter = 9;
  hard.hardness = 110;
  BrushFile in(psbrushwriter::WriteV1(1, {hard}));
  PSBrushList brushes;
  ASSERT_EQ(ReadPSBrushesV1(&in.file, &brushes, 1), 0u);
  ASSERT_EQ(brushes.size(), 1u);
  ASSERT_NE(brushes[0].tip, nullptr);
  CImNav8 tip(brushes[0].tip.get());
  ASSERT_EQ(tip.GetWidth(), 11);
  for (int32_t y = 0; y < 11; ++y)
    for (int32_t x = 0; x < 11; ++x) {
      const bool inside = std::hypot(x - 5.0, y - 5.0) <= 4.5;
      EXPECT_EQ(tip.Row(y)[x], inside ? 255 : 0) << x << "," << y;
    }
}

TEST(StickerPSBrush, VersionSixSkipsASixteenBitBrushAndStepsByTheRoundedLength) {
  Tip wide = RawTip(4, 3, 11);
  Tip sixteen = RawTip(4, 3);
  sixteen.depth = 16;
  sixteen.pixels.resize(24);
  Tip last = RawTip(2, 2, 50);
  for (uint32_t sub : {1u, 2u}) {
    SCOPED_TRACE(sub);
    BrushFile in(psbrushwriter::WriteV6(sub, {wide, sixteen, last}));
    PSBrushList brushes;
    ASSERT_EQ(ReadPSBrushesV6(&in.file, &brushes), 0u);
    ASSERT_EQ(brushes.size(), 2u);
    EXPECT_EQ(brushes[0].spacing, 25);
    EXPECT_EQ(Pixels(brushes[0].tip.get()), wide.pixels);
    EXPECT_EQ(Pixels(brushes[1].tip.get()), last.pixels);
  }
  // A brush whose length field says 1001: the next brush stands 1004 bytes after that field.
  BrushFile stepped(psbrushwriter::WriteV6(1, {wide, last}, {1001}));
  PSBrushList brushes;
  ASSERT_EQ(ReadPSBrushesV6(&stepped.file, &brushes), 0u);
  ASSERT_EQ(brushes.size(), 2u);
  EXPECT_EQ(Pixels(brushes[1].tip.get()), last.pixels);
}

TEST(StickerPSBrush, DamagedFilesEndWithAStatusAndKeepWhatWasRead) {
  Tip ok = RawTip(3, 3);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool v6;
    gCStatus status;
    size_t kept;
  };
  // A huge sampled tip whose pixels are not there, and a computed diameter past the limit.
  Tip huge;
  huge.width = 9000;
  huge.height = 9000;
  Brush big;
  big.tip = huge;
  Brush wide;
  wide.type = 1;
  wide.diameter = 65535;
  std::vector<uint8_t> noCount = {0, 1, 0, 0};
  std::vector<uint8_t> badSub = {0, 6, 0, 3, 0, 0, 0, 0};
  std::vector<uint8_t> lengthZero = psbrushwriter::WriteV6(1, {ok, ok}, {int32_t(60), 0});
  // The first brush's length field (after the version words and the two section heads) made
  // to reach past the section.
  std::vector<uint8_t> pastSamp = psbrushwriter::WriteV6(1, {ok});
  pastSamp[34] = 0, pastSamp[35] = 1, pastSamp[36] = 0x86, pastSamp[37] = 0xA0;  // 100000
  const Case cases[] = {
      {"zero count", noCount, false, 17, 0},
      {"sub-version 3", badSub, true, 17, 0},
      {"length 0 after one brush", lengthZero, true, 17, 1},
      {"length past the section", pastSamp, true, 17, 0},
      {"sampled tip larger than the file", psbrushwriter::WriteV1(1, {big}), false, 0, 1},
      {"computed tip past the limit", psbrushwriter::WriteV1(1, {wide}), false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrushFile in(c.bytes);
    PSBrushList brushes;
    const gCStatus status =
        c.v6 ? ReadPSBrushesV6(&in.file, &brushes) : ReadPSBrushesV1(&in.file, &brushes, 1);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(brushes.size(), c.kept);
    for (const PSBrush& b : brushes) {
      if (!c.v6) {
        EXPECT_EQ(b.tip, nullptr);  // the oversize ones keep no tip
      }
    }
  }
}

TEST(StickerPSBrush, PackBitsRowsKeepTheirWidthAndTheirOwnByteCount) {
  // Row 0: a repeat of 5 (control -4) then a literal of 3 past the width of 6, dropped.
  // Row 1: a literal run claiming 4 bytes with only 2 left in the row's count: the row ends
  // there, and the next row's bytes are not eaten. Row 2: -128 (nothing), then 2 literals.
  Bytes b;
  b.U16(6).U16(3).U16(4);
  b.U8(0xFC).U8(7).U8(2).U8(1).U8(2).U8(3);
  b.U8(3).U8(40).U8(41);
  b.U8(0x80).U8(1).U8(50).U8(51);
  gCMemFile in;
  ASSERT_EQ(in.WriteBytes(b.data.data(), b.data.size()), 0u);
  ASSERT_EQ(in.Rewind(), 0u);
  CImage8 image(6, 3);
  image.Clear();
  CImNav8 nav(&image);
  ASSERT_EQ(DecodePackBitsRows(&in, &nav), 0u);
  EXPECT_EQ(Pixels(&image),
            (std::vector<uint8_t>{7, 7, 7, 7, 7, 1, 40, 41, 0, 0, 0, 0, 50, 51, 0, 0, 0, 0}));
  EXPECT_EQ(in.Tell(), int64_t(b.Size()));
  // Bytes missing: the stream's failure.
  gCMemFile cut;
  ASSERT_EQ(cut.WriteBytes(b.data.data(), 9), 0u);
  ASSERT_EQ(cut.Rewind(), 0u);
  EXPECT_NE(DecodePackBitsRows(&cut, &nav), 0u);
}

TEST(StickerPSBrush, UnnamedBrushesTakeTheFileNameAndANumber) {
  PSBrushList brushes(1234);
  brushes[1].name = gCString(u"Kept");
  NamePSBrushes(&brushes, gCString(u"Leaves"));
  EXPECT_EQ(brushes[0].name, gCString(u"Leaves001"));
  EXPECT_EQ(brushes[1].name, gCString(u"Kept"));
  EXPECT_EQ(brushes[2].name, gCString(u"Leaves003"));
  EXPECT_EQ(brushes[99].name, gCString(u"Leaves100"));
  EXPECT_EQ(brushes[1233].name, gCString(u"Leaves234"));
}
