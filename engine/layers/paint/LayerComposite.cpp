// Merging a run of layers into the cells of one paint layer: the colours go through each
// layer's blend mode against the real backdrop, and amount, surface, wet flag and metallic go
// along, so that merged paint keeps its relief.
#include <algorithm>
#include <cstring>

#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/detail/OpacityWeight.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/paint/CompositeLayerRow.h"
#include "framework/image/CImNav.h"
#include "framework/shell/gCProgress.h"

namespace {

constexpr uint32_t kDissolveStep = 0x9E3779B9u;

// Holds the layers of a merge resident for the whole call: a paged layer is paged in once, not
// for every row, and one that cannot be paged in stops the merge before anything is written.
class ResidentLayers {
 public:
  ResidentLayers() = default;
  ResidentLayers(const ResidentLayers&) = delete;
  ResidentLayers& operator=(const ResidentLayers&) = delete;
  ~ResidentLayers() {
    for (CPaintCellMap* map : held_) map->ReleaseResident();
  }

  gCStatus Reserve(int32_t count) { return held_.Reserve(count); }
  // At most the reserved count.
  gCStatus Hold(CPaintCellMap& map) {
    if (held_.Count() >= held_.Capacity()) return kStatusNoMemory;
    // Every hold is released, the failed one too.
    (void)held_.Add(&map);  // room is reserved
    return map.HoldResident();
  }

 private:
  gCArray<CPaintCellMap*> held_;
};

// The pixel function's result against the backdrop (the run row over the row below the run),
// laid over the run row.
inline void LayOnRunRow(PaintBlendFunction blend, const PaintBlendPass& pass, uint32_t below,
                        uint32_t& run, uint32_t source) {
  uint32_t backdrop, blended;
  CompositeOver(&backdrop, &below, &run, &pass);
  blend(&blended, &backdrop, &source, &pass);
  CompositeOver(&run, &run, &blended, &pass);
}

// The working rows of one row of the target and where the layers composite into.
struct MergeRow {
  int32_t y = 0;
  int32_t width = 0;                // the target's
  uint32_t* below = nullptr;        // what the layers below the run composite into
  uint32_t* run = nullptr;          // what the run accumulates into
  const uint32_t* empty = nullptr;  // all clear
  int32_t isolated = 0;             // isolated groups of the run the row is inside
  PaintCell* cells = nullptr;
  float multiplier = 1.0f;
  const GammaTables* gamma = nullptr;

