/*
 * Turns runs of paint cells into opacity-scaled source colours, surface words and heights, blends
 * such sources into pixels, and tests or fills stretches that are all alike. The vector forms take
 * whole groups from the front of a run, and narrower forms or a plain loop finish what is left.
 * One run can thus be split between forms, so they have to agree bit for bit. The source functions
 * tell the caller whether anything shows. Span blending looks for places where pixel and source
 * both repeat, blends one pair and fills its result along the repeat.
 */
#include "engine/layers/detail/RenderRuns.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintBlendSpans.h"
#include "engine/layers/detail/CellRuns.h"
#include "engine/layers/detail/OpacityWeight.h"
#include "engine/layers/detail/RenderPaper.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// The low 32 bits of each lane's product: SSE2 multiplies only two lanes at a time.
inline __m128i MulLo32(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  // The low halves of the products sit in lanes 0 and 2 of each register; gathered and interleaved
  // they come back in lane order 0, 1, 2, 3.
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Four cells are two registers: the colours are their even words, and the odd words hold
// the amount, then the surface byte at bits 16-23 and the metallic byte at bits 24-31.
inline void LoadCells4(const PaintCell* cells, __m128i* colour, __m128i* rest) {
  // The loads step through cells as bare 8-byte units. The assert catches a change of PaintCell's
  // size but not of its field order, which the shuffles and the shifts on rest also depend on.
  static_assert(sizeof(PaintCell) == 8);
  const __m128 lo = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)));
  const __m128 hi = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 2)));
  *colour = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
  *rest = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
}

// SSE2 has no blend instruction. Each mask lane has to be all ones or all zeros, as the compares
// give it.
inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// p + (q - p) x w / 256 truncated toward zero, for p and q 0..255 and w 0..256. The difference
// goes in as the low 16 bits of each lane, so one multiply-add gives the exact signed product.
inline __m128i StepToward(__m128i p, __m128i q, __m128i w) {
  // The cleared upper half makes the second product of each madd pair 0, while the lower half is
  // read as signed: -5 goes in as 0xFFFB and counts as -5.
  const __m128i d = _mm_and_si128(_mm_sub_epi32(q, p), _mm_set1_epi32(0xFFFF));
  const __m128i product = _mm_madd_epi16(d, w);
  // An arithmetic shift rounds down, so negative products get 255 first. From 10 toward 5 at w =
  // 128 the product is -640: -385 >> 8 is -2 and the result 8, where -640 >> 8 would give -3.
  const __m128i bias = _mm_and_si128(_mm_srai_epi32(product, 31), _mm_set1_epi32(255));
  return _mm_add_epi32(p, _mm_srai_epi32(_mm_add_epi32(product, bias), 8));
}
#endif

}  // namespace

// Writes all n sources, 0 for an empty cell, and answers whether any keeps some alpha after
// scaling; false, also for n = 0, means the blend can be skipped.
bool SourceRunPlain(const PaintCell* cells, int32_t n, uint32_t o, uint32_t* src) {
  uint32_t shown = 0;
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t colour = cells[k].colour;
    src[k] = (colour >> 24) != 0 ? ScaleAlpha(colour, o) : 0;
    shown |= src[k] >> 24;
  }
  return shown != 0;
}

// SourceRunPlain with the surface words moved in the same pass; surface and src both need room for
// n words, and an empty cell leaves its surface word as it was.
bool SurfaceAndSourceRunPlain(const PaintCell* cells, int32_t n, uint32_t o, uint32_t* surface,
                              uint32_t* src) {
  uint32_t shown = 0;
  for (int32_t k = 0; k < n; ++k) {
    const PaintCell& c = cells[k];
    const uint32_t a = c.colour >> 24;
    if (a == 0) {
      src[k] = 0;
      continue;
    }
    // Cover as 0..256, alpha and opacity together: alpha 255 gives 65662, which at o = 256 comes
    // to 256 and at o = 128 to 128. The cap matters for o above 256, where the weight would pass
    // the full one.
    const uint32_t wS = std::min<uint32_t>(((a * 257 + a / 2) * o) >> 16, 256);
    surface[k] = MoveSurfaceWord(
        surface[k], static_cast<uint32_t>(c.surface & kPaintSurfaceMask) << 16 | c.metallic, wS);
    src[k] = ScaleAlpha(c.colour, o);
    shown |= src[k] >> 24;
  }
  return shown != 0;
}

