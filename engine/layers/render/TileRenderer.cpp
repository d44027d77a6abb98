// The tile renderer's bookkeeping: the target sized to the canvas, the rows split into bands on
// the worker pool, and the glow of metallic sparkles bloomed over the result.
#include <algorithm>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/BandRowShare.h"
#include "engine/layers/detail/ChannelSpill.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// One band's job, and where its status goes.
struct BandJob {
  CKV3Renderer* renderer = nullptr;
  CKV3Renderer::BandScratch* scratch = nullptr;
  CCanvas* canvas = nullptr;
  CImNav* display = nullptr;
  uint32_t whole = 0;
  int32_t firstRow = 0, lastRow = 0;
  int32_t paperFlag = 0, layerLimit = -1;
  uint32_t* sampleOut = nullptr;
  int32_t includeBelow = 0;
  BandRowShare* share = nullptr;
  gCStatus status = kStatusOk;
};

uint32_t RenderBandJob(void* object, uint64_t) {
  auto* job = static_cast<BandJob*>(object);
  job->status = job->renderer->RenderBand(*job->scratch, job->canvas, job->display, job->firstRow,
                                          job->lastRow, job->whole, job->paperFlag, job->layerLimit,
                                          job->sampleOut, job->includeBelow, job->share);
  return job->status;
}

uint32_t GlowBandJob(void* object, uint64_t) {
  auto* job = static_cast<BandJob*>(object);
  job->status =
      job->renderer->ApplyGlow(job->canvas, job->display, job->firstRow, job->lastRow, job->whole);
  return job->status;
}

int32_t SplitBands(int32_t first, int32_t last, int32_t bands, int32_t minimum, BandJob* jobs) {
  IPoint rows[WorkerJob::kMaxBands];
  const int32_t n = CKV3Renderer::SplitBandRows(first, last, bands, minimum, rows);
  for (int32_t i = 0; i < n; ++i) {
    jobs[i].firstRow = rows[i].x;
    jobs[i].lastRow = rows[i].y;
  }
  return n;
}

// Runs the jobs on a task group; a job the pool refuses runs here. The first failure.
gCStatus RunJobs(BandJob* jobs, int32_t n, uint32_t (*fn)(void*, uint64_t)) {
  if (n <= 0) return kStatusOk;
  WorkerJob group;
  group.Init();
  // The first band runs here rather than queued: this thread is awake already, and is still
  // awake when the others finish, so neither its start nor the join waits for a wake-up.
  void* objects[WorkerJob::kMaxBands];
  for (int32_t i = 1; i < n; ++i) objects[i - 1] = &jobs[i];
  const auto queued =
      static_cast<int32_t>(group.QueueAll(fn, objects, static_cast<uint32_t>(n - 1)));
  (void)fn(&jobs[0], 0);  // status kept in job
  for (int32_t i = queued + 1; i < n; ++i) (void)fn(&jobs[i], 0);
  group.Wait();
  group.Destroy();
  for (int32_t i = 0; i < n; ++i)
    if (jobs[i].status != kStatusOk) return jobs[i].status;
  return kStatusOk;
}

// Whether red, green and blue are 0 in all n pixels.
bool AllBlack(const uint32_t* pixels, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  __m128i any = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4)
    any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i)));
  const __m128i rgb = _mm_and_si128(any, _mm_set1_epi32(0x00FFFFFF));
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(rgb, _mm_setzero_si128())) != 0xFFFF) return false;
#endif
  for (; i < n; ++i)
    if ((pixels[i] & 0x00FFFFFFu) != 0) return false;
  return true;
}

inline uint32_t Rgb3(uint32_t p) { return ((p >> 16) & 255u) + ((p >> 8) & 255u) + (p & 255u); }

inline uint32_t Smoothed(uint32_t l, uint32_t c, uint32_t r) {
  uint32_t out = kOpaqueBlack;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t v =
        (((l >> shift) & 255u) + 2 * ((c >> shift) & 255u) + ((r >> shift) & 255u)) / 4;
    out |= v << shift;
  }
  return out;
}

}  // namespace

void CKV3Renderer::WidenByMargin(const IRect& margin, int32_t y, int32_t& x0, int32_t& x1) {
  if (y < margin.top || y >= margin.bottom || margin.left >= margin.right) return;
  if (x0 > x1) {
    x0 = margin.left;
    x1 = margin.right - 1;
    return;
  }
  x0 = std::min(x0, margin.left);
  x1 = std::max(x1, margin.right - 1);
}

