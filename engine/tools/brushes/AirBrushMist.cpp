/*
 * Lays one row of airbrush mist into 16-bit transit tiles, pixel by pixel in MistRowReference or
 * four pixels at a time with SSE2 in MistRowFast. A pixel's offset from the spray head is scaled,
 * turned and squashed into a squared distance; the profile entry there, shaped by lean and
 * hardness and multiplied by the amount, closes part of the gap to 65535. MistRowFast narrows the
 * row with MistSpan, buffers a tile's amounts, then blends them, and hands the tile to
 * MistRowReference when an amount exceeds 16 bits. The two follow the same arithmetic, so they
 * have to change together.
 */
#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/tools/brushes/AirBrush.h"
#include "engine/tools/detail/TransitStamp.h"

namespace {

// Distance at squared distance 39999, about 199.997, so u / (2 * kMistK) runs from about -0.5 to
// 0.5 across a spray of tilt 1.
const float kMistK = std::sqrt(39999.0f);

// A lane mask picks b where set, a elsewhere.
inline __m128 Pick(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, b), _mm_andnot_ps(mask, a));
}

inline __m128 Gather(const float* table, const int32_t index[4]) {
  return _mm_setr_ps(table[index[0]], table[index[1]], table[index[2]], table[index[3]]);
}

// Columns [*x0, *x1) of row y that the spray's ellipse can reach, solved in double with room for
// the float rounding of the per-pixel test, which is still made. False only for a row the spray
// surely misses; values that do not solve cleanly keep the whole row.
bool MistSpan(const MistRowContext& m, int32_t y, int32_t* x0, int32_t* x1) {
  const double t = m.tilt, s = m.sine, c = m.cosine, k = m.k;
  const double fy = (static_cast<double>(m.headY) - y) * k;
  // With fx as the scaled column offset, t * u * u + v * v < reach becomes a * fx * fx + b * fx +
  // (fy * fy * (t * c * c + s * s) - reach) < 0, so the wanted columns lie between the two roots.
  const double a = t * s * s + c * c;
  const double b = 2.0 * fy * s * c * (t - 1.0);
  const double reach = 40000.0 * 1.001 + 2.0;
  const double disc = b * b - 4.0 * a * (fy * fy * (t * c * c + s * s) - reach);
  // Tested before the sign of disc, so that an infinite or NaN value keeps the row instead of
  // passing for a miss.
  if (!std::isfinite(disc) || !(a > 0.0) || !(k > 0.0) || !std::isfinite(k)) return true;
  if (disc < 0.0) return false;
  const double root = std::sqrt(disc);
  // The offset is headX - px, so the larger root gives the left edge. With t = 1, s = 0, c = 1, k
  // = 2, fy = 0 and headX = 500 the roots are about 200.1 and -200.1: lo is 397.95 and hi 603.05,
  // which keeps columns 397 to 603, while the pixel test passes 401 to 599.
  const double lo = m.headX - (-b + root) / (2.0 * a) / k - 2.0;
  const double hi = m.headX - (-b - root) / (2.0 * a) / k + 3.0;
  if (!std::isfinite(lo) || !std::isfinite(hi)) return true;
  *x0 = static_cast<int32_t>(
      std::clamp(std::floor(lo), static_cast<double>(*x0), static_cast<double>(*x1)));
  *x1 = static_cast<int32_t>(
      std::clamp(std::ceil(hi), static_cast<double>(*x0), static_cast<double>(*x1)));
  return *x0 < *x1;
}

}  // namespace

