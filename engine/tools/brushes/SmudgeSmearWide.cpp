// The smear's eight-cell steps in 256-bit lanes. Unpacking, packing and shuffles work inside
// each 128-bit half, so the low half mixes cells 0, 1, 4, 5 and the high half 2, 3, 6, 7 (each
// the four-cell step of AlphaCellMix.h), and the last unpack puts them back in order.
#include <algorithm>

#include "engine/tools/detail/SmearWide.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
// The target attributes and the processor checks below are GCC and Clang extensions for x86.
// Without this macro the fallbacks at the end of the namespace are built instead.
#define KV_SMEAR_WIDE 1
#endif

namespace smearwide {

#if defined(KV_SMEAR_WIDE)
namespace {

// The attribute lets one function use AVX2 while the rest of the file keeps the build's own
// target. Running such a function on a processor without AVX2 ends in an illegal instruction, so
// Available() has to be asked first.
#define KV_WIDE [[gnu::target("avx2")]]
// An always_inline helper can be inlined only where the caller's target includes its own, so these
// are called from KV_WIDE functions or from one another.
#define KV_WIDE_INLINE [[gnu::always_inline, gnu::target("avx2")]] inline

// The shares are copied to the width of the data they multiply: four 16-bit lanes a cell for the
// colour channels (colour01 for cells 0, 1 and 2, 3, colour23 for 4, 5 and 6, 7), two for surface
// and metallic, and one 32-bit lane for the amount.
struct Lanes {
  __m256i colour01, colour23, bytes, amount;
};

// The shares of cells 0..7 (32-bit lanes, each at most 256) in the halves' order.
KV_WIDE_INLINE Lanes LanesOf(__m256i opaque256, __m256i w256) {
  const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
  const __m256i o = _mm256_permutevar8x32_epi32(opaque256, order);
  const __m256i w = _mm256_permutevar8x32_epi32(w256, order);
  // In the low half the shares o0 o1 o4 o5 pack to 16 bits and double to o0 o0 o1 o1 o4 o4 o5 o5.
  // Doubling the dwords then gives four copies of o0 and o1 in colour01, and of o4 and o5 in
  // colour23. The signed packing saturates at 32767, so 256 passes unchanged.
  const __m256i o16 = _mm256_packs_epi32(o, o);
  const __m256i oo = _mm256_unpacklo_epi16(o16, o16);
  const __m256i w16 = _mm256_packs_epi32(w, w);
  return {_mm256_unpacklo_epi32(oo, oo), _mm256_unpackhi_epi32(oo, oo),
          _mm256_unpacklo_epi16(w16, w16), w};
}

// The step takes the difference's sign by one instruction: where the difference is 0 the step
// is 0 already (the rounding stays under 256), so the sign's zeroing changes nothing.
KV_WIDE_INLINE __m256i Toward(__m256i x, __m256i y, __m256i w, __m256i round) {
  const __m256i diff = _mm256_sub_epi16(y, x);
  // Working on the size and putting the sign back later makes steps up and down round alike:
  // differences of 5 and -5 at share 128 both step by 2, where an arithmetic shift of -640 would
  // give -3.
  const __m256i size = _mm256_abs_epi16(diff);
  // The product is at most 255 * 256 = 65280, or 65407 with a rounding of 127, so it fits an
  // unsigned 16-bit lane and needs the logical shift. From 10 toward 20 at share 128 with no
  // rounding, 1280 >> 8 = 5 gives 15; a share of 256 lands exactly on y.
  const __m256i step = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(size, w), round), 8);
  return _mm256_add_epi16(x, _mm256_sign_epi16(step, diff));
}

// Within each half the shuffle takes dwords 0 and 2 of a, then of b. Cells 0..3 and 4..7 thus give
// colours 0, 1, 4, 5 and 2, 3, 6, 7, the order in which LanesOf lays the shares. The casts only
// relabel the bits.
KV_WIDE_INLINE __m256i EvenDwords(__m256i a, __m256i b) {
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}

