#include "engine/cells/ScaledCellCopies.h"

#include <algorithm>

#include "engine/cells/ChannelPixels.h"
#include "engine/cells/ChannelTransfer.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/detail/CellRows.h"
#include "engine/cells/detail/CellSums.h"
#include "engine/cells/detail/PaintBlendKernels.h"
#include "framework/core/AllocHooks.h"
#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"

using cellrows::LinearWeight;
using cellrows::SmoothWeight;
using cellsums::CellSum;
using cellsums::ColourSum;

namespace {

constexpr int64_t kOne = 0x10000;

// How many source units one destination unit covers. 64 bits: sides past 32767 overflow the
// shift in 32.
int64_t Factor(int32_t from, int32_t to) { return (static_cast<int64_t>(from) << 16) / to; }
int64_t SampleStart(int64_t s) { return s >= 0x8000 ? s - kOne : -0x8000; }
bool Sampling(int64_t sx, int64_t sy) { return sx < 0x20000 && sy < 0x20000; }

// The two source indices a position reads; at the last index, and for the one negative
// position (-0.5), the edge index serves twice.
struct Tap {
  int32_t first;
  int32_t second;
  bool edge;
};
Tap TapAt(int64_t p, int32_t size) {
  if (p < 0) return {0, 0, true};
  const auto i = static_cast<int32_t>(std::min<int64_t>(p >> 16, size - 1));
  if (i >= size - 1) return {i, i, true};
  return {i, i + 1, false};
}

// The source range [lo, hi) destination index i averages, at least one wide.
void BoxAt(int64_t s, int32_t i, int32_t size, int32_t* lo, int32_t* hi) {
  *lo = static_cast<int32_t>(std::min<int64_t>((i * s) >> 16, size - 1));
  *hi = static_cast<int32_t>(std::min<int64_t>(((i + 1) * s) >> 16, size));
  if (*hi <= *lo) *hi = *lo + 1;
}

// The right-edge rule: only the vertical pair of one column, a transparent one taking the
// other's colour.
uint32_t VerticalPair(uint32_t a, uint32_t b, uint32_t fy) {
  using paintblend::Ch;
  if ((a >> 24) == 0)
    a = b & 0x00FFFFFFu;
  else if ((b >> 24) == 0)
    b = a & 0x00FFFFFFu;
  const uint32_t w = (fy * 0x810101u) >> 23;
  if ((a & 0x00FFFFFFu) == (b & 0x00FFFFFFu))
    return (a & 0x00FFFFFFu) | paintblend::TowardRounded(a >> 24, b >> 24, w) << 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= paintblend::Toward(Ch(a, shift), Ch(b, shift), w) << shift;
  return out;
}

// Scratch rows from the allocation hooks; Ok() is false when one could not be had.
template <typename T>
class Rows {
 public:
  Rows(int32_t count, int32_t width) : count_(count) {
    block_ = static_cast<T*>(
        gCAlloc(static_cast<uint64_t>(count) * static_cast<uint64_t>(width) * sizeof(T)));
    width_ = width;
  }
  ~Rows() { gCFree(block_); }
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
  bool Ok() const { return block_ != nullptr || count_ == 0; }
  T* operator[](int32_t i) const { return block_ + static_cast<int64_t>(i) * width_; }

 private:
  T* block_ = nullptr;
  int32_t count_;
  int32_t width_ = 0;
};

// Two source rows of cells, each read once as the destination rows move down.
class CellRowPair {
 public:
  explicit CellRowPair(CPaintCellNav* nav) : nav_(nav), rows_(2, nav->GetWidth()) {}
  bool Ok() const { return rows_.Ok(); }
  // Rows a and b held at once; the one of them already held is never the one replaced.
  void Get(int32_t a, int32_t b, const PaintCell** rowA, const PaintCell** rowB) {
    const int slotA = Load(a, -1);
    const int slotB = Load(b, slotA);
    *rowA = rows_[slotA];
    *rowB = rows_[slotB];
  }