namespace {

#if defined(__x86_64__)
// StepToward in eight lanes, which multiply in 32 bits directly.
__attribute__((target("avx2"), always_inline)) inline __m256i StepToward8(__m256i p, __m256i q,
                                                                          __m256i w) {
  const __m256i product = _mm256_mullo_epi32(_mm256_sub_epi32(q, p), w);
  const __m256i bias = _mm256_and_si256(_mm256_srai_epi32(product, 31), _mm256_set1_epi32(255));
  return _mm256_add_epi32(p, _mm256_srai_epi32(_mm256_add_epi32(product, bias), 8));
}

// LoadCells4 for eight cells. The shuffle works within halves; the permute puts the cells back
// in order.
__attribute__((target("avx2"), always_inline)) inline void LoadCells8(const PaintCell* cells,
                                                                      __m256i* colour,
                                                                      __m256i* rest) {
  // After the shuffle the quarters hold cells 0-1, 4-5, 2-3 and 6-7; the permute picks quarters 0,
  // 2, 1, 3 to give 0 to 7.
  const __m256 lo =
      _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells)));
  const __m256 hi =
      _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + 4)));
  *colour = _mm256_permute4x64_epi64(
      _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))),
      _MM_SHUFFLE(3, 1, 2, 0));
  *rest = _mm256_permute4x64_epi64(
      _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))),
      _MM_SHUFFLE(3, 1, 2, 0));
}

// Eight cells at a time where the processor has AVX2 (the 64-bit build only, as the blend
// spans): the steps of the four-cell form below, in lanes twice as wide. Answers how many
// cells it took; `any` collects their sources.
template <bool kSurface>
__attribute__((target("avx2"))) int32_t RunAvx2(const PaintCell* cells, int32_t n, uint32_t o,
                                                uint32_t* surface, uint32_t* src, uint32_t* any) {
  const __m256i weight = _mm256_set1_epi32(static_cast<int32_t>(o));
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i zero = _mm256_setzero_si256();
  __m256i shown = zero;
  // The last eight cells and words taken, and what they gave: flat paint over an even surface
  // brings the same eight back, and then their words and sources are stored again as they are.
  __m256i lastLo = _mm256_set1_epi32(-1), lastHi = lastLo, lastWord = lastLo;
  // These zeros must not be taken for a result. The all-ones start values above prevent that as
  // long as no surface word is all ones; a word packed here has bits 8-15 and 24-31 clear.
  __m256i lastOut = zero, lastScaled = zero;
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    if constexpr (kSurface) {
      const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + k));
      const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + k + 4));
      const __m256i word = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(surface + k));
      const __m256i same = _mm256_and_si256(
          _mm256_and_si256(_mm256_cmpeq_epi32(lo, lastLo), _mm256_cmpeq_epi32(hi, lastHi)),
          _mm256_cmpeq_epi32(word, lastWord));
      // The whole cells and the words before the change have to match, amounts included. shown
      // needs no update, since lastScaled was or-ed in when it was made.
      if (_mm256_movemask_epi8(same) == -1) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(surface + k), lastOut);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(src + k), lastScaled);
        continue;
      }
      lastLo = lo;
      lastHi = hi;
      lastWord = word;
    }
    __m256i colour, rest;
    LoadCells8(cells + k, &colour, &rest);
    const __m256i empty = _mm256_cmpeq_epi32(_mm256_srli_epi32(colour, 24), zero);
    if constexpr (kSurface) {
      const __m256i a = _mm256_srli_epi32(colour, 24);
      const __m256i a257 =
          _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(a, 8), a), _mm256_srli_epi32(a, 1));
      const __m256i w = _mm256_min_epu32(_mm256_srli_epi32(_mm256_mullo_epi32(a257, weight), 16),
                                         _mm256_set1_epi32(256));
      auto* at = reinterpret_cast<__m256i*>(surface + k);
      const __m256i word = _mm256_loadu_si256(at);
      const __m256i sv = StepToward8(
          _mm256_and_si256(_mm256_srli_epi32(word, 16), byte),
          _mm256_and_si256(_mm256_srli_epi32(rest, 16), _mm256_set1_epi32(kPaintSurfaceMask)), w);
      const __m256i m = StepToward8(_mm256_and_si256(word, byte), _mm256_srli_epi32(rest, 24), w);
      // Only a cell with alpha rewrites its word: in an empty lane the old word goes back whole,
      // and lastOut keeps this mix for the next equal group.
      lastOut = _mm256_blendv_epi8(_mm256_or_si256(_mm256_slli_epi32(sv, 16), m), word, empty);
      _mm256_storeu_si256(at, lastOut);
    }
    // Alpha is scaled in place: the colour moved down a byte times the weight leaves the new alpha
    // in the top byte. 0x80000000 at weight 128 gives 0x800000 x 128 = 0x40000000, and weight 256
    // gives the alpha back unchanged. The bytes beneath take part and can carry, so multiplying
    // the alpha alone could differ by one.
    const __m256i alpha =
        _mm256_andnot_si256(rgb, _mm256_mullo_epi32(_mm256_srli_epi32(colour, 8), weight));
    const __m256i scaled =
        _mm256_andnot_si256(empty, _mm256_or_si256(_mm256_and_si256(colour, rgb), alpha));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(src + k), scaled);
    shown = _mm256_or_si256(shown, scaled);
    lastScaled = scaled;
  }
  alignas(32) uint32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), shown);
  for (const uint32_t lane : lanes) *any |= lane;
  return k;
}