  // The members of an isolated group blend with the group's own paint alone.
  const uint32_t* Below() const { return isolated > 0 ? empty : below; }
};

// A paint-type layer of the run: its colours into the run row, its amounts, surface, wet flag
// and metallic into the cell row.
void MergePaintLayerRow(CLayer* layer, uint32_t seed, MergeRow& row) {
  const uint32_t o = OpacityWeight(layer->GetOpacity(), row.multiplier);
  if (o == 0 || !layer->GetVisible()) return;
  CPaintCellMap& map = layer->Cells();
  const IRect bounds = map.GetBounds();
  if (row.y >= bounds.bottom - bounds.top) return;
  const int32_t count = std::min(row.width, bounds.right - bounds.left);
  if (count <= 0) return;
  PaintBlendPass pass;
  pass.gamma = row.gamma;
  const PaintBlendFunction blend = GetPaintBlendFunction(layer->GetBlendMode(), 0, &pass);
  const bool dissolve = layer->GetBlendMode() == kLayerBlendDissolve;
  const PaintBumpFunction bump = GetPaintBumpFunction(layer->GetBumpBlend());
  const IRect line{bounds.left, bounds.top + row.y, bounds.left + count, bounds.top + row.y + 1};
  CPaintCellNav nav(&map, &line);
  for (int32_t x = 0, n = 0; x < count; x += n) {
    const PaintCell* span = nav.Span(x, 0, &n, false);
    if (n <= 0) break;
    if (!span) continue;
    for (int32_t i = 0; i < n; ++i) {
      const PaintCell& c = span[i];
      const int32_t at = x + i;
      const uint32_t source = ScaleAlpha(c.colour, o);
      if ((source >> 24) != 0) {
        if (dissolve) pass.dissolveSeed = seed + static_cast<uint32_t>(at);
        LayOnRunRow(blend, pass, row.Below()[at], row.run[at], source);
      }
      PaintCell& d = row.cells[at];
      const uint32_t a = std::min<uint32_t>(((c.colour >> 24) * o) >> 8, 255);
      const uint32_t w = (a * 257 + (a >> 1)) >> 8;
      // The wet flag goes with paint that covers more than half.
      const uint32_t wet =
          w * o >= 32768 ? (c.surface & kPaintCellWet) : (d.surface & kPaintCellWet);
      d.amount = static_cast<uint16_t>(bump(
          d.amount, static_cast<int32_t>((uint32_t{c.amount} * w) >> 8), static_cast<uint8_t>(a)));
      const uint32_t surface =
          LerpChannel(d.surface & kPaintSurfaceMask, c.surface & kPaintSurfaceMask, w);
      d.surface = static_cast<uint8_t>((surface & kPaintSurfaceMask) | wet);
      d.metallic = static_cast<uint8_t>(LerpChannel(d.metallic, c.metallic, w));
    }
  }
}

// The begin marker an end marker names, when it is one.
CLayerBase* GroupOfEnd(const CLayerBase* end, const gCArray<CLayerBase*>& list) {
  CLayerBase* group = list.GetAtChecked(end->groupBeginIndex);
  return group && IsGroupBeginMarker(group->GetType()) ? group : nullptr;
}

// Entering a group of the run (its end marker). A pass-through group scales what follows; any
// other collects its members in its own row, when that row spans the target.
void EnterRunGroup(CLayerBase* end, const gCArray<CLayerBase*>& list, MergeRow& row) {
  CLayerBase* group = GroupOfEnd(end, list);
  if (!group) return;
  group->SetBandMultiplier(row.multiplier, 0);
  if (group->GetBlendMode() == kLayerBlendPassThrough) {
    row.multiplier = group->GetVisible() ? row.multiplier * group->GetOpacity() : 0.0f;
    return;
  }
  uint32_t* own = group->GetBandRow(0);
  group->SetBandBuffer(row.run, 0);
  // Without a row of its own the members go straight into the run row.
  if (!own || group->GetBandRowLength(0) < row.width) return;
  std::fill(own, own + row.width, 0u);
  row.run = own;
  // The members at their own opacity: the groups around weigh the row once, when it is laid.
  row.multiplier = 1.0f;
  ++row.isolated;
}

// Leaving a group of the run (its begin marker): its row, with the group's opacity and mode,
// onto the row it was entered from.
void LeaveRunGroup(CLayerBase* group, int32_t index, MergeRow& row) {
  if (group->GetBlendMode() == kLayerBlendPassThrough) {
    row.multiplier = group->GetBandMultiplier(0);
    return;
  }
  uint32_t* own = group->GetBandRow(0);
  uint32_t* saved = group->GetBandBuffer(0);
  // Only a group entered within the run has its row in use.
  if (!own || !saved || row.run != own) return;
  row.run = saved;
  row.multiplier = group->GetBandMultiplier(0);
  --row.isolated;
  const uint32_t o = OpacityWeight(group->GetOpacity(), row.multiplier);
  if (o == 0 || !group->GetVisible()) return;
  PaintBlendPass pass;
  pass.gamma = row.gamma;
  // Replace, as for a layer: an over here would lay the backdrop into the result, and the run
  // row (and the layers below) would count twice where they are partly transparent.
  const PaintBlendFunction blend = GetPaintBlendFunction(group->GetBlendMode(), 0, &pass);
  const bool dissolve = group->GetBlendMode() == kLayerBlendDissolve;
  const uint32_t seed = static_cast<uint32_t>(group->GetWidth()) * static_cast<uint32_t>(row.y) +
                        static_cast<uint32_t>(index) * kDissolveStep;
  for (int32_t x = 0; x < row.width; ++x) {
    const uint32_t source = ScaleAlpha(own[x], o);
    if ((source >> 24) == 0) continue;
    if (dissolve) pass.dissolveSeed = seed + static_cast<uint32_t>(x);
    LayOnRunRow(blend, pass, row.Below()[x], row.run[x], source);
  }
}

// Writes the merged row into the cells; tiles are made only for cells with content, and a
// tile that cannot be made loses only its part of this row.
void StoreRow(CPaintCellMap& map, const MergeRow& row) {
  const IRect line{0, row.y, row.width, row.y + 1};
  CPaintCellNav nav(&map, &line);
  for (int32_t x = 0, n = 0; x < row.width; x += n) {
    PaintCell* span = nav.Span(x, 0, &n, false);
    if (n <= 0) break;
    if (!span) {
      const PaintCell* from = row.cells + x;
      if (std::all_of(from, from + n, IsEmptyPaintCell)) continue;
      span = nav.Span(x, 0, &n, true);
      if (!span) continue;
    }
    std::memcpy(static_cast<void*>(span), row.cells + x,
                sizeof(PaintCell) * static_cast<size_t>(n));
  }
}

}  // namespace

