#pragma once
// Paintings built in code for the renderer's pictures: thick strokes of wet paint over a
// grained paper, a multiply layer, an isolated and a pass-through group at half opacity, and
// shiny metallic paint that sparkles. Used by the golden renders and the identity writer, so
// everything here is integer or exactly rounded, the same in both builds.
#include <cmath>
#include <cstdint>

#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace renderpaintings {

// A round dab of paint: full colour inside, its alpha and amount falling off over the last
// quarter of the radius, so thick paint has a rounded edge for the lighting.
inline void Dab(CLayer* layer, int32_t cx, int32_t cy, int32_t r, uint32_t colour, uint16_t amount,
                uint8_t surface, uint8_t metallic) {
  const IRect box{cx - r, cy - r, cx + r + 1, cy + r + 1};
  CPaintCellNav nav(&layer->Cells(), &box);
  const IRect at = nav.GetRect();
  for (int32_t y = at.top; y < at.bottom; ++y)
    for (int32_t x = at.left; x < at.right; ++x) {
      const int32_t d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 > r * r) continue;
      // Fall-off in 1/256: 256 inside three quarters of the radius, to 0 at the edge.
      const int32_t inner = r * 3 / 4;
      int32_t k = 256;
      if (d2 > inner * inner) {
        const int32_t d = static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(d2))));
        k = std::max(0, (r - d) * 256 / std::max(r - inner, 1));
      }
      nav.MoveTo(x - at.left, y - at.top);
      PaintCell* c = nav.Step(true);
      if (!c) continue;
      const uint32_t a = ((colour >> 24) * static_cast<uint32_t>(k)) >> 8;
      if (a < (c->colour >> 24)) continue;
      *c = {(colour & 0x00FFFFFFu) | a << 24,
            static_cast<uint16_t>((uint32_t{amount} * static_cast<uint32_t>(k)) >> 8), surface,
            metallic};
    }
}

// A stroke of dabs along a quadratic curve from p0 through the pull of p1 to p2.
inline void Stroke(CLayer* layer, IPoint p0, IPoint p1, IPoint p2, int32_t r, uint32_t colour,
                   uint16_t amount, uint8_t surface = 150, uint8_t metallic = 0) {
  const int32_t steps = 48;
  for (int32_t i = 0; i <= steps; ++i) {
    const int32_t a = steps - i, b = i;
    const int32_t x = (a * a * p0.x + 2 * a * b * p1.x + b * b * p2.x) / (steps * steps);
    const int32_t y = (a * a * p0.y + 2 * a * b * p1.y + b * b * p2.y) / (steps * steps);
    Dab(layer, x, y, r, colour, amount, surface, metallic);
  }
}

// A soft ridged grain and a light map of a bright window over a dark floor, both our own.
inline void MakeGrain(CImage8& grain) {
  (void)grain.Resize(32, 32);
  CImNav8 g(&grain);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x)
      g.Row(y)[x] = static_cast<uint8_t>(128 + ((x * 7 + y * 3) % 32) * 3 - ((x * y) % 17) * 2);
}

inline void MakeLightMap(CImage8& map) {
  (void)map.Resize(64, 64);
  CImNav8 m(&map);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const int32_t d2 = (x - 24) * (x - 24) + (y - 20) * (y - 20);
      m.Row(y)[x] = static_cast<uint8_t>(std::max(40, 250 - d2 / 6));
    }
}

struct Options {
  float paperOpacity = 1.0f;
  const CImage* canvasImage = nullptr;
  float canvasImageSlider = 0.5f;
};

// The scene on a canvas already set up: layer list
// 0 paper-coloured ground, 1 end, 2-3 isolated screen group members, 4 begin (0.5),
// 5 multiply layer, 6 end, 7 pass-through member, 8 begin (pass-through, 0.5), 9 metallic.
inline void BuildScene(CCanvas& canvas, CImage8& grain, const Options& options) {
  CLayerManager& m = canvas.GetLayerManager();
  const int32_t types[] = {kLayerGroupEnd,  kLayerPaint,     kLayerPaint,
                           kLayerGroupOpen, kLayerPaint,     kLayerGroupEnd,
                           kLayerPaint,     kLayerGroupOpen, kLayerPaint};
  for (int32_t i = 0; i < 9; ++i) (void)m.InsertLayer(i + 1, types[i]);
  m.UpdateGroups();
  PaperSettings paper;
  (void)m.AccessPaperSettings(&paper, 0);
  paper.colour = 0xFFF2EAD8u;
  paper.opacity = static_cast<uint32_t>(std::lround(options.paperOpacity * 255.0f));
  paper.depth = 0.7f;
  paper.shine = 0.3f;
  MakeGrain(grain);
  paper.grainImage = &grain;
  (void)m.AccessPaperSettings(&paper, 1);
  if (options.canvasImage) {
    CanvasImageRecord record;
    record.image = const_cast<CImage*>(options.canvasImage);
    record.scaleSlider = options.canvasImageSlider;
    record.opacity = 0.8f;
    record.offsetX = 3.0f;
    (void)m.AccessCanvasImage(&record, 1, 1);
  }
  const int32_t w = canvas.GetWidth(), h = canvas.GetHeight();
  auto layer = [&](int32_t i) { return dynamic_cast<CLayer*>(m.GetLayer(i)); };
  Stroke(layer(0), {w / 10, h * 8 / 10}, {w / 2, h / 3}, {w * 9 / 10, h * 7 / 10}, h / 9,
         0xFF2E5E8Cu, 2600);
  Stroke(layer(2), {w / 8, h / 6}, {w / 3, h * 9 / 10}, {w * 6 / 10, h / 5}, h / 12, 0xE0D04020u,
         4000, 180);
  Stroke(layer(3), {w / 4, h / 2}, {w / 2, h / 8}, {w * 3 / 4, h / 2}, h / 14, 0xC0F0C020u, 1800);
  m.GetLayer(4)->SetOpacity(0.5f);
  m.GetLayer(4)->SetBlendMode(kLayerBlendScreen);
  Stroke(layer(5), {w / 2, h / 10}, {w * 9 / 10, h / 2}, {w / 2, h * 9 / 10}, h / 8, 0xFF70A0E0u,
         1200);
  layer(5)->SetBlendMode(kLayerBlendMultiply);
  Stroke(layer(7), {w / 10, h / 3}, {w / 2, h}, {w * 9 / 10, h / 4}, h / 16, 0xFF30A050u, 3000,
         200);
  m.GetLayer(8)->SetOpacity(0.5f);
  Stroke(layer(9), {w * 2 / 10, h * 6 / 10}, {w / 2, h * 4 / 10}, {w * 8 / 10, h * 6 / 10}, h / 15,
         0xFFC8A040u, 5000, 254, 255);
  layer(9)->SetBumpBlend(kLayerBumpAdd);
  m.UpdateGroups();
}

// A canvas of the size with the scene, ready to render.
inline gCStatus MakeScene(CCanvas& canvas, int32_t w, int32_t h, CImage8& grain,
                          const Options& options) {
  gCStatus status = canvas.Init();
  if (status != kStatusOk) return status;
  CProjectInfo painting;
  painting.width = static_cast<uint32_t>(w);
  painting.height = static_cast<uint32_t>(h);
  if ((status = canvas.SetUp(&painting)) != kStatusOk) return status;
  BuildScene(canvas, grain, options);
  return kStatusOk;
}

}  // namespace renderpaintings
