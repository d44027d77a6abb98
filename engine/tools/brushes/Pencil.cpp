/*
 * Lays the pencil's stroke in one of two ways, chosen by smoothLine_. With it off, each step goes
 * to the base class's dab pipeline, and BeforeDab fixes the colour and angles that the dabs share.
 * With it on, the steps skip that pipeline: StampSample raises the layer's transit coverage and
 * records the pen sample. FinishStroke then smooths the recorded samples, frees the live coverage
 * and replays the stamps. StepSegmentStart has to come first in a stroke, because it empties the
 * sample list and sets the head centres that later steps measure from.
 */
#include "engine/tools/brushes/Pencil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>

#include "engine/cells/GaussianFalloffTable.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PenStateMath.h"
#include "engine/tools/base/PenSampleList.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMath.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/detail/PaintNotation.h"
#include "engine/tools/detail/StrokeReplay.h"
#include "engine/tools/detail/TransitStamp.h"
#include "framework/core/gCStream.h"
#include "framework/image/RealToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kPencilPi = 3.14159265358979f;
constexpr float kPencilTwoPi = 6.28318530717959f;
constexpr uint32_t kPropSoftness = 3000000055u;
constexpr uint32_t kPropSide = 3000000057u;
constexpr uint32_t kPencilPropSmoothing = 3000000075u;
constexpr uint32_t kPropSmoothLine = 3000000095u;
// Below this the smoothing does nothing, so the live stamps are final.
constexpr float kNoSmoothing = 0.006f;

// An amount of 0 leaves the size as set, since GetSizeForSample then adds size times 0.
constexpr ToolModifier kPressureList[] = {{kPropSize, 0.0f}};
constexpr ToolModifier kPencilWheelList[] = {{kPropSize, 0.0f}, {kPropSoftness, 1.0f}};
constexpr ToolModifier kTiltList[] = {{kPropSide, 1.0f}};

using paint::Clamp01;

// The direction of travel as an angle: pi - atan2(x, y).
float TravelAngle(const float* d) { return kPencilPi - ToolAtan2(d[0], d[1]); }

}  // namespace

CPencilNew::CPencilNew() {
  toolId_ = kToolPencil;
  readsDabWidth_ = false;
  samples_.SetGrowStep(0);
}

CPencilNew::~CPencilNew() = default;

CToolBase* CPencilNew::Make() { return new CPencilNew(); }

// These values repeat the member initialisers in the header, so a changed default has to be
// changed in both places.
gCStatus CPencilNew::ResetToDefaults() {
  side_ = 0.0f;
  softness_ = 0.5f;
  smoothLine_ = 0;
  sideLatched_ = 0;
  smoothing_ = 0.3f;
  return CToolBase::ResetToDefaults();
}

gCStatus CPencilNew::InstallModifiers() {
  // The counts are given by hand and must match the arrays' lengths. The first list that fails
  // ends the chain and its status is returned.
  gCStatus status = SetModifierList(kModifiersPressure, kPressureList, 1);
  if (status == kStatusOk) status = SetModifierList(kModifiersTilt, kTiltList, 1);
  if (status == kStatusOk) status = SetModifierList(kModifiersWheel, kPencilWheelList, 2);
  return status;
}

// Starts again from the panel's settings on each call, so modulation never accumulates and the
// stored settings stay as the user left them. Pressure and tilt both come from the previous and
// current heads together, which softens jumps between samples.
void CPencilNew::ApplyModifiers() {
  const StrokeSample& h = currentState_.head;
  const StrokeSample& hp = previousState_.head;
  workingSide_ = side_;
  workingSoftness_ = softness_;
  const float t = Clamp01((hp.pen.pressure + h.pen.pressure) * 0.5f);
  const float m0 = GetModifierAmount(kModifiersPressure, kPropSoftness);
  // A positive amount scales softness up from nothing with pressure, while a negative one takes
  // away from the full setting. With softness 0.8 and t 0.25, an amount of 1 gives 0.2 and an
  // amount of -1 gives 0.6.
  if (m0 > kNoModifier)
    workingSoftness_ = m0 > 0.0f ? softness_ * t * m0 : softness_ + softness_ * t * m0;
  const float m3 = GetModifierAmount(kModifiersTilt, kPropSide);
  if (m3 > kNoModifier) {
    // Two tilts averaging 0.5 or less give the full effect, and an average of 1 gives none. Tilts
    // of 0.8 and 0.8 give 1 - 0.6 = 0.4, so a side setting of 0.5 with amount 1 becomes 0.5 + 0.4
    // * 0.5 = 0.7. Scaling by 1 - side_ keeps the result from passing 1 for amounts up to 1.
    const float tilt = 1.0f - Clamp01(hp.pen.tilt + h.pen.tilt - 1.0f);
    workingSide_ = side_ + std::fabs(m3) * tilt * (1.0f - side_);
  }
}

