/*
 * Scales the pixels of one navigator into another, either by fixed-point bilinear interpolation or
 * by averaging boxes of source pixels. ResampleImage runs the shared checks, derives a step per
 * direction and picks the filter; BoxNav does the averaging and can also be called directly. For
 * 32 from 32 bits both first try a routine that works in scratch memory. That routine returns
 * false before it has written anything, so the plain per-pixel template can take over on an
 * untouched target.
 */
#include "framework/image/ops/Resample.h"

#include <algorithm>

#include "framework/core/AllocHooks.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/detail/ResampleKernels.h"
#include "framework/image/ops/detail/ResampleSteps.h"

using namespace resample;

namespace {

// Scratch memory through the hooks, freed on every way out.
struct Scratch {
  // Null when the allocation failed; the constructor does not report it, so users test this before
  // dividing the block up.
  void* block = nullptr;
  explicit Scratch(uint64_t bytes) : block(gCAlloc(bytes)) {}
  ~Scratch() { gCFree(block); }
  // A copy would free the same block a second time.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

inline const uint32_t* Row32(const CImNavBase* nav, int32_t y) {
  return reinterpret_cast<const uint32_t*>(nav->RowBytes(y));
}

// ---- Bilinear ----

// One target pixel of the general bilinear, for every pair of 8- and 32-bit navigators.
template <bool Source32>
uint32_t BilinearSample(const uint8_t* a, const uint8_t* b, int32_t ix, uint32_t fx, uint32_t fy,
                        int32_t width) {
  if constexpr (Source32) {
    const uint32_t* ra = reinterpret_cast<const uint32_t*>(a);
    const uint32_t* rb = reinterpret_cast<const uint32_t*>(b);
    // Interior means that ix and ix + 1 are both real columns: with a width of 4 that is ix 0 to
    // 2, while -1 and 3 have a single column to read and blend only between the rows.
    if (ix >= 0 && ix < width - 1) return Bilerp(ra[ix], ra[ix + 1], rb[ix], rb[ix + 1], fx, fy);
    // Only the left side is clamped, so ix must not exceed width - 1.
    const int32_t cx = ix < 0 ? 0 : ix;
    return EdgeColumn(ra[cx], rb[cx], fy);
  } else {
    if (ix >= 0 && ix < width - 1)
      return LerpChannel(LerpChannel(a[ix], a[ix + 1], fx), LerpChannel(b[ix], b[ix + 1], fx), fy);
    const int32_t cx = ix < 0 ? 0 : ix;
    return LerpChannel(a[cx], b[cx], fy);
  }
}

// Needs no scratch memory, so it also serves 32 from 32 when BilinearCached gives up.
// Interpolation runs at the source's depth and the result is converted afterwards, once per target
// pixel.
template <bool Target32, bool Source32>
void BilinearPlain(CImNavBase* target, CImNavBase* source, const Axis& ax, const Axis& ay) {
  const int32_t w = source->GetWidth(), h = source->GetHeight();
  for (int32_t j = 0; j < target->GetHeight(); ++j) {
    const int32_t py = Position(ay, j);
    int32_t ra, rb;
    RowPairFor(Whole(py), h, ra, rb);
    const uint8_t* a = source->RowBytes(ra);
    const uint8_t* b = source->RowBytes(rb);
    const uint32_t fy = Fraction(py);
    uint8_t* out = target->RowBytes(j);
    for (int32_t i = 0; i < target->GetWidth(); ++i) {
      const int32_t px = Position(ax, i);
      const uint32_t v = BilinearSample<Source32>(a, b, Whole(px), Fraction(px), fy, w);
      if constexpr (Target32) {
        reinterpret_cast<uint32_t*>(out)[i] = Source32 ? v : Grey(v);
      } else {
        out[i] = static_cast<uint8_t>(Source32 ? Mean3(v) : v);
      }
    }
  }
}

// 32 from 32 through horizontally filtered source rows: each source row is filtered once and
// shared by every target row that reads it. False without scratch memory.
bool BilinearCached(CImNavBase* target, CImNavBase* source, const Axis& ax, const Axis& ay) {
  const int32_t w = source->GetWidth(), h = source->GetHeight();
  const int32_t width = target->GetWidth();
  // Interior target columns read two source columns; they form one run [i0, i1).
  int32_t i0 = 0;
  while (i0 < width && Whole(Position(ax, i0)) < 0) ++i0;
  // Columns from w - 1 on have no right neighbour. A source one pixel wide has no interior at all,
  // which leaves n at 0.
  int32_t i1 = i0;
  while (i1 < width && Whole(Position(ax, i1)) < w - 1) ++i1;
  const int32_t n = i1 - i0;
  // Per interior column: two cached pixels of 4 bytes, a 4-byte column index and a 1-byte
  // fraction. For n = 100 that is 1300 bytes, with the rows at 0 and 400, the indices at 800 and
  // the fractions at 1200. The fractions go last so that the 4-byte arrays stay aligned.
  const uint64_t bytes = static_cast<uint64_t>(n) * (4 + 1 + 8);
  // Asking for 1 byte when n is 0 keeps a null block meaning failure alone; the edge columns are
  // still drawn below.
  Scratch scratch(bytes > 0 ? bytes : 1);
  if (!scratch.block) return false;
  uint32_t* cache[2] = {static_cast<uint32_t*>(scratch.block),
                        static_cast<uint32_t*>(scratch.block) + n};
  int32_t* column = reinterpret_cast<int32_t*>(cache[1] + n);
  uint8_t* fraction = reinterpret_cast<uint8_t*>(column + n);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t px = Position(ax, i0 + i);
    column[i] = Whole(px);
    fraction[i] = static_cast<uint8_t>(Fraction(px));
  }
  // Source rows count from 0, so -1 marks an empty slot.
  int32_t cached[2] = {-1, -1};
  // Returns the slot that holds the filtered row, or fills the slot that does not hold `keep`, the
  // other row of the pair. With rows 4 and 5 cached and 5 and 6 wanted, row 5 is found in slot 1
  // and row 6 replaces row 4 in slot 0. Without `keep`, the second call could overwrite the row
  // the first one returned.
  auto filtered = [&](int32_t row, int32_t keep) -> const uint32_t* {
    for (int s = 0; s < 2; ++s)
      if (cached[s] == row) return cache[s];
    const int s = cached[0] == keep ? 1 : 0;
    resample_kernels::LerpColumns(cache[s], Row32(source, row), column, fraction, n);
    cached[s] = row;
    return cache[s];
  };
  for (int32_t j = 0; j < target->GetHeight(); ++j) {
    const int32_t py = Position(ay, j);
    int32_t ra, rb;
    RowPairFor(Whole(py), h, ra, rb);
    const uint32_t fy = Fraction(py);
    uint32_t* out = reinterpret_cast<uint32_t*>(target->RowBytes(j));
    if (n > 0) {
      const uint32_t* ha = filtered(ra, rb);
      const uint32_t* hb = filtered(rb, ra);
      // A zero fraction or one row twice is the upper row as it stands.
      if (fy == 0 || ha == hb) {
        std::copy_n(ha, n, out + i0);
      } else {
        resample_kernels::LerpRows(out + i0, ha, hb, n, fy);
      }
    }
    // Edge columns blend one source column between the two rows, so they read the unfiltered rows.
    const uint32_t* a = Row32(source, ra);
    const uint32_t* b = Row32(source, rb);
    for (int32_t i = 0; i < width; ++i) {
      // Jumps over the run written above. The run can reach the right edge, hence the second test;
      // when n is 0, i1 equals i0 and no column is skipped.
      if (i == i0) i = i1;
      if (i >= width) break;
      const int32_t ix = Whole(Position(ax, i));
      const int32_t cx = ix < 0 ? 0 : ix;
      out[i] = EdgeColumn(a[cx], b[cx], fy);
    }
  }
  return true;
}

// ---- Box ----

template <bool Target32, bool Source32>
void BoxPlain(CImNavBase* target, CImNavBase* source, const Axis& ax, const Axis& ay) {
  for (int32_t j = 0; j < target->GetHeight(); ++j) {
    // A box ends where the next one starts, so boxes neither overlap nor leave gaps. A step of 2.5
    // gives starts 0, 2 and 5, that is boxes of 2 and 3 rows.
    const int32_t y0 = BoxStart(ay, j), y1 = BoxStart(ay, j + 1);
    uint8_t* out = target->RowBytes(j);
    for (int32_t i = 0; i < target->GetWidth(); ++i) {
      const int32_t x0 = BoxStart(ax, i), x1 = BoxStart(ax, i + 1);
      const uint64_t n = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
      // Enlarging gives some boxes no source pixels; skipping them also avoids a division by zero.
      if (n == 0) continue;
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* row = source->RowBytes(y);
        for (int32_t x = x0; x < x1; ++x) {
          if constexpr (Source32) {
            const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
            for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 255u;
          } else {
            sum[0] += row[x];
          }
        }
      }
      if constexpr (Target32 && Source32) {
        uint32_t p = 0;
        // The division rounds down, and a mean of bytes stays within 255, so no channel spills
        // into the next.
        for (int c = 0; c < 4; ++c) p |= static_cast<uint32_t>(sum[c] / n) << (8 * c);
        reinterpret_cast<uint32_t*>(out)[i] = p;
      } else if constexpr (Target32) {
        reinterpret_cast<uint32_t*>(out)[i] = Grey(static_cast<uint32_t>(sum[0] / n));
      } else if constexpr (Source32) {
        // Dividing once by 3 * n rounds once. Alpha, in sum[3], takes no part.
        out[i] = static_cast<uint8_t>((sum[0] + sum[1] + sum[2]) / (3 * n));
      } else {
        out[i] = static_cast<uint8_t>(sum[0] / n);
      }
    }
  }
}

