// The spray's sheets: a brush tip made its sheet (enlarged below 200 x 200, used as it is
// above, ignored below 3 x 3, the brush defaults and a density from the spacing, the tip left
// to its brush), the red stamp an 8-bit tip becomes, a file of our brush writer turned into a
// sheet, and a library rescan in mid-session before a stroke (run under AddressSanitizer).
#include <cstring>

#include "StickerGunTestSupport.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/PSBrushImport.h"
#include "support/PSBrushWriter.h"

// Inside the namespace, so the names reach no file compiled in one unit after this one.
namespace spraysheet {

using namespace spraytest;

PSBrush Tip(int32_t w, int32_t h, uint16_t spacing, const char16_t* name) {
  PSBrush brush;
  brush.name = gCString(name);
  brush.spacing = spacing;
  brush.tip.reset(sticktest::Paint8(w, h, [w, h](int32_t x, int32_t y) {
    return (x * 2 >= w / 2 && x * 2 < w * 3 / 2 && y * 2 >= h / 2 && y * 2 < h * 3 / 2) ? 255 : 64;
  }));
  return brush;
}

IPoint StickerSize(const CStickerGun& tool) {
  const CSticker* sticker = tool.GetOwnSheet() ? tool.GetOwnSheet()->GetSticker(0) : nullptr;
  return sticker ? sticker->GetSize() : IPoint{-1, -1};
}

TEST(StickerGunBrushTip, TipsAreEnlargedUsedAsTheyAreOrIgnored) {
  SprayPainting p(64, 64);
  struct Case {
    const char* name;
    int32_t w, h;
    uint16_t spacing;
    IPoint expected;  // {-1, -1}: no sheet made
    float density;
  };
  const Case cases[] = {
      {"50 x 25 enlarged to 200 x 100", 50, 25, 1, {200, 100}, 0.95f},
      {"300 x 40 unscaled", 300, 40, 25, {300, 40}, 0.75f},
      {"spacing above 100 holds the density at 0", 30, 30, 250, {200, 200}, 0.0f},
      {"2 x 40 ignored", 2, 40, 25, {-1, -1}, 0.5f},
  };
  for (const Case& c : cases) {
    CStickerGun tool;
    PrepareSpray(p, tool);
    const PSBrush brush = Tip(c.w, c.h, c.spacing, u"Leaves001");
    const CImage8* before = brush.tip.get();
    ASSERT_EQ(ConvertPSBrushToStickerSheet(&tool, brush), kStatusOk) << c.name;
    EXPECT_EQ(brush.tip.get(), before) << c.name;  // the brush keeps its tip
    EXPECT_EQ(brush.tip->GetPooled(), 0u) << c.name;
    const IPoint size = StickerSize(tool);
    EXPECT_EQ(size.x, c.expected.x) << c.name;
    EXPECT_EQ(size.y, c.expected.y) << c.name;
    EXPECT_FLOAT_EQ(tool.GetDensity(), c.density) << c.name;
    if (c.expected.x < 0) {
      EXPECT_EQ(tool.GetMode(), 0u) << c.name;  // an ignored tip leaves the settings alone
      continue;
    }
    // The brush defaults: paint mode, no shadow, bearing turns the stickers.
    EXPECT_EQ(tool.GetMode(), 1u) << c.name;
    EXPECT_EQ(tool.GetShadowOn(), 0u) << c.name;
    EXPECT_FLOAT_EQ(tool.GetVariantValue(kTargetRotation, kSourceBearing), 1.0f) << c.name;
    EXPECT_EQ(tool.GetCurrentSheet(), tool.GetOwnSheet()) << c.name;
    EXPECT_EQ(std::memcmp(tool.GetSheetId(), tool.GetOwnSheet()->GetId(), 16), 0) << c.name;
    EXPECT_TRUE(tool.GetOwnSheet()->GetName() == u"Leaves001") << c.name;
    EXPECT_FLOAT_EQ(tool.GetProperty(kPropSpraySheet), -1.0f) << c.name;
  }
}

TEST(StickerGunBrushTip, AnEightBitTipBecomesARedStampWithTheTipAsAlpha) {
  SprayPainting p(64, 64);
  CStickerGun tool;
  PrepareSpray(p, tool);
  CImage8* tip = sticktest::Paint8(5, 4, [](int32_t x, int32_t y) { return x * 50 + y; });
  ASSERT_EQ(tool.SetSheetFromImage(tip, gCString(u"Red")), kStatusOk);
  const CSticker* sticker = tool.GetOwnSheet()->GetSticker(0);
  ASSERT_NE(sticker, nullptr);
  CImageBase* colour = sticker->GetImage(4);  // the colour slot a sheet of one image fills
  ASSERT_NE(colour, nullptr);
  const std::vector<uint32_t> pixels = sticktest::Pixels(colour);
  ASSERT_EQ(pixels.size(), 20u);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x)
      EXPECT_EQ(pixels[size_t(y * 5 + x)], uint32_t(x * 50 + y) << 24 | 0x00FF0000u)
          << x << "," << y;
  // Without an image, or with an empty one, the own sheet goes and nothing is made.
  EXPECT_EQ(tool.SetSheetFromImage(nullptr, gCString(u"None")), kStatusOk);
  EXPECT_EQ(tool.GetOwnSheet(), nullptr);
  EXPECT_EQ(tool.SetSheetFromImage(new CImage8(0, 0), gCString(u"Empty")), kStatusOk);
  EXPECT_EQ(tool.GetOwnSheet(), nullptr);
}

