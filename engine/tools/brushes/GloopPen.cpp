/*
 * Lays soft, tilt-shaped coverage around the pen into the map's transit tiles, moving the cells it
 * reaches part of the way towards full. ApplyModifiers and GetSizeForSample turn a sample into
 * flow and size; StepSegment makes a rectangle and an amount of them, measures the paper's grain,
 * saves undo and then runs DepositRows inline or in bands. That order matters, as DepositRows
 * reads the grain range from currentState_ and changes cells that undo must already hold. Bands
 * write separate rows and share toolLock_ for the dirty rectangle.
 */
#include "engine/tools/brushes/GloopPen.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

#include "engine/cells/GaussianFalloffTable.h"
#include "engine/tools/base/BlendModeProperty.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/dabs/GrainSampler.h"
#include "engine/tools/detail/TransitStamp.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCStream.h"
#include "framework/image/RealToInt.h"

namespace {

// Pressure starts out driving the weight in full and the size not at all; the wheel does the
// reverse. InstallModifiers passes both lengths as a literal 2.
constexpr ToolModifier kGloopPressure[] = {{kPropWeight, 1.0f}, {kPropSize, 0.0f}};
constexpr ToolModifier kGloopWheel[] = {{kPropWeight, 0.0f}, {kPropSize, 1.0f}};

constexpr uint32_t kGloopBlendMode = 27;
// Marks a grain range that no probe has filled yet, so it has to stay above real grain values.
constexpr int32_t kUnmeasuredGrain = 999999999;

}  // namespace

CGloopPen::CGloopPen() {
  toolId_ = kToolGloopPen;
  ApplyGloopDefaults();
}

CGloopPen::~CGloopPen() = default;

CToolBase* CGloopPen::Make() { return new CGloopPen(); }

void CGloopPen::ApplyGloopDefaults() {
  strokeBlendMode_ = kGloopBlendMode;
  envelopeOn_ = 1;
  envelopeThreshold_ = 0.5f;
  envelopeRise_ = 0.08f;
  envelopeHold_ = 0.265f;
  envelopeFall_ = 0.249f;
  envelopeFloor_ = 0.84f;
}

gCStatus CGloopPen::ResetToDefaults() {
  const gCStatus status = CToolBase::ResetToDefaults();
  ApplyGloopDefaults();
  return status;
}

gCStatus CGloopPen::InstallModifiers() {
  gCStatus status = SetModifierList(kModifiersPressure, kGloopPressure, 2);
  if (status == kStatusOk) status = SetModifierList(kModifiersWheel, kGloopWheel, 2);
  return status;
}

// An active pressure amount replaces the weight instead of scaling it: at 1 the input is the mean
// pressure of the last two samples, at -1 it is one minus that. The square then lifts light
// touches, so an input of 0.5 gives 1 - 0.5 * 0.5 = 0.75.
void CGloopPen::ApplyModifiers() {
  float f = weight_;
  const float m = GetModifierAmount(kModifiersPressure, kPropWeight);
  const float p = std::clamp(
      (currentState_.head.pen.pressure + previousState_.head.pen.pressure) * 0.5f, 0.0f, 1.0f);
  if (m > kNoModifier) f = m * p + (m > 0.0f ? 0.0f : 1.0f);
  workingFlow_ = 1.0f - (1.0f - f) * (1.0f - f);
}

// lastSize_ keeps the true size while callers get at least 3. At f = 0 that is 1 kept and 3
// returned, and StepSegment then cuts the amount to a third.
float CGloopPen::GetSizeForSample(const StrokeSample& sample) {
  const float f =
      ModulateSpray(size_, GetModifierAmount(kModifiersPressure, kPropSize), sample.pen.pressure);
  const float low = GetMinSize();
  const float size = low + (GetMaxSize() - low) * f;
  lastSize_ = size;
  return std::max(size, 3.0f);
}

gCStatus CGloopPen::StepSegmentStart(StrokeTarget*, IRect* dirty) {
  if (dirty) *dirty = {0, 0, 0, 0};
  previousHeadCentre_ = headCentre_ = {currentState_.head.pen.x, currentState_.head.pen.y};
  return kStatusOk;
}

gCStatus CGloopPen::StepSegmentEnd(StrokeTarget* target, IRect* dirty) {
  return StepSegment(target, dirty);
}