// 32 from 32, a target row at a time from the source rows of its boxes. False when the totals
// could overflow 32 bits or there is no scratch memory.
bool BoxSwept(CImNavBase* target, CImNavBase* source, const Axis& ax, const Axis& ay) {
  const int32_t width = target->GetWidth();
  // Upper bound for a box's width: the whole part of the step plus one, so 3 for a step of 2.5.
  const uint64_t boxW = static_cast<uint64_t>(ax.step >> 16) + 1;
  const uint64_t boxH = static_cast<uint64_t>(ay.step >> 16) + 1;
  // Worst case is 255 in every pixel of the largest box, which 32-bit totals hold up to 16843009
  // pixels.
  if (boxW * boxH * 255u > 0xFFFFFFFFull) return false;
  const uint64_t bytes = (static_cast<uint64_t>(width) * 4 + static_cast<uint64_t>(width) + 1) * 4 +
                         boxH * sizeof(const uint32_t*);
  Scratch scratch(bytes);
  if (!scratch.block) return false;
  // The row pointers come first because they need the strictest alignment; four totals per column
  // and width + 1 box edges follow.
  const uint32_t** rows = static_cast<const uint32_t**>(scratch.block);
  uint32_t* sums = reinterpret_cast<uint32_t*>(rows + boxH);
  int32_t* edge = reinterpret_cast<int32_t*>(sums + static_cast<ptrdiff_t>(width) * 4);
  for (int32_t i = 0; i <= width; ++i) edge[i] = BoxStart(ax, i);
  // No box that gets divided has 0 pixels, so the first one always computes its reciprocal. It is
  // then reused until the pixel count changes.
  uint32_t lastN = 0;
  uint64_t reciprocal = 0;
  for (int32_t j = 0; j < target->GetHeight(); ++j) {
    const int32_t y0 = BoxStart(ay, j), y1 = BoxStart(ay, j + 1);
    if (y1 == y0) continue;
    for (int32_t y = y0; y < y1; ++y) rows[y - y0] = Row32(source, y);
    resample_kernels::BoxSums(sums, rows, y1 - y0, edge, width);
    uint32_t* out = reinterpret_cast<uint32_t*>(target->RowBytes(j));
    for (int32_t i = 0; i < width; ++i) {
      const uint32_t n =
          static_cast<uint32_t>(edge[i + 1] - edge[i]) * static_cast<uint32_t>(y1 - y0);
      if (n == 0) continue;
      const uint32_t* s = sums + 4 * static_cast<ptrdiff_t>(i);
      uint32_t p;
      if (n <= resample_kernels::kMaxReciprocalBox) {
        if (n != lastN) {
          lastN = n;
          reciprocal = resample_kernels::Reciprocal(n);
        }
        p = resample_kernels::DivideBy(s[0], reciprocal) |
            resample_kernels::DivideBy(s[1], reciprocal) << 8 |
            resample_kernels::DivideBy(s[2], reciprocal) << 16 |
            resample_kernels::DivideBy(s[3], reciprocal) << 24;
      } else {
        p = s[0] / n | (s[1] / n) << 8 | (s[2] / n) << 16 | (s[3] / n) << 24;
      }
      out[i] = p;
    }
  }
  return true;
}

}  // namespace

