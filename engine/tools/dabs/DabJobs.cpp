#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMath.h"
#include "engine/tools/dabs/GrainMemo.h"
#include "engine/tools/dabs/GrainSampler.h"
#include "engine/tools/detail/GrainProbe.h"
#include "engine/tools/detail/SweptQuad.h"
#include "framework/core/Geometry.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/RealToInt.h"

namespace {

constexpr int32_t kUnmeasured = kGrainUnmeasured;
// Below these many cells a quad is laid in one walk and a grain probe's bands run one after
// another on the calling thread: waking the pool's threads and waiting for the last of them
// costs more than the work, the more so on a busy machine. A probed cell costs a few times
// less than a painted one. Where the rows run never shows in a cell.
constexpr int64_t kPooledQuadCells = 4096;
constexpr int64_t kPooledProbeCells = 16384;
constexpr float kDabJobsPi = 3.14159265358979f;

IRect MapSize(const StrokeTarget* target) {
  if (!target || !target->cells || !target->cells->GetMap()) return {0, 0, 0, 0};
  return target->cells->GetMap()->GetBounds();
}

// Rows a band takes when `rows` are split into `bands`: never fewer than 4.
int32_t RowsPerBand(int32_t rows, int32_t bands) {
  const int32_t per = rows / (bands - 1) + 1;
  return per < 4 ? 4 : per;
}

// The mask weight of a pixel: 0 blocks painting, 255 leaves it free, between is partial.
inline uint32_t MaskWeight(uint16_t pixel) {
  const uint32_t m = static_cast<uint16_t>(~pixel);
  return (m >> 8) * (m & 255u) / 255u;
}

// A band of a pass handed to the pool: the pool calls with an object alone.
struct PooledBand {
  WorkerJob::ObjectFunction run;
  void* tool;
  uint64_t band;
};

uint32_t RunPooledBand(void* object, uint64_t) {
  const PooledBand* b = static_cast<const PooledBand*>(object);
  return b->run(b->tool, b->band);
}

// Runs bands 0 .. count - 1 (at most kMaxBands) and returns when all are done. Bands 1 on go to
// the pool as one batch, so sleeping threads are woken together, while band 0 runs here: the
// caller would otherwise sit idle in the wait. A band the pool refuses runs here.
void RunBandsOnPool(WorkerJob::ObjectFunction band, void* tool, int32_t count) {
  PooledBand bands[WorkerJob::kMaxBands];
  void* objects[WorkerJob::kMaxBands];
  const int32_t handed = count - 1;
  for (int32_t k = 0; k < handed; ++k) {
    bands[k] = {band, tool, static_cast<uint64_t>(k + 1)};
    objects[k] = &bands[k];
  }
  WorkerJob jobs;
  jobs.Init();
  const auto queued =
      static_cast<int32_t>(jobs.QueueAll(&RunPooledBand, objects, static_cast<uint32_t>(handed)));
  (void)band(tool, 0);
  for (int32_t k = queued; k < handed; ++k) (void)RunPooledBand(&bands[k], 0);
  jobs.Wait();
  jobs.Destroy();
}

// A square root is exact on every build, where the library's hypot may not be.
float Distance(const FPoint& a, const FPoint& b) {
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

GrainMemo* CToolBase::GrainMemoFor(const GrainSampler& grain, int64_t rows, double columns) {
  // A larger walk would refill its first blocks with its last every time.
  if (rows > GrainMemo::kMaxRows || !(columns <= GrainMemo::kMaxColumns)) return nullptr;
  if (!grainMemo_) {
    grainMemo_.reset(new (std::nothrow) GrainMemo);
    if (!grainMemo_) return nullptr;
  }
  return grainMemo_->Bind(grain, strokeCount_) ? grainMemo_.get() : nullptr;
}

void CToolBase::ProbeGrainRange(StrokeTarget* target, const IRect& head, float diameter,
                                int32_t firstRow, int32_t rowCount, int32_t shift) {
  // One band: the head's rows from firstRow on.
  const IRect rows{head.left, head.top + firstRow, head.right, head.top + firstRow + rowCount};
  ProbeGrainBands(target, rows, diameter, rowCount, 1, shift);
}

void CToolBase::ProbeGrainBands(StrokeTarget* target, const IRect& head, float diameter,
                                int32_t per, int32_t count, int32_t shift, bool ownThread) {
  if (!target) return;
  const IRect bounds = MapSize(target);
  GrainSampler grain;
  if (!grain.Init(*target, canvas_ ? canvas_->GetWidth() : bounds.right,
                  canvas_ ? canvas_->GetHeight() : bounds.bottom, shift))
    return;
  const GrainDisc disc{currentState_.head.pen.x, currentState_.head.pen.y, diameter};
  // Each band starts from nothing, as on the pool; only the merge is shared.
  GrainMemo* memo = ownThread ? GrainMemoFor(grain, int64_t{head.bottom} - head.top,
                                             static_cast<double>(head.right) - head.left)
                              : nullptr;
  const GrainExtremes all =
      ProbeGrainBandRows(grain, head, disc, per, count, GrainWalk::kChosen, memo);
  std::lock_guard<std::mutex> lock(toolLock_);
  int32_t* range = currentState_.grainRange;
  if (all.highest > range[1]) range[1] = static_cast<int32_t>(all.highest);
  if (all.lowest < range[0]) range[0] = static_cast<int32_t>(all.lowest);
}

uint32_t CToolBase::RunGrainProbeJob(void* tool, uint64_t job) {
  CToolBase* self = static_cast<CToolBase*>(tool);
  const GrainProbeJob& j = self->probeJobs_[static_cast<int32_t>(job)];
  self->ProbeGrainRange(j.target, j.head, j.diameter, j.firstRow, j.rowCount, j.shift);
  return 0;
}

uint32_t CToolBase::RunSegmentJob(void* tool, uint64_t job) {
  CToolBase* self = static_cast<CToolBase*>(tool);
  int32_t first = -1, last = -1;
  self->RasteriseRows(self->segmentJobs_[static_cast<int32_t>(job)], &first, &last);
  if (first < 0) return 0;
  std::lock_guard<std::mutex> lock(self->toolLock_);
  if (self->changedFirst_ < 0 || first < self->changedFirst_) self->changedFirst_ = first;
  if (last > self->changedLast_) self->changedLast_ = last;
  return 0;
}

gCStatus CToolBase::LayDabs(StrokeTarget* target, IRect* dirty) {
  const IRect bounds = MapSize(target);
  const int32_t mapW = bounds.right - bounds.left, mapH = bounds.bottom - bounds.top;
  StrokeSample sample = currentState_.head;
  sample.pen.pressure = ClampSetting(sample.pen.pressure, 0.0f, 1.0f);
  const float r = GetSizeForSample(sample) / 2.0f;
  if (!(r > 0.0f)) return kStatusOk;

  // The head's square, turned with the stroke, around the head sample.
  const FPoint h{currentState_.head.pen.x, currentState_.head.pen.y};
  const float* dp = previousState_.direction;
  const float* n = currentState_.normal;
  float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
  for (const float sd : {1.0f, -1.0f}) {
    for (const float sn : {-1.0f, 1.0f}) {
      const float x = h.x + (sd * dp[0] + sn * n[0]) * r, y = h.y + (sd * dp[1] + sn * n[1]) * r;
      minX = MinOf(minX, x), maxX = MaxOf(maxX, x);
      minY = MinOf(minY, y), maxY = MaxOf(maxY, y);
    }
  }
  IRect head{RoundToInt32(minX - 1.0), RoundToInt32(minY - 1.0), RoundToInt32(maxX + 1.0),
             RoundToInt32(maxY + 1.0)};
  if (head.top < 0) head.top = 0;
  if (head.left < 0) head.left = 0;
  if (head.bottom > mapH) head.bottom = mapH;
  if (head.right > mapW) head.right = mapW;

  int32_t* range = currentState_.grainRange;
  int32_t* previousRange = previousState_.grainRange;
  const bool firstQuad = previousRange[1] == -1;
  // A new stroke may paint over a grain whose texels changed in place.
  if (firstQuad && grainMemo_) grainMemo_->Drop();
  previousRange[0] = range[0];
  previousRange[1] = range[1];
  range[0] = kUnmeasured;
  range[1] = 0;
  if (readsGrain_ && target && target->paperStrength != 0 && target->paper) {
    // Fixed bands whatever the worker count: the soft extremes depend on where a band starts,
    // and the range must not change with the machine.
    const int32_t rows = head.bottom - head.top;
    const int32_t per = RowsPerBand(rows, static_cast<int32_t>(WorkerJob::kMaxBands));
    int32_t count = 0;
    while (count < static_cast<int32_t>(WorkerJob::kMaxBands) && count * per < rows) ++count;
    // The bands give the same range wherever they run; a small head is probed here, as
    // handing it to the pool costs more than the probe.
    const int64_t cells = int64_t{rows} * (head.right - head.left);
    if (WorkerJob::Threading() != 0 && WorkerJob::WorkerCount() >= 2 && count > 1 &&
        cells >= kPooledProbeCells) {
      if (probeJobs_.Reserve(count) != 0) return kStatusNoMemory;
      probeJobs_.RemoveAt(0, probeJobs_.Count());  // keeps the room
      for (int32_t k = 0; k < count; ++k) {
        const int32_t firstRow = k * per;
        // Cannot fail within the reserved room.
        (void)probeJobs_.Add(
            {target, head, 2.0f * r, firstRow, rows - firstRow < per ? rows - firstRow : per, 1});
      }
      RunBandsOnPool(&RunGrainProbeJob, this, count);
    } else {
      ProbeGrainBands(target, head, 2.0f * r, per, count, 1, true);
    }
  }
  if (range[0] == kUnmeasured) range[0] = range[1] = 0;
  if (firstQuad) {
    previousRange[0] = range[0];
    previousRange[1] = range[1];
  }

  const FPoint p1{previousState_.corners[0], previousState_.corners[1]};
  const FPoint p2{previousState_.corners[2], previousState_.corners[3]};
  const FPoint e1{currentState_.corners[0], currentState_.corners[1]};
  const FPoint e2{currentState_.corners[2], currentState_.corners[3]};
  if (toolId_ != kToolTube) {
    headCentre_ = {(e1.x + e2.x) / 2.0f, (e1.y + e2.y) / 2.0f};
    if (segmentCount_ == 0) previousHeadCentre_ = headCentre_;
    centreStep_ = Distance(headCentre_, previousHeadCentre_);
    strokeLength_ += centreStep_;
    previousHeadCentre_ = headCentre_;
  }

  const float left = MinOf(MinOf(p1.x, p2.x), MinOf(e1.x, e2.x));
  const float right = MaxOf(MaxOf(p1.x, p2.x), MaxOf(e1.x, e2.x));
  const float top = MinOf(MinOf(p1.y, p2.y), MinOf(e1.y, e2.y));
  const float bottom = MaxOf(MaxOf(p1.y, p2.y), MaxOf(e1.y, e2.y));
  const IRect rect{RoundToInt32(left - 2.0), RoundToInt32(top - 2.0), RoundToInt32(right + 2.0),
                   RoundToInt32(bottom + 2.0)};
  if (dirty) *dirty = rect;
  const int32_t canvasW = canvas_ ? canvas_->GetWidth() : mapW;
  const int32_t canvasH = canvas_ ? canvas_->GetHeight() : mapH;
  const bool onCanvas =
      (rect.left < 0 ? 0 : rect.left) < (rect.right > canvasW ? canvasW : rect.right) &&
      (rect.top < 0 ? 0 : rect.top) < (rect.bottom > canvasH ? canvasH : rect.bottom);
  if (onCanvas) {
    if (canvas_) {
      // Paint that could not be undone is not laid.
      const gCStatus saved = canvas_->UndoSaveTilesInRect(target ? target->layer : nullptr, rect);
      if (saved != kStatusOk) return saved;
    }
    // Folded when the head turned so sharply that the two edges cross.
    int32_t mode = -1;
    const FPoint x = SegmentIntersection(p1, p2, e1, e2);
    if (x.x != kNoPoint) {
      const float a1 = ToolAtan2(currentState_.direction[1], currentState_.direction[0]);
      const float a2 = ToolAtan2(n[1], n[0]);
      float c = (p2.x - e2.x) * (x.y - e2.y) - (p2.y - e2.y) * (x.x - e2.x);
      if (a1 - a2 > 0.0f && a1 - a2 < kDabJobsPi) c = -c;
      mode = c <= 0.0f ? 6 : 5;
    }
    const gCStatus status = RunDabJobs(target, mode, x);
    if (status != kStatusOk) return status;
  }
  if (toolId_ == kToolTube) {
    strokeLength_ += Distance(headCentre_, previousHeadCentre_);
    previousHeadCentre_ = headCentre_;
  }
  for (int32_t i = 0; i < 4; ++i) previousState_.corners[i] = currentState_.corners[i];
  return kStatusOk;
}

gCStatus CToolBase::RunDabJobs(StrokeTarget* target, int32_t foldMode, FPoint fold) {
  if (!target || !target->cells || !target->cells->GetMap() || !target->paper)
    return kStatusNoMemory;
  const IRect bounds = MapSize(target);
  const SweptQuad quad(previousState_.corners, currentState_.corners, bounds.bottom);
  if (quad.y1 <= quad.y0) return kStatusOk;
  if (toolId_ == kToolTube) {
    headCentre_ = {(quad.e1.x + quad.e2.x) / 2.0f, (quad.e1.y + quad.e2.y) / 2.0f};
    if (previousHeadCentre_.x == -2e9f) previousHeadCentre_ = headCentre_;
    centreStep_ = Distance(headCentre_, previousHeadCentre_);
  }
  // Before any band paints: a band that met a partly masked cell first would copy a tile
  // other bands are writing.
  if (target->scratchCells && target->selection) {
    const IRect rect{RoundToInt32(quad.Left() - 2.0), quad.y0, RoundToInt32(quad.Right() + 2.0),
                     quad.y1};
    const gCStatus stored = StoreMaskedTiles(target, rect);
    if (stored != kStatusOk) return stored;
  }
  queuedRowBands_ = 0;
  const int32_t rows = quad.y1 - quad.y0;
  // A band a worker, the caller's own among them: a quad's rows cost alike, and more bands than
  // processors leave two threads sharing one, each waiting on the other's time slice.
  const int32_t bands =
      std::min(static_cast<int32_t>(WorkerJob::BandCount()), WorkerJob::WorkerCount());
  if (bands < 2 || rows < 12) return RasteriseSegment(target, foldMode, fold, quad.y0, quad.y1);

  const int32_t per = std::max((rows + bands - 1) / bands, 4);
  int32_t count = 0;
  while (count < bands && count * per < rows) ++count;
  if (segmentJobs_.Reserve(count) != 0) return kStatusNoMemory;
  const int64_t cells =
      int64_t{rows} * (RoundToInt32(quad.Right()) - RoundToInt32(quad.Left()) + 1);
  queuedRowBands_ = count;
  // A small quad's bands would run here one after another, top to bottom: one walk over all
  // its rows lays the same cells without each band's set-up.
  if (cells < kPooledQuadCells) return RasteriseSegment(target, foldMode, fold, quad.y0, quad.y1);
  segmentJobs_.RemoveAt(0, segmentJobs_.Count());  // keeps the room
  for (int32_t k = 0; k < count; ++k) {
    const int32_t first = quad.y0 + k * per;
    // Cannot fail within the reserved room.
    (void)segmentJobs_.Add(
        {target, foldMode, fold, first, first + per < quad.y1 ? first + per : quad.y1});
  }
  // The first band runs here, where the stroke's grain memo may be read.
  segmentJobs_[0].ownThread = true;
  changedFirst_ = changedLast_ = -1;
  RunBandsOnPool(&RunSegmentJob, this, count);
  WidenChangedRows(changedFirst_, changedLast_);
  return kStatusOk;
}

gCStatus CToolBase::StoreMaskedTiles(StrokeTarget* target, const IRect& rect) {
  CPaintCellMap* layer = target->cells->GetMap();
  CPaintCellMap* before = target->scratchCells->GetMap();
  const CImNav16* mask = target->selection;
  if (!before || !mask->IsLocked()) return kStatusOk;
  const IRect bounds = layer->GetBounds();
  const int32_t left = std::max(rect.left, bounds.left), top = std::max(rect.top, bounds.top);
  const int32_t right = std::min({rect.right, bounds.right, mask->GetWidth()});
  const int32_t bottom = std::min({rect.bottom, bounds.bottom, mask->GetHeight()});
  // An unpainted tile is kept as an empty one, so paint laid on it later is not taken for
  // what was there before.
  static const CPaintCellMap::CPaintCellTile kEmptyTile{};
  for (int32_t ty = top & ~kPaintTileMask; ty < bottom; ty += kPaintTileSide) {
    for (int32_t tx = left & ~kPaintTileMask; tx < right; tx += kPaintTileSide) {
      const int32_t index = layer->TileIndexOf(tx, ty);
      if (before->HasTile(index)) continue;
      bool partial = false;
      for (int32_t y = std::max(ty, top); y < std::min(ty + kPaintTileSide, bottom) && !partial;
           ++y) {
        const uint16_t* row = mask->Row(y);
        for (int32_t x = std::max(tx, left); x < std::min(tx + kPaintTileSide, right); ++x) {
          const uint32_t a = MaskWeight(row[x]);
          if (a != 0 && a != 255) {
            partial = true;
            break;
          }
        }
      }
      if (!partial) continue;
      const CPaintCellMap::CPaintCellTile* tile = layer->GetTile(index, 1);
      const gCStatus status = before->StoreTile(index, tile ? tile : &kEmptyTile);
      if (status != kStatusOk) return status;
    }
  }
  return kStatusOk;
}

void CToolBase::WidenChangedRows(int32_t firstChanged, int32_t lastChanged) {
  if (firstChanged < 0 || !canvas_) return;
  const int32_t height = canvas_->GetHeight();
  CanvasDirtyRows* rows = canvas_->GetDirtyRows();
  int32_t* starts = DirtyRowStarts(rows, height);
  if (!starts) return;
  int32_t* ends = rows->rowMaximum.GetData();
  std::lock_guard<std::mutex> lock(toolLock_);
  const int32_t from = std::max(firstChanged - 1, 0), to = std::min(lastChanged + 1, height - 1);
  // Each row takes its neighbours' spans as they were before this pass.
  int32_t aboveStart = from > 0 ? starts[from - 1] : 0x7FFFFFFF;
  int32_t aboveEnd = from > 0 ? ends[from - 1] : -1;
  for (int32_t row = from; row <= to; ++row) {
    const int32_t ownStart = starts[row], ownEnd = ends[row];
    int32_t start = std::min(aboveStart, ownStart), end = std::max(aboveEnd, ownEnd);
    if (row + 1 < height) {
      start = std::min(start, starts[row + 1]);
      end = std::max(end, ends[row + 1]);
    }
    starts[row] = start;
    ends[row] = end;
    aboveStart = ownStart;
    aboveEnd = ownEnd;
  }
  if (from < rows->firstRow) rows->firstRow = from;
  if (to > rows->lastRow) rows->lastRow = to;
}
