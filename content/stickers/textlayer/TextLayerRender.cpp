// The laid-out text into the layer's cells under the frame's turn: a 16.16 walk over the target
// rectangle, each cell's two sample rows looked up in a table by row, four samples of the
// colour and extras images blended per cell. Only cells that change are written, and an empty
// cell never makes a tile, so clearing a sparse layer costs nothing.
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "content/stickers/textlayer/CTextLayer.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/manager/CLayerManager.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

constexpr double kRenderTwoPi = 6.283185307179586;
constexpr uint32_t kWholePixelQuery = 0xFF00113F;
// How many cell rows ahead the turned walk fetches the line rows it will read.
constexpr int32_t kTurnedRowsAhead = 4;

int32_t TextFixed(double v) { return RoundHalfAway(float(v * 65536.0)); }

// One line's two images, their rows read straight from the locks.
struct LineRows {
  int32_t top = 0;
  int32_t height = 0;
  int32_t width = 0;
  CImNav* colour = nullptr;
  CImNav* extras = nullptr;
};

PaintCell CellOf(uint32_t p, uint32_t e) {
  PaintCell cell{};
  cell.colour = p;
  cell.surface = uint8_t((e >> 8) & kPaintSurfaceMask);
  cell.metallic = uint8_t(e & 0xFF);
  return cell;
}

}  // namespace

// The blend of four samples, each a colour word and an extras word: the interpolation itself
// only where it can change something, since most cells of a text lie between its glyphs.
[[gnu::always_inline]] inline PaintCell BlendSamplesInline(const uint32_t p[4], const uint32_t e[4],
                                                           uint32_t fx, uint32_t fy) {
  if ((p[0] | p[1] | p[2] | p[3] | e[0] | e[1] | e[2] | e[3]) == 0) return PaintCell{};
  // The blend keeps no colour without alpha.
  auto alone = [](uint32_t pw, uint32_t ew) { return CellOf(pw >> 24 ? pw : 0u, ew); };
  if (fx == 0 && fy == 0) return alone(p[0], e[0]);
  if (p[0] == p[1] && p[0] == p[2] && p[0] == p[3] && e[0] == e[1] && e[0] == e[2] && e[0] == e[3])
    return alone(p[0], e[0]);
  const uint32_t a00 = p[0] >> 24, a10 = p[1] >> 24, a01 = p[2] >> 24, a11 = p[3] >> 24;
  // A glyph's edge: corners of differing alpha, those with paint all of one colour (text is
  // drawn in a few colours). The premultiplied blend divides that colour back out whole, to
  // within far less than half a step, so only its alpha is worked out, in the same floats.
  if (!(a00 == a10 && a00 == a01 && a00 == a11)) {
    uint32_t rgb = 0, seen = 0, mixed = 0;
    for (int k = 0; k < 4; ++k) {
      if ((p[k] >> 24) == 0) continue;
      if (seen && (p[k] & 0xFFFFFFu) != rgb) mixed = 1;
      rgb = p[k] & 0xFFFFFFu;
      seen = 1;
    }
    if (!mixed) {
      const float x = static_cast<float>(fx) / 255.0f, y = static_cast<float>(fy) / 255.0f;
      const float w00 = (1.0f - x) * (1.0f - y), w10 = x * (1.0f - y);
      const float w01 = (1.0f - x) * y, w11 = x * y;
      const float a = w00 * static_cast<float>(a00) + w10 * static_cast<float>(a10) +
                      w01 * static_cast<float>(a01) + w11 * static_cast<float>(a11);
      // No amount and no wet flag come from text samples; surface and metallic take the
      // interpolation's rounded steps.
      auto toward = [](uint32_t from, uint32_t to, uint32_t w) {
        return from <= to ? from + (((to - from) * w + 127) >> 8)
                          : from - (((from - to) * w + 127) >> 8);
      };
      auto surface = [&](int k) { return (e[k] >> 8) & kPaintSurfaceMask; };
      PaintCell out{};
      // a lies in 0.5 to 255 there: the rounding half away and the clamp are a truncation.
      if (a >= 0.5f) out.colour = uint32_t(a + 0.5f) << 24 | rgb;
      out.surface = uint8_t(
          toward(toward(surface(0), surface(1), fx), toward(surface(2), surface(3), fx), fy) &
          kPaintSurfaceMask);
      out.metallic = uint8_t(
          toward(toward(e[0] & 0xFF, e[1] & 0xFF, fx), toward(e[2] & 0xFF, e[3] & 0xFF, fx), fy));
      return out;
    }
  }
  PaintCell out{};
  SamplePaintCellsBilinear(&out, CellOf(p[0], e[0]), CellOf(p[1], e[1]), CellOf(p[2], e[2]),
                           CellOf(p[3], e[3]), fx, fy);
  return out;
}