// The cells' second dwords (amount, surface, metallic), in the colours' order.
KV_WIDE_INLINE __m256i OddDwords(__m256i a, __m256i b) {
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// MixedOpaqueQuad on cells 0..3 (d0) and 4..7 (d1). Byte shuffles that zero as they move take
// the surface and metallic bytes to 16-bit lanes and back in one step each, and the amounts'
// products fit 32 bits, so one multiply makes them.
KV_WIDE_INLINE void MixedOpaque8(__m256i d0, __m256i d1, __m256i s0, __m256i s1, const Lanes& lanes,
                                 __m256i* m0, __m256i* m1) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i cd = EvenDwords(d0, d1), cs = EvenDwords(s0, s1);
  // Callers pass opaque cells, so the channels mix directly with no weighting by alpha, and alpha,
  // 255 on both sides, stays 255. Colour steps truncate (rounding 0), while the other values add
  // 127 before the shift.
  const __m256i colour = _mm256_packus_epi16(
      Toward(_mm256_unpacklo_epi8(cd, zero), _mm256_unpacklo_epi8(cs, zero), lanes.colour01, zero),
      Toward(_mm256_unpackhi_epi8(cd, zero), _mm256_unpackhi_epi8(cs, zero), lanes.colour23, zero));
  const __m256i rd = OddDwords(d0, d1), rs = OddDwords(s0, s1);
  // Bytes 2 and 3 of each dword move to the low bytes of two 16-bit lanes; an index of -1 writes
  // zero and so clears the high bytes.
  const __m256i widen = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(2, -1, 3, -1, 6, -1, 7, -1, 10, -1, 11, -1, 14, -1, 15, -1));
  // In each dword the low lane holds the surface byte, masked with 0xFE, and the high lane the
  // metallic byte, kept whole. The surface's bottom bit stays out of the mix, where it would be
  // averaged as part of the number.
  const __m256i byteLanes = _mm256_set1_epi32(0x00FF00FE);
  const __m256i bd = _mm256_shuffle_epi8(rd, widen), bs = _mm256_shuffle_epi8(rs, widen);
  // The outer mask drops a bottom bit made by the mix itself: surfaces 64 and 66 at share 128 give
  // 64 + (383 >> 8) = 65, which goes back to 64.
  const __m256i bytes =
      _mm256_and_si256(Toward(_mm256_and_si256(bd, byteLanes), _mm256_and_si256(bs, byteLanes),
                              lanes.bytes, _mm256_set1_epi16(127)),
                       byteLanes);
  // The surface's bottom bit is taken from the destination alone, whatever the source holds. A
  // surface of 65 moving toward 129 at share 128 mixes as 64 toward 128, gives 96, and ends as 97.
  const __m256i wet = _mm256_and_si256(bd, _mm256_set1_epi32(0x00000001));
  const __m256i narrow = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(-1, -1, 0, 2, -1, -1, 4, 6, -1, -1, 8, 10, -1, -1, 12, 14));
  // The surface and metallic bytes return to places 2 and 3 of their dword, with the low 16 bits
  // zero so that the amount can be merged by a plain OR.
  const __m256i surfaceMetallic = _mm256_shuffle_epi8(_mm256_or_si256(bytes, wet), narrow);
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  const __m256i ad = _mm256_and_si256(rd, low16), as = _mm256_and_si256(rs, low16);
  const __m256i diff = _mm256_sub_epi32(as, ad);
  // The product is at most 65535 * 256 = 16776960. An amount of 1000 moving toward 3000 at share
  // 64 gives (128000 + 127) >> 8 = 500, so 1500.
  const __m256i product = _mm256_mullo_epi32(_mm256_abs_epi32(diff), lanes.amount);
  const __m256i step = _mm256_srli_epi32(_mm256_add_epi32(product, _mm256_set1_epi32(127)), 8);
  const __m256i amounts = _mm256_add_epi32(ad, _mm256_sign_epi32(step, diff));
  // A mixed amount lies between its two inputs, so it stays within 16 bits and cannot spill into
  // the surface byte. Interleaving colour and rest then rebuilds whole cells, 0..3 in m0 and 4..7
  // in m1.
  const __m256i rest = _mm256_or_si256(amounts, surfaceMetallic);
  *m0 = _mm256_unpacklo_epi32(colour, rest);
  *m1 = _mm256_unpackhi_epi32(colour, rest);
}

// ANDing the four inputs leaves an alpha byte at 255 only if it was 255 in all of them, so one
// test covers sixteen cells. Alpha is the top byte of each cell's first dword; the second dword is
// masked out.
KV_WIDE_INLINE bool AllOpaque(__m256i a, __m256i b, __m256i c, __m256i d) {
  const __m256i alpha =
      _mm256_set_epi32(0, static_cast<int32_t>(0xFF000000u), 0, static_cast<int32_t>(0xFF000000u),
                       0, static_cast<int32_t>(0xFF000000u), 0, static_cast<int32_t>(0xFF000000u));
  const __m256i all = _mm256_and_si256(_mm256_and_si256(a, b), _mm256_and_si256(c, d));
  return _mm256_testc_si256(all, alpha) != 0;  // no alpha bit clear
}

