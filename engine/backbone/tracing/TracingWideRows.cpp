// 256-bit forms of the row loops, compiled for AVX2 alone and entered only when the processor
// reports it; everywhere else WideLanes() answers false and the 128-bit forms run.
#include "engine/backbone/detail/TracingWideRows.h"

#include <atomic>

#include "engine/backbone/detail/TracingCompose.h"
#include "engine/backbone/detail/TracingWideLanes.h"

namespace tracingdraw {
namespace {

// Blends runs of 32-bit pixels eight at a time. Each loop starts at begin, takes whole blocks and
// returns the index of the first pixel it left undone, so the caller has to carry on from there to
// end. Builds without KV_TRACING_WIDE keep the same contract by returning begin. WideLanes() joins
// the run-time switch held here with the processor test; the entry points check neither, so it has
// to be asked before they are called.
std::atomic<bool> gWideAllowed{true};

#if defined(KV_TRACING_WIDE)
using wide::KeepAlpha;
using wide::Load;
using wide::Mix;
using wide::OverOpaque;
using wide::Store;

// Fills in the compiler runtime's processor data before reading it, so the answer holds even if
// asked during static initialisation.
bool ProcessorHasWideLanes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// Unpacking and packing work inside each 128-bit half, so the low lanes hold pixels 0, 1
// and 4, 5, the high lanes 2, 3 and 6, 7, and packing puts them back in order.
KV_WIDE int32_t WhiteRunAvx2(uint32_t strength, uint32_t* out, int32_t begin, int32_t end) {
  const __m256i zero = _mm256_setzero_si256(), white = _mm256_set1_epi16(255);
  // Only the low 16 bits of strength survive the cast, so it has to fit a 16-bit lane.
  const __m256i s = _mm256_set1_epi16(static_cast<int16_t>(strength));
  int32_t i = begin;
  // A block runs only if all eight pixels fit: from 3 to 20 it handles 3-10 and 11-18, then
  // returns 19.
  for (; i + 8 <= end; i += 8) {
    const __m256i v = Load(out + i);
    const __m256i lo = Mix(_mm256_unpacklo_epi8(v, zero), white, s);
    const __m256i hi = Mix(_mm256_unpackhi_epi8(v, zero), white, s);
    // The mix towards white ran over the alpha lanes too, which is why the original pixels v go in
    // beside the packed result.
    Store(out + i, KeepAlpha(_mm256_packus_epi16(lo, hi), v));
  }
  return i;
}

// Mixes two rows vertically with one weight, fy, for the whole run, then lays the result over out.
// All three rows share the index i, so top and bottom must be readable over the same range as out.
KV_WIDE int32_t OverBlendedRowsAvx2(uint32_t strength, const uint32_t* top, const uint32_t* bottom,
                                    uint32_t fy, uint32_t* out, int32_t begin, int32_t end) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i down = _mm256_set1_epi16(static_cast<int16_t>(fy));
  const __m256i s = _mm256_set1_epi16(static_cast<int16_t>(strength));
  int32_t i = begin;
  for (; i + 8 <= end; i += 8) {
    const __m256i t = Load(top + i), b = Load(bottom + i), v = Load(out + i);
    const __m256i lo =
        OverOpaque(Mix(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(b, zero), down),
                   _mm256_unpacklo_epi8(v, zero), s);
    const __m256i hi =
        OverOpaque(Mix(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(b, zero), down),
                   _mm256_unpackhi_epi8(v, zero), s);
    Store(out + i, KeepAlpha(_mm256_packus_epi16(lo, hi), v));
  }
  return i;
}

// Eight pixels' fractions, each in its four lanes, halves as the unpacking lays the pixels.
KV_WIDE_INLINE __m256i Spread(const uint16_t* f) {
  // Each fraction is only doubled here: f0 f0 f1 f1 f2 f2 f3 f3 in the low half, f4 to f7 likewise
  // in the high half. The caller's 32-bit unpack doubles it again, giving f0 and f1 four times
  // each beside f4 and f5, the same order as the unpacked pixels.
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi16(v, v)),
                                 _mm_unpackhi_epi16(v, v), 1);
}