// Covers columns [left, right). The bounds *xlo and *xhi are inclusive and are only ever widened,
// so one pair can collect several rows.
void MistRowReference(const MistRowContext& m, int32_t py, int32_t left, int32_t right,
                      int32_t* xlo, int32_t* xhi) {
  const CImNav16* mask = m.mask;
  // Rows and columns beyond the mask's size are sprayed as if there were no mask.
  const uint16_t* maskRow = mask && py < mask->GetHeight() ? mask->Row(py) : nullptr;
  const float t = m.tilt, s = m.sine, c = m.cosine;
  const MistHardness curve(m.hardness);
  uint16_t* transit = nullptr;
  int32_t tileX = -1;
  const float fy = (m.headY - static_cast<float>(py)) * m.k;
  for (int32_t px = left; px < right; ++px) {
    const float fx = (m.headX - static_cast<float>(px)) * m.k;
    const float u = fx * s + fy * c, v = fx * c - fy * s;
    // Rounded half up, d reaches 40000 from 39999.5 on; both are positive, so a truncation
    // after adding a half rounds them.
    const double dd = static_cast<double>(u) * u * t + static_cast<double>(v) * v;
    // Written as a negated comparison so that a NaN distance is skipped too, before it can become
    // an index.
    if (!(dd < kSprayProfileSize - 0.5)) continue;
    const auto d = static_cast<int32_t>(dd + 0.5);
    if (maskRow && px < mask->GetWidth()) {
      const uint32_t weight = StampMaskWeight(maskRow[px]);
      if (weight == 0) continue;
      // A partly masked pixel has its tile kept before the transit value below changes. The weight
      // does not scale the amount here.
      if (weight != 255) KeepBeforePaintTile(*m.target, m.map->TileIndexOf(px, py), *m.lock);
    }
    if (m.widenAll) *xlo = std::min(*xlo, px), *xhi = std::max(*xhi, px);
    const float w = u / (2.0f * kMistK);
    // Tilt 1 gives 0.5 whatever w is, and a smaller tilt lets w through: t = 0.5 and w = 0.2 give
    // 0.3 * 0.25 + 0.2 = 0.275. The bias below maps a q of 0.5 to wl itself.
    const float wl = std::clamp((0.5f - w) * t * t + w, 0.0f, 1.0f);
    float q = m.profile[d] - m.floor;
    // A lean that biases nothing (w' exactly 0.5: nearly every pixel of an upright spray)
    // leaves q as it is, since 1 / 0.5 - 2 is 0 and q / 1 is q; its hardness is then the
    // profile's own, which the hardened profile holds once it is built.
    const bool unbiased = wl == 0.5f;
    // Leaning fully, the bias step is q / q: full where the profile rises above its floor.
    if (!unbiased)
      q = wl >= 1.0f ? (q > 0.0f ? 1.0f : 0.0f) : q / ((1.0f / wl - 2.0f) * (1.0f - q) + 1.0f);
    if (m.hardness > 0.0f) q = unbiased && m.hardened ? m.hardened[d] : curve.Apply(q);
    const double qa = static_cast<double>(q) * m.amount;
    if (!(qa >= 0.5)) continue;
    const auto a = static_cast<int64_t>(qa + 0.5);
    // The row pointer is fetched once per tile, and only after a pixel has something to lay, so a
    // tile the spray merely passes over is not made.
    if ((px >> kPaintTileShift) != tileX) {
      tileX = px >> kPaintTileShift;
      transit = TransitRow(m.map, px & ~kPaintTileMask, py, true);
    }
    if (!transit) continue;  // a tile that could not be made stays unsprayed
    uint16_t& value = transit[px & kPaintTileMask];
    const int64_t old = value;
    // Closes a / 65536 of the remaining gap, rounded down: old = 0 with a = 32768 gives 32767.
    // Near full the step can vanish, as 65000 with a = 100 adds 53500 >> 16 = 0, and then the
    // bounds stay as they are.
    const int64_t next = std::min<int64_t>(old + (((65535 - old) * a) >> 16), 65535);
    if (next != old) {
      value = static_cast<uint16_t>(next);
      *xlo = std::min(*xlo, px), *xhi = std::max(*xhi, px);
    }
  }
}