KV_WIDE_INLINE __m256i Load(const PaintCell* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The last `left` (1 to 7) cells of a run as two groups of four, the places past them filled
// with opaque cells that are never read from or written to memory.
struct Tail {
  __m256i mask0, mask1;
  KV_WIDE_INLINE explicit Tail(int32_t left) {
    // Each 64-bit lane covers one cell and is set where its index is below `left`: with 5 left,
    // mask0 covers cells 0..3 and mask1 just cell 4.
    const __m256i n = _mm256_set1_epi64x(left);
    mask0 = _mm256_cmpgt_epi64(n, _mm256_setr_epi64x(0, 1, 2, 3));
    mask1 = _mm256_cmpgt_epi64(n, _mm256_setr_epi64x(4, 5, 6, 7));
  }
  KV_WIDE_INLINE static __m256i Part(const PaintCell* p, __m256i mask) {
    // The filler has alpha 255 and zeros elsewhere, so it passes AllOpaque and cannot hold back
    // the real cells. The masked load gives 0 in the lanes it skips, which is why an OR is enough
    // to put the filler there.
    const __m256i filler = _mm256_set1_epi64x(0xFF000000);
    return _mm256_or_si256(_mm256_maskload_epi64(reinterpret_cast<const long long*>(p), mask),
                           _mm256_andnot_si256(mask, filler));
  }
  KV_WIDE_INLINE void Store(PaintCell* p, __m256i m0, __m256i m1) const {
    _mm256_maskstore_epi64(reinterpret_cast<long long*>(p), mask0, m0);
    _mm256_maskstore_epi64(reinterpret_cast<long long*>(p + 4), mask1, m1);
  }
};

// Widens [*lo, *hi] by the cells of a group of eight at `at` whose bytes changed.
KV_WIDE_INLINE void WidenChanged(int32_t at, __m256i d0, __m256i d1, __m256i m0, __m256i m1,
                                 int32_t* lo, int32_t* hi) {
  // Eight bits a cell, set where its bytes stayed.
  const uint64_t same =
      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi32(d0, m0))) |
      static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi32(d1, m1))))
          << 32;
  // The bit-scan builtins are undefined for 0, so an unchanged group has to be skipped. If only
  // cell 5's second dword changed, bits 44 to 47 are set, and both 44 / 8 and 47 / 8 give 5. The
  // bounds are inclusive.
  if (const uint64_t changed = ~same) {
    *lo = std::min(*lo, at + __builtin_ctzll(changed) / 8);
    *hi = std::max(*hi, at + (63 - __builtin_clzll(changed)) / 8);
  }
}

bool ProcessorHasAvx2() {
  // The explicit call is needed if this is reached from a static initialiser, before the runtime
  // has filled in the processor data.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// Moves `carried` toward `source` in place and returns how many leading cells are done. Cells from
// that index on are untouched and remain for the caller; a count of 0 or less returns 0.
KV_WIDE int32_t PickUpAvx2(PaintCell* carried, const PaintCell* source, int32_t count,
                           uint32_t opaque256, uint32_t w256) {
  // One weight for every cell: LanesOf's lanes are plain broadcasts.
  const __m256i opaque = _mm256_set1_epi16(static_cast<int16_t>(opaque256));
  const Lanes lanes{opaque, opaque, _mm256_set1_epi16(static_cast<int16_t>(w256)),
                    _mm256_set1_epi32(static_cast<int32_t>(w256))};
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i t0 = Load(carried + i), t1 = Load(carried + i + 4);
    const __m256i s0 = Load(source + i), s1 = Load(source + i + 4);
    // The test comes before any store, so a group with one translucent cell is left whole.
    if (!AllOpaque(t0, t1, s0, s1)) break;
    __m256i m0, m1;
    MixedOpaque8(t0, t1, s0, s1, lanes, &m0, &m1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(carried + i), m0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(carried + i + 4), m1);
  }
  // After a break at least eight cells remain, so this branch is skipped and a refused group is
  // not tried again in part.
  if (i < count && count - i < 8) {
    const Tail tail(count - i);
    const __m256i t0 = Tail::Part(carried + i, tail.mask0);
    const __m256i t1 = Tail::Part(carried + i + 4, tail.mask1);
    const __m256i s0 = Tail::Part(source + i, tail.mask0);
    const __m256i s1 = Tail::Part(source + i + 4, tail.mask1);
    if (AllOpaque(t0, t1, s0, s1)) {
      __m256i m0, m1;
      MixedOpaque8(t0, t1, s0, s1, lanes, &m0, &m1);
      tail.Store(carried + i, m0, m1);
      i = count;
    }
  }
  return i;
}

