#include "engine/tools/brushes/WaterColourLanes.h"
#include "engine/tools/brushes/WaterColourWide.h"

namespace waterwide {

#if defined(KV_WATER_WIDE)
namespace {

using namespace lanes;

// The cells of a quad from p, the first `cells` of four when Tail, the rest left unread.
template <bool Tail>
KV_WIDE_INLINE __m256i QuadFrom(const PaintCell* p, int32_t cells) {
  if constexpr (Tail)
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), FirstOf(2 * cells));
  else
    return LoadQuad(p);
}

// Eight cells back from their colours and words, the first `cells` when Tail.
template <bool Tail>
KV_WIDE_INLINE void CellsTo(PaintCell* p, __m256i colour, __m256i word, int32_t cells) {
  if constexpr (Tail) {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), FirstOf(2 * cells),
                           _mm256_unpacklo_epi32(colour, word));
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p + 4), FirstOf(2 * (cells - 4)),
                           _mm256_unpackhi_epi32(colour, word));
  } else {
    StoreCells(p, colour, word);
  }
}

// Each head cell is its canvas cell's alone, so picking eight cells and then laying the same
// eight gives what a whole run of picks and then a whole run of lays gives; the cells, mask and
// reach are read once for both. A Tail group is the run's last, its cells past `left` neither
// read nor written, so the run needs no padded copies.
template <bool Tail>
KV_WIDE_INLINE void PickLayGroup(PaintCell* head, PaintCell* canvas, const uint16_t* mask,
                                 const int32_t* grain, const float* dx2, int32_t left,
                                 const PickTerms& pt, const DepositTerms& dt, bool oneReach,
                                 int32_t* laid) {
  const __m256i p0 = QuadFrom<Tail>(canvas, left), p1 = QuadFrom<Tail>(canvas + 4, left - 4);
  const __m256i h0 = QuadFrom<Tail>(head, left), h1 = QuadFrom<Tail>(head + 4, left - 4);
  const __m256i pc = Colours(p0, p1), pw = Words(p0, p1);
  __m256i hc = Colours(h0, h1), hw = Words(h0, h1);
  const __m256i within = Within(left);
  __m256i m = _mm256_setzero_si256();
  if (!pt.flat || !dt.flat) {
    if constexpr (Tail) {
      alignas(16) uint16_t values[8] = {};
      for (int32_t k = 0; k < left; ++k) values[k] = mask[k];
      m = MaskLanes(values);
    } else {
      m = MaskLanes(mask);
    }
  }
  const __m256i u = pt.flat ? _mm256_set1_epi32(65536) : ReachLanes(m, pt.u0);
  const __m256i take = PickTake(pc, pw, hw, u, within, pt.flat);
  if (_mm256_movemask_epi8(take) != 0) {
    PickLanes(pt, pc, pw, u, take, &hc, &hw);
    CellsTo<Tail>(head, hc, hw, left);
  }
  __m256 level = _mm256_set1_ps(65535.0f);
  __m256i lay = within;
  if (!dt.flat) {
    __m256i g = _mm256_setzero_si256();
    if constexpr (Tail) {
      if (dt.grain) g = _mm256_maskload_epi32(grain, FirstOf(left));
    } else {
      g = GrainLanes(dt, grain);
    }
    lay = DepositTake(dt, oneReach ? u : ReachLanes(m, dt.u0), g, lay, &level);
    if (_mm256_movemask_epi8(lay) == 0) return;
  }
  __m256 across;
  if constexpr (Tail)
    across = _mm256_maskload_ps(dx2, FirstOf(left));
  else
    across = _mm256_loadu_ps(dx2);
  __m256i outColour, outWord;
  *laid = DepositLanes(dt, level, lay, across, hc, _mm256_srli_epi32(hw, 24), pc, pw, &outColour,
                       &outWord);
  if (*laid != 0) CellsTo<Tail>(canvas, outColour, outWord, left);
}

KV_WIDE void PickLayAvx2(PaintCell* head, PaintCell* canvas, const uint16_t* mask,
                         const int32_t* grain, const float* dx2, int32_t count,
                         const PickShared& ps, const DepositShared& ds, int32_t* lo, int32_t* hi) {
  const PickTerms pt = PickTermsOf(ps);
  const DepositTerms dt = DepositTermsOf(ds);
  const bool oneReach = !ps.flat && !ds.flat && ps.u0 == ds.u0;
  for (int32_t i = 0; i < count; i += 8) {
    int32_t laid = 0;
    if (count - i >= 8)
      PickLayGroup<false>(head + i, canvas + i, mask + i, grain + i, dx2 + i, 8, pt, dt, oneReach,
                          &laid);
    else
      PickLayGroup<true>(head + i, canvas + i, mask + i, grain + i, dx2 + i, count - i, pt, dt,
                         oneReach, &laid);
    if (laid == 0) continue;
    if (*hi < 0) *lo = i + __builtin_ctz(static_cast<uint32_t>(laid));
    *hi = i + 31 - __builtin_clz(static_cast<uint32_t>(laid));
  }
}

}  // namespace

void PickUpAndDepositRun(PaintCell* head, PaintCell* canvas, const uint16_t* mask,
                         const int32_t* grain, const float* dx2, int32_t count,
                         const PickShared& pick, const DepositShared& deposit, int32_t* lo,
                         int32_t* hi) {
  PickLayAvx2(head, canvas, mask, grain, dx2, count, pick, deposit, lo, hi);
}

#else

void PickUpAndDepositRun(PaintCell*, PaintCell*, const uint16_t*, const int32_t*, const float*,
                         int32_t, const PickShared&, const DepositShared&, int32_t*, int32_t*) {}

#endif

}  // namespace waterwide
