#include "framework/image/ops/Blur.h"

#include <algorithm>
#include <cmath>

#include "framework/core/WorkerJob.h"
#include "framework/core/gCArray.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/detail/BlurKernels.h"

using blur_kernels::Layout;

// ---- Radius to passes ----

namespace {

// Past this every line is shorter than the step and is halved to full weight anyway, so the
// step never needs more than 64 bits.
constexpr float kMaxPasses = 31.5f;

}  // namespace

BlurPasses BlurPassesFromP(float p) {
  BlurPasses passes;
  passes.p = p;
  const float clamped = std::clamp(p, 0.0f, kMaxPasses);
  const uint32_t k = static_cast<uint32_t>(clamped);
  passes.step = uint64_t{1} << k;
  passes.weight =
      static_cast<uint32_t>(static_cast<double>(clamped - static_cast<float>(k)) * 65536.0);
  return passes;
}

bool BlurPassesForRadius(float radius, BlurPasses* passes) {
  if (std::isnan(radius) || radius < 0.000001f) return false;
  if (radius < 1.0f) radius = 0.5f * radius + 0.5f;
  const float p = std::log(radius) / 0.6931472f + 1.0f;
  *passes = BlurPassesFromP(std::min(p, kMaxPasses));
  return true;
}

// ---- The plain line filters ----

namespace {

// One value of a line: 16 bits of an element `stride` elements from the last.
template <typename Element>
struct Lanes {
  Element* v;
  ptrdiff_t stride;
  int shift;
  uint32_t Get(int64_t j) const {
    return (static_cast<uint32_t>(v[j * stride]) >> shift) & 0xFFFFu;
  }
  void Set(int64_t j, uint32_t value) const {
    Element& e = v[j * stride];
    e = static_cast<Element>((e & ~(static_cast<Element>(0xFFFFu) << shift)) |
                             static_cast<Element>(value << shift));
  }
};

// The filter as described: the step halved to the line, a weighted pass, then binomial passes
// at half the distance down to 1, each pass walked as interleaved chains carrying the value
// before, with the line's first and last values standing outside both ends.
template <typename Element>
void FilterLine(const Lanes<Element>& line, int32_t n, uint64_t step, uint32_t weight,
                bool rounded) {
  if (n <= 0) return;
  while (step > static_cast<uint64_t>(n)) {
    step >>= 1;
    weight = 65536;
  }
  const uint32_t e0 = line.Get(0), e1 = line.Get(n - 1);
  auto pass = [&](int64_t d, auto&& op) {
    for (int64_t j0 = 0; j0 < d; ++j0) {
      uint32_t before = e0;
      for (int64_t j = j0; j < n; j += d) {
        const uint32_t value = line.Get(j);
        const uint32_t after = j + d < n ? line.Get(j + d) : e1;
        line.Set(j, op(before, value, after));
        before = value;
      }
    }
  };
  const uint32_t w = weight / 4, c = 65536 - 2 * w;
  if (w != 0) {
    pass(static_cast<int64_t>(step),
         [w, c](uint32_t l, uint32_t v, uint32_t r) { return ((l + r) * w + v * c) >> 16; });
  }
  const uint32_t bias = rounded ? 2 : 0;
  for (uint64_t d = step / 2; d >= 1; d /= 2)
    pass(static_cast<int64_t>(d),
         [bias](uint32_t l, uint32_t v, uint32_t r) { return (l + 2 * v + r + bias) >> 2; });
}

Lanes<uint16_t> Values(uint16_t* v, ptrdiff_t stride) { return {v, stride, 0}; }
Lanes<uint32_t> Low(uint32_t* v, ptrdiff_t stride) { return {v, stride, 0}; }
Lanes<uint32_t> High(uint32_t* v, ptrdiff_t stride) { return {v, stride, 16}; }

}  // namespace