gCStatus CGloopPen::MeasureGrain(StrokeTarget* target, const IRect& rect, float size) {
  // Fixed bands whatever the worker count: the soft extremes depend on where a band starts,
  // and the range must not change with the machine.
  const int32_t rows = rect.bottom - rect.top;
  const auto most = static_cast<int32_t>(WorkerJob::kMaxBands);
  // Dividing by one band fewer than the limit and adding a row lets the bands cover all rows
  // without passing the limit. At 4 rows to a band, 10 rows make bands of 4, 4 and 2; rowsOf cuts
  // the last one short.
  const int32_t per = std::max(rows / (most - 1) + 1, 4);
  int32_t count = 0;
  while (count < most && count * per < rows) ++count;
  auto rowsOf = [&](int32_t k) { return std::min(per, rows - k * per); };
  if (WorkerJob::Threading() == 0 || WorkerJob::WorkerCount() < 2 || count < 2) {
    for (int32_t k = 0; k < count; ++k) ProbeGrainRange(target, rect, size, k * per, rowsOf(k), 0);
    return kStatusOk;
  }
  // The records are reserved and filled before the first job is queued. Workers look them up by
  // index, so the array must not move or change until Wait returns.
  if (probeJobs_.Reserve(count) != kStatusOk) return kStatusNoMemory;
  probeJobs_.RemoveAt(0, probeJobs_.Count());  // keeps the room
  for (int32_t k = 0; k < count; ++k)
    (void)probeJobs_.Add({target, rect, size, k * per, rowsOf(k), 0});  // within the room
  WorkerJob jobs;
  jobs.Init();
  for (int32_t k = 0; k < count; ++k)
    if (jobs.Queue(&RunGrainProbeJob, this, static_cast<uint64_t>(k)) != kStatusOk)
      (void)RunGrainProbeJob(this, static_cast<uint64_t>(k));  // a refused band runs here
  jobs.Wait();
  jobs.Destroy();
  return kStatusOk;
}

// An early return on failure leaves strokeLength_ and previousHeadCentre_ as they were; an empty
// rectangle lays nothing but still moves both on.
gCStatus CGloopPen::StepSegment(StrokeTarget* target, IRect* dirty) {
  if (dirty) *dirty = {0, 0, 0, 0};
  const StrokeSample& h = currentState_.head;
  const StrokeSample& hp = previousState_.head;
  headCentre_ = {h.pen.x, h.pen.y};
  centreStep_ = StampDistance(headCentre_, previousHeadCentre_);
  segmentPhase_ = kPhaseMiddle;

  const float t0 = (h.pen.tilt + hp.pen.tilt) * 0.5f;
  StrokeSample held = h;
  held.pen.pressure = std::clamp((h.pen.pressure + hp.pen.pressure) * 0.5f, 0.0f, 1.0f);
  const float size = GetSizeForSample(held);
  const float r = size * 0.5f;
  if (h.corner != 0) alternate_ ^= 1u;
  const double theta = SprayAim(t0, h.pen.azimuth, currentState_.direction, alternate_);
  const float s = static_cast<float>(std::sin(theta)), c = static_cast<float>(std::cos(theta));
  // A modifier amount past 1 from a file could turn the flow negative: it never takes coverage.
  float amount = std::max(workingFlow_, 0.0f) * 20000.0f;
  // Thin blobs get fainter instead of thinner.
  if (lastSize_ < 3.0f) amount = amount * lastSize_ / 3.0f;
  // A pen lying flat would reach without bound behind the head.
  const float t = std::max(t0, kSprayTiltFloor);
  const IRect rect = SprayStepRect(target, canvas_, headCentre_, r, t, s, c, 0);

  if (rect.left < rect.right && rect.top < rect.bottom) {
    int32_t* range = currentState_.grainRange;
    int32_t* previousRange = previousState_.grainRange;
    // A high end of -1 means there is no earlier range to hand on. Such a step copies its own
    // range into the previous one at the end, so that both hold real values.
    const bool first = previousRange[1] == -1;
    previousRange[0] = range[0], previousRange[1] = range[1];
    range[0] = kUnmeasuredGrain, range[1] = 0;
    if (target->paperStrength != 0 && target->paper) {
      const gCStatus measured = MeasureGrain(target, rect, size);
      if (measured != kStatusOk) return measured;
    }
    if (range[0] == kUnmeasuredGrain) range[0] = range[1] = 0;
    if (first) previousRange[0] = range[0], previousRange[1] = range[1];

    if (canvas_) {
      // Coverage that undo could not take back is not laid.
      const gCStatus saved = canvas_->UndoSaveTilesInRect(target->layer, rect);
      if (saved != kStatusOk) return saved;
    }
    if (dirty) *dirty = rect;
    const int32_t rows = rect.bottom - rect.top;
    const SprayJob job{target, rect, 0, rows, r, s, c, t, amount};
    if (SprayRunsInline(rows)) {
      DepositRows(job);
    } else {
      const gCStatus banded = RunSprayBands(&gloopJobs_, job, &RunDepositJob, this);
      if (banded != kStatusOk) return banded;
    }
  }
  strokeLength_ += centreStep_;
  previousHeadCentre_ = headCentre_;
  return 2;
}

