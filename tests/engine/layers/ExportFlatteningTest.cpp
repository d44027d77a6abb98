#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "RenderPaintings.h"
#include "RenderTestSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImNav.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "support/ScopedEnvironment.h"

namespace {

// Pixels of two images of one size that differ.
size_t DifferingPixels(const CImage& a, const CImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return SIZE_MAX;
  CImNav na(const_cast<CImage*>(&a)), nb(const_cast<CImage*>(&b));
  size_t n = 0;
  for (int32_t y = 0; y < a.GetHeight(); ++y)
    for (int32_t x = 0; x < a.GetWidth(); ++x) n += na.Row(y)[x] != nb.Row(y)[x] ? 1 : 0;
  return n;
}

// The painting exported as PNG is, pixel for pixel, the painting flattened by the renderer it
// was shown with: paint and grained paper under the canvas lighting, with and without the
// light map that gives the lighting its curvature.
TEST(ExportFlattening, APngEqualsThePaintingFlattenedWithTheSameLighting) {
  InstallImageCodecs();
  if (EncoderTypes().Count() == 0) {
    ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
  }
  ScopedWorkers workers(1, 3);
  ScopedTempFolder folder;
  CImage flattenedBy[2];  // with the map, without
  for (const bool withMap : {true, false}) {
    SCOPED_TRACE(withMap ? "with the light map" : "without a light map");
    CCanvas canvas;
    CImage8 grain, lightMap;
    ASSERT_EQ(renderpaintings::MakeScene(canvas, 96, 72, grain, {}), kStatusOk);
    CKV3Renderer renderer;
    ASSERT_EQ(renderer.InstallDefaultLights(), kStatusOk);
    renderpaintings::MakeLightMap(lightMap);
    if (withMap) renderer.SetLightMap(&lightMap);
    SetCanvasRenderer(&renderer);
    // The screen's render, which an export over opaque paper writes as it stands.
    ASSERT_EQ(canvas.RenderAll(kRenderAllLayers, 0, 1), kStatusOk);

    gCString text;
    ASSERT_EQ(text.AssignUtf8((folder.Path() + "/picture.png").c_str()), kStatusOk);
    const gCFRef file(text);
    const gCStatus exported = canvas.ExportImage(file, FileTypeFromExtension(gCString(u"png")));
    SetCanvasRenderer(nullptr);
    ASSERT_EQ(exported, kStatusOk);
    CImage png;
    ASSERT_EQ(LoadImageFromFile(file, &png), kStatusOk);

    CImage& flattened = flattenedBy[withMap ? 0 : 1];
    ASSERT_EQ(renderer.RenderTiles(&flattened, &canvas, 1, 0, kRenderAllLayers, nullptr, 0),
              kStatusOk);
    ASSERT_EQ(png.GetWidth(), 96);
    ASSERT_EQ(png.GetHeight(), 72);
    EXPECT_EQ(DifferingPixels(png, flattened), 0u);
    // Paint and paper both stand in the picture: the corner is paper, the middle painted.
    CImNav nav(&flattened);
    EXPECT_EQ(nav.Row(0)[0] >> 24, 0xFFu);
    EXPECT_NE(nav.Row(0)[0], nav.Row(36)[48]);
    // The light map is part of the picture: a reader that lacks it flattens otherwise.
    if (!withMap) {
      EXPECT_GT(DifferingPixels(flattened, flattenedBy[0]), 96u * 72u / 2);
    }
  }
}

}  // namespace
