// A layer's planes written: each plane's rows gathered from the cells, run-length encoded or
// raw, and the estimate that encodes them once for the write that follows.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "engine/cells/CellPlanes.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/detail/PlaneCoding.h"
#include "framework/core/AllocHooks.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImNav.h"

namespace cellplanes {

BlockPool& Blocks() {
  static BlockPool pool;
  return pool;
}

}  // namespace cellplanes

using namespace cellplanes;

namespace {

template <uint32_t kPlane>
inline uint32_t FieldOf(const PaintCell& c) {
  if constexpr (kPlane == kCellPlaneColour) return c.colour;
  if constexpr (kPlane == kCellPlaneAmount) return c.amount;
  if constexpr (kPlane == kCellPlaneWet) return c.surface & kPaintCellWet;
  if constexpr (kPlane == kCellPlaneSurface) return c.surface & kPaintSurfaceMask;
  if constexpr (kPlane == kCellPlaneMetallic) return c.metallic;
  return 0;
}

// The bytes a value is stored as: the wet flag has a form of its own in each kind of row.
constexpr uint32_t Stored(uint32_t value, uint32_t plane, bool raw) {
  if (plane != kCellPlaneWet) return value;
  return value ? (raw ? 0x0FFFu : 0xFFFFu) : 0u;
}

// Values as they are stored, from `at` on; returns the end. Colours are their own bytes, the
// narrower fields their low bytes.
template <uint32_t kPlane>
uint8_t* PutValues(const uint32_t* from, int32_t n, bool raw, uint8_t* at) {
  constexpr uint32_t e = CellPlaneValueBytes(kPlane);
  if constexpr (kPlane == kCellPlaneColour) {
    std::memcpy(at, from, static_cast<size_t>(n) * 4);
    return at + static_cast<size_t>(n) * 4;
  }
  int32_t i = 0;
#if defined(__SSE2__)
  if constexpr (e == 2) {
    // Eight values at a time: moved into the signed range, packed, and moved back.
    const __m128i half = _mm_set1_epi32(0x8000);
    const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(-32768));
    const __m128i wet = _mm_set1_epi32(static_cast<int32_t>(Stored(1, kPlane, raw)));
    for (; i + 8 <= n; i += 8) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 4));
      if constexpr (kPlane == kCellPlaneWet) {
        a = _mm_and_si128(_mm_sub_epi32(_mm_setzero_si128(), a), wet);
        b = _mm_and_si128(_mm_sub_epi32(_mm_setzero_si128(), b), wet);
      }
      const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(a, half), _mm_sub_epi32(b, half));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_xor_si128(packed, flip));
      at += 16;
    }
  } else {
    for (; i + 16 <= n; i += 16) {
      const auto* v = reinterpret_cast<const __m128i*>(from + i);
      const __m128i low = _mm_packs_epi32(_mm_loadu_si128(v), _mm_loadu_si128(v + 1));
      const __m128i high = _mm_packs_epi32(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(low, high));
      at += 16;
    }
  }
#endif
  for (; i < n; ++i, at += e) PutLE(at, Stored(from[i], kPlane, raw), e);
  return at;
}

// Rows of a tile lie one after the other, and a row of the map crosses many tiles: more
// streams than the hardware follows, so the span a few rows below is asked for early.
constexpr int32_t kAhead = 2;
inline void FetchAhead(const CPaintCellNav* nav, int32_t y, const PaintCell* run, int32_t n) {
#if defined(__SSE2__)
  if (((nav->GetRect().top + y) & kPaintTileMask) + kAhead >= kPaintTileSide) return;
  for (int32_t k = 0; k < n; k += 8)
    _mm_prefetch(reinterpret_cast<const char*>(run + kAhead * kPaintTileSide + k), _MM_HINT_T0);
#else
  (void)nav, (void)y, (void)run, (void)n;
#endif
}

