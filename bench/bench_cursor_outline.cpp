// The outline cursor's drawing over a 1024 x 768 view image: a ring of radius 100, an ellipse
// ring 300 x 60 turned 30 degrees, the airbrush outline at tilt 0.5 and a 20-vertex polyline,
// each beside memcpy of its bounding box's pixels in the same run (goal: within 6x); beside the
// ring, the floors of its band pixels' light sums alone, of their whole pixel style from a list
// and of the style's arithmetic alone over batches laid out beforehand; the ring and the
// ellipse also through a kept band, repainted and drawn in a new place (the ring also with its
// centre off the rows). And the refresh of an unchanged record, which invalidates nothing
// (goal: under 1 us).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/cursor/CKV2CursorManager.h"
#include "app/cursor/CursorOutline.h"
#include "app/cursor/detail/OutlineKept.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/layers/render/SurfaceLighting.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/Crayon.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr int32_t kW = 1024, kH = 768;

struct View {
  View() : image(kW, kH), nav(&image) {
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        nav.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>((x * 7 + y * 3) & 0xFF) << 8 | 0x80u;
    (void)lights.InstallDefaultLights();
    paint.image = &nav;
    paint.area = IRect{0, 0, kW, kH};
    paint.renderer = &lights;
  }
  CImage image;
  CImNav nav;
  CKV3Renderer lights;
  OutlinePaint paint;
};

CursorOutlineRecord Record(int32_t tool, float r, float r2, float angle, float tilt) {
  CursorOutlineRecord record;
  record.pen = PenState{512.0f, 384.0f, 1.0f, tilt, 0.0f, 0u, 0.0f, 1.0f};
  record.toolId = tool;
  record.radius = r;
  record.radius2 = r2;
  record.angle = angle;
  return record;
}

// memcpy of the box's rows: the peer every drawing is measured against.
void CopyBox(const View& v, const IRect& box, std::vector<uint32_t>* out) {
  const int32_t w = box.right - box.left;
  out->resize(static_cast<size_t>(w) * static_cast<size_t>(box.bottom - box.top));
  for (int32_t y = box.top; y < box.bottom; ++y)
    std::memcpy(out->data() + static_cast<size_t>(y - box.top) * static_cast<size_t>(w),
                v.nav.Row(y) + box.left, static_cast<size_t>(w) * 4u);
}

IRect Around(FPoint c, float reach) {
  return IRect{std::max(0, static_cast<int32_t>(c.x - reach)),
               std::max(0, static_cast<int32_t>(c.y - reach)),
               std::min(kW, static_cast<int32_t>(c.x + reach) + 1),
               std::min(kH, static_cast<int32_t>(c.y + reach) + 1)};
}

class Nothing final : public OutlineInvalidator {
 public:
  void InvalidateRectF(const FRect&) override {}
};