// Asked of the processor once and kept. It has to be true before a function marked avx2 is called,
// or the processor may meet instructions it lacks.
bool RenderRunsHaveAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// HeightRun's vector steps eight cells at a time; answers how many cells it took.
template <bool kOverZero>
__attribute__((target("avx2"))) int32_t HeightRunAvx2(const PaintCell* cells, int32_t n, uint32_t o,
                                                      uint32_t bump, int32_t* heights) {
  const __m256i weight = _mm256_set1_epi32(static_cast<int32_t>(o));
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  const __m256i top = _mm256_set1_epi32(INT32_MAX);
  const __m256i zero = _mm256_setzero_si256();
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    __m256i colour, rest;
    LoadCells8(cells + k, &colour, &rest);
    const __m256i a = _mm256_srli_epi32(colour, 24);
    const __m256i empty = _mm256_cmpeq_epi32(a, zero);
    const __m256i w = _mm256_srli_epi32(_mm256_mullo_epi32(a, weight), 8);
    // At most 65535 x 255 = 16711425, so the product fits a signed lane with room to spare; the
    // callers keep o to 256 for this.
    const __m256i value = _mm256_mullo_epi32(_mm256_and_si256(rest, low16), w);
    auto* at = reinterpret_cast<__m256i*>(heights + k);
    // The old heights are never read in this form, so they may hold anything beforehand; empty
    // cells get 0.
    if constexpr (kOverZero) {
      // The larger of 0 and a value, or their sum, is the value.
      _mm256_storeu_si256(at, _mm256_andnot_si256(empty, value));
      continue;
    }
    const __m256i h = _mm256_loadu_si256(at);
    __m256i out;
    if (bump == kLayerBumpAdd) {
      // value is never negative, so a sum below h can only have wrapped: 2147483640 + 100 comes
      // out negative and is held at INT32_MAX.
      const __m256i sum = _mm256_add_epi32(h, value);
      out = _mm256_blendv_epi8(sum, top, _mm256_cmpgt_epi32(h, sum));
    } else {
      out = _mm256_max_epi32(h, value);
    }
    _mm256_storeu_si256(at, _mm256_blendv_epi8(out, h, empty));
  }
  return k;
}
#endif

