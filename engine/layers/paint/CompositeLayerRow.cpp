/*
 * Draws one row of a paint layer straight onto display pixels. The cell navigator hands out
 * stretches of adjacent cells, each colour is scaled by the layer's weight, and the blend function
 * chosen for the layer's mode writes the result back over the pixel it read. Rows that cannot draw
 * return before the navigator is built.
 */
#include "engine/layers/paint/CompositeLayerRow.h"

#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/detail/OpacityWeight.h"
#include "engine/layers/paint/CLayer.h"

void CompositeLayerRow(CLayerBase* layer, int32_t layerIndex, int32_t row, int32_t count,
                       uint32_t* out, float factor, const GammaTables* gamma) {
  if (!layer || !out || !IsPaintTypeLayer(layer->GetType())) return;
  const uint32_t op = OpacityWeight(layer->GetOpacity(), factor);
  if (op == 0 || !layer->GetVisible()) return;
  CLayer* paint = static_cast<CLayer*>(layer);
  CPaintCellMap& map = paint->Cells();
  const IRect bounds = map.GetBounds();
  const int32_t w = bounds.right - bounds.left;
  const int32_t h = bounds.bottom - bounds.top;
  // Unsigned, so large products wrap harmlessly. CLayer::Composite builds the same seed for its
  // rows: width 100, row 2, column 5 of layer 0 gives 205 in both.
  const uint32_t seed0 = static_cast<uint32_t>(layer->GetWidth()) * static_cast<uint32_t>(row) +
                         static_cast<uint32_t>(layerIndex) * 0x9E3779B9u;
  if (!layer->effectiveVisible || !(layer->effectiveOpacity != 0.0f)) return;
  if (row < 0 || row >= h || count <= 0) return;
  if (count > w) count = w;
  PaintBlendPass pass;
  pass.gamma = gamma;
  const PaintBlendFunction blend = GetPaintBlendFunction(layer->GetBlendMode(), 2, &pass);
  const bool dissolve = layer->GetBlendMode() == kLayerBlendDissolve;
  const IRect line{bounds.left, bounds.top + row, bounds.left + count, bounds.top + row + 1};
  CPaintCellNav nav(&map, &line);
  for (int32_t x = 0, n = 0; x < count; x += n) {
    const PaintCell* run = nav.Span(x, 0, &n, false);
    if (n <= 0) break;
    // A missing tile still sets n, so the loop steps over it.
    if (!run) continue;
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t src = ScaleAlpha(run[i].colour, op);
      if ((src >> 24) == 0) continue;
      if (dissolve) pass.dissolveSeed = seed0 + static_cast<uint32_t>(x + i);
      blend(&out[x + i], &out[x + i], &src, &pass);
    }
  }
}
