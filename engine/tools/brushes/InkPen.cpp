/*
 * Stamps an elliptical or rectangular nib into the map's transit tiles, keeping the larger value
 * in a cell, so overlapping stamps do not add up. While the stroke runs, ApplyModifiers sets the
 * nib's angle and width, and StampNib records the pen, works out a box and has StampNibRows fill
 * it, inline or in bands. With smoothing or taper on, those stamps are a preview: FinishStroke
 * reshapes the recorded samples, frees the tiles and runs the stroke through StampNib again, this
 * time saving undo. StepSegmentStart has to clear the samples first, and recordingSuppressed_
 * keeps the replay from recording itself.
 */
#include "engine/tools/brushes/InkPen.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

#include "engine/cells/PenStateMath.h"
#include "engine/tools/base/BlendModeProperty.h"
#include "engine/tools/base/PenSampleList.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMath.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/brushes/Pencil.h"
#include "engine/tools/detail/PaintNotation.h"
#include "engine/tools/detail/StrokeReplay.h"
#include "engine/tools/detail/TransitStamp.h"
#include "framework/core/SinCosTable.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCStream.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/gCProgress.h"

namespace {

constexpr double kInkPenTwoPi = 6.283185307179586;
constexpr uint32_t kPropWidthRatio = 3000000072u;
constexpr uint32_t kPropRectangular = 3000000074u;
constexpr uint32_t kPropSmoothing = 3000000075u;
constexpr uint32_t kPropSoftEdges = 3000000088u;
constexpr uint32_t kPropTaper = 3000000058u;
constexpr uint32_t kPropTaperPeak = 150159u;
constexpr uint32_t kPropOpacity = 3000000101u;
// Below this smoothing and taper do nothing.
constexpr float kNoEffect = 0.006f;
// A stamp of fewer rows is not worth handing to the pool.
constexpr int32_t kPooledRows = 12;

constexpr ToolModifier kWheelList[] = {
    {kPropSize, 1.0f}, {kPropWidthRatio, 0.0f}, {kPropHeadAngle, 0.0f}};
constexpr ToolModifier kTwistList[] = {{kPropHeadAngle, 1.0f}};

using paint::Clamp01;

}  // namespace

// Starting at the resting wheel value means a pen without a wheel does not look like one that
// moved, so ApplyModifiers leaves the properties alone.
CInkPen::CInkPen() : lastWheel_(kDefaultPenSample.tangentPressure) {
  toolId_ = kToolInkPen;
  samples_.SetGrowStep(0);
  nibJobs_.SetGrowStep(0);
}

CInkPen::~CInkPen() = default;

CToolBase* CInkPen::Make() { return new CInkPen(); }

gCStatus CInkPen::ResetToDefaults() {
  widthRatio_ = 1.0f;
  rectangular_ = 0;
  headAngle_ = 0.0f;
  previousNibAngle_ = 0.0f;
  smoothing_ = 0.1f;
  softEdges_ = 1;
  taperPeak_ = 0.5f;
  return CToolBase::ResetToDefaults();
}

gCStatus CInkPen::InstallModifiers() {
  gCStatus status = SetModifierList(kModifiersWheel, kWheelList, 3);
  if (status == kStatusOk) status = SetModifierList(kModifiersTwist, kTwistList, 1);
  return status;
}