// Row y of the navigator's rectangle as plane values; with a mask the colours' alpha is scaled
// by 256 - the mask's high byte.
void GatherRow(CPaintCellNav* nav, const CImNav16* mask, int32_t y, uint32_t plane,
               uint32_t* values) {
  const int32_t w = nav->GetWidth();
  WithPlane(plane, [&]<uint32_t kPlane>() {
    for (int32_t x = 0, n = 0; x < w; x += n) {
      const PaintCell* run = nav->Span(x, y, &n, false);
      uint32_t* out = values + x;
      if (!run) {
        std::fill_n(out, n, 0u);
        continue;
      }
      FetchAhead(nav, y, run, n);
      int32_t i = 0;
#if defined(__SSE2__)
      // Four cells at a time: their low words are the colours, their high words the rest.
      for (; i + 4 <= n; i += 4) {
        const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(run + i));
        const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(run + i + 2));
        __m128i v;
        if constexpr (kPlane == kCellPlaneColour) {
          v = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        } else {
          const __m128i high = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
          if constexpr (kPlane == kCellPlaneAmount)
            v = _mm_and_si128(high, _mm_set1_epi32(0xFFFF));
          else if constexpr (kPlane == kCellPlaneWet)
            v = _mm_and_si128(_mm_srli_epi32(high, 16), _mm_set1_epi32(kPaintCellWet));
          else if constexpr (kPlane == kCellPlaneSurface)
            v = _mm_and_si128(_mm_srli_epi32(high, 16), _mm_set1_epi32(kPaintSurfaceMask));
          else
            v = _mm_srli_epi32(high, 24);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
      }
#endif
      for (; i < n; ++i) out[i] = FieldOf<kPlane>(run[i]);
    }
  });
  if (!mask || plane != kCellPlaneColour) return;
  const IRect r = nav->GetRect(), m = mask->GetRect();
  const uint16_t* row = mask->Row(r.top + y - m.top) + (r.left - m.left);
  for (int32_t x = 0; x < w; ++x) {
    const uint64_t keep = 256u - (row[x] >> 8);
    const auto alpha = static_cast<uint32_t>((keep * (values[x] >> 8)) >> 24) & 255u;
    values[x] = (values[x] & 0x00FFFFFFu) | alpha << 24;
  }
}

}  // namespace

int32_t CountPlaneRun(const uint32_t* values, int32_t x, int32_t width, uint32_t plane) {
  if (x >= width - 1) return 1;
  const uint32_t first = values[x];
  int32_t end = x + 1;
  if (plane == kCellPlaneColour && (first >> 24) == 0) {
    while (end < width && (values[end] >> 24) == 0) ++end;
  } else {
    while (end < width && values[end] == first) ++end;
  }
  return end - x;
}

int32_t CountPlaneLiterals(const uint32_t* values, int32_t x, int32_t width, uint32_t plane) {
  if (x >= width - 1) return 1;
  for (int32_t i = x + 1; i < width; ++i)
    if (CellPlaneValuesEqual(values[i], values[i - 1], plane)) return i - x;
  return width - x;
}

