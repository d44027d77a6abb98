/*
 * Runs the watercolour brush's inner loops on eight or sixteen values at once: filtering the wet
 * mask, blurring the head, picking canvas paint up into the head, laying it back down, and
 * sampling colours between two head rows. The kernels in the unnamed namespace do the work, and
 * the functions after them are the entry points. The mask filters share FilterGroup, which the row
 * pass reaches by turning rows into columns and back. The head blurs hand unfinished cells back to
 * the caller, while pickup, deposit and sampling finish a short tail through padded copies. Only
 * Available tests the processor, so a caller must ask it before using the rest; without
 * KV_WATER_WIDE it answers false and the others are stubs.
 */
#include "engine/tools/brushes/WaterColourWide.h"

#include <algorithm>
#include <utility>

#include "engine/tools/brushes/WaterColourLanes.h"
#include "engine/tools/brushes/WaterMaskBlur.h"

namespace waterwide {

#if defined(KV_WATER_WIDE)
namespace {

using namespace lanes;

// Padding on each side of a line in FilterGroup's buffers. A pass may read this far beyond either
// end, so no pass distance may exceed it.
constexpr int32_t kPad = watermask::kMaxRow;

// Eight rows of eight values in each half turned into columns, in place.
KV_WIDE_INLINE void Transpose8(__m256i* v) {
  // Each round doubles the run of rows that sit together: here pairs of rows, with columns 0 to 3
  // in the low unpack and 4 to 7 in the high one.
  const __m256i b0 = _mm256_unpacklo_epi16(v[0], v[1]), b1 = _mm256_unpackhi_epi16(v[0], v[1]);
  const __m256i b2 = _mm256_unpacklo_epi16(v[2], v[3]), b3 = _mm256_unpackhi_epi16(v[2], v[3]);
  const __m256i b4 = _mm256_unpacklo_epi16(v[4], v[5]), b5 = _mm256_unpackhi_epi16(v[4], v[5]);
  const __m256i b6 = _mm256_unpacklo_epi16(v[6], v[7]), b7 = _mm256_unpackhi_epi16(v[6], v[7]);
  // Now four rows sit together, two columns to a vector: c0 holds columns 0 and 1 of rows 0 to 3,
  // and c4 the same columns of rows 4 to 7.
  const __m256i c0 = _mm256_unpacklo_epi32(b0, b2), c1 = _mm256_unpackhi_epi32(b0, b2);
  const __m256i c2 = _mm256_unpacklo_epi32(b1, b3), c3 = _mm256_unpackhi_epi32(b1, b3);
  const __m256i c4 = _mm256_unpacklo_epi32(b4, b6), c5 = _mm256_unpackhi_epi32(b4, b6);
  const __m256i c6 = _mm256_unpacklo_epi32(b5, b7), c7 = _mm256_unpackhi_epi32(b5, b7);
  // Joining the upper and lower four rows leaves one whole column in each vector. Running the
  // function twice restores the input, which is how RowsAvx2 gets its rows back.
  v[0] = _mm256_unpacklo_epi64(c0, c4);
  v[1] = _mm256_unpackhi_epi64(c0, c4);
  v[2] = _mm256_unpacklo_epi64(c1, c5);
  v[3] = _mm256_unpackhi_epi64(c1, c5);
  v[4] = _mm256_unpacklo_epi64(c2, c6);
  v[5] = _mm256_unpackhi_epi64(c2, c6);
  v[6] = _mm256_unpacklo_epi64(c3, c7);
  v[7] = _mm256_unpackhi_epi64(c3, c7);
}

// Full 32-bit unsigned products of 16-bit lanes, built by interleaving their low and high halves.
// lo takes the first four lanes of each 128-bit half and hi the last four, the order in which the
// pack in Weighted puts them back.
KV_WIDE_INLINE void Product(__m256i a, __m256i b, __m256i* lo, __m256i* hi) {
  const __m256i low = _mm256_mullo_epi16(a, b), high = _mm256_mulhi_epu16(a, b);
  *lo = _mm256_unpacklo_epi16(low, high);
  *hi = _mm256_unpackhi_epi16(low, high);
}

// floor(((l + r) w + v c) / 65536): the sum stays below 2^32 and its high half, taken with the
// sign, packs back unchanged.
KV_WIDE_INLINE __m256i Weighted(__m256i l, __m256i v, __m256i r, __m256i w, __m256i c) {
  // l and r are multiplied separately because l + r may need 17 bits. The sum fits 32 bits as long
  // as 2w + c is at most 65536.
  __m256i l0, l1, r0, r1, v0, v1;
  Product(l, w, &l0, &l1);
  Product(r, w, &r0, &r1);
  Product(v, c, &v0, &v1);
  const __m256i s0 = _mm256_add_epi32(_mm256_add_epi32(l0, r0), v0);
  const __m256i s1 = _mm256_add_epi32(_mm256_add_epi32(l1, r1), v1);
  // The pack saturates as signed, so a logical shift would turn every result above 32767 into
  // 32767. With the arithmetic shift a sum of 0xFFFE0000 becomes -2, which packs to 0xFFFE, the
  // wanted 65534.
  return _mm256_packs_epi32(_mm256_srai_epi32(s0, 16), _mm256_srai_epi32(s1, 16));
}

// One 1-2-1 pass, (l + 2v + r) / 4, rounded to nearest when Round and truncated otherwise. For l =
// 1, v = 2, r = 2 the sum is 7: half is 1, the rounding form gives 2 and the truncating form 1.
template <bool Round>
KV_WIDE_INLINE __m256i Binomial(__m256i l, __m256i v, __m256i r) {
  // Floor of (l + r) / 2 without the carry a plain 16-bit sum would lose: the shared bits plus
  // half of the differing ones.
  const __m256i half =
      _mm256_add_epi16(_mm256_and_si256(l, r), _mm256_srli_epi16(_mm256_xor_si256(l, r), 1));
  if constexpr (Round) {
    return _mm256_avg_epu16(half, v);
  } else {
    return _mm256_add_epi16(_mm256_and_si256(half, v),
                            _mm256_srli_epi16(_mm256_xor_si256(half, v), 1));
  }
}

// Sixteen lines (lanes) of n values, as the eight-line filter walks them.
template <bool Round>
KV_WIDE void FilterGroup(__m256i* a, __m256i* b, int32_t n, uint64_t step, uint32_t w, uint32_t c) {
  // The end values are read before any pass and fill the padding of both buffers, so later passes
  // still see the unfiltered ends beyond the line. n must be at least 1.
  const __m256i e0 = a[kPad], e1 = a[kPad + n - 1];
  // Only the widest distance used needs filling; the cap keeps the fill inside the buffers.
  const auto reach = static_cast<int32_t>(std::min<uint64_t>(step, kPad));
  for (int32_t k = 1; k <= reach; ++k) {
    a[kPad - k] = b[kPad - k] = e0;
    a[kPad + n - 1 + k] = b[kPad + n - 1 + k] = e1;
  }
  // src and dst swap after each pass, so a pass reads only values from before it and never its own
  // output.
  __m256i* src = a + kPad;
  __m256i* dst = b + kPad;
  if (w != 0) {
    const auto d = static_cast<int32_t>(step);
    // The cast only carries the bits: Product multiplies as unsigned, so weights above 32767 keep
    // their value.
    const __m256i wv = _mm256_set1_epi16(static_cast<int16_t>(w));
    const __m256i cv = _mm256_set1_epi16(static_cast<int16_t>(c));
    for (int32_t j = 0; j < n; ++j) dst[j] = Weighted(src[j - d], src[j], src[j + d], wv, cv);
    std::swap(src, dst);
  }
  // The distances halve down to 1. For step 8 the passes are at 4, 2 and 1, after the weighted one
  // at 8 if w is not 0.
  for (auto d = static_cast<int32_t>(step / 2); d >= 1; d /= 2) {
    for (int32_t j = 0; j < n; ++j) dst[j] = Binomial<Round>(src[j - d], src[j], src[j + d]);
    std::swap(src, dst);
  }
  // Callers read the result from a. An odd number of passes ends in b and is copied back: step 8
  // with w = 0 makes three passes and needs the copy, with w set it makes four and does not.
  if (src != a + kPad)
    for (int32_t j = 0; j < n; ++j) a[kPad + j] = src[j];
}

// The head blur of four neighbouring inner cells from their left (l), own (c) and right (r)
// cells: colour and metallic blurred, amount (and in the row pass the surface) kept, the rest
// cleared, as the two-cell step does it.
struct QuadBlur {
  // Masks over two 32-bit words a cell: colour takes the whole first word, metal the top byte of
  // the second, and keep the bytes below it that pass through unblurred.
  __m256i colour, metal, keep;
  // Chooses the metallic's rounding in Blur, which differs between the two passes.
  bool rows;
};

KV_WIDE_INLINE QuadBlur QuadBlurFor(bool rows) {
  const auto metalByte = static_cast<int32_t>(0xFF000000u);
  // The row pass keeps the three bytes under the metallic; the column pass keeps only the low two,
  // which clears the surface byte.
  const int32_t kept = rows ? 0x00FFFFFF : 0xFFFF;
  return {_mm256_setr_epi32(-1, 0, -1, 0, -1, 0, -1, 0),
          _mm256_setr_epi32(0, metalByte, 0, metalByte, 0, metalByte, 0, metalByte),
          _mm256_setr_epi32(0, kept, 0, kept, 0, kept, 0, kept), rows};
}

// (a + b) >> 1 on every byte.
KV_WIDE_INLINE __m256i FloorAverage(__m256i a, __m256i b) {
  // The byte average rounds up, so 1 comes off wherever the sum is odd: 3 and 4 average to 4,
  // their lowest bits differ, and the result is 3.
  return _mm256_sub_epi8(_mm256_avg_epu8(a, b),
                         _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1)));
}