 private:
  int Load(int32_t y, int keep) {
    for (int slot = 0; slot < 2; ++slot)
      if (held_[slot] == y) return slot;
    const int slot = keep == 0 ? 1 : keep == 1 ? 0 : (held_[0] <= held_[1] ? 0 : 1);
    cellrows::Read(nav_, y, rows_[slot]);
    held_[slot] = y;
    return slot;
  }

  CPaintCellNav* nav_;
  Rows<PaintCell> rows_;
  int32_t held_[2] = {-1, -1};
};

// Bilinear colours of a source given as rows of something with a colour, into `emit(i, j, c)`.
// `rowsOf(a, b, &rowA, &rowB)` hands out two source rows at once.
template <typename RowsOf, typename ColourOf, typename Emit>
void SampleColours(int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH, bool smooth,
                   bool edgeRule, RowsOf rowsOf, ColourOf colourOf, Emit emit) {
  const int64_t sx = Factor(srcW, dstW), sy = Factor(srcH, dstH);
  const int64_t x0 = SampleStart(sx), y0 = SampleStart(sy);
  for (int32_t j = 0; j < dstH; ++j) {
    const int64_t y = y0 + j * sy;
    const Tap ty = TapAt(y, srcH);
    const uint32_t fy = smooth ? SmoothWeight(y) : LinearWeight(y);
    typename RowsOf::Row upper = nullptr, lower = nullptr;
    rowsOf(ty.first, ty.second, &upper, &lower);
    for (int32_t i = 0; i < dstW; ++i) {
      const int64_t x = x0 + i * sx;
      const Tap tx = TapAt(x, srcW);
      const uint32_t fx = smooth ? SmoothWeight(x) : LinearWeight(x);
      uint32_t c;
      if (tx.edge && edgeRule)
        c = VerticalPair(colourOf(upper[tx.first]), colourOf(lower[tx.first]), fy);
      else
        c = BilerpColour(colourOf(upper[tx.first]), colourOf(upper[tx.second]),
                         colourOf(lower[tx.first]), colourOf(lower[tx.second]), fx, fy);
      emit(i, j, c);
    }
  }
}

// Box averages, one destination row at a time, each source row read once per destination row.
template <typename Sum, typename RowOf, typename Add, typename Emit>
bool AverageBoxes(int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH, RowOf rowOf, Add add,
                  Emit emit) {
  const int64_t sx = Factor(srcW, dstW), sy = Factor(srcH, dstH);
  Rows<Sum> sums(1, dstW);
  Rows<int32_t> columns(2, dstW);
  if (!sums.Ok() || !columns.Ok()) return false;
  for (int32_t i = 0; i < dstW; ++i) BoxAt(sx, i, srcW, &columns[0][i], &columns[1][i]);
  for (int32_t j = 0; j < dstH; ++j) {
    int32_t top, bottom;
    BoxAt(sy, j, srcH, &top, &bottom);
    std::fill_n(sums[0], dstW, Sum{});
    for (int32_t r = top; r < bottom; ++r) {
      const auto* row = rowOf(r);
      for (int32_t i = 0; i < dstW; ++i)
        for (int32_t c = columns[0][i]; c < columns[1][i]; ++c) add(sums[0][i], row[c]);
    }
    emit(j, sums[0]);
  }
  return true;
}

// The row sources of the sampling loop.
struct ImageRows {
  using Row = const uint32_t*;
  CImNav* image;
  void operator()(int32_t a, int32_t b, Row* rowA, Row* rowB) const {
    *rowA = image->Row(a);
    *rowB = image->Row(b);
  }
};
struct CellRows {
  using Row = const PaintCell*;
  CellRowPair* pair;
  void operator()(int32_t a, int32_t b, Row* rowA, Row* rowB) const { pair->Get(a, b, rowA, rowB); }
};

uint32_t ColourOfPixel(uint32_t p) { return p; }
uint32_t ColourOfCell(const PaintCell& c) { return c.colour; }

bool Usable(CPaintCellNav* cells) {
  return cells && cells->GetWidth() > 0 && cells->GetHeight() > 0;
}
bool Usable(CImNav* image) {
  return image && image->IsLocked() && image->GetWidth() > 0 && image->GetHeight() > 0;
}

}  // namespace