void BM_Ring(benchmark::State& state) {
  View v;
  for (auto _ : state) DrawRing(v.paint, FPoint{512.0f, 384.0f}, 100.0f);
  benchmark::DoNotOptimize(v.nav.Row(384)[412]);
}
// A drawing through a kept band: the same outline each time, as each repaint of a still
// outline draws it (the clips of one update, the strokes' refreshes under it), or moved by a
// fraction of a pixel each time, which lights and keeps its band afresh.
void DrawKeptEachTime(benchmark::State& state, bool moving, void (*draw)(OutlinePaint&, float)) {
  View v;
  OutlineKept kept;
  v.paint.kept = &kept;
  float shift = 0.0f;
  for (auto _ : state) {
    if (moving) shift = shift >= 1.0f ? 0.0f : shift + 1.0f / 64.0f;
    ++v.paint.frame;  // each drawing a repaint of its own
    draw(v.paint, shift);
  }
  benchmark::DoNotOptimize(v.nav.Row(384)[412]);
}
void RingShifted(OutlinePaint& paint, float shift) {
  DrawRing(paint, FPoint{512.0f + shift, 384.0f}, 100.0f);
}
void BM_RingRepaint(benchmark::State& state) { DrawKeptEachTime(state, false, &RingShifted); }
void BM_RingNewPlace(benchmark::State& state) { DrawKeptEachTime(state, true, &RingShifted); }
// The same with the centre off the rows (a pen's position between pixels), where no row
// mirrors another.
void RingShiftedOffRow(OutlinePaint& paint, float shift) {
  DrawRing(paint, FPoint{512.0f + shift, 384.3f + shift * 0.25f}, 100.0f);
}
void BM_RingNewPlaceOffRow(benchmark::State& state) {
  DrawKeptEachTime(state, true, &RingShiftedOffRow);
}
// The rectangles a ring's invalidation gives, as the view's region holds them.
class Collect final : public OutlineInvalidator {
 public:
  void InvalidateRectF(const FRect& r) override {
    (void)region.AddRect(IRect{static_cast<int32_t>(std::floor(r.left)),
                               static_cast<int32_t>(std::floor(r.top)),
                               static_cast<int32_t>(std::floor(r.right)) + 1,
                               static_cast<int32_t>(std::floor(r.bottom)) + 1});
  }
  CRegion region;
};

// One update of a ring come to a new place: the view repaints each rectangle of the ring's
// invalidation, and the outline is drawn into each, alone or through the kept band.
void DrawMovedUpdates(benchmark::State& state, bool keep) {
  View v;
  OutlineKept kept;
  float shift = 0.0f;
  int64_t rects = 0;
  uint32_t frame = 0;
  for (auto _ : state) {
    shift = shift >= 1.0f ? 0.0f : shift + 1.0f / 64.0f;
    const FPoint c{512.0f + shift, 384.0f};
    ++frame;
    state.PauseTiming();
    Collect update;
    InvalidateRing(c, 100.0f, update);
    state.ResumeTiming();
    for (const IRect& r : update.region) {
      OutlinePaint paint = v.paint;
      paint.area = r;
      paint.kept = keep ? &kept : nullptr;
      paint.frame = frame;  // the clips of one update share its repaint
      DrawRing(paint, c, 100.0f);
      ++rects;
    }
  }
  benchmark::DoNotOptimize(v.nav.Row(384)[412]);
  state.counters["rects"] =
      benchmark::Counter(static_cast<double>(rects), benchmark::Counter::kAvgIterations);
}
void BM_RingMovedUpdate(benchmark::State& state) { DrawMovedUpdates(state, false); }
void BM_RingMovedUpdateKept(benchmark::State& state) { DrawMovedUpdates(state, true); }
void BM_RingBoxMemcpy(benchmark::State& state) {
  View v;
  std::vector<uint32_t> out;
  const IRect box = Around(FPoint{512.0f, 384.0f}, 102.25f);
  for (auto _ : state) CopyBox(v, box, &out);
  benchmark::DoNotOptimize(out.data());
}

