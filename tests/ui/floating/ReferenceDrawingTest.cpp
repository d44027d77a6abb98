/*
 * Draws pictures into smaller views through DrawReferenceImage and reads single pixels back, then
 * checks the rectangles that ThumbnailRect gives. The picture's colours encode position, so one
 * pixel shows which part of the picture landed there. Most cases put 600 by 400 into 300 by 200,
 * which is two picture pixels per shown pixel at zoom 1, and the expected numbers rest on that
 * ratio. Each test builds its own images, so no order between them matters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "ui/floating/references/ReferenceDrawing.h"

namespace {

// A picture whose red channel is its column / 3 and green its row / 2, opaque, so a drawn
// pixel tells where in the picture it came from.
std::unique_ptr<CImage> ColumnPicture(int32_t w, int32_t h) {
  // The divisors keep both channels within a byte: at 600 by 400 the highest values are 599 / 3 =
  // 199 and 399 / 2 = 199. A picture wider than 768 would carry into alpha, and one taller than
  // 512 into red.
  auto image = std::make_unique<CImage>(w, h);
  CImNav nav(image.get());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      nav.Row(y)[x] =
          0xFF000000u | (static_cast<uint32_t>(x / 3) << 16) | (static_cast<uint32_t>(y / 2) << 8);
  return image;
}

uint32_t PixelAt(CImage* image, int32_t x, int32_t y) {
  CImNav nav(image);
  return nav.Row(y)[x];
}

uint32_t RedOf(uint32_t p) { return (p >> 16) & 0xFFu; }

TEST(ReferenceDrawing, AnOffsetPastTheRightEdgeIsClampedToAThird) {
  auto picture = ColumnPicture(600, 400);
  CImage shown(300, 200);
  const IRect all{0, 0, 600, 400};
  // A third of the view may stay empty, which is 100 shown or 200 picture pixels, so the offset of
  // 1000 is cut to 200.
  ASSERT_EQ(DrawReferenceImage(&shown, picture.get(), all, {1.0f, {1000.0f, 0.0f}}), kStatusOk);
  // Columns 200 to 600 fill the left two thirds: shown column x shows picture column 200 + 2x.
  EXPECT_NEAR(RedOf(PixelAt(&shown, 0, 50)), 200u / 3u, 1u);
  EXPECT_NEAR(RedOf(PixelAt(&shown, 100, 50)), 400u / 3u, 1u);
  EXPECT_NEAR(RedOf(PixelAt(&shown, 199, 50)), 598u / 3u, 1u);
  for (int32_t x = 200; x < 300; x += 9) EXPECT_EQ(PixelAt(&shown, x, 120), kReferenceBackdrop);
  EXPECT_EQ(PixelAt(&shown, 299, 199), kReferenceBackdrop);
}

TEST(ReferenceDrawing, AtZoomThreeFarRightShowsThePicturesRightPart) {
  auto picture = ColumnPicture(600, 400);
  CImage shown(300, 200);
  // One picture pixel now covers 1.5 shown ones. The offset is cut to about 466.7, so the last
  // 133.3 columns fill 200 shown pixels and leave about 100 grey.
  ASSERT_EQ(DrawReferenceImage(&shown, picture.get(), {0, 0, 600, 400}, {3.0f, {9000.0f, 0.0f}}),
            kStatusOk);
  int32_t grey = 0;
  for (int32_t x = 0; x < 300; ++x) grey += PixelAt(&shown, x, 10) == kReferenceBackdrop ? 1 : 0;
  EXPECT_GT(grey, 0);
  EXPECT_LE(grey, 100);
  // The last picture column sits just left of the grey.
  EXPECT_NEAR(RedOf(PixelAt(&shown, 300 - grey - 1, 10)), 599u / 3u, 1u);
  EXPECT_NE(PixelAt(&shown, 0, 10), kReferenceBackdrop);
}

TEST(ReferenceDrawing, AnUpdateRectangleRedrawsOnlyItsPart) {
  auto picture = ColumnPicture(600, 400);
  CImage shown(300, 200);
  {
    CImNav nav(&shown);
    const uint32_t marker = 0xFF123456u;
    // ColumnPicture leaves blue at zero, so the marker's blue of 0x56 tells an untouched pixel
    // from a drawn one.
    nav.Fill(&marker);
  }
  // Source columns 100 to 200, rows 0 to 100: shown (50..100, 0..50) at zoom 1.
  ASSERT_EQ(DrawReferenceImage(&shown, picture.get(), {100, 0, 200, 100}, {}), kStatusOk);
  EXPECT_NEAR(RedOf(PixelAt(&shown, 60, 10)), 120u / 3u, 1u);
  // Columns 49 and 100 and row 50 lie just outside the half-open part, so a redraw one pixel too
  // large fails here.
  EXPECT_EQ(PixelAt(&shown, 49, 10), 0xFF123456u);
  EXPECT_EQ(PixelAt(&shown, 100, 10), 0xFF123456u);
  EXPECT_EQ(PixelAt(&shown, 60, 50), 0xFF123456u);
  EXPECT_EQ(PixelAt(&shown, 250, 150), 0xFF123456u);
}

TEST(ReferenceDrawing, TheGridDrawsOverThePictureBeforeTheGrey) {
  auto picture = ColumnPicture(600, 400);
  CImage shown(300, 200);
  struct Seen {
    IRect drawn;
    IPoint size;
    int calls = 0;
  } seen;
  auto grid = [](void* context, CImageBase* target, IPoint size, const IRect& drawn) -> gCStatus {
    auto* s = static_cast<Seen*>(context);
    s->drawn = drawn;
    s->size = size;
    ++s->calls;
    // Limited to the drawn rectangle, the navigator counts rows and columns from that rectangle's
    // corner, not from the target's.
    CImNav nav(target, &drawn);
    const uint32_t line = 0xFF0000FFu;
    for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Row(0)[x] = line;
    return kStatusOk;
  };
  // The pan of -600 is cut to -200, so the picture starts at shown column 100. The callback gets
  // the picture's full size but the drawn rectangle in shown pixels.
  ASSERT_EQ(DrawReferenceImage(&shown, picture.get(), {0, 0, 600, 400}, {1.0f, {-600.0f, 0.0f}},
                               grid, &seen),
            kStatusOk);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.size, (IPoint{600, 400}));
  EXPECT_EQ(seen.drawn, (IRect{100, 0, 300, 200}));
  EXPECT_EQ(PixelAt(&shown, 150, 0), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(&shown, 50, 0), kReferenceBackdrop);

  auto failing = [](void*, CImageBase*, IPoint, const IRect&) -> gCStatus { return 8; };
  // A grid callback's failure status comes back unchanged to the caller.
  EXPECT_EQ(DrawReferenceImage(&shown, picture.get(), {0, 0, 600, 400}, {}, failing, nullptr), 8u);
}

TEST(ReferenceDrawing, EmptyOrMissingImagesDrawNothing) {
  auto picture = ColumnPicture(60, 40);
  CImage empty;
  // An image without pixels counts as nothing to do and succeeds, while a null target is an error.
  EXPECT_EQ(DrawReferenceImage(&empty, picture.get(), {0, 0, 60, 40}, {}), kStatusOk);
  EXPECT_EQ(DrawReferenceImage(nullptr, picture.get(), {0, 0, 60, 40}, {}), kStatusBadParameter);
}

TEST(ReferenceDrawing, ThumbnailsFitAndCentre) {
  // 300 by 200 scales by 0.2 to 60 by 40, and the 20 rows left over are split into 10 above and 10
  // below.
  EXPECT_EQ(ThumbnailRect({300, 200}, {60, 60}), (IRect{0, 10, 60, 50}));
  EXPECT_EQ(ThumbnailRect({100, 300}, {60, 60}), (IRect{20, 0, 40, 60}));
  EXPECT_EQ(ThumbnailRect({0, 300}, {60, 60}), (IRect{}));
}

}  // namespace
