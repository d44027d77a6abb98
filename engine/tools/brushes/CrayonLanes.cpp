// The crayon's cell terms eight at a time (AVX2, 64-bit build), in the float and integer steps
// of the one-cell form: a run's cells share the quad's pressures and grain ranges, and their
// roundings, clamps and divisions were most of a dab's cost.
#include "engine/tools/detail/CrayonTerms.h"
#include "engine/tools/detail/ToolLanes8.h"

#if defined(__x86_64__)

namespace {

// Held under these, every Lerp8 product of a lane stays inside 31 bits.
constexpr int32_t kCrayonMostGrain = 1 << 20;
// The largest difference, 2 * (2^20 - 1), times 1024 plus the rounding 127 is 2147481727, just
// below 2^31. A weight of 1024 is a position of 4 quad lengths.
constexpr int32_t kCrayonMostWeight = 1 << 10;

// paint::Lerp8(a, b, w) in each lane, for |b - a| and |w| under the bounds above: the
// division by 256 truncates toward zero, as the one-cell form's does.
KV_TOOL8 __m256i CrayonLerp8(int32_t a, int32_t b, __m256i w) {
  // The sign of the difference is put aside and given back in the last step, so rounding works on
  // its magnitude: from 100 to 50 at weight 128, (50 * 128 + 127) / 256 is 25 and the result is
  // 75.
  const int32_t d = b - a;
  const __m256i size = _mm256_set1_epi32(d < 0 ? -d : d);
  const __m256i num = _mm256_add_epi32(_mm256_mullo_epi32(size, w), _mm256_set1_epi32(127));
  const __m256i sign = _mm256_srai_epi32(num, 31);
  // A plain arithmetic shift would round down. With a magnitude of 50 and weight -128 the sum is
  // -6273: shifted as it stands it gives -25, while taking the magnitude first gives 24 and then
  // -24.
  const __m256i whole = _mm256_srli_epi32(_mm256_sub_epi32(_mm256_xor_si256(num, sign), sign), 8);
  const __m256i m = _mm256_sub_epi32(_mm256_xor_si256(whole, sign), sign);
  return _mm256_add_epi32(_mm256_set1_epi32(a),
                          d < 0 ? _mm256_sub_epi32(_mm256_setzero_si256(), m) : m);
}

// Finds alpha and scrape for whole groups of eight and returns how many leading cells are done.
// Fewer than eight left over, or a group with a position too far out, ends the loop, and the
// caller goes on from that cell with the one-cell form. Both must therefore give the same numbers.
[[gnu::target("avx2")]] int32_t CrayonTermsEight(const CrayonQuad& q, const PaintCell* held,
                                                 const float* s, const float* uv,
                                                 const int32_t* grain, const int32_t* coverage,
                                                 int32_t n, int32_t* alphaOut, float* scrapeOut) {
  static_assert(sizeof(PaintCell) == 8, "a cell's colour every other word");
  const __m256 pPrev = _mm256_set1_ps(q.pPrev), pStep = _mm256_set1_ps(q.pNow - q.pPrev);
  // The contrast sets two constants for the run: flat falls from 0.2 at contrast 0 to 0 at
  // contrast 1, while the cap on the laid alpha rises from 230 to 255.
  const __m256 flat = _mm256_set1_ps((1.0f - q.contrast) * 0.2f);
  const __m256 cap = _mm256_set1_ps(q.contrast * 25.0f + 230.0f);
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256 u = ToolEvens8(uv + 2 * k);
    const __m256i su = ToolRound8(_mm256_mul_ps(u, _mm256_set1_ps(256.0f)));
    // A single lane beyond the weight limit stops the whole group, since CrayonLerp8's product
    // could overflow there.
    const __m256i reach = _mm256_abs_epi32(su);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(
            _mm256_cmpgt_epi32(reach, _mm256_set1_epi32(kCrayonMostWeight)))) != 0)
      break;
    const __m256 sk = _mm256_loadu_ps(s + k);
    const __m256i colours = _mm256_castps_si256(ToolEvens8(held + k));
    const __m256 heldAlpha = _mm256_cvtepi32_ps(_mm256_srli_epi32(colours, 24));
    const __m256 cover =
        _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(coverage + k)));
    // Held alpha times coverage times strength, over 256: 200 * 256 * 0.5 gives 100.
    const __m256i a =
        _mm256_srai_epi32(ToolRound8(_mm256_mul_ps(_mm256_mul_ps(heldAlpha, cover), sk)), 8);
    // The grain's low and high bounds at this cell, between those of the quad's two ends: u = 0.5
    // is weight 128, about halfway.
    const __m256i glo = CrayonLerp8(q.before[0], q.now[0], su);
    const __m256i ghi = CrayonLerp8(q.before[1], q.now[1], su);
    const __m256i gk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(grain + k));
    // The low bound is tested first, so it wins should the bounds ever cross.
    const __m256i g = ToolSelect8(_mm256_cmpgt_epi32(glo, gk), glo,
                                  ToolSelect8(_mm256_cmpgt_epi32(gk, ghi), ghi, gk));
    const __m256 pl = _mm256_add_ps(pPrev, _mm256_mul_ps(pStep, u));
    const __m256 pp = _mm256_mul_ps(pl, pl);
    // Where the cell's grain stands in its range, from just above 0 to just above 1. The 3 added
    // keeps even the lowest grain off zero.
    const __m256 rise = _mm256_div_ps(
        _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_sub_epi32(g, glo), _mm256_set1_epi32(3))),
        _mm256_cvtepi32_ps(_mm256_sub_epi32(ghi, glo)));
    const __m256 slope = _mm256_sub_ps(
        _mm256_add_ps(_mm256_div_ps(pp, _mm256_set1_ps(3.0f)), _mm256_set1_ps(0.4f)), rise);
    // A range of no width makes the division above give an infinity; the blend drops that lane's
    // slope for a fixed -0.05.
    const __m256 even = _mm256_castsi256_ps(_mm256_cmpeq_epi32(ghi, glo));
    const __m256 th = _mm256_blendv_ps(slope, _mm256_set1_ps(-0.05f), even);
    // The share of the cell's amount to scrape away, growing with the square of the pressure and
    // never above 1.
    const __m256 sc =
        _mm256_min_ps(_mm256_mul_ps(_mm256_mul_ps(pp, _mm256_set1_ps(0.8f)), sk), one);
    const __m256 f = _mm256_add_ps(flat, _mm256_mul_ps(pp, _mm256_set1_ps(0.2f)));
    // The higher the grain, the lower th and the deeper the paint. At pressure 1, contrast 0.5 and
    // strength 0.5, f is 0.3 and sc 0.4. In a range of 0 to 100, grain 47 gives th 0.233 and depth
    // 0.467, while grain 0 gives th 0.703, whose negative depth is held at 0.
    const __m256 depth = _mm256_max_ps(_mm256_sub_ps(f, _mm256_sub_ps(th, sc)), zero);
    // Following the same numbers, a = 100 gives 100 * 0.467 / 0.3, or 156 after rounding; grain 0
    // gets nothing.
    const __m256 laid = _mm256_min_ps(
        _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(a), pp), depth), f), cap);
    // f is 0 at contrast 1 without pressure, where the division is 0 / 0; the mask makes that
    // lane's alpha 0.
    const __m256i alpha =
        _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(f, zero, _CMP_GT_OQ)), ToolRound8(laid));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(alphaOut + k), alpha);
    _mm256_storeu_ps(scrapeOut + k, sc);
  }
  return k;
}