// In smooth-line mode this also stores the unfloored size in rawStampSize_, which StampSample
// reads straight after the call to lighten thin lines.
float CPencilNew::GetSizeForSample(const StrokeSample& sample) {
  float size = size_;
  const float m = GetModifierAmount(kModifiersPressure, kPropSize);
  if (m > kNoModifier) {
    const float x = sample.pen.pressure * m;
    size = m > 0.0f ? size * x : size + size * x;
  }
  const float low = GetMinSize(), high = GetMaxSize();
  if (smoothLine_ != 0) {
    rawStampSize_ = low + (high - low) * size;
    return std::max(rawStampSize_, 3.0f);
  }
  size = std::max(size, 0.1f);
  // The dab head is three times the nominal width. A size of 0.5 at pressure 1 gives 3 * (2 + 3 +
  // 0.3) = 15.9.
  return 3.0f * (low + (high - low) * size + 0.3f * sample.pen.pressure);
}

float CPencilNew::GetDabSpacing(float size) {
  // Spacing follows the size only above about 8; smaller heads keep a step of 1. A size of 15.9
  // gives 1.325 + 0.333, about 1.66.
  return smoothLine_ != 0 ? 1.0f : std::max(1.0f, size / 12.0f + 0.333f);
}

// The order of the four values is the stored format, and ReadOwnSettings must read them in the
// same order.
gCStatus CPencilNew::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteFloat(side_);
  if (status == kStatusOk) status = stream->WriteFloat(softness_);
  if (status == kStatusOk) status = stream->WriteUInt32(smoothLine_ != 0 ? 1u : 0u);
  if (status == kStatusOk) status = stream->WriteFloat(smoothing_);
  return status;
}

// The two floats are required, but the mode and the smoothing are read only while the block has
// bytes left. A block that ends early leaves those two members as they were and still succeeds.
gCStatus CPencilNew::ReadOwnSettings(gCStream* stream, uint32_t length) {
  const int64_t start = stream->Tell();
  auto bytesLeft = [&] { return stream->Tell() - start < static_cast<int64_t>(length); };
  // Held to the sliders' range like every setting read: a NaN would paint NaN coverage.
  gCStatus status = stream->ReadFloat(&side_);
  side_ = ClampSetting(side_, 0.0f, 1.0f);
  if (status != kStatusOk) return status;
  status = stream->ReadFloat(&softness_);
  softness_ = ClampSetting(softness_, 0.0f, 1.0f);
  if (status != kStatusOk) return status;
  if (bytesLeft()) {
    uint32_t mode = 0;
    if ((status = stream->ReadUInt32(&mode)) != kStatusOk) return status;
    smoothLine_ = mode != 0 ? 1u : 0u;
  }
  if (bytesLeft()) {
    float smoothing = 0.0f;
    if ((status = stream->ReadFloat(&smoothing)) != kStatusOk) return status;
    smoothing_ = ClampSetting(smoothing, 0.0f, 1.0f);
  }
  SetUpHead();
  return kStatusOk;
}

gCStatus CPencilNew::GetPropertyList(gCArray<CToolProperty*>* list) {
  const CToolProperty rows[] = {
      {kPropWeight, kPropertySlider},
      {kPropSoftness, kPropertySlider},
      {smoothLine_ != 0 ? kPencilPropSmoothing : kPropSide, kPropertySlider},
      {kPropSmoothLine, kPropertyFlag},
      {kPropSize, kPropertySize}};
  return AppendToolProperties(list, rows, static_cast<int32_t>(std::size(rows)));
}

