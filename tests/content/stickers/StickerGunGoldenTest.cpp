// Sprayed strokes looked at by eye: a wavy stroke of the library's discs in sticker mode with
// the default spread, turn and shadow, and the same stroke stamped into paint over a painted
// band, both laid over paper.
#include <cmath>
#include <memory>
#include <string>

#include "StickerGunTestSupport.h"
#include "support/GoldenImage.h"

using namespace spraytest;

namespace spraygolden {

std::string SprayGoldenPath(const char* name) {
  return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
}

// The layer's cells laid over a flat paper colour, 8 bits a channel.
CImage* SprayOnPaper(CLayer& layer, uint32_t paper) {
  auto* image = new CImage(layer.GetWidth(), layer.GetHeight());
  CImNav nav(image);
  CPaintCellMap& map = layer.Cells();
  for (int32_t y = 0; y < layer.GetHeight(); ++y)
    for (int32_t x = 0; x < layer.GetWidth(); ++x) {
      auto* tile = map.GetTile(map.TileIndexOf(x, y), 1);
      const uint32_t c = tile ? tile->cells[(y & 127) * 128 + (x & 127)].colour : 0;
      const uint32_t a = c >> 24;
      uint32_t out = 0xFF000000u;
      for (int s = 0; s < 24; s += 8) {
        const uint32_t v = ((c >> s & 0xFF) * a + (paper >> s & 0xFF) * (255 - a) + 127) / 255;
        out |= v << s;
      }
      nav.Row(y)[x] = out;
    }
  return image;
}

std::vector<PenState> Wave() {
  std::vector<PenState> path;
  for (int32_t i = 0; i <= 60; ++i) {
    const float t = static_cast<float>(i) / 60.0f;
    path.push_back(
        SprayPen(20.0f + 200.0f * t, 60.0f + 30.0f * std::sin(t * 6.2831853f), 0.5f + 0.5f * t));
  }
  return path;
}

}  // namespace spraygolden

using namespace spraygolden;

TEST(StickerGunGolden, AStrokeInStickerModeAndInPaintMode) {
  for (int mode = 0; mode < 2; ++mode) {
    SprayPainting p(240, 120);
    SprayClock clock;
    p.toolHost.colour.SetRGB(0.2f, 0.45f, 0.9f);
    CStickerGun tool;
    PrepareSpray(p, tool);
    tool.SetSize(1.0f);
    tool.SetVariantValue(0.5f, kTargetScale, kSourceConstant);  // half size, the rest by pressure
    ASSERT_EQ(tool.SetProperty(kPropSprayPaintMode, static_cast<float>(mode)), kStatusOk);
    if (mode == 0) {
      p.MakeStickerLayer();
    } else {
      // A band of half-covered green paint for the stamps to blend over.
      CPaintCellMap& map = p.Current()->Cells();
      for (int32_t y = 50; y < 70; ++y)
        for (int32_t x = 0; x < 240; ++x) {
          auto* tile = map.GetTile(map.TileIndexOf(x, y), 0);
          ASSERT_NE(tile, nullptr);
          tile->cells[(y & 127) * 128 + (x & 127)].colour = 0x8040A040u;
        }
    }
    ASSERT_EQ(p.Stroke(tool, Wave(), clock), kStatusOk);
    std::unique_ptr<CImage> picture(SprayOnPaper(*p.Current(), 0xFFF2ECDCu));
    EXPECT_TRUE(golden::MatchesGolden(
        *picture,
        SprayGoldenPath(mode == 0 ? "sticker_spray_sticker_mode" : "sticker_spray_paint_mode")));
  }
}