// The vector form of both runs; `surface` null leaves the words out.
bool Run(const PaintCell* cells, int32_t n, uint32_t o, uint32_t* surface, uint32_t* src) {
  // k counts the cells done, and each stage picks up there. For n = 13 the AVX2 form takes 8, the
  // SSE2 loop 4 and the plain loop 1.
  int32_t k = 0;
  bool shown = false;
#if defined(__x86_64__)
  if (RenderRunsHaveAvx2()) {
    uint32_t any = 0;
    k = surface ? RunAvx2<true>(cells, n, o, surface, src, &any)
                : RunAvx2<false>(cells, n, o, surface, src, &any);
    shown = (any >> 24) != 0;
    // A tile row is whole groups of eight: nothing is left for the narrower ways.
    if (k == n) return shown;
  }
#endif
#if defined(__SSE2__)
  const __m128i weight = _mm_set1_epi32(static_cast<int32_t>(o));
  const __m128i byte = _mm_set1_epi32(255);
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  __m128i any = _mm_setzero_si128();
  for (; k + 4 <= n; k += 4) {
    __m128i colour, rest;
    LoadCells4(cells + k, &colour, &rest);
    const __m128i empty = _mm_cmpeq_epi32(_mm_srli_epi32(colour, 24), _mm_setzero_si128());
    if (surface) {
      const __m128i a = _mm_srli_epi32(colour, 24);
      const __m128i a257 =
          _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(a, 8), a), _mm_srli_epi32(a, 1));
      __m128i w = _mm_srli_epi32(MulLo32(a257, weight), 16);
      const __m128i full = _mm_set1_epi32(256);
      w = Select(_mm_cmpgt_epi32(w, full), full, w);
      auto* at = reinterpret_cast<__m128i*>(surface + k);
      const __m128i word = _mm_loadu_si128(at);
      const __m128i sv =
          StepToward(_mm_and_si128(_mm_srli_epi32(word, 16), byte),
                     _mm_and_si128(_mm_srli_epi32(rest, 16), _mm_set1_epi32(kPaintSurfaceMask)), w);
      const __m128i m = StepToward(_mm_and_si128(word, byte), _mm_srli_epi32(rest, 24), w);
      _mm_storeu_si128(at, Select(empty, word, _mm_or_si128(_mm_slli_epi32(sv, 16), m)));
    }
    const __m128i alpha = _mm_andnot_si128(rgb, MulLo32(_mm_srli_epi32(colour, 8), weight));
    const __m128i scaled = _mm_andnot_si128(empty, _mm_or_si128(_mm_and_si128(colour, rgb), alpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(src + k), scaled);
    any = _mm_or_si128(any, scaled);
  }
  shown = shown || _mm_movemask_epi8(
                       _mm_cmpeq_epi32(_mm_srli_epi32(any, 24), _mm_setzero_si128())) != 0xFFFF;
#endif
  // Kept as a call of its own before the or: as the right side of shown || it would be skipped
  // once something shows, and the tail's sources and words would stay unwritten.
  const bool rest = surface ? SurfaceAndSourceRunPlain(cells + k, n - k, o, surface + k, src + k)
                            : SourceRunPlain(cells + k, n - k, o, src + k);
  return shown || rest;
}

}  // namespace

bool SurfaceAndSourceRun(const PaintCell* cells, int32_t n, uint32_t o, uint32_t* surface,
                         uint32_t* src) {
  return Run(cells, n, o, surface, src);
}

bool SourceRun(const PaintCell* cells, int32_t n, uint32_t o, uint32_t* src) {
  return Run(cells, n, o, nullptr, src);
}

// An empty cell leaves its height alone. For the others amount x weight is formed in 64 bits,
// which leaves room for weights beyond full opacity; the product has eight fraction bits.
void HeightRunPlain(const PaintCell* cells, int32_t n, uint32_t o, uint32_t bump,
                    int32_t* heights) {
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t a = cells[k].colour >> 24;
    if (a == 0) continue;
    const uint32_t w = (a * o) >> 8;
    heights[k] = CombineHeight(heights[k], int64_t{cells[k].amount} * w, w, bump);
  }
}

void HeightRun(const PaintCell* cells, int32_t n, uint32_t o, uint32_t bump, int32_t* heights) {
  int32_t k = 0;
#if defined(__SSE2__)
  // Up to full opacity an amount times its weight stays under 2^24, so the larger and the
  // held sum are taken in 32 bits; the lerp and heavier weights go the plain way.
  if (bump != kLayerBumpLerp && o <= 256) {
#if defined(__x86_64__)
    if (RenderRunsHaveAvx2()) k = HeightRunAvx2<false>(cells, n, o, bump, heights);
#endif
    const __m128i weight = _mm_set1_epi32(static_cast<int32_t>(o));
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    const __m128i top = _mm_set1_epi32(INT32_MAX);
    for (; k + 4 <= n; k += 4) {
      __m128i colour, rest;
      LoadCells4(cells + k, &colour, &rest);
      const __m128i a = _mm_srli_epi32(colour, 24);
      const __m128i empty = _mm_cmpeq_epi32(a, _mm_setzero_si128());
      // Both factors are below 2^15 with the upper half of the lane 0, so one madd gives the exact
      // product. The amounts below can reach 65535, which a signed 16-bit half can't hold, hence
      // MulLo32 there.
      const __m128i w = _mm_srli_epi32(_mm_madd_epi16(a, weight), 8);
      const __m128i value = MulLo32(_mm_and_si128(rest, low16), w);
      auto* at = reinterpret_cast<__m128i*>(heights + k);
      const __m128i h = _mm_loadu_si128(at);
      __m128i out;
      if (bump == kLayerBumpAdd) {
        const __m128i sum = _mm_add_epi32(h, value);
        out = Select(_mm_cmpgt_epi32(h, sum), top, sum);
      } else {
        out = Select(_mm_cmpgt_epi32(value, h), value, h);
      }
      _mm_storeu_si128(at, Select(empty, h, out));
    }
  }
#endif
  HeightRunPlain(cells + k, n - k, o, bump, heights + k);
}

