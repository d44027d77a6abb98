// The pickup's exchanges eight places at a time. Each 128-bit half holds four places (the low
// half p..p+3, the high half p+4..p+7) and every unpack and shuffle stays inside its half, so
// each half takes the four-place steps of KnifePickup.cpp as they are.
#include "engine/cells/PaintCell.h"
#include "engine/tools/detail/KnifePickupLanes.h"

#if defined(KV_KNIFE_WIDE)
#include <immintrin.h>
#endif

namespace knifewide {

#if defined(KV_KNIFE_WIDE)
namespace {

// The attribute builds these functions for AVX2 whatever the rest of the program is built for. A
// helper forced in line needs the target of the function it goes into, so both macros name it. The
// functions marked here may run only on a processor that has AVX2.
#define KV_WIDE [[gnu::target("avx2")]]
#define KV_WIDE_INLINE [[gnu::always_inline, gnu::target("avx2")]] inline

// Lane i of each member belongs to place p + i, whichever way the load is walked. served is all
// ones or all zeros in a lane, so it works as a mask; s is the share from the profile's second
// column.
struct EightPlaces {
  __m256i amount, colour, cellValue, cellMetal, reserve, metal, value, entry, served;
  __m256 s;
};

// The two 16-byte reads are unaligned and need not be neighbours: in a load walked backwards the
// high half's entries lie below the low half's.
KV_WIDE_INLINE __m256i Halves(const void* lo, const void* hi) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(lo))),
      _mm_loadu_si128(static_cast<const __m128i*>(hi)), 1);
}

KV_WIDE_INLINE __m256i Splat(int32_t v) { return _mm256_set1_epi32(v); }
KV_WIDE_INLINE __m256 SplatF(float v) { return _mm256_set1_ps(v); }

// 0x1B picks lanes 3, 2, 1, 0 inside a half. GatherEight has already chosen the four entries of
// each half, so this is enough to bring place p to lane 0.
KV_WIDE_INLINE __m256i Reversed(__m256i v, bool backwards) {
  return backwards ? _mm256_shuffle_epi32(v, 0x1B) : v;
}

