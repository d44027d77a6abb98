/*
 * Draws the flat fills, tiled thumbnails and stroke previews of the paper panes into images the
 * caller supplies.
 */
#include "ui/floating/paper/PaperPreview.h"

#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/proxy/CProxyCanvas.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "ui/floating/paper/PaperIds.h"

void FillImage(CImage* image, uint32_t colour) {
  if (image == nullptr || image->GetPixels() == nullptr) return;
  // The stride is in bytes and can be more than the width needs. A stride of 48 gives 12 pixels a
  // row, so x = 1, y = 2 is index 25.
  const int64_t stride = image->GetStride() / 4;
  auto* pixels = reinterpret_cast<uint32_t*>(image->GetPixels());
  for (int32_t y = 0; y < image->GetHeight(); ++y)
    for (int32_t x = 0; x < image->GetWidth(); ++x) pixels[y * stride + x] = colour;
}

void FillTiledThumbnail(CImage* thumbnail, CImageBase* source) {
  if (thumbnail == nullptr) return;
  FillImage(thumbnail, paper_ids::kWhite);
  if (source == nullptr || source->GetWidth() <= 0 || source->GetHeight() <= 0) return;
  // A tiling that fails part way may have drawn some tiles, so the white is laid again.
  if (TileImage(thumbnail, source, 0) != kStatusOk) FillImage(thumbnail, paper_ids::kWhite);
}

void PaintPaperPreview(CProxyCanvas* canvas, PaperSettings* paper, FPoint start, CImage* out) {
  if (canvas == nullptr || paper == nullptr || out == nullptr) return;
  (void)canvas->LayerManagerCall(paper, 1);
  if (auto* layer = dynamic_cast<CLayer*>(canvas->GetCurrentLayer()))
    (void)layer->SetPaperSettings(paper);
  const uint32_t colour = paper_ids::kStrokeColour;
  (void)canvas->CopyImage(&start, out, &colour);
}