[[gnu::target("avx2")]] int32_t CrayonScrapeEight(PaintCell* cells, const float* scrape,
                                                  int32_t n) {
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    PaintCell* at = cells + k;
    const __m256i colour = _mm256_castps_si256(ToolEvens8(at));
    const __m256i word = _mm256_castps_si256(ToolOdds8(at));
    const __m256i amount = _mm256_and_si256(word, low);
    const __m256i scraped =
        ToolRound8(_mm256_mul_ps(_mm256_cvtepi32_ps(amount), _mm256_loadu_ps(scrape + k)));
    // Taking off no more than the amount itself keeps the result from going below zero and
    // spilling into the surface and metallic bytes.
    const __m256i left = _mm256_sub_epi32(amount, _mm256_min_epi32(scraped, amount));
    ToolStorePairs8(at, colour,
                    _mm256_or_si256(_mm256_andnot_si256(low, word), _mm256_and_si256(left, low)));
  }
  return k;
}

// cellmath::TowardBranchFree(x, y, w, 127) in each lane, for bytes and w up to 256.
KV_TOOL8 __m256i CrayonToward8(__m256i x, __m256i y, __m256i w) {
  // The step is found from the magnitude and its sign put back through down, which is all ones
  // where y is below x: 200 toward 100 at weight 128 steps 50 and gives 150.
  const __m256i diff = _mm256_sub_epi32(y, x);
  const __m256i down = _mm256_srai_epi32(diff, 31);
  const __m256i size = _mm256_abs_epi32(diff);
  const __m256i step =
      _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(size, w), _mm256_set1_epi32(127)), 8);
  return _mm256_add_epi32(x, _mm256_sub_epi32(_mm256_xor_si256(step, down), down));
}