// A drawing in a new place each time against its box's memcpy, timed in turns of eight of
// each within every iteration: this machine's speed shifts by a fifth and more within a run
// (its neighbours' loads), and turns this short see both at one speed, each warm in its own
// cache; their ratio is the counter `x_memcpy`.
void DrawAgainstCopy(benchmark::State& state, const std::vector<IRect>& boxes,
                     void (*draw)(OutlinePaint&, float)) {
  View v;
  OutlineKept kept;
  v.paint.kept = &kept;
  std::vector<uint32_t> out;
  float shift = 0.0f;
  double copying = 0.0, drawing = 0.0;
  using Clock = std::chrono::steady_clock;
  constexpr int kTurn = 8;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kTurn; ++i) {
      for (const IRect& box : boxes) CopyBox(v, box, &out);
      benchmark::ClobberMemory();
    }
    const Clock::time_point t1 = Clock::now();
    for (int i = 0; i < kTurn; ++i) {
      shift = shift >= 1.0f ? 0.0f : shift + 1.0f / 64.0f;
      ++v.paint.frame;
      draw(v.paint, shift);
      benchmark::ClobberMemory();
    }
    const Clock::time_point t2 = Clock::now();
    copying += std::chrono::duration<double>(t1 - t0).count();
    drawing += std::chrono::duration<double>(t2 - t1).count();
  }
  benchmark::DoNotOptimize(out.data());
  state.counters["x_memcpy"] = copying > 0.0 ? drawing / copying : 0.0;
}
void BM_RingNewPlaceAgainstMemcpy(benchmark::State& state) {
  DrawAgainstCopy(state, {Around(FPoint{512.0f, 384.0f}, 102.25f)}, &RingShifted);
}
void BM_RingNewPlaceOffRowAgainstMemcpy(benchmark::State& state) {
  DrawAgainstCopy(state, {Around(FPoint{512.0f, 384.0f}, 102.25f)}, &RingShiftedOffRow);
}

// The ring's band pixels: each one's place, signed distance from the rim and direction.
struct RingBandPixel {
  int32_t x, y;
  float d, ux, uy;
};
std::vector<RingBandPixel> RingBandPixels() {
  std::vector<RingBandPixel> band;
  const FPoint c{512.0f, 384.0f};
  for (int32_t y = 281; y <= 487; ++y)
    for (int32_t x = 409; x <= 615; ++x) {
      const float dx = static_cast<float>(x) - c.x, dy = static_cast<float>(y) - c.y;
      const float dist = std::sqrt(dx * dx + dy * dy);
      const float d = dist - 100.0f;
      if (RoundHalfAway((kOutlineHalfBand - std::fabs(d)) * 255.0f) <= 0 || !(dist > 0.0f))
        continue;
      band.push_back(RingBandPixel{x, y, d, dx / dist, dy / dist});
    }
  return band;
}

// The floor the ring's pixels cannot go under: only the lights' diffuse and specular sums
// the style prescribes for each of its band pixels, from normals worked out beforehand,
// without the geometry, the lit colours or the blend.
void BM_RingLightingFloor(benchmark::State& state) {
  View v;
  std::vector<FVector3> normals;
  for (const RingBandPixel& p : RingBandPixels()) {
    const float theta = p.d * 0.69813174f;
    normals.push_back(FVector3{std::sin(theta) * p.ux, std::sin(theta) * p.uy, -std::cos(theta)});
  }
  const int32_t n = static_cast<int32_t>(normals.size());
  const std::vector<uint32_t> words(normals.size(), 128u << 16);
  std::vector<int64_t> diffuse(normals.size()), spec(normals.size());
  for (auto _ : state) {
    LightSums(v.lights, normals.data(), words.data(), n, diffuse.data(), spec.data());
    benchmark::DoNotOptimize(diffuse.data());
    benchmark::DoNotOptimize(spec.data());
  }
  state.counters["pixels"] = static_cast<double>(n);
}

// The ring's band pixels styled from a list made beforehand: their groove normals, light sums,
// lit colours and coverage blend, without finding the band. What the pixel style alone costs.
void BM_RingStyleFloor(benchmark::State& state) {
  View v;
  const std::vector<RingBandPixel> band = RingBandPixels();
  for (auto _ : state) {
    for (const RingBandPixel& p : band)
      QueueOutlinePixel(v.paint, p.x, p.y, p.d, FPoint{p.ux, p.uy});
    FlushOutlinePixels(v.paint);
  }
  benchmark::DoNotOptimize(v.nav.Row(384)[412]);
  state.counters["pixels"] = static_cast<double>(band.size());
}

