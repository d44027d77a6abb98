// The band's rows eight columns at a time where the processor has AVX2 (64-bit build): the
// ring's and the ellipse's per-pixel tests in the float steps of the four-lane and one-column
// ways, their band pixels packed into the queues the style takes them from.
#include <algorithm>
#include <cstdint>

#include "app/cursor/CursorOutline.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "app/cursor/detail/OutlineWide.h"
#include "framework/core/SinCosTable.h"

#if defined(__x86_64__)

namespace {

// The lanes' coverage from their signed distances, in QueueOutlinePixels4's steps.
KV_OUTLINE_WIDE_INLINE __m256i WideCoverage(__m256 d) {
  const __m256 rest =
      _mm256_sub_ps(_mm256_set1_ps(kOutlineHalfBand), _mm256_andnot_ps(_mm256_set1_ps(-0.0f), d));
  const __m256 v = _mm256_mul_ps(rest, _mm256_set1_ps(255.0f));
  const __m256 up = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ);
  const __m256 t =
      _mm256_add_ps(v, _mm256_blendv_ps(_mm256_set1_ps(-0.5f), _mm256_set1_ps(0.5f), up));
  return _mm256_min_epi32(_mm256_cvttps_epi32(t), _mm256_set1_epi32(255));
}

// For each mask of eight lanes, the lanes it holds packed to the front (the rest 0).
struct WidePackTable {
  alignas(32) int32_t lane[256][8];
};
constexpr WidePackTable MakeWidePackTable() {
  WidePackTable table{};
  for (int32_t mask = 0; mask < 256; ++mask) {
    int32_t k = 0;
    for (int32_t j = 0; j < 8; ++j)
      if (((mask >> j) & 1) != 0) table.lane[mask][k++] = j;
  }
  return table;
}
constexpr WidePackTable kWidePack = MakeWidePackTable();

// The lanes of `in` with some coverage.
KV_OUTLINE_WIDE_INLINE int BandBits(__m256 in, __m256i coverage) {
  return _mm256_movemask_ps(
      _mm256_and_ps(in, _mm256_castsi256_ps(_mm256_cmpgt_epi32(coverage, _mm256_setzero_si256()))));
}

// Where a queue's columns, coverages, distances and directions go.
struct WideLanes {
  int32_t* x;
  int32_t* coverage;
  float* d;
  float* ux;
  float* uy;
};

// The lanes of `bits` as a permutation that packs them to the front, in order.
KV_OUTLINE_WIDE_INLINE __m256i PickOf(int bits) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kWidePack.lane[bits]));
}

// The lanes `pick` packs to the front stored together in their order; returns how many.
KV_OUTLINE_WIDE_INLINE int32_t PackEight(const WideLanes& to, int bits, __m256i pick,
                                         __m256i columns, __m256i coverage, __m256 d, __m256 ux,
                                         __m256 uy) {
  WideStore(to.x, _mm256_permutevar8x32_epi32(columns, pick));
  WideStore(to.coverage, _mm256_permutevar8x32_epi32(coverage, pick));
  _mm256_storeu_ps(to.d, _mm256_permutevar8x32_ps(d, pick));
  _mm256_storeu_ps(to.ux, _mm256_permutevar8x32_ps(ux, pick));
  _mm256_storeu_ps(to.uy, _mm256_permutevar8x32_ps(uy, pick));
  return __builtin_popcount(static_cast<unsigned>(bits));
}

// The lanes of `in` with some coverage queued as QueueOutlinePixel queues them, each at its
// lane's column and row, at signed distances d with directions (ux, uy), packed together in
// lane order.
KV_OUTLINE_WIDE_INLINE void QueueLanes(OutlinePaint& paint, __m256i columns, __m256i rows,
                                       __m256 in, __m256 d, __m256 ux, __m256 uy) {
  const __m256i coverage = WideCoverage(d);
  const int bits = BandBits(in, coverage);
  // Eight lanes are stored whole, room for them first; none taken stores only past the count,
  // which a branch guessed wrong would cost more than.
  if (paint.pendingCount > OutlinePaint::kBatch - 8) FlushOutlineGroups(paint);
  const int32_t at = paint.pendingCount;
  const __m256i pick = PickOf(bits);
  WideStore(paint.pendingY + at, _mm256_permutevar8x32_epi32(rows, pick));
  paint.pendingCount =
      at + PackEight(WideLanes{paint.pendingX + at, paint.pendingCoverage + at, paint.pendingD + at,
                               paint.pendingUx + at, paint.pendingUy + at},
                     bits, pick, columns, coverage, d, ux, uy);
}