int32_t CKV3Renderer::SplitBandRows(int32_t first, int32_t last, int32_t bands, int32_t minimum,
                                    IPoint* out) {
  if (bands < 2 || last < first) return 0;
  // Even, so that only the first band can need its extra row: `bands` bands cover the rows.
  int32_t per = std::max((last - first + bands) / bands, minimum);
  per += per % 2;
  int32_t n = 0;
  for (int32_t start = first; n < bands && start <= last; ++n) {
    int32_t end = std::min(start + per - 1, last);
    if (end < last && (end + 1) % 2 != 0) ++end;
    out[n] = {start, end};
    start = end + 1;
  }
  return n;
}

uint32_t CKV3Renderer::SmoothRow(CImNav& target, const CImNav& source, uint32_t darkSkip) {
  const int32_t w = std::min(target.GetWidth(), source.GetWidth());
  const int32_t h = std::min(target.GetHeight(), source.GetHeight());
  if (!target.IsLocked() || !source.IsLocked() || w <= 0 || h <= 0) return 0;
  bool any = false;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* in = source.Row(y);
    uint32_t* out = target.Row(y);
    // Where nothing sparkled the glow row is all black: every pixel has dark neighbours.
    if (darkSkip && AllBlack(in, w)) {
      std::fill(out, out + w, kOpaqueBlack);
      continue;
    }
    uint32_t left = in[0];
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = in[x];
      const uint32_t right = x + 1 < w ? in[x + 1] : c;
      if (darkSkip && Rgb3(left) < 192 && Rgb3(right) < 192) {
        out[x] = kOpaqueBlack;
      } else {
        out[x] = Smoothed(left, c, right);
        any = true;
      }
      left = c;
    }
  }
  if (darkSkip && !any) return 0;
  for (int32_t x = 0; x < w; ++x) {
    uint32_t above = target.Row(0)[x];
    for (int32_t y = 0; y < h; ++y) {
      uint32_t* p = target.Row(y) + x;
      const uint32_t c = *p;
      const uint32_t below = y + 1 < h ? target.Row(y + 1)[x] : c;
      *p = darkSkip && Rgb3(above) < 192 && Rgb3(below) < 192 ? kOpaqueBlack
                                                              : Smoothed(above, c, below);
      above = c;
    }
  }
  return 1;
}

gCStatus CKV3Renderer::ApplyGlow(CCanvas* canvas, CImNav* displayNav, int32_t firstRow,
                                 int32_t lastRow, uint32_t wholeImage) {
  CImNav smooth(canvas->GetHalfImageB());
  if (!smooth.IsLocked() || !displayNav || !displayNav->IsLocked()) return kStatusNoMemory;
  const int32_t width = canvas->GetWidth();
  const CanvasDirtyRows& dirty = canvas->GetDirtyRows();
  const int32_t sw = smooth.GetWidth(), sh = smooth.GetHeight();
  lastRow = std::min(lastRow, std::min(canvas->GetHeight(), displayNav->GetHeight()) - 1);
  for (int32_t y = std::max(firstRow, 0); y <= lastRow; ++y) {
    int32_t x0 = 0, x1 = std::min(width, displayNav->GetWidth()) - 1;
    if (!wholeImage) {
      if (dirty.rowMinimum.GetSize() <= static_cast<uint64_t>(y)) continue;
      int32_t from = dirty.rowMinimum.GetData()[y], to = dirty.rowMaximum.GetData()[y];
      WidenByGlowMargin(y, from, to);
      x0 = std::max(x0, from);
      x1 = std::min(x1, to);
    }
    const int32_t sy0 = y / 2, sy1 = (y & 1) ? y / 2 + 1 : y / 2;
    if (sy1 >= sh) continue;
    const uint32_t* r0 = smooth.Row(sy0);
    const uint32_t* r1 = smooth.Row(sy1);
    uint32_t* row = displayNav->Row(y);
    for (int32_t x = x0; x <= x1; ++x) {
      const uint32_t p = row[x];
      if ((p & 0x00FFFFFFu) == 0x00FFFFFFu) continue;
      const int32_t sx0 = x / 2, sx1 = (x & 1) ? x / 2 + 1 : x / 2;
      if (sx1 >= sw) continue;
      const uint32_t n = (sx0 != sx1 ? 2u : 1u) * (sy0 != sy1 ? 2u : 1u);
      int64_t ch[3];
      for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        uint32_t sum = ((r0[sx0] >> shift) & 255u);
        if (sx1 != sx0) sum += (r0[sx1] >> shift) & 255u;
        if (sy1 != sy0) {
          sum += (r1[sx0] >> shift) & 255u;
          if (sx1 != sx0) sum += (r1[sx1] >> shift) & 255u;
        }
        const int64_t g = std::min<int64_t>((sum / n) * 2200 / 256, 270);
        ch[k] = ((p >> shift) & 255u) + std::max<int64_t>(g - 15, 0);
      }
      SpillChannels(ch[0], ch[1], ch[2], 255);
      row[x] = (p & 0xFF000000u) | static_cast<uint32_t>(ch[0]) << 16 |
               static_cast<uint32_t>(ch[1]) << 8 | static_cast<uint32_t>(ch[2]);
    }
  }
  return kStatusOk;
}

