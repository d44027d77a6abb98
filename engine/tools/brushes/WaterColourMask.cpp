// The watercolour's wet mask of a dab: its rings spread out over wet paint, the lines of wet
// cells they read, and the mask's blur and scaling to a unit.
#include <algorithm>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/brushes/WaterColour.h"
#include "engine/tools/brushes/WaterMaskBlur.h"
#include "framework/core/AllocHooks.h"
#include "framework/image/CImNav.h"
#include "framework/image/ops/Blur.h"

namespace {

#if defined(__SSE2__)
// A line of the rings, its cells side by side, eight at a time: a clear cell under wet paint is
// set where at least two of the three inward cells beside it are. `inward` holds the inward
// line from one cell before to one past; `count` is a multiple of 8, and the copies are padded
// with clear, dry cells. Answers whether any cell was set or wet.
bool SpreadRun(uint16_t* own, const uint16_t* inward, const uint8_t* wet, int32_t count) {
  const __m128i zero = _mm_setzero_si128();
  __m128i reached = zero;
  for (int32_t j = 0; j < count; j += 8) {
    auto load = [](const uint16_t* p) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    // Minus the clear ones among the three: two set is a sum of -1 or 0.
    const __m128i clear = _mm_add_epi16(_mm_add_epi16(_mm_cmpeq_epi16(load(inward + j), zero),
                                                      _mm_cmpeq_epi16(load(inward + j + 1), zero)),
                                        _mm_cmpeq_epi16(load(inward + j + 2), zero));
    const __m128i enough = _mm_cmpgt_epi16(clear, _mm_set1_epi16(-2));
    const __m128i cells = load(own + j);
    const __m128i dry = _mm_cmpeq_epi16(
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(wet + j)), zero), zero);
    const __m128i empty = _mm_cmpeq_epi16(cells, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(own + j),
                     _mm_or_si128(cells, _mm_andnot_si128(dry, _mm_and_si128(empty, enough))));
    reached =
        _mm_or_si128(reached, _mm_andnot_si128(_mm_and_si128(empty, dry), _mm_set1_epi16(-1)));
  }
  return _mm_movemask_epi8(reached) != 0;
}
#endif

// The wet bits of a row's cells eight at a time; answers how many were read, a multiple of 8.
int32_t WetFlags(const PaintCell* cells, int32_t count, uint8_t* wet) {
  int32_t i = 0;
#if defined(__SSE2__)
  static_assert(offsetof(PaintCell, surface) == 6, "the surface is a cell's seventh byte");
  const __m128i bit = _mm_set1_epi64x(kPaintCellWet);
  // Two cells a vector: the surface moved to the bottom of its half and its wet bit kept.
  auto pair = [&](int32_t j) {
    return _mm_and_si128(
        _mm_srli_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + j)), 48), bit);
  };
  for (; i + 8 <= count; i += 8) {
    const __m128i low = _mm_packs_epi32(pair(i), pair(i + 2));
    const __m128i high = _mm_packs_epi32(pair(i + 4), pair(i + 6));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(wet + i),
                     _mm_packus_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128()));
  }
#else
  (void)cells;
  (void)count;
  (void)wet;
#endif
  return i;
}

}  // namespace