KV_WIDE_INLINE EightPlaces GatherEight(const KnifePickupPlaces& w, int32_t p) {
  EightPlaces f;
  // The entries of the low and the high half's places, each half's first.
  const int32_t lo = w.backwards ? kPaintLoadEntries - 4 - p : p;
  // Walked backwards, place p is entry kPaintLoadEntries - 1 - p. With 120 entries and p = 0 the
  // low half reads entries 116 to 119 and the high half 112 to 115, which become places 0 to 3 and
  // 4 to 7 once reversed.
  const int32_t hi = w.backwards ? kPaintLoadEntries - 8 - p : p + 4;
  const PaintLoadEntry* load = w.load;
  const __m256i e0 = Halves(load + lo, load + hi), e1 = Halves(load + lo + 1, load + hi + 1);
  const __m256i e2 = Halves(load + lo + 2, load + hi + 2),
                e3 = Halves(load + lo + 3, load + hi + 3);
  // A four-by-four transpose in each half. The entry's words come out in turn: colour, then amount
  // below and reserve above in one word, then value, then metallic. The shift by 16 drops the old
  // amount, which the exchange replaces.
  const __m256i lo01 = _mm256_unpacklo_epi32(e0, e1), lo23 = _mm256_unpacklo_epi32(e2, e3);
  const __m256i hi01 = _mm256_unpackhi_epi32(e0, e1), hi23 = _mm256_unpackhi_epi32(e2, e3);
  f.entry = Reversed(_mm256_unpacklo_epi64(lo01, lo23), w.backwards);
  f.reserve = Reversed(_mm256_srli_epi32(_mm256_unpackhi_epi64(lo01, lo23), 16), w.backwards);
  f.value = Reversed(_mm256_unpacklo_epi64(hi01, hi23), w.backwards);
  f.metal = Reversed(_mm256_unpackhi_epi64(hi01, hi23), w.backwards);
  // A profile row is two floats, so a 16-byte read covers two rows; 0xDD takes floats 1 and 3 of
  // both reads, the second column of four rows.
  const __m256 h01 = _mm256_castsi256_ps(Halves(w.profile[lo], w.profile[hi]));
  const __m256 h23 = _mm256_castsi256_ps(Halves(w.profile[lo + 2], w.profile[hi + 2]));
  f.s = _mm256_shuffle_ps(h01, h23, 0xDD);
  if (w.backwards) f.s = _mm256_shuffle_ps(f.s, f.s, 0x1B);
  // A cell is eight bytes: its colour, then a word with the amount in bits 0 to 15, the surface in
  // 16 to 23 and the metallic in 24 to 31. The sampled cells are already in place order, so they
  // are not reversed.
  const __m256i c01 = Halves(w.sampled + p, w.sampled + p + 4);
  const __m256i c23 = Halves(w.sampled + p + 2, w.sampled + p + 6);
  const __m256i a = _mm256_unpacklo_epi32(c01, c23), b = _mm256_unpackhi_epi32(c01, c23);
  f.colour = _mm256_unpacklo_epi32(a, b);
  const __m256i rest = _mm256_unpackhi_epi32(a, b);
  const __m256i zero = _mm256_setzero_si256();
  f.amount = _mm256_and_si256(rest, Splat(0xFFFF));
  f.cellValue = _mm256_and_si256(_mm256_srli_epi32(rest, 16), Splat(kPaintSurfaceMask));
  f.cellMetal = _mm256_srli_epi32(rest, 24);
  // The and of these bytes with the wet flag tests "on the canvas" and "wet" together, so onCanvas
  // must use the same bit as kPaintCellWet.
  const __m256i onLanes =
      _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w.onCanvas + p)));
  const __m256i wet = _mm256_and_si256(_mm256_srli_epi32(rest, 16), Splat(kPaintCellWet));
  // The or has a bit above the low eight as soon as either value has one, so one compare checks
  // both. Lerp8Small multiplies 16-bit words and relies on byte-sized values.
  const __m256i bytes =
      _mm256_cmpeq_epi32(_mm256_andnot_si256(Splat(255), _mm256_or_si256(f.metal, f.value)), zero);
  // The compares are ordered, so a share that is not a number fails along with one outside 0 to 1.
  const __m256 share = _mm256_and_ps(_mm256_cmp_ps(f.s, _mm256_setzero_ps(), _CMP_GE_OQ),
                                     _mm256_cmp_ps(f.s, SplatF(1.0f), _CMP_LE_OQ));
  f.served =
      _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(_mm256_and_si256(onLanes, wet), zero),
                                        _mm256_cmpgt_epi32(f.amount, zero)),
                       _mm256_and_si256(bytes, _mm256_castps_si256(share)));
  return f;
}

// The intrinsic takes the fallback first; here the order is mask, yes, no. The mask must be all
// ones or all zeros across a lane, as the compares give it.
KV_WIDE_INLINE __m256i Select(__m256i mask, __m256i yes, __m256i no) {
  return _mm256_blendv_epi8(no, yes, mask);
}

KV_WIDE_INLINE __m256i AtLeastZero(__m256i x) {
  return _mm256_and_si256(x, _mm256_cmpgt_epi32(x, _mm256_setzero_si256()));
}

KV_WIDE_INLINE __m256i AtMost(__m256i x, int32_t most) { return _mm256_min_epi32(x, Splat(most)); }

// Divides unsigned lanes by a constant. The multiply sees even lanes alone, so the odd ones are
// moved down and done apart. With 0xAAAAAAAB and 33 it divides by 3: 7 gives 20043180717 >> 33 =
// 2. A quotient must fit 32 bits, or even lanes would spill into odd ones at the or.
KV_WIDE_INLINE __m256i MulShift(__m256i x, uint32_t magic, int shift) {
  const __m256i m = Splat(static_cast<int32_t>(magic));
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(x, m), shift);
  const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), m), shift);
  return _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
}

// AVX2 has no integer division. Doubles hold products up to 2^53 exactly, where a float's 24 bits
// would lose low digits, and the conversion truncates like integer division. den must not be zero.
KV_WIDE_INLINE __m128i QuotientHalf(__m128i a, __m128i b, __m128i den) {
  return _mm256_cvttpd_epi32(_mm256_div_pd(
      _mm256_mul_pd(_mm256_cvtepi32_pd(a), _mm256_cvtepi32_pd(b)), _mm256_cvtepi32_pd(den)));
}