// QueueLanes of lanes whose rows each have a mirror (`mirrors`), as pairs.
KV_OUTLINE_WIDE_INLINE void QueuePairLanes(OutlinePaint& paint, __m256i columns, __m256i rows,
                                           __m256i mirrors, __m256 in, __m256 d, __m256 ux,
                                           __m256 uy) {
  const __m256i coverage = WideCoverage(d);
  const int bits = BandBits(in, coverage);
  if (paint.pairCount > OutlinePaint::kBatch - 8) FlushOutlinePairGroups(paint);
  const int32_t at = paint.pairCount;
  const __m256i pick = PickOf(bits);
  WideStore(paint.pairY + at, _mm256_permutevar8x32_epi32(rows, pick));
  WideStore(paint.pairMirror + at, _mm256_permutevar8x32_epi32(mirrors, pick));
  paint.pairCount =
      at + PackEight(WideLanes{paint.pairX + at, paint.pairCoverage + at, paint.pairD + at,
                               paint.pairUx + at, paint.pairUy + at},
                     bits, pick, columns, coverage, d, ux, uy);
}

KV_OUTLINE_WIDE_INLINE __m256i WideIota(int32_t x) {
  return _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// The lanes of `in` among columns x to x + 7 of row y queued as QueueOutlinePixel queues them.
KV_OUTLINE_WIDE_INLINE void QueueEight(OutlinePaint& paint, int32_t x, int32_t y, __m256 in,
                                       __m256 d, __m256 ux, __m256 uy) {
  QueueLanes(paint, WideIota(x), _mm256_set1_epi32(y), in, d, ux, uy);
}

// The columns x to x + 7 as floats less the centre column, and those before `limit`.
KV_OUTLINE_WIDE_INLINE __m256 WideColumns(int32_t x, int32_t limit, float cx, __m256i* valid) {
  const __m256i columns = WideIota(x);
  *valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(limit), columns);
  return _mm256_sub_ps(_mm256_cvtepi32_ps(columns), _mm256_set1_ps(cx));
}

// a / b with y = 1 / b rounded: q = a y brought within an ulp by one fused correction, and a
// second correction q + (a - q b) y, which from such a q and y gives the quotient rounded to
// nearest, the division's own bits.
KV_OUTLINE_FUSED_INLINE __m256 FusedQuotient(__m256 a, __m256 b, __m256 y) {
  __m256 q = _mm256_mul_ps(a, y);
  q = _mm256_fmadd_ps(_mm256_fnmadd_ps(q, b, a), y, q);
  return _mm256_fmadd_ps(_mm256_fnmadd_ps(q, b, a), y, q);
}

// a1 / b and a2 / b with one division.
KV_OUTLINE_FUSED_INLINE void FusedQuotients(__m256 a1, __m256 a2, __m256 b, __m256* q1,
                                            __m256* q2) {
  const __m256 y = _mm256_div_ps(_mm256_set1_ps(1.0f), b);
  *q1 = FusedQuotient(a1, b, y);
  *q2 = FusedQuotient(a2, b, y);
}

// The columns of many runs side by side, each with its row.
struct RingColumnList {
  static constexpr int32_t kRoom = 512;
  // Runs are put in eight columns at a time, so up to seven lanes past the count are written.
  alignas(32) int32_t x[kRoom + 8];
  alignas(32) int32_t y[kRoom + 8];
  int32_t count = 0;
};