// The prescribed style arithmetic alone over the ring's band pixels: each batch already laid
// out as the drawing queues it (places, coverage, distance and direction), the rows above the
// centre with their mirrors below as pairs, whose shared terms the style works out once (as the
// drawing pairs them), the centre row alone; then lit and written. Without finding the band or
// queueing its pixels.
void BM_RingStyleArithmeticFloor(benchmark::State& state) {
  View v;
  const std::vector<RingBandPixel> band = RingBandPixels();
  constexpr int32_t kMirrorSum = 768;  // twice the centre row
  std::vector<OutlinePaint> batches;
  OutlinePaint pairs = v.paint, singles = v.paint;
  pairs.pairCount = singles.pendingCount = 0;
  int32_t n = 0;
  for (const RingBandPixel& p : band) {
    const int32_t coverage =
        std::min(RoundHalfAway((kOutlineHalfBand - std::fabs(p.d)) * 255.0f), 255);
    if (2 * p.y > kMirrorSum) continue;  // laid with its mirror
    if (2 * p.y < kMirrorSum) {
      const int32_t j = pairs.pairCount++;
      pairs.pairX[j] = p.x;
      pairs.pairY[j] = p.y;
      pairs.pairMirror[j] = kMirrorSum - p.y;
      pairs.pairCoverage[j] = coverage;
      pairs.pairD[j] = p.d;
      pairs.pairUx[j] = p.ux;
      pairs.pairUy[j] = p.uy;
      n += 2;
      if (pairs.pairCount == OutlinePaint::kBatch) {
        batches.push_back(pairs);
        pairs.pairCount = 0;
      }
      continue;
    }
    const int32_t j = singles.pendingCount++;
    singles.pendingX[j] = p.x;
    singles.pendingY[j] = p.y;
    singles.pendingCoverage[j] = coverage;
    singles.pendingD[j] = p.d;
    singles.pendingUx[j] = p.ux;
    singles.pendingUy[j] = p.uy;
    ++n;
    if (singles.pendingCount == OutlinePaint::kBatch) {
      batches.push_back(singles);
      singles.pendingCount = 0;
    }
  }
  if (pairs.pairCount > 0) batches.push_back(pairs);
  if (singles.pendingCount > 0) batches.push_back(singles);
  std::vector<int32_t> pairCounts, pixelCounts;
  for (const OutlinePaint& b : batches) {
    pairCounts.push_back(b.pairCount);
    pixelCounts.push_back(b.pendingCount);
  }
  for (auto _ : state) {
    for (size_t i = 0; i < batches.size(); ++i) {
      batches[i].pairCount = pairCounts[i];
      batches[i].pendingCount = pixelCounts[i];
      FlushOutlinePairs(batches[i]);
      FlushOutlinePixels(batches[i]);
    }
  }
  benchmark::DoNotOptimize(v.nav.Row(384)[412]);
  state.counters["pixels"] = static_cast<double>(n);
}

void BM_EllipseRing(benchmark::State& state) {
  View v;
  // 300 x 60: semi-axes 150 and 30 after the 0.9 of the drawing.
  const CursorOutlineRecord r =
      Record(kToolOilPaint, 150.0f / 0.9f, 30.0f / 0.9f, 0.5235988f, 1.0f);
  for (auto _ : state) DrawEllipseRing(v.paint, r, true);
  benchmark::DoNotOptimize(v.nav.Row(384)[362]);
}
void EllipseShifted(OutlinePaint& paint, float shift) {
  CursorOutlineRecord r = Record(kToolOilPaint, 150.0f / 0.9f, 30.0f / 0.9f, 0.5235988f, 1.0f);
  r.pen.x += shift;
  DrawEllipseRing(paint, r, true);
}
void BM_EllipseRingRepaint(benchmark::State& state) {
  DrawKeptEachTime(state, false, &EllipseShifted);
}
void BM_EllipseRingNewPlace(benchmark::State& state) {
  DrawKeptEachTime(state, true, &EllipseShifted);
}
void BM_EllipseRingNewPlaceAgainstMemcpy(benchmark::State& state) {
  DrawAgainstCopy(state, {Around(FPoint{512.0f, 384.0f}, 152.25f)}, &EllipseShifted);
}
void BM_EllipseRingBoxMemcpy(benchmark::State& state) {
  View v;
  std::vector<uint32_t> out;
  const IRect box = Around(FPoint{512.0f, 384.0f}, 152.25f);
  for (auto _ : state) CopyBox(v, box, &out);
  benchmark::DoNotOptimize(out.data());
}