namespace {

// The written rectangle: the map, or the mask's rectangle clipped to it.
IRect WrittenRect(const IRect& bounds, const CImNav16* mask) {
  if (!mask) return bounds;
  const IRect m = mask->GetRect();
  IRect r{std::max(m.left, bounds.left), std::max(m.top, bounds.top),
          std::min(m.right, bounds.right), std::min(m.bottom, bounds.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

const CImNav16* UsableMask(CImNav16* mask) { return mask && mask->IsLocked() ? mask : nullptr; }

// One row's scratch: the plane values, then a bit for every cell that starts a new value
// (differs from the cell before it), so packets are found by counting bits, not cells.
uint64_t RowScratchBytes(int64_t width) {
  return static_cast<uint64_t>((width + 1) & ~int64_t{1}) * 4 +
         static_cast<uint64_t>(width / 64 + 2) * 8;
}
uint64_t* RowBits(uint32_t* values, int32_t width) {
  return reinterpret_cast<uint64_t*>(values + ((width + 1) & ~1));
}

template <uint32_t kPlane>
inline bool Differ(uint32_t a, uint32_t b) {
  if constexpr (kPlane == kCellPlaneColour) return a != b && ((a | b) >> 24) != 0;
  return a != b;
}

// Cell 0 always starts a value; the bits from the row's end on are set, so a search for the
// next start stops at the end.
template <uint32_t kPlane>
void MarkStarts(const uint32_t* values, int32_t width, uint64_t* bits) {
  const int32_t words = width / 64 + 2;
  for (int32_t k = 0; k < words; ++k) {
    const int32_t base = k * 64;
    uint64_t word = 0;
    if (base + 64 <= width && base > 0) {
#if defined(__SSE2__)
      // Four neighbours compared at once; a cell starts a value unless it equals the one
      // before it (or, for colours, both are transparent).
      const __m128i zero = _mm_setzero_si128();
      for (int32_t j = 0; j < 64; j += 4) {
        const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + base + j));
        const __m128i before =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + base + j - 1));
        __m128i same = _mm_cmpeq_epi32(now, before);
        if constexpr (kPlane == kCellPlaneColour) {
          const __m128i alphas = _mm_srli_epi32(_mm_or_si128(now, before), 24);
          same = _mm_or_si128(same, _mm_cmpeq_epi32(alphas, zero));
        }
        const auto lanes = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(same)));
        word |= uint64_t{~lanes & 15u} << j;
      }
#else
      for (int32_t j = 0; j < 64; ++j)
        word |= uint64_t{Differ<kPlane>(values[base + j], values[base + j - 1])} << j;
#endif
    } else {
      for (int32_t j = 0; j < 64; ++j) {
        const int32_t x = base + j;
        const bool starts = x == 0 || x >= width || Differ<kPlane>(values[x], values[x - 1]);
        word |= uint64_t{starts} << j;
      }
    }
    bits[k] = word;
  }
}

inline int32_t NextSet(const uint64_t* bits, int32_t from) {
  int32_t k = from >> 6;
  const uint64_t word = bits[k] >> (from & 63);
  if (word) return from + std::countr_zero(word);
  for (++k;; ++k)
    if (bits[k]) return (k << 6) + std::countr_zero(bits[k]);
}

inline int32_t NextClear(const uint64_t* bits, int32_t from, int32_t width) {
  int32_t k = from >> 6;
  const uint64_t word = ~bits[k] >> (from & 63);
  if (word) return std::min(width, from + std::countr_zero(word));
  for (++k; (k << 6) < width; ++k)
    if (~bits[k]) return std::min(width, (k << 6) + std::countr_zero(~bits[k]));
  return width;
}

// The packets of one row, as CountPlaneRun and CountPlaneLiterals find them: run(x, n) for a
// run of n cells equal to cell x, literal(x, n) for n values from x.
template <typename Run, typename Literal>
inline void WalkPackets(const uint64_t* bits, int32_t width, Run&& run, Literal&& literal) {
  for (int32_t x = 0; x < width;) {
    if (x + 1 >= width) {
      literal(x, 1);
      return;
    }
    const int32_t end = NextSet(bits, x + 1);
    if (end - x >= 2) {
      run(x, end - x);
      x = end;
    } else {
      const int32_t stop = NextClear(bits, x + 1, width);
      literal(x, stop - x);
      x = stop;
    }
  }
}

}  // namespace

