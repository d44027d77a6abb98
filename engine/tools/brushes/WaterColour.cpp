#include "engine/tools/brushes/WaterColour.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/AllocHooks.h"
#include "framework/core/CColourValue.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImNav.h"

namespace {

constexpr ToolModifier kWaterPressure[] = {
    {kPropSize, 1.0f}, {kPropThinning, 0.0f}, {kPropPickupResist, 0.0f}};
constexpr ToolModifier kWaterWheel[] = {
    {kPropSize, 0.0f}, {kPropThinning, 1.0f}, {kPropLoading, 0.0f}, {kPropPickupResist, 0.0f}};
constexpr uint32_t kWashBlendMode = 27;
constexpr int32_t kWaterColourUnmeasuredGrain = 999999999;

// Scales a value by the pressure modifier of `id`, as the modifier lists define it.
float Modified(const CToolBase& tool, uint32_t id, float value, float pressure) {
  return value * paint::Factor(tool, kModifiersPressure, id, pressure);
}

}  // namespace

CWaterColour::CWaterColour() : wetMask_(kWaterHeadSide, kWaterHeadSide) {
  toolId_ = kToolWaterColour;
  strokeBlendMode_ = kWashBlendMode;
  autoClean_ = 1;
}

CWaterColour::~CWaterColour() { gCFree(wetBoxes_); }

CToolBase* CWaterColour::Make() { return new CWaterColour(); }

gCStatus CWaterColour::ResetToDefaults() {
  autoClean_ = 1;
  paintLoad_ = 1.0f;
  dilution_ = 0.5f;
  pickupStrength_ = 0.5f;
  flatMode_ = 0;
  washBuffer_ = 0;
  return CToolBase::ResetToDefaults();
}

gCStatus CWaterColour::InstallModifiers() {
  gCStatus status = SetModifierList(kModifiersPressure, kWaterPressure,
                                    static_cast<int32_t>(std::size(kWaterPressure)));
  if (status == kStatusOk)
    status =
        SetModifierList(kModifiersWheel, kWaterWheel, static_cast<int32_t>(std::size(kWaterWheel)));
  return status;
}

void CWaterColour::ApplyModifiers() {
  const float p = ClampSetting(
      (currentState_.head.pen.pressure + previousState_.head.pen.pressure) * 0.5f, 0.0f, 1.0f);
  workDilution_ = Modified(*this, kPropThinning, dilution_, p);
  workLoad_ = Modified(*this, kPropLoading, paintLoad_, p);
  workPickup_ = 1.0f - Modified(*this, kPropPickupResist, 1.0f - pickupStrength_, p);
}

float CWaterColour::GetSizeForSample(const StrokeSample& sample) {
  const float s = Modified(*this, kPropSize, size_, sample.pen.pressure);
  return 3.0f + (120.0f - 3.0f) * s;
}

void CWaterColour::ResetPaintLoad() {
  if (headDirty_ == 0 && GetAutoClean() == 0) return;
  CColourValue value;
  const uint32_t colour = PackColour(*GetPaintColour(&value));
  const auto metal = static_cast<uint8_t>(
      ClampSetting(static_cast<float>(paint::Round(GetColourValue() * 255.0f)), 0.0f, 255.0f));
  const float b = workDilution_;
  const float f = b < 0.5f ? 0.6f + 0.4f * (1.0f - 2.0f * b) : 0.6f * (2.0f - 2.0f * b);
  const int32_t k = std::clamp(paint::Round(255.0f * f), 0, 255);
  const PaintCell cell{paint::ScaleAlpha(colour, static_cast<uint32_t>(k)), 0, 0, metal};
  std::fill(std::begin(head_), std::end(head_), cell);
}

gCStatus CWaterColour::StepSegmentStart(StrokeTarget* target, IRect* dirty) {
  return StepSegment(target, dirty);
}

gCStatus CWaterColour::StepSegmentEnd(StrokeTarget* target, IRect* dirty) {
  return StepSegment(target, dirty);
}

CWaterColour::DabBox CWaterColour::BoxFor(float x, float y, float size) {
  DabBox box;
  box.ix = paint::Round(x);
  box.iy = paint::Round(y);
  box.big = std::max(paint::Round(size) + 2, 10);
  box.small = std::min(box.big, kWaterHeadMaxBox);
  const int32_t side = box.small + 2, left = kWaterHeadCentre - (side >> 1);
  box.head = {left, left, left + side, left + side};
  return box;
}