KV_WIDE_INLINE __m256i Blur(const QuadBlur& q, __m256i l, __m256i c, __m256i r) {
  // Rounding down first and up second gives (l + 2c + r + 2) >> 2 without leaving bytes.
  const __m256i two = _mm256_avg_epu8(FloorAverage(l, r), c);
  // The row pass swaps the two roundings to get + 1 in place of + 2. With l = r = 1 and c = 0, two
  // is 1 but m is 0.
  const __m256i m = q.rows ? FloorAverage(_mm256_avg_epu8(l, r), c) : two;
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_and_si256(q.colour, two), _mm256_and_si256(q.metal, m)),
      _mm256_and_si256(q.keep, c));
}

KV_WIDE int32_t HeadRowAvx2(PaintCell* row, const PaintCell* before, int32_t count) {
  const QuadBlur q = QuadBlurFor(true);
  // Cell 0 and the last cell have a single neighbour and stay with the caller. For count 10 the
  // loop writes cells 1 to 4 and 5 to 8 and answers 9; for count 5 it writes nothing and answers
  // 1. row must not overlap before, since each step rereads cells the last one covered.
  int32_t i = 1;
  for (; i + 3 < count - 1; i += 4)
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(row + i),
        Blur(q, LoadQuad(before + i - 1), LoadQuad(before + i), LoadQuad(before + i + 1)));
  return i;
}