gCStatus CKV3Renderer::RenderTiles(CImage* image, CCanvas* canvas, uint32_t wholeImage,
                                   int32_t paperFlag, int32_t layerLimit, uint32_t* sampleOut,
                                   int32_t includeBelow) {
  if (renderHold_) return kStatusOk;
  if (!image || !canvas) return kStatusBadParameter;
  live_.DropBackground();
  const int32_t width = canvas->GetWidth(), height = canvas->GetHeight();
  gCStatus status = kStatusOk;
  if (image->GetWidth() != width || image->GetHeight() != height) {
    if ((status = image->Resize(width, height)) != kStatusOk) return status;
  }
  if (width <= 0 || height <= 0) return kStatusOk;
  const auto bands = static_cast<int32_t>(WorkerJob::BandCount());
  CImNav display(image);
  if (!display.IsLocked()) return kStatusNoMemory;
  const CanvasDirtyRows& dirty = canvas->GetDirtyRows();
  int32_t first = 0, last = height - 1;
  if (!wholeImage) {
    first = std::max(dirty.firstRow, 0);
    last = std::min(dirty.lastRow, height - 1);
  }
  if (last < first) return kStatusOk;

  // The glow rectangle, at half resolution, cleared to black for the lighting to sparkle into.
  IRect glowRect, cleared;
  bool glow = false;
  if (lighting_) {
    glowRect = wholeImage ? IRect{-3, -3, width / 2 + 4, height / 2 + 4}
                          : IRect{dirty.firstColumn / 2 - 3, first / 2 - 3,
                                  dirty.lastColumn / 2 + 4, last / 2 + 4};
    CImNav half(canvas->GetHalfImageA(), &glowRect);
    if (half.IsLocked() && half.GetWidth() > 0 && half.GetHeight() > 0) {
      glow = true;
      // The cleared half pixels, clipped to the image, at full resolution: every one of their
      // pixels is lit again, so the glow image holds what a whole render would put there.
      cleared = half.GetRect();
      if (!wholeImage) {
        glowMargin_ = {std::max(cleared.left * 2, 0), std::max(cleared.top * 2, 0),
                       std::min(cleared.right * 2, width), std::min(cleared.bottom * 2, height)};
        first = std::min(first, glowMargin_.top);
        last = std::max(last, glowMargin_.bottom - 1);
      }
    }
  }
  struct ClearMargin {
    IRect& margin;
    IRect& glowClear;
    ~ClearMargin() { margin = glowClear = IRect{}; }
  } clearMargin{glowMargin_, glowClear_};

  // Layers are paged in here, on this thread: a band paging a layer in or out would do it
  // under the others' navigators.
  CLayerManager& layers = canvas->GetLayerManager();
  CLayer* scratchLayer = layers.GetScratchLayer();
  bool pagedScratch = false;
  if (scratchLayer && !scratchLayer->IsResident()) {
    if ((status = scratchLayer->PageIn()) != kStatusOk) return status;
    pagedScratch = true;
  }
  for (int32_t i = 0; i < layers.GetLayerCount(); ++i) {
    CLayerBase* layer = layers.GetLayer(i);
    if (!layer || !IsPaintTypeLayer(layer->GetType())) continue;
    const bool drawn =
        (layer->effectiveVisible && layer->effectiveOpacity != 0.0f) || (i == layerLimit);
    if (drawn && !layer->IsResident() && (status = layer->PageIn()) != kStatusOk) break;
  }

  BandJob jobs[WorkerJob::kMaxBands];
  for (BandJob& job : jobs) {
    job.renderer = this;
    job.canvas = canvas;
    job.display = &display;
    job.whole = wholeImage;
    job.paperFlag = paperFlag;
    job.layerLimit = layerLimit;
    job.sampleOut = sampleOut;
    job.includeBelow = includeBelow;
  }
  const bool oneBand = bands < 2 || last - first < 8;
  int32_t n = 0;
  if (!oneBand) n = SplitBands(first, last, bands, 8, jobs);
  if (glow) {
    // Bands starting on even rows own whole glow rows, and each clears its own; the rows
    // above and below them are cleared here. Otherwise all of it is cleared here.
    bool even = true;
    for (int32_t i = 0; i < n; ++i) even = even && jobs[i].firstRow % 2 == 0;
    CImNav half(canvas->GetHalfImageA(), &cleared);
    const int32_t top = even ? (first + 1) / 2 : cleared.bottom;
    const int32_t bottom = even ? last / 2 + 1 : cleared.bottom;
    for (int32_t r = cleared.top; r < cleared.bottom && half.IsLocked(); ++r)
      if (r < top || r >= bottom)
        std::fill(half.Row(r - cleared.top), half.Row(r - cleared.top) + half.GetWidth(),
                  kOpaqueBlack);
    if (even && half.IsLocked()) glowClear_ = cleared;
  }
  if (status == kStatusOk) {
    if (oneBand) {
      if ((status = GrowScratch(1)) == kStatusOk) {
        scratch_[0]->bandIndex = 0;
        status = RenderBand(*scratch_[0], canvas, &display, first, last, wholeImage, paperFlag,
                            layerLimit, sampleOut, includeBelow);
      }
    } else if ((status = GrowScratch(bands)) == kStatusOk) {
      // The sample is written row after row: with one, each band keeps to its own rows.
      BandRowShare share;
      IPoint rows[WorkerJob::kMaxBands];
      for (int32_t i = 0; i < n; ++i) {
        scratch_[i]->bandIndex = static_cast<uint32_t>(i);
        jobs[i].scratch = scratch_[i];
        jobs[i].share = sampleOut ? nullptr : &share;
        rows[i] = {jobs[i].firstRow, jobs[i].lastRow};
      }
      share.Set(rows, n);
      status = RunJobs(jobs, n, RenderBandJob);
    }
  }
  if (pagedScratch) {
    // Still in memory is only larger, never wrong.
    (void)scratchLayer->PageOut();
  }
  if (status != kStatusOk || !glow) return status;

  // The glow: sparkles smoothed into half image B, then bloomed over the rows.
  // Smoothed over four half pixels more: the two passes reach two half pixels, and the bloom
  // reads one beyond the cleared part; so all that is read is smoothed with real neighbours.
  const IRect smoothRect{glowRect.left - 4, glowRect.top - 4, glowRect.right + 4,
                         glowRect.bottom + 4};
  CImNav a(canvas->GetHalfImageA(), &smoothRect);
  CImNav b(canvas->GetHalfImageB(), &smoothRect);
  if (!a.IsLocked() || !b.IsLocked()) return kStatusNoMemory;
  // Where no band sparkled and the smoothing reads only cleared pixels, all it reads is black.
  bool sparkled = false;
  for (int32_t i = 0; i < std::max(n, 1); ++i) sparkled = sparkled || scratch_[i]->sparkled;
  if (!sparkled && a.GetRect() == cleared) return kStatusOk;
  if (SmoothRow(b, a, 1) == 0) return kStatusOk;
  (void)SmoothRow(b, b, 0);  // in place without the dark test: never 0
  if (bands < 2 || last - first < bands)
    return ApplyGlow(canvas, &display, first, last, wholeImage);
  const int32_t glowBands = SplitBands(first, last, bands, 4, jobs);
  return RunJobs(jobs, glowBands, GlowBandJob);
}