int32_t CWaterColour::RemainingPaint() const {
  if (flatMode_ != 0) return 65536;
  const float a = workLoad_;
  const float d = 1.0f - a / (1.0f - 0.75f * (1.0f - a));
  const float used = d * static_cast<float>(segmentCount_) * 1000.0f;
  const int32_t spent = used >= 65536.0f ? 65536 : std::clamp(paint::Round(used), 0, 65536);
  return 65536 - spent;
}

gCStatus CWaterColour::StepSegment(StrokeTarget* target, IRect* dirty) {
  const StrokeSample& sample = currentState_.head;
  const float x = sample.pen.x, y = sample.pen.y;
  headCentre_ = {x, y};
  if (segmentCount_ == 0) previousHeadCentre_ = headCentre_;
  const double sx = static_cast<double>(x) - previousHeadCentre_.x;
  const double sy = static_cast<double>(y) - previousHeadCentre_.y;
  centreStep_ = static_cast<float>(std::sqrt(sx * sx + sy * sy));
  if (sample.corner != 0) alternate_ ^= 1u;
  segmentPhase_ = kPhaseMiddle;

  StrokeSample held = sample;
  held.pen.pressure =
      ClampSetting((sample.pen.pressure + previousState_.head.pen.pressure) * 0.5f, 0.0f, 1.0f);
  float size = GetSizeForSample(held);
  // A modifier past its range must not give a negative or endless dab.
  size = ClampSetting(size, 0.0f, 4.0f * GetMaxSize());
  const DabBox box = BoxFor(x, y, size);

  CPaintCellMap* map = target && target->cells ? target->cells->GetMap() : nullptr;
  if (!map) return kStatusNoMemory;
  const IRect bounds = map->GetBounds();
  const int32_t width = canvas_ ? std::min(canvas_->GetWidth(), bounds.right) : bounds.right;
  const int32_t height = canvas_ ? std::min(canvas_->GetHeight(), bounds.bottom) : bounds.bottom;
  IRect rect{box.ix - (box.big >> 1), box.iy - (box.big >> 1), 0, 0};
  rect.right = rect.left + box.big;
  rect.bottom = rect.top + box.big;
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, width);
  rect.bottom = std::min(rect.bottom, height);
  if (dirty) *dirty = rect;

  if (rect.right > rect.left && rect.bottom > rect.top) {
    const gCStatus status = PaintDab(target, rect, size, box);
    if (status != kStatusOk) return status;
  }
  strokeLength_ += centreStep_;
  previousHeadCentre_ = headCentre_;
  return kStatusHandled;
}

