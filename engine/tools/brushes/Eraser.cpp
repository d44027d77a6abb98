/*
 * Takes paint from canvas cells, or removes stickers when the target layer is a sticker layer.
 * ApplyModifiers turns the pressures at a step's two ends into one strength and one softness, and
 * rebuilds the head profile when that softness moves, so it has to run before the dabs that read
 * them. Dab and DabRow find a cell's profile value from its place in the quad and pass it, with
 * the pressures packed by Quad, to the cell routines. A per-thread memo keyed by build number
 * saves repeated profile samples.
 */
#include "engine/tools/brushes/Eraser.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/ToolContentHooks.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMath.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/detail/EraserCells.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/gCStream.h"

namespace {

// By default the strength follows the pressure; size and softness do not.
constexpr ToolModifier kEraserPressure[] = {
    {kPropWeight, 1.0f}, {kPropSize, 0.0f}, {CEraserNew::kPropSoftness, 0.0f}};

// One counter serves all erasers because they share each thread's memo: with a counter per eraser,
// two profiles could carry the same number and one would read the other's samples. Counting up
// before use makes the first build 1, so a fresh memo, whose build is 0, matches none.
std::atomic<uint64_t> gProfileBuilds{0};

// The head profile's samples by place across and width: a stroke's rows meet the same places
// from dab to dab, and a sample of a narrow head averages several entries. Direct-mapped, per
// thread (the bands of a quad run on the pool), for one build of one eraser's profile.
struct ProfileMemo {
  static constexpr uint32_t kSlots = 64;
  uint64_t build = 0;
  uint64_t filled = 0;  // a bit a slot
  uint32_t x[kSlots] = {}, w[kSlots] = {};
  float value[kSlots] = {};
};

thread_local ProfileMemo tProfileMemo;

// A null target or layer counts as no sticker layer, which sends the step to CToolBase.
bool OnStickers(const StrokeTarget* target) {
  return target && target->layer && target->layer->GetType() == kLayerSticker;
}

}  // namespace

CEraserNew::CEraserNew() {
  toolId_ = kToolEraser;
  // Its take depends on the paint, pressure and head alone.
  readsGrain_ = false;
  profileBuild_ = ++gProfileBuilds;
}

CToolBase* CEraserNew::Make() { return new CEraserNew(); }

gCStatus CEraserNew::ResetToDefaults() {
  softness_ = 0.5f;
  return CToolBase::ResetToDefaults();
}

gCStatus CEraserNew::InstallModifiers() {
  return SetModifierList(kModifiersPressure, kEraserPressure, 3);
}

void CEraserNew::ApplyModifiers() {
  // The mean of both ends' pressures serves the whole step: 0.4 and 0.6 give 0.5.
  const float pm = ClampSetting(
      (currentState_.head.pen.pressure + previousState_.head.pen.pressure) * 0.5f, 0.0f, 1.0f);
  const float softness = softness_ * paint::Factor(*this, kModifiersPressure, kPropSoftness, pm);
  sampleStrength_ = GetWeight() * paint::Factor(*this, kModifiersPressure, kPropWeight, pm);
  // sampleSoftness_ starts at -1, so the first call with a softness in 0..1 builds the profile.
  // Later calls with the same softness keep the build number, and with it the memo's samples.
  if (softness == sampleSoftness_) return;
  sampleSoftness_ = softness;
  profileBuild_ = ++gProfileBuilds;
  // k bends the bell curve. Softness 0 gives k = -1, and g / g = 1 makes the head flat; softness 1
  // gives k = 0 and leaves the bell as it is. At 0.5, k is about -0.67 and a g of 0.5 rises to
  // 0.75.
  const float k = 1.0f / (1.0f - softness * 0.5f) - 2.0f;
  for (int32_t i = 0; i < kPaintLoadEntries; ++i) {
    const float x = static_cast<float>(i - 60) / 60.0f * 3.5f;
    const float g = ToolExp(-0.5f * x * x);
    headProfile_[i][0] = g / (k * (1.0f - g) + 1.0f);
    headProfile_[i][1] = 0.0f;
  }
}

float CEraserNew::GetSizeForSample(const StrokeSample& sample) {
  const float low = GetMinSize();
  // The 0.01 is added before scaling to the range, so a size of 0 gives 1 + 99 * 0.01 = 1.99, and
  // a size of 0.5 at a factor of 1 gives 51.49.
  return low + (GetMaxSize() - low) * (size_ * paint::Factor(*this, kModifiersPressure, kPropSize,
                                                             sample.pen.pressure) +
                                       0.01f);
}

gCStatus CEraserNew::StepSegmentStart(StrokeTarget* target, IRect* dirty) {
  if (!OnStickers(target)) return CToolBase::StepSegmentStart(target, dirty);
  if (dirty) *dirty = IRect{0, 0, 0, 0};
  // Both centres start at the pen, so the first EraseStickers measures its step from here and not
  // from an earlier stroke's end.
  headCentre_ = FPoint{currentState_.head.pen.x, currentState_.head.pen.y};
  previousHeadCentre_ = headCentre_;
  return kStatusOk;
}