KV_WIDE int32_t HeadColumnAvx2(PaintCell* row, const PaintCell* above, const PaintCell* own,
                               const PaintCell* below, int32_t width) {
  const QuadBlur q = QuadBlurFor(false);
  // Neighbours lie above and below, so no cell of the row is an end and the walk starts at 0.
  // Width 10 writes cells 0 to 7 and answers 8.
  int32_t x = 0;
  for (; x + 3 < width; x += 4)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                        Blur(q, LoadQuad(above + x), LoadQuad(own + x), LoadQuad(below + x)));
  return x;
}

KV_WIDE void PickUpAvx2(PaintCell* head, const PaintCell* canvas, const uint16_t* mask,
                        int32_t count, const PickShared& s) {
  const PickTerms t = PickTermsOf(s);
  // Each turn loads and stores eight whole cells even when fewer remain, so both arrays must have
  // room for count rounded up to eight.
  for (int32_t i = 0; i < count; i += 8) {
    const __m256i p0 = LoadQuad(canvas + i), p1 = LoadQuad(canvas + i + 4);
    const __m256i h0 = LoadQuad(head + i), h1 = LoadQuad(head + i + 4);
    const __m256i pc = Colours(p0, p1), pw = Words(p0, p1);
    __m256i hc = Colours(h0, h1), hw = Words(h0, h1);
    // 65536 is full reach. When flat the mask is not touched, so its pointer need not lead
    // anywhere.
    const __m256i u = s.flat ? _mm256_set1_epi32(65536) : ReachLanes(MaskLanes(mask + i), t.u0);
    const __m256i take = PickTake(pc, pw, hw, u, Within(count - i), s.flat);
    // With no lane to pick, the head is left unwritten and the blending is skipped.
    if (_mm256_movemask_epi8(take) == 0) continue;
    PickLanes(t, pc, pw, u, take, &hc, &hw);
    StoreCells(head + i, hc, hw);
  }
}