void CInkPen::ApplyModifiers() {
  const StrokeSample& h = currentState_.head;
  // The wheel sets its properties only when it moved since this tool last looked; a pen
  // without one rests at full.
  const float t = h.pen.tangentPressure;
  if (t != lastWheel_) {
    for (int32_t i = 0; i < ModifierList(kModifiersWheel).Count(); ++i) {
      const ToolModifier entry = ModifierList(kModifiersWheel)[i];
      const float a = entry.amount;
      if (!(a > kNoModifier) || a == 0.0f) continue;
      // An amount of -1 turns the wheel round: at 0.25 it sets 1 - 0.25 = 0.75. Values within 0.01
      // of either end snap to it, so that the ends can be reached. An amount of 0 leaves the
      // property alone.
      float v = a > 0.0f ? a * t : 1.0f + a * t;
      if (v <= 0.0f || v < 0.01f) v = 0.0f;
      if (v >= 1.0f || v > 0.99f) v = 1.0f;
      (void)SetProperty(entry.propertyId, v);  // always kStatusOk
      if (cloneIndex_ == 0) engineChangePending_ = 1;
    }
    lastWheel_ = t;
  }
  workingWidthRatio_ = widthRatio_;
  float angle = headAngle_;
  const float m = GetModifierAmount(kModifiersTwist, kPropHeadAngle);
  if (m > kNoModifier) angle = headAngle_ - (h.pen.twist * m + (m > 0.0f ? 0.0f : 1.0f));
  angle = paint::Wrap01(angle);
  if (segmentCount_ > 0) {
    const float previous = previousNibAngle_;
    // Takes the short way round the circle before easing a tenth of the way. From 0.95 to 0.05 the
    // gap is 0.9, so 0.05 becomes 1.05 and the eased angle is 0.855 + 0.105 = 0.96, not a swing
    // back through 0.5.
    if (std::fabs(angle - previous) > 0.5f) angle += previous <= angle ? -1.0f : 1.0f;
    angle = previous / 10.0f * 9.0f + angle / 10.0f;
    // A quickly turning nib widens toward round.
    float d = std::fabs(previous - angle) * 2.0f;
    if (d > 1.0f) d = 2.0f - d;
    d = std::min(d * 4.0f, 1.0f);
    // With a width ratio of 0.2 and an eased turn of 0.01, d is 0.08 and the nib widens to 0.8 *
    // 0.08 + 0.2 = 0.264. An eased turn is at most 0.05, which gives a d of 0.4.
    workingWidthRatio_ = (1.0f - widthRatio_) * d + widthRatio_;
    angle = paint::Wrap01(angle);
  }
  workingNibAngle_ = previousNibAngle_ = angle;
}

// Leaves previousNibAngle_ alone and answers without the easing of ApplyModifiers. The setting
// runs backwards over half a turn: 0.25 with no twist amount gives 0.75 of pi.
float CInkPen::GetHeadAngle() {
  float x = headAngle_;
  const float m = GetModifierAmount(kModifiersTwist, kPropHeadAngle);
  if (m > kNoModifier) x = x - (currentState_.head.pen.twist * m + (m > 0.0f ? 0.0f : 1.0f));
  return static_cast<float>((1.0 - static_cast<double>(paint::Wrap01(x))) * (kInkPenTwoPi / 2.0));
}

// Weights above 0.75 lift the pressure towards 1: at 0.875 a pressure of 0.5 becomes 0.5 + 0.125 *
// 0.5 * 4 = 0.75, and at weight 1 pressure matters only through a size modifier. rawSize_ keeps
// the size before the floor of 2, and StampNib reads it to lighten thin lines.
float CInkPen::GetSizeForSample(const StrokeSample& sample) {
  float p = sample.pen.pressure;
  if (weight_ > 0.75f) p = p + (weight_ - 0.75f) * (1.0f - p) * 4.0f;
  float size = size_;
  const float m = GetModifierAmount(kModifiersPressure, kPropSize);
  if (m > kNoModifier) {
    const float x = sample.pen.pressure * m;
    size = m > 0.0f ? size * x : size + size * x;
  }
  rawSize_ = 0.5f + (150.0f - 0.5f) * p * size;
  return std::max(rawSize_, 2.0f);
}

// An ellipse 32 across at half width is stamped every 32 / 16 * 0.5 + 0.2 = 1.2 cells. The
// narrower the nib, the closer the stamps, so that its short side leaves no gaps.
float CInkPen::GetDabSpacing(float size) {
  return rectangular_ != 0 ? 1.0f : size * 0.0625f * workingWidthRatio_ + 0.2f;
}

