// Stickers and sheets as objects: slots and their depths, sizes, the nearest sticker, the sheet
// image and thumbnails, and a sheet made from one image.
#include <gtest/gtest.h>

#include <cstring>

#include "StickerTestSupport.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "support/ScopedAllocFailure.h"

namespace sticktest {
namespace {

// A successful SetImage takes ownership of an image that is not pooled, which is why the painted
// images are passed straight in and never deleted here.
TEST(StickerSlots, ImagesTakeTheDepthOfTheirSlot) {
  CSticker sticker;
  // An 8-bit image in a colour slot becomes opaque grey; a colour image in a plane slot the
  // truncated mean of its channels.
  ASSERT_EQ(sticker.SetImage(0, Paint8(3, 2, [](int32_t x, int32_t) { return 40 * x; })), 0u);
  ASSERT_EQ(sticker.GetImage(0)->GetBitsPerPixel(), 32u);
  // The values 0, 40 and 80 become 0x00, 0x28 and 0x50 in all three channels, with alpha 0xFF, and
  // both rows are alike.
  EXPECT_EQ(Pixels(sticker.GetImage(0)),
            (std::vector<uint32_t>{0xFF000000u, 0xFF282828u, 0xFF505050u, 0xFF000000u, 0xFF282828u,
                                   0xFF505050u}));
  ASSERT_EQ(sticker.SetImage(
                5, Paint(2, 1, [](int32_t x, int32_t) { return x ? 0xFF0A0B0Du : 0x80FF0000u; })),
            0u);
  ASSERT_EQ(sticker.GetImage(5)->GetBitsPerPixel(), 8u);
  // Alpha plays no part in the mean: 0x80FF0000 gives (255 + 0 + 0) / 3 = 85, and 0xFF0A0B0D gives
  // (10 + 11 + 13) / 3 = 11.33, cut to 11.
  EXPECT_EQ(Pixels8(sticker.GetImage(5)), (std::vector<uint8_t>{85, 11}));
}

// A pool's image is copied, never taken: the pool keeps it alive and unchanged.
TEST(StickerSlots, PooledImagesAreCopied) {
  // The test keeps ownership throughout, since a pooled image is not handed over. If the sticker
  // took it, the image would be freed twice.
  std::unique_ptr<CImage> pooled(Disc(6, 0x102030));
  pooled->SetPooled(1);
  std::unique_ptr<CImage8> pooledPlane(Dome(6));
  pooledPlane->SetPooled(1);
  {
    CSticker sticker;
    ASSERT_EQ(sticker.SetImage(4, pooled.get()), 0u);
    ASSERT_EQ(sticker.SetImage(5, pooledPlane.get()), 0u);
    // The same plane now goes into a colour slot, so the pooled rule is also checked where the
    // depth has to be converted.
    ASSERT_EQ(sticker.SetImage(0, pooledPlane.get()), 0u);
    EXPECT_NE(sticker.GetImage(4), pooled.get());
    EXPECT_NE(sticker.GetImage(5), pooledPlane.get());
    EXPECT_EQ(Pixels(sticker.GetImage(4)), Pixels(pooled.get()));
    EXPECT_EQ(Pixels8(sticker.GetImage(5)), Pixels8(pooledPlane.get()));
    EXPECT_EQ(sticker.GetImage(0)->GetBitsPerPixel(), 32u);
  }
  // The sticker is gone by now. Reading all 6 * 6 = 36 pixels shows that its destructor left the
  // pooled images alone; Pixels returns an empty vector for an image it cannot lock.
  EXPECT_EQ(Pixels(pooled.get()).size(), 36u);
  EXPECT_EQ(Pixels8(pooledPlane.get()).size(), 36u);
}

TEST(StickerSlots, RefusedImagesStayWithTheCaller) {
  CSticker sticker;
  ASSERT_EQ(sticker.SetImage(4, Disc(8, 0xFF0000)), 0u);
  CImage* kept = sticker.GetImage(4) ? static_cast<CImage*>(sticker.GetImage(4)) : nullptr;
  // A refusal leaves ownership here, so one smart pointer can offer the same image several times
  // and free it once at the end.
  auto image = std::unique_ptr<CImage>(Disc(4, 0x00FF00));
  CImage empty;
  // The cases are the slots on either side of 0..7, a null image and an image without a size. Each
  // gives 6, and the disc already in slot 4 must stay the same object.
  const struct {
    int32_t slot;
    CImageBase* image;
  } cases[] = {{-1, image.get()}, {8, image.get()}, {2, nullptr}, {0, &empty}};
  for (const auto& c : cases) {
    EXPECT_EQ(sticker.SetImage(c.slot, c.image), 6u) << c.slot;
    EXPECT_EQ(sticker.GetImage(4), kept);
  }
  // No memory for the converted plane: 5, and nothing changes.
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(sticker.SetImage(1, image.get()), 5u);
  }
  EXPECT_EQ(sticker.GetImage(1), nullptr);
  // The failed conversion must not have consumed its source: all 4 * 4 = 16 pixels are still
  // readable.
  EXPECT_EQ(Pixels(image.get()).size(), 16u);
}

TEST(StickerSlots, SizeComesFromTheBaseColourElseTheUpper) {
  CSticker sticker;
  ASSERT_EQ(sticker.SetImage(0, Paint(16, 16, [](int32_t, int32_t) { return 0xFFFFFFFFu; })), 0u);
  EXPECT_EQ(sticker.GetSize(), (IPoint{16, 16}));
  // Slot 4 decides the size as soon as it is filled; slot 0 counts only while slot 4 is empty. The
  // relief in slot 1 and a later change of slot 0 therefore leave 64 x 32 standing.
  ASSERT_EQ(sticker.SetImage(4, Paint(64, 32, [](int32_t, int32_t) { return 0xFF000000u; })), 0u);
  EXPECT_EQ(sticker.GetSize(), (IPoint{64, 32}));
  ASSERT_EQ(sticker.SetImage(1, Dome(100)), 0u);
  EXPECT_EQ(sticker.GetSize(), (IPoint{64, 32}));
  ASSERT_EQ(sticker.SetImage(0, Paint(8, 8, [](int32_t, int32_t) { return 0xFFFFFFFFu; })), 0u);
  EXPECT_EQ(sticker.GetSize(), (IPoint{64, 32}));
}

TEST(StickerSlots, ImageNeedsTwoByTwoColourAndClearForgetsAll) {
  // Only colour slots 0 and 4 count, and both sides must be at least 2: 1 x 5 fails on its width
  // alone, and 9 x 9 in plane slots 1 and 6 is no image.
  const struct {
    int32_t slot, width, height;
    bool has;
  } cases[] = {{0, 1, 1, false}, {4, 1, 5, false}, {0, 2, 2, true},
               {4, 2, 2, true},  {1, 9, 9, false}, {6, 9, 9, false}};
  for (const auto& c : cases) {
    CSticker sticker;
    ASSERT_EQ(sticker.SetImage(
                  c.slot, Paint(c.width, c.height, [](int32_t, int32_t) { return 0xFF123456u; })),
              0u);
    EXPECT_EQ(sticker.HasImage(), c.has) << c.slot << " " << c.width << "x" << c.height;
  }
  CSticker sticker;
  ASSERT_EQ(sticker.SetImage(4, Disc(40, 0x3366CC)), 0u);
  sticker.SetSheetPosition({0.25f, 0.5f});
  EXPECT_EQ(sticker.Prepare(), 0u);
  EXPECT_TRUE(sticker.IsPrepared());
  // Prepare fills a pyramid for the slot that holds an image. GetPyramid can still be called for
  // an empty slot, where the level count is 0.
  EXPECT_GT(sticker.GetPyramid(4)->GetLevelCount(), 2);
  EXPECT_EQ(sticker.GetPyramid(0)->GetLevelCount(), 0);
  sticker.Clear();
  EXPECT_FALSE(sticker.IsPrepared());
  EXPECT_FALSE(sticker.HasImage());
  EXPECT_EQ(sticker.GetPyramid(4)->GetLevelCount(), 0);
  // The pair -1, -1 lies outside the 0..1 range of sheet positions and is what a cleared sticker
  // reports.
  EXPECT_EQ(sticker.GetSheetPosition(), (FPoint{-1.0f, -1.0f}));
}

TEST(StickerSheetModel, NewSheetAndClear) {
  CStickerSheet sheet;
  EXPECT_EQ(sheet.GetGrid(), (IPoint{-1, -1}));
  EXPECT_EQ(sheet.GetDropShadow(), 1u);
  EXPECT_EQ(sheet.GetStickerCount(), 0);
  EXPECT_FALSE(sheet.IsLoaded());
  static constexpr uint8_t kZero[16] = {};
  EXPECT_EQ(std::memcmp(sheet.GetId(), kZero, 16), 0);
  // Setting an image at index 3 of an empty sheet grows the list to four and creates only that
  // sticker. The entries before it stay null, so code walking the list must test each pointer.
  EXPECT_EQ(sheet.SetStickerImage(3, 4, Disc(10, 0xFF00FF)), 0u);
  EXPECT_EQ(sheet.GetStickerCount(), 4);
  EXPECT_EQ(sheet.GetSticker(0), nullptr);
  EXPECT_NE(sheet.GetSticker(3), nullptr);
  EXPECT_EQ(sheet.SetStickerImage(-1, 4, nullptr), 6u);
  sheet.SetGrid({2, 2});
  sheet.SetSheetSize({20, 20});
  const gCString name(u"Sheet");
  sheet.SetName(&name);
  sheet.Clear();
  EXPECT_EQ(sheet.GetStickerCount(), 0);
  EXPECT_EQ(sheet.GetGrid(), (IPoint{-1, -1}));
  EXPECT_EQ(sheet.GetSheetSize(), (IPoint{0, 0}));
  // Clear resets the stickers, grid and size but keeps the name; a null passed to SetName is what
  // empties it.
  EXPECT_EQ(sheet.GetName(), gCString(u"Sheet"));
  sheet.SetName(nullptr);
  EXPECT_TRUE(sheet.GetName().IsEmpty());
}

TEST(StickerSheetModel, NearestStickerPrefersTheLowerIndexOnATie) {
  CStickerSheet sheet;
  EXPECT_EQ(sheet.FindNearestSticker({0.5f, 0.5f}), -1);
  const FPoint at[] = {{0.2f, 0.5f}, {0.8f, 0.5f}, {0.5f, 0.9f}};
  for (int32_t i = 0; i < 3; ++i) {
    // Indices 0, 2 and 4 leave null entries at 1 and 3, which the search has to step over.
    ASSERT_EQ(sheet.SetStickerImage(i * 2, 4, Disc(6, 0xFFFFFF)), 0u);
    sheet.GetSticker(i * 2)->SetSheetPosition(at[i]);
  }
  // Stickers 0 and 2 are each about 0.3 away and sticker 4 is 0.4 away, so the lower of the two
  // near indices is expected.
  EXPECT_EQ(sheet.FindNearestSticker({0.5f, 0.5f}), 0);  // 0 and 2 equally near
  EXPECT_EQ(sheet.FindNearestSticker({0.79f, 0.5f}), 2);
  EXPECT_EQ(sheet.FindNearestSticker({0.5f, 1.0f}), 4);
}

TEST(StickerSheetModel, SheetImageKeepsProportionsWithinFourHundred) {
  // The longer side is limited to 400 and smaller sheets are not enlarged. 800 x 200 is halved,
  // 300 x 200 stays, and 200 x 900 is scaled by 400 / 900, which makes the width 88.9, cut to 88.
  const struct {
    IPoint sheet, image;
  } cases[] = {{{800, 200}, {400, 100}}, {{300, 200}, {300, 200}}, {{200, 900}, {88, 400}}};
  for (const auto& c : cases) {
    CStickerSheet sheet;
    ASSERT_EQ(sheet.SetStickerImage(0, 4, Disc(100, 0xCC2020)), 0u);
    sheet.GetSticker(0)->SetSheetPosition({0.5f, 0.5f});
    sheet.SetSheetSize(c.sheet);
    sheet.SetStickerSize({100, 100});
    ASSERT_EQ(sheet.BuildSheetImage(), 0u);
    ASSERT_NE(sheet.GetSheetImage(), nullptr);
    CImage* image = sheet.GetSheetImage();
    EXPECT_EQ((IPoint{image->GetWidth(), image->GetHeight()}), c.image);
    // The sticker sits at the sheet's centre: opaque red there, clear in the corner.
    CImNav nav(image);
    const uint32_t centre = nav.Row(c.image.y / 2)[c.image.x / 2];
    EXPECT_EQ(centre >> 24, 255u) << std::hex << centre;
    // The disc's red is 0xCC; the looser bound of 0xB0 checks the colour without fixing its exact
    // value after drawing.
    EXPECT_GT(centre >> 16 & 255u, 0xB0u);
    EXPECT_EQ(nav.Row(0)[0], 0u);
  }
}

TEST(StickerSheetModel, ThumbnailsOfTheSheetAndOfStickers) {
  StickerStrings strings;
  CStickerSheet sheet;
  ASSERT_EQ(sheet.SetStickerImage(2, 4, Disc(40, 0x20C040)), 0u);
  ASSERT_EQ(sheet.SetStickerImage(3, 4, Disc(40, 0x2040C0)), 0u);
  sheet.GetSticker(2)->SetSheetPosition({0.25f, 0.5f});
  sheet.GetSticker(3)->SetSheetPosition({0.75f, 0.5f});
  sheet.SetSheetSize({80, 40});
  sheet.SetStickerSize({40, 40});
  CImage empty;
  EXPECT_EQ(sheet.DrawThumbnail(&empty, -1, false), 6u);
  CImage first(24, 24), second(24, 24);
  for (const bool fit : {false, true}) {
    // Index -2 asks for the first sticker that exists. Entries 0 and 1 are null here, so it must
    // draw the same pixels as index 2, with and without fitting.
    ASSERT_EQ(sheet.DrawThumbnail(&first, -2, fit), 0u);
    ASSERT_EQ(sheet.DrawThumbnail(&second, 2, fit), 0u);
    EXPECT_EQ(Pixels(&first), Pixels(&second)) << fit;
    CImNav nav(&first);
    EXPECT_EQ(nav.Row(12)[12] >> 24, 255u) << fit;
    // Green tells the two stickers apart: 0xC0 in sticker 2 but 0x40 in sticker 3.
    EXPECT_EQ(nav.Row(12)[12] >> 8 & 255u, 0xC0u) << fit;
  }
  // Out of range or empty entries leave the target cleared.
  const uint32_t fill = 0xFFFFFFFFu;
  // Index 0 is a null entry, 7 is past the end and -3 has no meaning. All of them return 0, so the
  // result alone does not tell a caller that nothing was drawn. The white fill beforehand proves
  // that the target was cleared.
  for (const int32_t index : {0, 7, -3}) {
    CImNav(&first).Fill(&fill);
    EXPECT_EQ(sheet.DrawThumbnail(&first, index, true), 0u);
    EXPECT_EQ(Pixels(&first), std::vector<uint32_t>(24 * 24, 0u)) << index;
  }
  // The whole sheet: 80 x 40 fitted into 24 x 24 is 24 x 12, centred.
  ASSERT_EQ(sheet.DrawThumbnail(&first, -1, false), 0u);
  CImNav nav(&first);
  // The fitted sheet covers rows 6 to 17, so row 5 is just above it. The sticker centres fall at
  // 0.25 * 24 = 6 and 0.75 * 24 = 18, and the blue of 0xC0 at the second identifies sticker 3.
  EXPECT_EQ(nav.Row(5)[12], 0u);
  EXPECT_EQ(nav.Row(12)[6] >> 24, 255u);
  EXPECT_EQ(nav.Row(12)[18] & 255u, 0xC0u);
}

TEST(StickerSheetModel, OneStickerSheetFromAnImage) {
  CStickerSheet sheet;
  // The image becomes slot 4 of a single sticker that fills the sheet, so the sheet and sticker
  // sizes both equal the image's. At 120 x 80 it is under the 400 limit, and the sheet image keeps
  // that size too.
  ASSERT_EQ(
      sheet.InitFromImage(Paint(
          120, 80, [](int32_t x, int32_t) { return 0xFF000000u | static_cast<uint32_t>(x * 2); })),
      0u);
  EXPECT_EQ(sheet.GetSheetSize(), (IPoint{120, 80}));
  EXPECT_EQ(sheet.GetStickerSize(), (IPoint{120, 80}));
  EXPECT_EQ(sheet.GetGrid(), (IPoint{1, 1}));
  ASSERT_EQ(sheet.GetStickerCount(), 1);
  EXPECT_EQ(sheet.GetSticker(0)->GetSheetPosition(), (FPoint{0.5f, 0.5f}));
  EXPECT_NE(sheet.GetSticker(0)->GetImage(4), nullptr);
  static constexpr uint8_t kZero[16] = {};
  EXPECT_NE(std::memcmp(sheet.GetId(), kZero, 16), 0);
  ASSERT_NE(sheet.GetSheetImage(), nullptr);
  EXPECT_EQ(sheet.GetSheetImage()->GetWidth(), 120);
  EXPECT_EQ(sheet.GetSheetImage()->GetHeight(), 80);
  CStickerSheet other;
  ASSERT_EQ(other.InitFromImage(Disc(8, 0)), 0u);
  // Two sheets made from different images must not share an id, as the id is what tells sheets
  // apart.
  EXPECT_NE(std::memcmp(sheet.GetId(), other.GetId(), 16), 0);
}

}  // namespace
}  // namespace sticktest