gCStatus CWaterColour::PaintDab(StrokeTarget* target, const IRect& rect, float size,
                                const DabBox& box) {
  // A small dab costs less than handing its bands to the pool; the bands give the same cells.
  pooled_ = WorkerJob::Threading() != 0 && WorkerJob::WorkerCount() >= 2 &&
            int64_t{rect.right - rect.left} * (rect.bottom - rect.top) >= pooledDabCells_;
  undoRecord_ = {target, rect, kStatusOk};
  WorkerJob group;
  bool pending = false;
  auto settle = [&]() {
    if (!pending) return;
    group.Wait();
    group.Destroy();
    pending = false;
  };
  // The grain range moves on before anything measures it. With three or more processors the
  // measuring runs beside the mask's building, which never reads it.
  int32_t* range = currentState_.grainRange;
  int32_t* previous = previousState_.grainRange;
  const int32_t kept[4] = {range[0], range[1], previous[0], previous[1]};
  const bool first = previous[1] == -1;
  previous[0] = range[0];
  previous[1] = range[1];
  range[0] = kWaterColourUnmeasuredGrain;
  range[1] = 0;
  // A dab abandoned before its grain is measured leaves the ranges as it found them.
  auto abandon = [&](gCStatus status) {
    settle();
    range[0] = kept[0];
    range[1] = kept[1];
    previous[0] = kept[2];
    previous[1] = kept[3];
    return status;
  };
  const bool measureBeside = WorkerJob::WorkerCount() >= 3;
  if (pooled_) {
    // Every wait for the pool costs a wake-up of the painting thread: the head blur (at most
    // 80 lines) and the grain's bands go to the pool as one group while the mask is built
    // here, and the undo save joins them.
    group.Init();
    pending = true;
    if (washBuffer_ == 0) {
      if (blurRecords_.Reserve(1) != kStatusOk) return abandon(kStatusNoMemory);
      blurRecords_.RemoveAt(0, blurRecords_.Count());  // keeps the room
      (void)blurRecords_.Add({box.head, 0, box.head.bottom - box.head.top, kBlurBothPasses});
      if (group.Queue(&BlurHeadJob, this, 0) != kStatusOk)
        (void)BlurHeadJob(this, 0);  // a refused job runs here
    }
    if (measureBeside && target->paperStrength != 0) MeasureGrain(target, rect, size, &group);
  } else if (washBuffer_ == 0) {
    const gCStatus blurred = BlurHead(box.head);
    if (blurred != kStatusOk) return abandon(blurred);
  }
  CImNav16 mask(&wetMask_, &box.head);
  if (!mask.IsLocked()) return abandon(kStatusNoMemory);
  normaliseTarget_ = flatMode_ == 0 ? &mask : nullptr;
  if (flatMode_ == 0) {
    bool finished = false;
    const gCStatus built = BuildMask(target, &mask, box, rect, size, &finished);
    if (built != kStatusOk) return abandon(built);
    if (!finished) (void)NormaliseMaskJob(this, 0);  // jobs answer 0
    if (keptMask_.pending) {
      const int32_t width = keptMask_.width;
      for (int32_t row = 0; row < keptMask_.height; ++row)
        std::copy_n(mask.Row(row), width, keptMask_.finished + row * width);
      keptMask_.pending = false;
      keptMask_.ready = true;
    }
  }
  // Before any band paints: a band that met a partly masked cell first would copy a tile other
  // bands are writing.
  if (target->scratchCells && target->selection) {
    const gCStatus stored = StoreMaskedTiles(target, rect);
    if (stored != kStatusOk) return abandon(stored);
  }
  // Saved only for a dab that goes on to paint; its status lands in the record.
  if (!pending || group.Queue(&UndoSaveJob, this, 0) != kStatusOk) (void)UndoSaveJob(this, 0);

  if (!(pooled_ && measureBeside)) {
    if (!measureBeside) settle();
    if (target->paperStrength != 0) MeasureGrain(target, rect, size, nullptr);
  }
  settle();
  if (range[0] == kWaterColourUnmeasuredGrain) range[0] = range[1] = 0;
  if (first) {
    previous[0] = range[0];
    previous[1] = range[1];
  }
  // Paint that could not be undone is not laid.
  if (undoRecord_.status != kStatusOk) return undoRecord_.status;

  maskAcrossReady_ = false;
  if (flatMode_ == 0 && box.big > box.small && rect.right - rect.left <= kMaxDabBox) {
    StepMaskAcross(mask, rect, box);
    maskAcrossReady_ = true;
  }
  // A one-to-one head's cells are each one canvas cell's: its bands pick as they lay.
  pickInDeposit_ = pickWithDeposit_ && washBuffer_ == 0 && box.big == box.small;
  gCStatus status = kStatusOk;
  if (washBuffer_ == 0) status = RunBands(target, rect, size, box, true);
  if (status == kStatusOk) status = RunBands(target, rect, size, box, false);
  maskAcrossReady_ = false;
  pickInDeposit_ = false;
  return status;
}

uint32_t CWaterColour::UndoSaveJob(void* tool, uint64_t) {
  auto* self = static_cast<CWaterColour*>(tool);
  UndoSaveRecord& record = self->undoRecord_;
  if (self->canvas_)
    record.status = self->canvas_->UndoSaveTilesInRect(
        record.target ? record.target->layer : nullptr, record.rect);
  return 0;
}

void CWaterColour::MeasureGrain(StrokeTarget* target, const IRect& rect, float size,
                                WorkerJob* group) {
  if (!target->paper) return;
  // Fixed bands whatever the worker count: the soft extremes depend on where a band starts.
  const int32_t rows = rect.bottom - rect.top;
  const auto most = static_cast<int32_t>(WorkerJob::kMaxBands);
  const int32_t per = std::max(rows / (most - 1) + 1, 4);
  int32_t count = 0;
  while (count < most && count * per < rows) ++count;
  auto rowsOf = [&](int32_t k) { return std::min(per, rows - k * per); };
  if (pooled_ && count > 1 && probeJobs_.Reserve(count) == kStatusOk) {
    probeJobs_.RemoveAt(0, probeJobs_.Count());  // keeps the room
    for (int32_t k = 0; k < count; ++k)
      (void)probeJobs_.Add({target, rect, size, k * per, rowsOf(k), 0});  // within the room
    WorkerJob own;
    if (!group) {
      own.Init();
      group = &own;
    }
    for (int32_t k = 0; k < count; ++k)
      if (group->Queue(&RunGrainProbeJob, this, static_cast<uint64_t>(k)) != kStatusOk)
        (void)RunGrainProbeJob(this, static_cast<uint64_t>(k));  // a refused band runs here
    if (group == &own) {
      own.Wait();
      own.Destroy();
    }
    return;
  }
  // On the painting thread the probe samples into the stroke's memo, where the deposit then
  // finds the same cells' grain.
  ProbeGrainBands(target, rect, size, per, count, 0, true);
}