namespace {

// One run-length row from its values and start bits; returns the end.
template <uint32_t kPlane>
uint8_t* EncodeRow(const uint32_t* values, const uint64_t* bits, int32_t width, uint8_t* at) {
  constexpr uint32_t e = CellPlaneValueBytes(kPlane);
  WalkPackets(
      bits, width,
      [&](int32_t x, int32_t n) {
        PutLE(at, static_cast<uint32_t>(n), 4);
        PutLE(at + 4, Stored(values[x], kPlane, false), e);
        at += 4 + e;
      },
      [&](int32_t x, int32_t n) {
        PutLE(at, static_cast<uint32_t>(n) | kLiteral, 4);
        at = PutValues<kPlane>(values + x, n, false, at + 4);
      });
  return at;
}

// Worst case of a run-length row: a header and a value for every cell.
uint64_t RowRoom(int64_t width, uint32_t plane) {
  return static_cast<uint64_t>(width) * (4 + CellPlaneValueBytes(plane));
}

// The encoded rows are held up to this much; a larger plane is encoded again by the write.
constexpr uint64_t kPreparedLimit = uint64_t{256} << 20;
constexpr uint64_t kPreparedBlock = uint64_t{4} << 20;
}  // namespace

// The run-length rows of one plane as the estimate encoded them, for the write of the same
// plane and mask that follows.
struct CPaintCellMap::PreparedPlane {
  uint32_t plane = 0;
  const CImNav16* mask = nullptr;
  IRect rect;
  uint64_t total = 0;
  CoderBlock* first = nullptr;
  CoderBlock* last = nullptr;

  ~PreparedPlane() {
    while (first) Blocks().Give(std::exchange(first, first->next));
  }
  // Room for `bytes` more at the end of the last block; null when memory or the limit runs out.
  uint8_t* Room(uint64_t bytes) {
    if (last && last->capacity - last->used >= bytes) return last->Bytes() + last->used;
    if (total + bytes > kPreparedLimit) return nullptr;
    CoderBlock* block = Blocks().Take(std::max(kPreparedBlock, bytes));
    if (!block) return nullptr;
    (last ? last->next : first) = block;
    last = block;
    return block->Bytes();
  }
  void Used(uint64_t bytes) {
    last->used += bytes;
    total += bytes;
  }
};

void CPaintCellMap::DropPreparedPlane() {
  if (!prepared_) return;
  prepared_->~PreparedPlane();
  gCFree(prepared_);
  prepared_ = nullptr;
}

int64_t CPaintCellMap::EstimatePlaneSize(CImNav16* maskNav, uint32_t plane, uint32_t* compressed) {
  DropPreparedPlane();
  const CImNav16* mask = UsableMask(maskNav);
  const IRect rect = WrittenRect(bounds_, mask);
  const int64_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  const int64_t e = CellPlaneValueBytes(plane);
  const int64_t raw = w * h * e;
  *compressed = 0;
  if (w < 9 || h < 9 || raw < 17 || plane >= kCellPlaneCount) return raw + kCellPlaneHeaderBytes;
  CPaintCellNav nav(this, &rect);
  Scratch values(RowScratchBytes(w));
  // Without memory for a row the writer falls back on raw rows too.
  if (nav.GetStatus() != kStatusOk || !values.Get()) return raw + kCellPlaneHeaderBytes;
  const auto width = static_cast<int32_t>(w);
  uint64_t* bits = RowBits(values.Words(), width);
  // The rows are encoded as they are measured, so that the write only has to copy them; short
  // of memory for that, they are only counted.
  auto* prepared = static_cast<PreparedPlane*>(gCAlloc(sizeof(PreparedPlane)));
  if (prepared) prepared = new (prepared) PreparedPlane{plane, maskNav, rect};
  auto forget = [&prepared] {
    if (!prepared) return;
    prepared->~PreparedPlane();
    gCFree(prepared);
    prepared = nullptr;
  };
  const uint64_t room = RowRoom(w, plane);
  int64_t sum = kCellPlaneHeaderBytes;
  WithPlane(plane, [&]<uint32_t kPlane>() {
    for (int32_t y = 0; y < h; ++y) {
      GatherRow(&nav, mask, y, plane, values.Words());
      MarkStarts<kPlane>(values.Words(), width, bits);
      uint8_t* at = prepared ? prepared->Room(room) : nullptr;
      if (at) {
        const uint8_t* end = EncodeRow<kPlane>(values.Words(), bits, width, at);
        prepared->Used(static_cast<uint64_t>(end - at));
        sum += end - at;
      } else {
        forget();
        int64_t packets = 0, stored = 0;
        WalkPackets(
            bits, width, [&](int32_t, int32_t) { ++packets, ++stored; },
            [&](int32_t, int32_t n) { ++packets, stored += n; });
        sum += 4 * packets + e * stored;
      }
      // The sum only grows: once raw rows win, they win at the end too.
      if (sum >= raw - 10) return;
    }
  });
  if (sum >= raw - 10) {
    forget();
    return raw + kCellPlaneHeaderBytes;
  }
  prepared_ = prepared;
  *compressed = 1;
  return sum;
}