PaintCell BlendTextSamples(const uint32_t p[4], const uint32_t e[4], uint32_t fx, uint32_t fy) {
  return BlendSamplesInline(p, e, fx, fy);
}

namespace {

bool CellChanged(const PaintCell& a, const PaintCell& b) {
  const uint32_t aa = a.colour >> 24, ba = b.colour >> 24;
  if (aa != ba) return true;
  if (aa != 0 && a.colour != b.colour) return true;
  uint32_t x = 0, y = 0;
  std::memcpy(&x, reinterpret_cast<const uint8_t*>(&a) + 4, 4);
  std::memcpy(&y, reinterpret_cast<const uint8_t*>(&b) + 4, 4);
  return x != y;
}

// A cell copied from one pixel and its extras, as the cell's 64-bit word (no amount, no wet).
inline uint64_t CopiedCellBits(uint32_t pw, uint32_t ew) {
  const uint64_t colour = pw >> 24 ? pw : 0u;
  return colour | uint64_t((ew >> 8) & kPaintSurfaceMask) << 48 | uint64_t(ew & 0xFF) << 56;
}

// Whether pixels X to end of a row (none outside 0 to width) would lay any paint.
bool RunHasPaint(int32_t X, int32_t end, const uint32_t* pa, const uint32_t* ea, int32_t width) {
  for (int32_t i = std::max(X, 0); i < std::min(end, width); ++i)
    if ((CopiedCellBits(pa[i], ea[i]) & kPaintCellContentMask) != 0) return true;
  return false;
}

#if defined(__SSE2__)
// Whether four cells copied from pixels pa[0..3] and ea[0..3] are the stored ones to the bit,
// as CopiedCellBits builds them, lane by lane.
inline bool FourCopiedCellsStored(const uint32_t* pa, const uint32_t* ea, const PaintCell* row) {
  const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa));
  const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ea));
  const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(p, 24), _mm_setzero_si128());
  const __m128i colour = _mm_andnot_si128(clear, p);
  const __m128i surface =
      _mm_and_si128(_mm_srli_epi32(e, 8), _mm_set1_epi32(int32_t(kPaintSurfaceMask)));
  const __m128i high = _mm_or_si128(_mm_slli_epi32(surface, 16), _mm_slli_epi32(e, 24));
  const __m128i* stored = reinterpret_cast<const __m128i*>(row);
  const __m128i low = _mm_cmpeq_epi32(_mm_unpacklo_epi32(colour, high), _mm_loadu_si128(stored));
  const __m128i up = _mm_cmpeq_epi32(_mm_unpackhi_epi32(colour, high), _mm_loadu_si128(stored + 1));
  return _mm_movemask_epi8(_mm_and_si128(low, up)) == 0xFFFF;
}
#endif