void BlurLine16(uint16_t* v, int32_t n, uint64_t step, uint32_t weight) {
  FilterLine(Values(v, 1), n, step, weight, true);
}
void BlurColumn16(uint16_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight) {
  FilterLine(Values(v, pitch), n, step, weight, false);
}
void BlurColumns16x4(uint16_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight) {
  for (int i = 0; i < 4; ++i) BlurColumn16(v + i, n, pitch, step, weight);
}
void BlurLineLow(uint32_t* v, int32_t n, uint64_t step, uint32_t weight) {
  FilterLine(Low(v, 1), n, step, weight, true);
}
void BlurColumnLow(uint32_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight) {
  FilterLine(Low(v, pitch), n, step, weight, false);
}
void BlurColumnsLow4(uint32_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight) {
  for (int i = 0; i < 4; ++i) BlurColumnLow(v + i, n, pitch, step, weight);
}
void BlurLineHigh(uint32_t* v, int32_t n, uint64_t step, uint32_t weight) {
  FilterLine(High(v, 1), n, step, weight, true);
}
void BlurColumnHigh(uint32_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight) {
  FilterLine(High(v, pitch), n, step, weight, false);
}
void BlurColumnsHigh4(uint32_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight) {
  for (int i = 0; i < 4; ++i) BlurColumnHigh(v + i, n, pitch, step, weight);
}
// The two halves never meet, so filtering them one after the other is filtering them together.
void BlurLinePair(uint32_t* v, int32_t n, uint64_t step, uint32_t weight) {
  BlurLineLow(v, n, step, weight);
  BlurLineHigh(v, n, step, weight);
}
void BlurColumnPair(uint32_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight) {
  BlurColumnLow(v, n, pitch, step, weight);
  BlurColumnHigh(v, n, pitch, step, weight);
}
void BlurColumnsPair4(uint32_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight) {
  for (int i = 0; i < 4; ++i) BlurColumnPair(v + i, n, pitch, step, weight);
}

// ---- Planes, bands and the operations ----

namespace {

void FilterBand(const BlurBandRecord& r, Layout layout) {
  CImNavBase* nav = r.nav;
  const BlurPasses passes = BlurPassesFromP(r.p);
  const int64_t limit = r.direction == 1 ? nav->GetHeight() : nav->GetWidth();
  const int32_t first = static_cast<int32_t>(std::min<int64_t>(r.first, limit));
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{first} + r.count, limit));
  if (r.direction == 1) {
    blur_kernels::FilterRows(nav->GetFirst(), nav->GetStride(), nav->GetWidth(), first, end, layout,
                             passes);
  } else {
    blur_kernels::FilterColumns(nav->GetFirst(), nav->GetStride(), nav->GetHeight(), first, end,
                                layout, passes);
  }
}

using BandJob = uint32_t (*)(void*, uint64_t);

BandJob JobFor(Layout layout) {
  switch (layout) {
    case Layout::k16:
      return &BlurBandJob16;
    case Layout::kLow:
      return &BlurBandJobLow;
    case Layout::kHigh:
      return &BlurBandJobHigh;
    case Layout::kPair:
      return &BlurBandJobPair;
  }
  return &BlurBandJob16;
}

// Fills the records of one phase over `lines` lines and runs them as one task group.
void RunPhase(gCArray<BlurBandRecord>& jobs, CImNavBase* nav, int32_t lines, float p,
              uint32_t direction, Layout layout) {
  const int32_t bands = jobs.Count();
  int32_t perBand = lines / (bands - 1) + 1;
  if (perBand < 5) perBand = 4;
  WorkerJob group;
  group.Init();
  int32_t start = 0;
  for (int32_t i = 0; i < bands && start < lines; ++i) {
    BlurBandRecord& r = jobs[i];
    r.nav = nav;
    r.first = static_cast<uint32_t>(start);
    r.count = std::min(perBand, lines - start);
    r.p = p;
    r.direction = direction;
    start += r.count;
    // A job the pool cannot take runs here.
    if (group.Queue(JobFor(layout), &r, 0) != 0) JobFor(layout)(&r, 0);
  }
  group.Wait();
  group.Destroy();
}