uint32_t CGloopPen::RunDepositJob(void* tool, uint64_t job) {
  auto* self = static_cast<CGloopPen*>(tool);
  self->DepositRows(self->gloopJobs_[static_cast<int32_t>(job)]);
  return 0;
}

namespace {

// The columns of the rectangle's row at fy (head units) that may lie inside the deposit's
// ellipse, with two cells of margin for the rounding of the exact test the kernel still makes:
// the rectangle's corners outside the ellipse cost as much as the cells inside. False when none.
bool EllipseColumns(const SprayJob& job, float headX, float fy, int32_t* left, int32_t* right) {
  // The distance is a quadratic in fx = (head x - x) k: a fx^2 + b fx + c.
  const double t = job.tilt, s = job.sine, co = job.cosine, y = fy;
  // These come from putting u = fx s + fy c and v = fx c - fy s into u u t + v v, the distance
  // DepositRows tests, less its limit. At tilt 1 the ellipse is a circle: a is 1, b is 0 and c is
  // the squared row distance minus the limit. A change to that test has to be made here too.
  const double a = t * s * s + co * co;
  const double b = 2.0 * y * co * s * (t - 1.0);
  const double c = y * y * (t * co * co + s * s) - (kGaussianFalloffSize - 0.5);
  const double disc = b * b - 4.0 * a * c;
  // A negative discriminant means the row misses the ellipse. The comparisons are negated so that
  // a NaN also ends here.
  if (!(a > 0.0) || !(disc >= 0.0)) return false;
  const double root = std::sqrt(disc);
  const double k = 100.0 / std::max(static_cast<double>(job.radius), 1.0);
  const double hx = headX;
  // fx falls as x rises: the larger root gives the left end.
  const double x0 = hx - (-b + root) / (2.0 * a) / k, x1 = hx - (-b - root) / (2.0 * a) / k;
  *left = static_cast<int32_t>(std::clamp(std::floor(x0) - 2.0, static_cast<double>(job.rect.left),
                                          static_cast<double>(job.rect.right)));
  *right = static_cast<int32_t>(std::clamp(std::ceil(x1) + 3.0, static_cast<double>(job.rect.left),
                                           static_cast<double>(job.rect.right)));
  return *left < *right;
}

}  // namespace