gCStatus CLayer::Composite(const gCArray<CLayerBase*>& list, int32_t first, int32_t last,
                           gCProgress* progress) {
  const int32_t count = list.Count();
  if (count < 2) return kStatusOk;
  const int32_t lo = std::clamp(std::min(first, last), 0, count - 1);
  const int32_t hi = std::clamp(std::max(first, last), 0, count - 1);
  if (lo == hi) return kStatusOk;
  if (PaintLockedOrAll()) return RefuseLocked();
  (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice; no answer expected
  CLayerBase* top = list[hi];
  if (!top) return kStatusFailure;

  // The backdrop starts at the bottom, or inside the innermost enclosing isolated group, whose
  // members blend with the group's own paint alone; a pass-through group's members blend with
  // what lies below it. Each enclosing marker lies above the last.
  int32_t isolatedGroup = -1;
  for (int32_t g = top->groupBeginIndex, inner = hi; g != -1;) {
    CLayerBase* marker = g > inner ? list.GetAtChecked(g) : nullptr;
    if (!marker || !IsGroupBeginMarker(marker->GetType())) return kStatusFailure;
    if (marker->GetBlendMode() != kLayerBlendPassThrough) {
      isolatedGroup = g;
      break;
    }
    inner = g;
    g = marker->groupBeginIndex;
  }
  int32_t base = 0;
  for (int32_t i = 0; isolatedGroup != -1 && i <= lo; ++i) {
    const CLayerBase* layer = list[i];
    if (layer && layer->GetType() == kLayerGroupEnd && layer->groupBeginIndex == isolatedGroup) {
      base = i;
      break;
    }
  }

  // Two paint layers of one mode, or exactly one isolated group, keep their mode; then what
  // lies below must not enter. A pass-through group's members blend with what lies below it,
  // so that enters and the target, in normal mode, holds what they made of it.
  CLayerBase* bottom = list[lo];
  uint32_t mode = kLayerBlendNormal;
  if (bottom && hi == lo + 1 && bottom->GetType() == kLayerPaint &&
      IsPaintTypeLayer(top->GetType()) && bottom->GetBlendMode() == top->GetBlendMode()) {
    mode = top->GetBlendMode();
    base = lo;
  } else if (bottom && IsGroupBeginMarker(top->GetType()) && bottom->GetType() == kLayerGroupEnd &&
             bottom->groupBeginIndex == hi && top->GetBlendMode() != kLayerBlendPassThrough) {
    mode = top->GetBlendMode();
    base = lo;
  }

  const int32_t width = GetWidth(), height = GetHeight();
  const uint64_t slots = width > 0 ? static_cast<uint64_t>(width) : 0;
  CMemBlockT<uint32_t> belowRow, runRow, emptyRow;
  CMemBlockT<PaintCell> cellRow;
  if (slots > 0 && (!belowRow.SetSize(slots, 1) || !runRow.SetSize(slots, 1) ||
                    !emptyRow.SetSize(slots, 1) || !cellRow.SetSize(slots, 1)))
    return kStatusNoMemory;
  gCStatus status = cells_.PageIn();
  if (status != kStatusOk) return status;
  ResidentLayers resident;
  if ((status = resident.Reserve(hi - base + 1)) != kStatusOk) return status;
  for (int32_t i = base; i <= hi; ++i) {
    CLayerBase* layer = list[i];
    if (!layer || !IsPaintTypeLayer(layer->GetType()) || !layer->GetVisible()) continue;
    if ((status = resident.Hold(static_cast<CLayer*>(layer)->Cells())) != kStatusOk) return status;
  }

  MergeRow row;
  row.width = width;
  row.gamma = &GetGammaTables();
  row.empty = emptyRow.GetData();
  for (int32_t y = 0; y < height; ++y) {
    // Reporting only: a merge stopped halfway would leave the target half made.
    if (progress) (void)progress->SetStep(1);
    std::fill(belowRow.GetData(), belowRow.GetData() + width, 0u);
    std::fill(runRow.GetData(), runRow.GetData() + width, 0u);
    std::fill(cellRow.GetData(), cellRow.GetData() + width, PaintCell{});
    row.y = y;
    row.below = belowRow.GetData();
    row.run = runRow.GetData();
    row.cells = cellRow.GetData();
    row.multiplier = 1.0f;
    row.isolated = 0;
    for (int32_t idx = base; idx <= hi; ++idx) {
      CLayerBase* layer = list[idx];
      if (!layer) continue;
      const int32_t type = layer->GetType();
      // The merged layer stays inside the groups around the run, whose opacity the renderer
      // puts on it again.
      if (idx == lo) row.multiplier = 1.0f;
      if (idx < lo) {
        if (IsPaintTypeLayer(type))
          CompositeLayerRow(layer, idx, y, width, row.below, row.multiplier, row.gamma);
        else
          CompositeGroupRow(layer, list.Data(), count, idx, width, y, row.below, row.multiplier,
                            row.gamma);
      } else if (IsPaintTypeLayer(type)) {
        const uint32_t seed = static_cast<uint32_t>(layer->GetWidth()) * static_cast<uint32_t>(y) +
                              static_cast<uint32_t>(idx) * kDissolveStep;
        MergePaintLayerRow(static_cast<CLayer*>(layer), seed, row);
      } else if (type == kLayerGroupEnd) {
        EnterRunGroup(layer, list, row);
      } else if (IsGroupBeginMarker(type)) {
        LeaveRunGroup(layer, idx, row);
      }
    }
    for (int32_t x = 0; x < width; ++x) row.cells[x].colour = row.run[x];
    StoreRow(cells_, row);
  }

  // What could not be taken over is reported once the cells are in place: the merge itself
  // is done, and the caller keeps the merged layers on a failure.
  gCStatus settled = kStatusOk;
  if (bottom && IsPaintTypeLayer(bottom->GetType())) {
    const CLayer* paper = static_cast<const CLayer*>(bottom);
    paperDepth_ = paper->GetPaperDepth();
    paperScale_ = paper->GetPaperScale();
    settled = SetPaperImage(paper->GetPaperImage());
  }
  CLayerBase* named = IsGroupBeginMarker(top->GetType())
                          ? top
                          : (bottom && bottom->GetType() == kLayerPaint ? bottom : nullptr);
  if (named && named != this) {
    status = SetName(named->GetName());
    if (settled == kStatusOk) settled = status;
  }
  blendMode_ = mode;
  visible_ = 1;
  opacity_ = 1.0f;
  MarkWholeChanged();
  (void)cells_.FreeEmptyTiles();  // true when nothing is left: the layer is simply empty
  // A stale thumbnail is redrawn with the next change; the merged cells stand.
  (void)RefreshThumbnail(LayerSizeOf(*this));
  return settled;
}

void CLayer::CompositeCellOntoPixel(int32_t x, int32_t y, uint32_t* pixel, float factor,
                                    PaintBlendFunction function, const PaintBlendPass* pass) {
  if (!pixel || !function || !IsPaintTypeLayer(type_)) return;
  const uint32_t o = OpacityWeight(opacity_, factor);
  if (o == 0 || !visible_ || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
  const PaintCell* cell = cells_.PeekCell(x, y);
  const uint32_t source = ScaleAlpha(cell ? cell->colour : 0u, o);
  if ((source >> 24) == 0) return;
  function(pixel, pixel, &source, pass);
}