// Works tile by tile in two passes, amounts first and blending second, so a tile with an oversized
// amount can still go whole to MistRowReference. The mask is read only there.
void MistRowFast(const MistRowContext& m, int32_t y, int32_t left, int32_t right, int32_t* xlo,
                 int32_t* xhi) {
  int32_t x0 = left, x1 = right;
  if (!MistSpan(m, y, &x0, &x1)) return;
  const float fy = (m.headY - static_cast<float>(y)) * m.k;
  const __m128 k = _mm_set1_ps(m.k), hx = _mm_set1_ps(m.headX);
  const __m128 s = _mm_set1_ps(m.sine), c = _mm_set1_ps(m.cosine), t = _mm_set1_ps(m.tilt);
  const __m128 fyc = _mm_set1_ps(fy * m.cosine), fys = _mm_set1_ps(fy * m.sine);
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f);
  const __m128 half = _mm_set1_ps(0.5f), wScale = _mm_set1_ps(2.0f * kMistK);
  const __m128 floor = _mm_set1_ps(m.floor);
  const MistHardness curve(m.hardness);
  const __m128 lift = _mm_set1_ps(curve.lift), gain = _mm_set1_ps(curve.gain);
  const bool hard = m.hardness > 0.0f;
  const __m128d tilt = _mm_set1_pd(m.tilt), edge = _mm_set1_pd(kSprayProfileSize - 0.5);
  const __m128d halfD = _mm_set1_pd(0.5), amount = _mm_set1_pd(m.amount);
  const __m128d widest = _mm_set1_pd(65535.5);
  const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3), bias16 = _mm_set1_epi32(0x8000);
  // SSE2 packs 32-bit lanes with signed saturation only. Moving 0..65535 down to -32768..32767 and
  // flipping the top bit afterwards keeps each value: 65535 becomes 32767, then 0xFFFF.
  const __m128i flip16 = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  // The spare entries take the last group of four, which can run past the tile: 13 columns write
  // entries 0 to 15.
  alignas(16) uint16_t amounts[kPaintTileSide + 8];
  alignas(16) int32_t index[4];

  for (int32_t from = x0; from < x1;) {
    const int32_t end = std::min((from & ~kPaintTileMask) + kPaintTileSide, x1);
    // Lanes at or past the tile's end are masked out, since the next tile has its own row pointer
    // and buffer.
    const __m128i limit = _mm_set1_epi32(end);
    // Collects the bits of all amounts, so a tile where nothing is laid is neither made nor
    // touched.
    __m128i any = _mm_setzero_si128();
    int32_t reachLo = INT_MAX, reachHi = -1;
    bool wide = false;
    for (int32_t x = from; x < end; x += 4) {
      const __m128i column = _mm_add_epi32(_mm_set1_epi32(x), lanes);
      const __m128 fx = _mm_mul_ps(_mm_sub_ps(hx, _mm_cvtepi32_ps(column)), k);
      const __m128 u = _mm_add_ps(_mm_mul_ps(fx, s), fyc);
      const __m128 v = _mm_sub_ps(_mm_mul_ps(fx, c), fys);
      const __m128d ulo = _mm_cvtps_pd(u), uhi = _mm_cvtps_pd(_mm_movehl_ps(u, u));
      const __m128d vlo = _mm_cvtps_pd(v), vhi = _mm_cvtps_pd(_mm_movehl_ps(v, v));
      const __m128d ddlo = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(ulo, ulo), tilt), _mm_mul_pd(vlo, vlo));
      const __m128d ddhi = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(uhi, uhi), tilt), _mm_mul_pd(vhi, vhi));
      // Each double comparison fills 64 bits with ones or zeros; taking the low half of each
      // yields four 32-bit lane masks.
      const __m128 inD =
          _mm_shuffle_ps(_mm_castpd_ps(_mm_cmplt_pd(ddlo, edge)),
                         _mm_castpd_ps(_mm_cmplt_pd(ddhi, edge)), _MM_SHUFFLE(2, 0, 2, 0));
      const __m128 inside = _mm_and_ps(inD, _mm_castsi128_ps(_mm_cmplt_epi32(column, limit)));
      const int insideBits = _mm_movemask_ps(inside);
      if (insideBits == 0) {
        // The buffer still holds the previous tile's amounts, so a skipped group has to be
        // cleared.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(amounts + (x - from)), _mm_setzero_si128());
        continue;
      }
      if (m.widenAll) {
        // Lane bits turn into columns: bits 0110 at x = 100 give 101 and 102.
        reachLo = std::min(reachLo, x + __builtin_ctz(static_cast<unsigned>(insideBits)));
        reachHi = std::max(reachHi, x + 31 - __builtin_clz(static_cast<unsigned>(insideBits)));
      }
      // Outside lanes look up entry 0 and are dropped below.
      const __m128i d = _mm_and_si128(_mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_add_pd(ddlo, halfD)),
                                                         _mm_cvttpd_epi32(_mm_add_pd(ddhi, halfD))),
                                      _mm_castps_si128(inside));
      _mm_store_si128(reinterpret_cast<__m128i*>(index), d);

      const __m128 w = _mm_div_ps(u, wScale);
      __m128 wl = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(half, w), t), t), w);
      wl = Pick(_mm_cmplt_ps(wl, zero), wl, zero);
      wl = Pick(_mm_cmplt_ps(one, wl), wl, one);
      const __m128 unbiased = _mm_cmpeq_ps(wl, half);
      // Only inside lanes count here, as the others are dropped later. One leaning lane sends the
      // whole group through the computed curve.
      const bool allUnbiased = (_mm_movemask_ps(unbiased) & insideBits) == insideBits;
      __m128 q;
      if (hard && m.hardened && allUnbiased) {
        q = Gather(m.hardened, index);
      } else {
        q = _mm_sub_ps(Gather(m.profile, index), floor);
        if (!allUnbiased) {
          const __m128 leaned = _mm_div_ps(
              q, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_div_ps(one, wl), two), _mm_sub_ps(one, q)),
                            one));
          const __m128 full = _mm_and_ps(_mm_cmpgt_ps(q, zero), one);
          // Unbiased lanes keep q, lanes at wl = 1 or more take the full step, and the rest take
          // the division. For q below 1, wl = 0 makes the divisor infinite and q becomes 0.
          q = Pick(unbiased, Pick(_mm_cmpge_ps(wl, one), leaned, full), q);
        }
        if (hard) {
          // What the hardened profile holds for the unbiased lanes, and the curve for the rest.
          q = _mm_div_ps(q, _mm_add_ps(_mm_mul_ps(lift, _mm_sub_ps(one, q)), one));
          // Pushes q away from one half and leaves 0.5 in place: with gain = 2, 0.25 becomes 0.25
          // / 2 = 0.125 and 0.75 becomes -1.75 / -2 = 0.875.
          const __m128 g = _mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(two, q)), gain);
          q = Pick(_mm_cmplt_ps(q, half), _mm_div_ps(_mm_sub_ps(g, q), _mm_sub_ps(g, one)),
                   _mm_div_ps(q, _mm_add_ps(g, one)));
          if (curve.full) q = _mm_and_ps(_mm_cmpge_ps(q, half), one);
        }
      }
      const __m128d qlo = _mm_mul_pd(_mm_cvtps_pd(q), amount);
      const __m128d qhi = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(q, q)), amount);
      const __m128 lays = _mm_and_ps(
          inside, _mm_shuffle_ps(_mm_castpd_ps(_mm_cmpge_pd(qlo, halfD)),
                                 _mm_castpd_ps(_mm_cmpge_pd(qhi, halfD)), _MM_SHUFFLE(2, 0, 2, 0)));
      // From 65535.5 on an amount rounds to 65536 or more, which the 16-bit buffer cannot hold.
      const __m128 over = _mm_and_ps(
          lays, _mm_shuffle_ps(_mm_castpd_ps(_mm_cmpge_pd(qlo, widest)),
                               _mm_castpd_ps(_mm_cmpge_pd(qhi, widest)), _MM_SHUFFLE(2, 0, 2, 0)));
      if (_mm_movemask_ps(over) != 0) wide = true;
      const __m128i a = _mm_and_si128(_mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_add_pd(qlo, halfD)),
                                                         _mm_cvttpd_epi32(_mm_add_pd(qhi, halfD))),
                                      _mm_castps_si128(lays));
      any = _mm_or_si128(any, a);
      // Unsigned 16-bit values through the signed pack: shifted down by 0x8000 and back.
      const __m128i packed = _mm_xor_si128(
          _mm_packs_epi32(_mm_sub_epi32(a, bias16), _mm_sub_epi32(a, bias16)), flip16);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(amounts + (x - from)), packed);
    }
    if (m.widenAll && reachHi >= 0) *xlo = std::min(*xlo, reachLo), *xhi = std::max(*xhi, reachHi);
    if (wide) {
      // Beyond a 16-bit amount: nothing has been laid here yet, the measure lays it.
      MistRowReference(m, y, from, end, xlo, xhi);
    } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) != 0xFFFF) {
      uint16_t* transit = TransitRow(m.map, from, y, true);
      const int32_t n = end - from;
      int32_t i = 0;
      // A tile that could not be made stays unsprayed.
      for (; transit && i + 8 <= n; i += 8) {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(transit + i));
        // Flipping all bits of old gives 65535 - old, and the high half of the product is the same
        // >> 16 as in the scalar code. The sum cannot wrap, because add is at most that gap.
        const __m128i add =
            _mm_mulhi_epu16(_mm_xor_si128(old, _mm_set1_epi16(-1)),
                            _mm_load_si128(reinterpret_cast<const __m128i*>(amounts + i)));
        const __m128i next = _mm_add_epi16(old, add);
        // The byte mask has two bits per pixel, hence the halving below: 0x000C means pixel 1
        // alone changed.
        const int changed = ~_mm_movemask_epi8(_mm_cmpeq_epi16(next, old)) & 0xFFFF;
        if (changed == 0) continue;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(transit + i), next);
        const int32_t at = from + i;
        *xlo = std::min(*xlo, at + __builtin_ctz(static_cast<unsigned>(changed)) / 2);
        *xhi = std::max(*xhi, at + (31 - __builtin_clz(static_cast<unsigned>(changed))) / 2);
      }
      // The last columns, fewer than eight, go singly so that nothing past the tile's end is
      // written. The product is at most 65535 * 65535, which fits 32 unsigned bits.
      for (; transit && i < n; ++i) {
        const uint32_t old = transit[i];
        const uint32_t next = old + (((65535u - old) * amounts[i]) >> 16);
        if (next == old) continue;
        transit[i] = static_cast<uint16_t>(next);
        *xlo = std::min(*xlo, from + i), *xhi = std::max(*xhi, from + i);
      }
    }
    from = end;
  }
}