void CGloopPen::DepositRows(const SprayJob& job) {
  CPaintCellMap* map = job.target->cells->GetMap();
  const CImNav16* mask = StampMask(*job.target);
  const float* gauss = GaussianFalloffTable();
  const float k = 100.0f / std::max(job.radius, 1.0f);
  const float t = job.tilt, s = job.sine, c = job.cosine;
  const float hx = currentState_.head.pen.x, hy = currentState_.head.pen.y;
  const uint32_t shown = static_cast<uint32_t>(std::clamp<int64_t>(
      RoundToInt64(static_cast<double>(envelopeThreshold_) * 65535.0), 0, 65535));
  GrainSampler grain;
  const IRect bounds = map->GetBounds();
  const bool grained = job.target->paperStrength != 0 &&
                       grain.Init(*job.target, canvas_ ? canvas_->GetWidth() : bounds.right,
                                  canvas_ ? canvas_->GetHeight() : bounds.bottom, 0);
  // The middle comes from the whole step's range, not the band's, so neighbouring bands shift
  // their cells alike and no seam shows.
  const int64_t low = currentState_.grainRange[0];
  const int64_t middle = low + (currentState_.grainRange[1] - low) / 2;
  for (int32_t row = job.firstRow; row < job.endRow; ++row) {
    const int32_t py = job.rect.top + row;
    const uint16_t* maskRow = mask && py < mask->GetHeight() ? mask->Row(py) : nullptr;
    const GrainSampler::Rows texels =
        grained ? grain.RowsAt(grain.PhaseV(py)) : GrainSampler::Rows{nullptr, nullptr, 0};
    const float fy = (hy - static_cast<float>(py)) * k;
    int32_t left = 0, right = 0;
    if (!EllipseColumns(job, hx, fy, &left, &right)) continue;
    int64_t phase = grained ? grain.PhaseU(left) : 0;
    int32_t xlo = INT32_MAX, xhi = -1;
    uint16_t* transit = nullptr;
    int32_t tileX = -1;
    for (int32_t px = left; px < right; ++px) {
      // The phase moves on ahead of the continue statements below, so it stays in step with px
      // when a cell is skipped. This cell's texel uses the value from before the move.
      const int64_t grainPhase = phase;
      if (grained) phase = grain.NextU(phase);
      const float fx = (hx - static_cast<float>(px)) * k;
      const float u = fx * s + fy * c, v = fx * c - fy * s;
      // Never negative: rounding half away from zero is adding a half and truncating.
      const double reach = static_cast<double>(u) * u * t + static_cast<double>(v) * v;
      if (!(reach < kGaussianFalloffSize - 0.5)) continue;
      const auto d = static_cast<int32_t>(reach + 0.5);
      if (maskRow && px < mask->GetWidth()) {
        const uint32_t weight = StampMaskWeight(maskRow[px]);
        if (weight == 0) continue;
        if (weight != 255) KeepBeforePaintTile(*job.target, map->TileIndexOf(px, py), toolLock_);
      }
      // lean bends the falloff along the tilt. At tilt 1 it is 0.5 in every cell and q comes out
      // as g. At tilt 0.25 it is 0.5 at u = 100 but 0 at u = -100, so q is 0 there before the
      // grain is applied.
      const float lean = std::clamp((0.5f - u / 200.0f) * t * t + u / 200.0f, 0.0f, 1.0f);
      const float g = gauss[d];
      // With g = 0.5, a lean of 0.25 gives q = 0.125 / 0.5 = 0.25 and a lean of 0.75 gives 0.375 /
      // 0.5 = 0.75. The two ends are handled apart because lean 1 with g = 0, or lean 0 with g =
      // 1, would divide 0 by 0.
      float q;
      if (lean >= 1.0f)
        q = g > 0.0f ? 1.0f : 0.0f;  // g / g, and nothing at the rim
      else if (lean <= 0.0f)
        q = 0.0f;
      else
        q = g * lean / ((1.0f - 2.0f * lean) * (1.0f - g) + lean);  // one division
      if (grained) {
        // Peaks take a little less paint, valleys a little more.
        const int64_t gv = grain.Value(texels, grainPhase);
        // A texel 15000 above the middle takes 0.1 off q, and the clamp keeps a deep valley from
        // going past full.
        q = std::clamp(q - static_cast<float>(gv - middle) / 150000.0f, 0.0f, 1.0f);
      }
      const auto a = static_cast<int64_t>(static_cast<double>(q) * job.amount + 0.5);
      if (a == 0) continue;
      // tileX is set even when the lookup fails, so a row asks for a tile once only. Both start
      // afresh on each row because the pointer belongs to py.
      if ((px >> kPaintTileShift) != tileX) {
        tileX = px >> kPaintTileShift;
        transit = TransitRow(map, px & ~kPaintTileMask, py, true);
      }
      if (!transit) continue;  // a tile that could not be made stays bare
      uint16_t& value = transit[px & kPaintTileMask];
      const int64_t old = value;
      // The cell gains a / 65536 of what it still lacks. With a = 20000, the amount at full flow,
      // an empty cell goes to 19999 and then to 33895, so at the default threshold of 0.5 it shows
      // from the second step. The shift rounds down, so the climb stops just short of full, at
      // 65532 for this a.
      const int64_t next = std::min<int64_t>(old + (((65535 - old) * a) >> 16), 65535);
      if (next == old) continue;
      value = static_cast<uint16_t>(next);
      // Coverage the envelope will not show yet needs no repaint.
      if (static_cast<uint32_t>(next) >= shown) xlo = std::min(xlo, px), xhi = std::max(xhi, px);
    }
    if (xhi < 0) continue;
    std::lock_guard<std::mutex> guard(toolLock_);
    AddDirtyRect({xlo, py, xhi, py});
  }
}

