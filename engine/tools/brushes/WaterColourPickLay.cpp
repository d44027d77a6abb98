#include <algorithm>

#include "engine/tools/brushes/WaterColourLanes.h"
#include "engine/tools/brushes/WaterColourWide.h"

namespace waterwide {

#if defined(KV_WATER_WIDE)
namespace {

using namespace lanes;

// Each head cell is its canvas cell's alone, so picking eight cells and then laying the same
// eight gives what a whole run of picks and then a whole run of lays gives; the cells, mask and
// reach are read once for both.
KV_WIDE void PickLayAvx2(PaintCell* head, PaintCell* canvas, const uint16_t* mask,
                         const int32_t* grain, const float* dx2, int32_t count,
                         const PickShared& ps, const DepositShared& ds, int32_t* lo, int32_t* hi) {
  const PickTerms pt = PickTermsOf(ps);
  const DepositTerms dt = DepositTermsOf(ds);
  const bool oneReach = !ps.flat && !ds.flat && ps.u0 == ds.u0;
  for (int32_t i = 0; i < count; i += 8) {
    const __m256i p0 = LoadQuad(canvas + i), p1 = LoadQuad(canvas + i + 4);
    const __m256i h0 = LoadQuad(head + i), h1 = LoadQuad(head + i + 4);
    const __m256i pc = Colours(p0, p1), pw = Words(p0, p1);
    __m256i hc = Colours(h0, h1), hw = Words(h0, h1);
    const __m256i within = Within(count - i);
    const __m256i m = ps.flat && ds.flat ? _mm256_setzero_si256() : MaskLanes(mask + i);
    const __m256i u = ps.flat ? _mm256_set1_epi32(65536) : ReachLanes(m, pt.u0);
    const __m256i take = PickTake(pc, pw, hw, u, within, ps.flat);
    if (_mm256_movemask_epi8(take) != 0) {
      PickLanes(pt, pc, pw, u, take, &hc, &hw);
      StoreCells(head + i, hc, hw);
    }
    __m256 level = _mm256_set1_ps(65535.0f);
    __m256i lay = within;
    if (!ds.flat) {
      lay = DepositTake(dt, oneReach ? u : ReachLanes(m, dt.u0), grain + i, lay, &level);
      if (_mm256_movemask_epi8(lay) == 0) continue;
    }
    __m256i outColour, outWord;
    const int laidBits = DepositLanes(dt, level, lay, dx2 + i, hc, _mm256_srli_epi32(hw, 24), pc,
                                      pw, &outColour, &outWord);
    if (laidBits == 0) continue;
    StoreCells(canvas + i, outColour, outWord);
    if (*hi < 0) *lo = i + __builtin_ctz(static_cast<uint32_t>(laidBits));
    *hi = i + 31 - __builtin_clz(static_cast<uint32_t>(laidBits));
  }
}

}  // namespace

// The last cells past a multiple of eight go through copies padded to eight, which the lanes
// past the count leave alone.
void PickUpAndDepositRun(PaintCell* head, PaintCell* canvas, const uint16_t* mask,
                         const int32_t* grain, const float* dx2, int32_t count,
                         const PickShared& pick, const DepositShared& deposit, int32_t* lo,
                         int32_t* hi) {
  const int32_t whole = count & ~7, n = count - whole;
  PickLayAvx2(head, canvas, mask, grain, dx2, whole, pick, deposit, lo, hi);
  if (n == 0) return;
  PaintCell heads[8] = {}, cells[8] = {};
  uint16_t masks[8] = {};
  int32_t grains[8] = {};
  float across[8] = {};
  std::copy_n(head + whole, n, heads);
  std::copy_n(canvas + whole, n, cells);
  if (!pick.flat || !deposit.flat) std::copy_n(mask + whole, n, masks);
  if (!deposit.flat && deposit.grain) std::copy_n(grain + whole, n, grains);
  std::copy_n(dx2 + whole, n, across);
  int32_t first = 0, last = -1;
  PickLayAvx2(heads, cells, masks, grains, across, n, pick, deposit, &first, &last);
  std::copy_n(heads, n, head + whole);
  std::copy_n(cells, n, canvas + whole);
  if (last < 0) return;
  if (*hi < 0) *lo = whole + first;
  *hi = whole + last;
}

#else

void PickUpAndDepositRun(PaintCell*, PaintCell*, const uint16_t*, const int32_t*, const float*,
                         int32_t, const PickShared&, const DepositShared&, int32_t*, int32_t*) {}

#endif

}  // namespace waterwide
