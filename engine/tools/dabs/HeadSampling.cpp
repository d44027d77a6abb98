#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/cells/PaintCell.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/detail/HeadPoints.h"
#include "engine/tools/detail/HeadWindow.h"
#include "engine/tools/detail/HeadWindowWide.h"
#include "engine/tools/detail/LoadWindowMemo.h"
#include "engine/tools/detail/RunBlendLanes.h"
#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"
#include "framework/image/RealToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

headsampling::RunBlendLanes Widest() {
#if defined(__SSE2__)
  static const bool wide = HeadWindowHasAvx2();
  return wide ? headsampling::RunBlendLanes::kWide : headsampling::RunBlendLanes::kPairs;
#else
  return headsampling::RunBlendLanes::kCells;
#endif
}

std::atomic<headsampling::RunBlendLanes> gRunBlendLanes{Widest()};

// The last window averaged at a place and width, and its profile's share of a unit.
struct WindowMemo {
  bool valid = false;
  uint32_t x = 0, w = 0;  // bit for bit
  float share = 0.0f;
  LoadSums now, before;
};

// The last width's entries a unit: the division costs more than the rest of a cell's sample.
struct StepMemo {
  bool valid = false;
  uint32_t w = 0;  // bit for bit
  float step = 0.0f;
};

// The last run's window blend: a row cut at a tile's edge samples the same place again in its
// next run.
struct RunBlendMemo {
  bool valid = false;
  uint32_t x = 0, w = 0;  // bit for bit
  WindowBlend blend;
  bool fitsOverUnit = false;  // found for the wide lanes only
};

// What the open scope's tool last sampled on this thread.
struct SampleMemo {
  const CToolBase* tool = nullptr;
  StepMemo step;
  WindowMemo window;
  PointMemo point;
  RunBlendMemo run;
  PointMemo runPoint;  // the last run's place, as `run`
};

thread_local SampleMemo tMemo;

// PlaceOnHead, its division kept for the width in `kept`: a dab's rows mostly share one width,
// so it is done once, not once a run. `memo`: this thread's memo belongs to the tool asking.
[[gnu::always_inline]] inline HeadPlace PlaceKeepingStep(StepMemo& kept, float x, float w,
                                                         bool memo) {
  if (memo && kept.valid && kept.w == Bits(w)) return {x * 119.0f, kept.step};
  const HeadPlace place = PlaceOnHead(x, w);
  if (memo) kept = {true, Bits(w), place.step};
  return place;
}

// From `from` on, the first cell of the run whose place across (1 - v where the head is
// reversed) or width is not x or w bit for bit, four cells a look; the last few are left to the
// caller.
int32_t StretchEnd(const DabRun& run, int32_t from, bool reversed, float x, float w) {
  int32_t end = from;
#if defined(__SSE2__)
  const __m128i xs = _mm_set1_epi32(static_cast<int32_t>(Bits(x)));
  const __m128i ws = _mm_set1_epi32(static_cast<int32_t>(Bits(w)));
  const __m128 one = _mm_set1_ps(1.0f);
  for (; end + 4 <= run.count; end += 4) {
    const float* uv = run.alongAcross + 2 * end;
    __m128 v = _mm_shuffle_ps(_mm_loadu_ps(uv), _mm_loadu_ps(uv + 4), _MM_SHUFFLE(3, 1, 3, 1));
    if (reversed) v = _mm_sub_ps(one, v);
    const __m128i same = _mm_and_si128(
        _mm_cmpeq_epi32(_mm_castps_si128(v), xs),
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(run.width + end)), ws));
    const int32_t mask = _mm_movemask_ps(_mm_castsi128_ps(same));
    if (mask != 15) return end + __builtin_ctz(static_cast<uint32_t>(~mask));
  }
#else
  (void)reversed, (void)x, (void)w;
#endif
  return end;
}

}  // namespace

LoadWindowScope::LoadWindowScope(const CToolBase* tool) : outer_(tMemo.tool) {
  tMemo.tool = tool;
  tMemo.step.valid = tMemo.window.valid = tMemo.point.valid = false;
  tMemo.run.valid = tMemo.runPoint.valid = false;
}

LoadWindowScope::~LoadWindowScope() {
  tMemo.tool = outer_;
  tMemo.step.valid = tMemo.window.valid = tMemo.point.valid = false;
  tMemo.run.valid = tMemo.runPoint.valid = false;
}

uint8_t CToolBase::SampleHeadProfile(float* first, float* second, float x, float w) {
  const HeadPlace place = PlaceOnHead(x, w);
  if (place.step <= 1.7f) {
    const PointPick p = PickPoint(place.pos);
    *first = Interpolate(headProfile_[p.k][0], headProfile_[p.k + 1][0], p.f);
    *second = Interpolate(headProfile_[p.k][1], headProfile_[p.k + 1][1], p.f);
    return static_cast<uint8_t>(p.f);
  }
  float a = 0.0f, b = 0.0f;
  ForEachInWindow(WindowAt(place), [&](int32_t j, float share) {
    a += share * headProfile_[j][0];
    b += share * headProfile_[j][1];
  });
  *first += a / place.step;
  *second += b / place.step;
  return 0;
}