void BM_Airbrush(benchmark::State& state) {
  View v;
  const CursorOutlineRecord r = Record(kToolAirBrush, 80.0f, 80.0f, 0.7f, 0.5f);
  FPoint shape[4];
  Nothing none;
  InvalidateAirbrushOutline(r, shape, none);
  for (auto _ : state) DrawAirbrushOutline(v.paint, r, shape);
  benchmark::DoNotOptimize(v.nav.Row(384)[512]);
}
CursorOutlineRecord AirbrushRecord() { return Record(kToolAirBrush, 80.0f, 80.0f, 0.7f, 0.5f); }
IRect AirbrushBox(const FPoint (&shape)[4]) {
  float l = shape[0].x, t = shape[0].y, rr = l, b = t;
  for (const FPoint& p : shape) {
    l = std::min(l, p.x);
    t = std::min(t, p.y);
    rr = std::max(rr, p.x);
    b = std::max(b, p.y);
  }
  return IRect{std::max(0, static_cast<int32_t>(l)), std::max(0, static_cast<int32_t>(t)),
               std::min(kW, static_cast<int32_t>(rr) + 1),
               std::min(kH, static_cast<int32_t>(b) + 1)};
}
void BM_AirbrushBoxMemcpy(benchmark::State& state) {
  View v;
  const CursorOutlineRecord r = AirbrushRecord();
  FPoint shape[4];
  Nothing none;
  InvalidateAirbrushOutline(r, shape, none);
  const IRect box = AirbrushBox(shape);
  std::vector<uint32_t> out;
  for (auto _ : state) CopyBox(v, box, &out);
  benchmark::DoNotOptimize(out.data());
}
// The airbrush outline's record and shape, worked out once.
struct AirbrushCase {
  CursorOutlineRecord record;
  FPoint shape[4];
};
const AirbrushCase& Airbrush() {
  static const AirbrushCase made = [] {
    AirbrushCase c{AirbrushRecord(), {}};
    Nothing none;
    InvalidateAirbrushOutline(c.record, c.shape, none);
    return c;
  }();
  return made;
}
// The airbrush outline has no kept band: each drawing is a new place's.
void AirbrushDrawn(OutlinePaint& paint, float) {
  DrawAirbrushOutline(paint, Airbrush().record, Airbrush().shape);
}
void BM_AirbrushAgainstMemcpy(benchmark::State& state) {
  DrawAgainstCopy(state, {AirbrushBox(Airbrush().shape)}, &AirbrushDrawn);
}