// Gives what HeightRun would over heights cleared to 0, without needing them cleared first.
void HeightRunOverZero(const PaintCell* cells, int32_t n, uint32_t o, uint32_t bump,
                       int32_t* heights) {
  int32_t k = 0;
#if defined(__x86_64__)
  if (bump != kLayerBumpLerp && o <= 256 && RenderRunsHaveAvx2())
    k = HeightRunAvx2<true>(cells, n, o, bump, heights);
#endif
  // Only the part the vector form didn't write is cleared. A lerp bump, an o above 256 or a
  // processor without AVX2 leaves k at 0, so the whole run is cleared and then combined.
  std::fill(heights + k, heights + n, 0);
  HeightRun(cells + k, n - k, o, bump, heights + k);
}

namespace {

// Checked eight at a time: shorter repeats cost more to find than to blend.
constexpr int32_t kRepeatBlock = 8;

// Whether the eight pixels from p are all v.
inline bool BlockIs(const uint32_t* p, uint32_t v) {
#if defined(__SSE2__)
  const __m128i b = _mm_set1_epi32(static_cast<int32_t>(v));
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
  return _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi32(lo, b), _mm_cmpeq_epi32(hi, b))) == 0xFFFF;
#else
  uint32_t differ = 0;
  for (int32_t k = 0; k < kRepeatBlock; ++k) differ |= p[k] ^ v;
  return differ == 0;
#endif
}

}  // namespace

namespace {

// The pixels from i to end repeat dst[i] and src[i]: blended once, through the memo, after
// the pixels before them not blended yet.
inline void BlendRepeat(uint32_t mode, uint32_t* dst, const uint32_t* src, int32_t pending,
                        int32_t i, int32_t end, const PaintBlendPass& pass, RepeatMemo* memo) {
  // Equal inputs blend to equal results, so one pixel stands for the whole repeat. That needs a
  // blend that ignores position, which is why BlendSpanRepeating keeps dissolve away from here.
  const uint32_t d = dst[i], s = src[i];
  if (pending < i) PaintBlendSpan(mode, dst + pending, src + pending, i - pending, pass);
  uint32_t out = d;
  // The memo doesn't record mode or pass, so it is good only while both stay the same; the caller
  // has to drop it when either changes.
  if (memo && memo->valid && memo->dst == d && memo->src == s) {
    out = memo->out;
  } else {
    PaintBlendSpan(mode, &out, &s, 1, pass);
    if (memo) *memo = {d, s, out, true};
  }
  std::fill(dst + i, dst + end, out);
}

#if defined(__x86_64__)
__attribute__((target("avx2"), always_inline)) inline __m256i Same8(const uint32_t* p, __m256i v) {
  return _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), v);
}