float CToolBase::SampleTable(const float* table, float x, float w) {
  const HeadPlace place = PlaceOnHead(x, w);
  if (place.step <= 1.7f) {
    const PointPick p = PickPoint(place.pos);
    return Interpolate(table[p.k], table[p.k + 1], p.f);
  }
  float sum = 0.0f;
  ForEachInWindow(WindowAt(place), [&](int32_t j, float share) { sum += share * table[j]; });
  return sum / place.step;
}

void CToolBase::SamplePaintLoad(PaintCell* out, float* value, float mix, float x, float w) {
  const PaintLoadEntry* load = currentState_.load;
  const PaintLoadEntry* previous = previousState_.load;
  const uint8_t wet = out->surface & kPaintCellWet;
  SampleMemo& memos = tMemo;
  const bool memo = memos.tool == this;
  const HeadPlace place = PlaceKeepingStep(memos.step, x, w, memo);
  if (place.step <= 1.0f) {
    // What depends on the place alone: the entries, the fraction and the blends across.
    PointMemo local;
    PointMemo& at = memo ? memos.point : local;
    if (!memo || !at.valid || at.x != Bits(x)) at = PointAt(x, place, headProfile_, load, previous);
    BlendPoint(at, previous, load, mix, wet, out, value);
    return;
  }
  LoadSums c, p;
  float profileShare = 0.0f;
  WindowMemo& at = memos.window;
  if (memo && at.valid && at.x == Bits(x) && at.w == Bits(w)) {
    profileShare = at.share;
    c = at.now;
    p = at.before;
  } else {
    const WindowMeans means = AverageWindow(place, headProfile_, load, previous);
    c = means.now;
    p = means.before;
    profileShare = means.share;
    if (memo) at = {true, Bits(x), Bits(w), profileShare, c, p};
  }
  *value += profileShare;
  const double n = 1.0 - static_cast<double>(mix);
  LoadSums r;
  if (c.alpha == 0) {
    r = p;
    r.alpha *= n;
    r.amount *= n;
    r.value *= n;
    r.metallic *= n;
  } else if (p.alpha == 0) {
    r = c;
    r.alpha *= mix;
    r.amount *= mix;
    r.value *= mix;
    r.metallic *= mix;
  } else {
    auto toward = [n](double cur, double prev) { return cur + (prev - cur) * n; };
    r.alpha = toward(c.alpha, p.alpha);
    r.red = toward(c.red, p.red);
    r.green = toward(c.green, p.green);
    r.blue = toward(c.blue, p.blue);
    r.amount = toward(c.amount, p.amount);
    r.value = toward(c.value, p.value);
    r.metallic = toward(c.metallic, p.metallic);
  }
  out->colour = Byte(r.alpha) << 24 | Byte(r.red) << 16 | Byte(r.green) << 8 | Byte(r.blue);
  const int32_t amount = RoundToInt32(r.amount);
  out->amount = (out->colour >> 24) != 0
                    ? static_cast<uint16_t>(amount < 0 ? 0 : (amount > 65535 ? 65535 : amount))
                    : uint16_t{0};
  out->surface = static_cast<uint8_t>(wet | (Byte(r.value) & kPaintSurfaceMask));
  out->metallic = static_cast<uint8_t>(Byte(r.metallic));
}