gCStatus CWaterColour::BuildMask(StrokeTarget* target, CImNav16* mask, const DabBox& box,
                                 const IRect& rect, float size, bool* finished) {
  const float x = currentState_.head.pen.x, y = currentState_.head.pen.y;
  const float ox = x - static_cast<float>(box.ix), oy = y - static_cast<float>(box.iy);
  const float mean = (currentState_.head.pen.pressure + previousState_.head.pen.pressure) * 0.5f;
  const float radius = (size / 18.0f + std::min(mean * size_ * 20.0f, 6.0f)) *
                       static_cast<float>(box.small) / static_cast<float>(box.big);
  BlurPasses passes;
  const bool blurred = BlurPassesForRadius(radius, &passes);
  const float p = blurred ? passes.p : -1.0f;
  const int32_t width = mask->GetWidth(), height = mask->GetHeight();
  KeptMask& kept = keptMask_;
  auto takeKept = [&]() {
    for (int32_t row = 0; row < height; ++row)
      std::copy_n(kept.finished + row * width, width, mask->Row(row));
    *finished = true;
  };
  // The rectangle's wet flags, read a row at a time; a dab whose rings hang on the same
  // values as the last one's takes its mask without making the rings.
  const int32_t boxW = rect.right - rect.left, boxH = rect.bottom - rect.top;
  const IRect from{rect.left - box.ix, rect.top - box.iy, rect.right - box.ix,
                   rect.bottom - box.iy};
  const uint8_t* wetBox = nullptr;
  int32_t wetNow = 0;
  const int64_t cells = int64_t{boxW} * boxH;
  if ((kept.taken || !keepMask_) && cells > wetBoxCells_) {
    // Room for the larger rectangle; the kept flags go with the old room.
    gCFree(wetBoxes_);
    wetBoxes_ = static_cast<uint8_t*>(gCAlloc(static_cast<uint64_t>(cells) * 2u));
    wetBoxCells_ = wetBoxes_ ? cells : 0;
    kept.keyed = false;
  }
  if ((kept.taken || !keepMask_) && cells <= wetBoxCells_) {
    wetNow = kept.keyed ? 1 - kept.wet : 0;
    uint8_t* flags = wetBoxes_ + wetNow * wetBoxCells_;
    for (int32_t row = 0; row < boxH; ++row)
      ReadWetLine(target, rect.left, rect.top + row, true, boxW, flags + row * boxW);
    wetBox = flags;
  }
  auto sameKey = [&]() {
    return kept.keyed && wetBox && kept.ox == ox && kept.oy == oy && kept.size == size &&
           kept.p == p && kept.width == width && kept.height == height &&
           kept.from.left == from.left && kept.from.top == from.top &&
           kept.from.right == from.right && kept.from.bottom == from.bottom &&
           std::equal(wetBox, wetBox + cells, wetBoxes_ + kept.wet * wetBoxCells_);
  };
  auto keyKept = [&]() {
    kept.keyed = wetBox != nullptr;
    kept.ox = ox;
    kept.oy = oy;
    kept.size = size;
    kept.from = from;
    kept.wet = wetNow;
  };
  kept.taken = false;
  if (keepMask_ && kept.ready && sameKey()) {
    kept.taken = true;
    takeKept();
    return kStatusOk;
  }
  const float r = std::min(size / 4.0f, 20.0f);
  // A cell a whole radius or more away across or down is outside whatever the other distance,
  // so only the disc's square (the pen is within half a cell of the centre), with cells to
  // spare, is measured.
  const auto reach = static_cast<int32_t>(r) + 3;
  const int32_t fromX = std::max(box.head.left, kWaterHeadCentre - reach);
  const int32_t toX = std::min(box.head.right, kWaterHeadCentre + reach + 1);
  for (int32_t hy = box.head.top; hy < box.head.bottom; ++hy) {
    uint16_t* row = mask->Row(hy - box.head.top);
    std::fill(row, row + (box.head.right - box.head.left), uint16_t{0});
    const float dy = static_cast<float>(hy - kWaterHeadCentre) - oy;
    if (!(std::fabs(dy) < r)) continue;
    for (int32_t hx = fromX; hx < toX; ++hx) {
      const float dx = static_cast<float>(hx - kWaterHeadCentre) - ox;
      row[hx - box.head.left] = dx * dx + dy * dy < r * r ? uint16_t{65535} : uint16_t{0};
    }
  }

  // Outward from the disc's inscribed square, one square ring at a time, into wet cells only.
  const int32_t h = box.big >> 1;
  BoxLines lines;
  lines.firstIn = lines.firstPast = box.big;
  // The head line grows with the box line: where it enters and leaves the head rectangle
  // (square, so the same across and down) is found once.
  for (int32_t b = box.big - 1; b >= 0; --b) {
    lines.head[b] = kWaterHeadCentre + (b - h) * box.small / box.big;
    if (lines.head[b] >= box.head.left) lines.firstIn = b;
    if (lines.head[b] >= box.head.right) lines.firstPast = b;
  }
  uint32_t flags[4] = {1, 1, 1, 1};
  const auto start = static_cast<int32_t>(size / (4.0f * std::sqrt(2.0f))) - 1;
  for (int32_t i = start; i <= h - 1; ++i) {
    for (int32_t side = 0; side < 4; ++side)
      SpreadMaskLine(target, mask, box, rect, lines, size, i, side, wetBox, &flags[side]);
    if ((flags[0] | flags[1] | flags[2] | flags[3]) == 0) break;
  }

  // At most 80 x 80 values: blurred here in one band, where the pool would cost more than the
  // blur.
  if (keepMask_) {
    // The blur and stretch hang on the rings and the passes alone.
    bool same = kept.ready && kept.width == width && kept.height == height && kept.p == p;
    for (int32_t row = 0; same && row < height; ++row)
      same = std::equal(mask->Row(row), mask->Row(row) + width, kept.rings + row * width);
    if (same) {
      kept.taken = true;
      takeKept();
      keyKept();
      return kStatusOk;
    }
    kept.ready = false;
    kept.pending = true;
    kept.width = width;
    kept.height = height;
    kept.p = p;
    keyKept();
    for (int32_t row = 0; row < height; ++row)
      std::copy_n(mask->Row(row), width, kept.rings + row * width);
  }
  if (!blurred) return kStatusOk;  // too small to do anything
  const ptrdiff_t stride = mask->GetStride() / static_cast<ptrdiff_t>(sizeof(uint16_t));
  watermask::BlurRows(mask->Row(0), stride, mask->GetWidth(), mask->GetHeight(), passes.p,
                      wideLanes_);
  watermask::BlurColumns(mask->Row(0), stride, mask->GetWidth(), mask->GetHeight(), passes.p,
                         wideLanes_);
  return kStatusOk;
}