// BlendSpanRepeating where the processor has AVX2: a block's pixels and sources are each
// compared in one go, and a repeat is followed sixteen pixels a step.
__attribute__((target("avx2"))) void BlendSpanRepeatingAvx2(uint32_t mode, uint32_t* dst,
                                                            const uint32_t* src, int32_t n,
                                                            const PaintBlendPass& pass,
                                                            RepeatMemo* memo) {
  // Pixels before pending are done; those from pending to i were passed over as varied and wait to
  // be blended in one span.
  int32_t pending = 0;
  int32_t i = 0;
  while (i + kRepeatBlock <= n) {
    const __m256i d = _mm256_set1_epi32(static_cast<int32_t>(dst[i]));
    const __m256i s = _mm256_set1_epi32(static_cast<int32_t>(src[i]));
    if (_mm256_movemask_epi8(_mm256_and_si256(Same8(dst + i, d), Same8(src + i, s))) != -1) {
      i += kRepeatBlock;
      continue;
    }
    // A repeat is followed by sixteens, then eights, then single pixels, so it can end off a block
    // edge, and the search goes on from there. With a repeat at 8 to 29, pixels 0 to 7 are blended
    // as a span, 8 to 29 are filled from one blend, and the next block looked at is 30 to 37.
    int32_t end = i + kRepeatBlock;
    while (end + 2 * kRepeatBlock <= n &&
           _mm256_movemask_epi8(_mm256_and_si256(
               _mm256_and_si256(Same8(dst + end, d), Same8(src + end, s)),
               _mm256_and_si256(Same8(dst + end + 8, d), Same8(src + end + 8, s)))) == -1)
      end += 2 * kRepeatBlock;
    while (end + kRepeatBlock <= n &&
           _mm256_movemask_epi8(_mm256_and_si256(Same8(dst + end, d), Same8(src + end, s))) == -1)
      end += kRepeatBlock;
    while (end < n && dst[end] == dst[i] && src[end] == src[i]) ++end;
    BlendRepeat(mode, dst, src, pending, i, end, pass, memo);
    i = pending = end;
  }
  if (pending < n) PaintBlendSpan(mode, dst + pending, src + pending, n - pending, pass);
}
#endif

}  // namespace

#if defined(__x86_64__)
namespace {

__attribute__((target("avx2"))) void FillWordsAvx2(uint32_t* p, int32_t n, uint32_t v) {
  const __m256i w = _mm256_set1_epi32(static_cast<int32_t>(v));
  int32_t k = 0;
  for (; k + 16 <= n; k += 16) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + k), w);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + k + 8), w);
  }
  if (k + 8 <= n) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + k), w);
    k += 8;
  }
  // The last eight again, overlapping, rather than one at a time.
  if (k < n && n >= 8) {
    // For n = 21 the loop writes 0 to 15 and this store 13 to 20. It needs n of at least 8, or it
    // would begin before p.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 8), w);
    return;
  }
  for (; k < n; ++k) p[k] = v;
}

}  // namespace
#endif

void FillWords(uint32_t* p, int32_t n, uint32_t v) {
#if defined(__x86_64__)
  if (RenderRunsHaveAvx2()) {
    FillWordsAvx2(p, n, v);
    return;
  }
#endif
  // A negative n would put the end before the start, so it counts as 0.
  std::fill(p, p + std::max(n, 0), v);
}

bool SameColoursPlain(const PaintCell* cells, int32_t n, uint32_t colour) {
  for (int32_t k = 0; k < n; ++k)
    if (cells[k].colour != colour) return false;
  return true;
}

#if defined(__x86_64__)
namespace {

// SameColours sixteen cells a step: how many cells it passed, or -1 at a differing colour.
__attribute__((target("avx2"))) int32_t SameColoursAvx2(const PaintCell* cells, int32_t n,
                                                        uint32_t colour) {
  const __m256i c = _mm256_set1_epi32(static_cast<int32_t>(colour));
  int32_t k = 0;
  for (; k + 16 <= n; k += 16) {
    const auto* p = reinterpret_cast<const __m256i*>(cells + k);
    const __m256i e01 = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_loadu_si256(p), c),
                                         _mm256_cmpeq_epi32(_mm256_loadu_si256(p + 1), c));
    const __m256i e23 = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_loadu_si256(p + 2), c),
                                         _mm256_cmpeq_epi32(_mm256_loadu_si256(p + 3), c));
    const auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(e01, e23)));
    // Each cell gives eight mask bits and its colour the lower four, so differences in amount,
    // surface or metallic are ignored.
    if ((mask & 0x0F0F0F0Fu) != 0x0F0F0F0Fu) return -1;
  }
  return k;
}

}  // namespace
#endif