// Copies pixels X on into the row's cells x to end, writing only the cells that change: words
// that match the stored ones are passed at once, four at a time where the pixels allow.
void LayCopiedRun(PaintCell* row, int32_t x, int32_t end, int32_t X, const uint32_t* pa,
                  const uint32_t* ea, int32_t width, int32_t& first, int32_t& last) {
  while (x < end) {
#if defined(__SSE2__)
    if (X >= 0 && X + 4 <= width && x + 4 <= end &&
        FourCopiedCellsStored(pa + X, ea + X, row + (x & (kPaintTileSide - 1)))) {
      x += 4;
      X += 4;
      continue;
    }
#endif
    const uint64_t bits = X >= 0 && X < width ? CopiedCellBits(pa[X], ea[X]) : 0u;
    PaintCell& stored = row[x & (kPaintTileSide - 1)];
    if (bits != PaintCellBits(stored)) {
      PaintCell cell;
      std::memcpy(&cell, &bits, sizeof cell);
      if (CellChanged(cell, stored)) {
        stored = cell;
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
    ++x;
    ++X;
  }
}

void WidenRow(CCanvas* canvas, int32_t row, int32_t left, int32_t right) {
  CanvasDirtyRows& dirty = canvas->GetDirtyRows();
  if (row < 0 || uint64_t(row) >= dirty.rowMinimum.GetSize() ||
      uint64_t(row) >= dirty.rowMaximum.GetSize())
    return;
  int32_t* minimum = dirty.rowMinimum.GetData();
  int32_t* maximum = dirty.rowMaximum.GetData();
  minimum[row] = std::min(minimum[row], left);
  maximum[row] = std::max(maximum[row], right);
}

void WidenBounds(CCanvas* canvas, const IRect& r, int32_t width) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  CanvasDirtyRows& dirty = canvas->GetDirtyRows();
  dirty.firstRow = std::min(dirty.firstRow, r.top);
  dirty.lastRow = std::max(dirty.lastRow, r.bottom - 1);
  dirty.firstColumn = std::min(dirty.firstColumn, r.left);
  dirty.lastColumn = std::max(dirty.lastColumn, std::min(r.right - 1, width - 1));
}

// One row of the text: its colour and extras pixels and how many there are (none outside a line).
struct TextRow {
  const uint32_t* colour = nullptr;
  const uint32_t* extras = nullptr;
  int32_t width = 0;
};

// The cell a turned walk lays at the 16.16 point (u, v): row Y and the row below, row -1 and
// the row past the text without pixels.
[[gnu::always_inline]] inline PaintCell TurnedCell(const TextRow* rows, int32_t widest,
                                                   int32_t textBottom, int32_t u, int32_t v) {
  const int32_t X = u >> 16, Y = v >> 16;
  if (X < -1 || X >= widest || Y < -1 || Y >= textBottom) return PaintCell{};
  const TextRow& a = rows[Y + 1];
  const TextRow& b = rows[Y + 2];
  if (X >= std::max(a.width, b.width)) return PaintCell{};
  uint32_t pw[4] = {0, 0, 0, 0}, ew[4] = {0, 0, 0, 0};
  if (X >= 0 && X < a.width) pw[0] = a.colour[X], ew[0] = a.extras[X];
  if (X < a.width - 1) pw[1] = a.colour[X + 1], ew[1] = a.extras[X + 1];
  if (X >= 0 && X < b.width) pw[2] = b.colour[X], ew[2] = b.extras[X];
  if (X < b.width - 1) pw[3] = b.colour[X + 1], ew[3] = b.extras[X + 1];
  return BlendSamplesInline(pw, ew, (uint32_t(u) >> 8) & 0xFF, (uint32_t(v) >> 8) & 0xFF);
}

// The first of cells x0 to x1 that lays paint (x1 when none does), for a row without a tile.
int32_t FirstTurnedPaint(const TextRow* rows, int32_t widest, int32_t textBottom, int32_t x0,
                         int32_t x1, int32_t u, int32_t v, int32_t cellX, int32_t cellY) {
  for (int32_t x = x0; x < x1; ++x) {
    if (!IsEmptyPaintCell(TurnedCell(rows, widest, textBottom, u, v))) return x;
    u = int32_t(uint32_t(u) + uint32_t(cellX));
    v = int32_t(uint32_t(v) + uint32_t(cellY));
  }
  return x1;
}

// Walks cells x0 to x1 of a tile row from (u, v), writing only the cells that change.
void LayTurnedRun(PaintCell* row, const TextRow* rows, int32_t widest, int32_t textBottom,
                  int32_t x0, int32_t x1, int32_t u, int32_t v, int32_t cellX, int32_t cellY,
                  int32_t aheadU, int32_t aheadV, int32_t& first, int32_t& last) {
  for (int32_t x = x0; x < x1; ++x) {
    // The lower sample row is the one the walk reaches first: it is fetched a few cell rows
    // early, where this cell's column will read it then.
    const int32_t aheadX = int32_t(uint32_t(u) + uint32_t(aheadU)) >> 16;
    const int32_t aheadY = (int32_t(uint32_t(v) + uint32_t(aheadV)) >> 16) + 2;
    if (aheadY >= 0 && aheadY < textBottom + 2 && aheadX >= 0 && aheadX < rows[aheadY].width) {
      __builtin_prefetch(rows[aheadY].colour + aheadX);
      __builtin_prefetch(rows[aheadY].extras + aheadX);
    }
    const PaintCell cell = TurnedCell(rows, widest, textBottom, u, v);
    u = int32_t(uint32_t(u) + uint32_t(cellX));
    v = int32_t(uint32_t(v) + uint32_t(cellY));
    PaintCell& stored = row[x & (kPaintTileSide - 1)];
    if (PaintCellBits(cell) == PaintCellBits(stored) || !CellChanged(cell, stored)) continue;
    stored = cell;
    first = std::min(first, x);
    last = std::max(last, x);
  }
}

}  // namespace