gCStatus CPencilNew::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropSoftness:
      softness_ = value;
      break;
    // Both ids are taken in either mode, but the panels' checks know only the listed one:
    // each is held to its slider here, or an unlisted 1e30 would reach the smoothing's strides.
    case kPropSide:
      side_ = ClampSetting(value, 0.0f, 1.0f);
      break;
    case kPencilPropSmoothing:
      smoothing_ = ClampSetting(value, 0.0f, 1.0f);
      break;
    case kPropSmoothLine: {
      const uint32_t mode = value >= 0.5f ? 1u : 0u;
      // The message goes out only on a real change, so setting the flag to its present value does
      // not make the panel rebuild.
      if (mode != smoothLine_) {
        smoothLine_ = mode;
        // The panel rebuilds its rows: side amount and smoothing swap places.
        (void)ForwardToUI(kMsgPropertyListChanged, reinterpret_cast<uintptr_t>(this),
                          kPropSmoothLine);
      }
      break;
    }
    case kPropSize:
      SetSize(value);
      // Size returns here and skips the SetUpHead call that the other ids reach, unknown ones
      // included.
      return kStatusOk;
    default:
      break;
  }
  SetUpHead();
  return kStatusOk;
}

float CPencilNew::GetProperty(uint32_t id) {
  switch (id) {
    case kPropWeight:
      return GetWeight();
    case kPropSoftness:
      return softness_;
    case kPropSide:
      return side_;
    case kPencilPropSmoothing:
      return smoothing_;
    case kPropSmoothLine:
      return smoothLine_ != 0 ? 1.0f : 0.0f;
    case kPropSize:
      return size_;
    default:
      return 0.0f;
  }
}

// Checked at each step until it latches, so a stroke can begin with the point and turn to shading
// midway. After that, raising the pen does not turn it back; only StepSegmentStart clears the
// latch.
bool CPencilNew::InSideMode() {
  if (sideLatched_ == 0 && workingSide_ > 0.1f &&
      static_cast<double>(currentState_.head.pen.tilt) < 0.95)
    sideLatched_ = 1;
  return sideLatched_ != 0;
}

void CPencilNew::BeforeDab(StrokeTarget*) {
  // What every dab of the quad shares, read once for the workers.
  CColourValue colour;
  dabColour_ = PackColour(*GetPaintColour(&colour));
  const int32_t metal = RoundToInt32(static_cast<double>(GetColourValue()) * 255.0);
  dabMetal_ = static_cast<uint32_t>(std::clamp(metal, 0, 255));
  azimuth_ = currentState_.head.pen.azimuth * kPencilTwoPi;
  // Per quad: a sharp turn is laid as sub-quads, each with a direction of its own.
  float a1 = TravelAngle(currentState_.direction);
  float a2 = TravelAngle(previousState_.direction);
  // Angles run from 0 to two pi, so two nearly equal directions can lie at opposite ends of the
  // range. Adding a full turn to the smaller keeps the pair within pi of each other: 6.2 and 0.1
  // become 6.2 and about 6.38, a turn of 0.18 instead of 6.1.
  if (a1 - a2 > kPencilPi) a2 += kPencilTwoPi;
  if (a2 - a1 > kPencilPi) a1 += kPencilTwoPi;
  travelTo_ = a1;
  travelFrom_ = a2;
}

gCStatus CPencilNew::RunBaseStep(int32_t which, StrokeTarget* target, IRect* dirty) {
  auto step = [&]() {
    if (which == 0) return CToolBase::StepSegmentStart(target, dirty);
    if (which == 1) return CToolBase::StepSegment(target, dirty);
    return CToolBase::StepSegmentEnd(target, dirty);
  };
  if (!InSideMode()) return step();
  // Corners would bend or flip the cross axis of a shaded stroke.
  const float n[2] = {currentState_.normal[0], currentState_.normal[1]};
  const float np[2] = {previousState_.normal[0], previousState_.normal[1]};
  alternate_ = 0;
  currentState_.head.corner = 0;
  const gCStatus status = step();
  currentState_.normal[0] = n[0], currentState_.normal[1] = n[1];
  previousState_.normal[0] = np[0], previousState_.normal[1] = np[1];
  return status;
}

