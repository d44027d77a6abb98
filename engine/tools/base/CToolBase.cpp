/*
 * Keeps the settings and stroke state that painting tools share, and turns them into sizes, angles
 * and dirty areas. Setters reject or clamp a value before storing it, and a change that affects
 * the head marks it dirty and sets it up again. Symmetry, colour and the UI are reached through
 * the tool host, while the canvas may be absent and is tested before use.
 */
#include "engine/tools/base/CToolBase.h"

#include <cmath>

#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/tools/base/StrokeClock.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/dabs/GrainMemo.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

CToolBase::CToolBase() {
  previousHeadCentre_.x = -2e9f;
  sampleTimer_.Start();
  // One clock reading for all three, so that they start out equal.
  strokeClock_ = downClock_ = stepStamp_ = StrokeClockNow();
  moveTimer_.Start();
}

CToolBase::~CToolBase() = default;

// The head is set up even when installing the modifiers failed; that failure is still what the
// caller gets.
gCStatus CToolBase::ResetToDefaults() {
  weight_ = 0.5f;
  strokeBlendMode_ = 0;
  strokeOpacity_ = 1.0f;
  envelopeOn_ = 0;
  envelopeThreshold_ = envelopeRise_ = envelopeHold_ = envelopeFall_ = envelopeFloor_ = 0.0f;
  const gCStatus status = RestoreDefaultModifiers();
  SetUpHead();
  return status;
}

gCStatus CToolBase::RestoreDefaultModifiers() {
  // A tool installs only the lists it uses; the others are empty by default.
  for (gCArray<ToolModifier>& list : modifiers_) (void)list.RemoveAll();  // always kStatusOk
  return InstallModifiers();
}

gCStatus CToolBase::Initialise() {
  const gCStatus status = InstallModifiers();
  InvalidateHead();
  return status;
}

void CToolBase::InvalidateHead() {
  headDirty_ = 1;
  SetUpHead();
}

float CToolBase::GetMirroredValue() {
  // Odd copies take the complement, so 0.2 becomes 0.8; radial symmetry leaves the value as it is.
  if (cloneIndex_ % 2 == 1 && GetToolEngineHost()->SymmetryType() != kSymmetryRadial)
    return 1.0f - headAngle_;
  return headAngle_;
}

void CToolBase::SetSize(float size) {
  // A NaN fails both comparisons below and would be stored as the size.
  if (std::isnan(size)) return;
  size_ = size < 0.01f ? 0.01f : (size >= 10.0f ? 10.0f : size);
  InvalidateHead();
}

void CToolBase::SetScaledSize(float size, float scale) {
  if (std::isnan(size) || std::isnan(scale)) return;
  // The factors are clamped, not their product, which can therefore run from 0.0001 to 200.
  size_ = ClampSetting(size, 0.01f, 10.0f) * ClampSetting(scale, 0.01f, 20.0f);
}

float CToolBase::GetSizeForSample(const StrokeSample&) {
  const float low = GetMinSize();
  // Linear between the limits: with 2 and 10, a size of 0.25 gives 4.
  return low + (GetMaxSize() - low) * size_;
}

void CToolBase::SetWeight(float weight) {
  if (std::isnan(weight)) return;
  weight_ = ClampSetting(weight, 0.0f, 1.0f);
}

bool CToolBase::IsSilentClone() const {
  return cloneIndex_ != 0 && GetToolEngineHost()->SymmetryCopyCount() >= 2;
}

void CToolBase::SetAutoClean(uint32_t value) {
  autoClean_ = value != 0 ? 1u : 0u;
  // Set ahead of the clone test, so a silent clone skips only the message.
  if (value != 0) headDirty_ = 1;
  if (IsSilentClone()) return;
  // The message carries this local's address, which is valid only until the call returns.
  uint32_t data = autoClean_;
  // The UI only listens (script recording writes "AutoCleanTool"); its answer changes nothing.
  (void)ForwardToUI(kMsgAutoCleanChanged, reinterpret_cast<uintptr_t>(this),
                    reinterpret_cast<uintptr_t>(&data));
}