// The head's colours and metallics come from its cells one to one, or without them from the
// colour and metallic of each canvas cell.
KV_WIDE void DepositAvx2(PaintCell* canvas, const PaintCell* head, const uint32_t* headColour,
                         const uint8_t* headMetal, const uint16_t* mask, const int32_t* grain,
                         const float* dx2, int32_t count, const DepositShared& s, int32_t* lo,
                         int32_t* hi) {
  const DepositTerms t = DepositTermsOf(s);
  for (int32_t i = 0; i < count; i += 8) {
    // The level's numerator over 65535: full when flat, else the mask's reach less the grain,
    // taken from half the reach on.
    __m256 level = _mm256_set1_ps(65535.0f);
    // Starts as the lanes inside the count; when not flat, DepositTake narrows it by mask and
    // grain and sets the level.
    __m256i take = Within(count - i);
    if (!s.flat) {
      take = DepositTake(t, ReachLanes(MaskLanes(mask + i), t.u0), GrainLanes(t, grain + i), take,
                         &level);
      if (_mm256_movemask_epi8(take) == 0) continue;
    }
    __m256i hc, h7;
    if (head) {
      const __m256i h0 = LoadQuad(head + i), h1 = LoadQuad(head + i + 4);
      hc = Colours(h0, h1);
      // The metallic is the top byte of a cell's second word.
      h7 = _mm256_srli_epi32(Words(h0, h1), 24);
    } else {
      // Colours returns lanes in an order of its own, so plain arrays are rearranged to match
      // before they meet the canvas cells.
      hc = InCellOrder(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(headColour + i)));
      h7 = InCellOrder(
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(headMetal + i))));
    }
    const __m256i c0 = LoadQuad(canvas + i), c1 = LoadQuad(canvas + i + 4);
    __m256i outColour, outWord;
    const int laidBits = DepositLanes(t, level, take, _mm256_loadu_ps(dx2 + i), hc, h7,
                                      Colours(c0, c1), Words(c0, c1), &outColour, &outWord);
    // Besides saving the store, this keeps a zero from the bit counts below, whose result for zero
    // is undefined.
    if (laidBits == 0) continue;
    StoreCells(canvas + i, outColour, outWord);
    // A negative *hi means nothing has been laid yet, so *lo is set once and must be set before
    // *hi changes. With i = 8 and laid bits 2, 4 and 5, *lo becomes 10 and *hi 13.
    if (*hi < 0) *lo = i + __builtin_ctz(static_cast<uint32_t>(laidBits));
    *hi = i + 31 - __builtin_clz(static_cast<uint32_t>(laidBits));
  }
}

KV_WIDE_INLINE __m256i ChannelOf(__m256i c, int shift) {
  return _mm256_and_si256(_mm256_srl_epi32(c, _mm_cvtsi32_si128(shift)), _mm256_set1_epi32(255));
}

// ((w00 v00 + w10 v10) + w01 v01) + w11 v11 in floats.
KV_WIDE_INLINE __m256 CornerSum(const __m256* w, __m256i v00, __m256i v10, __m256i v01,
                                __m256i v11) {
  // The grouping is part of the result: float addition rounds at each step, so another order or a
  // fused multiply-add could change the last bit.
  return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w[0], _mm256_cvtepi32_ps(v00)),
                                                   _mm256_mul_ps(w[1], _mm256_cvtepi32_ps(v10))),
                                     _mm256_mul_ps(w[2], _mm256_cvtepi32_ps(v01))),
                       _mm256_mul_ps(w[3], _mm256_cvtepi32_ps(v11)));
}

// v + 0.5 truncated and held to 255, for v of 0 and above.
KV_WIDE_INLINE __m256i RoundedByte(__m256 v) {
  // The minimum yields its second operand when the first is not a number, so 0 / 0 comes out as
  // 255 here; PairColoursAvx2 masks such lanes away afterwards.
  return _mm256_cvttps_epi32(
      _mm256_min_ps(_mm256_add_ps(v, _mm256_set1_ps(0.5f)), _mm256_set1_ps(255.0f)));
}