void CToolBase::SampleRunLoads(const DabRun& run, PaintCell* out, float* value) {
  const float* uv = run.alongAcross;
  auto across = [&](int32_t k) {
    const float v = uv[2 * k + 1];
    return alternate_ != 0 ? 1.0f - v : v;
  };
  // Along a row the place across and the width mostly hold for many cells while the mix runs
  // on: a narrow head's window is averaged once for them and only blended per cell.
  const PaintLoadEntry* load = currentState_.load;
  const PaintLoadEntry* previous = previousState_.load;
  // This thread's memo found once: each reach of a thread-local costs a call.
  SampleMemo& memos = tMemo;
  for (int32_t k = 0; k < run.count;) {
    const float x = across(k), w = run.width[k];
    int32_t end = StretchEnd(run, k, alternate_ != 0, x, w);
    while (end < run.count && Bits(across(end)) == Bits(x) && Bits(run.width[end]) == Bits(w))
      ++end;
    const bool memo = memos.tool == this;
    const HeadPlace place = PlaceKeepingStep(memos.step, x, w, memo);
    if (!(place.step > 1.0f)) {
      // A wide head's place interpolates: its entries and blends across are found once.
      PointMemo& kept = memos.runPoint;
      if (!memo || !kept.valid || kept.x != Bits(x)) {
        kept = PointAt(x, place, headProfile_, load, previous);
        kept.valid = memo;
      }
      const PointMemo& at = kept;
#if defined(__SSE2__)
      if (gRunBlendLanes.load(std::memory_order_relaxed) != headsampling::RunBlendLanes::kCells) {
        if (end - k >= 8 && FillSteadyPoints(at, previous, load, uv, k, end, out, value)) {
          k = end;
          continue;
        }
        k = BlendFourPoints(at, uv, k, end, out, value);
      }
#endif
      for (; k < end; ++k) BlendPoint(at, previous, load, uv[2 * k], 0, &out[k], &value[k]);
      continue;
    }
    RunBlendMemo& kept = memos.run;
    if (!memo || !kept.valid || kept.x != Bits(x) || kept.w != Bits(w)) {
#if defined(KV_RUN_BLEND_WIDE)
      if (gRunBlendLanes.load(std::memory_order_relaxed) == headsampling::RunBlendLanes::kWide) {
        kept.fitsOverUnit = BlendOfWindowWide(place, headProfile_, load, previous, &kept.blend);
      } else {
        BlendOfWindow(place, headProfile_, load, previous, &kept.blend);
        kept.fitsOverUnit = false;
      }
#elif defined(__SSE2__)
      BlendOfWindow(place, headProfile_, load, previous, &kept.blend);
#else
      kept.blend = BlendOf(AverageWindow(place, headProfile_, load, previous));
#endif
      kept.valid = memo;
      kept.x = Bits(x);
      kept.w = Bits(w);
    }
    const WindowBlend& blend = kept.blend;
#if defined(__SSE2__)
    const headsampling::RunBlendLanes lanes = gRunBlendLanes.load(std::memory_order_relaxed);
#if defined(KV_RUN_BLEND_WIDE)
    // A blend that fits over [0, 1] takes its groups of mixes there without a look at its fields.
    if (kept.fitsOverUnit && lanes == headsampling::RunBlendLanes::kWide)
      k = BlendUnitMixesWide(blend, uv, k, end, out, value);
#endif
    // Four cells at a time while their mixes are finite and their fields in the lanes' range;
    // a group that is not goes cell by cell below.
    for (__m128 mix; lanes != headsampling::RunBlendLanes::kCells && k + 4 <= end &&
                     FourMixes(uv + 2 * k, &mix);
         k += 4) {
#if defined(KV_RUN_BLEND_WIDE)
      const bool done = lanes == headsampling::RunBlendLanes::kWide
                            ? BlendFourWide<true>(blend, mix, out + k)
                            : BlendFourPairs(blend, mix, out + k);
#else
      const bool done = BlendFourPairs(blend, mix, out + k);
#endif
      if (!done) break;
      const float share = 0.0f + blend.share;
      value[k] = value[k + 1] = value[k + 2] = value[k + 3] = share;
    }
#endif
    for (; k < end; ++k) {
      const float mix = uv[2 * k];
      if (std::isfinite(mix)) {
        ApplyBlend(blend, mix, &out[k], &value[k]);
        continue;
      }
      out[k] = PaintCell{};
      value[k] = 0.0f;
      SamplePaintLoad(&out[k], &value[k], mix, x, w);
    }
  }
}

namespace headsampling {

RunBlendLanes WidestRunBlendLanes() { return Widest(); }

bool SetWholeEntrySums(bool allow) {
#if defined(KV_RUN_BLEND_WIDE)
  return gWholeSums.exchange(allow, std::memory_order_relaxed);
#else
  (void)allow;
  return false;
#endif
}

bool WideWindowSums(const float (*profile)[2], const PaintLoadEntry* load,
                    const PaintLoadEntry* previous, const WindowShares& window, double* sums,
                    float* profileSum) {
#if defined(KV_RUN_BLEND_WIDE)
  if (Widest() != RunBlendLanes::kWide) return false;
  BothSums s;
  const Window w{window.first, window.last,       window.first + 1,
                 window.last,  window.firstShare, window.lastShare};
  *profileSum = SumWindowWideOutOfLine(w, profile, load, previous, &s);
  StoreSums(s, sums);
  return true;
#else
  (void)profile, (void)load, (void)previous, (void)window, (void)sums, (void)profileSum;
  return false;
#endif
}

RunBlendLanes SetRunBlendLanes(RunBlendLanes lanes) {
  const RunBlendLanes widest = Widest();
  if (static_cast<int32_t>(lanes) > static_cast<int32_t>(widest)) lanes = widest;
  return gRunBlendLanes.exchange(lanes, std::memory_order_relaxed);
}

}  // namespace headsampling