// The ring's exact test of the listed columns eight at a time, in the float steps of the
// one-column loop (d2 = dx^2 + dy^2 in [lo2, hi2], its root above 0); their band pixels
// queued, as pairs with their mirrors when `paired`. Empties the list.
KV_OUTLINE_FUSED void TestRingList(OutlinePaint& paint, RingColumnList& list,
                                   const OutlineRingRows& ring, bool paired) {
  const __m256 lo2 = _mm256_set1_ps(ring.lo2), hi2 = _mm256_set1_ps(ring.hi2);
  const __m256 radius = _mm256_set1_ps(ring.radius), zero = _mm256_setzero_ps();
  const __m256 cx = _mm256_set1_ps(ring.cx), cy = _mm256_set1_ps(ring.cy);
  const __m256i count = _mm256_set1_epi32(list.count), sum = _mm256_set1_epi32(ring.sum);
  for (int32_t i = 0; i < list.count; i += 8) {
    const __m256i columns = WideInts(list.x + i), rows = WideInts(list.y + i);
    const __m256 dx = _mm256_sub_ps(_mm256_cvtepi32_ps(columns), cx);
    const __m256 dy = _mm256_sub_ps(_mm256_cvtepi32_ps(rows), cy);
    const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
    const __m256 root = _mm256_sqrt_ps(d2);
    __m256 in =
        _mm256_and_ps(_mm256_cmp_ps(d2, lo2, _CMP_GE_OQ), _mm256_cmp_ps(d2, hi2, _CMP_LE_OQ));
    in = _mm256_and_ps(_mm256_and_ps(in, _mm256_cmp_ps(root, zero, _CMP_GT_OQ)),
                       _mm256_castsi256_ps(_mm256_cmpgt_epi32(count, WideIota(i))));
    __m256 ux, uy;
    FusedQuotients(dx, dy, root, &ux, &uy);
    const __m256 d = _mm256_sub_ps(root, radius);
    if (paired) {
      QueuePairLanes(paint, columns, rows, _mm256_sub_epi32(sum, rows), in, d, ux, uy);
    } else {
      QueueLanes(paint, columns, rows, in, d, ux, uy);
    }
  }
  list.count = 0;
}

// The run [from, to) of row y put in the list, tested first where the list is full.
KV_OUTLINE_FUSED_INLINE void ListRun(OutlinePaint& paint, RingColumnList& list,
                                     const OutlineRingRows& ring, bool paired, int32_t y,
                                     int32_t from, int32_t to) {
  const __m256i rows = _mm256_set1_epi32(y);
  while (from < to) {
    if (list.count == RingColumnList::kRoom) TestRingList(paint, list, ring, paired);
    // Taken once: the stores could alias the count, which would be read again after each.
    const int32_t n = std::min(to - from, RingColumnList::kRoom - list.count);
    int32_t* const xs = list.x + list.count;
    int32_t* const ys = list.y + list.count;
    for (int32_t j = 0; j < n; j += 8) {
      WideStore(xs + j, WideIota(from + j));
      WideStore(ys + j, rows);
    }
    list.count += n;
    from += n;
  }
}

KV_OUTLINE_FUSED void RingRowsWide(OutlinePaint& paint, const OutlineRingRows& ring) {
  // Rows without a mirror keep their order, which a kept band is made in.
  RingColumnList single, pairs;
  for (int32_t i = 0; i < ring.count; ++i) {
    const bool paired = ring.paired[i];
    RingColumnList& list = paired ? pairs : single;
    const OutlineRowSpans& spans = ring.spans[i];
    for (int32_t k = 0; k < spans.count; ++k)
      ListRun(paint, list, ring, paired, ring.y[i], spans.from[k], spans.to[k]);
  }
  TestRingList(paint, single, ring, false);
  TestRingList(paint, pairs, ring, true);
}

// FloorColumn or CeilColumn (OutlineCircleColumns's) of four finite columns x: held within
// [lo, hi], rounded down or up, moved by `shift` and held within [left, right].
template <int Rounding>
KV_OUTLINE_WIDE_INLINE __m256d HeldColumns(__m256d x, double shift, __m256d left, __m256d right) {
  const __m256d eight = _mm256_set1_pd(8.0);
  const __m256d held =
      _mm256_min_pd(_mm256_max_pd(x, _mm256_sub_pd(left, eight)), _mm256_add_pd(right, eight));
  const __m256d whole = _mm256_add_pd(_mm256_round_pd(held, Rounding), _mm256_set1_pd(shift));
  return _mm256_min_pd(_mm256_max_pd(whole, left), right);
}