// Works in whole groups of eight, so `across` must be readable and the three outputs writable up
// to the next multiple of eight: a count of 13 touches places 0 to 15.
KV_WIDE void FillAvx2(float* w, int32_t* w256, int32_t* opaque256, const float* across,
                      int32_t count, float down, const float* falloff, float k) {
  const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps(), half = _mm256_set1_ps(0.5f);
  const __m256 dy2 = _mm256_set1_ps(down), scale = _mm256_set1_ps(k);
  const __m256 steps = _mm256_set1_ps(9999.0f), to256 = _mm256_set1_ps(256.0f);
  for (int32_t i = 0; i < count; i += 8) {
    const __m256 q = _mm256_add_ps(_mm256_loadu_ps(across + i), dy2);
    // The ordered compare is false for a NaN, which therefore counts as outside.
    const __m256 inside = _mm256_cmp_ps(q, one, _CMP_LT_OQ);
    // For q from 0 to just under 1 the index runs from 0 to 9999, so `falloff` needs 10000
    // entries; q = 0.5 gives 4999.5 + 0.5 = 5000. Lanes outside are masked to index 0, which keeps
    // their table read in range, and their weight is cleared below.
    const __m256i index =
        _mm256_and_si256(_mm256_castps_si256(inside),
                         _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(q, steps), half)));
    // Eight loads beat the gather instruction on the processors at hand. The empty asm keeps
    // the indices in memory: read back from there they cost fewer steps than eight extracts.
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    asm("" : "+m"(at));
    __m256 v = _mm256_mul_ps(
        _mm256_setr_ps(falloff[at[0]], falloff[at[1]], falloff[at[2]], falloff[at[3]],
                       falloff[at[4]], falloff[at[5]], falloff[at[6]], falloff[at[7]]),
        scale);
    v = _mm256_min_ps(one, v);  // 1 where v > 1; a NaN stays, as the compare left it
    // Clears lanes outside the radius and values that are not above 0, a NaN included, so the
    // conversions below see numbers from 0 to 1 and give shares from 0 to 256.
    v = _mm256_and_ps(v, _mm256_and_ps(inside, _mm256_cmp_ps(v, zero, _CMP_GT_OQ)));
    _mm256_storeu_ps(w + i, v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(w256 + i),
                        _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, to256), half)));
    // Adding 1 and taking it off again rounds v to the float steps just above 1, so this share can
    // differ from w256: a weight of 2^-9 - 2^-32 gives 0 there but 1 here. The two operations must
    // not be simplified away.
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(opaque256 + i),
        _mm256_cvttps_epi32(
            _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(v, one), one), to256), half)));
  }
}