// Bilerp of eight corner quads in 32-bit lanes: corners of one alpha by the integer steps
// across and then down, the others premultiplied in floats, each lane the one-colour form's
// steps in its order.
KV_WIDE void PairColoursAvx2(const uint32_t* top, const uint32_t* bottom, int32_t width,
                             uint32_t fy, const int64_t* x, int32_t count, uint32_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  // Gathers the low words of four 64-bit positions into the lower half of a vector, ready to be
  // joined with the next four.
  const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const __m256i fyLanes = _mm256_set1_epi32(static_cast<int32_t>(fy));
  // fy runs from 0 to 255, and 255 puts the whole weight on the bottom row.
  const float yf = static_cast<float>(fy) / 255.0f;
  const __m256 y = _mm256_set1_ps(yf), oneLessY = _mm256_set1_ps(1.0f - yf);
  const __m256 one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
  const __m256 most = _mm256_set1_ps(255.0f);
  for (int32_t i = 0; i < count; i += 8) {
    // The low halves of eight positions: they stay far within 32 bits.
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i + 4));
    const __m256i xs = _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(x0, low),
                                                 _mm256_permutevar8x32_epi32(x1, low), 0x20);
    // The arithmetic shift floors, so positions left of 0 work too: -0.25 is -16384, which gives
    // ix = -1 and fx = 192, and -1 + 192/256 is -0.25 again.
    const __m256i ix = _mm256_srai_epi32(xs, 16);
    const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(xs, 8), _mm256_set1_epi32(255));
    // Inside means ix from -2 to width. After adding 2 the left corner is at 0 to width + 2 and
    // the right one at most at width + 3, the last of the width + 4 colours.
    const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(-2), ix),
                                            _mm256_cmpgt_epi32(ix, _mm256_set1_epi32(width)));
    // Outside lanes gather from index 0, so the load stays within the rows; their colour is
    // cleared at the end.
    const __m256i at = _mm256_andnot_si256(outside, _mm256_add_epi32(ix, _mm256_set1_epi32(2)));
    const auto* t = reinterpret_cast<const int*>(top);
    const auto* b = reinterpret_cast<const int*>(bottom);
    const __m256i c00 = _mm256_i32gather_epi32(t, at, 4);
    const __m256i c10 = _mm256_i32gather_epi32(t + 1, at, 4);
    const __m256i c01 = _mm256_i32gather_epi32(b, at, 4);
    const __m256i c11 = _mm256_i32gather_epi32(b + 1, at, 4);
    const __m256i a00 = _mm256_srli_epi32(c00, 24), a10 = _mm256_srli_epi32(c10, 24);
    const __m256i a01 = _mm256_srli_epi32(c01, 24), a11 = _mm256_srli_epi32(c11, 24);
    // With four equal alphas premultiplying would cancel out, so the channels can be blended
    // directly in integers.
    const __m256i oneAlpha = _mm256_and_si256(
        _mm256_cmpeq_epi32(a00, a10),
        _mm256_and_si256(_mm256_cmpeq_epi32(a00, a01), _mm256_cmpeq_epi32(a00, a11)));

    // Each form only where a lane inside takes it.
    const int integerLanes =
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(outside, oneAlpha)));
    const int floatLanes = _mm256_movemask_ps(_mm256_castsi256_ps(
        _mm256_andnot_si256(outside, _mm256_xor_si256(oneAlpha, _mm256_set1_epi32(-1)))));
    // One alpha: across the top and bottom pairs, then down; the alpha moves by nothing.
    __m256i integer = _mm256_slli_epi32(a00, 24);
    for (int shift = 0; shift < 24 && integerLanes != 0; shift += 8) {
      const __m256i across0 = TowardRounded32(ChannelOf(c00, shift), ChannelOf(c10, shift), fx);
      const __m256i across1 = TowardRounded32(ChannelOf(c01, shift), ChannelOf(c11, shift), fx);
      integer = _mm256_or_si256(
          integer,
          _mm256_sll_epi32(TowardRounded32(across0, across1, fyLanes), _mm_cvtsi32_si128(shift)));
    }
    // Where the shared alpha is 0 the whole colour becomes 0, whatever the corners' channels held.
    integer = _mm256_andnot_si256(_mm256_cmpeq_epi32(a00, zero), integer);

    __m256i floats = zero;
    if (floatLanes != 0) {
      // Premultiplied in floats: the weights of the four corners, then each channel's sum.
      const __m256 xf = _mm256_div_ps(_mm256_cvtepi32_ps(fx), most);
      const __m256 oneLessX = _mm256_sub_ps(one, xf);
      const __m256 w00 = _mm256_mul_ps(oneLessX, oneLessY), w10 = _mm256_mul_ps(xf, oneLessY);
      const __m256 w01 = _mm256_mul_ps(oneLessX, y), w11 = _mm256_mul_ps(xf, y);
      const __m256 weights[4] = {w00, w10, w01, w11};
      const __m256 alpha = CornerSum(weights, a00, a10, a01, a11);
      floats = _mm256_slli_epi32(RoundedByte(alpha), 24);
      for (int shift = 0; shift < 24; shift += 8) {
        // A channel times its alpha is at most 65025, which a float holds exactly.
        const __m256 channel = CornerSum(weights, _mm256_mullo_epi32(ChannelOf(c00, shift), a00),
                                         _mm256_mullo_epi32(ChannelOf(c10, shift), a10),
                                         _mm256_mullo_epi32(ChannelOf(c01, shift), a01),
                                         _mm256_mullo_epi32(ChannelOf(c11, shift), a11));
        floats = _mm256_or_si256(
            floats,
            _mm256_sll_epi32(RoundedByte(_mm256_div_ps(channel, alpha)), _mm_cvtsi32_si128(shift)));
      }
      // An alpha below 0.5 rounds to 0, so its channels are cleared as well. This also removes the
      // lanes divided by a zero alpha.
      floats =
          _mm256_and_si256(floats, _mm256_castps_si256(_mm256_cmp_ps(alpha, half, _CMP_GE_OQ)));
    }
    const __m256i colour = _mm256_andnot_si256(outside, Select(oneAlpha, integer, floats));
    if (i + 8 <= count) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), colour);
    } else {
      // A short last group goes through a local array, so nothing is written past out + count. The
      // positions are still read eight at a time, which is why PairColours pads them.
      alignas(32) uint32_t last[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(last), colour);
      std::copy_n(last, count - i, out + i);
    }
  }
}

