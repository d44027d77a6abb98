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

// The lanes' coverage from their signed distances, in QueueOutlinePixels4's steps, and in
// `some` the lanes whose coverage is 1 or more: the others come out at 0 or below as they do
// there, whichever way their half is rounded, and are never queued.
KV_OUTLINE_WIDE_INLINE __m256i WideCoverage(__m256 d, __m256* some) {
  const __m256 rest =
      _mm256_sub_ps(_mm256_set1_ps(kOutlineHalfBand), _mm256_andnot_ps(_mm256_set1_ps(-0.0f), d));
  const __m256 v = _mm256_mul_ps(rest, _mm256_set1_ps(255.0f));
  const __m256 t = _mm256_add_ps(v, _mm256_set1_ps(0.5f));
  // t stays far below the truncation's range, where it truncates to 1 or more just from 1.
  *some = _mm256_cmp_ps(t, _mm256_set1_ps(1.0f), _CMP_GE_OQ);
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

// The lanes of `in` among `some`, as bits.
KV_OUTLINE_WIDE_INLINE int BandBits(__m256 in, __m256 some) {
  __m256 both = _mm256_and_ps(in, some);
  // Hidden from the compiler, which would otherwise narrow the masks it and-ed to 16 and 8 bits
  // before taking their signs: six more steps for each eight lanes.
  __asm__("" : "+x"(both));
  return _mm256_movemask_ps(both);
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
  __m256 some;
  const __m256i coverage = WideCoverage(d, &some);
  const int bits = BandBits(in, some);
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
};

// The ring's numbers in lanes.
struct RingLanes {
  __m256 lo2, hi2, radius, cx, cy;
  __m256i sum;
};

// Eight listed columns from `at` tested as the one-column loop tests them (d2 = dx^2 + dy^2 in
// [lo2, hi2], its root above 0), those of `valid` only; their band pixels queued after `count`
// of the queue, which has room for eight, as pairs with their mirrors when `Paired`. The count
// is the caller's local: the stores could alias the paint's own, which would then be read again
// after each.
template <bool Paired>
KV_OUTLINE_FUSED_INLINE void TestRingGroup(OutlinePaint& paint, int32_t& count,
                                           const RingColumnList& list, int32_t at,
                                           const RingLanes& ring, __m256 valid) {
  const __m256i columns = WideInts(list.x + at), rows = WideInts(list.y + at);
  const __m256 dx = _mm256_sub_ps(_mm256_cvtepi32_ps(columns), ring.cx);
  const __m256 dy = _mm256_sub_ps(_mm256_cvtepi32_ps(rows), ring.cy);
  const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
  const __m256 root = _mm256_sqrt_ps(d2);
  __m256 in = _mm256_and_ps(_mm256_cmp_ps(d2, ring.lo2, _CMP_GE_OQ),
                            _mm256_cmp_ps(d2, ring.hi2, _CMP_LE_OQ));
  in =
      _mm256_and_ps(_mm256_and_ps(in, valid), _mm256_cmp_ps(root, _mm256_setzero_ps(), _CMP_GT_OQ));
  __m256 ux, uy;
  FusedQuotients(dx, dy, root, &ux, &uy);
  const __m256 d = _mm256_sub_ps(root, ring.radius);
  __m256 some;
  const __m256i coverage = WideCoverage(d, &some);
  const int bits = BandBits(in, some);
  const __m256i pick = PickOf(bits);
  if (Paired) {
    WideStore(paint.pairY + count, _mm256_permutevar8x32_epi32(rows, pick));
    WideStore(paint.pairMirror + count,
              _mm256_permutevar8x32_epi32(_mm256_sub_epi32(ring.sum, rows), pick));
    count += PackEight(WideLanes{paint.pairX + count, paint.pairCoverage + count,
                                 paint.pairD + count, paint.pairUx + count, paint.pairUy + count},
                       bits, pick, columns, coverage, d, ux, uy);
  } else {
    WideStore(paint.pendingY + count, _mm256_permutevar8x32_epi32(rows, pick));
    count += PackEight(
        WideLanes{paint.pendingX + count, paint.pendingCoverage + count, paint.pendingD + count,
                  paint.pendingUx + count, paint.pendingUy + count},
        bits, pick, columns, coverage, d, ux, uy);
  }
}

// Room for eight more in the queue whose count is `count`: its whole groups flushed when full.
template <bool Paired>
KV_OUTLINE_WIDE_INLINE void MakeQueueRoom(OutlinePaint& paint, int32_t& count) {
  if (count <= OutlinePaint::kBatch - 8) return;
  if (Paired) {
    paint.pairCount = count;
    FlushOutlinePairGroups(paint);
    count = paint.pairCount;
  } else {
    paint.pendingCount = count;
    FlushOutlineGroups(paint);
    count = paint.pendingCount;
  }
}

// The first n listed columns tested and their band pixels queued. Kept out of the listing's
// loop, whose registers it would otherwise share.
template <bool Paired>
__attribute__((noinline)) KV_OUTLINE_FUSED void TestRingList(OutlinePaint& paint,
                                                             const RingColumnList& list, int32_t n,
                                                             const OutlineRingBand& band) {
  const RingLanes ring{_mm256_set1_ps(band.lo2),    _mm256_set1_ps(band.hi2),
                       _mm256_set1_ps(band.radius), _mm256_set1_ps(band.cx),
                       _mm256_set1_ps(band.cy),     _mm256_set1_epi32(band.sum)};
  int32_t count = Paired ? paint.pairCount : paint.pendingCount;
  const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  int32_t i = 0;
  while (i + 8 <= n) {
    MakeQueueRoom<Paired>(paint, count);
    // As many groups as the queue takes before it is flushed again, with no call between
    // them to spill the lanes' numbers around.
    const int32_t end = i + 8 * std::min((n - i) / 8, (OutlinePaint::kBatch - count) / 8);
    for (; i < end; i += 8) TestRingGroup<Paired>(paint, count, list, i, ring, all);
  }
  if (i < n) {
    MakeQueueRoom<Paired>(paint, count);
    const __m256i listed = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), WideIota(i));
    TestRingGroup<Paired>(paint, count, list, i, ring, _mm256_castsi256_ps(listed));
  }
  if (Paired) {
    paint.pairCount = count;
  } else {
    paint.pendingCount = count;
  }
}