bool SameColours(const PaintCell* cells, int32_t n, uint32_t colour) {
  int32_t k = 0;
#if defined(__x86_64__)
  // On success k is where the next loop goes on; -1 marks a mismatch because 0 is a normal answer
  // for a run under sixteen.
  if (RenderRunsHaveAvx2() && (k = SameColoursAvx2(cells, n, colour)) < 0) return false;
#endif
#if defined(__SSE2__)
  const __m128i c = _mm_set1_epi32(static_cast<int32_t>(colour));
  for (; k + 8 <= n; k += 8) {
    const auto* p = reinterpret_cast<const __m128i*>(cells + k);
    const __m128i e01 = _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p), c),
                                      _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), c));
    const __m128i e23 = _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p + 2), c),
                                      _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), c));
    // A cell's colour is the low word of its eight bytes: lanes 0 and 2.
    if ((_mm_movemask_epi8(_mm_and_si128(e01, e23)) & 0x0F0F) != 0x0F0F) return false;
  }
#endif
  return SameColoursPlain(cells + k, n - k, colour);
}

// Compares the cells as 64-bit words under mask; on x86 the colour is bits 0-31, the amount 32-47,
// the surface byte 48-55 and the metallic byte 56-63. A mask of 0xFFFFFFFF thus compares colours
// alone, and a mask of 0 matches whatever is there.
bool SameMaskedCellsPlain(const PaintCell* cells, int32_t n, uint64_t cell, uint64_t mask) {
  for (int32_t k = 0; k < n; ++k) {
    uint64_t v;
    std::memcpy(&v, &cells[k], sizeof v);
    if ((v & mask) != (cell & mask)) return false;
  }
  return true;
}

#if defined(__x86_64__)
namespace {

// SameMaskedCells sixteen cells a step: how many cells it passed, or -1 at a differing cell.
__attribute__((target("avx2"))) int32_t SameMaskedCellsAvx2(const PaintCell* cells, int32_t n,
                                                            uint64_t cell, uint64_t mask) {
  const __m256i bits = _mm256_set1_epi64x(static_cast<int64_t>(mask));
  const __m256i c = _mm256_set1_epi64x(static_cast<int64_t>(cell & mask));
  int32_t k = 0;
  for (; k + 16 <= n; k += 16) {
    const auto* p = reinterpret_cast<const __m256i*>(cells + k);
    __m256i all = _mm256_set1_epi64x(-1);
    for (int32_t i = 0; i < 4; ++i)
      all = _mm256_and_si256(
          all, _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_loadu_si256(p + i), bits), c));
    if (_mm256_movemask_epi8(all) != -1) return -1;
  }
  return k;
}

bool RenderRunsHaveAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}

// SameMaskedCellsAvx2 64 cells a step where the processor has AVX-512: their differences from
// the cell or-ed into one register, one bitwise step a load, and looked at once. The lit render
// asks this of every tile row.
__attribute__((target("avx512f"))) int32_t SameMaskedCellsWide(const PaintCell* cells, int32_t n,
                                                               uint64_t cell, uint64_t mask) {
  // Left unmasked: the ignored bits are dropped at the end, by the test against bits.
  const __m512i c = _mm512_set1_epi64(static_cast<int64_t>(cell));
  const __m512i bits = _mm512_set1_epi64(static_cast<int64_t>(mask));
  int32_t k = 0;
  for (; k + 64 <= n; k += 64) {
    __m512i differ = _mm512_setzero_si512();
    // 0xF6: differ | (load ^ c).
    for (int32_t i = 0; i < 8; ++i)
      differ = _mm512_ternarylogic_epi64(differ, _mm512_loadu_si512(cells + k + 8 * i), c, 0xF6);
    if (_mm512_test_epi64_mask(differ, bits) != 0) return -1;
  }
  return k;
}

}  // namespace
#endif

bool SameMaskedCells(const PaintCell* cells, int32_t n, uint64_t cell, uint64_t mask) {
  int32_t k = 0;
#if defined(__x86_64__)
  if (RenderRunsHaveAvx512() && (k = SameMaskedCellsWide(cells, n, cell, mask)) < 0) return false;
  // The wide form stops at a multiple of 64, so up to 63 cells may be left; 100 cells go as 64,
  // then 32 here and 4 below.
  if (RenderRunsHaveAvx2() && k + 16 <= n) {
    const int32_t more = SameMaskedCellsAvx2(cells + k, n - k, cell, mask);
    if (more < 0) return false;
    k += more;
  }
  // A tile's whole row is sixteen cells a step: nothing is left.
  if (k == n) return true;
#endif
#if defined(__SSE2__)
  const __m128i bits = _mm_set_epi32(static_cast<int32_t>(mask >> 32), static_cast<int32_t>(mask),
                                     static_cast<int32_t>(mask >> 32), static_cast<int32_t>(mask));
  const __m128i c =
      _mm_and_si128(_mm_set_epi32(static_cast<int32_t>(cell >> 32), static_cast<int32_t>(cell),
                                  static_cast<int32_t>(cell >> 32), static_cast<int32_t>(cell)),
                    bits);
  for (; k + 4 <= n; k += 4) {
    const auto* p = reinterpret_cast<const __m128i*>(cells + k);
    // SSE2 can't compare 64-bit lanes for equality, so halves are compared, and a full mask means
    // both halves of all four cells agree.
    const __m128i e01 =
        _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(p), bits), c),
                      _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(p + 1), bits), c));
    if (_mm_movemask_epi8(e01) != 0xFFFF) return false;
  }