bool ProcessorHasAvx2() {
  // Fills in the processor data the query reads, so the answer also holds during static
  // initialisation.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

KV_WIDE void RowsAvx2(uint16_t* first, ptrdiff_t stride, int32_t width, int32_t rows, uint64_t step,
                      uint32_t w, uint32_t c) {
  // a holds the lines and b is FilterGroup's scratch, each with room for the longest line and
  // padding on both sides.
  __m256i a[2 * kPad + watermask::kMaxRow], b[2 * kPad + watermask::kMaxRow];
  // Rows beyond the last full sixteen are left as they were. stride counts values, not bytes.
  for (int32_t y0 = 0; y0 + 16 <= rows; y0 += 16) {
    uint16_t* row = first + y0 * stride;
    // Blocks of eight columns: rows y0.. y0 + 7 in the low halves, the next eight in the high.
    for (int32_t x0 = 0; x0 < width; x0 += 8) {
      const int32_t n = std::min(8, width - x0);
      __m256i block[8];
      for (int32_t l = 0; l < 8; ++l) {
        // A block narrower than eight is copied through zeroed arrays, since a full load would
        // read past the row's width.
        alignas(16) uint16_t low[8] = {}, high[8] = {};
        const uint16_t* top = row + l * stride + x0;
        const uint16_t* bottom = row + (l + 8) * stride + x0;
        __m128i lo, hi;
        if (n == 8) {
          lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
          hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
        } else {
          std::copy_n(top, n, low);
          std::copy_n(bottom, n, high);
          lo = _mm_load_si128(reinterpret_cast<const __m128i*>(low));
          hi = _mm_load_si128(reinterpret_cast<const __m128i*>(high));
        }
        block[l] = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
      }
      Transpose8(block);
      // After the transpose, entry k is column x0 + k across all sixteen rows, so a holds the line
      // that FilterGroup walks.
      std::copy_n(block, n, a + kPad + x0);
    }
    FilterGroup<true>(a, b, width, step, w, c);
    for (int32_t x0 = 0; x0 < width; x0 += 8) {
      const int32_t n = std::min(8, width - x0);
      __m256i block[8];
      // Missing columns are zero just to complete the transpose; the stores below write n values
      // of each row and drop them.
      for (int32_t k = 0; k < 8; ++k) block[k] = k < n ? a[kPad + x0 + k] : _mm256_setzero_si256();
      Transpose8(block);
      for (int32_t l = 0; l < 8; ++l) {
        uint16_t* top = row + l * stride + x0;
        uint16_t* bottom = row + (l + 8) * stride + x0;
        const __m128i lo = _mm256_castsi256_si128(block[l]);
        const __m128i hi = _mm256_extracti128_si256(block[l], 1);
        if (n == 8) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(top), lo);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(bottom), hi);
          continue;
        }
        alignas(16) uint16_t values[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(values), lo);
        std::copy_n(values, n, top);
        _mm_store_si128(reinterpret_cast<__m128i*>(values), hi);
        std::copy_n(values, n, bottom);
      }
    }
  }
}