// Wet flags of `count` canvas cells from (cx, cy) on, along the row or down the column, read a
// tile at a time.
void CWaterColour::ReadWetLine(StrokeTarget* target, int32_t cx, int32_t cy, bool across,
                               int32_t count, uint8_t* wet) const {
  CPaintCellMap* map = target->cells->GetMap();
  for (int32_t k = 0; k < count;) {
    const int32_t x = across ? cx + k : cx, y = across ? cy : cy + k;
    const int32_t inTile = kPaintTileSide - ((across ? x : y) & kPaintTileMask);
    const int32_t n = std::min(count - k, inTile);
    const int32_t first = ((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask);
    const int32_t step = across ? 1 : kPaintTileSide;
    if (washBuffer_ != 0) {
      const CTransitTile* tile = map->GetTransitTile(map->TileIndexOf(x, y), 1);
      for (int32_t i = 0; i < n; ++i)
        wet[k + i] = tile && tile->coverage[first + i * step] != 0 ? 1 : 0;
    } else {
      const PaintCell* cell = map->PeekCell(x, y);
      int32_t i = 0;
      if (cell && across) i = WetFlags(cell, n, wet + k);
      for (; i < n; ++i)
        wet[k + i] = cell ? static_cast<uint8_t>(cell[i * step].surface & kPaintCellWet) : 0;
    }
    k += n;
  }
}

// Sides 0 upper, 1 lower (row lines), 2 left, 3 right (column lines). Written once for rows
// with (a, b) = (column, row) and read transposed for columns.
void CWaterColour::SpreadMaskLine(StrokeTarget* target, CImNav16* mask, const DabBox& box,
                                  const IRect& rect, const BoxLines& lines, float size, int32_t i,
                                  int32_t side, const uint8_t* wetBox, uint32_t* flag) {
  if (*flag == 0) return;
  const bool rows = side < 2;
  const int32_t h = box.big >> 1;
  const int32_t line = (side & 1) == 0 ? h - i : h + i;
  const int32_t inward = (side & 1) == 0 ? 1 : -1;
  // Along the line: a; across it: b. For rows a is x.
  const int32_t aLow = rows ? box.head.left : box.head.top;
  const int32_t aHigh = rows ? box.head.right : box.head.bottom;
  const int32_t bLow = rows ? box.head.top : box.head.left;
  const int32_t bHigh = rows ? box.head.bottom : box.head.right;
  const int32_t cLow = rows ? rect.left : rect.top, cHigh = rows ? rect.right : rect.bottom;
  if (line < 0 || line >= box.big) return;  // no head row: outside the mask as well
  const int32_t* boxToHead = lines.head;
  const int32_t lineHead = boxToHead[line], innerHead = lineHead + inward;
  const int32_t lineCanvas = (rows ? box.iy : box.ix) - h + line;
  const int32_t lineLow = rows ? rect.top : rect.left, lineHigh = rows ? rect.bottom : rect.right;
  if (lineHead < bLow || lineHead >= bHigh || innerHead < bLow || innerHead >= bHigh ||
      lineCanvas < lineLow || lineCanvas >= lineHigh)
    return;
  const int32_t originA = rows ? box.ix : box.iy;
  const int32_t from = std::min(h, h - i), to = std::max(h, h + i);
  // The walk passes over cells before either start and stops at the first past either end;
  // both the canvas and the head position grow with k, so it walks one run [kFirst, kEnd).
  const int32_t kFirst = std::max({from, cLow - originA + h, lines.firstIn});
  const int32_t kEnd = std::max(kFirst, std::min({to + 1, cHigh - originA + h, lines.firstPast}));

  // Mask cells by (a, b): rows step along a row, columns down one.
  const ptrdiff_t stride = mask->GetStride() / static_cast<ptrdiff_t>(sizeof(uint16_t));
  uint16_t* origin = mask->Row(0) - box.head.top * stride - box.head.left;
  const ptrdiff_t alongStep = rows ? 1 : stride, acrossStep = rows ? stride : 1;
  uint16_t* lineCells = origin + lineHead * acrossStep;
  const uint16_t* innerCells = origin + innerHead * acrossStep;

  const float offA = rows ? currentState_.head.pen.x - static_cast<float>(box.ix)
                          : currentState_.head.pen.y - static_cast<float>(box.iy);
  const float offB = rows ? currentState_.head.pen.y - static_cast<float>(box.iy)
                          : currentState_.head.pen.x - static_cast<float>(box.ix);
  const float db = offB + static_cast<float>(line - h);
  const float reach = (size / 2.0f) * (size / 2.0f);
  const int32_t walked = kEnd - kFirst;
  // The walk's cells inside the circle are one run (da grows with k, so its square falls and
  // then rises), found from its ends; only they are read, and a walked cell outside it is not
  // a dry one.
  auto inside = [&](int32_t k) {
    const float da = offA + static_cast<float>(k - h);
    return da * da + db * db < reach;
  };
  int32_t kIn = kFirst, kOut = kEnd;
  while (kIn < kOut && !inside(kIn)) ++kIn;
  while (kOut > kIn && !inside(kOut - 1)) --kOut;
  uint8_t wet[kMaxDabBox + 8];
  if (kOut > kIn) {
    const int32_t c0 = originA - h + kIn;
    if (!wetBox) {
      ReadWetLine(target, rows ? c0 : lineCanvas, rows ? lineCanvas : c0, rows, kOut - kIn, wet);
    } else if (rows) {
      const int32_t boxW = rect.right - rect.left;
      std::copy_n(wetBox + (lineCanvas - rect.top) * boxW + (c0 - rect.left), kOut - kIn, wet);
    } else {
      const int32_t boxW = rect.right - rect.left;
      const uint8_t* down = wetBox + (c0 - rect.top) * boxW + (lineCanvas - rect.left);
      for (int32_t k = 0; k < kOut - kIn; ++k) wet[k] = down[k * boxW];
    }
  }
  bool allDry = kIn == kFirst && kOut == kEnd, anyReached = false;
  const int32_t n = kOut - kIn;
#if defined(__SSE2__)
  // The line's head cells side by side, eight at a time, through copies of the line and of the
  // inward line, one cell wider each side. Box cells of one head cell (a scaled head) count as
  // one, wet where any of them is: the first wet one sets it, and the rest find it set.
  if (n > 0) {
    const int32_t a0 = boxToHead[kIn], m = boxToHead[kOut - 1] - a0 + 1;
    uint16_t own[kMaxDabBox + 8], inner[kMaxDabBox + 10];
    uint8_t wetAny[kMaxDabBox + 8];
    if (m == n) {
      std::copy_n(wet, n, wetAny);
    } else {
      std::fill(wetAny, wetAny + m, uint8_t{0});
      for (int32_t k = kIn; k < kOut; ++k) wetAny[boxToHead[k] - a0] |= wet[k - kIn];
    }
    for (int32_t j = 0; j < m; ++j) {
      own[j] = lineCells[(a0 + j) * alongStep];
      inner[j + 1] = innerCells[(a0 + j) * alongStep];
    }
    inner[0] = a0 - 1 >= aLow ? innerCells[(a0 - 1) * alongStep] : uint16_t{0};
    inner[m + 1] = a0 + m < aHigh ? innerCells[(a0 + m) * alongStep] : uint16_t{0};
    const int32_t padded = (m + 7) & ~7;
    std::fill(own + m, own + padded, uint16_t{0});
    std::fill(inner + m + 2, inner + padded + 2, uint16_t{0});
    std::fill(wetAny + m, wetAny + padded, uint8_t{0});
    if (SpreadRun(own, inner, wetAny, padded)) {
      allDry = false;
      anyReached = true;
    }
    for (int32_t j = 0; j < m; ++j) lineCells[(a0 + j) * alongStep] = own[j];
  }
  const int32_t kLoop = kOut;
#else
  const int32_t kLoop = kIn;
#endif
  for (int32_t k = kLoop; k < kOut; ++k) {
    const int32_t a = boxToHead[k];
    uint16_t& cell = lineCells[a * alongStep];
    const bool set = cell != 0;
    const bool isWet = wet[k - kIn] != 0;
    if (!set && isWet) {
      const int32_t neighbours = (a - 1 >= aLow && innerCells[(a - 1) * alongStep] != 0 ? 1 : 0) +
                                 (innerCells[a * alongStep] != 0 ? 1 : 0) +
                                 (a + 1 < aHigh && innerCells[(a + 1) * alongStep] != 0 ? 1 : 0);
      if (neighbours >= 2) cell = 65535;
    }
    if (set || isWet) {
      allDry = false;
      anyReached = true;
    }
  }
  if (rows) {
    const bool rightOfRect = originA - h + from >= cHigh;
    if (allDry && !(walked == 0 && rightOfRect)) *flag = 0;
  } else if (!anyReached) {
    *flag = 0;
  }
}

void CWaterColour::NormaliseMask(CImNav16* mask) {
  if (!mask || !mask->IsLocked()) return;
  const int32_t width = mask->GetWidth(), height = mask->GetHeight();
  uint32_t peak = 0;
  // From the middle row on: a mask that already peaks at 65535, as most do, is left at once.
  for (int32_t k = 0; k < height && peak < 65535u; ++k) {
    const uint16_t* row = mask->Row((height / 2 + k) % height);
    int32_t x = 0;
#if defined(__SSE2__)
    // Signed lanes after the sign flip: the largest of eight at a time.
    const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    __m128i most = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    for (; x + 8 <= width; x += 8)
      most = _mm_max_epi16(
          most, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), flip));
    most = _mm_max_epi16(most, _mm_srli_si128(most, 8));
    most = _mm_max_epi16(most, _mm_srli_si128(most, 4));
    most = _mm_max_epi16(most, _mm_srli_si128(most, 2));
    peak = std::max<uint32_t>(peak,
                              (static_cast<uint32_t>(_mm_cvtsi128_si32(most)) & 0xFFFFu) ^ 0x8000u);
#endif
    for (; x < width; ++x) peak = std::max<uint32_t>(peak, row[x]);
  }
  if (peak == 0 || peak >= 65535u) return;
  // v x 65535 / peak by one multiply: with m = floor(65535 x 2^32 / peak) + 1 the excess over
  // the true quotient stays below v / 2^32 < 1 / peak, the least a quotient below the next
  // integer can lack, so the floor is the division's for every 16-bit v.
  const uint64_t m = (uint64_t{65535} << 32) / peak + 1u;