TEST(StickerGunBrushTip, ABrushFileOfOurWriterSpraysItsTip) {
  SprayPainting p(200, 200);
  SprayClock clock;
  // A version 2 file with one computed brush of diameter 40 and spacing 50.
  psbrushwriter::Brush computed;
  computed.type = 1;
  computed.spacing = 50;
  computed.name = u"Round";
  computed.diameter = 40;
  computed.roundness = 100;
  computed.hardness = 50;
  const std::vector<uint8_t> bytes = psbrushwriter::WriteV1(2, {computed});
  gCMemFile file;
  ASSERT_EQ(file.WriteBytes(bytes.data(), bytes.size()), kStatusOk);
  ASSERT_EQ(file.Seek(2), kStatusOk);  // after the version word
  PSBrushList brushes;
  ASSERT_EQ(ReadPSBrushesV1(&file, &brushes, 2), kStatusOk);
  ASSERT_EQ(brushes.size(), 1u);
  CStickerGun tool;
  PrepareSpray(p, tool);
  ASSERT_EQ(ConvertPSBrushToStickerSheet(&tool, brushes[0]), kStatusOk);
  EXPECT_FLOAT_EQ(tool.GetDensity(), 0.5f);
  EXPECT_EQ(StickerSize(tool).x, 200);  // 42 x 42 enlarged
  // Paint mode: the stroke stamps the red tip into the paint layer. A red pen colour shifts
  // neither hue (0), lightness (0.5 is no shift) nor saturation (1 is none).
  p.toolHost.colour.SetRGB(1.0f, 0.0f, 0.0f);
  const uint64_t blank = SprayCellHash(*p.Current());
  ASSERT_EQ(p.Stroke(tool, {SprayPen(100, 100)}, clock), kStatusOk);
  EXPECT_NE(SprayCellHash(*p.Current()), blank);
  auto* tile = p.Current()->Cells().GetTile(p.Current()->Cells().TileIndexOf(100, 100), 1);
  ASSERT_NE(tile, nullptr);
  const uint32_t centre = tile->cells[100 * 128 + 100].colour;
  EXPECT_EQ(centre & 0xFFFFFFu, 0xFF0000u);
  EXPECT_GT(centre >> 24, 0u);
}

TEST(StickerGunSheets, ALibraryRescanBeforeAStrokeLeavesNoPointerToAFreedSheet) {
  SprayPainting p(120, 120);
  SprayClock clock;
  CStickerGun tool;
  PrepareSpray(p, tool);
  p.engine.tool = &tool;
  ASSERT_EQ(tool.SetProperty(kPropSpraySheet, 1.0f), kStatusOk);  // "B - two"
  CStickerSheet* chosen = tool.GetCurrentSheet();
  ASSERT_EQ(stickmgr::IdByte(chosen), 2);
  // The rescan deletes the library's sheets that are not in use and reads them again; the
  // chain tells the tool, which finds its sheet again by id.
  ASSERT_EQ(p.engine.HandleMessage(stickermsg::kRescan, 0, 0, 1), kStatusOk);
  CStickerSheet* now = tool.GetCurrentSheet();
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(stickmgr::IdByte(now), 2);
  EXPECT_EQ(now, p.manager.FindSheet(tool.GetSheetId()));
  const StrokeSample sample;
  EXPECT_GT(tool.GetSizeForSample(sample), 4.0f);
  // A stroke makes the sheet one in use; a second rescan replaces it with 0xFF0010FE.
  p.MakeStickerLayer();
  ASSERT_EQ(p.Stroke(tool, {SprayPen(60, 60)}, clock), kStatusOk);
  ASSERT_EQ(p.Stickers()->GetStickerCount(), 1);
  p.world.WriteLibraryFile("B", "two", 2, 2, 0x20C040);
  ASSERT_EQ(p.engine.HandleMessage(stickermsg::kRescan, 0, 0, 1), kStatusOk);
  EXPECT_EQ(tool.GetCurrentSheet(), p.manager.FindSheet(tool.GetSheetId()));
  EXPECT_NE(tool.GetCurrentSheet(), now);  // the read-again sheet took its place
  ASSERT_EQ(p.Stroke(tool, {SprayPen(30, 30)}, clock), kStatusOk);
  EXPECT_EQ(p.Stickers()->GetStickerCount(), 2);
  EXPECT_EQ(p.Stickers()->GetPlacedSticker(1)->sheet, tool.GetCurrentSheet());
  p.engine.tool = nullptr;
}

}  // namespace spraysheet