gCStatus ScaleImageToCells(CPaintCellNav* cells, CImNav* image) {
  if (!Usable(cells) || !Usable(image)) return kStatusOk;
  const int32_t W = cells->GetWidth(), H = cells->GetHeight();
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  Rows<PaintCell> out(1, W);
  if (!out.Ok()) return kStatusNoMemory;
  auto rowOf = [&](int32_t y) { return image->Row(y); };
  if (Sampling(Factor(w, W), Factor(h, H))) {
    SampleColours(w, h, W, H, false, true, ImageRows{image}, ColourOfPixel,
                  [&](int32_t i, int32_t j, uint32_t c) {
                    out[0][i] = PaintCell{c, 0, 0, 0};
                    if (i == W - 1) cellrows::Write(cells, 0, j, out[0], W);
                  });
    return kStatusOk;
  }
  const bool done = AverageBoxes<ColourSum>(
      w, h, W, H, rowOf, [](ColourSum& s, uint32_t p) { s.Add(p); },
      [&](int32_t j, const ColourSum* sums) {
        for (int32_t i = 0; i < W; ++i) out[0][i] = PaintCell{sums[i].Colour(), 0, 0, 0};
        cellrows::Write(cells, 0, j, out[0], W);
      });
  return done ? kStatusOk : kStatusNoMemory;
}

gCStatus TileImageToCells(CPaintCellNav* cells, CImNav* image) {
  if (!Usable(cells) || !Usable(image)) return kStatusOk;
  const int32_t W = cells->GetWidth(), H = cells->GetHeight();
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  Rows<PaintCell> out(1, W);
  if (!out.Ok()) return kStatusNoMemory;
  auto startOf = [](int32_t size, int32_t span) {
    int32_t s = ((size - ((span - size) / 2) % size) - 1) % size;
    return s < 0 ? s + size : s;
  };
  const int32_t x0 = startOf(w, W);
  int32_t row = startOf(h, H);
  for (int32_t j = 0; j < H; ++j) {
    const uint32_t* pixels = image->Row(row);
    for (int32_t i = 0, column = x0; i < W; ++i) {
      out[0][i] = PaintCell{pixels[column], 0, 0, 0};
      if (++column == w) column = 0;
    }
    cellrows::Write(cells, 0, j, out[0], W);
    if (++row == h) row = 0;
  }
  return kStatusOk;
}

gCStatus CopyCells(CPaintCellNav* dst, CPaintCellNav* src) {
  if (!Usable(dst) || !Usable(src)) return kStatusOk;
  const int32_t w = std::min(dst->GetWidth(), src->GetWidth());
  const int32_t h = std::min(dst->GetHeight(), src->GetHeight());
  Rows<PaintCell> row(1, src->GetWidth());
  if (!row.Ok()) return kStatusNoMemory;
  // A tile that cannot be made would lose its paint: the copy fails rather than thin out.
  for (int32_t y = 0; y < h; ++y) {
    cellrows::Read(src, y, row[0]);
    if (!cellrows::Write(dst, 0, y, row[0], w)) return kStatusNoMemory;
  }
  return kStatusOk;
}