// One corner of eight quads (four offsets a quad).
KV_WIDE_INLINE __m256i Eight(const int* base, const int64_t* a, int corner) {
  // Offsets count pixels from base, and quad k finds its corner at a[4 * k + corner]: corner 2 of
  // quad 3 is a[14].
  return _mm256_setr_epi32(base[a[corner]], base[a[4 + corner]], base[a[8 + corner]],
                           base[a[12 + corner]], base[a[16 + corner]], base[a[20 + corner]],
                           base[a[24 + corner]], base[a[28 + corner]]);
}

KV_WIDE int32_t BlendAcrossAvx2(const int32_t* left, const int32_t* right, const uint16_t* fx,
                                const uint32_t* row, uint32_t* blended, int32_t begin, int32_t end,
                                uint32_t* all) {
  const __m256i zero = _mm256_setzero_si256();
  // All ones is the neutral start for the AND, so a run too short for one block leaves *all as it
  // was.
  __m256i every = _mm256_set1_epi32(-1);
  const auto* base = reinterpret_cast<const int*>(row);
  int32_t i = begin;
  for (; i + 8 <= end; i += 8) {
    // Loaded one by one: gathers cost more than they save on some processors.
    const int32_t* L = left + i;
    const int32_t* R = right + i;
    const __m256i l = _mm256_setr_epi32(base[L[0]], base[L[1]], base[L[2]], base[L[3]], base[L[4]],
                                        base[L[5]], base[L[6]], base[L[7]]);
    const __m256i r = _mm256_setr_epi32(base[R[0]], base[R[1]], base[R[2]], base[R[3]], base[R[4]],
                                        base[R[5]], base[R[6]], base[R[7]]);
    // Gathers every source pixel read, not the blended ones; the top byte stays 0xFF only while
    // each of them is opaque.
    every = _mm256_and_si256(every, _mm256_and_si256(l, r));
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fx + i));
    const __m256i spread = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi16(f, f)),
                                                   _mm_unpackhi_epi16(f, f), 1);
    const __m256i lo = Mix(_mm256_unpacklo_epi8(l, zero), _mm256_unpacklo_epi8(r, zero),
                           _mm256_unpacklo_epi32(spread, spread));
    const __m256i hi = Mix(_mm256_unpackhi_epi8(l, zero), _mm256_unpackhi_epi8(r, zero),
                           _mm256_unpackhi_epi32(spread, spread));
    // Alpha is blended like the colours here, with no KeepAlpha, as blended is written without
    // being read first.
    Store(blended + i, _mm256_packus_epi16(lo, hi));
  }
  // The aligned store below faults on an address that is not a multiple of 32.
  alignas(32) uint32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), every);
  // ANDs into the caller's value instead of replacing it, so *all must be set before the first
  // call and can collect over several runs.
  for (const uint32_t lane : lanes) *all &= lane;
  return i;
}