// The blur of one plane, in bands when the pool can share it. 0 only when the job list cannot
// be made, before any pixel has changed.
uint32_t BlurPlane(CImNavBase* nav, const BlurPasses& passes, Layout layout) {
  const int32_t width = nav->GetWidth(), height = nav->GetHeight();
  if (width <= 0 || height <= 0) return 1;
  const int32_t workers = WorkerJob::WorkerCount();
  const uint32_t bands = WorkerJob::BandCount();
  if (bands < 2 || width < 8 || height < 8 || width < 2 * workers || height < 2 * workers) {
    const BlurBandRecord rows{nav, 0, height, passes.p, 1};
    const BlurBandRecord columns{nav, 0, width, passes.p, 0};
    FilterBand(rows, layout);
    FilterBand(columns, layout);
    return 1;
  }
  // Each call has its own list, so blurs on different threads never share one.
  gCArray<BlurBandRecord> jobs;
  if (jobs.InsertAt(static_cast<int32_t>(bands) - 1, BlurBandRecord{}) != 0) return 0;
  RunPhase(jobs, nav, height, passes.p, 1, layout);
  RunPhase(jobs, nav, width, passes.p, 0, layout);
  return 1;
}

uint32_t Blur32(CImNav* nav, float radius, Layout layout) {
  if (std::isnan(radius)) return 0;
  BlurPasses passes;
  if (!BlurPassesForRadius(radius, &passes)) return 1;
  if (!nav || !nav->IsLocked()) return 0;
  return BlurPlane(nav, passes, layout);
}

}  // namespace

uint32_t BlurBandJob16(void* record, uint64_t) {
  FilterBand(*static_cast<BlurBandRecord*>(record), Layout::k16);
  return 0;
}
uint32_t BlurBandJobLow(void* record, uint64_t) {
  FilterBand(*static_cast<BlurBandRecord*>(record), Layout::kLow);
  return 0;
}
uint32_t BlurBandJobHigh(void* record, uint64_t) {
  FilterBand(*static_cast<BlurBandRecord*>(record), Layout::kHigh);
  return 0;
}
uint32_t BlurBandJobPair(void* record, uint64_t) {
  FilterBand(*static_cast<BlurBandRecord*>(record), Layout::kPair);
  return 0;
}

uint32_t BlurPixels16(CImNav16* nav, float radius) {
  if (!nav || !nav->IsLocked() || std::isnan(radius)) return 0;
  BlurPasses passes;
  if (!BlurPassesForRadius(radius, &passes)) return 1;
  return BlurPlane(nav, passes, Layout::k16);
}

uint32_t BlurPixels32(CImNav* nav, float radius, uint32_t half) {
  if (radius < 0.000001f) return 1;
  return Blur32(nav, radius, half == 0 ? Layout::kLow : Layout::kHigh);
}

uint32_t BlurPixels32Pair(CImNav* nav, float radius) {
  if (std::isnan(radius)) return 0;
  BlurPasses passes;
  if (!BlurPassesForRadius(radius, &passes)) return 1;
  // An unlocked navigator has no plane: nothing to do.
  if (!nav || !nav->IsLocked()) return 1;
  return BlurPlane(nav, passes, Layout::kPair);
}

uint32_t BlurImage16(CImageBase* image, float radius) {
  if (!image || !image->IsAllocated() || !image->GetPixels()) return 0;
  CImNav16 nav(image);
  if (!nav.IsLocked()) return 0;
  return BlurPixels16(&nav, radius);
}

uint32_t BlurImage32(CImageBase* image, float radius, uint32_t half) {
  CImNav nav(image);
  if (!nav.IsLocked()) return 0;
  return BlurPixels32(&nav, radius, half);
}