gCStatus CPencilNew::StepSegmentStart(StrokeTarget* target, IRect* dirty) {
  (void)samples_.RemoveAll();  // always kStatusOk
  recordingSuppressed_ = 0;
  // Both centres start at the pen, so the first stamp's step length is measured from where the
  // stroke began.
  headCentre_ = previousHeadCentre_ = {currentState_.head.pen.x, currentState_.head.pen.y};
  // Smooth-line mode neither stamps nor records at the start; its first stamp comes from the next
  // step.
  if (smoothLine_ != 0) {
    if (dirty) *dirty = {0, 0, 0, 0};
    return kStatusOk;
  }
  sideLatched_ = 0;
  return RunBaseStep(0, target, dirty);
}

gCStatus CPencilNew::StepSegment(StrokeTarget* target, IRect* dirty) {
  // Undo tiles are saved now only if these stamps are final. Otherwise the replay in FinishStroke
  // saves them as it lays the smoothed stroke.
  if (smoothLine_ != 0) return StampSample(target, dirty, 0, smoothing_ < kNoSmoothing ? 1u : 0u);
  return RunBaseStep(1, target, dirty);
}

gCStatus CPencilNew::StepSegmentEnd(StrokeTarget* target, IRect* dirty) {
  if (smoothLine_ != 0) return StampSample(target, dirty, 0, smoothing_ < kNoSmoothing ? 1u : 0u);
  return RunBaseStep(2, target, dirty);
}