KV_WIDE void ColumnsAvx2(uint16_t* first, ptrdiff_t stride, int32_t columns, int32_t height,
                         uint64_t step, uint32_t w, uint32_t c) {
  __m256i a[2 * kPad + watermask::kMaxRow], b[2 * kPad + watermask::kMaxRow];
  for (int32_t x0 = 0; x0 + 16 <= columns; x0 += 16) {
    // No transpose is needed here: sixteen neighbouring values of a row are already one step of
    // sixteen separate columns.
    for (int32_t y = 0; y < height; ++y)
      a[kPad + y] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + y * stride + x0));
    FilterGroup<false>(a, b, height, step, w, c);
    for (int32_t y = 0; y < height; ++y)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + y * stride + x0), a[kPad + y]);
  }
}

}  // namespace

bool Available() {
  // The processor is asked on the first call only; later calls return the stored answer.
  static const bool has = ProcessorHasAvx2();
  return has;
}

void MaskRows(uint16_t* first, ptrdiff_t stride, int32_t width, int32_t rows, uint64_t step,
              uint32_t w, uint32_t c) {
  RowsAvx2(first, stride, width, rows, step, w, c);
}

void MaskColumns(uint16_t* first, ptrdiff_t stride, int32_t columns, int32_t height, uint64_t step,
                 uint32_t w, uint32_t c) {
  ColumnsAvx2(first, stride, columns, height, step, w, c);
}

int32_t HeadRowCells(PaintCell* row, const PaintCell* before, int32_t count) {
  return HeadRowAvx2(row, before, count);
}

int32_t HeadColumnCells(PaintCell* row, const PaintCell* above, const PaintCell* own,
                        const PaintCell* below, int32_t width) {
  return HeadColumnAvx2(row, above, own, below, width);
}

// The last cells past a multiple of eight go through copies padded to eight, which the lanes
// past the count leave alone.
void PickUpRun(PaintCell* head, const PaintCell* canvas, const uint16_t* mask, int32_t count,
               const PickShared& shared) {
  // For count 21 whole is 16 and n is 5. A count below 8 makes whole 0, and everything goes
  // through the copies.
  const int32_t whole = count & ~7, n = count - whole;
  PickUpAvx2(head, canvas, mask, whole, shared);
  if (n == 0) return;
  PaintCell heads[8] = {}, cells[8] = {};
  uint16_t masks[8] = {};
  std::copy_n(head + whole, n, heads);
  std::copy_n(canvas + whole, n, cells);
  // A flat pickup may come without a mask, so it is not read here either.
  if (!shared.flat) std::copy_n(mask + whole, n, masks);
  PickUpAvx2(heads, cells, masks, n, shared);
  // Only the n real cells go back. The canvas copy is dropped, as a pickup does not change the
  // canvas.
  std::copy_n(heads, n, head + whole);
}