KV_OUTLINE_WIDE void CircleColumnsFour(const double* dy, double outer, double inner, double slack,
                                       double centre, int32_t left, int32_t right,
                                       OutlineRowSpans* out) {
  const __m256d dys = _mm256_loadu_pd(dy), c = _mm256_mul_pd(dys, dys), zero = _mm256_setzero_pd();
  const __m256d reach = _mm256_sub_pd(_mm256_set1_pd(outer + slack), c);
  const __m256d hole = _mm256_sub_pd(_mm256_set1_pd(inner - slack), c);
  // Every lane's roots, used only where the one-row function takes them.
  const __m256d root = _mm256_sqrt_pd(_mm256_max_pd(reach, zero));
  const __m256d h = _mm256_sqrt_pd(_mm256_max_pd(hole, zero));
  const __m256d mid = _mm256_set1_pd(centre);
  const __m256d l = _mm256_set1_pd(static_cast<double>(left));
  const __m256d r = _mm256_set1_pd(static_cast<double>(right));
  const __m256d from = HeldColumns<_MM_FROUND_TO_NEG_INF>(_mm256_sub_pd(mid, root), 0.0, l, r);
  const __m256d to = HeldColumns<_MM_FROUND_TO_POS_INF>(_mm256_add_pd(mid, root), 1.0, l, r);
  const __m256d holeFrom = HeldColumns<_MM_FROUND_TO_NEG_INF>(_mm256_sub_pd(mid, h), 1.0, from, to);
  const __m256d holeTo = HeldColumns<_MM_FROUND_TO_POS_INF>(_mm256_add_pd(mid, h), 0.0, from, to);
  alignas(16) int32_t f[4], t[4], hf[4], ht[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(f), _mm256_cvttpd_epi32(from));
  _mm_store_si128(reinterpret_cast<__m128i*>(t), _mm256_cvttpd_epi32(to));
  _mm_store_si128(reinterpret_cast<__m128i*>(hf), _mm256_cvttpd_epi32(holeFrom));
  _mm_store_si128(reinterpret_cast<__m128i*>(ht), _mm256_cvttpd_epi32(holeTo));
  const int reaches = _mm256_movemask_pd(_mm256_cmp_pd(reach, zero, _CMP_GE_OQ));
  const int holes = _mm256_movemask_pd(_mm256_cmp_pd(hole, zero, _CMP_GT_OQ));
  for (int32_t j = 0; j < 4; ++j) {
    out[j].count = 0;
    if (((reaches >> j) & 1) == 0 || f[j] >= t[j]) continue;
    const bool open = ((holes >> j) & 1) != 0 && hf[j] < ht[j];
    OutlineRowRuns(f[j], t[j], open ? hf[j] : t[j], open ? ht[j] : t[j], &out[j]);
  }
}

// (c2 across^2 + s2 along^2) / sum, the squared reach of an ellipse of semi-axes `along` and
// `across` in each lane's direction.
KV_OUTLINE_WIDE_INLINE __m256 EllipseBound(__m256 c2, __m256 s2, __m256 sum, float across,
                                           float along) {
  const __m256 c = _mm256_mul_ps(_mm256_mul_ps(c2, _mm256_set1_ps(across)), _mm256_set1_ps(across));
  const __m256 s = _mm256_mul_ps(_mm256_mul_ps(s2, _mm256_set1_ps(along)), _mm256_set1_ps(along));
  return _mm256_div_ps(_mm256_add_ps(c, s), sum);
}