gCStatus CEraserNew::StepSegment(StrokeTarget* target, IRect* dirty) {
  if (!OnStickers(target)) return CToolBase::StepSegment(target, dirty);
  return EraseStickers(target, dirty);
}

gCStatus CEraserNew::StepSegmentEnd(StrokeTarget* target, IRect* dirty) {
  if (!OnStickers(target)) return CToolBase::StepSegmentEnd(target, dirty);
  return EraseStickers(target, dirty);
}

gCStatus CEraserNew::EraseStickers(StrokeTarget* target, IRect* dirty) {
  const StrokeSample& head = currentState_.head;
  headCentre_ = FPoint{head.pen.x, head.pen.y};
  const float dx = headCentre_.x - previousHeadCentre_.x,
              dy = headCentre_.y - previousHeadCentre_.y;
  centreStep_ = static_cast<float>(std::hypot(static_cast<double>(dx), static_cast<double>(dy)));
  if (head.corner != 0) alternate_ ^= 1u;
  segmentPhase_ = kPhaseMiddle;
  const float pm =
      ClampSetting((head.pen.pressure + previousState_.head.pen.pressure) * 0.5f, 0.0f, 1.0f);
  // GetSizeForSample reads the pressure from the sample it is given, so a copy carries the mean
  // and the real head stays as it was.
  StrokeSample pressed = head;
  pressed.pen.pressure = pm;
  const float r = GetSizeForSample(pressed) / 2.0f;
  IRect redrawn{0, 0, 0, 0};
  // A locked, hidden or other layer refuses; the stroke goes on regardless.
  (void)GetToolContentHooks()->EraseStickersAt(target->layer, headCentre_, r, pm,
                                               dirty ? dirty : &redrawn);
  strokeLength_ += centreStep_;
  previousHeadCentre_ = headCentre_;
  return kStatusHandled;
}

void CEraserNew::Dab(PaintCell* cell, int32_t, const float* alongAcross, float width,
                     int32_t coverage) {
  const float u = alongAcross[0], v = alongAcross[1];
  float b = 0.0f, unused = 0.0f;
  (void)SampleHeadProfile(&b, &unused, alternate_ != 0 ? 1.0f - v : v, width);
  if (segmentPhase_ == kPhaseTap) {
    // A round dab, its outermost two units fading.
    const float x = (v - 0.5f) * 2.0f, y = (u - 0.5f) * 2.0f;
    const float d2 = x * x + y * y;
    if (d2 > 1.0f) {
      b = 0.0f;
    } else {
      // r runs from 0 at the centre to 1 at the rim, so 0.5 - r / 2 reads the profile from its
      // middle outwards and turns a profile across the stroke into a round one.
      const float r = std::sqrt(d2);
      b = 0.0f;
      unused = 0.0f;
      (void)SampleHeadProfile(&b, &unused, 0.5f - r * 0.5f, width);
      // At a width of 20 the fade begins at r = 0.9, and at r = 0.95 it halves b.
      if (1.0f - r < 2.0f / width) b = b * (1.0f - r) * width * 0.5f;
    }
  } else if (segmentPhase_ != kPhaseMiddle) {
    // An opening end mirrors u, so one formula shapes both kinds of end. Below 0.3 the product
    // scales b down to nothing: a g of 0.15 halves it.
    const bool opening = segmentPhase_ == kPhaseStart || segmentPhase_ == kPhaseCornerOpen;
    const float g = paint::Bump(3.5f, v - 0.5f) * paint::Bump(3.5f, opening ? 1.0f - u : u);
    if (g <= 0.0f)
      b = 0.0f;
    else if (g < 0.3f)
      b = b * g / 0.3f;
  }
  EraseOneCell(Quad(), cell, u, b, coverage);
}