gCStatus CWaterColour::GetPropertyList(gCArray<CToolProperty*>* list) {
  CToolProperty rows[8];
  int32_t count = 0;
  rows[count++] = {kPropWeight, kPropertySlider};
  rows[count++] = {kPropThinning, kPropertySlider};
  rows[count++] = {kPropLoading, kPropertySlider};
  // A wash laid as coverage picks nothing up.
  if (washBuffer_ == 0) rows[count++] = {kPropPickupResist, kPropertySlider};
  rows[count++] = {kPropFlatWash, kPropertyFlag};
  rows[count++] = {kPropDryPaint, kPropertyFlag};
  rows[count++] = {kPropAutoClean, kPropertyFlag};
  rows[count++] = {kPropSize, kPropertySize};
  return AppendToolProperties(list, rows, count);
}

gCStatus CWaterColour::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropThinning:
      dilution_ = value;
      break;
    case kPropLoading:
      paintLoad_ = value;
      break;
    case kPropPickupResist:
      pickupStrength_ = 1.0f - value;
      break;
    case kPropFlatWash:
      flatMode_ = value != 0.0f ? 1u : 0u;
      break;
    case kPropDryPaint:
      washBuffer_ = value != 0.0f ? 1u : 0u;
      // The panel rebuilds its rows: the list changes with this mode. Its answer changes nothing.
      (void)ForwardToUI(kMsgPropertyListChanged, reinterpret_cast<uintptr_t>(this), id);
      break;
    case kPropAutoClean:
      SetAutoClean(value != 0.0f ? 1u : 0u);
      break;
    case kPropSize:
      SetSize(value);
      return kStatusOk;
    default:
      break;
  }
  SetUpHead();
  return kStatusOk;
}

float CWaterColour::GetProperty(uint32_t id) {
  switch (id) {
    case kPropWeight:
      return GetWeight();
    case kPropThinning:
      return dilution_;
    case kPropLoading:
      return paintLoad_;
    case kPropPickupResist:
      return 1.0f - pickupStrength_;
    case kPropFlatWash:
      return flatMode_ != 0 ? 1.0f : 0.0f;
    case kPropDryPaint:
      return washBuffer_ != 0 ? 1.0f : 0.0f;
    case kPropAutoClean:
      return autoClean_ != 0 ? 1.0f : 0.0f;
    case kPropSize:
      return GetScaledSize();
    default:
      return 0.0f;
  }
}

gCStatus CWaterColour::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteFloat(dilution_);
  if (status == kStatusOk) status = stream->WriteFloat(paintLoad_);
  if (status == kStatusOk) status = stream->WriteUInt32(washBuffer_);
  if (status == kStatusOk) status = stream->WriteUInt32(flatMode_);
  if (status == kStatusOk) status = stream->WriteFloat(pickupStrength_);
  return status;
}

gCStatus CWaterColour::ReadOwnSettings(gCStream* stream, uint32_t length) {
  float value = 0.0f;
  uint32_t flag = 0;
  gCStatus status = stream->ReadFloat(&value);
  if (status != kStatusOk) return status;
  dilution_ = ClampSetting(value, 0.0f, 1.0f);
  if ((status = stream->ReadFloat(&value)) != kStatusOk) return status;
  paintLoad_ = ClampSetting(value, 0.0f, 1.0f);
  if ((status = stream->ReadUInt32(&flag)) != kStatusOk) return status;
  washBuffer_ = flag != 0 ? 1u : 0u;
  if ((status = stream->ReadUInt32(&flag)) != kStatusOk) return status;
  flatMode_ = flag != 0 ? 1u : 0u;
  // Older blocks end before the pickup strength; the next record's bytes are not it.
  if (length > 16) {
    if ((status = stream->ReadFloat(&value)) != kStatusOk) return status;
    pickupStrength_ = ClampSetting(value, 0.0f, 1.0f);
  }
  strokeOpacity_ = 1.0f;
  SetUpHead();
  return kStatusOk;
}