gCStatus CInkPen::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteFloat(widthRatio_);
  if (status == kStatusOk) status = stream->WriteFloat(headAngle_);
  if (status == kStatusOk) status = stream->WriteUInt32(rectangular_ != 0 ? 1u : 0u);
  if (status == kStatusOk) status = stream->WriteFloat(smoothing_);
  if (status == kStatusOk) status = stream->WriteInt32(static_cast<int32_t>(strokeBlendMode_));
  if (status == kStatusOk) status = stream->WriteFloat(strokeOpacity_);
  if (status == kStatusOk) status = stream->WriteUInt32(softEdges_ != 0 ? 1u : 0u);
  if (status == kStatusOk) status = stream->WriteFloat(taper_);
  if (status == kStatusOk) status = stream->WriteFloat(taperPeak_);
  return status;
}

// The first four fields must be there; the later groups are read only while bytes remain, and the
// opacity comes with the blend mode. Missing groups keep their present values, and a failed read
// keeps the fields already taken but skips SetUpHead.
gCStatus CInkPen::ReadOwnSettings(gCStream* stream, uint32_t length) {
  const int64_t start = stream->Tell();
  auto bytesLeft = [&] { return stream->Tell() - start < static_cast<int64_t>(length); };
  auto readUnit = [&](float* field) {
    float value = 0.0f;
    const gCStatus status = stream->ReadFloat(&value);
    if (status == kStatusOk) *field = ClampSetting(value, 0.0f, 1.0f);
    return status;
  };
  auto readFlag = [&](uint32_t* field) {
    uint32_t value = 0;
    const gCStatus status = stream->ReadUInt32(&value);
    if (status == kStatusOk) *field = value != 0 ? 1u : 0u;
    return status;
  };
  gCStatus status = readUnit(&widthRatio_);
  if (status == kStatusOk) status = readUnit(&headAngle_);
  if (status == kStatusOk) status = readFlag(&rectangular_);
  if (status == kStatusOk) status = readUnit(&smoothing_);
  if (status == kStatusOk && bytesLeft()) {
    int32_t mode = 0;
    status = stream->ReadInt32(&mode);
    if (status == kStatusOk) {
      strokeBlendMode_ = mode >= 0 && mode < static_cast<int32_t>(kStrokeBlendModeCount)
                             ? static_cast<uint32_t>(mode)
                             : 0u;
      status = readUnit(&strokeOpacity_);
    }
  }
  if (status == kStatusOk && bytesLeft()) status = readFlag(&softEdges_);
  if (status == kStatusOk && bytesLeft()) status = readUnit(&taper_);
  if (status == kStatusOk && bytesLeft()) status = readUnit(&taperPeak_);
  if (status != kStatusOk) return status;
  SetUpHead();
  return kStatusOk;
}

gCStatus CInkPen::GetPropertyList(gCArray<CToolProperty*>* list) {
  const CToolProperty rows[] = {{kPropStrokeBlendMode, kPropertyChoice, kBlendModeChoices,
                                 kBlendModeListId, kBlendModeIconListId},
                                {kPropWeight, kPropertySlider},
                                {kPropWidthRatio, kPropertySlider},
                                {kPropHeadAngle, kPropertySlider},
                                {kPropOpacity, kPropertySlider},
                                {kPropSmoothing, kPropertySlider},
                                {kPropTaper, kPropertySlider},
                                {kPropTaperPeak, kPropertySlider},
                                {kPropRectangular, kPropertyFlag},
                                {kPropSoftEdges, kPropertyFlag},
                                {kPropSize, kPropertySize}};
  return AppendToolProperties(list, rows, static_cast<int32_t>(std::size(rows)));
}