// TestEllipseBand4's float steps in eight lanes: the lanes in the band, their signed distances
// from the rim and from the centre; false where an angle leaves the lookup's quick range.
KV_OUTLINE_WIDE_INLINE bool EllipseBandEight(const SinCosTable& table, __m256 x,
                                             const OutlineEllipseRow& row, __m256* in, __m256* d,
                                             __m256* dist) {
  const float a = row.a, b = row.b, halfBand = kOutlineHalfBand;
  const __m256 zero = _mm256_setzero_ps(), vdy = _mm256_set1_ps(row.dy);
  const __m256 dist2 = _mm256_add_ps(_mm256_mul_ps(x, x), _mm256_set1_ps(row.dy * row.dy));
  const float lo = std::max(b - halfBand, 0.0f), hi = a + halfBand;
  const __m256 near = _mm256_cmp_ps(dist2, _mm256_set1_ps(hi * hi * 1.21f), _CMP_LE_OQ);
  *in = zero;
  if (_mm256_movemask_ps(near) == 0) return true;
  // OutlineAtan2(-dx, dy).
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  const __m256 yv = _mm256_xor_ps(x, signBit), xv = vdy;
  const __m256 ax = _mm256_andnot_ps(signBit, xv), ay = _mm256_andnot_ps(signBit, yv);
  const __m256 big = _mm256_max_ps(ax, ay);
  const __m256 nonZero = _mm256_cmp_ps(big, zero, _CMP_GT_OQ);
  const __m256 t =
      _mm256_div_ps(_mm256_min_ps(ax, ay), _mm256_blendv_ps(_mm256_set1_ps(1.0f), big, nonZero));
  const __m256 sq = _mm256_mul_ps(t, t);
  __m256 poly = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(-0.0134804700f), sq),
                              _mm256_set1_ps(0.0574773140f));
  poly = _mm256_sub_ps(_mm256_mul_ps(poly, sq), _mm256_set1_ps(0.1212390710f));
  poly = _mm256_add_ps(_mm256_mul_ps(poly, sq), _mm256_set1_ps(0.1956359250f));
  poly = _mm256_sub_ps(_mm256_mul_ps(poly, sq), _mm256_set1_ps(0.3329945970f));
  __m256 r = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(poly, sq), t), t);
  r = _mm256_blendv_ps(r, _mm256_sub_ps(_mm256_set1_ps(1.5707964f), r),
                       _mm256_cmp_ps(ay, ax, _CMP_GT_OQ));
  r = _mm256_blendv_ps(r, _mm256_sub_ps(_mm256_set1_ps(3.14159265f), r),
                       _mm256_cmp_ps(xv, zero, _CMP_LT_OQ));
  r = _mm256_blendv_ps(r, _mm256_xor_ps(r, signBit), _mm256_cmp_ps(yv, zero, _CMP_LT_OQ));
  r = _mm256_and_ps(nonZero, r);
  const __m256 phi =
      _mm256_sub_ps(_mm256_add_ps(r, _mm256_set1_ps(row.angle)), _mm256_set1_ps(3.14159265f));
  __m256 sn, cs;
  if (!WideSinCos(table, phi, &sn, &cs)) return false;
  const __m256 ak = _mm256_mul_ps(_mm256_set1_ps(a), cs), bs = _mm256_mul_ps(_mm256_set1_ps(b), sn);
  const __m256 c2 = _mm256_mul_ps(ak, ak), s2 = _mm256_mul_ps(bs, bs);
  const __m256 sum = _mm256_add_ps(c2, s2);
  const __m256 summed = _mm256_cmp_ps(sum, zero, _CMP_GT_OQ);
  const __m256 safeSum = _mm256_blendv_ps(_mm256_set1_ps(1.0f), sum, summed);
  const __m256 rho2 = _mm256_div_ps(_mm256_set1_ps(a * a * b * b), safeSum);
  const __m256 root = _mm256_sqrt_ps(dist2);
  const float bi = std::max(b - halfBand, 0.0f), ai = std::max(a - halfBand, 0.0f);
  const float bo = b + halfBand, ao = a + halfBand;
  const __m256 inner2 = EllipseBound(c2, s2, safeSum, bi, ai);
  const __m256 outer2 = EllipseBound(c2, s2, safeSum, bo, ao);
  __m256 band = _mm256_and_ps(near, summed);
  band =
      _mm256_and_ps(band, _mm256_and_ps(_mm256_cmp_ps(dist2, _mm256_set1_ps(lo * lo), _CMP_GE_OQ),
                                        _mm256_cmp_ps(dist2, _mm256_set1_ps(hi * hi), _CMP_LE_OQ)));
  band = _mm256_and_ps(band, _mm256_and_ps(_mm256_cmp_ps(inner2, dist2, _CMP_LE_OQ),
                                           _mm256_cmp_ps(dist2, outer2, _CMP_LE_OQ)));
  *in = band;
  *d = _mm256_sub_ps(root, _mm256_sqrt_ps(rho2));
  *dist = root;
  return true;
}