KV_WIDE_INLINE __m256i ProductQuotient(__m256i a, __m256i b, __m256i den) {
  const __m128i low = QuotientHalf(_mm256_castsi256_si128(a), _mm256_castsi256_si128(b),
                                   _mm256_castsi256_si128(den));
  const __m128i high = QuotientHalf(_mm256_extracti128_si256(a, 1), _mm256_extracti128_si256(b, 1),
                                    _mm256_extracti128_si256(den, 1));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Moves p towards q by w / 256. The sign is taken off before rounding and put back after, so both
// directions match: with w = 129, 10 to 20 and 20 to 10 each move (1290 + 127) >> 8 = 5 and meet
// at 15.
KV_WIDE_INLINE __m256i Lerp8Small(__m256i p, __m256i q, __m256i w) {
  const __m256i down = _mm256_cmpgt_epi32(p, q);
  const __m256i size = _mm256_sub_epi32(_mm256_xor_si256(_mm256_sub_epi32(q, p), down), down);
  const __m256i m = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(size, w), Splat(127)), 8);
  return _mm256_add_epi32(p, _mm256_sub_epi32(_mm256_xor_si256(m, down), down));
}

// Halves round up, as 2.5 to 3. The conversion truncates towards zero, so this holds for values
// that are not negative.
KV_WIDE_INLINE __m256i RoundUnsigned(__m256 x) {
  return _mm256_cvttps_epi32(_mm256_add_ps(x, SplatF(0.5f)));
}

KV_WIDE_INLINE void Put(int32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

struct ExchangedEight {
  __m256i reserveWord, amountWord, aC, taken, metal, value;
};

// Works out what eight places release and take up, and stores it from index at. Unserved places
// are stored too, with numbers that must not be used; the served bits tell them apart. The load
// itself stays untouched until FinishEight.
KV_WIDE_INLINE ExchangedEight ExchangeEight(const EightPlaces& q, KnifeLanes* out, int32_t at,
                                            float k) {
  const __m256 kk = SplatF(k), cap = SplatF(k * 2000.0f * 0.79999995f);
  const __m256i zero = _mm256_setzero_si256();
  const __m256 s = q.s;
  // Brings both thicknesses to one unit: 16 plus 4 makes the reserve times 20, and the cell's
  // amount becomes amount * 256 / 3. A reserve of 100 counts 2000, an amount of 30 counts 2560.
  const __m256i reserve =
      _mm256_add_epi32(_mm256_slli_epi32(q.reserve, 4), _mm256_slli_epi32(q.reserve, 2));
  const __m256i w = MulShift(_mm256_slli_epi32(q.amount, 8), 0xAAAAAAABu, 33);
  const __m256 em =
      _mm256_mul_ps(_mm256_div_ps(_mm256_cvtepi32_ps(q.metal), SplatF(255.0f)), SplatF(0.5f));
  const __m256 f = _mm256_add_ps(_mm256_sub_ps(SplatF(0.7f), _mm256_mul_ps(SplatF(0.7f), em)), em);
  // A reserve above the cell's paint releases from the difference; otherwise both are pooled and
  // the cell's paint pays first. With w = 2560, reserve = 2000, s = 0.5, k = 1 and no metal, from
  // is 4560, held is capped from 2280 to 1600 and d = 1.2 * 1600 * 0.7 = 1344.
  const __m256i wBelow = _mm256_cmpgt_epi32(reserve, w);
  const __m256i from = Select(wBelow, _mm256_sub_epi32(reserve, w), _mm256_add_epi32(w, reserve));
  const __m256 held = _mm256_min_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(from), s), cap);
  const __m256 released = _mm256_min_ps(
      _mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(f, kk), SplatF(0.5f)), held), f),
      cap);
  const __m256i d = RoundUnsigned(released);
  const __m256i rest = Select(wBelow, AtLeastZero(_mm256_sub_epi32(reserve, d)),
                              _mm256_add_epi32(AtLeastZero(_mm256_sub_epi32(w, d)), reserve));
  // The constant and 36 divide by 20, back to the entry's unit: 2560 - 1344 + 2000 = 3216 becomes
  // 160. The words are held to 65535 because FinishEight packs them into the two halves of one
  // lane.
  const __m256i reserveWord = AtMost(MulShift(rest, 0xCCCCCCCDu, 36), 65535);
  const __m256i amountWord = AtMost(AtLeastZero(d), 65535);
  const __m256i emptied = _mm256_cmpeq_epi32(_mm256_or_si256(reserveWord, amountWord), zero);
  const __m256 alpha = _mm256_cvtepi32_ps(_mm256_srli_epi32(q.colour, 24));
  const __m256i aC =
      Select(emptied, RoundUnsigned(_mm256_mul_ps(_mm256_mul_ps(alpha, SplatF(0.5f)), kk)),
             RoundUnsigned(_mm256_mul_ps(_mm256_mul_ps(alpha, s), SplatF(0.7f))));
  const __m256i reserveBelow = _mm256_cmpgt_epi32(w, reserve);
  // den is zero where cell and entry both hold nothing; the quotient then divides by 1 instead,
  // and the zero amount keeps such a lane unserved.
  const __m256i den = Select(reserveBelow, w, _mm256_add_epi32(w, reserve));
  const __m256i share = ProductQuotient(aC, Select(reserveBelow, reserve, w),
                                        Select(_mm256_cmpeq_epi32(den, zero), Splat(1), den));
  // Holds back up to half of aC by how the thicknesses compare: aC = 100, w = 2560 and reserve =
  // 2000 give a share of 78 and j = 100 - 39 = 61.
  const __m256i j = _mm256_sub_epi32(aC, _mm256_srli_epi32(share, 1));
  const __m256i taken =
      _mm256_or_si256(_mm256_and_si256(q.colour, Splat(0xFFFFFF)), _mm256_slli_epi32(j, 24));
  // Stretches an alpha of 0 to 255 onto the weights 0 to 256: 255 * 0x810101 >> 23 is 256, so a
  // full alpha replaces the entry's value.
  const __m256i weight = MulShift(j, 0x810101u, 23);
  const __m256i none = _mm256_cmpeq_epi32(aC, zero);
  const __m256i bare = _mm256_cmpeq_epi32(_mm256_srli_epi32(q.entry, 24), zero);
  const ExchangedEight x{
      reserveWord,
      amountWord,
      aC,
      taken,
      Select(none, q.metal, Select(bare, q.cellMetal, Lerp8Small(q.metal, q.cellMetal, weight))),
      Select(none, q.value, Select(bare, q.cellValue, Lerp8Small(q.value, q.cellValue, weight)))};
  Put(out->metalOut + at, x.metal);
  Put(out->valueOut + at, x.value);
  Put(out->reserveWord + at, reserveWord);
  Put(out->amountWord + at, amountWord);
  Put(out->aC + at, aC);
  Put(out->taken + at, taken);
  // at is a multiple of 8, so the eight bits fit inside one word. They are or-ed in, so the words
  // must be clear before the first group.
  out->served[at / 32] |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(q.served)))
                          << (at % 32);
  return x;
}