uint64_t CPaintCellMap::EncodePlaneRows(uint8_t* out, CPaintCellNav* nav, CImNav16* maskNav,
                                        uint32_t plane, int32_t firstRow, int32_t rowCount,
                                        uint32_t raw, uint32_t* values) {
  const CImNav16* mask = UsableMask(maskNav);
  const int32_t w = nav->GetWidth();
  uint64_t* bits = RowBits(values, w);
  uint8_t* at = out;
  WithPlane(plane, [&]<uint32_t kPlane>() {
    for (int32_t y = firstRow; y < firstRow + rowCount; ++y) {
      GatherRow(nav, mask, y, plane, values);
      if (raw) {
        at = PutValues<kPlane>(values, w, true, at);
        continue;
      }
      MarkStarts<kPlane>(values, w, bits);
      at = EncodeRow<kPlane>(values, bits, w, at);
    }
  });
  return static_cast<uint64_t>(at - out);
}

gCStatus CPaintCellMap::WritePlane(gCStream* stream, CImNav16* maskNav, uint32_t plane,
                                   uint32_t raw) {
  // What the estimate before this call encoded is written only for the same plane and mask.
  PreparedPlane* prepared = prepared_;
  prepared_ = nullptr;
  struct Release {
    PreparedPlane* p;
    ~Release() {
      if (!p) return;
      p->~PreparedPlane();
      gCFree(p);
    }
  } release{prepared};
  if (!stream || plane >= kCellPlaneCount) return kStatusBadParameter;
  CImNav16* mask = UsableMask(maskNav) ? maskNav : nullptr;
  const IRect rect = WrittenRect(bounds_, mask);
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  auto putHeader = [&] {
    for (uint32_t v : {static_cast<uint32_t>(w), static_cast<uint32_t>(h), plane, raw ? 0u : 1u}) {
      const gCStatus put = stream->WriteUInt32(v);
      if (put != kStatusOk) return put;
    }
    return kStatusOk;
  };
  if (prepared && !raw && prepared->plane == plane && prepared->mask == maskNav &&
      prepared->rect == rect) {
    gCStatus status = putHeader();
    for (CoderBlock* b = prepared->first; b && status == kStatusOk; b = b->next)
      status = stream->WriteBytes(b->Bytes(), b->used);
    return status;
  }
  CPaintCellNav nav(this, &rect);
  if (nav.GetStatus() != kStatusOk) return nav.GetStatus();
  const gCStatus header = putHeader();
  if (header != kStatusOk) return header;
  if (w <= 0 || h <= 0) return kStatusOk;
  ChunkBuffer chunk(h, RowRoom(w, plane));
  Scratch values(RowScratchBytes(w));
  if (!chunk.Get() || !values.Get()) return kStatusNoMemory;
  for (int32_t y = 0; y < h; y += chunk.Rows()) {
    const int32_t rows = std::min(chunk.Rows(), h - y);
    const uint64_t used =
        EncodePlaneRows(chunk.Get(), &nav, mask, plane, y, rows, raw, values.Words());
    const gCStatus put = stream->WriteBytes(chunk.Get(), used);
    if (put != kStatusOk) return put;
  }
  return kStatusOk;
}