KV_OUTLINE_WIDE int32_t EllipseWide(OutlinePaint& paint, const OutlineEllipseRow& row, int32_t x,
                                    int32_t to, int32_t limit) {
  const SinCosTable& table = SinCosTable::Get();
  const __m256 dy = _mm256_set1_ps(row.dy), zero = _mm256_setzero_ps();
  for (; x < to; x += 8) {
    __m256i valid;
    const __m256 dx = WideColumns(x, limit, row.cx, &valid);
    __m256 in, d, dist;
    if (!EllipseBandEight(table, dx, row, &in, &d, &dist)) return x;
    // A pixel at the centre has no direction.
    in = _mm256_and_ps(_mm256_and_ps(in, _mm256_cmp_ps(dist, zero, _CMP_GT_OQ)),
                       _mm256_castsi256_ps(valid));
    if (_mm256_movemask_ps(in) == 0) continue;
    QueueEight(paint, x, row.y, in, d, _mm256_div_ps(dx, dist), _mm256_div_ps(dy, dist));
  }
  return x;
}

KV_OUTLINE_FUSED void QuotientsFused(const float* a1, const float* a2, const float* b, float* q1,
                                     float* q2, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256 u, v;
    FusedQuotients(WideFloats(a1 + i), WideFloats(a2 + i), WideFloats(b + i), &u, &v);
    _mm256_storeu_ps(q1 + i, u);
    _mm256_storeu_ps(q2 + i, v);
  }
  for (; i < n; ++i) {
    q1[i] = a1[i] / b[i];
    q2[i] = a2[i] / b[i];
  }
}

}  // namespace

bool OutlineRingRowsWide() { return OutlineHasFma(); }

bool OutlineCircleColumnsWide(const double* dy, int32_t n, double outer, double inner, double slack,
                              double centre, int32_t left, int32_t right, OutlineRowSpans* out) {
  if (!OutlineHasAvx2()) return false;
  int32_t i = 0;
  if (left < right) {
    for (; i + 4 <= n; i += 4)
      CircleColumnsFour(dy + i, outer, inner, slack, centre, left, right, out + i);
  }
  for (; i < n; ++i) OutlineCircleColumns(dy[i], outer, inner, slack, centre, left, right, out + i);
  return true;
}

void QueueRingRowsWide(OutlinePaint& paint, const OutlineRingRows& rows) {
  if (OutlineHasFma()) RingRowsWide(paint, rows);
}

bool OutlineQuotientsWide(const float* a1, const float* a2, const float* b, float* q1, float* q2,
                          int32_t n) {
  if (!OutlineHasFma()) return false;
  QuotientsFused(a1, a2, b, q1, q2, n);
  return true;
}

int32_t QueueEllipseColumnsWide(OutlinePaint& paint, const OutlineEllipseRow& row, int32_t x,
                                int32_t to, int32_t limit) {
  if (x >= to || !OutlineHasAvx2()) return x;
  return EllipseWide(paint, row, x, to, limit);
}

#else

bool OutlineQuotientsWide(const float*, const float*, const float*, float*, float*, int32_t) {
  return false;
}
bool OutlineRingRowsWide() { return false; }
bool OutlineCircleColumnsWide(const double*, int32_t, double, double, double, double, int32_t,
                              int32_t, OutlineRowSpans*) {
  return false;
}
void QueueRingRowsWide(OutlinePaint&, const OutlineRingRows&) {}
int32_t QueueEllipseColumnsWide(OutlinePaint&, const OutlineEllipseRow&, int32_t x, int32_t,
                                int32_t) {
  return x;
}

#endif
