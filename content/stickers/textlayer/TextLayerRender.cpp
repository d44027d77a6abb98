// The laid-out text into the layer's cells under the frame's turn: a 16.16 walk over the target
// rectangle, the line followed by at most one step per row and per cell, four samples of the
// colour and extras images blended per cell. Only cells that change are written, and an empty
// cell never makes a tile, so clearing a sparse layer costs nothing.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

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
  PaintCell out{};
  InterpolatePaintCells(&out, CellOf(p[0], e[0]), CellOf(p[1], e[1]), CellOf(p[2], e[2]),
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

// Moves a line index by at most one toward the line that holds y.
int32_t StepLine(const LineRows* lines, int32_t count, int32_t line, int32_t y) {
  if (y < lines[line].top && line > 0) return line - 1;
  if (y >= lines[line].top + lines[line].height && line < count - 1) return line + 1;
  return line;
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

  int32_t current = std::max(editor.LineAtY(OY >> 16), 0);
  current = std::min(current, lineCount - 1);
  IRect changed{0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
  const PaintCell empty{};
  for (int32_t j = 0; j < rect.bottom - rect.top; ++j) {
    const int32_t y = rect.top + j;
    int32_t u = int32_t(uint32_t(OX) + uint32_t(j) * uint32_t(rowX));
    int32_t v = int32_t(uint32_t(OY) + uint32_t(j) * uint32_t(rowY));
    current = StepLine(L, lineCount, current, v >> 16);
    int32_t first = 0x7FFFFFFF, last = -1;
    CPaintCellMap::CPaintCellTile* tile = nullptr;
    int32_t tileIndex = -1;
    // An unturned row on whole pixels reads one sample a cell: the cells are the row's pixels.
    if (cellY == 0 && cellX == 65536 && (u & 0xFF00) == 0 && (v & 0xFF00) == 0) {
      const int32_t Y = v >> 16;
      current = StepLine(L, lineCount, current, Y);
      const LineRows& a = L[current];
      const bool has = Y >= a.top && Y < a.top + a.height;
      const uint32_t* pa = has ? a.colour->Row(Y - a.top) : nullptr;
      const uint32_t* ea = has ? a.extras->Row(Y - a.top) : nullptr;
      int32_t X = u >> 16;
      for (int32_t x = rect.left; x < rect.right;) {
        const int32_t runEnd = std::min(rect.right, (x | (kPaintTileSide - 1)) + 1);
        const int32_t index = map.TileIndexOf(x, y);
        tile = map.GetTile(index, 1);
        PaintCell* row = tile ? tile->cells + (y & (kPaintTileSide - 1)) * kPaintTileSide : nullptr;
        for (; x < runEnd; ++x, ++X) {
          PaintCell cell{};
          if (has && X >= 0 && X < a.width) {
            const uint32_t pw = pa[X];
            cell.colour = pw >> 24 ? pw : 0u;
            cell.surface = uint8_t((ea[X] >> 8) & kPaintSurfaceMask);
            cell.metallic = uint8_t(ea[X] & 0xFF);
          }
          if (!row) {
            if (!CellChanged(cell, empty)) continue;
            tile = map.GetTile(index, 0);
            if (!tile) {
              release();
              return kStatusNoMemory;
            }
            row = tile->cells + (y & (kPaintTileSide - 1)) * kPaintTileSide;
          }
          PaintCell& stored = row[x & (kPaintTileSide - 1)];
          if (!CellChanged(cell, stored)) continue;
          stored = cell;
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    } else {
      // What the samples read, kept while the cell stays on the same rows of the same lines
      // (along a whole row when the text is not turned).
      int32_t keptY = INT32_MIN, keptA = -1, keptB = -1;
      bool outside = false;
      bool hasA = false, hasB = false;
      int32_t wa = 0, wb = 0, wide = 0;
      const uint32_t *pa = nullptr, *ea = nullptr, *pb = nullptr, *eb = nullptr;
      for (int32_t x = rect.left; x < rect.right; ++x) {
        const int32_t X = u >> 16, Y = v >> 16;
        const uint32_t fx = (uint32_t(u) >> 8) & 0xFF, fy = (uint32_t(v) >> 8) & 0xFF;
        u = int32_t(uint32_t(u) + uint32_t(cellX));
        v = int32_t(uint32_t(v) + uint32_t(cellY));
        PaintCell cell{};
        if (X < -1 || X >= widest || Y < -2 || Y >= textBottom) {
          // Outside the text the walk only clears; the line is found afresh on the way in
          // (where stepping would have reached it too: a cell moves one row at the most).
          outside = true;
        } else {
          if (outside) {
            outside = false;
            current = std::clamp(editor.LineAtY(std::max(Y, 0)), 0, lineCount - 1);
          }
          current = StepLine(L, lineCount, current, Y);
          const int32_t below = StepLine(L, lineCount, current, Y + 1);
          if (Y != keptY || current != keptA || below != keptB) {
            keptY = Y;
            keptA = current;
            keptB = below;
            const LineRows& a = L[current];
            const LineRows& b = L[below];
            hasA = Y >= a.top && Y < a.top + a.height;
            hasB = Y + 1 >= b.top && Y + 1 < b.top + b.height;
            wa = hasA ? a.width : 0;
            wb = hasB ? b.width : 0;
            wide = std::max(wa, wb);
            if (hasA) pa = a.colour->Row(Y - a.top), ea = a.extras->Row(Y - a.top);
            if (hasB) pb = b.colour->Row(Y + 1 - b.top), eb = b.extras->Row(Y + 1 - b.top);
          }
          if (!(X < -1 || X >= wide || (!hasA && !hasB))) {
            uint32_t pw[4] = {0, 0, 0, 0}, ew[4] = {0, 0, 0, 0};
            if (hasA) {
              if (X >= 0 && X < wa) pw[0] = pa[X], ew[0] = ea[X];
              if (X < wa - 1) pw[1] = pa[X + 1], ew[1] = ea[X + 1];
            }
            if (hasB) {
              if (X >= 0 && X < wb) pw[2] = pb[X], ew[2] = eb[X];
              if (X < wb - 1) pw[3] = pb[X + 1], ew[3] = eb[X + 1];
            }
            cell = BlendSamplesInline(pw, ew, fx, fy);
          }
        }
        const int32_t index = map.TileIndexOf(x, y);
        if (index != tileIndex) {
          tileIndex = index;
          tile = map.GetTile(index, 1);
        }
        const bool isEmpty = !CellChanged(cell, empty);
        if (!tile) {
          if (isEmpty) continue;
          tile = map.GetTile(index, 0);
          if (!tile) {
            release();
            return kStatusNoMemory;
          }
        }
        PaintCell& stored =
            tile->cells[(y & (kPaintTileSide - 1)) * kPaintTileSide + (x & (kPaintTileSide - 1))];
        if (!CellChanged(cell, stored)) continue;
        stored = cell;
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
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