// The mode and six floats, 28 bytes in all, go out in the order ReadOwnSettings takes them.
gCStatus CGloopPen::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteInt32(static_cast<int32_t>(strokeBlendMode_));
  for (const float value : {strokeOpacity_, envelopeThreshold_, envelopeRise_, envelopeHold_,
                            envelopeFall_, envelopeFloor_}) {
    if (status == kStatusOk) status = stream->WriteFloat(value);
  }
  return status;
}

gCStatus CGloopPen::ReadOwnSettings(gCStream* stream, uint32_t length) {
  const int64_t start = stream->Tell();
  // A field the block does not hold is not read from what follows it.
  auto fits = [&](int64_t bytes) {
    // A short block is no error: with a length of 8 the mode and the opacity are read and the
    // envelope keeps its present values.
    return stream->Tell() - start + bytes <= static_cast<int64_t>(length);
  };
  gCStatus status = kStatusOk;
  if (fits(4)) {
    int32_t mode = 0;
    status = stream->ReadInt32(&mode);
    // A mode this tool cannot lay reads as its own.
    if (status == kStatusOk)
      strokeBlendMode_ = mode >= 0 && mode <= static_cast<int32_t>(kGloopBlendMode)
                             ? static_cast<uint32_t>(mode)
                             : kGloopBlendMode;
  }
  for (float* field : {&strokeOpacity_, &envelopeThreshold_, &envelopeRise_, &envelopeHold_,
                       &envelopeFall_, &envelopeFloor_}) {
    if (status != kStatusOk || !fits(4)) break;
    float value = 0.0f;
    status = stream->ReadFloat(&value);
    if (status == kStatusOk) *field = ClampSetting(value, 0.0f, 1.0f);
  }
  return status;
}

// The envelope threshold is not offered here or in SetProperty; the defaults and ReadOwnSettings
// set it. A null list is accepted and left alone.
gCStatus CGloopPen::GetPropertyList(gCArray<CToolProperty*>* list) {
  if (!list) return kStatusOk;
  const CToolProperty rows[] = {{kPropStrokeBlendMode, kPropertyChoice, kBlendModeChoices,
                                 kBlendModeListId, kBlendModeIconListId},
                                {kPropWeight, kPropertySlider},
                                {kPropStrokeOpacity, kPropertySlider},
                                {kPropEnvelopeRise, kPropertySlider},
                                {kPropEnvelopeHold, kPropertySlider},
                                {kPropEnvelopeFall, kPropertySlider},
                                {kPropEnvelopeFloor, kPropertySlider},
                                {kPropSize, kPropertySize}};
  return AppendToolProperties(list, rows, static_cast<int32_t>(std::size(rows)));
}

gCStatus CGloopPen::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropStrokeBlendMode:
      // A position that names no mode leaves the mode as it was.
      (void)BlendModeFromListPosition(value, &strokeBlendMode_);
      break;
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropStrokeOpacity:
      strokeOpacity_ = value;
      break;
    case kPropEnvelopeRise:
      envelopeRise_ = value;
      break;
    case kPropEnvelopeHold:
      envelopeHold_ = value;
      break;
    case kPropEnvelopeFall:
      envelopeFall_ = value;
      break;
    case kPropEnvelopeFloor:
      envelopeFloor_ = value;
      break;
    case kPropSize:
      SetSize(value);
      break;
    default:
      break;
  }
  return kStatusOk;
}

// The blend mode goes out as its position in the choice list, which is the form SetProperty takes
// back.
float CGloopPen::GetProperty(uint32_t id) {
  switch (id) {
    case kPropStrokeBlendMode:
      return BlendModeListPosition(strokeBlendMode_);
    case kPropWeight:
      return GetWeight();
    case kPropStrokeOpacity:
      return strokeOpacity_;
    case kPropEnvelopeRise:
      return envelopeRise_;
    case kPropEnvelopeHold:
      return envelopeHold_;
    case kPropEnvelopeFall:
      return envelopeFall_;
    case kPropEnvelopeFloor:
      return envelopeFloor_;
    case kPropSize:
      return size_;
    default:
      return 0.0f;
  }
}