// Moves `cells` toward `carried` by a weight per cell and returns how many leading cells are done,
// leaving the rest untouched. `lo` and `hi` are only widened, so the caller must set them
// beforehand.
KV_WIDE int32_t DepositAvx2(PaintCell* cells, const PaintCell* carried, const float* w,
                            const int32_t* w256, const int32_t* opaque256, int32_t count,
                            int32_t* lo, int32_t* hi) {
  const __m256 one = _mm256_set1_ps(1.0f);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // A group holding a weight of 1 or more, or a NaN, is left to the caller. Weights just below 1
    // do pass and can still have a share of 256: 0.999 * 256 + 0.5 truncates to 256.
    if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(w + i), one, _CMP_LT_OQ)) != 0xFF) break;
    const __m256i d0 = Load(cells + i), d1 = Load(cells + i + 4);
    const __m256i s0 = Load(carried + i), s1 = Load(carried + i + 4);
    if (!AllOpaque(d0, d1, s0, s1)) break;
    const Lanes lanes = LanesOf(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(opaque256 + i)),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w256 + i)));
    __m256i m0, m1;
    MixedOpaque8(d0, d1, s0, s1, lanes, &m0, &m1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + i), m0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + i + 4), m1);
    WidenChanged(i, d0, d1, m0, m1, lo, hi);
  }
  if (i < count && count - i < 8) {
    // The filler's weights are 0: it mixes to itself and never counts as changed.
    const Tail tail(count - i);
    // Weights and shares are 32 bits each, so they need a mask of eight 32-bit lanes beside the
    // tail's two masks of 64-bit cells.
    const __m256i mask =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    // Places past the run load as 0, which is below 1, so only the real weights can fail this
    // test.
    if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_maskload_ps(w + i, mask), one, _CMP_LT_OQ)) != 0xFF)
      return i;
    const __m256i d0 = Tail::Part(cells + i, tail.mask0);
    const __m256i d1 = Tail::Part(cells + i + 4, tail.mask1);
    const __m256i s0 = Tail::Part(carried + i, tail.mask0);
    const __m256i s1 = Tail::Part(carried + i + 4, tail.mask1);
    if (!AllOpaque(d0, d1, s0, s1)) return i;
    const Lanes lanes =
        LanesOf(_mm256_maskload_epi32(opaque256 + i, mask), _mm256_maskload_epi32(w256 + i, mask));
    __m256i m0, m1;
    MixedOpaque8(d0, d1, s0, s1, lanes, &m0, &m1);
    tail.Store(cells + i, m0, m1);
    WidenChanged(i, d0, d1, m0, m1, lo, hi);
    i = count;
  }
  return i;
}

// The same steps sixteen cells at a time in 512-bit lanes: each 128-bit quarter k mixes cells
// 2k, 2k + 1, 8 + 2k and 9 + 2k as a half of the eight-cell steps does. The byte and dword
// operations are theirs; the signs, which have no 512-bit form, come by masked subtraction.
#define KV_WIDEST [[gnu::target("avx512f,avx512bw")]]
#define KV_WIDEST_INLINE [[gnu::always_inline, gnu::target("avx512f,avx512bw")]] inline

// The zeroing forms where the plain ones start from an undefined register, which gcc 12 warns
// of.
constexpr __mmask16 kAll16 = 0xFFFF;

// The same layout as Lanes, by quarters: in quarter k, colour01 serves cells 2k and 2k + 1, and
// colour23 cells 8 + 2k and 9 + 2k.
struct Lanes16 {
  __m512i colour01, colour23, bytes, amount;
};

KV_WIDEST_INLINE Lanes16 LanesOf16(__m512i opaque256, __m512i w256) {
  // Matches the order Dwords16 produces from cells 0..7 and 8..15: the first quarter holds 0, 1,
  // 8, 9 and the second 2, 3, 10, 11. Changing one without the other would give cells their
  // neighbours' shares.
  const __m512i order = _mm512_setr_epi32(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  const __m512i o = _mm512_maskz_permutexvar_epi32(kAll16, order, opaque256);
  const __m512i w = _mm512_maskz_permutexvar_epi32(kAll16, order, w256);
  const __m512i o16 = _mm512_packs_epi32(o, o);
  const __m512i oo = _mm512_unpacklo_epi16(o16, o16);
  const __m512i w16 = _mm512_packs_epi32(w, w);
  return {_mm512_maskz_unpacklo_epi32(kAll16, oo, oo), _mm512_maskz_unpackhi_epi32(kAll16, oo, oo),
          _mm512_unpacklo_epi16(w16, w16), w};
}

KV_WIDEST_INLINE __m512i Toward16(__m512i x, __m512i y, __m512i w, __m512i round) {
  const __m512i diff = _mm512_sub_epi16(y, x);
  const __m512i step =
      _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_abs_epi16(diff), w), round), 8);
  // The lanes start as x + step, and those with a negative difference are replaced by x - step.
  // The differences lie within -255 to 255, so the top bit is their true sign.
  return _mm512_mask_sub_epi16(_mm512_add_epi16(x, step), _mm512_movepi16_mask(diff), x, step);
}