// The run of `length` columns from `from` put in the list after its first n, in the row of
// `rows`; the list has room for them.
KV_OUTLINE_WIDE_INLINE void ListRun(RingColumnList& list, int32_t n, __m256i rows, int32_t from,
                                    int32_t length) {
  // Eight lanes whatever the length, so a run of up to eight takes no branch.
  WideStore(list.x + n, WideIota(from));
  WideStore(list.y + n, rows);
  for (int32_t j = 8; j < length; j += 8) {
    WideStore(list.x + n + j, WideIota(from + j));
    WideStore(list.y + n + j, rows);
  }
}

// The listed columns and where they go.
template <bool Paired>
struct RingListing {
  // The list's lanes are written before they are read.
  RingListing(OutlinePaint& to, const OutlineRingBand& ring) : paint(to), band(ring) {}

  OutlinePaint& paint;
  const OutlineRingBand& band;
  RingColumnList list;
  int32_t n = 0;

  KV_OUTLINE_FUSED_INLINE void Test() {
    TestRingList<Paired>(paint, list, n, band);
    n = 0;
  }
};

// A run longer than the list holds, put in as room is made.
template <bool Paired>
KV_OUTLINE_FUSED_INLINE void ListLongRun(RingListing<Paired>& to, __m256i rows, int32_t from,
                                         int32_t length) {
  while (length > 0) {
    if (to.n == RingColumnList::kRoom) to.Test();
    const int32_t take = std::min(length, RingColumnList::kRoom - to.n);
    ListRun(to.list, to.n, rows, from, take);
    to.n += take;
    from += take;
    length -= take;
  }
}

