// One canvas row composed into paint cells rather than pixels, for the clone brush's source:
// the colour of the paper and the layers, their combined height as the amount, and their
// combined surface, metallic and wet values.
#include <algorithm>
#include <cmath>

#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintBlendSpans.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/CellRuns.h"
#include "engine/layers/detail/GroupSpans.h"
#include "engine/layers/detail/OpacityWeight.h"
#include "engine/layers/detail/RenderPaper.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/render/CKV3Renderer.h"

namespace {

// A view of the caller's three scratch rows, none of them owned: every array is indexed by canvas
// column minus first. A surface word holds the surface byte at bits 16-23 and the metallic byte at
// bits 0-7.
struct CellRow {
  int32_t first = 0;  // canvas column of index 0
  int32_t count = 0;
  int32_t row = 0;
  uint32_t* colour = nullptr;
  int32_t* height = nullptr;
  uint32_t* surface = nullptr;
};

// A paint-type layer's cells laid onto the rows: heights and surface words cell by cell, the
// colours through the blend spans a run at a time.
void LayCells(CLayer* layer, int32_t index, uint32_t o, uint32_t* target, const CellRow& r,
              const GammaTables* gamma) {
  PaintBlendPass pass;
  pass.gamma = gamma;
  const uint32_t mode = layer->GetBlendMode();
  (void)GetPaintBlendFunction(mode, 2, &pass);  // sets the pass's composite operation
  const uint32_t bump = layer->GetBumpBlend();
  // With x added per run, the dissolve seed follows the pixel's place on the canvas, width x row +
  // x, so it is the same wherever the requested span starts; the index term sets layers apart. The
  // sums wrap as unsigned.
  const uint32_t seed = static_cast<uint32_t>(layer->GetWidth()) * static_cast<uint32_t>(r.row) +
                        static_cast<uint32_t>(index) * 0x9E3779B9u;
  // Holds one run, so it relies on ForEachCellRun handing over no more than kPaintTileSide cells
  // at a time.
  uint32_t src[kPaintTileSide];
  ForEachCellRun(layer->Cells(), r.row, r.first, r.first + r.count - 1,
                 [&](int32_t x, const PaintCell* cells, int32_t n) {
                   if (!cells) return;
                   const int32_t first = x - r.first;
                   for (int32_t k = 0; k < n; ++k) {
                     const PaintCell& c = cells[k];
                     const int32_t i = first + k;
                     const uint32_t alpha = c.colour >> 24;
                     const uint32_t w = (alpha * o) >> 8;
                     r.height[i] = CombineHeight(r.height[i], int64_t{c.amount} * w, w, bump);
                     // Stretches alpha 0..255 to a 0..256 weight, so that a solid cell gets the
                     // full weight: 255 gives 65662 >> 8 = 256, 128 gives 128 and 0 gives 0.
                     const uint32_t a = (alpha * 257 + alpha / 2) >> 8;
                     const uint32_t word = r.surface[i];
                     const uint32_t surface = (word >> 16) & 255u;
                     // The wet bit is a flag and can't be interpolated: it is taken whole from the
                     // cell once a x o reaches 32768, about half cover, and otherwise stays as it
                     // was. At o = 256 that means an a of 128 or more.
                     const uint32_t wet =
                         a * o > 0x7FFF ? (c.surface & kPaintCellWet) : (surface & kPaintCellWet);
                     const uint32_t moved =
                         LerpChannel(surface & kPaintSurfaceMask, c.surface & kPaintSurfaceMask, a);
                     r.surface[i] = ((moved & kPaintSurfaceMask) | wet) << 16 |
                                    LerpChannel(word & 255u, c.metallic, a);
                   }
                   // Every cell's scaled colour goes to the span: one whose alpha scales to 0
                   // is left be by every blend, as skipping it would.
                   uint32_t shown = 0;
                   for (int32_t k = 0; k < n; ++k) {
                     src[k] = ScaleAlpha(cells[k].colour, o);
                     shown |= src[k];
                   }
                   if ((shown >> 24) == 0) return;
                   pass.dissolveSeed = seed + static_cast<uint32_t>(x);
                   PaintBlendSpan(mode, target + first, src, n, pass);
                 });
}

}  // namespace