float CToolBase::GetHeadAngle() {
  // In turns, atan2 gives -0.5 to 0.5, so the sum is at most 1.25 and one subtraction brings it
  // back to 1 or less. A normal of (0, 1) gives 0.75, which without canvas rotation ends as 0.75
  // turns, about 4.71 radians.
  double a = std::atan2(-static_cast<double>(currentState_.normal[0]),
                        static_cast<double>(currentState_.normal[1])) /
                 kTwoPi +
             0.75;
  if (a > 1.0) a -= 1.0;
  const double rotation = canvas_ ? canvas_->GetRotation() : 0.0;
  double angle = std::fmod(((1.5 - a) - rotation) * kTwoPi, kTwoPi);
  // fmod keeps the sign of its first argument, so a negative angle needs one turn added.
  if (angle < 0.0) angle += kTwoPi;
  return static_cast<float>(angle);
}

float CToolBase::GetDabAngle(const StrokeSample& sample) {
  double d = sample.pen.azimuth;
  // Above this tilt value the stroke's direction replaces the pen's azimuth. Direction (1, 0)
  // gives 0.25, hence 1.25 turns or about 7.85 radians: the result is not wrapped to one turn.
  if (sample.pen.tilt > 0.95f) {
    d = std::atan2(static_cast<double>(currentState_.direction[1]),
                   static_cast<double>(currentState_.direction[0])) /
            kTwoPi +
        0.25;
  }
  return static_cast<float>((1.5 - d) * kTwoPi);
}

CColourValue* CToolBase::GetPaintColour(CColourValue* colour) {
  if (colour) GetToolEngineHost()->GetCurrentColour(colour);
  return colour;
}

float CToolBase::GetColourValue() { return GetToolEngineHost()->GetMetallicValue(); }

void CToolBase::AddDirtyRect(const IRect& rect) {
  if (!canvas_) return;
  CanvasDirtyRows* rows = canvas_->GetDirtyRows();
  const int32_t width = canvas_->GetWidth(), height = canvas_->GetHeight();
  int32_t* starts = DirtyRowStarts(rows, height);
  if (!starts || width < 1) return;
  int32_t* ends = rows->rowMaximum.GetData();
  // Both ends are inclusive. A rectangle beyond an edge is held to that edge: columns 120 to 130
  // on a canvas 100 wide mark column 99.
  auto hold = [](int32_t v, int32_t last) { return v < 0 ? 0 : (v > last ? last : v); };
  const int32_t top = hold(rect.top, height - 1), bottom = hold(rect.bottom, height - 1);
  const int32_t left = hold(rect.left, width - 1), right = hold(rect.right, width - 1);
  for (int32_t row = top; row <= bottom; ++row) {
    if (left < starts[row]) starts[row] = left;
    if (right > ends[row]) ends[row] = right;
  }
  // The overall bounds only widen here, like the row spans, so successive rectangles add up.
  if (top < rows->firstRow) rows->firstRow = top;
  if (bottom > rows->lastRow) rows->lastRow = bottom;
  if (left < rows->firstColumn) rows->firstColumn = left;
  if (right > rows->lastColumn) rows->lastColumn = right;
}

void CToolBase::CountFinishedStroke() {
  // Added as unsigned, since a signed count would overflow at its maximum; past 0x7FFFFFFF it
  // restarts at 0.
  const uint32_t next = static_cast<uint32_t>(strokeCount_) + 1u;
  strokeCount_ = next > 0x7FFFFFFFu ? 0 : static_cast<int32_t>(next);
  random_.Seed(strokeCount_);
}

void CToolBase::SelectStrokeBlend(CPaintCellMap* map, uint32_t mode) {
  // Modes 0 and 26 (and any without a function) lay the stroke over the cells.
  if (map) map->Stroke().strokeBlend = GetPaintBlendFunction(mode, 2, nullptr);
}

// The curve runs from p1 at t = 0 to p2 at t = 1, with p0 and p3 only shaping its ends. For 0, 0,
// 10, 10 on one axis, t = 0.25 gives about 2.03 and t = 0.5 gives 5.
FPoint CatmullRomPoint(const FPoint& p0, const FPoint& p1, const FPoint& p2, const FPoint& p3,
                       float t) {
  auto axis = [t](float a, float b, float c, float d) {
    const float c0 = 2.0f * b;
    const float c1 = c - a;
    const float c2 = 2.0f * a - 5.0f * b + 4.0f * c - d;
    const float c3 = -a + 3.0f * b - 3.0f * c + d;
    return (((c3 * t + c2) * t + c1) * t + c0) * 0.5f;
  };
  return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)};
}