// Row y's runs, `first` columns from `from` and `second` from `again`, put in the list; the
// list is tested first where it has no room for both.
template <bool Paired>
KV_OUTLINE_FUSED_INLINE void ListRow(RingListing<Paired>& to, int32_t y, int32_t from,
                                     int32_t first, int32_t again, int32_t second) {
  const __m256i rows = _mm256_set1_epi32(y);
  int32_t n = to.n;
  if (n > RingColumnList::kRoom - first - second) {
    to.Test();
    n = 0;
    if (first + second > RingColumnList::kRoom) {
      ListLongRun(to, rows, from, first);
      ListLongRun(to, rows, again, second);
      return;
    }
  }
  ListRun(to.list, n, rows, from, first);
  n += first;
  ListRun(to.list, n, rows, again, second);
  to.n = n + second;
}

// A row's bounds (OutlineRowBounds's) in four rows' lanes.
struct CircleBounds {
  __m128i from, holeFrom, holeTo, to;
};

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

// OutlineCircleColumns of the four rows dys from the centre row, as their bounds.
KV_OUTLINE_WIDE_INLINE CircleBounds CircleBoundsFour(__m256d dys, double outer, double inner,
                                                     double slack, double centre, int32_t left,
                                                     int32_t right) {
  const __m256d c = _mm256_mul_pd(dys, dys), zero = _mm256_setzero_pd();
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
  // A row the band reaches has columns; one with a hole of some columns has two runs.
  const __m256d reached =
      _mm256_and_pd(_mm256_cmp_pd(reach, zero, _CMP_GE_OQ), _mm256_cmp_pd(from, to, _CMP_LT_OQ));
  const __m256d open =
      _mm256_and_pd(reached, _mm256_and_pd(_mm256_cmp_pd(hole, zero, _CMP_GT_OQ),
                                           _mm256_cmp_pd(holeFrom, holeTo, _CMP_LT_OQ)));
  return CircleBounds{_mm256_cvttpd_epi32(_mm256_blendv_pd(to, from, reached)),
                      _mm256_cvttpd_epi32(_mm256_blendv_pd(to, holeFrom, open)),
                      _mm256_cvttpd_epi32(_mm256_blendv_pd(to, holeTo, open)),
                      _mm256_cvttpd_epi32(to)};
}

// The bounds of the four rows dy, the first m of them written out.
KV_OUTLINE_WIDE void BoundsOfFour(const double* dy, double outer, double inner, double slack,
                                  double centre, int32_t left, int32_t right, OutlineRowBounds* out,
                                  int32_t m) {
  const CircleBounds b =
      CircleBoundsFour(_mm256_loadu_pd(dy), outer, inner, slack, centre, left, right);
  alignas(16) int32_t from[4], holeFrom[4], holeTo[4], to[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(from), b.from);
  _mm_store_si128(reinterpret_cast<__m128i*>(holeFrom), b.holeFrom);
  _mm_store_si128(reinterpret_cast<__m128i*>(holeTo), b.holeTo);
  _mm_store_si128(reinterpret_cast<__m128i*>(to), b.to);
  for (int32_t j = 0; j < m; ++j) out[j] = OutlineRowBounds{from[j], holeFrom[j], holeTo[j], to[j]};
}

