#include "StickerManagerTestSupport.h"
#include "content/stickers/stickers/StickerPlacement.h"

using namespace stickmgr;

TEST(StickerPlacing, RandomPlacesStayInTheirBands) {
  const IPoint canvas{1000, 800};
  float lowX = 1e9f, highX = -1e9f, lowY = 1e9f, highY = -1e9f;
  for (uint32_t seed = 0; seed < 2000; ++seed) {
    StickerRandom random(seed * 2654435761u, seed ^ 0xA5A5u);
    const FPoint p = RandomStickerPlace(canvas, random, false);
    ASSERT_GE(p.x, 700.0f);
    ASSERT_LT(p.x, 950.0f);
    ASSERT_GE(p.y, 160.0f);
    ASSERT_LT(p.y, 360.0f);
    lowX = std::min(lowX, p.x), highX = std::max(highX, p.x);
    lowY = std::min(lowY, p.y), highY = std::max(highY, p.y);
    StickerRandom again(seed * 2654435761u, seed ^ 0xA5A5u);
    const FPoint image = RandomStickerPlace(canvas, again, true);
    ASSERT_GE(image.x, 200.0f);
    ASSERT_LT(image.x, 400.0f);
    ASSERT_GE(image.y, 320.0f);
    ASSERT_LT(image.y, 480.0f);
    // The same two fractions, drawn from the same seeds: y from the first, x from the second.
    EXPECT_NEAR((image.x / 1000.0f - 0.2f) * 5.0f, (p.x / 1000.0f - 0.7f) * 4.0f, 1e-4f);
  }
  // The draws spread over the bands rather than sticking to one place.
  EXPECT_LT(lowX, 720.0f);
  EXPECT_GT(highX, 930.0f);
  EXPECT_LT(lowY, 180.0f);
  EXPECT_GT(highY, 340.0f);
}

TEST(StickerPlacing, RefusalsBeforeAnyCanvasWork) {
  ManagerWorld world;
  world.WriteLibraryFile("A", "one", 1, 2);
  CStickerManager manager;
  StickerAddRequest outside;
  outside.sheetIndex = 3;
  EXPECT_EQ(
      manager.HandleMessage(stickermsg::kAddSticker, 0, reinterpret_cast<uint64_t>(&outside), 1),
      6);
  StickerAddRequest unknown;
  unknown.id[0] = 0x77;
  EXPECT_EQ(manager.AddStickerToCanvas(unknown), 6u);
  // A sheet that exists, but no canvas: 5, and nothing joins the used list.
  StickerAddRequest first;
  first.sheetIndex = 0;
  EXPECT_EQ(manager.AddStickerToCanvas(first), 5u);
  EXPECT_EQ(manager.UsedSheets().Count(), 0);
  // Bytes no image loader knows: 16, no sheet made.
  gCMemFile junk;
  ASSERT_EQ(junk.WriteBytes("not an image at all", 19), 0u);
  ASSERT_EQ(junk.Rewind(), 0u);
  EXPECT_EQ(
      manager.HandleMessage(stickermsg::kAddImageSticker, 0, reinterpret_cast<uint64_t>(&junk), 1),
      16);
  EXPECT_EQ(manager.UsedSheets().Count(), 0);
}