#endif
  return SameMaskedCellsPlain(cells + k, n - k, cell, mask);
}

// Answers in whole eights, so it may fall short of the real opaque lead: 13 opaque pixels give 8,
// and fewer than 8 give 0.
int32_t OpaqueLeadPlain(const uint32_t* pixels, int32_t n) {
  int32_t k = 0;
  while (k + 8 <= n && AllOpaque(pixels + k, 8)) k += 8;
  return k;
}

#if defined(__x86_64__)
namespace {

// Eight pixels' alpha bytes all 255: their words and-ed with the alpha mask give it back.
__attribute__((target("avx2"), always_inline)) inline __m256i Opaque8(const uint32_t* p) {
  const __m256i top = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  return _mm256_cmpeq_epi32(
      _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), top), top);
}

__attribute__((target("avx2"))) int32_t OpaqueLeadAvx2(const uint32_t* pixels, int32_t n) {
  int32_t k = 0;
  for (; k + 32 <= n; k += 32) {
    const __m256i all =
        _mm256_and_si256(_mm256_and_si256(Opaque8(pixels + k), Opaque8(pixels + k + 8)),
                         _mm256_and_si256(Opaque8(pixels + k + 16), Opaque8(pixels + k + 24)));
    // A failed block of 32 is gone over again in eights below. If pixel 50 is the first not
    // opaque, this loop stops at 32 and the eights carry k to 48.
    if (_mm256_movemask_epi8(all) != -1) break;
  }
  while (k + 8 <= n && _mm256_movemask_epi8(Opaque8(pixels + k)) == -1) k += 8;
  return k;
}

}  // namespace
#endif

int32_t OpaqueLead(const uint32_t* pixels, int32_t n) {
#if defined(__x86_64__)
  if (RenderRunsHaveAvx2()) return OpaqueLeadAvx2(pixels, n);
#endif
  return OpaqueLeadPlain(pixels, n);
}

// Meant to match PaintBlendSpan over the whole span, with less work where pixel and source repeat.
// memo may be null; given one, a later call can reuse the last repeat's result.
void BlendSpanRepeating(uint32_t mode, uint32_t* dst, const uint32_t* src, int32_t n,
                        const PaintBlendPass& pass, RepeatMemo* memo) {
  // Dissolve works from a seed in the pass and so depends on the pixel's place: equal pixels may
  // come out different, and a span split up would need a new seed for each part.
  if (mode == kLayerBlendDissolve) {
    PaintBlendSpan(mode, dst, src, n, pass);
    return;
  }
#if defined(__x86_64__)
  if (RenderRunsHaveAvx2()) {
    BlendSpanRepeatingAvx2(mode, dst, src, n, pass, memo);
    return;
  }
#endif
  int32_t pending = 0;  // the first pixel not blended yet
  int32_t i = 0;
  while (i + kRepeatBlock <= n) {
    const uint32_t d = dst[i], s = src[i];
    if (!BlockIs(dst + i, d) || !BlockIs(src + i, s)) {
      i += kRepeatBlock;
      continue;
    }
    int32_t end = i + kRepeatBlock;
    while (end + kRepeatBlock <= n && BlockIs(dst + end, d) && BlockIs(src + end, s))
      end += kRepeatBlock;
    while (end < n && dst[end] == d && src[end] == s) ++end;
    BlendRepeat(mode, dst, src, pending, i, end, pass, memo);
    i = pending = end;
  }
  if (pending < n) PaintBlendSpan(mode, dst + pending, src + pending, n - pending, pass);
}
