// A new painting of the canvas's own size keeps its images, cleared, and clears them only once
// the set-up can no longer fail.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/image/CImage.h"
#include "support/ScopedAllocFailure.h"
#include "support/ScopedWorkerCount.h"

namespace open57btest {

gCStatus SetUpAtSize(CCanvas& canvas, int32_t w, int32_t h) {
  CProjectInfo painting;
  painting.width = static_cast<uint32_t>(w);
  painting.height = static_cast<uint32_t>(h);
  return canvas.SetUp(&painting);
}

struct CanvasImageSet {
  CImageBase* images[4];
};

CanvasImageSet ImagesOf(const CCanvas& canvas) {
  return {{canvas.GetDisplayImage(), canvas.GetSelectionMask(), canvas.GetHalfImageA(),
           canvas.GetHalfImageB()}};
}

uint64_t BytesOf(const CImageBase* image) {
  return static_cast<uint64_t>(image->GetStride()) * static_cast<uint64_t>(image->GetHeight());
}

// Every byte of every image set to `value`.
void Fill(const CanvasImageSet& set, uint8_t value) {
  for (CImageBase* image : set.images)
    std::memset(image->GetPixels(), value, static_cast<size_t>(BytesOf(image)));
}

// Whether every byte of every image is `value`.
bool AllAre(const CanvasImageSet& set, uint8_t value) {
  for (const CImageBase* image : set.images) {
    const uint8_t* p = image->GetPixels();
    for (uint64_t i = 0; i < BytesOf(image); ++i)
      if (p[i] != value) return false;
  }
  return true;
}

// Odd sizes whose byte bands end mid-row, one pixel, and worker counts that split the clearing
// apart differently: every byte of the kept images is 0, none outside them touched (ASan).
TEST(CanvasImageReuse, SameSizeKeepsTheImagesCleared) {
  struct Case {
    int32_t w, h;
  };
  for (const int32_t workers : {1, 2, 3, 8}) {
    ScopedWorkerCount count(workers);
    for (const Case c : {Case{1, 1}, Case{3, 5}, Case{101, 60}, Case{257, 129}}) {
      SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", " << workers << " workers");
      CCanvas canvas;
      ASSERT_EQ(canvas.Init(), kStatusOk);
      ASSERT_EQ(SetUpAtSize(canvas, c.w, c.h), kStatusOk);
      const CanvasImageSet before = ImagesOf(canvas);
      Fill(before, 0xA7);
      ASSERT_EQ(SetUpAtSize(canvas, c.w, c.h), kStatusOk);
      const CanvasImageSet after = ImagesOf(canvas);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(after.images[k], before.images[k]) << k;
      EXPECT_TRUE(AllAre(after, 0));
      EXPECT_EQ(canvas.GetHalfImageA()->GetWidth(), c.w / 2 + 2);
    }
  }
}

// Another size gets new images of that size, all 0.
TEST(CanvasImageReuse, AnotherSizeMakesNewImages) {
  CCanvas canvas;
  ASSERT_EQ(canvas.Init(), kStatusOk);
  ASSERT_EQ(SetUpAtSize(canvas, 40, 30), kStatusOk);
  Fill(ImagesOf(canvas), 0x5C);
  for (const int32_t w : {41, 40}) {
    ASSERT_EQ(SetUpAtSize(canvas, w, w == 40 ? 31 : 30), kStatusOk);
    EXPECT_EQ(canvas.GetDisplayImage()->GetWidth(), w);
    EXPECT_EQ(canvas.GetSelectionMask()->GetHeight(), w == 40 ? 31 : 30);
    EXPECT_TRUE(AllAre(ImagesOf(canvas), 0));
    Fill(ImagesOf(canvas), 0x5C);
  }
}

// Every allocation of a same-size set-up failing in turn: the old painting's images keep their
// pixels (the selection too); the set-up that succeeds clears them in place.
TEST(CanvasImageReuse, FailedSameSizeSetUpLeavesThePixels) {
  CCanvas canvas;
  ASSERT_EQ(canvas.Init(), kStatusOk);
  ASSERT_EQ(SetUpAtSize(canvas, 60, 50), kStatusOk);
  const CanvasImageSet kept = ImagesOf(canvas);
  Fill(kept, 0x3D);
  uint64_t nth = 1;
  for (; nth < 400; ++nth) {
    gCStatus status = kStatusOk;
    {
      ScopedAllocFailure failure(nth);
      status = SetUpAtSize(canvas, 60, 50);
    }
    if (status == kStatusOk) break;
    ASSERT_TRUE(AllAre(kept, 0x3D)) << nth;
    ASSERT_EQ(canvas.GetDisplayImage(), kept.images[0]) << nth;
  }
  ASSERT_LT(nth, 400u);
  EXPECT_GT(nth, 1u) << "the set-up allocates before it clears";
  EXPECT_EQ(canvas.GetDisplayImage(), kept.images[0]);
  EXPECT_TRUE(AllAre(kept, 0));
}

}  // namespace open57btest