std::vector<FPoint> Polyline() {
  std::vector<FPoint> points;
  for (int i = 0; i < 20; ++i) {
    const float a = static_cast<float>(i) * 0.6f;
    points.push_back(FPoint{512.0f + 300.0f * std::cos(a), 384.0f + 250.0f * std::sin(a * 1.3f)});
  }
  return points;
}
void BM_Polyline(benchmark::State& state) {
  View v;
  const std::vector<FPoint> points = Polyline();
  for (auto _ : state)
    for (size_t i = 0; i + 1 < points.size(); ++i)
      DrawThickSegment(v.paint, points[i], points[i + 1]);
  benchmark::DoNotOptimize(v.nav.Row(384)[512]);
}
// Each segment's own box, as the drawing visits them.
std::vector<IRect> PolylineBoxes() {
  const std::vector<FPoint> points = Polyline();
  std::vector<IRect> boxes;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const FPoint p = points[i], q = points[i + 1];
    boxes.push_back(IRect{std::max(0, static_cast<int32_t>(std::min(p.x, q.x) - 2.25f)),
                          std::max(0, static_cast<int32_t>(std::min(p.y, q.y) - 2.25f)),
                          std::min(kW, static_cast<int32_t>(std::max(p.x, q.x) + 3.25f)),
                          std::min(kH, static_cast<int32_t>(std::max(p.y, q.y) + 3.25f))});
  }
  return boxes;
}
void BM_PolylineBoxMemcpy(benchmark::State& state) {
  View v;
  const std::vector<IRect> boxes = PolylineBoxes();
  std::vector<uint32_t> out;
  for (auto _ : state)
    for (const IRect& box : boxes) CopyBox(v, box, &out);
  benchmark::DoNotOptimize(out.data());
}
void PolylineDrawn(OutlinePaint& paint, float) {
  static const std::vector<FPoint> points = Polyline();
  for (size_t i = 0; i + 1 < points.size(); ++i) DrawThickSegment(paint, points[i], points[i + 1]);
}
void BM_PolylineAgainstMemcpy(benchmark::State& state) {
  DrawAgainstCopy(state, PolylineBoxes(), &PolylineDrawn);
}

// The refresh of a still pointer: the record worked out twice and compared, nothing invalidated.
void BM_RefreshUnchanged(benchmark::State& state) {
  CCanvas canvas;
  (void)canvas.Init();
  CProjectInfo painting;
  painting.width = 800;
  painting.height = 600;
  (void)canvas.SetUp(&painting);
  CWidget view;
  (void)view.SetSize(kW, kH, 0);
  (void)canvas.AttachView(&view);
  (void)RegisterTool(kToolCrayon, &CCrayonNew::Make);
  CToolBase* tool = nullptr;
  if (MakeTool(kToolCrayon, &tool) != kStatusOk || tool == nullptr) {
    state.SkipWithError("no crayon");
    return;
  }
  tool->SetSize(0.5f);
  canvas.SetCurrentTool(tool);
  CKV2CursorManager cursors(&canvas);
  PenState sample{300.0f, 200.0f, 1.0f, 1.0f, 0.0f, 0u, 0.0f, 1.0f};
  if (cursors.RefreshOutline(&sample, 0) != 0) {
    state.SkipWithError("no outline");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(cursors.RefreshOutline(&sample, 0));
  canvas.SetCurrentTool(nullptr);
  delete tool;
}

}  // namespace

BENCHMARK(BM_Ring);
BENCHMARK(BM_RingRepaint);
BENCHMARK(BM_RingNewPlace);
BENCHMARK(BM_RingNewPlaceOffRow);
BENCHMARK(BM_RingMovedUpdate);
BENCHMARK(BM_RingMovedUpdateKept);
BENCHMARK(BM_RingBoxMemcpy);
BENCHMARK(BM_RingNewPlaceAgainstMemcpy);
BENCHMARK(BM_RingNewPlaceOffRowAgainstMemcpy);
BENCHMARK(BM_RingLightingFloor);
BENCHMARK(BM_RingStyleFloor);
BENCHMARK(BM_RingStyleArithmeticFloor);
BENCHMARK(BM_EllipseRing);
BENCHMARK(BM_EllipseRingRepaint);
BENCHMARK(BM_EllipseRingNewPlace);
BENCHMARK(BM_EllipseRingBoxMemcpy);
BENCHMARK(BM_EllipseRingNewPlaceAgainstMemcpy);
BENCHMARK(BM_Airbrush);
BENCHMARK(BM_AirbrushBoxMemcpy);
BENCHMARK(BM_AirbrushAgainstMemcpy);
BENCHMARK(BM_Polyline);
BENCHMARK(BM_PolylineBoxMemcpy);
BENCHMARK(BM_PolylineAgainstMemcpy);
BENCHMARK(BM_RefreshUnchanged);