// Rows [top, bottom) of the ring listed, four rows' runs found at a time.
template <bool Paired>
KV_OUTLINE_FUSED_INLINE void ListRingRows(RingListing<Paired>& to, int32_t top, int32_t bottom) {
  // Taken once: the list's stores could alias the band's, which would be read again after each.
  const OutlineRingBand band = to.band;
  const __m128 cy = _mm_set1_ps(band.cy);
  const double outer = band.hi2, inner = band.lo2, centre = band.cx;
  for (int32_t y = top; y < bottom; y += 4) {
    const __m128i rows = _mm_add_epi32(_mm_set1_epi32(y), _mm_setr_epi32(0, 1, 2, 3));
    // As the one-row way takes it: the float difference, widened.
    const __m256d dys = _mm256_cvtps_pd(_mm_sub_ps(_mm_cvtepi32_ps(rows), cy));
    const CircleBounds b =
        CircleBoundsFour(dys, outer, inner, band.slack, centre, band.box.left, band.box.right);
    alignas(16) int32_t from[4], first[4], again[4], second[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(from), b.from);
    _mm_store_si128(reinterpret_cast<__m128i*>(first), _mm_sub_epi32(b.holeFrom, b.from));
    _mm_store_si128(reinterpret_cast<__m128i*>(again), b.holeTo);
    _mm_store_si128(reinterpret_cast<__m128i*>(second), _mm_sub_epi32(b.to, b.holeTo));
    const int32_t m = std::min(4, bottom - y);
    for (int32_t j = 0; j < m; ++j) ListRow(to, y + j, from[j], first[j], again[j], second[j]);
  }
}

// With the centre on row or half row sum / 2, rows y and sum - y mirror each other: a row
// whose mirror the box cuts off goes alone, as does the centre row itself, and a row whose
// mirror came before it is drawn with it.
KV_OUTLINE_FUSED void RingBandWide(OutlinePaint& paint, const OutlineRingBand& band) {
  const int32_t top = band.box.top, bottom = band.box.bottom, sum = band.sum;
  RingListing<false> single(paint, band);
  if (sum < 0) {
    ListRingRows(single, top, bottom);
    single.Test();
    return;
  }
  RingListing<true> pairs(paint, band);
  // Above the pairs, the rows whose mirrors lie past the bottom; the pairs reach the centre.
  const int32_t alone = std::max(top, std::min(bottom, sum - bottom + 1));
  const int32_t centre = std::max(alone, std::min(bottom, (sum + 1) / 2));
  ListRingRows(single, top, alone);
  ListRingRows(pairs, alone, centre);
  if (sum % 2 == 0 && centre == sum / 2 && centre < bottom)
    ListRingRows(single, centre, centre + 1);
  // Below them, the rows whose mirrors lie above the top.
  ListRingRows(single, std::max(centre, std::min(bottom, sum - top + 1)), bottom);
  single.Test();
  pairs.Test();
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
  // A group wholly outside the band still hands back set lanes: the caller reads them all.
  *d = zero;
  *dist = zero;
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

bool OutlineCircleBoundsWide(const double* dy, int32_t n, double outer, double inner, double slack,
                             double centre, int32_t left, int32_t right, OutlineRowBounds* out) {
  if (!OutlineHasAvx2()) return false;
  for (int32_t i = 0; i < n; i += 4) {
    double four[4] = {0.0, 0.0, 0.0, 0.0};
    const int32_t m = std::min(4, n - i);
    std::copy(dy + i, dy + i + m, four);
    BoundsOfFour(four, outer, inner, slack, centre, left, right, out + i, m);
  }
  return true;
}

bool QueueRingBandWide(OutlinePaint& paint, const OutlineRingBand& band) {
  if (!OutlineHasFma()) return false;
  if (band.box.left < band.box.right && band.box.top < band.box.bottom) RingBandWide(paint, band);
  return true;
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
bool OutlineCircleBoundsWide(const double*, int32_t, double, double, double, double, int32_t,
                             int32_t, OutlineRowBounds*) {
  return false;
}
bool QueueRingBandWide(OutlinePaint&, const OutlineRingBand&) { return false; }
int32_t QueueEllipseColumnsWide(OutlinePaint&, const OutlineEllipseRow&, int32_t x, int32_t,
                                int32_t) {
  return x;
}

#endif