struct Vec3 {
  __m256 r, g, b;
};

KV_WIDE_INLINE Vec3 Bytes(__m256i c) {
  const __m256i m = Splat(255);
  return {_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(c, 16), m)),
          _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(c, 8), m)),
          _mm256_cvtepi32_ps(_mm256_and_si256(c, m))};
}

// The members now hold Y, Cb and Cr. Cb and Cr keep their sign, with no 128 added: a grey of 100
// gives Cb = 50 - 16.874 - 33.126 = 0.
KV_WIDE_INLINE Vec3 YCbCr(const Vec3& c) {
  return {_mm256_add_ps(
              _mm256_add_ps(_mm256_mul_ps(SplatF(0.299f), c.r), _mm256_mul_ps(SplatF(0.587f), c.g)),
              _mm256_mul_ps(SplatF(0.114f), c.b)),
          _mm256_sub_ps(
              _mm256_sub_ps(_mm256_mul_ps(SplatF(0.5f), c.b), _mm256_mul_ps(SplatF(0.16874f), c.r)),
              _mm256_mul_ps(SplatF(0.33126f), c.g)),
          _mm256_sub_ps(
              _mm256_sub_ps(_mm256_mul_ps(SplatF(0.5f), c.r), _mm256_mul_ps(SplatF(0.41869f), c.g)),
              _mm256_mul_ps(SplatF(0.08131f), c.b))};
}

