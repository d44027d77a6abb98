/*
 * Renders one built scene under several lighting, paper and canvas-image settings and compares
 * each result with a stored picture. Each case builds its own canvas and renderer, so no setting
 * carries over to the next. The scene goes in first, then the lights and light map, and then the
 * tiles are rendered.
 */
#include <gtest/gtest.h>

#include <string>

#include "RenderPaintings.h"
#include "RenderTestSupport.h"
#include "support/GoldenImage.h"

namespace {

std::string RenderGolden(const std::string& name) {
  return std::string(testpaths::kGoldenDir) + "/render_" + name + ".png";
}

// A tiled canvas texture of our own: soft diagonal bands.
CImage CanvasTexture() {
  CImage image(24, 18);
  CImNav nav(&image);
  // Each channel stays within its byte, with highest values of 244, 224 and 214, so the shifted
  // parts can be joined by OR without spilling into one another.
  for (int32_t y = 0; y < 18; ++y)
    for (int32_t x = 0; x < 24; ++x)
      nav.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(200 + (x + y) % 12 * 4) << 16 |
                      static_cast<uint32_t>(180 + (x * 2) % 24 * 2) << 8 |
                      static_cast<uint32_t>(150 + y % 9 * 8);
  return image;
}

// The slider matters only with canvasImage set, since the scene builder ignores it otherwise.
struct GoldenCase {
  const char* name;
  int32_t width, height;
  uint32_t lighting;
  float paperOpacity;
  bool canvasImage;
  float slider;
};

// The paintings as the user sees them, rendered in bands by three workers.
TEST(RenderGoldens, PaintingsMatchTheirReviewedPictures) {
  ScopedWorkers workers(1, 3);
  const CImage texture = CanvasTexture();
  const GoldenCase cases[] = {
      {"lit", 96, 72, 1, 1.0f, false, 0.5f},
      {"flat", 96, 72, 0, 1.0f, false, 0.5f},
      {"paper0_checkerboard", 96, 72, 0, 0.0f, false, 0.5f},
      {"canvas_image_scale1", 96, 72, 0, 1.0f, true, 0.5f},
      {"canvas_image_reduced", 96, 72, 0, 1.0f, true, 0.0f},
      {"canvas_image_bilinear", 96, 72, 1, 1.0f, true, 0.4f},
      {"demo", 320, 240, 1, 1.0f, false, 0.5f},
  };
  for (const GoldenCase& c : cases) {
    CCanvas canvas;
    CImage8 grain, lightMap;
    renderpaintings::Options options;
    options.paperOpacity = c.paperOpacity;
    options.canvasImage = c.canvasImage ? &texture : nullptr;
    options.canvasImageSlider = c.slider;
    ASSERT_EQ(renderpaintings::MakeScene(canvas, c.width, c.height, grain, options), kStatusOk);
    CKV3Renderer renderer;
    ASSERT_EQ(renderer.InstallDefaultLights(), kStatusOk);
    renderpaintings::MakeLightMap(lightMap);
    renderer.SetLightMap(&lightMap);
    renderer.SetLighting(c.lighting);
    CImage image;
    ASSERT_EQ(renderer.RenderTiles(&image, &canvas, 1, 0, -1, nullptr, 0), kStatusOk) << c.name;
    // A mismatch marks just this case and the loop goes on, whereas a failed setup step above ends
    // the whole test.
    EXPECT_TRUE(golden::MatchesGolden(image, RenderGolden(c.name))) << c.name;
  }
}

}  // namespace
