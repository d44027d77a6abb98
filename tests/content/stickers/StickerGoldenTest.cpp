// Sticker pictures compared with reviewed goldens: a lit sticker with relief, shine, metal and
// glints under a light map; the same recoloured and mirrored; a sheet's preview and a fitted
// thumbnail. Each is laid over checks so that its transparency shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "StickerTestSupport.h"
#include "content/stickers/detail/StickerDrawing.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "support/GoldenImage.h"

namespace sticktest {
namespace {

std::string GoldenPath(const char* name) {
  return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
}

// The renderer's standard lights with a light map of our own: bright toward the upper left,
// dark toward the lower right, as a sky over a floor.
struct GoldenLights {
  GoldenLights()
      : map(Paint8(64, 64, [](int32_t x, int32_t y) { return 255 - (x + y) * 255 / 126; })) {
    EXPECT_EQ(renderer.InstallDefaultLights(), 0u);
    renderer.SetLightMap(map.get());
    SetStickerRenderer(&renderer);
  }
  ~GoldenLights() {
    SetStickerRenderer(nullptr);
    renderer.SetLightMap(nullptr);
  }
  std::unique_ptr<CImage8> map;
  CKV3Renderer renderer;
};

// The image laid over grey checks of 8 pixels.
std::unique_ptr<CImage> OverChecks(CImageBase* image) {
  auto out = std::make_unique<CImage>(image->GetWidth(), image->GetHeight());
  CImNav to(out.get());
  CImNav from(image);
  for (int32_t y = 0; y < to.GetHeight(); ++y)
    for (int32_t x = 0; x < to.GetWidth(); ++x) {
      const uint32_t check = ((x / 8 + y / 8) & 1) ? 0xFFB0B0B0u : 0xFF707070u;
      to.Row(y)[x] = stickerdraw::Over(check, from.Row(y)[x]);
    }
  return out;
}

// A gold coin with a dome of relief and full shine, the metal full on its left half, and a
// blue badge with an arrow over it pointing right, so a mirror shows.
void MakeCoin(CStickerSheet& sheet) {
  EXPECT_EQ(sheet.SetStickerImage(0, 4, Disc(72, 0xD8A838)), 0u);
  EXPECT_EQ(sheet.SetStickerImage(0, 5, Dome(72)), 0u);
  const auto inside = [](int32_t x, int32_t y) {
    return (x - 35.5) * (x - 35.5) + (y - 35.5) * (y - 35.5) < 35.0 * 35.0;
  };
  EXPECT_EQ(sheet.SetStickerImage(
                0, 6, Paint8(72, 72, [&](int32_t x, int32_t y) { return inside(x, y) ? 255 : 0; })),
            0u);
  EXPECT_EQ(sheet.SetStickerImage(0, 7,
                                  Paint8(72, 72,
                                         [&](int32_t x, int32_t y) {
                                           return inside(x, y) ? (x < 36 ? 255 : 120) : 0;
                                         })),
            0u);
  EXPECT_EQ(sheet.SetStickerImage(0, 0,
                                  Paint(72, 72,
                                        [](int32_t x, int32_t y) {
                                          const int32_t dy = y < 36 ? 36 - y : y - 35;
                                          const bool arrow =
                                              x >= 22 && x < 50 && dy <= (x < 40 ? 4 : 50 - x);
                                          return arrow ? 0xFF2040C0u : 0u;
                                        })),
            0u);
  EXPECT_EQ(sheet.SetStickerImage(0, 1,
                                  Paint8(72, 72,
                                         [](int32_t x, int32_t y) {
                                           const int32_t dy = y < 36 ? 36 - y : y - 35;
                                           return x >= 22 && x < 50 && dy <= (x < 40 ? 4 : 50 - x)
                                                      ? 200
                                                      : 0;
                                         })),
            0u);
  sheet.SetStickerSize({72, 72});
  sheet.SetSheetSize({72, 72});
  sheet.GetSticker(0)->SetSheetPosition({0.5f, 0.5f});
}

// The coin a little turned and shrunk, its shadow as placed stickers start.
void PlaceCoin(PlacedSticker& placed, CStickerSheet& sheet) {
  placed.sheet = &sheet;
  placed.position = {48.0f, 46.0f};
  placed.rotation = 0.05f;
  placed.scale = 0.9f;
}

TEST(StickerGolden, LitStickerWithReliefShineMetalAndGlints) {
  GoldenLights lights;
  CStickerSheet sheet;
  MakeCoin(sheet);
  PlacedSticker placed;
  PlaceCoin(placed, sheet);
  ASSERT_EQ(DrawStickerImage(&placed, 0), 0u);
  ASSERT_NE(placed.image, nullptr);
  EXPECT_TRUE(golden::MatchesGolden(*OverChecks(placed.image), GoldenPath("sticker_lit")));
}

TEST(StickerGolden, RecolouredAndMirrored) {
  GoldenLights lights;
  CStickerSheet sheet;
  MakeCoin(sheet);
  PlacedSticker placed;
  PlaceCoin(placed, sheet);
  placed.hueShift = 0.45f;
  placed.saturationShift = -0.2f;
  placed.lightnessShift = 0.05f;
  placed.mirrorH = 1;
  placed.opacity = 0.85f;
  placed.shadowColour = 0xC0301000u;
  placed.shadowOffset = {5, 6};
  ASSERT_EQ(DrawStickerImage(&placed, 0), 0u);
  ASSERT_NE(placed.image, nullptr);
  EXPECT_TRUE(golden::MatchesGolden(*OverChecks(placed.image), GoldenPath("sticker_recoloured")));
}

TEST(StickerGolden, SheetImageAndFittedThumbnail) {
  GoldenLights lights;
  CStickerSheet sheet;
  const uint32_t colours[] = {0xC03030, 0x30A040, 0x3050C0, 0xD0B020, 0x9040B0, 0x20A0A0};
  for (int32_t i = 0; i < 6; ++i) {
    const int32_t side = 90 + 16 * (i % 3);
    ASSERT_EQ(sheet.SetStickerImage(i, 4, Disc(side, colours[i])), 0u);
    ASSERT_EQ(sheet.SetStickerImage(i, 5, Dome(side)), 0u);
  }
  sheet.SetGrid({3, 2});
  sheet.SetSheetSize({600, 280});
  sheet.SetStickerSize({122, 122});
  for (int32_t i = 0; i < 6; ++i)
    sheet.GetSticker(i)->SetSheetPosition(
        {(static_cast<float>(i % 3) + 0.5f) / 3.0f, (static_cast<float>(i / 3) + 0.5f) / 2.0f});
  ASSERT_EQ(sheet.BuildSheetImage(), 0u);
  ASSERT_NE(sheet.GetSheetImage(), nullptr);
  EXPECT_EQ(sheet.GetSheetImage()->GetWidth(), 400);
  EXPECT_TRUE(golden::MatchesGolden(*OverChecks(sheet.GetSheetImage()), GoldenPath("sheet_image")));
  CImage thumbnail(48, 32);
  ASSERT_EQ(sheet.DrawThumbnail(&thumbnail, 4, true), 0u);
  EXPECT_TRUE(golden::MatchesGolden(*OverChecks(&thumbnail), GoldenPath("sheet_thumbnail")));
}

}  // namespace
}  // namespace sticktest