// 300 becomes 255 and -3 becomes 0. A value that is not a number fails the ordered compare and
// becomes 0 too, which covers Over8's division when both alphas are zero.
KV_WIDE_INLINE __m256i ByteOf(__m256 v) {
  const __m256 positive = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ);
  const __m256 held = _mm256_min_ps(_mm256_add_ps(v, SplatF(0.5f)), SplatF(255.0f));
  return _mm256_cvttps_epi32(_mm256_and_ps(held, positive));
}

KV_WIDE_INLINE __m256 Mix(__m256 x, __m256 y, __m256 sa, __m256 ab, __m256 inv) {
  return _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(x, sa), _mm256_mul_ps(y, ab)), inv);
}

// knifemix::lanes::Over4 of eight pairs.
KV_WIDE_INLINE __m256i Over8(__m256i a, __m256i b) {
  const __m256 one = SplatF(1.0f), by255 = SplatF(255.0f);
  const __m256 aa = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(a, 24)), by255);
  const __m256 ab = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(b, 24)), by255);
  const __m256 restB = _mm256_sub_ps(one, ab);
  // b lies over a: b keeps its whole alpha and a counts for what shows through, aa * (1 - ab). Two
  // alphas of 128 give o = 0.752, which comes out as 192.
  const __m256 o = _mm256_sub_ps(one, _mm256_mul_ps(_mm256_sub_ps(one, aa), restB));
  const __m256 sa = _mm256_mul_ps(aa, restB);
  const Vec3 ya = YCbCr(Bytes(a)), yb = YCbCr(Bytes(b));
  const __m256 inv = _mm256_div_ps(one, o);
  const __m256 y = Mix(ya.r, yb.r, sa, ab, inv), cb = Mix(ya.g, yb.g, sa, ab, inv);
  const __m256 cr = Mix(ya.b, yb.b, sa, ab, inv);
  const __m256 red = _mm256_add_ps(y, _mm256_mul_ps(SplatF(1.402f), cr));
  const __m256 green = _mm256_sub_ps(_mm256_sub_ps(y, _mm256_mul_ps(SplatF(0.344133f), cb)),
                                     _mm256_mul_ps(SplatF(0.71414f), cr));
  const __m256 blue = _mm256_add_ps(y, _mm256_mul_ps(SplatF(1.772f), cb));
  const __m256i alpha = ByteOf(_mm256_mul_ps(o, by255));
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_slli_epi32(alpha, 24), _mm256_slli_epi32(ByteOf(red), 16)),
      _mm256_or_si256(_mm256_slli_epi32(ByteOf(green), 8), ByteOf(blue)));
}

// FinishFour of eight places.
// The entries' colours and which places the lanes serve, kept from the exchange.
struct HeldEight {
  __m256i entry, served;
};