// In a quad's middle a cell's head profile depends on its place across and the width alone,
// which hold for many cells of a row: the profile is sampled once for each stretch of them,
// and the cells are then erased eight at a time, each as it would be alone.
void CEraserNew::DabRow(const DabRun& run) {
  // The profile array holds one tile side of cells, so a longer run goes to the base form, as do
  // the end and tap phases, whose profile also depends on u.
  if (segmentPhase_ != kPhaseMiddle || run.width == nullptr || run.count > kPaintTileSide) {
    CToolBase::DabRow(run);
    return;
  }
  float profile[kPaintTileSide];
  uint32_t keptX = 0, keptW = 0;
  float b = 0.0f;
  for (int32_t k = 0; k < run.count; ++k) {
    const float v = run.alongAcross[2 * k + 1];
    const float across = alternate_ != 0 ? 1.0f - v : v, w = run.width[k];
    uint32_t x = 0, wb = 0;
    std::memcpy(&x, &across, sizeof x);
    std::memcpy(&wb, &w, sizeof wb);
    // Bits are compared rather than floats, so a sample is reused only for exactly the inputs that
    // made it.
    if (k == 0 || x != keptX || wb != keptW) {
      b = ProfileAt(across, w);
      keptX = x;
      keptW = wb;
    }
    profile[k] = b;
  }
  const EraserQuad e = Quad();
  int32_t k = EraseCellsWide(e, run.cells, run.alongAcross, profile, run.coverage, run.count);
  // A row of 19 does 16 cells wide and 3 in padded lanes. A row of 3 goes straight to the loop
  // below, and so does a row of 8 or more with k still 0, since the wide form has then declined
  // it.
  if (k < run.count && k + 8 > run.count && (k > 0 || run.count >= 4)) {
    // The last few cells in lanes of their own, the spare lanes uncovered, so they take nothing.
    const int32_t left = run.count - k;
    // A copy is needed because eight full lanes at the row's end would read and write cells beyond
    // it.
    PaintCell cells[8] = {};
    float uv[16] = {}, profiles[8] = {};
    int32_t coverage[8] = {};
    for (int32_t j = 0; j < left; ++j) {
      cells[j] = run.cells[k + j];
      uv[2 * j] = run.alongAcross[2 * (k + j)];
      profiles[j] = profile[k + j];
      coverage[j] = run.coverage[k + j];
    }
    if (EraseCellsWide(e, cells, uv, profiles, coverage, 8) == 8) {
      for (int32_t j = 0; j < left; ++j) run.cells[k + j] = cells[j];
      k = run.count;
    }
  }
  for (; k < run.count; ++k)
    EraseOneCell(e, run.cells + k, run.alongAcross[2 * k], profile[k], run.coverage[k]);
}

float CEraserNew::ProfileAt(float across, float width) {
  uint32_t x = 0, w = 0;
  std::memcpy(&x, &across, sizeof x);
  std::memcpy(&w, &width, sizeof w);
  ProfileMemo& memo = tProfileMemo;
  // The memo holds another eraser's samples or an earlier build's; clearing the bits empties it
  // without touching the arrays.
  if (memo.build != profileBuild_) {
    memo.build = profileBuild_;
    memo.filled = 0;
  }
  // The top 6 of 32 bits give 0..63, which must match kSlots and the 64 bits of filled. Two places
  // sharing a slot cost only a new sample, as x and w are checked before a value is returned.
  const uint32_t slot = ((x * 0x9E3779B1u) ^ (w * 0x85EBCA77u)) >> 26;
  const uint64_t bit = uint64_t{1} << slot;
  if ((memo.filled & bit) != 0 && memo.x[slot] == x && memo.w[slot] == w) return memo.value[slot];
  float b = 0.0f, unused = 0.0f;
  (void)SampleHeadProfile(&b, &unused, across, width);
  memo.x[slot] = x;
  memo.w[slot] = w;
  memo.value[slot] = b;
  memo.filled |= bit;
  return b;
}

// Kept as a start and a rise, so a cell's pressure is pPrev plus rise times u: from 0.8 to 0.6 the
// rise is -0.2, and u = 0.5 gives 0.7.
EraserQuad CEraserNew::Quad() const {
  const float pPrev = previousState_.head.pen.pressure;
  return EraserQuad{pPrev, currentState_.head.pen.pressure - pPrev, sampleStrength_};
}

gCStatus CEraserNew::GetPropertyList(gCArray<CToolProperty*>* list) {
  const CToolProperty rows[] = {
      {kPropWeight, kPropertySlider}, {kPropSoftness, kPropertySlider}, {kPropSize, kPropertySize}};
  return AppendToolProperties(list, rows, static_cast<int32_t>(std::size(rows)));
}

gCStatus CEraserNew::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropSoftness:
      softness_ = value;
      // SetUpHead is empty for this tool; the next ApplyModifiers sees the changed softness and
      // rebuilds the profile then.
      SetUpHead();
      break;
    case kPropSize:
      SetSize(value);
      break;
    default:
      break;
  }
  return kStatusOk;
}

float CEraserNew::GetProperty(uint32_t id) {
  switch (id) {
    case kPropWeight:
      return GetWeight();
    case kPropSoftness:
      return softness_;
    case kPropSize:
      return size_;
    default:
      return 0.0f;
  }
}

gCStatus CEraserNew::WriteOwnSettings(gCStream* stream) { return stream->WriteFloat(softness_); }

gCStatus CEraserNew::ReadOwnSettings(gCStream* stream, uint32_t) {
  // Read into a local first, so a failed read leaves softness_ as it was.
  float softness = 0.0f;
  const gCStatus status = stream->ReadFloat(&softness);
  if (status != kStatusOk) return status;
  softness_ = ClampSetting(softness, 0.0f, 1.0f);
  SetUpHead();
  return kStatusOk;
}