// The size returns early; the other ids, unknown ones included, end in SetUpHead. ApplyModifiers
// comes through here too when the wheel moves.
gCStatus CInkPen::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropStrokeBlendMode:
      // A position that names no mode leaves the mode as it was.
      (void)BlendModeFromListPosition(value, &strokeBlendMode_);
      break;
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropWidthRatio:
      widthRatio_ = value;
      break;
    case kPropHeadAngle:
      headAngle_ = value;
      break;
    case kPropOpacity:
      strokeOpacity_ = value;
      break;
    case kPropSmoothing:
      smoothing_ = value;
      break;
    case kPropTaper:
      taper_ = value;
      break;
    case kPropTaperPeak:
      taperPeak_ = value;
      break;
    case kPropRectangular:
      rectangular_ = value != 0.0f ? 1u : 0u;
      break;
    case kPropSoftEdges:
      softEdges_ = value != 0.0f ? 1u : 0u;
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

float CInkPen::GetProperty(uint32_t id) {
  switch (id) {
    case kPropStrokeBlendMode:
      return BlendModeListPosition(strokeBlendMode_);
    case kPropWeight:
      return GetWeight();
    case kPropWidthRatio:
      return widthRatio_;
    case kPropHeadAngle:
      return headAngle_;
    case kPropOpacity:
      return strokeOpacity_;
    case kPropSmoothing:
      return smoothing_;
    case kPropTaper:
      return taper_;
    case kPropTaperPeak:
      return taperPeak_;
    case kPropRectangular:
      return rectangular_ != 0 ? 1.0f : 0.0f;
    case kPropSoftEdges:
      return softEdges_ != 0 ? 1.0f : 0.0f;
    case kPropSize:
      return size_;
    default:
      return 0.0f;
  }
}

gCStatus CInkPen::StepSegmentStart(StrokeTarget*, IRect* dirty) {
  if (dirty) *dirty = {0, 0, 0, 0};
  headCentre_ = previousHeadCentre_ = {currentState_.head.pen.x, currentState_.head.pen.y};
  recordingSuppressed_ = 0;
  (void)samples_.RemoveAll();  // always kStatusOk
  return kStatusOk;
}

gCStatus CInkPen::StepSegment(StrokeTarget* target, IRect* dirty) {
  // Without smoothing or taper no replay follows: the live stamps are final, saved for undo.
  const bool final = smoothing_ < kNoEffect && taper_ < kNoEffect;
  return StampNib(target, dirty, 0, final ? 1u : 0u);
}

gCStatus CInkPen::StepSegmentEnd(StrokeTarget* target, IRect* dirty) {
  // The count is of samples recorded before this call. For a tap the list is emptied after the
  // stamp, so FinishStroke finds nothing to replay and lays the stamp as it stands.
  if (samples_.Count() >= 2) return StepSegment(target, dirty);
  // A tap is stamped once, for good, and not replayed.
  const gCStatus status = StampNib(target, dirty, 0, 1);
  (void)samples_.RemoveAll();  // always kStatusOk
  return status == kStatusHandled ? kStatusOk : status;
}