gCStatus CPencilNew::StampSample(StrokeTarget* target, IRect* rect, uint32_t measureOnly,
                                 uint32_t saveUndo) {
  if (rect) *rect = {0, 0, 0, 0};
  const StrokeSample& h = currentState_.head;
  const StrokeSample& hp = previousState_.head;
  // Measuring must leave the stroke's state alone, so only a real stamp moves the head centre,
  // records a sample or flips the alternation.
  if (measureOnly == 0) {
    headCentre_ = {h.pen.x, h.pen.y};
    centreStep_ = StampDistance(headCentre_, previousHeadCentre_);
    // A sample that cannot be kept is left out of the replay; the stroke goes on.
    if (recordingSuppressed_ == 0) (void)PenSampleListAdd(&samples_, h.pen);
    if (h.corner != 0) alternate_ ^= 1u;
  }
  CPaintCellMap* map = target && target->cells ? target->cells->GetMap() : nullptr;
  if (!map) return kStatusOk;
  const float avg = (hp.pen.pressure + h.pen.pressure) * 0.5f;
  StrokeSample held = h;
  held.pen.pressure = Clamp01(avg);
  // This call has to come before the peak is adjusted, because it refreshes rawStampSize_. A raw
  // size of 2.4 is stamped 3 wide with its peak scaled by 0.8.
  const float r = GetSizeForSample(held) * 0.5f;
  float peak = avg * 65536.0f;
  // Thin lines get lighter instead of thinner.
  if (rawStampSize_ < 3.0f) peak = peak * rawStampSize_ / 3.0f;

  const IRect bounds = map->GetBounds();
  const int32_t width = canvas_ ? std::min(canvas_->GetWidth(), bounds.right) : bounds.right;
  const int32_t height = canvas_ ? std::min(canvas_->GetHeight(), bounds.bottom) : bounds.bottom;
  const double x = h.pen.x, y = h.pen.y;
  IRect box{RoundToInt32(x - r - 1.0), RoundToInt32(y - r - 1.0), RoundToInt32(x + r + 1.0),
            RoundToInt32(y + r + 1.0)};
  box.left = std::clamp(box.left, 0, width), box.right = std::clamp(box.right, 0, width);
  box.top = std::clamp(box.top, 0, height), box.bottom = std::clamp(box.bottom, 0, height);
  if (rect) *rect = box;
  if (box.right <= box.left || box.bottom <= box.top) return kStatusOk;
  if (saveUndo != 0 && canvas_) {
    // Coverage that undo could not take back is not laid.
    const gCStatus saved = canvas_->UndoSaveTilesInRect(target->layer, box);
    if (saved != kStatusOk) return saved;
  }

  const float* falloff = GaussianFalloffTable();
  const double r2 = static_cast<double>(r) * r;
  const int64_t soft = std::clamp<int64_t>(RoundToInt64(workingSoftness_ * 65535.0), 0, 65535);
  const CImNav16* mask = StampMask(*target);
  for (int32_t py = box.top; py < box.bottom; ++py) {
    const double dy = py - y;
    const uint16_t* maskRow = mask && py < mask->GetHeight() ? mask->Row(py) : nullptr;
    int32_t xlo = 0x7FFFFFFF, xhi = -1;
    uint16_t* transit = nullptr;
    int32_t tileX = -1;
    for (int32_t px = box.left; px < box.right; ++px) {
      const double dx = px - x;
      const double d2 = dx * dx + dy * dy;
      if (d2 >= r2) continue;
      // Indexing by squared distance avoids a square root per pixel. As d2 is below r2, the index
      // stays within 0 to 9999; half the radius gives a quarter of r2 and so entry 2500.
      const int32_t i = RoundToInt32(d2 * 9999.0 / r2);
      const int64_t val = std::min<int64_t>(65535, RoundToInt64(falloff[i] * peak));
      // Softness blends between the falloff and its square, which drops off faster towards the
      // rim. For val 32768 the square is 16384: softness 0 gives 16384, softness 0.5 gives 24576
      // and softness 1 gives 32768.
      const int64_t sq = (val * val) >> 16;
      int64_t out = val >= sq ? sq + (((val - sq) * soft + 0x7FFF) >> 16)
                              : sq - (((sq - val) * soft + 0x7FFF) >> 16);
      out = std::clamp<int64_t>(out, 0, 65535);
      uint32_t a = 255;
      // A mask weight of 0 skips the pixel. Other weights do not scale the coverage written here;
      // a partial one only makes the tile be kept before it is stamped.
      if (maskRow && px < mask->GetWidth() && (a = StampMaskWeight(maskRow[px])) == 0) continue;
      // Measuring stops before the zero-coverage test and the tile lookup, so it marks the disc's
      // unmasked pixels without creating tiles or writing coverage.
      if (measureOnly != 0) {
        xlo = std::min(xlo, px), xhi = px;
        continue;
      }
      if (out == 0) continue;
      if (a != 255) KeepBeforePaintTile(*target, map->TileIndexOf(px, py), toolLock_);
      // The row pointer is looked up once per tile crossed. tileX starts at -1 on each row because
      // a pointer from the row above would address the wrong line.
      if ((px >> kPaintTileShift) != tileX) {
        tileX = px >> kPaintTileShift;
        transit = TransitRow(map, px & ~kPaintTileMask, py, true);
      }
      if (!transit) continue;  // a tile that could not be made stays unstamped
      uint16_t& value = transit[px & kPaintTileMask];
      // Coverage keeps the larger value instead of adding, so closely spaced stamps do not darken
      // where they overlap. Over 24576, a stamp of 20000 changes nothing and the pixel is not
      // marked dirty.
      if (static_cast<uint16_t>(out) > value) {
        value = static_cast<uint16_t>(out);
        xlo = std::min(xlo, px), xhi = px;
      }
    }
    if (xhi >= 0) AddDirtyRect({xlo, py, xhi, py});
  }
  if (measureOnly == 0) {
    strokeLength_ += centreStep_;
    previousHeadCentre_ = headCentre_;
  }
  return kStatusOk;
}