// Clears the rows, lays the paper if asked, blends the layers in list order and packs the rows
// into cells only at the end. A layer that fails to page in therefore ends the call with outCells
// still blank, though the scratch rows may be part filled. Each buffer needs lastColumn -
// firstColumn + 1 entries.
gCStatus CKV3Renderer::RenderRowCells(CCanvas* canvas, int32_t row, PaintCell* outCells,
                                      int32_t firstColumn, int32_t lastColumn, uint32_t withPaper,
                                      int32_t skipLayer, uint32_t* colourRow, int32_t* heightRow,
                                      uint32_t* surfaceRow, int32_t band) {
  if (!canvas || !outCells || !colourRow || !heightRow || !surfaceRow || lastColumn < firstColumn)
    return kStatusBadParameter;
  CellRow r;
  r.first = firstColumn;
  r.count = lastColumn - firstColumn + 1;
  r.row = row;
  r.colour = colourRow;
  r.height = heightRow;
  r.surface = surfaceRow;
  std::fill_n(colourRow, r.count, 0u);
  std::fill_n(heightRow, r.count, 0);
  std::fill_n(surfaceRow, r.count, 0u);
  std::fill_n(outCells, r.count, PaintCell{});

  CLayerManager& layers = canvas->GetLayerManager();
  if (withPaper) {
    // Passing false takes the layers' own paper opacity rather than a full one. Only colour and
    // bare surface are used here: the grain adds no height.
    const RenderPaper paper(layers, canvas->GetWidth(), canvas->GetHeight(), false);
    // Bare paper is never wet.
    const uint32_t bare = paper.BareSurface() & ~(uint32_t{kPaintCellWet} << 16);
    for (int32_t i = 0; i < r.count; ++i) {
      colourRow[i] = paper.PixelAt(firstColumn + i, row);
      surfaceRow[i] = bare;
    }
  }

  const int32_t count = layers.GetLayerCount();
  CLayerBase* const* list = layers.GetLayerArray().Data();
  const GammaTables* gamma = &GetGammaTables();
  uint32_t* target = colourRow;
  float multiplier = 1.0f;
  for (int32_t index = 0; index < count; ++index) {
    CLayerBase* layer = list[index];
    if (!layer || index == skipLayer) continue;
    if (!layer->effectiveVisible || !(layer->effectiveOpacity != 0.0f)) continue;
    const int32_t type = layer->GetType();
    // In ascending order a group's end marker is met first, so it opens the span and the begin
    // marker closes it.
    if (type == kLayerGroupEnd) {
      if (CLayerBase* group = GroupOfEndMarker(layer, list, count))
        EnterGroupSpan(group, band, target, 0, r.count - 1, multiplier);
    } else if (IsGroupBeginMarker(type)) {
      LeaveGroupSpan(layer, index, band, target, 0, r.count - 1, row, firstColumn, multiplier,
                     gamma, false);
    } else if (IsPaintTypeLayer(type)) {
      const gCStatus status = layer->PageIn();
      if (status != kStatusOk) return status;
      const uint32_t o = OpacityWeight(layer->GetOpacity(), multiplier);
      if (o != 0) LayCells(static_cast<CLayer*>(layer), index, o, target, r, gamma);
    }
  }

  for (int32_t i = 0; i < r.count; ++i) {
    PaintCell& cell = outCells[i];
    cell.colour = colourRow[i];
    // Heights carry eight fraction bits from amount x weight: 255000 becomes 996. Anything below 0
    // or above 65535 is held to the range instead of wrapping in the cast.
    cell.amount = static_cast<uint16_t>(std::clamp(heightRow[i] >> 8, 0, 65535));
    cell.surface = static_cast<uint8_t>(surfaceRow[i] >> 16);
    cell.metallic = static_cast<uint8_t>(surfaceRow[i]);
  }
  return kStatusOk;
}
