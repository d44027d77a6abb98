// One band of display rows: the paper and canvas image, the grain, every visible layer and
// group with its blend mode, stroke paint still in transit, the clone brush's preview, the
// feathered selection edge and the checkerboard, then the canvas lighting from the heights of
// paint and grain.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/cells/CloneSource.h"
#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintBlendSpans.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/BandRowShare.h"
#include "engine/layers/detail/CellRuns.h"
#include "engine/layers/detail/CloneRows.h"
#include "engine/layers/detail/GroupSpans.h"
#include "engine/layers/detail/LightRow.h"
#include "engine/layers/detail/OpacityWeight.h"
#include "engine/layers/detail/RenderPaper.h"
#include "engine/layers/detail/RenderRuns.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/layers/render/SurfaceLighting.h"
#include "framework/core/CColourValue.h"
#include "framework/image/CImNav.h"
#include "framework/image/ops/BlendModes.h"

namespace {

// Slot of canvas row r in a ring of three rows.
inline int32_t Ring(int32_t r) { return ((r % 3) + 3) % 3; }

// p + ((q - p) x w) / 256, truncating toward zero.
inline uint32_t TowardTruncated(uint32_t p, uint32_t q, uint32_t w) {
  const int32_t d = static_cast<int32_t>(q) - static_cast<int32_t>(p);
  return static_cast<uint32_t>(static_cast<int32_t>(p) + d * static_cast<int32_t>(w) / 256);
}

// The selection mask's value at a pixel: 255 where nothing is selected.
inline uint32_t MaskValue(uint16_t v) {
  const uint32_t hi = v >> 8, lo = v & 255u;
  return 255u - ((255u - hi) * (255u - lo)) / 255u;
}

// An alpha and amount moved toward another cell's by w / 256, rounded.
inline void MoveAlphaAndAmount(PaintCell& c, const PaintCell& toward, uint32_t w) {
  c.colour = (c.colour & 0x00FFFFFFu) | LerpChannel(c.colour >> 24, toward.colour >> 24, w) << 24;
  c.amount = static_cast<uint16_t>(LerpChannel(c.amount, toward.amount, w));
}

// The paint a stroke in transit shows: the engine's colour, or the clone source's cells.
struct TransitPaint {
  uint32_t colour = 0;
  uint32_t metallic = 0;
  uint32_t surface = 150;
};

// What one band reads and writes, set up once per call.
struct Band {
  CKV3Renderer* renderer = nullptr;
  CKV3Renderer::BandScratch* scratch = nullptr;
  CCanvas* canvas = nullptr;
  CImNav* display = nullptr;
  int32_t width = 0, height = 0;
  int32_t band = 0;
  uint32_t whole = 0;
  int32_t paperFlag = 0, layerLimit = -1;
  bool single = false;
  bool lighting = false;
  // The surface words are read by the lighting and the sample of an unlit render only.
  bool surfaceWords = false;
  int32_t firstLayer = 0, lastLayer = -1;
  int32_t current = 0;
  int32_t hx0 = 0, hx1 = -1;  // height columns
  int64_t kx = 0, ky = 0;     // curvature
  int32_t grainPeriod = 0;    // columns; 0 where the grain is not drawn or repeats too seldom
  IRect glowMargin;           // the renderer's, for this call
  const RenderPaper* paper = nullptr;
  CImNav* heights = nullptr;
  CImNav* grain = nullptr;
  uint32_t* surface = nullptr;
  CImNav* glow = nullptr;
  CImNav16* mask = nullptr;
  CImNav8* lightMap = nullptr;
  CLayer* scratchLayer = nullptr;
  TransitPaint paint;
  CloneRows* clone = nullptr;
  const GammaTables* gamma = nullptr;
  // The display row's pixels in linear light, where the blends keep them (keys null without).
  LinearRowCache linearRow;
  CLayerBase* const* list = nullptr;
  int32_t count = 0;

  // Per ring row: its heights and grain heights are small enough for 32-bit differences.
  bool narrow[3] = {false, false, false};
  // Per ring row: its grain heights are added into its paint heights.
  bool grainAdded[3] = {false, false, false};
  // The next row's heights are not yet cleared: the first layer lays them, or they are
  // cleared after the layers.
  bool heightsPending = false;
  // Without single-layer mode or a sample: a row's span may be held as one colour (and word).
  bool flatRows = false;
  // The row's colour span is not written yet: every pixel of it is flatColour, and with surface
  // words, every word of it flatWord. Flat paint over flat paper is blended once a row.
  bool flat = false;
  uint32_t flatColour = 0;
  uint32_t flatWord = 0;
  // Per layer: its last pair blended on a flat row. Flat rows bring the same pair back row
  // after row, and a layer keeps its mode and pass through the band.
  static constexpr int32_t kFlatMemos = 16;
  RepeatMemo flatMemo[kFlatMemos];
  // Per layer: the row whose cells its heights found alike (but for the wet bit) over the
  // height columns, and the cell, so the colours a row later need not look again.
  struct EvenRow {
    int32_t y = -1;
    uint64_t cell = 0;
  };
  EvenRow evenRow[kFlatMemos];
  // The height row being laid holds evenHeight in every column.
  bool heightsEven = false;
  int32_t evenHeight = 0;
  // ... but only once written: the last even layer leaves it to the grain, which lays it in
  // the same pass after the layers.
  bool heightsUnlaid = false;
  // Per ring row: its paint heights are one value over every column.
  bool evenHeights[3] = {false, false, false};
  // The surface words hold heldWord over columns heldX0 .. heldX1 (none where heldX1 is under
  // heldX0): flat rows one after another lay the same words, once.
  uint32_t heldWord = 0;
  int32_t heldX0 = 0, heldX1 = -1;