// A float channel taken to a byte as the mixes' Saturate(v, 255) does: NaN and v <= 0 give 0.
KV_TOOL8 __m256i CrayonByte8(__m256 v) {
  // The minimum returns its second operand for NaN, so NaN becomes 255 here; the mask on the next
  // line is what turns it into 0.
  const __m256 held = _mm256_min_ps(_mm256_add_ps(v, _mm256_set1_ps(0.5f)), _mm256_set1_ps(255.0f));
  return _mm256_cvttps_epi32(
      _mm256_and_ps(held, _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ)));
}

KV_TOOL8 __m256 CrayonChannel8(__m256i colour, int shift) {
  return _mm256_cvtepi32_ps(
      _mm256_and_si256(_mm256_srli_epi32(colour, shift), _mm256_set1_epi32(255)));
}

// Each of Y, Cb and Cr as the mixes' lanes sum it: the first two products, then the third.
struct CrayonYCbCr {
  __m256 y, cb, cr;
};
// kp p + kq q, then + kt t.
KV_TOOL8 __m256 CrayonSum8(__m256 p, float kp, __m256 q, float kq, __m256 t, float kt) {
  // The order of the additions is part of the result: float sums grouped another way can differ in
  // the last bit, and a cell would then depend on which path laid it.
  return _mm256_add_ps(
      _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(kp), p), _mm256_mul_ps(_mm256_set1_ps(kq), q)),
      _mm256_mul_ps(_mm256_set1_ps(kt), t));
}

KV_TOOL8 CrayonYCbCr CrayonYCbCr8(__m256i colour) {
  const __m256 r = CrayonChannel8(colour, 16), g = CrayonChannel8(colour, 8);
  const __m256 b = CrayonChannel8(colour, 0);
  // The weights of y add up to 1 and those of cb and cr to 0, so a grey keeps its level in y and
  // has practically no chroma.
  return {CrayonSum8(r, 0.299f, g, 0.587f, b, 0.114f),
          CrayonSum8(b, 0.5f, r, -0.16874f, g, -0.33126f),
          CrayonSum8(r, 0.5f, g, -0.41869f, b, -0.08131f)};
}

// x's share q and y's share p.
KV_TOOL8 __m256 CrayonLerpShares8(__m256 x, __m256 q, __m256 y, __m256 p) {
  return _mm256_add_ps(_mm256_mul_ps(x, q), _mm256_mul_ps(y, p));
}