// Writes back the entries it can settle and returns a bit for each; entries whose bit is clear
// stay as they were.
KV_WIDE_INLINE uint32_t FinishEight(const HeldEight& q, const ExchangedEight& x,
                                    const KnifePickupPlaces& w, int32_t p) {
  const __m256i zero = _mm256_setzero_si256(), byte = Splat(255);
  const __m256i alphaE = _mm256_srli_epi32(q.entry, 24), alphaT = _mm256_srli_epi32(x.taken, 24);
  const __m256i none = _mm256_cmpeq_epi32(x.aC, zero), bare = _mm256_cmpeq_epi32(alphaE, zero);
  // Over8 applies where real blending is off, the colours differ and the taken alpha is neither 0
  // nor 255. andnot inverts its first operand, so the inner or lists the cases shut out.
  const __m256i over = _mm256_andnot_si256(
      _mm256_or_si256(
          _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_xor_si256(q.entry, x.taken), Splat(0xFFFFFF)),
                             zero),
          _mm256_or_si256(_mm256_cmpeq_epi32(alphaT, zero), _mm256_cmpeq_epi32(alphaT, byte))),
      Splat(w.realBlending ? 0 : -1));
  const __m256i mixed = Over8(q.entry, x.taken);
  const __m256i n = Select(none, q.entry, Select(bare, x.taken, mixed));
  const __m256i alphaN = _mm256_srli_epi32(n, 24);
  const __m256i released = _mm256_cmpgt_epi32(x.amountWord, zero);
  const __m256i opaque = _mm256_andnot_si256(_mm256_cmpeq_epi32(alphaN, zero), released);
  // A place that releases visible paint turns opaque below. One that does not, and whose old alpha
  // exceeds aC, is left unfinished through ok.
  const __m256i fades = _mm256_andnot_si256(opaque, _mm256_cmpgt_epi32(alphaE, x.aC));
  const __m256i otherMix =
      _mm256_andnot_si256(_mm256_or_si256(_mm256_or_si256(none, bare), over), Splat(-1));
  const __m256i ok = _mm256_andnot_si256(_mm256_or_si256(otherMix, fades), q.served);
  const auto mask = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(ok)));
  if (mask == 0) return 0;
  const __m256i colour =
      _mm256_or_si256(n, _mm256_and_si256(opaque, Splat(static_cast<int32_t>(0xFF000000u))));
  const __m256i words = _mm256_or_si256(x.amountWord, _mm256_slli_epi32(x.reserveWord, 16));
  // The transpose run the other way: entry[i] gets place p + i in its low half and place p + i + 4
  // in its high half.
  const __m256i lo01 = _mm256_unpacklo_epi32(colour, words);
  const __m256i hi01 = _mm256_unpackhi_epi32(colour, words);
  const __m256i lo23 = _mm256_unpacklo_epi32(x.value, x.metal);
  const __m256i hi23 = _mm256_unpackhi_epi32(x.value, x.metal);
  const __m256i entry[4] = {_mm256_unpacklo_epi64(lo01, lo23), _mm256_unpackhi_epi64(lo01, lo23),
                            _mm256_unpacklo_epi64(hi01, hi23), _mm256_unpackhi_epi64(hi01, hi23)};
  if (mask == 255u) {
    // Places p..p+7 lie on eight neighbouring entries: two entries a store.
    auto* first =
        reinterpret_cast<__m256i*>(w.load + (w.backwards ? kPaintLoadEntries - 8 - p : p));
    // 0x20 joins two low halves, 0x31 two high ones. Walked backwards, the last store takes places
    // p + 1 and p, and the first takes p + 7 and p + 6.
    if (w.backwards) {
      _mm256_storeu_si256(first + 3, _mm256_permute2x128_si256(entry[1], entry[0], 0x20));
      _mm256_storeu_si256(first + 2, _mm256_permute2x128_si256(entry[3], entry[2], 0x20));
      _mm256_storeu_si256(first + 1, _mm256_permute2x128_si256(entry[1], entry[0], 0x31));
      _mm256_storeu_si256(first, _mm256_permute2x128_si256(entry[3], entry[2], 0x31));
    } else {
      _mm256_storeu_si256(first, _mm256_permute2x128_si256(entry[0], entry[1], 0x20));
      _mm256_storeu_si256(first + 1, _mm256_permute2x128_si256(entry[2], entry[3], 0x20));
      _mm256_storeu_si256(first + 2, _mm256_permute2x128_si256(entry[0], entry[1], 0x31));
      _mm256_storeu_si256(first + 3, _mm256_permute2x128_si256(entry[2], entry[3], 0x31));
    }
    return mask;
  }
  for (int32_t i = 0; i < 8; ++i) {
    if ((mask >> i & 1u) == 0) continue;
    const int32_t at = w.backwards ? kPaintLoadEntries - 1 - p - i : p + i;
    const __m128i e =
        i < 4 ? _mm256_castsi256_si128(entry[i & 3]) : _mm256_extracti128_si256(entry[i & 3], 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w.load + at), e);
  }
  return mask;
}

}  // namespace