  int32_t* HeightRow(int32_t r) const { return reinterpret_cast<int32_t*>(heights->Row(Ring(r))); }
  int32_t* GrainRow(int32_t r) const { return reinterpret_cast<int32_t*>(grain->Row(Ring(r))); }
};

inline void ClearHeights(Band& b, int32_t r) {
  std::fill(b.HeightRow(r) + b.hx0, b.HeightRow(r) + b.hx1 + 1, 0);
}

// The even heights of row r, held as one value, written out.
inline void LayEvenHeights(Band& b, int32_t r) {
  if (!b.heightsUnlaid) return;
  FillWords(reinterpret_cast<uint32_t*>(b.HeightRow(r) + b.hx0), b.hx1 - b.hx0 + 1,
            static_cast<uint32_t>(b.evenHeight));
  b.heightsUnlaid = false;
}

// The surface words of columns cx0 .. cx1 set to `word`.
inline void LaySurface(Band& b, int32_t cx0, int32_t cx1, uint32_t word) {
  if (word == b.heldWord && cx0 >= b.heldX0 && cx1 <= b.heldX1) return;
  FillWords(b.surface + cx0, cx1 - cx0 + 1, word);
  b.heldWord = word;
  b.heldX0 = cx0;
  b.heldX1 = cx1;
}

// The row's span, held as one colour, written out.
inline void LayFlat(Band& b, uint32_t* row, int32_t cx0, int32_t cx1) {
  if (!b.flat) return;
  FillWords(row + cx0, cx1 - cx0 + 1, b.flatColour);
  if (b.surfaceWords) LaySurface(b, cx0, cx1, b.flatWord);
  b.flat = false;
}

// Whether every column x0 .. x1 of row y holds cells alike in `bits` (the colour alone: the low
// 32), and *cell their bits (0 where none shows: a run without a tile holds no paint).
bool FlatCellRow(const CPaintCellMap& map, int32_t y, int32_t x0, int32_t x1, uint64_t bits,
                 uint64_t* cell) {
  const IRect bounds = map.GetBounds();
  if (y < 0 || y >= bounds.bottom - bounds.top || x0 < 0 || x1 >= bounds.right - bounds.left)
    return false;
  bool flat = true, first = true;
  uint64_t shared = 0;
  ForEachCellRun(map, y, x0, x1, [&](int32_t, const PaintCell* cells, int32_t n) {
    if (!flat) return;
    uint64_t c = 0;
    if (cells) {
      std::memcpy(&c, &cells[0], sizeof c);
      c &= bits;
      flat = bits == 0xFFFFFFFFu ? SameColours(cells, n, static_cast<uint32_t>(c))
                                 : SameMaskedCells(cells, n, c, bits);
      PrefetchCellsBelow(cells, n, y);
      if ((c >> 24 & 255u) == 0) c = 0;
    }
    if (!first && c != shared) flat = false;
    shared = c;
    first = false;
  });
  *cell = shared;
  return flat;
}

// The mask value of (x, y) where a mask is locked and the layer is the current one.
inline uint32_t MaskAt(const Band& b, int32_t x, int32_t y) { return MaskValue(b.mask->Row(y)[x]); }

inline const PaintCell* ScratchCell(const Band& b, int32_t x, int32_t y) {
  return b.scratchLayer->Cells().PeekCell(x, y);
}

// The stroke paint laid over a cell by coverage t.
void CoverageOverlay(const Band& b, CPaintCellMap& map, const PaintBlendPass& stroke,
                     uint32_t keepAlpha, PaintCell& c, uint32_t t, const PaintCell* cloneCell) {
  const uint32_t k = map.CoverageWeightOf(t);
  if (k == 0) return;
  uint32_t colour = b.paint.colour, metallic = b.paint.metallic, surface = b.paint.surface;
  uint32_t kb = k;
  if (cloneCell) {
    colour = cloneCell->colour;
    metallic = cloneCell->metallic;
    surface = cloneCell->surface & kPaintSurfaceMask;
    kb = k * (colour >> 24) / 255;
  }
  const uint32_t source = (colour & 0x00FFFFFFu) | (((colour >> 24) * k) >> 8) << 24;
  const PaintBlendFunction blend =
      map.Stroke().strokeBlend ? map.Stroke().strokeBlend : BlendNormal;
  uint32_t out = c.colour;
  blend(&out, &c.colour, &source, &stroke);
  c.colour = keepAlpha ? (out & 0x00FFFFFFu) | (c.colour & 0xFF000000u) : out;
  c.metallic = static_cast<uint8_t>(LerpChannel(c.metallic, metallic, kb));
  c.surface = static_cast<uint8_t>(
      (LerpChannel(c.surface & kPaintSurfaceMask, surface, kb) & kPaintSurfaceMask) |
      (c.surface & kPaintCellWet));
}

// The current layer's cell mixed toward the scratch layer's where the selection feathers.
void SelectionMix(PaintCell& c, const PaintCell* scratchCell, uint32_t m) {
  const uint32_t w = (m * 0x810101u) >> 23;
  const PaintCell s = scratchCell ? *scratchCell : PaintCell{};
  const uint32_t ca = c.colour >> 24, sa = s.colour >> 24;
  if (ca == 0) {
    c.colour = sa == 0 ? c.colour : ScaleAlpha(s.colour, w);
  } else if (sa == 0) {
    c.colour = ScaleAlpha(c.colour, 256 - w);
  } else if ((c.colour & 0x00FFFFFFu) == (s.colour & 0x00FFFFFFu)) {
    c.colour = (c.colour & 0x00FFFFFFu) | TowardTruncated(ca, sa, w) << 24;
  } else {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
      out |= TowardTruncated((c.colour >> shift) & 255u, (s.colour >> shift) & 255u, w) << shift;
    c.colour = out;
  }
  const uint32_t k = m + 1;
  c.metallic = static_cast<uint8_t>(LerpChannel(c.metallic, s.metallic, k));
  c.surface = static_cast<uint8_t>(
      (LerpChannel(c.surface & kPaintSurfaceMask, s.surface & kPaintSurfaceMask, k) &
       kPaintSurfaceMask) |
      (c.surface & kPaintCellWet));
}

// A paint-type layer's heights for row y + 1 and colours for row y.
void LayPaintLayer(Band& b, CLayer* layer, int32_t index, uint32_t o, int32_t y, bool colours,
                   int32_t cx0, int32_t cx1, uint32_t* target, bool copy) {
  CPaintCellMap& map = layer->Cells();
  const bool transit = map.HasTransitTiles() && map.Stroke().strokeOpacity > 0.0f;
  const double strokeOpacity = map.Stroke().strokeOpacity;
  const bool isCurrent = index == b.current;
  const bool masked = isCurrent && b.mask;
  const uint32_t keepAlpha = layer->GetLocked();
  const uint32_t bump = layer->GetBumpBlend();
  // What the heights a row before found for this row's cells, taken before this row's heights
  // find the next.
  const Band::EvenRow found = index < Band::kFlatMemos ? b.evenRow[index] : Band::EvenRow{};

  if (b.lighting && y < b.height - 1) {
    const int32_t r = y + 1;
    int32_t* h = b.HeightRow(r);
    const PaintCell* cloneRow = b.clone ? b.clone->Row(r) : nullptr;
    // The row's first heights are laid over the zeros it is not cleared to, where the runs
    // cover all its columns and nothing moves their cells.
    const IRect bounds = map.GetBounds();
    const bool first = b.heightsPending;
    if (first && (transit || masked || r >= bounds.bottom - bounds.top ||
                  b.hx1 >= bounds.right - bounds.left || b.hx0 < 0))
      ClearHeights(b, r);
    b.heightsPending = false;
    const bool lay = first && !transit && !masked;
    uint64_t even = 0;
    if (b.flatRows && !transit && !masked && (lay || b.heightsEven) &&
        FlatCellRow(map, r, b.hx0, b.hx1, kHeightCellBits, &even)) {
      // Every column combines the same pair of height and cell: combine it once.
      PaintCell one;
      std::memcpy(&one, &even, sizeof one);
      int32_t v = lay ? 0 : b.evenHeight;
      HeightRunPlain(&one, 1, o, bump, &v);
      b.heightsUnlaid = true;
      b.heightsEven = true;
      b.evenHeight = v;
      if (index < Band::kFlatMemos) b.evenRow[index] = {r, even};
    } else {
      LayEvenHeights(b, r);
      b.heightsEven = false;
      ForEachCellRun(map, r, b.hx0, b.hx1, [&](int32_t x, const PaintCell* cells, int32_t n) {
        if (lay) {
          // A run without a tile holds no paint.
          if (cells)
            HeightRunOverZero(cells, n, o, bump, h + x);
          else
            std::fill(h + x, h + x + n, 0);
          return;
        }
        const uint16_t* cover = transit ? CoverageRun(map, x, r) : nullptr;
        if (!cover && !masked) {
          // Nothing moves the cells: a run without a tile holds no paint.
          if (cells) HeightRun(cells, n, o, bump, h + x);
          return;
        }
        for (int32_t k = 0; k < n; ++k) {
          const int32_t at = x + k;
          PaintCell c = cells ? cells[k] : PaintCell{};
          const uint32_t t = cover ? cover[k] : 0u;
          if (cloneRow && t != 0) {
            const double w =
                std::round(t * strokeOpacity * (cloneRow[at - b.hx0].colour >> 24) / 65535.9);
            MoveAlphaAndAmount(c, cloneRow[at - b.hx0],
                               static_cast<uint32_t>(std::clamp(w, 0.0, 256.0)));
          }
          if (masked) {
            const uint32_t m = MaskAt(b, at, r);
            // Only a kept tile holds paint not yet held back; elsewhere the layer shows as it is.
            const PaintCell* s = m > 0 && m < 255 ? ScratchCell(b, at, r) : nullptr;
            if (s) MoveAlphaAndAmount(c, *s, (m * 0x810101u) >> 23);
          }
          if ((c.colour >> 24) == 0) continue;
          uint32_t w = ((c.colour >> 24) * o) >> 8;
          if (bump == 1 && t != 0) {
            const auto cov = static_cast<int64_t>(std::llround(t * strokeOpacity));
            w = static_cast<uint32_t>(w + ((static_cast<int64_t>(o) - w) * cov >> 16));
          }
          h[at] = CombineHeight(h[at], int64_t{c.amount} * w, w, bump);
        }
      });
    }
  }

  if (!colours) return;
  PaintBlendPass pass;
  pass.gamma = b.gamma;
  pass.linearRow = b.linearRow.keys ? &b.linearRow : nullptr;
  const uint32_t mode = layer->GetBlendMode();
  (void)GetPaintBlendFunction(mode, 2, &pass);  // sets the pass's composite operation
  PaintBlendPass stroke;
  stroke.gamma = b.gamma;
  stroke.compositeOp = CompositeOver;
  const uint32_t seed = static_cast<uint32_t>(layer->GetWidth()) * static_cast<uint32_t>(y) +
                        static_cast<uint32_t>(index) * 0x9E3779B9u;
  const PaintCell* cloneRow = b.clone ? b.clone->Row(y) : nullptr;
  PaintCell moved[kPaintTileSide];
  uint32_t src[kPaintTileSide];
  RepeatMemo memo;
  if (b.flat) {
    const uint64_t bits = b.surfaceWords ? kShownCellBits : 0xFFFFFFFFu;
    uint64_t shown = 0;
    // The heights a row before may have found the row's cells alike already.
    const Band::EvenRow* even = found.y == y && b.hx0 == cx0 && b.hx1 == cx1 ? &found : nullptr;
    if (even) shown = even->cell & bits;
    if (!transit && !masked && !copy && mode != kLayerBlendDissolve &&
        (even || FlatCellRow(map, y, cx0, cx1, bits, &shown))) {
      // Every pixel blends the same pair: blend it once.
      PaintCell one;
      std::memcpy(&one, &shown, sizeof one);
      uint32_t s = 0;
      if (!(b.surfaceWords ? SurfaceAndSourceRunPlain(&one, 1, o, &b.flatWord, &s)
                           : SourceRunPlain(&one, 1, o, &s)))
        return;
      RepeatMemo* m = index < Band::kFlatMemos ? &b.flatMemo[index] : &memo;
      if (!m->valid || m->dst != b.flatColour || m->src != s) {
        const uint32_t d = b.flatColour;
        PaintBlendSpan(mode, &b.flatColour, &s, 1, pass);
        *m = {d, s, b.flatColour, true};
      }
      b.flatColour = m->out;
      return;
    }
    LayFlat(b, target, cx0, cx1);
  }
  ForEachCellRun(map, y, cx0, cx1, [&](int32_t x, const PaintCell* cells, int32_t n) {
    const uint16_t* cover = transit ? CoverageRun(map, x, y) : nullptr;
    if (cover || masked) {
      for (int32_t k = 0; k < n; ++k) {
        const int32_t at = x + k;
        PaintCell c = cells ? cells[k] : PaintCell{};
        if (cover && cover[k] != 0)
          CoverageOverlay(b, map, stroke, keepAlpha, c, cover[k],
                          cloneRow ? &cloneRow[at - b.hx0] : nullptr);
        if (masked) {
          const uint32_t m = MaskAt(b, at, y);
          const PaintCell* s = m > 0 && m < 255 ? ScratchCell(b, at, y) : nullptr;
          if (s) SelectionMix(c, s, m);
        }
        moved[k] = c;
      }
      cells = moved;
    }
    // A run without a tile holds no paint.
    if (!cells) return;
    PrefetchCellsBelow(cells, n, y);
    if (b.surfaceWords) b.heldX1 = b.heldX0 - 1;
    const bool shown = b.surfaceWords ? SurfaceAndSourceRun(cells, n, o, b.surface + x, src)
                                      : SourceRun(cells, n, o, src);
    if (!shown) return;
    if (copy) {
      for (int32_t k = 0; k < n; ++k)
        if ((src[k] >> 24) != 0) target[x + k] = src[k];
      return;
    }
    pass.dissolveSeed = seed + static_cast<uint32_t>(x);
    BlendSpanRepeating(mode, target + x, src, n, pass, &memo);
  });
}

// In single-layer mode, after the layer: the groups around it left in turn.
void LeaveEnclosingGroups(Band& b, int32_t y, int32_t cx0, int32_t cx1, uint32_t*& target,
                          float& multiplier) {
  const CLayerBase* layer = b.list[b.lastLayer];
  for (int32_t steps = 0; layer && steps < b.layerLimit; ++steps) {
    const int32_t g = layer->groupBeginIndex;
    if (g < 0 || g >= b.count || !b.list[g] || !IsGroupBeginMarker(b.list[g]->GetType())) break;
    CLayerBase* group = b.list[g];
    LeaveGroupSpan(group, g, b.band, target, cx0, cx1, y, 0, multiplier, b.gamma, true);
    layer = group;
  }
}

// Whether every group the band's rows pass through has its own row for the band. Where one
// could not be had, that group's members go straight into the target, unlike in other bands.
bool GroupRowsWhole(const Band& b) {
  for (int32_t index = b.firstLayer; index <= b.lastLayer; ++index) {
    CLayerBase* layer = b.list[index];
    if (!layer || layer->GetType() != kLayerGroupEnd) continue;
    CLayerBase* group = GroupOfEndMarker(layer, b.list, b.count);
    if (group && group->GetBlendMode() != kLayerBlendPassThrough &&
        group->GetBandRowLength(b.band) < group->GetWidth())
      return false;
  }
  return true;
}

// flat: the row's colours are not laid; each is b.flatColour.
void LightBandRow(Band& b, int32_t y, int32_t cx0, int32_t cx1, uint32_t* row, bool even,
                  bool flat) {
  LightRowInput in;
  in.renderer = b.renderer;
  in.lightMap = b.lightMap;
  const int32_t above = y > 0 ? y - 1 : y, below = y < b.height - 1 ? y + 1 : y;
  in.heights[0] = b.HeightRow(above);
  in.heights[1] = b.HeightRow(y);
  in.heights[2] = b.HeightRow(below);
  const int32_t rows[3] = {above, y, below};
  for (int32_t k = 0; k < 3; ++k)
    in.grain[k] = b.grainAdded[Ring(rows[k])] ? nullptr : b.GrainRow(rows[k]);
  in.narrow = b.narrow[Ring(above)] && b.narrow[Ring(y)] && b.narrow[Ring(below)];
  in.even =
      even && b.evenHeights[Ring(above)] && b.evenHeights[Ring(y)] && b.evenHeights[Ring(below)];
  in.surface = b.surface;
  in.width = b.width;
  in.kx = b.kx;
  in.ty = (static_cast<int64_t>(y) - b.height / 2) * b.ky;
  in.period = b.grainPeriod;
  in.flat = flat;
  in.flatColour = b.flatColour;
  if (b.glow && b.glow->IsLocked() && y / 2 < b.glow->GetHeight()) {
    in.glowRow = b.glow->Row(y / 2);
    in.glowWidth = b.glow->GetWidth();
    in.sparkled = &b.scratch->sparkled;
  }
  LightRow(in, cx0, cx1, row, &b.scratch->lightCache);
}

}  // namespace