// Blends colour into the cells that qualify and marks them in done; the others are stored back as
// they were, for the caller to lay. Returns how many leading cells were looked at, and done is
// written for those alone.
[[gnu::target("avx2")]] int32_t CrayonDepositsEight(PaintCell* cells, const PaintCell* held,
                                                    const int32_t* alpha, int32_t n, bool* done) {
  const __m256i rgbMask = _mm256_set1_epi32(0xFFFFFF), byte = _mm256_set1_epi32(255);
  const __m256i surfaceMask = _mm256_set1_epi32(kPaintSurfaceMask);
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    PaintCell* at = cells + k;
    const __m256i a = _mm256_castps_si256(ToolEvens8(at));
    const __m256i word = _mm256_castps_si256(ToolOdds8(at));
    const __m256i h = _mm256_castps_si256(ToolEvens8(held + k));
    const __m256i hWord = _mm256_castps_si256(ToolOdds8(held + k));
    const __m256i alphaB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(alpha + k));
    // A lane is taken when the cell is opaque, the alpha is 1 to 254 and the two colours differ in
    // their RGB.
    const __m256i ours = _mm256_andnot_si256(
        _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_xor_si256(a, h), rgbMask),
                           _mm256_setzero_si256()),
        _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(a, 24), byte),
                         _mm256_and_si256(_mm256_cmpgt_epi32(alphaB, _mm256_setzero_si256()),
                                          _mm256_cmpgt_epi32(byte, alphaB))));
    const int32_t lanes = _mm256_movemask_ps(_mm256_castsi256_ps(ours));
    for (int32_t j = 0; j < 8; ++j) done[k + j] = (lanes >> j & 1) != 0;
    // The flags are already written as false, so a group without a qualifying lane can be left
    // here.
    if (lanes == 0) continue;
    // kUnitOfByte is each byte over 255, which the division gives to the bit.
    const __m256 p = _mm256_div_ps(_mm256_cvtepi32_ps(alphaB), _mm256_set1_ps(255.0f));
    const __m256 q = _mm256_sub_ps(_mm256_set1_ps(1.0f), p);
    const CrayonYCbCr ya = CrayonYCbCr8(a), yb = CrayonYCbCr8(h);
    // The mix is made in luma and chroma and turned back to RGB below, with p the laid colour's
    // share: alpha 51 gives 0.2.
    const __m256 y = CrayonLerpShares8(ya.y, q, yb.y, p);
    const __m256 cb = CrayonLerpShares8(ya.cb, q, yb.cb, p);
    const __m256 cr = CrayonLerpShares8(ya.cr, q, yb.cr, p);
    const __m256i blue = CrayonByte8(_mm256_add_ps(y, _mm256_mul_ps(_mm256_set1_ps(1.772f), cb)));
    const __m256i green =
        CrayonByte8(_mm256_add_ps(_mm256_add_ps(y, _mm256_mul_ps(_mm256_set1_ps(-0.344133f), cb)),
                                  _mm256_mul_ps(_mm256_set1_ps(-0.71414f), cr)));
    const __m256i red = CrayonByte8(_mm256_add_ps(y, _mm256_mul_ps(_mm256_set1_ps(1.402f), cr)));
    const __m256i colour =
        _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)),
                                        _mm256_slli_epi32(red, 16)),
                        _mm256_or_si256(_mm256_slli_epi32(green, 8), blue));
    // The surface and metallic bytes moved by the laid alpha's weight, the wet bit cleared.
    const __m256i w =
        _mm256_srli_epi32(_mm256_mullo_epi32(alphaB, _mm256_set1_epi32(0x40807F)), 22);
    const __m256i surface = _mm256_and_si256(
        CrayonToward8(_mm256_and_si256(_mm256_srli_epi32(word, 16), surfaceMask),
                      _mm256_and_si256(_mm256_srli_epi32(hWord, 16), surfaceMask), w),
        surfaceMask);
    const __m256i metallic = _mm256_and_si256(
        CrayonToward8(_mm256_srli_epi32(word, 24), _mm256_srli_epi32(hWord, 24), w), byte);
    // The low half, the amount, is carried over as it is, which is why the scrape can run before
    // this.
    const __m256i laidWord = _mm256_or_si256(
        _mm256_and_si256(word, _mm256_set1_epi32(0xFFFF)),
        _mm256_or_si256(_mm256_slli_epi32(surface, 16), _mm256_slli_epi32(metallic, 24)));
    // The store writes all eight cells, so lanes not taken must get their own words back.
    ToolStorePairs8(at, ToolSelect8(ours, colour, a), ToolSelect8(ours, laidWord, word));
  }
  return k;
}

}  // namespace

// As with the other two wide entry points, 0 means nothing was done: the run is too short or the
// processor lacks AVX2, and the caller's one-cell loop takes every cell.
int32_t CrayonScrapeWide(PaintCell* cells, const float* scrape, int32_t n) {
  if (n < 8 || !ToolLanesHaveAvx2()) return 0;
  return CrayonScrapeEight(cells, scrape, n);
}

int32_t CrayonDepositsWide(PaintCell* cells, const PaintCell* held, const int32_t* alpha, int32_t n,
                           bool* done) {
  if (n < 8 || !ToolLanesHaveAvx2()) return 0;
  return CrayonDepositsEight(cells, held, alpha, n, done);
}

int32_t CrayonTermsWide(const CrayonQuad& q, const PaintCell* held, const float* s, const float* uv,
                        const int32_t* grain, const int32_t* coverage, int32_t n, int32_t* alpha,
                        float* scrape) {
  if (n < 8 || !ToolLanesHaveAvx2()) return 0;
  // The grain bounds belong to the quad, so one check covers the run; the weights differ by cell
  // and are checked group by group inside.
  for (int32_t i = 0; i < 2; ++i)
    if (std::abs(q.before[i]) >= kCrayonMostGrain || std::abs(q.now[i]) >= kCrayonMostGrain)
      return 0;
  return CrayonTermsEight(q, held, s, uv, grain, coverage, n, alpha, scrape);
}

#else

// Without the 64-bit x86 lanes all three report no cells done, so the callers' loops do the whole
// run.
int32_t CrayonScrapeWide(PaintCell*, const float*, int32_t) { return 0; }

int32_t CrayonDepositsWide(PaintCell*, const PaintCell*, const int32_t*, int32_t, bool*) {
  return 0;
}

int32_t CrayonTermsWide(const CrayonQuad&, const PaintCell*, const float*, const float*,
                        const int32_t*, const int32_t*, int32_t, int32_t*, float*) {
  return 0;
}

#endif