KV_WIDE int32_t OverOpaqueQuadsAvx2(uint32_t strength, const uint32_t* pixels, const int64_t* at,
                                    const uint16_t* fx, const uint16_t* fy, uint32_t* out,
                                    int32_t begin, int32_t end) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i s = _mm256_set1_epi16(static_cast<int16_t>(strength));
  const auto* base = reinterpret_cast<const int*>(pixels);
  int32_t i = begin;
  for (; i + 8 <= end; i += 8) {
    // Widened before the multiplication, since 4 * i would overflow 32 bits from i = 536870912 on.
    const int64_t* a = at + 4 * static_cast<int64_t>(i);
    const __m256i p00 = Eight(base, a, 0), p10 = Eight(base, a, 1);
    const __m256i p01 = Eight(base, a, 2), p11 = Eight(base, a, 3);
    const __m256i all = _mm256_and_si256(_mm256_and_si256(p00, p10), _mm256_and_si256(p01, p11));
    // Each opaque pixel sets four mask bits, so -1 means all eight quads have four opaque corners.
    // Otherwise the loop stops before writing anything of this block: with begin 0 and a
    // translucent corner at pixel 13 it returns 8, however far off end is.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(all, alpha), alpha)) != -1) break;
    const __m256i x = Spread(fx + i), y = Spread(fy + i);
    const __m256i xLo = _mm256_unpacklo_epi32(x, x), xHi = _mm256_unpackhi_epi32(x, x);
    const __m256i yLo = _mm256_unpacklo_epi32(y, y), yHi = _mm256_unpackhi_epi32(y, y);
    const __m256i v = Load(out + i);
    // Bilinear blend: x mixes p00 with p10 and p01 with p11, then y mixes the two results.
    const __m256i cLo =
        Mix(Mix(_mm256_unpacklo_epi8(p00, zero), _mm256_unpacklo_epi8(p10, zero), xLo),
            Mix(_mm256_unpacklo_epi8(p01, zero), _mm256_unpacklo_epi8(p11, zero), xLo), yLo);
    const __m256i cHi =
        Mix(Mix(_mm256_unpackhi_epi8(p00, zero), _mm256_unpackhi_epi8(p10, zero), xHi),
            Mix(_mm256_unpackhi_epi8(p01, zero), _mm256_unpackhi_epi8(p11, zero), xHi), yHi);
    const __m256i lo = OverOpaque(cLo, _mm256_unpacklo_epi8(v, zero), s);
    const __m256i hi = OverOpaque(cHi, _mm256_unpackhi_epi8(v, zero), s);
    Store(out + i, KeepAlpha(_mm256_packus_epi16(lo, hi), v));
  }
  return i;
}

bool HasWideLanes() {
  // The processor is asked once, on the first call; initialisation of a local static is
  // thread-safe.
  static const bool has = ProcessorHasWideLanes();
  return has;
}
#else
bool HasWideLanes() { return false; }
#endif

}  // namespace

// Relaxed order is enough because the flag guards no other data. While it is off, the processor
// test is not reached.
bool WideLanes() { return gWideAllowed.load(std::memory_order_relaxed) && HasWideLanes(); }

// Affects later WideLanes() calls only; a loop already running does not look at the flag again.
void AllowWideLanes(bool allowed) { gWideAllowed.store(allowed, std::memory_order_relaxed); }

#if defined(KV_TRACING_WIDE)
// A plain function around the AVX2 loop; on a processor without AVX2 the call would hit an illegal
// instruction.
int32_t WhiteRunWide(uint32_t strength, uint32_t* out, int32_t begin, int32_t end) {
  return WhiteRunAvx2(strength, out, begin, end);
}
int32_t OverBlendedRowsWide(uint32_t strength, const uint32_t* top, const uint32_t* bottom,
                            uint32_t fy, uint32_t* out, int32_t begin, int32_t end) {
  return OverBlendedRowsAvx2(strength, top, bottom, fy, out, begin, end);
}
int32_t BlendAcrossWide(const int32_t* left, const int32_t* right, const uint16_t* fx,
                        const uint32_t* row, uint32_t* blended, int32_t begin, int32_t end,
                        uint32_t* all) {
  return BlendAcrossAvx2(left, right, fx, row, blended, begin, end, all);
}
int32_t OverOpaqueQuadsWide(uint32_t strength, const uint32_t* pixels, const int64_t* at,
                            const uint16_t* fx, const uint16_t* fy, uint32_t* out, int32_t begin,
                            int32_t end) {
  return OverOpaqueQuadsAvx2(strength, pixels, at, fx, fy, out, begin, end);
}
#else
// Returning begin reports no pixel done, so a caller that finishes the rest itself still covers
// the whole run.
int32_t OverOpaqueQuadsWide(uint32_t, const uint32_t*, const int64_t*, const uint16_t*,
                            const uint16_t*, uint32_t*, int32_t begin, int32_t) {
  return begin;
}
int32_t WhiteRunWide(uint32_t, uint32_t*, int32_t begin, int32_t) { return begin; }
int32_t OverBlendedRowsWide(uint32_t, const uint32_t*, const uint32_t*, uint32_t, uint32_t*,
                            int32_t begin, int32_t) {
  return begin;
}
int32_t BlendAcrossWide(const int32_t*, const int32_t*, const uint16_t*, const uint32_t*, uint32_t*,
                        int32_t begin, int32_t, uint32_t*) {
  return begin;
}
#endif

}  // namespace tracingdraw