gCStatus CKV3Renderer::RenderBand(BandScratch& scratch, CCanvas* canvas, CImNav* display,
                                  int32_t firstRow, int32_t lastRow, uint32_t wholeImage,
                                  int32_t paperFlag, int32_t layerLimit, uint32_t* sampleOut,
                                  int32_t includeBelow, BandRowShare* share) {
  if (!canvas || !display || !display->IsLocked()) return kStatusNoMemory;
  Band b;
  b.renderer = this;
  b.scratch = &scratch;
  b.canvas = canvas;
  b.display = display;
  b.width = canvas->GetWidth();
  b.height = canvas->GetHeight();
  if (display->GetWidth() < b.width || display->GetHeight() < b.height) return kStatusInvalidObject;
  if (b.width <= 0 || b.height <= 0) return kStatusOk;
  firstRow = std::max(firstRow, 0);
  lastRow = std::min(lastRow, b.height - 1);
  if (lastRow < firstRow) return kStatusOk;
  b.band = static_cast<int32_t>(scratch.bandIndex);
  b.whole = wholeImage;
  b.paperFlag = paperFlag;
  b.layerLimit = layerLimit;
  b.lighting = lighting_ != 0;
  b.surfaceWords = b.lighting || sampleOut;
  b.flatRows = flatRows_ && !sampleOut && layerLimit == -1;
  b.gamma = &GetGammaTables();
  b.glowMargin = glowMargin_;

  // Set-up: the scratch rows, grown to the canvas width.
  gCStatus status = BandScratch::Grow(scratch.heights, b.width, 3);
  if (status == kStatusOk) status = BandScratch::Grow(scratch.grainHeights, b.width, 3);
  if (status == kStatusOk) status = BandScratch::Grow(scratch.surfaceRow, b.width, 1);
  if (status != kStatusOk) return status;
  CImNav heights(&scratch.heights), grain(&scratch.grainHeights), surface(&scratch.surfaceRow);
  if (!heights.IsLocked() || !grain.IsLocked() || !surface.IsLocked()) return kStatusNoMemory;
  b.heights = &heights;
  b.grain = &grain;
  b.surface = surface.Row(0);
  // Only a speed aid: a render without memory for it blends without.
  const bool linearGrown = BandScratch::Grow(scratch.linearRows, b.width, 4) == kStatusOk;
  CImNav linearRows(&scratch.linearRows);
  if (linearGrown && linearRows.IsLocked()) {
    b.linearRow.columns = b.width;
    b.linearRow.keys = linearRows.Row(0);
    for (int32_t k = 0; k < 3; ++k)
      b.linearRow.linear[k] = reinterpret_cast<uint16_t*>(linearRows.Row(1 + k));
    // Keys of alpha 0 match no pixel the blends look up.
    FillWords(b.linearRow.keys, b.width, 0u);
  }

  CLayerManager& layers = canvas->GetLayerManager();
  b.scratchLayer = layers.GetScratchLayer();
  if (!b.scratchLayer) return kStatusNoMemory;
  // The tile renderer pages the scratch layer in before its bands; a band called on its own
  // pages it itself, and out again at its end.
  bool pagedScratch = false;
  if (!b.scratchLayer->IsResident()) {
    if ((status = b.scratchLayer->PageIn()) != kStatusOk) return status;
    pagedScratch = true;
  }
  struct PageOutAtEnd {
    CLayer* layer;
    bool active;
    ~PageOutAtEnd() {
      // A scratch layer that stays in memory is only larger, not wrong.
      if (active) (void)layer->PageOut();
    }
  } pageOut{b.scratchLayer, pagedScratch};

  CImNav glow(canvas->GetHalfImageA());
  b.glow = &glow;
  scratch.sparkled = false;
  // The glow rows of rows [first, last], cleared for their sparkles.
  const auto clearGlow = [&](int32_t first, int32_t last) {
    if (!b.lighting || !glow.IsLocked()) return;
    const IRect& c = glowClear_;
    const int32_t top = std::max({c.top, (first + 1) / 2, 0});
    const int32_t bottom = std::min({c.bottom, last / 2 + 1, glow.GetHeight()});
    const int32_t left = std::max(c.left, 0), right = std::min(c.right, glow.GetWidth());
    for (int32_t r = top; r < bottom && left < right; ++r)
      FillWords(glow.Row(r) + left, right - left, 0xFF000000u);
  };
  if (!share) clearGlow(firstRow, lastRow);
  std::unique_ptr<CImNav16> mask;
  if ((canvas->GetStencilMaskOn() || canvas->GetSelectionOn()) && canvas->GetSelectionMask()) {
    mask = std::make_unique<CImNav16>(canvas->GetSelectionMask());
    if (mask->IsLocked() && mask->GetWidth() >= b.width && mask->GetHeight() >= b.height)
      b.mask = mask.get();
  }
  if (b.lighting) scratch.lightCache.Reset();
  std::unique_ptr<CImNav8> lightMap;
  if (b.lighting && lightMap_) {
    lightMap = std::make_unique<CImNav8>(lightMap_);
    if (lightMap->IsLocked()) {
      b.lightMap = lightMap.get();
      b.kx = (-240000 / std::max(b.width / 2, 1)) / 87;
      b.ky = (-240000 / std::max(b.height / 2, 1)) / 87;
    }
  }

  LayerEngineHost* engine = GetLayerEngineHost();
  CColourValue colour;
  engine->GetColour(0, &colour);
  b.paint.colour = PackColour(colour);
  const double metal = std::round(static_cast<double>(engine->GetMetallicValue()) * 254.0);
  b.paint.metallic = metal > 0.0 ? static_cast<uint32_t>(std::min(metal, 254.0)) : 0u;
  b.paint.surface = (150 + (b.paint.metallic * 105) / 256) & ~1u;

  b.count = layers.GetLayerCount();
  b.list = layers.GetLayerArray().Data();
  b.current = std::clamp(layers.GetCurrentIndex(), 0, std::max(b.count - 1, 0));
  b.single = layerLimit >= 1 && layerLimit < b.count;
  b.lastLayer = layerLimit >= 0 && layerLimit < b.count ? layerLimit : b.count - 1;
  b.firstLayer = b.single && !includeBelow ? layerLimit : 0;

  if (wholeImage) {
    b.hx0 = 0;
    b.hx1 = b.width - 1;
  } else {
    const CanvasDirtyRows& dirty = canvas->GetDirtyRows();
    int32_t x0 = dirty.firstColumn, x1 = dirty.lastColumn;
    WidenByMargin(b.glowMargin, b.glowMargin.top, x0, x1);
    b.hx0 = std::max(x0 - 1, 0);
    b.hx1 = std::min(x1 + 1, b.width - 1);
  }

  std::unique_ptr<CloneRows> clone;
  if (canvas->GetCurrentTool() && canvas->GetCurrentTool()->GetToolId() == kCloneBrushToolId &&
      b.hx0 <= b.hx1) {
    clone = std::make_unique<CloneRows>();
    status = clone->Prepare(*this, scratch, canvas, b.hx0, b.hx1, b.band);
    if (status != kStatusOk) return status;
    if (clone->Active()) b.clone = clone.get();
  }

  // Layers are paged in once for the band (the tile renderer has done it already on its own
  // thread; then this only confirms it).
  for (int32_t index = b.firstLayer; index <= b.lastLayer; ++index) {
    CLayerBase* layer = b.list[index];
    if (!layer || !IsPaintTypeLayer(layer->GetType())) continue;
    const bool theSingle = b.single && index == b.layerLimit;
    if (!theSingle && (!layer->effectiveVisible || !(layer->effectiveOpacity != 0.0f))) continue;
    if (!layer->IsResident() && (status = layer->PageIn()) != kStatusOk) return status;
  }

  const RenderPaper paper(layers, b.width, b.height, paperFlag != 0);
  b.paper = &paper;
  const bool drawPaper = layerLimit < 0 || paperFlag;
  const bool drawGrain = b.lighting && paper.Alpha() != 0 && paper.HasGrain() &&
                         (layerLimit < 1 || paperFlag || b.single);
  const uint32_t grainWeight = (paper.Alpha() * 0x40807Fu) >> 22;
  b.grainPeriod = drawGrain ? paper.GrainPeriod(LightCache::kMostPeriod) : 0;
  const CanvasDirtyRows& dirty = canvas->GetDirtyRows();
  const bool dirtySpans = !wholeImage &&
                          dirty.rowMinimum.GetSize() >= static_cast<uint64_t>(b.height) &&
                          dirty.rowMaximum.GetSize() >= static_cast<uint64_t>(b.height);

  // Rows from..last, colours from row first on (the rows before only lay the heights the
  // lighting of row first reads). bandLast is the last row of the band they belong to.
  const auto drawRows = [&](int32_t from, int32_t first, int32_t last,
                            int32_t bandLast) -> gCStatus {
    for (int32_t y = from; y <= last; ++y) {
      // 1. The colour span.
      int32_t cx0 = 0, cx1 = b.width - 1;
      if (y < 0) {
        cx1 = -1;
      } else if (!wholeImage) {
        if (dirtySpans) {
          cx0 = std::max(dirty.rowMinimum.GetData()[y], 0);
          cx1 = std::min(dirty.rowMaximum.GetData()[y], b.width - 1);
        } else {
          cx1 = -1;
        }
        WidenByMargin(b.glowMargin, y, cx0, cx1);
        cx0 = std::max(cx0, 0);
        cx1 = std::min(cx1, b.width - 1);
      }
      const bool colours = y >= first && cx0 <= cx1;
      uint32_t* row = y >= 0 ? display->Row(y) : nullptr;
      b.linearRow.base = reinterpret_cast<uintptr_t>(row);
      if (colours && !drawPaper) {
        std::fill(row + cx0, row + cx1 + 1, 0u);
        if (b.surfaceWords) LaySurface(b, cx0, cx1, 0u);
      }
      // 2. The height rings.
      const bool nextHeights = b.lighting && y < b.height - 1;
      if (nextHeights && b.hx0 <= b.hx1) {
        b.heightsPending = true;
        b.heightsEven = false;
        b.heightsUnlaid = false;
        // The grain, when drawn, writes the whole of its row below.
        if (!drawGrain) std::fill(b.GrainRow(y + 1) + b.hx0, b.GrainRow(y + 1) + b.hx1 + 1, 0);
      }
      // 3. The clone source's next row.
      if (b.clone && y < b.height - 1) {
        if ((status = b.clone->Fetch(y + 1)) != kStatusOk) return status;
      }
      // 4. Paper.
      if (colours && drawPaper) {
        b.flat = b.flatRows && paper.Flat(&b.flatColour);
        b.flatWord = paper.BareSurface();
        if (!b.flat) paper.FillRow(row, cx0, cx1, y);
        if (b.surfaceWords && !b.flat) LaySurface(b, cx0, cx1, b.flatWord);
      }
      // 5. Layers.
      uint32_t* target = row;
      float multiplier = 1.0f;
      for (int32_t index = b.firstLayer; index <= b.lastLayer; ++index) {
        CLayerBase* layer = b.list[index];
        if (!layer) continue;
        const bool theSingle = b.single && index == b.layerLimit;
        if (!theSingle && (!layer->effectiveVisible || !(layer->effectiveOpacity != 0.0f)))
          continue;
        const int32_t type = layer->GetType();
        // Groups lay the row through buffers of their own.
        if (!IsPaintTypeLayer(type)) LayFlat(b, row, cx0, cx1);
        if (type == kLayerGroupEnd) {
          if (CLayerBase* group = GroupOfEndMarker(layer, b.list, b.count))
            EnterGroupSpan(group, b.band, target, cx0, cx1, multiplier);
        } else if (IsGroupBeginMarker(type)) {
          const bool copy = b.single && index == b.lastLayer;
          LeaveGroupSpan(layer, index, b.band, target, cx0, cx1, y, 0, multiplier, b.gamma, copy);
        } else if (IsPaintTypeLayer(type)) {
          CLayer* paint = static_cast<CLayer*>(layer);
          const IRect bounds = paint->Cells().GetBounds();
          if (bounds.right - bounds.left < b.width || bounds.bottom - bounds.top <= bandLast)
            continue;
          const uint32_t o = OpacityWeight(layer->GetOpacity(), multiplier);
          if (o == 0) continue;
          const bool copy = b.single && !paperFlag && index == b.lastLayer;
          LayPaintLayer(b, paint, index, o, y, colours, cx0, cx1, target, copy);
        }
      }
      if (b.single && colours) LeaveEnclosingGroups(b, y, cx0, cx1, target, multiplier);
      if (nextHeights)
        b.evenHeights[Ring(y + 1)] =
            (b.heightsPending || b.heightsEven) && b.hx0 == 0 && b.hx1 == b.width - 1;
      if (b.heightsPending) {
        ClearHeights(b, y + 1);
        b.heightsPending = false;
      }
      // 6. Grain, laid after the layers (which never read it), so even heights go in with it.
      // Grain heights are at most 255 x 65536 in size (the paper holds its depth to 65536): only
      // the paint heights, which sum without bound, need looking at.
      if (nextHeights) {
        const int32_t r = Ring(y + 1), n = b.hx1 - b.hx0 + 1;
        int32_t* const paint = b.HeightRow(y + 1) + b.hx0;
        if (b.heightsUnlaid && HeightsAreNarrow(&b.evenHeight, 1)) {
          // Narrow, so the grain would be added: the grain row itself is never read.
          if (drawGrain)
            paper.GrainRow(b.HeightRow(y + 1), b.hx0, b.hx1, y + 1, grainWeight, b.evenHeight);
          else
            LayEvenHeights(b, y + 1);
          b.heightsUnlaid = false;
          b.narrow[r] = true;
        } else {
          LayEvenHeights(b, y + 1);
          if (drawGrain) paper.GrainRow(b.GrainRow(y + 1), b.hx0, b.hx1, y + 1, grainWeight);
          // The lighting reads paint and grain only summed: a narrow row takes its grain now,
          // once, and stays inside 32 bits. Without grain drawn its grain row is all 0.
          b.narrow[r] = drawGrain ? AddGrainIfNarrow(paint, b.GrainRow(y + 1) + b.hx0, n)
                                  : HeightsAreNarrow(paint, n);
        }
        b.grainAdded[r] = b.narrow[r];
      }
      if (!colours) continue;
      // An opaque row shows no checkerboard.
      const bool opaqueFlat = b.flat && (b.flatColour >> 24) == 255;
      // The curved lighting overwrites the row without comparing its colours: it takes the one
      // colour without the row laid first.
      const bool lightFlat = opaqueFlat && b.lighting && b.kx != 0;
      if (!lightFlat) LayFlat(b, row, cx0, cx1);
      // 7. Checkerboard.
      if (layerLimit == -1 && !opaqueFlat) {
        for (int32_t x = cx0 + OpaqueLead(row + cx0, cx1 - cx0 + 1); x <= cx1; ++x) {
          // Paper is mostly opaque: sixteen pixels, then four, at a time pass by.
          while (x + 16 <= cx1 + 1 && AllOpaque(row + x, 16)) x += 16;
          while (x + 4 <= cx1 + 1 && AllOpaque(row + x, 4)) x += 4;
          if (x > cx1) break;
          if ((row[x] >> 24) == 255) continue;
          const uint32_t square = CheckerSquare(x, y, b.width, b.height);
          row[x] = (row[x] >> 24) == 0 ? square : ColourOver(square, row[x]) | 0xFF000000u;
        }
      }
      // 8. Output.
      if (!b.lighting) {
        if (sampleOut) {
          sampleOut[0] = row[cx0];
          sampleOut[1] = (b.surface[cx0] & 255u) << 24;
        }
      } else {
        if (lightFlat) {
          LaySurface(b, cx0, cx1, b.flatWord);
          b.flat = false;
        }
        // An opaque flat row passed the checkerboard by: its colours are still one.
        LightBandRow(b, y, cx0, cx1, row, opaqueFlat, lightFlat);
      }
    }
    return kStatusOk;
  };

  // A band drawing differently keeps to its own rows, and the others leave them to it.
  if (share && !GroupRowsWhole(b)) {
    share = nullptr;
    clearGlow(firstRow, lastRow);
  }
  if (!share) return drawRows(std::max(firstRow - 2, -1), firstRow, lastRow, lastRow);
  // The band's own rows in order: a piece that follows the last one needs no rows laid ahead.
  share->Open(b.band);
  int32_t first = 0, last = 0, next = -1;
  while (share->TakeFront(b.band, &first, &last)) {
    clearGlow(first, last);
    status = drawRows(first == next ? first : std::max(first - 2, -1), first, last, lastRow);
    if (status != kStatusOk) return status;
    next = last + 1;
  }
  // Then what the other bands have not drawn yet.
  for (int32_t k; (k = share->TakeBack(&first, &last)) >= 0;) {
    clearGlow(first, last);
    status = drawRows(std::max(first - 2, -1), first, last, share->Last(k));
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}