KV_WIDEST_INLINE __m512i Dwords16(__m512i a, __m512i b, int odd) {
  // The shuffle's selector has to be a compile-time constant, hence two written-out shuffles; the
  // callers pass a literal, so the choice disappears once inlined.
  return odd != 0 ? _mm512_castps_si512(_mm512_shuffle_ps(
                        _mm512_castsi512_ps(a), _mm512_castsi512_ps(b), _MM_SHUFFLE(3, 1, 3, 1)))
                  : _mm512_castps_si512(_mm512_shuffle_ps(
                        _mm512_castsi512_ps(a), _mm512_castsi512_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}

// The arithmetic and rounding match MixedOpaque8, so a cell gets the same bytes in either width. A
// change to one must be made in the other too.
KV_WIDEST_INLINE void MixedOpaque16(__m512i d0, __m512i d1, __m512i s0, __m512i s1,
                                    const Lanes16& lanes, __m512i* m0, __m512i* m1) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i cd = Dwords16(d0, d1, 0), cs = Dwords16(s0, s1, 0);
  const __m512i colour =
      _mm512_packus_epi16(Toward16(_mm512_unpacklo_epi8(cd, zero), _mm512_unpacklo_epi8(cs, zero),
                                   lanes.colour01, zero),
                          Toward16(_mm512_unpackhi_epi8(cd, zero), _mm512_unpackhi_epi8(cs, zero),
                                   lanes.colour23, zero));
  const __m512i rd = Dwords16(d0, d1, 1), rs = Dwords16(s0, s1, 1);
  const __m512i widen = _mm512_maskz_broadcast_i32x4(
      kAll16, _mm_setr_epi8(2, -1, 3, -1, 6, -1, 7, -1, 10, -1, 11, -1, 14, -1, 15, -1));
  const __m512i byteLanes = _mm512_set1_epi32(0x00FF00FE);
  const __m512i bd = _mm512_shuffle_epi8(rd, widen), bs = _mm512_shuffle_epi8(rs, widen);
  const __m512i bytes =
      _mm512_and_si512(Toward16(_mm512_and_si512(bd, byteLanes), _mm512_and_si512(bs, byteLanes),
                                lanes.bytes, _mm512_set1_epi16(127)),
                       byteLanes);
  const __m512i wet = _mm512_and_si512(bd, _mm512_set1_epi32(0x00000001));
  const __m512i narrow = _mm512_maskz_broadcast_i32x4(
      kAll16, _mm_setr_epi8(-1, -1, 0, 2, -1, -1, 4, 6, -1, -1, 8, 10, -1, -1, 12, 14));
  const __m512i surfaceMetallic = _mm512_shuffle_epi8(_mm512_or_si512(bytes, wet), narrow);
  const __m512i low16 = _mm512_set1_epi32(0xFFFF);
  const __m512i ad = _mm512_and_si512(rd, low16), as = _mm512_and_si512(rs, low16);
  const __m512i diff = _mm512_sub_epi32(as, ad);
  const __m512i product = _mm512_mullo_epi32(_mm512_maskz_abs_epi32(kAll16, diff), lanes.amount);
  const __m512i step =
      _mm512_maskz_srli_epi32(kAll16, _mm512_add_epi32(product, _mm512_set1_epi32(127)), 8);
  const __m512i amounts = _mm512_mask_sub_epi32(_mm512_add_epi32(ad, step),
                                                _mm512_cmplt_epi32_mask(diff, zero), ad, step);
  const __m512i rest = _mm512_or_si512(amounts, surfaceMetallic);
  *m0 = _mm512_maskz_unpacklo_epi32(kAll16, colour, rest);
  *m1 = _mm512_maskz_unpackhi_epi32(kAll16, colour, rest);
}

KV_WIDEST_INLINE bool AllOpaque16(__m512i a, __m512i b, __m512i c, __m512i d) {
  const __m512i alpha = _mm512_set1_epi64(0xFF000000);
  const __m512i all = _mm512_and_si512(_mm512_and_si512(a, b), _mm512_and_si512(c, d));
  // Counts as opaque when no dword differs from the pattern; the cells' second dwords are 0 on
  // both sides and always match.
  return _mm512_cmpneq_epi32_mask(_mm512_and_si512(all, alpha), alpha) == 0;
}

// A run's last `left` (1 to 15) cells: the places past them hold opaque filler cells that are
// never read from or written to memory.
struct Tail16 {
  __mmask8 mask0, mask1;
  // One bit a cell: 11 left gives mask0 = 0xFF and mask1 = 0b111, and 8 left gives 0xFF and 0. The
  // test on mask1 also keeps its shift count from going negative.
  explicit Tail16(int32_t left)
      : mask0(static_cast<__mmask8>(left >= 8 ? 0xFF : (1u << left) - 1u)),
        mask1(static_cast<__mmask8>(left > 8 ? (1u << (left - 8)) - 1u : 0u)) {}
  KV_WIDEST_INLINE static __m512i Part(const PaintCell* p, __mmask8 mask) {
    // Lanes whose mask bit is clear take the filler given as the first argument, so no separate
    // merge is needed.
    return _mm512_mask_loadu_epi64(_mm512_set1_epi64(0xFF000000), mask, p);
  }
};

KV_WIDEST_INLINE __m512i Load16(const PaintCell* p) { return _mm512_loadu_si512(p); }

// Widens [*lo, *hi] by the cells of a group of sixteen at `at` whose bytes changed.
KV_WIDEST_INLINE void WidenChanged16(int32_t at, __m512i d0, __m512i d1, __m512i m0, __m512i m1,
                                     int32_t* lo, int32_t* hi) {
  // Whole cells are compared, giving one bit each and no division by 8: changes in cells 3 and 9
  // make 0x208, whose lowest bit is 3 and highest 31 - 22 = 9.
  const uint32_t changed = static_cast<uint32_t>(_mm512_cmpneq_epi64_mask(d0, m0)) |
                           static_cast<uint32_t>(_mm512_cmpneq_epi64_mask(d1, m1)) << 8;
  if (changed != 0) {
    *lo = std::min(*lo, at + __builtin_ctz(changed));
    *hi = std::max(*hi, at + 31 - __builtin_clz(changed));
  }
}

bool ProcessorHasAvx512() {
  __builtin_cpu_init();
  // The 16-bit and byte operations need avx512bw, the rest avx512f, so both must be present.
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

// Keeps PickUpAvx2's contract but stops in steps of sixteen, so it may return sooner: with 16
// cells and only cell 12 translucent it returns 0, where the eight-cell version returns 8.
KV_WIDEST int32_t PickUpAvx512(PaintCell* carried, const PaintCell* source, int32_t count,
                               uint32_t opaque256, uint32_t w256) {
  const __m512i opaque = _mm512_set1_epi16(static_cast<int16_t>(opaque256));
  const Lanes16 lanes{opaque, opaque, _mm512_set1_epi16(static_cast<int16_t>(w256)),
                      _mm512_set1_epi32(static_cast<int32_t>(w256))};
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i t0 = Load16(carried + i), t1 = Load16(carried + i + 8);
    const __m512i s0 = Load16(source + i), s1 = Load16(source + i + 8);
    if (!AllOpaque16(t0, t1, s0, s1)) break;
    __m512i m0, m1;
    MixedOpaque16(t0, t1, s0, s1, lanes, &m0, &m1);
    _mm512_storeu_si512(carried + i, m0);
    _mm512_storeu_si512(carried + i + 8, m1);
  }
  if (i < count && count - i < 16) {
    const Tail16 tail(count - i);
    const __m512i t0 = Tail16::Part(carried + i, tail.mask0);
    const __m512i t1 = Tail16::Part(carried + i + 8, tail.mask1);
    const __m512i s0 = Tail16::Part(source + i, tail.mask0);
    const __m512i s1 = Tail16::Part(source + i + 8, tail.mask1);
    if (AllOpaque16(t0, t1, s0, s1)) {
      __m512i m0, m1;
      MixedOpaque16(t0, t1, s0, s1, lanes, &m0, &m1);
      // The masked stores leave memory past the run untouched, though m0 and m1 hold mixed filler
      // there.
      _mm512_mask_storeu_epi64(carried + i, tail.mask0, m0);
      _mm512_mask_storeu_epi64(carried + i + 8, tail.mask1, m1);
      i = count;
    }
  }
  return i;
}

KV_WIDEST int32_t DepositAvx512(PaintCell* cells, const PaintCell* carried, const float* w,
                                const int32_t* w256, const int32_t* opaque256, int32_t count,
                                int32_t* lo, int32_t* hi) {
  const __m512 one = _mm512_set1_ps(1.0f);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    // All sixteen weights must be below 1; a single full weight or NaN ends the run here.
    if (_mm512_cmp_ps_mask(_mm512_loadu_ps(w + i), one, _CMP_LT_OQ) != 0xFFFF) break;
    const __m512i d0 = Load16(cells + i), d1 = Load16(cells + i + 8);
    const __m512i s0 = Load16(carried + i), s1 = Load16(carried + i + 8);
    if (!AllOpaque16(d0, d1, s0, s1)) break;
    const Lanes16 lanes =
        LanesOf16(_mm512_loadu_si512(opaque256 + i), _mm512_loadu_si512(w256 + i));
    __m512i m0, m1;
    MixedOpaque16(d0, d1, s0, s1, lanes, &m0, &m1);
    _mm512_storeu_si512(cells + i, m0);
    _mm512_storeu_si512(cells + i + 8, m1);
    WidenChanged16(i, d0, d1, m0, m1, lo, hi);
  }
  if (i < count && count - i < 16) {
    // The filler's weights are 0: it mixes to itself and never counts as changed.
    const __mmask16 mask = static_cast<__mmask16>((1u << (count - i)) - 1u);
    // Nothing has been written for the tail at this point, so returning i hands it to the caller
    // intact.
    if (_mm512_cmp_ps_mask(_mm512_maskz_loadu_ps(mask, w + i), one, _CMP_LT_OQ) != 0xFFFF) return i;
    const Tail16 tail(count - i);
    const __m512i d0 = Tail16::Part(cells + i, tail.mask0);
    const __m512i d1 = Tail16::Part(cells + i + 8, tail.mask1);
    const __m512i s0 = Tail16::Part(carried + i, tail.mask0);
    const __m512i s1 = Tail16::Part(carried + i + 8, tail.mask1);
    if (!AllOpaque16(d0, d1, s0, s1)) return i;
    const Lanes16 lanes = LanesOf16(_mm512_maskz_loadu_epi32(mask, opaque256 + i),
                                    _mm512_maskz_loadu_epi32(mask, w256 + i));
    __m512i m0, m1;
    MixedOpaque16(d0, d1, s0, s1, lanes, &m0, &m1);
    _mm512_mask_storeu_epi64(cells + i, tail.mask0, m0);
    _mm512_mask_storeu_epi64(cells + i + 8, tail.mask1, m1);
    WidenChanged16(i, d0, d1, m0, m1, lo, hi);
    i = count;
  }
  return i;
}