// With measureOnly set, the same box and cells are worked out and reported as dirty, but no sample
// is recorded, no centre moves and no coverage changes. A missing map or a box off the canvas
// returns kStatusHandled.
gCStatus CInkPen::StampNib(StrokeTarget* target, IRect* rect, uint32_t measureOnly,
                           uint32_t saveUndo) {
  if (rect) *rect = {0, 0, 0, 0};
  const StrokeSample& h = currentState_.head;
  const StrokeSample& hp = previousState_.head;
  if (measureOnly == 0) {
    headCentre_ = {h.pen.x, h.pen.y};
    centreStep_ = StampDistance(headCentre_, previousHeadCentre_);
    // A sample that cannot be kept is left out of the replay; the stroke goes on.
    if (recordingSuppressed_ == 0) (void)PenSampleListAdd(&samples_, h.pen);
    if (h.corner != 0) alternate_ ^= 1u;
  }
  CPaintCellMap* map = target && target->cells ? target->cells->GetMap() : nullptr;
  if (!map) return kStatusHandled;
  StrokeSample held = h;
  held.pen.pressure = Clamp01((hp.pen.pressure + h.pen.pressure) * 0.5f);
  const float r = GetSizeForSample(held) * 0.5f;
  // The nib's angle spans half a turn over the setting's range.
  const float a = GetToolEngineHost()->MapAngle(cloneIndex_, workingNibAngle_ * 0.5f);
  // Where MapAngle returns its input, a nib angle of 0 gives s = 1 and c = 0, which lays the long
  // side r along x; an angle of 0.5 gives s = 0 and c = 1, which stands it along y.
  const double theta = (1.5 - static_cast<double>(a)) * kInkPenTwoPi;
  const float s = static_cast<float>(std::sin(theta - kInkPenTwoPi / 4.0));
  const float c = static_cast<float>(std::cos(theta - kInkPenTwoPi / 4.0));
  float peak = 65535.0f;
  // Thin lines get lighter instead of thinner.
  if (rawSize_ < 2.0f && softEdges_ != 0) peak = rawSize_ * 0.5f * 65535.0f;

  // The box holds the whole nib: a narrow rectangle keeps a half length of up to 2 along it.
  float hx = r * workingWidthRatio_;
  // StampNibRows applies the same lower limit to its short half side; the two have to agree or the
  // box would cut the nib off.
  if (rectangular_ != 0 && hx < std::min(r, 2.0f)) hx = std::min(r, 2.0f);
  float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
  for (const float cx : {-hx, hx}) {
    for (const float cy : {-r, r}) {
      const float x = cx * c + cy * s, y = cy * c - cx * s;
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
  const IRect bounds = map->GetBounds();
  const int32_t width = canvas_ ? std::min(canvas_->GetWidth(), bounds.right) : bounds.right;
  const int32_t height = canvas_ ? std::min(canvas_->GetHeight(), bounds.bottom) : bounds.bottom;
  const double x = h.pen.x, y = h.pen.y;
  IRect box{RoundToInt32(x + minX - 1.0), RoundToInt32(y + minY - 1.0),
            RoundToInt32(x + maxX + 1.0), RoundToInt32(y + maxY + 1.0)};
  box.left = std::clamp(box.left, 0, width), box.right = std::clamp(box.right, 0, width);
  box.top = std::clamp(box.top, 0, height), box.bottom = std::clamp(box.bottom, 0, height);
  if (rect) *rect = box;
  if (box.right <= box.left || box.bottom <= box.top) return kStatusHandled;
  if (saveUndo != 0 && canvas_) {
    // Coverage that undo could not take back is not laid.
    const gCStatus saved = canvas_->UndoSaveTilesInRect(target->layer, box);
    if (saved != kStatusOk) return saved;
  }

  const InkNibJob stamp{
      target, box, 0,    box.bottom - box.top,      r,
      s,      c,   peak, static_cast<float>(theta), static_cast<int32_t>(measureOnly)};
  const int32_t rows = box.bottom - box.top;
  const int32_t bands = static_cast<int32_t>(WorkerJob::BandCount());
  queuedNibBands_ = 0;
  if (bands < 2 || rows < kPooledRows || nibJobs_.Reserve(bands) != kStatusOk) {
    StampNibRows(stamp);
  } else {
    // Five bands and 30 rows give 30 / 4 + 1 = 8 rows each: 8, 8, 8 and 6, which fills only four
    // bands. The lower limit of 4 keeps bands from getting too small.
    const int32_t per = std::max(rows / (bands - 1) + 1, 4);
    nibJobs_.RemoveAt(0, nibJobs_.Count());  // keeps the room
    for (int32_t k = 0; k < bands && k * per < rows; ++k) {
      InkNibJob job = stamp;
      job.firstRow = k * per;
      job.endRow = std::min((k + 1) * per, rows);
      (void)nibJobs_.Add(job);  // within the reserved room: cannot fail
    }
    WorkerJob jobs;
    jobs.Init();
    for (int32_t k = 0; k < nibJobs_.Count(); ++k) {
      if (jobs.Queue(&RunNibJob, this, static_cast<uint64_t>(k)) != kStatusOk)
        StampNibRows(nibJobs_[k]);  // a band the pool could not take runs here
      else
        ++queuedNibBands_;
    }
    jobs.Wait();
    jobs.Destroy();
  }
  if (measureOnly == 0) {
    strokeLength_ += centreStep_;
    previousHeadCentre_ = headCentre_;
  }
  return kStatusHandled;
}

uint32_t CInkPen::RunNibJob(void* tool, uint64_t job) {
  CInkPen* self = static_cast<CInkPen*>(tool);
  self->StampNibRows(self->nibJobs_[static_cast<int32_t>(job)]);
  return 0;
}

void CInkPen::StampNibRows(const InkNibJob& job) {
  const StrokeTarget& target = *job.target;
  CPaintCellMap* map = target.cells->GetMap();
  const float r = job.r, s = job.s, c = job.c;
  const float ratio = workingWidthRatio_;
  float rB;
  if (rectangular_ == 0) {
    rB = std::max(r * ratio, 1.0f);
  } else {
    rB = r * ratio;
    if (rB < std::min(r, 2.0f)) rB = std::min(r, 2.0f);
  }
  // Inside this radius even the nearest rim is two cells off, so coverage is full and the angle
  // need not be worked out. This relies on rB being the shorter half axis.
  const float inner2 = rB > 2.0f ? (rB - 2.0f) * (rB - 2.0f) : 0.0f;
  const float r2 = r * r, rB2 = rB * rB;
  const bool hard = softEdges_ == 0;
  const SinCosTable& table = SinCosTable::Get();
  const CImNav16* mask = StampMask(target);
  const float hx = currentState_.head.pen.x, hy = currentState_.head.pen.y;
  const double peak = job.peak;
  for (int32_t py = job.rect.top + job.firstRow; py < job.rect.top + job.endRow; ++py) {
    const float dy = static_cast<float>(py) - hy;
    const uint16_t* maskRow = mask && py < mask->GetHeight() ? mask->Row(py) : nullptr;
    int32_t xlo = 0x7FFFFFFF, xhi = -1;
    uint16_t* transit = nullptr;
    int32_t tileX = -1;
    for (int32_t px = job.rect.left; px < job.rect.right; ++px) {
      const float dx = static_cast<float>(px) - hx;
      float coverage;
      if (rectangular_ == 0) {
        const float d2 = dx * dx + dy * dy;
        if (d2 > r2) continue;
        if (d2 < inner2) {
          coverage = 1.0f;
        } else {
          float phi = ToolAtan2(-dx, dy) + job.theta - static_cast<float>(kInkPenTwoPi);
          if (phi < 0.0f) phi += static_cast<float>(kInkPenTwoPi);
          float sinPhi, cosPhi;
          table.Lookup(phi, sinPhi, cosPhi);
          const float cr = cosPhi * r, sb = sinPhi * rB;
          const float denominator = cr * cr + sb * sb;
          // This is the ellipse's squared radius in the direction phi, as the top always comes to
          // r2 * rB2. With r = 10 and rB = 5, phi = 0 gives 2500 / 100 = 25, the short half of 5,
          // and a quarter turn gives 2500 / 25 = 100, the long half of 10.
          const float rim2 = denominator > 0.0f ? (cr * cr * rB2 + sb * sb * r2) / denominator : r2;
          if (rim2 < d2) continue;
          // The gap to the rim along the ray is the coverage, so the edge fades over the last
          // cell; 0.3 inside the rim gives 0.3 when soft and nothing when hard.
          coverage = std::sqrt(rim2) - std::sqrt(d2);
          coverage = hard ? (coverage >= 0.5f ? 1.0f : 0.0f) : std::min(coverage, 1.0f);
        }
      } else {
        // Turning the offset back into the nib's own axes gives its distance to each pair of
        // sides. A soft corner with 0.5 on both axes gets 0.25; a hard nib rounds each axis first,
        // so the same cell is full.
        float ca = Clamp01(rB - std::fabs(dx * c - dy * s));
        float cb = Clamp01(r - std::fabs(dx * s + dy * c));
        if (hard) {
          ca = ca >= 0.5f ? 1.0f : 0.0f;
          cb = cb >= 0.5f ? 1.0f : 0.0f;
        }
        coverage = ca * cb;
      }
      const int32_t value = RoundToInt32(static_cast<double>(coverage) * peak);
      if (value <= 0) continue;
      uint32_t weight = 255;
      if (maskRow && px < mask->GetWidth() && (weight = StampMaskWeight(maskRow[px])) == 0)
        continue;
      // A measuring pass stops before TransitRow, so it makes no tiles. It also reports cells that
      // already hold more coverage than this stamp.
      if (job.measureOnly != 0) {
        xlo = std::min(xlo, px), xhi = px;
        continue;
      }
      if (weight != 255) KeepBeforePaintTile(target, map->TileIndexOf(px, py), toolLock_);
      if ((px >> kPaintTileShift) != tileX) {
        tileX = px >> kPaintTileShift;
        transit = TransitRow(map, px & ~kPaintTileMask, py, true);
      }
      if (!transit) continue;  // a tile that could not be made stays unstamped
      uint16_t& cell = transit[px & kPaintTileMask];
      const uint16_t v = static_cast<uint16_t>(std::min(value, 65535));
      if (v > cell) {
        cell = v;
        xlo = std::min(xlo, px), xhi = px;
      }
    }
    if (xhi < 0) continue;
    std::lock_guard<std::mutex> lock(toolLock_);
    AddDirtyRect({xlo, py, xhi, py});
  }
}

// With the peak at 0.25, the result is 0.5 both at u = 0.125 and at u = 0.625. A peak near either
// end would divide by almost nothing, so there the curve is one straight slope.
float CInkPen::TaperAt(float u) const {
  const float q = taperPeak_;
  if (q > 0.99f) return u;
  if (q < 0.01f) return 1.0f - u;
  return u <= q ? u / q : (1.0f - u) / (1.0f - q);
}

void CInkPen::Densify() {
  // Walking backwards means an insertion after i shifts only pairs already done.
  for (int32_t i = samples_.Count() - 2; i >= 0; --i) {
    const PenState a = samples_[i], b = samples_[i + 1];
    const float d = StampDistance({a.x, a.y}, {b.x, b.y});
    StrokeSample probe{b, 0};
    probe.pen.pressure = std::min(a.pressure, b.pressure);
    // The lower pressure of the pair normally gives the closer spacing, so the thin end gets
    // enough stamps. GetSizeForSample overwrites rawSize_ here, which StampNib sets again before
    // reading it.
    const float spacing = GetDabSpacing(GetSizeForSample(probe));
    if (!(spacing > 0.0f)) continue;
    // A distance of 10 at a spacing of 3 gives 3.33 - 0.5, rounded to 3, less one: two new samples
    // and gaps of 3.33. A pair closer than two spacings gets none.
    const int32_t m = RoundToInt32(static_cast<double>(d / spacing) - 0.5) - 1;
    if (m <= 0) continue;
    gCArray<PenState> between;
    if (between.Reserve(m) != kStatusOk) continue;  // this pair stays as it was
    PenState step;
    PenStateSubtract(step, b, a);
    for (int32_t j = 1; j <= m; ++j) {
      PenState part, at;
      PenStateScale(part, step, static_cast<float>(j));
      PenStateDivide(part, part, static_cast<float>(m + 1));
      PenStateAdd(at, a, part);
      (void)between.Add(at);  // reserved: cannot fail
    }
    (void)PenSampleListInsertAt(&samples_, i + 1, between);  // a failure keeps the pair
  }
}

void CInkPen::SmoothSamples() {
  const int32_t n = samples_.Count();
  if (n < 3) return;
  if (smoothing_ >= kNoEffect) {
    // A narrow nib is smoothed harder: at smoothing 0.1 a round one passes 5 and one at width 0.2
    // passes 0.1 * 50 * 1.8 = 9. n was taken before this and indexes the samples after it, so the
    // smoothing has to leave their number unchanged.
    const float f = rectangular_ != 0 ? 1.0f : 2.0f - workingWidthRatio_;
    CPencilNew::SmoothPenSamples(&samples_, smoothing_ * 50.0f * f);
  }
  if (taper_ < kNoEffect) return;
  // At a taper of 0.6 the pressure is scaled by 0.4 where w is 0 and by 0.4 + 0.6 * 0.5 = 0.7
  // where w is 0.5; the cubic lets the change level out at both ends.
  const float lo = std::max(0.0f, 1.0f - taper_), k = 1.0f - lo;
  for (int32_t i = 0; i < n; ++i) {
    const float w = TaperAt(static_cast<float>(i) / static_cast<float>(n - 1));
    samples_[i].pressure *= lo + k * (3.0f - 2.0f * w) * w * w;
  }
  // Comes last because it spaces by the tapered pressure: thinner stamps need to lie closer.
  Densify();
}

gCStatus CInkPen::FinishStroke(CCanvas* canvas, StrokeTarget* target) {
  CPaintCellMap* map = target && target->cells ? target->cells->GetMap() : nullptr;
  const bool first = IsFirstFinishingCopy(*this);
  const uint32_t valid = SharedTransitValid(map, first);
  gCStatus status = kStatusOk;
  if (valid != 0 && samples_.Count() > 0 && (smoothing_ >= kNoEffect || taper_ >= kNoEffect)) {
    gCArray<PenState> painted;
    if (PenSampleListCopy(&painted, samples_) != kStatusOk) {
      // The stroke as painted is laid: live stamps left waiting would be freed unlaid by the
      // next stroke's replay, and the paint the user saw would be gone.
      (void)samples_.RemoveAll();  // always kStatusOk
      return FinishWithLiveStamps(*this, canvas, target);
    }
    recordingSuppressed_ = 1;
    SmoothSamples();
    // The larger value wins in a cell, so old live coverage would show through the smoothed stroke
    // if it stayed. Only the first finishing copy frees the tiles, as a later one would wipe what
    // the first has laid.
    if (first && map) map->FreeTransitTiles();
    RestartStepsForReplay();
    gCProgress* reporter = nullptr;
    bool reporterRefused = false;
    // Setting segmentCount_ to the sample's index lets ApplyModifiers start its angle easing
    // afresh at 0. The measuring pass saves no undo; the laying pass does.
    status = ReplayStamps(
        *this, painted, samples_, 300,
        [this](int32_t i) { segmentCount_ = static_cast<uint32_t>(i); },
        [this, target](IRect* rect, bool measuring) {
          return StampNib(target, rect, measuring ? 1u : 0u, measuring ? 0u : 1u);
        },
        [&reporter, &reporterRefused](int32_t i, int32_t n) {
          // A long replay reports its progress; without a reporter it simply goes on, as the
          // stroke must still be laid.
          if (!reporter && !reporterRefused && i < n / 3) {
            reporter = new gCProgress(static_cast<uint32_t>(n), gCString(), 0);
            reporterRefused = reporter == nullptr;
          }
          // Reports only; nothing here can cancel the stroke.
          if (reporter)
            (void)reporter->SetStepOf(static_cast<uint32_t>(i), static_cast<uint32_t>(n));
        });
    delete reporter;
    recordingSuppressed_ = 0;
  }
  (void)samples_.RemoveAll();  // always kStatusOk
  // The base finish runs even after a failed replay, and the replay's error then takes precedence
  // over its result.
  const gCStatus finished = CToolBase::FinishStroke(canvas, target);
  return status != kStatusOk ? status : finished;
}