#if defined(__SSE2__)
  // With m = mh 2^32 + ml, (v m) >> 32 is v mh + ((v ml) >> 32); both parts are at most the
  // result, below 2^16, so v mh is a 16-bit product and the other the high half of a 32-bit one.
  const __m128i mh = _mm_set1_epi16(static_cast<int16_t>(m >> 32));
  const __m128i ml = _mm_set1_epi32(static_cast<int32_t>(m & 0xFFFFFFFFu));
  const __m128i odd = _mm_set_epi32(-1, 0, -1, 0), zero = _mm_setzero_si128();
  auto high = [&](__m128i a) {
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(a, ml), 32);
    const __m128i rest = _mm_and_si128(_mm_mul_epu32(_mm_srli_epi64(a, 32), ml), odd);
    // Below 2^16: moved to the top and back with the sign, so the signed pack keeps the bits.
    return _mm_srai_epi32(_mm_slli_epi32(_mm_or_si128(even, rest), 16), 16);
  };
#endif
  for (int32_t y = 0; y < mask->GetHeight(); ++y) {
    uint16_t* row = mask->Row(y);
    int32_t x = 0;
#if defined(__SSE2__)
    for (; x + 8 <= width; x += 8) {
      __m128i* at = reinterpret_cast<__m128i*>(row + x);
      const __m128i v = _mm_loadu_si128(at);
      const __m128i part =
          _mm_packs_epi32(high(_mm_unpacklo_epi16(v, zero)), high(_mm_unpackhi_epi16(v, zero)));
      _mm_storeu_si128(at, _mm_add_epi16(_mm_mullo_epi16(v, mh), part));
    }
#endif
    for (; x < width; ++x) row[x] = static_cast<uint16_t>((uint64_t{row[x]} * m) >> 32);
  }
}

uint32_t CWaterColour::NormaliseMaskJob(void* tool, uint64_t) {
  NormaliseMask(static_cast<CWaterColour*>(tool)->normaliseTarget_);
  return 0;
}