gCStatus ScaleCells(CPaintCellNav* dst, CPaintCellNav* src, uint32_t linear) {
  if (!Usable(dst) || !Usable(src)) return kStatusOk;
  const int32_t W = dst->GetWidth(), H = dst->GetHeight();
  const int32_t w = src->GetWidth(), h = src->GetHeight();
  const int64_t sx = Factor(w, W), sy = Factor(h, H);
  Rows<PaintCell> out(1, W);
  if (!out.Ok()) return kStatusNoMemory;
  if (Sampling(sx, sy)) {
    CellRowPair rows(src);
    if (!rows.Ok()) return kStatusNoMemory;
    const int64_t x0 = SampleStart(sx), y0 = SampleStart(sy);
    for (int32_t j = 0; j < H; ++j) {
      const int64_t y = y0 + j * sy;
      const Tap ty = TapAt(y, h);
      const uint32_t fy = linear ? LinearWeight(y) : SmoothWeight(y);
      const PaintCell *upper, *lower;
      rows.Get(ty.first, ty.second, &upper, &lower);
      for (int32_t i = 0; i < W; ++i) {
        const int64_t x = x0 + i * sx;
        const Tap tx = TapAt(x, w);
        const uint32_t fx = linear ? LinearWeight(x) : SmoothWeight(x);
        const PaintCell &c00 = upper[tx.first], &c10 = upper[tx.second];
        const PaintCell &c01 = lower[tx.first], &c11 = lower[tx.second];
        if (IsEmptyPaintCell(c00) && IsEmptyPaintCell(c10) && IsEmptyPaintCell(c01) &&
            IsEmptyPaintCell(c11))
          out[0][i] = PaintCell{};
        else
          SamplePaintCellsBilinear(&out[0][i], c00, c10, c01, c11, fx, fy);
      }
      if (!cellrows::Write(dst, 0, j, out[0], W)) return kStatusNoMemory;
    }
    return kStatusOk;
  }
  Rows<PaintCell> in(1, w);
  if (!in.Ok()) return kStatusNoMemory;
  bool whole = true;
  const bool done = AverageBoxes<CellSum>(
      w, h, W, H,
      [&](int32_t y) {
        cellrows::Read(src, y, in[0]);
        return static_cast<const PaintCell*>(in[0]);
      },
      [](CellSum& s, const PaintCell& c) { s.Add(c); },
      [&](int32_t j, const CellSum* sums) {
        for (int32_t i = 0; i < W; ++i) out[0][i] = sums[i].Cell();
        if (!cellrows::Write(dst, 0, j, out[0], W)) whole = false;
      });
  return done && whole ? kStatusOk : kStatusNoMemory;
}

namespace {

// The cells' colours scaled to W x H, each handed to `store(i, j, colour)`: sampled with linear
// weights and the right-edge rule for images, with smooth weights for plug-in buffers.
template <typename Store>
gCStatus ScaleCellColours(CPaintCellNav* cells, int32_t W, int32_t H, bool smooth,
                          bool forceSampling, Store store) {
  const int32_t w = cells->GetWidth(), h = cells->GetHeight();
  if (Sampling(Factor(w, W), Factor(h, H)) || forceSampling) {
    CellRowPair rows(cells);
    if (!rows.Ok()) return kStatusNoMemory;
    SampleColours(w, h, W, H, smooth, !smooth, CellRows{&rows}, ColourOfCell, store);
    return kStatusOk;
  }
  Rows<PaintCell> in(1, w);
  if (!in.Ok()) return kStatusNoMemory;
  const bool done = AverageBoxes<ColourSum>(
      w, h, W, H,
      [&](int32_t y) {
        cellrows::Read(cells, y, in[0]);
        return static_cast<const PaintCell*>(in[0]);
      },
      [](ColourSum& s, const PaintCell& c) { s.Add(c.colour); },
      [&](int32_t j, const ColourSum* sums) {
        for (int32_t i = 0; i < W; ++i) store(i, j, sums[i].Colour());
      });
  return done ? kStatusOk : kStatusNoMemory;
}

}  // namespace

gCStatus ScaleCellsToImage(CPaintCellNav* cells, CImNav* image) {
  if (!Usable(cells) || !Usable(image)) return kStatusOk;
  return ScaleCellColours(cells, image->GetWidth(), image->GetHeight(), false, false,
                          [&](int32_t i, int32_t j, uint32_t c) { image->Row(j)[i] = c; });
}

gCStatus ScaleCellsToChannels(CPaintCellNav* cells, const ChannelRequest& request) {
  if (!Usable(cells) || !request.buffer) return kStatusOk;
  const IRect area = request.buffer->area;
  const int32_t W = area.right - area.left, H = area.bottom - area.top;
  if (W <= 0 || H <= 0) return kStatusOk;
  return ScaleCellColours(
      cells, W, H, true, request.forceSampling != 0, [&](int32_t i, int32_t j, uint32_t colour) {
        channelpixels::StoreColour(
            request, channelpixels::PixelAddress(*request.buffer, area.left + i, area.top + j),
            colour);
      });
}