KV_WIDE_INLINE __m256i Get(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Needs a number of entries that is a multiple of 8, and served and finished words that start
// clear. The first pass reads the load and fills the lanes; the second alone writes the load.
KV_WIDE void ExchangeEights(const KnifePickupPlaces& w, KnifeLanes* lanes) {
  // Two passes: each place's exchange is one long chain of dependent steps, too long for the
  // processor to overlap the next places' on its own; short passes over all places let it.
  alignas(32) int32_t entry[kPaintLoadEntries], served[kPaintLoadEntries];
  for (int32_t p = 0; p < kPaintLoadEntries; p += 8) {
    const EightPlaces q = GatherEight(w, p);
    (void)ExchangeEight(q, lanes, p, w.k);
    Put(entry + p, q.entry);
    Put(served + p, q.served);
  }
  for (int32_t p = 0; p < kPaintLoadEntries; p += 8) {
    const HeldEight q{Get(entry + p), Get(served + p)};
    const ExchangedEight x{Get(lanes->reserveWord + p), Get(lanes->amountWord + p),
                           Get(lanes->aC + p),          Get(lanes->taken + p),
                           Get(lanes->metalOut + p),    Get(lanes->valueOut + p)};
    lanes->finished[p / 32] |= FinishEight(q, x, w, p) << (p % 32);
  }
}

namespace {

// The load's mean of an entry among neighbours of its own alpha, two entries a step: each
// 128-bit half the one-entry step of PaletteKnife.cpp.
// (x + y) >> 1 of 16-bit words, without leaving the word. Two of them, (L + R) >> 1 and then
// its mean with C, give (L + R + 2 C) >> 2: the reserve's step.
KV_WIDE_INLINE __m256i FlooredMean16(__m256i x, __m256i y) {
  // x + y is 2 * (x & y) + (x ^ y), so halving the second part is enough: 65535 and 65533 give
  // 65533 + 1 = 65534.
  return _mm256_add_epi16(_mm256_and_si256(x, y), _mm256_srli_epi16(_mm256_xor_si256(x, y), 1));
}

// Weighs left, centre and right 1, 2, 1. A colour byte's sum reaches 1020, and 1020 * 16448 >> 16
// is 255; equal bytes come back unchanged, so a load of one alpha keeps it.
KV_WIDE_INLINE __m256i EvenMean(__m256i l, __m256i c, __m256i r) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i t = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_unpacklo_epi8(l, zero), _mm256_unpacklo_epi8(r, zero)),
      _mm256_slli_epi16(_mm256_unpacklo_epi8(c, zero), 1));
  const __m256i colour = _mm256_packus_epi16(_mm256_mulhi_epu16(t, _mm256_set1_epi16(16448)), zero);
  const __m256i sums =
      _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(l, r), _mm256_slli_epi32(c, 1)), 2);
  const __m256i reserve = FlooredMean16(FlooredMean16(l, r), c);
  // Words 0 and 1 the colour, 2 the centre's amount, 3 the reserve, 4 to 7 value and metallic.
  return _mm256_blend_epi16(_mm256_blend_epi16(_mm256_blend_epi16(sums, reserve, 0x08), c, 0x04),
                            colour, 0x03);
}

KV_WIDE_INLINE __m256i Pair(const PaintLoadEntry* e) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e));
}

}  // namespace

// Gathers every entry's differences from the first and tests the alpha bits once at the end. A
// load whose first alpha is zero is refused at once. The steps of four need a number of entries
// divisible by four.
KV_WIDE bool OneAlphaLoad(const PaintLoadEntry* load) {
  if ((load[0].colour >> 24) == 0) return false;
  const __m256i first = _mm256_set1_epi32(static_cast<int32_t>(load[0].colour));
  __m256i differ = _mm256_setzero_si256();
  for (int32_t k = 0; k < kPaintLoadEntries; k += 4)
    differ = _mm256_or_si256(differ, _mm256_or_si256(_mm256_xor_si256(Pair(load + k), first),
                                                     _mm256_xor_si256(Pair(load + k + 2), first)));
  // Each entry's colour word leads its sixteen bytes.
  const __m256i alphas = _mm256_setr_epi32(static_cast<int32_t>(0xFF000000u), 0, 0, 0,
                                           static_cast<int32_t>(0xFF000000u), 0, 0, 0);
  return _mm256_testz_si256(differ, alphas) != 0;
}

// Averages colour bytes without weighing them by alpha, so it suits a load for which OneAlphaLoad
// holds. An end entry stands in for its missing neighbour: reserves that begin 40, 80 give (40 +
// 80 + 2 * 40) >> 2 = 50 for the first.
KV_WIDE void SmoothEvenLoad(PaintLoadEntry* load) {
  // Each pair is written after the pair to its right is read; its left side is the last
  // step's right, read before any write reached it.
  __m256i left = Halves(load, load);
  int32_t k = 0;
  // Stops before the last pair, whose right neighbours would be read one entry past the load.
  for (; k + 2 < kPaintLoadEntries; k += 2) {
    const __m256i right = Pair(load + k + 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(load + k),
                        EvenMean(left, Pair(load + k), right));
    left = right;
  }
  const PaintLoadEntry* last = load + kPaintLoadEntries - 1;
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(load + k),
                      EvenMean(left, Pair(load + k), Halves(last, last)));
}

#endif

}  // namespace knifewide