// Both forms of the head: its cells (head) or a colour and metallic a canvas cell.
void DepositCells(PaintCell* canvas, const PaintCell* head, const uint32_t* headColour,
                  const uint8_t* headMetal, const uint16_t* mask, const int32_t* grain,
                  const float* dx2, int32_t count, const DepositShared& shared, int32_t* lo,
                  int32_t* hi) {
  const int32_t whole = count & ~7, n = count - whole;
  DepositAvx2(canvas, head, headColour, headMetal, mask, grain, dx2, whole, shared, lo, hi);
  if (n == 0) return;
  PaintCell cells[8] = {}, heads[8] = {};
  uint32_t colours[8] = {};
  uint8_t metals[8] = {};
  uint16_t masks[8] = {};
  int32_t grains[8] = {};
  float across[8] = {};
  std::copy_n(canvas + whole, n, cells);
  if (head) {
    std::copy_n(head + whole, n, heads);
  } else {
    std::copy_n(headColour + whole, n, colours);
    std::copy_n(headMetal + whole, n, metals);
  }
  if (!shared.flat) std::copy_n(mask + whole, n, masks);
  // The grain is copied only when it is in use, so a caller without grain need not supply the
  // array.
  if (!shared.flat && shared.grain) std::copy_n(grain + whole, n, grains);
  std::copy_n(dx2 + whole, n, across);
  // The tail gets its own range because its offsets start at 0. If cells 1 and 3 of a tail at
  // whole = 16 are laid, *hi becomes 19, and *lo becomes 17 unless an earlier cell was laid.
  int32_t first = 0, last = -1;
  // The null is passed on, since DepositAvx2 uses it to choose between head cells and the colour
  // and metallic arrays.
  DepositAvx2(cells, head ? heads : nullptr, colours, metals, masks, grains, across, n, shared,
              &first, &last);
  std::copy_n(cells, n, canvas + whole);
  if (last < 0) return;
  if (*hi < 0) *lo = whole + first;
  *hi = whole + last;
}

void DepositRun(PaintCell* canvas, const PaintCell* head, const uint16_t* mask,
                const int32_t* grain, const float* dx2, int32_t count, const DepositShared& shared,
                int32_t* lo, int32_t* hi) {
  // The colour arrays are null, so head must not be.
  DepositCells(canvas, head, nullptr, nullptr, mask, grain, dx2, count, shared, lo, hi);
}

void PairColours(const uint32_t* top, const uint32_t* bottom, int32_t width, uint32_t fy,
                 const int64_t* x, int32_t count, uint32_t* out) {
  const int32_t whole = count & ~7;
  PairColoursAvx2(top, bottom, width, fy, x, whole, out);
  if (whole == count) return;
  // Only the positions need padding. The zeros that fill it fall inside the rows, and their
  // colours are never copied out.
  int64_t positions[8] = {};
  std::copy_n(x + whole, count - whole, positions);
  PairColoursAvx2(top, bottom, width, fy, positions, count - whole, out + whole);
}

void DepositRunOf(PaintCell* canvas, const uint32_t* headColour, const uint8_t* headMetal,
                  const uint16_t* mask, const int32_t* grain, const float* dx2, int32_t count,
                  const DepositShared& shared, int32_t* lo, int32_t* hi) {
  // The null head selects the two arrays, which must then hold count values each.
  DepositCells(canvas, nullptr, headColour, headMetal, mask, grain, dx2, count, shared, lo, hi);
}

#else

bool Available() { return false; }
// The mask is left unfiltered, so a caller must take its own path when Available answers false.
void MaskRows(uint16_t*, ptrdiff_t, int32_t, int32_t, uint64_t, uint32_t, uint32_t) {}
void MaskColumns(uint16_t*, ptrdiff_t, int32_t, int32_t, uint64_t, uint32_t, uint32_t) {}
// Answers the first inner cell, as the wide form does when no group of four fits, so the caller's
// own loops do the whole row.
int32_t HeadRowCells(PaintCell*, const PaintCell*, int32_t) { return 1; }
int32_t HeadColumnCells(PaintCell*, const PaintCell*, const PaintCell*, const PaintCell*, int32_t) {
  return 0;
}
void PickUpRun(PaintCell*, const PaintCell*, const uint16_t*, int32_t, const PickShared&) {}
void DepositRun(PaintCell*, const PaintCell*, const uint16_t*, const int32_t*, const float*,
                int32_t, const DepositShared&, int32_t*, int32_t*) {}
void PairColours(const uint32_t*, const uint32_t*, int32_t, uint32_t, const int64_t*, int32_t,
                 uint32_t*) {}
void DepositRunOf(PaintCell*, const uint32_t*, const uint8_t*, const uint16_t*, const int32_t*,
                  const float*, int32_t, const DepositShared&, int32_t*, int32_t*) {}

#endif

}  // namespace waterwide