// Averages at any step, also when enlarging, where target pixels with empty boxes keep their old
// value.
gCStatus BoxNav(CImNavBase* target, CImNavBase* source) {
  bool done = false;
  const gCStatus status = PrepareNavs(target, source, done);
  if (done) return status;
  const Axis ax = AxisFor(source->GetWidth(), target->GetWidth());
  const Axis ay = AxisFor(source->GetHeight(), target->GetHeight());
  const bool t32 = Is32(target), s32 = Is32(source);
  if (t32 && s32) {
    if (!BoxSwept(target, source, ax, ay)) BoxPlain<true, true>(target, source, ax, ay);
  } else if (t32) {
    BoxPlain<true, false>(target, source, ax, ay);
  } else if (s32) {
    BoxPlain<false, true>(target, source, ax, ay);
  } else {
    BoxPlain<false, false>(target, source, ax, ay);
  }
  return kStatusOk;
}

gCStatus ResampleImage(CImNavBase* target, CImNavBase* source, bool box) {
  bool done = false;
  const gCStatus status = PrepareNavs(target, source, done);
  if (done) return status;
  const Axis ax = AxisFor(source->GetWidth(), target->GetWidth());
  const Axis ay = AxisFor(source->GetHeight(), target->GetHeight());
  // Both directions must reach the threshold; if one shrinks less, the whole image is
  // interpolated.
  if (box && ax.step >= kHalfStep && ay.step >= kHalfStep) return BoxNav(target, source);
  const uint32_t tb = target->GetBytesPerPixel(), sb = source->GetBytesPerPixel();
  if ((tb != 1 && tb != 4) || (sb != 1 && sb != 4)) return kStatusOk;
  if (tb == 4 && sb == 4) {
    if (!BilinearCached(target, source, ax, ay)) BilinearPlain<true, true>(target, source, ax, ay);
  } else if (tb == 4) {
    BilinearPlain<true, false>(target, source, ax, ay);
  } else if (sb == 4) {
    BilinearPlain<false, true>(target, source, ax, ay);
  } else {
    BilinearPlain<false, false>(target, source, ax, ay);
  }
  return kStatusOk;
}

// Passes ResampleImages one routine for reading a run-length source and one for a pair of
// navigators; both get the same `box`, so the filter choice does not depend on compression.
gCStatus CopyImage(CImageBase* target, CImageBase* source, bool box) {
  return ResampleImages(
      target, source, [&](CImNavBase* nav) { return ResampleRunLengthToNav(nav, source, box); },
      [&](CImNavBase* nav, CImNavBase* from) { return ResampleImage(nav, from, box); });
}