// Filters in place with strides that halve down to 1, so wide wobbles are evened out first and
// small ones last. The first pass moves positions only; the later ones average the whole pen state
// with weights 1, 2, 1.
void CPencilNew::SmoothPenSamples(gCArray<PenState>* samples, float amount) {
  const int32_t n = samples->Count();
  // Written as a negated comparison so that a NaN amount also returns. The 0.9 limit keeps level
  // above zero, which the shift by k relies on.
  if (n < 3 || !(amount >= 0.9f)) return;
  // The whole part of level picks the first stride and the fraction its strength, so the effect
  // grows gradually with the setting. The default smoothing of 0.3 gives amount 6 and level 3.585:
  // a first stride of 8 at strength 0.585, then full passes at 4, 2 and 1.
  const double level = std::log2(static_cast<double>(amount)) + 1.0;
  const int32_t k = static_cast<int32_t>(std::min(level, 31.0));
  // A stride past the samples halves until it fits; the first pass then weighs fully.
  int64_t stride = int64_t{1} << k;
  float frac = static_cast<float>(level - k);
  if (stride > n || level >= 31.0) {
    frac = 1.0f;
    while (stride > n) stride >>= 1;
  }
  const float wt = frac * 0.25f, c = 1.0f - 2.0f * wt;
  PenState* s = &(*samples)[0];
  // Copies, because the passes overwrite both ends while still using them as the neighbours beyond
  // the list.
  const PenState first = s[0], last = s[n - 1];
  for (int64_t j = 0; j < stride; ++j) {
    PenState before = first;
    for (int64_t i = j; i < n; i += stride) {
      const PenState& after = i + stride < n ? s[i + stride] : last;
      // The unfiltered value is kept for the next sample, so each pass reads only its own input.
      // At stride 1, x values 0, 4, 0 become 1, 2, 1; the ends move too.
      const PenState self = s[i];
      s[i].x = c * self.x + wt * (before.x + after.x);
      s[i].y = c * self.y + wt * (before.y + after.y);
      before = self;
    }
  }
  for (stride >>= 1; stride >= 1; stride >>= 1) {
    for (int64_t j = 0; j < stride; ++j) {
      PenState before = first;
      for (int64_t i = j; i < n; i += stride) {
        const PenState& after = i + stride < n ? s[i + stride] : last;
        const PenState self = s[i];
        PenState sum;
        PenStateAdd(sum, before, self);
        PenStateAdd(sum, sum, self);
        PenStateAdd(sum, sum, after);
        PenStateDivide(s[i], sum, 4.0f);
        before = self;
      }
    }
  }
}

void CPencilNew::SmoothSamples() { SmoothPenSamples(&samples_, 20.0f * smoothing_); }

// Replays only if samples were recorded, which only StampSample does, so ordinary pencil strokes
// go straight to the base finish.
gCStatus CPencilNew::FinishStroke(CCanvas* canvas, StrokeTarget* target) {
  CPaintCellMap* map = target && target->cells ? target->cells->GetMap() : nullptr;
  const bool first = IsFirstFinishingCopy(*this);
  const uint32_t valid = SharedTransitValid(map, first);
  gCStatus status = kStatusOk;
  if (valid != 0 && smoothing_ >= kNoSmoothing && samples_.Count() > 0) {
    gCArray<PenState> painted;
    // The copy is made before the live coverage is freed, so if it fails there are still stamps to
    // finish the stroke with.
    if (PenSampleListCopy(&painted, samples_) != kStatusOk) {
      (void)samples_.RemoveAll();  // always kStatusOk
      return FinishWithLiveStamps(*this, canvas, target);
    }
    // The replay calls StampSample, which would otherwise append to the very list being replayed.
    recordingSuppressed_ = 1;
    SmoothSamples();
    // Clears the live stamps first. Coverage keeps the maximum, so the unsmoothed line would
    // otherwise show through beside the smoothed one.
    if (first && map) map->FreeTransitTiles();
    RestartStepsForReplay();
    status = ReplayStamps(
        *this, painted, samples_, 200,
        [this](int32_t i) { segmentCount_ = static_cast<uint32_t>(i); },
        [this, target](IRect* rect, bool measuring) {
          return StampSample(target, rect, measuring ? 1u : 0u, measuring ? 0u : 1u);
        },
        [](int32_t, int32_t) {});
    recordingSuppressed_ = 0;
  }
  (void)samples_.RemoveAll();  // always kStatusOk
  const gCStatus finished = CToolBase::FinishStroke(canvas, target);
  // The base finish runs even after a failed replay, and the replay's error is the one reported.
  return status != kStatusOk ? status : finished;
}