// The processor is asked once, on the first call, and the answer is kept; the language makes that
// first initialisation thread-safe.
bool Widest() {
  static const bool has = ProcessorHasAvx512();
  return has;
}

}  // namespace

bool Available() {
  static const bool has = ProcessorHasAvx2();
  return has;
}

bool WidestAvailable() { return Available() && Widest(); }

// Call this only after Available() has returned true: the eight-cell path below runs with no check
// of its own.
int32_t PickUpOpaque(PaintCell* carried, const PaintCell* source, int32_t count, uint32_t opaque256,
                     uint32_t w256, bool widest) {
  // `widest` is a request, not a promise: without the 512-bit instructions the call falls back to
  // eight-cell steps.
  if (widest && Widest()) return PickUpAvx512(carried, source, count, opaque256, w256);
  return PickUpAvx2(carried, source, count, opaque256, w256);
}

// There is no sixteen-cell form, so the weights come from the AVX2 code even when the cells are
// mixed in 512-bit lanes.
void FillWeights(float* w, int32_t* w256, int32_t* opaque256, const float* across, int32_t count,
                 float down, const float* falloff, float k) {
  FillAvx2(w, w256, opaque256, across, count, down, falloff, k);
}

int32_t DepositOpaque(PaintCell* cells, const PaintCell* carried, const float* w,
                      const int32_t* w256, const int32_t* opaque256, int32_t count, int32_t* lo,
                      int32_t* hi, bool widest) {
  if (widest && Widest()) return DepositAvx512(cells, carried, w, w256, opaque256, count, lo, hi);
  return DepositAvx2(cells, carried, w, w256, opaque256, count, lo, hi);
}
#else
bool Available() { return false; }
bool WidestAvailable() { return false; }
// Returning 0 says that no cell was done, so a caller that finishes from the returned index
// handles the whole run.
int32_t PickUpOpaque(PaintCell*, const PaintCell*, int32_t, uint32_t, uint32_t, bool) { return 0; }
// Writes nothing, so the three output arrays must not be read after this version.
void FillWeights(float*, int32_t*, int32_t*, const float*, int32_t, float, const float*, float) {}
int32_t DepositOpaque(PaintCell*, const PaintCell*, const float*, const int32_t*, const int32_t*,
                      int32_t, int32_t*, int32_t*, bool) {
  return 0;
}
#endif

}  // namespace smearwide