gCStatus CTextLayer::RenderIntoCells(IRect& rect, uint32_t invalidate, uint32_t notify) {
  CCanvas* canvas = TextLayerCanvas();
  if (!canvas || !canvas->GetViewWidget()) return kStatusOk;
  canvas->ResetDirtyRows();
  rect = {std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, GetWidth()),
          std::min(rect.bottom, GetHeight())};
  if (rect.right <= rect.left || rect.bottom <= rect.top) {
    if (notify) canvas->GetViewWidget()->Update();
    return kStatusOk;
  }
  ResidentScope resident(Cells());
  if (resident.Status() != kStatusOk) return resident.Status();
  CPaintCellMap& map = Cells();
  const IPoint frame = FrameSize();
  const int32_t lineCount = int32_t(editor.GetLineCount());

  if (lineCount == 0 || editor.IsEmptyText() || frame.x == 0 || frame.y == 0) {
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      for (int32_t x = rect.left; x < rect.right;) {
        const int32_t runEnd = std::min(rect.right, (x | (kPaintTileSide - 1)) + 1);
        if (CPaintCellMap::CPaintCellTile* tile = map.GetTile(map.TileIndexOf(x, y), 1))
          std::memset(static_cast<void*>(tile->cells + (y & (kPaintTileSide - 1)) * kPaintTileSide +
                                         (x & (kPaintTileSide - 1))),
                      0, sizeof(PaintCell) * size_t(runEnd - x));
        x = runEnd;
      }
      WidenRow(canvas, y, rect.left, rect.right - 1);
    }
    WidenBounds(canvas, rect, GetWidth());
    if (invalidate) {
      IRect inclusive{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
      const gCStatus status = canvas->RefreshRect(&inclusive, 0);
      if (status != kStatusOk) return status;
    }
    NoteChangedRect(rect);
    return kStatusOk;
  }

  gCArray<LineRows> lines;
  gCArray<CImNav*> navs;
  gCStatus status = lines.Reserve(lineCount);
  if (status == kStatusOk) status = navs.Reserve(lineCount * 2);
  auto release = [&]() {
    for (CImNav* nav : navs) delete nav;
  };
  if (status != kStatusOk) return kStatusNoMemory;
  for (int32_t i = 0; i < lineCount; ++i) {
    const RichTextLine& line = editor.GetLine(i);
    if (!line.textImage || !line.secondaryImage || line.textImage->GetWidth() <= 0 ||
        line.textImage->GetHeight() <= 0) {
      release();
      return kStatusNoMemory;
    }
    auto* colour = new CImNav(line.textImage);
    (void)navs.Add(colour);
    auto* extras = new CImNav(line.secondaryImage);
    (void)navs.Add(extras);
    if (!colour->IsLocked() || !extras->IsLocked()) {
      release();
      return kStatusNoMemory;
    }
    LineRows rows;
    rows.top = int32_t(line.top);
    rows.height =
        std::min(int32_t(line.height), std::min(colour->GetHeight(), extras->GetHeight()));
    rows.width = std::min(colour->GetWidth(), extras->GetWidth());
    rows.colour = colour;
    rows.extras = extras;
    (void)lines.Add(rows);
  }
  const LineRows* L = lines.begin();
  // Past these every cell is empty: no line row lies there to sample.
  int32_t widest = 0;
  for (int32_t i = 0; i < lineCount; ++i) widest = std::max(widest, L[i].width);
  const int32_t textBottom = L[lineCount - 1].top + L[lineCount - 1].height;

  const double phi = kRenderTwoPi * double(editor.rotation);
  const double s = std::sin(phi), c = std::cos(phi);
  const int32_t cellX = TextFixed(c), cellY = TextFixed(s);
  const int32_t rowX = TextFixed(-s), rowY = TextFixed(c);
  const FPoint centre = FrameCentre();
  const double dx = double(centre.x) - rect.left, dy = double(centre.y) - rect.top;
  double ox = frame.x * 0.5 - (dx * c - dy * s);
  double oy = frame.y * 0.5 - (dy * c + dx * s);
  uint32_t whole = 1;
  (void)ForwardToEngine(kWholePixelQuery, reinterpret_cast<uint64_t>(this),
                        reinterpret_cast<uint64_t>(&whole));
  if (whole != 0) {
    ox = std::round(ox);
    oy = std::round(oy);
  }
  const int32_t OX = TextFixed(ox), OY = TextFixed(oy);

  // Each text row's pixels, looked up by the row alone, from the row above the text (-1) to
  // the row past it: a cell's two sample rows are found wherever the walk starts.
  gCArray<TextRow> rowTable;
  gCArray<int32_t> rowFirst, rowLast;
  const int32_t height = rect.bottom - rect.top;
  if (rowTable.Reserve(textBottom + 2) != kStatusOk || rowFirst.Reserve(height) != kStatusOk ||
      rowLast.Reserve(height) != kStatusOk) {
    release();
    return kStatusNoMemory;
  }
  for (int32_t i = 0; i < textBottom + 2; ++i) (void)rowTable.Add(TextRow{});
  for (int32_t j = 0; j < height; ++j) (void)rowFirst.Add(0x7FFFFFFF), (void)rowLast.Add(-1);
  TextRow* textRows = rowTable.begin();
  int32_t* firsts = rowFirst.begin();
  int32_t* lasts = rowLast.begin();
  for (int32_t i = 0; i < lineCount; ++i)
    for (int32_t r = std::max(L[i].top, -1); r < L[i].top + L[i].height && r < textBottom; ++r)
      if (r >= 0)
        textRows[r + 1] = {L[i].colour->Row(r - L[i].top), L[i].extras->Row(r - L[i].top),
                           L[i].width};
  // An unturned text on whole pixels reads one sample a cell: the cells are the row's pixels.
  const bool turned = !(cellY == 0 && cellX == 65536 && rowX == 0 && rowY == 65536 &&
                        (OX & 0xFF00) == 0 && (OY & 0xFF00) == 0);
  IRect changed{0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
  for (int32_t j = 0; j < height && !turned; ++j) {
    const int32_t y = rect.top + j;
    const int32_t u = int32_t(uint32_t(OX) + uint32_t(j) * uint32_t(rowX));
    const int32_t v = int32_t(uint32_t(OY) + uint32_t(j) * uint32_t(rowY));
    int32_t first = 0x7FFFFFFF, last = -1;
    {
      const int32_t Y = v >> 16;
      const TextRow none{};
      const TextRow& a = Y >= -1 && Y < textBottom ? textRows[Y + 1] : none;
      const bool has = a.width > 0;
      const uint32_t* pa = a.colour;
      const uint32_t* ea = a.extras;
      const int32_t width = has ? a.width : 0;
      int32_t X = u >> 16;
      for (int32_t x = rect.left; x < rect.right;) {
        const int32_t runEnd = std::min(rect.right, (x | (kPaintTileSide - 1)) + 1);
        const int32_t index = map.TileIndexOf(x, y);
        CPaintCellMap::CPaintCellTile* tile = map.GetTile(index, 1);
        if (!tile && RunHasPaint(X, X + runEnd - x, pa, ea, width)) {
          tile = map.GetTile(index, 0);
          if (!tile) {
            release();
            return kStatusNoMemory;
          }
        }
        if (tile)
          LayCopiedRun(tile->cells + (y & (kPaintTileSide - 1)) * kPaintTileSide, x, runEnd, X, pa,
                       ea, width, first, last);
        X += runEnd - x;
        x = runEnd;
      }
    }
    if (last >= 0) firsts[j] = first, lasts[j] = last;
  }
  // The turned walk goes down strips one tile wide: a whole row would pass over hundreds of
  // line rows, each on its own page, two images at a time, and the page table misses would
  // cost more than the blend.
  if (turned) {
    const int32_t aheadU = int32_t(uint32_t(rowX) * uint32_t(kTurnedRowsAhead));
    const int32_t aheadV = int32_t(uint32_t(rowY) * uint32_t(kTurnedRowsAhead));
    for (int32_t x0 = rect.left; x0 < rect.right;) {
      const int32_t x1 = std::min(rect.right, (x0 | (kPaintTileSide - 1)) + 1);
      const uint32_t along = uint32_t(x0 - rect.left);
      for (int32_t j = 0; j < height; ++j) {
        const int32_t y = rect.top + j;
        int32_t u = int32_t(uint32_t(OX) + uint32_t(j) * uint32_t(rowX) + along * uint32_t(cellX));
        int32_t v = int32_t(uint32_t(OY) + uint32_t(j) * uint32_t(rowY) + along * uint32_t(cellY));
        const int32_t index = map.TileIndexOf(x0, y);
        CPaintCellMap::CPaintCellTile* tile = map.GetTile(index, 1);
        PaintCell* row = tile ? tile->cells + (y & (kPaintTileSide - 1)) * kPaintTileSide : nullptr;
        int32_t first = 0x7FFFFFFF, last = -1;
        // The run is a straight line: with both ends past one side of the text, every cell
        // between is too, and the run only clears.
        const int32_t uEnd = int32_t(uint32_t(u) + uint32_t(x1 - 1 - x0) * uint32_t(cellX));
        const int32_t vEnd = int32_t(uint32_t(v) + uint32_t(x1 - 1 - x0) * uint32_t(cellY));
        const int32_t X0 = u >> 16, X1 = uEnd >> 16, Y0 = v >> 16, Y1 = vEnd >> 16;
        if ((X0 < -1 && X1 < -1) || (X0 >= widest && X1 >= widest) || (Y0 < -1 && Y1 < -1) ||
            (Y0 >= textBottom && Y1 >= textBottom)) {
          if (!row) continue;
          for (int32_t x = x0; x < x1; ++x) {
            PaintCell& stored = row[x & (kPaintTileSide - 1)];
            if (IsEmptyPaintCell(stored)) continue;
            stored = PaintCell{};
            first = std::min(first, x);
            last = std::max(last, x);
          }
        } else {
          if (!row) {
            const int32_t at =
                FirstTurnedPaint(textRows, widest, textBottom, x0, x1, u, v, cellX, cellY);
            if (at == x1) continue;
            tile = map.GetTile(index, 0);
            if (!tile) {
              release();
              return kStatusNoMemory;
            }
            row = tile->cells + (y & (kPaintTileSide - 1)) * kPaintTileSide;
          }
          LayTurnedRun(row, textRows, widest, textBottom, x0, x1, u, v, cellX, cellY, aheadU,
                       aheadV, first, last);
        }
        if (last >= 0) {
          firsts[j] = std::min(firsts[j], first);
          lasts[j] = std::max(lasts[j], last);
        }
      }
      x0 = x1;
    }
  }
  for (int32_t j = 0; j < height; ++j) {
    const int32_t y = rect.top + j;
    const int32_t first = firsts[j], last = lasts[j];
    if (last >= 0) {
      WidenRow(canvas, y, first, last);
      changed.left = std::min(changed.left, first);
      changed.right = std::max(changed.right, last + 1);
      changed.top = std::min(changed.top, y);
      changed.bottom = std::max(changed.bottom, y + 1);
    }
  }
  release();
  WidenBounds(canvas, changed, GetWidth());
  rect = changed;
  // While a painting is read the reader refreshes the whole canvas once at its end.
  if (DocumentBusyFlag != 0) return kStatusOk;
  if (invalidate && rect.right > rect.left) {
    IRect inclusive{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
    status = canvas->RefreshRect(&inclusive, 0);
    if (status != kStatusOk) return status;
  }
  if (rect.right > rect.left) NoteChangedRect(rect);
  if (notify) {
    const int32_t index = canvas->GetLayerManager().IndexOf(this);
    (void)ForwardToEngine(kMsgLayerChangedNotice, reinterpret_cast<uint64_t>(canvas),
                          uint64_t(uint32_t(index)));
  }
  return kStatusOk;
}

void CTextLayer::InvalidateCanvasRect(IRect r, uint32_t updateNow) {
  CCanvas* canvas = TextLayerCanvas();
  if (!canvas || !canvas->GetViewWidget()) return;
  const float z = canvas->GetZoom();
  const IRect scaled{RoundHalfAway(float(r.left) * z), RoundHalfAway(float(r.top) * z),
                     RoundHalfAway(float(r.right + 1) * z), RoundHalfAway(float(r.bottom + 1) * z)};
  canvas->GetUpdater().InvalidateCanvasRect(scaled, updateNow);
}

IRect CTextLayer::EditedLinesRect() {
  const int32_t a = editor.Caret().line, b = editor.Anchor().line;
  const int32_t first = std::min(a, b), last = std::max(a, b);
  return {0, editor.GetLineTop(first), FrameSize().x, editor.GetLineBottom(last) + 1};
}

void CTextLayer::InvalidateEditedLines(uint32_t updateNow) {
  if (editor.GetLineCount() == 0) return;
  const FRect bounds = FRectInflate(GetRectBounds(EditedLinesRect()), {1, 1, 1, 1});
  InvalidateCanvasRect(RoundFRect(bounds), updateNow);
}

void CTextLayer::RefreshTextRects(const IRect& a, const IRect& b) {
  CCanvas* canvas = TextLayerCanvas();
  if (!canvas || !canvas->GetViewWidget()) return;
  const IRect A = RoundFRect(FRectInflate(GetRectBounds(a), {1, 1, 1, 1}));
  const IRect B = RoundFRect(FRectInflate(GetRectBounds(b), {1, 1, 1, 1}));
  InvalidateCanvasRect(A, 0);
  IRect parts[4];
  const uint32_t n = SubtractRect(B, A, parts);
  for (uint32_t i = 0; i < n; ++i) InvalidateCanvasRect(parts[i], 0);
  canvas->GetViewWidget()->Update();
}
