/*
 * Draws the symmetry guides over the canvas view, marks them for repainting, and lets the user
 * drag the centre or an axis. The guides are rays from the centre in the guide widget's frame, at
 * the axis angle less the view's rotation; drawing, invalidating and hit testing compute them
 * alike and must stay in step. A press runs its own message loop in OnControlButtonDown, which
 * takes DragControl through phases 0, 1 and 2, while drag_ keeps the grab state in canvas units
 * between calls.
 */
#include <cmath>

#include "engine/backbone/detail/OverlayWidgets.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/Geometry.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/LineDraw.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/InvalidateSegment.h"

namespace {

constexpr float kSymmetryGuidesTwoPi = 6.28318530717958647692f;
constexpr float kRayLength = 100000.0f;
constexpr float kTickHalf = 31.0f;
constexpr float kBandWidth = 3.0f;
constexpr int32_t kSymmetryGuidesHandleReach = 12;
constexpr float kAxisReach = 6.0f;
// The UI's floating control follows the centre: b points to the centre in view pixels.
constexpr uint32_t kMsgGuideCentre = 0xFF001171u;

float Reduce(float radians) {
  const float r = std::fmod(radians, kSymmetryGuidesTwoPi);
  return r < 0.0f ? r + kSymmetryGuidesTwoPi : r;
}

// Angle 0 points down the view and a quarter turn points right, so the ray at the axis angle lies
// on the line that MapSample mirrors across.
FPoint Along(FPoint from, float radians, float length) {
  return {from.x + length * std::sin(radians), from.y + length * std::cos(radians)};
}

// Whole pixels of a coordinate, held where an int holds it.
int64_t WholePixels(float v) {
  // A NaN fails this comparison too and takes the low bound, so it never reaches the cast below.
  if (!(v > -1e9f)) return -1000000000;
  if (v > 1e9f) return 1000000000;
  return static_cast<int64_t>(std::trunc(v));
}

int64_t RoundAway(float v) { return static_cast<int64_t>(std::round(v)); }

// A point in whole canvas units, held where an int holds it.
IPoint WholeUnits(FPoint p) {
  // A NaN would pass both bounds and reach the cast, so callers check for finite coordinates
  // first.
  auto one = [](float v) {
    const float held = v > 1e9f ? 1e9f : (v < -1e9f ? -1e9f : v);
    return static_cast<int32_t>(std::round(held));
  };
  return {one(p.x), one(p.y)};
}

// round(opacity x 255) + 1: 129 at the resting half, 256 while dragged.
uint32_t OpacityFactor(float opacity) {
  const float held = std::isfinite(opacity) ? std::fmin(std::fmax(opacity, 0.0f), 1.0f) : 0.5f;
  return static_cast<uint32_t>(RoundAway(held * 255.0f) + 1);
}

}  // namespace

bool CPaintSymmetryManager::GuidesShowing() const {
  return active_ != 0 && canvas_ != nullptr && GetGuideWidget() != nullptr;
}

FPoint CPaintSymmetryManager::CentreInView() const {
  return CanvasToOverWidget(canvas_, GetGuideWidget(), CentreInCanvas());
}

uint32_t CPaintSymmetryManager::GuideLineColour() const {
  const uint32_t k = OpacityFactor(guideOpacity_);
  // The factor scales the colour's top byte; shifting right by 8 first keeps the product within 32
  // bits. With the initial colour 0xFFB0B070, factor 129 gives 0x80B0B070 and factor 256 gives the
  // colour unchanged.
  return (guideColour_ & 0x00FFFFFFu) | (((guideColour_ >> 8) * k) & 0xFF000000u);
}

uint32_t CPaintSymmetryManager::GuideGapColour() const {
  const uint32_t k = OpacityFactor(guideOpacity_);
  // Black, with only the opacity varying: factor 129 gives 0x80000000.
  return (k * 0xFF0000u) & 0xFF000000u;
}

gCStatus CPaintSymmetryManager::DrawGuides(void* context, CWidget*, const IRect& clip,
                                           CImage* image, uint32_t, BlendContext&) {
  auto* self = static_cast<CPaintSymmetryManager*>(context);
  if (self == nullptr || image == nullptr || !self->GuidesShowing()) return kStatusOk;
  const int32_t n = self->ComputeCopyCount();
  const float base = self->AxisAngle() - self->ViewRotation();
  const FPoint cv = self->CentreInView();
  const uint32_t line = self->GuideLineColour();
  const uint32_t gap = self->GuideGapColour();
  // A ray that misses the clip answers 2: nothing to draw there.
  for (int32_t k = 0; k < n; ++k) {
    const float a =
        Reduce(kSymmetryGuidesTwoPi * (static_cast<float>(k) / static_cast<float>(n) + base));
    (void)DrawDashedLine(line, gap, cv, Along(cv, a, kRayLength), clip, image);
  }
  // Two rays make one straight line, which does not show where the centre is, so a tick of 62
  // pixels crosses it there.
  if (n == 2) {
    const float b = Reduce(kSymmetryGuidesTwoPi * (base + 0.25f));
    (void)DrawDashedLine(line, gap, Along(cv, b, -kTickHalf), Along(cv, b, kTickHalf), clip, image);
  }
  return kStatusOk;
}

// Marks the guides at their present place, so the pixels of an earlier place must be marked before
// the state changes. cv is a local: whoever gets the notice must read it before this method
// returns.
void CPaintSymmetryManager::InvalidateGuides() {
  CWidget* guide = GetGuideWidget();
  if (canvas_ == nullptr || guide == nullptr) return;
  FPoint cv = CentreInView();
  (void)ForwardToUI(kMsgGuideCentre, reinterpret_cast<uintptr_t>(this),
                    reinterpret_cast<uintptr_t>(&cv));  // a notice
  const int32_t n = ComputeCopyCount();
  const float base = AxisAngle() - ViewRotation();
  for (int32_t k = 0; k < n; ++k) {
    const float a =
        Reduce(kSymmetryGuidesTwoPi * (static_cast<float>(k) / static_cast<float>(n) + base));
    InvalidateSegment(cv, Along(cv, a, kRayLength), kBandWidth, guide, 0);
  }
  if (n == 2) {
    const float b = Reduce(kSymmetryGuidesTwoPi * (base + 0.25f));
    InvalidateSegment(Along(cv, b, -kTickHalf), Along(cv, b, kTickHalf), kBandWidth, guide, 0);
  }
}

// With symmetry off no new area is marked, but Update still runs, so areas marked before the
// switch can be repainted.
void CPaintSymmetryManager::RefreshGuides(uint32_t update) {
  CWidget* guide = GetGuideWidget();
  if (canvas_ == nullptr || guide == nullptr) return;
  if (active_ != 0) InvalidateGuides();
  if (update != 0) guide->Update();
}

void CPaintSymmetryManager::AttachBackdrop(CWidget* guideWidget) {
  // The old widget's callbacks hold this object as their context, so they are cleared before the
  // new widget takes over.
  if (CWidget* old = GetGuideWidget()) {
    old->SetDrawCallback(nullptr, nullptr);
    old->SetLeftDownCallback(nullptr, nullptr);
  }
  guideWidget_ = guideWidget;
  guideWatch_ = guideWidget != nullptr ? std::make_unique<CWidgetWatch>(guideWidget) : nullptr;
  if (guideWidget == nullptr) return;
  guideWidget->SetClickThreshold(256);
  guideWidget->SetDrawCallback(&CPaintSymmetryManager::DrawGuides, this);
  guideWidget->SetLeftDownCallback(&CPaintSymmetryManager::OnControlButtonDown, this);
}

bool CPaintSymmetryManager::PointerTaken() const {
  return canvas_ != nullptr && canvas_->GetPointerIdle() == 0;
}

uint32_t CPaintSymmetryManager::HitTestControl() {
  CWidget* guide = GetGuideWidget();
  CAppBase* app = GetApp();
  if (active_ == 0 || edit_ == 0 || canvas_ == nullptr || guide == nullptr || app == nullptr ||
      PointerTaken())
    return 0;
  IPoint p;
  app->GetPointerPosition(p);
  guide->WindowToLocal(p);
  const FPoint cv = CentreInView();
  const int64_t dx = static_cast<int64_t>(p.x) - WholePixels(cv.x);
  const int64_t dy = static_cast<int64_t>(p.y) - WholePixels(cv.y);
  // The centre is tested first because the axes run through it and would otherwise take the press.
  // Differences of -11 to 11 pixels count as a hit.
  if (dx > -kSymmetryGuidesHandleReach && dx < kSymmetryGuidesHandleReach &&
      dy > -kSymmetryGuidesHandleReach && dy < kSymmetryGuidesHandleReach)
    return kSymmetryCursorCentre;
  const int32_t n = ComputeCopyCount();
  const float base = AxisAngle() - ViewRotation();
  const FPoint at{static_cast<float>(p.x), static_cast<float>(p.y)};
  for (int32_t k = 0; k < n; ++k) {
    const float a =
        Reduce(kSymmetryGuidesTwoPi * (static_cast<float>(k) / static_cast<float>(n) + base));
    if (std::fabs(PointLineDistance(cv, Along(cv, a, kRayLength), at)) < kAxisReach)
      return kSymmetryCursorAxis;
  }
  return 0;
}

gCStatus CPaintSymmetryManager::OnControlButtonDown(void* context, CWidget*, CWidget*& handledBy,
                                                    IPoint point) {
  auto* self = static_cast<CPaintSymmetryManager*>(context);
  CWidget* guide = self != nullptr ? self->GetGuideWidget() : nullptr;
  CAppBase* app = GetApp();
  if (guide == nullptr || app == nullptr || self->active_ == 0) return kStatusOk;
  // The drag works in the backdrop's frame, where the canvas converts points.
  IPoint press = point;
  guide->LocalToRoot(press);
  if (self->DragControl(press, 0) == 0) return kStatusOk;
  handledBy = guide;
  // No release may come once the program quits or the guide widget goes: either ends the loop.
  while (app->IsPrimaryDown() != 0 && app->IsQuitting() == 0 && self->GetGuideWidget() != nullptr &&
         OnModalStack(guide)) {
    CWidget* backdrop = guide->GetBackdrop();
    IPoint p;
    app->GetPointerPosition(p);
    if (backdrop != nullptr) backdrop->WindowToLocal(p);
    if (self->active_ != 0) (void)self->DragControl(p, 1);  // 0 only when not dragging
    if (app->PumpMessages() != kStatusOk) break;
  }
  if (self->GetGuideWidget() == nullptr) {
    self->drag_ = DragState();
    return kStatusOk;
  }
  // The release phase ignores its point, so the press position serves. DragControl answers 0 if
  // editing went off meanwhile, and the cleanup below then takes over.
  if (self->active_ != 0 && self->DragControl(press, 2) != 0) return kStatusOk;
  // Symmetry or editing switched off under the drag: its entry and opacity go all the same.
  self->drag_ = DragState();
  RemoveFromModalStack(guide);
  self->SetGuideOpacity(0.5f);
  return kStatusOk;
}

uint32_t CPaintSymmetryManager::DragControl(IPoint point, uint32_t phase) {
  CWidget* guide = GetGuideWidget();
  if (edit_ == 0 || canvas_ == nullptr || guide == nullptr || PointerTaken()) return 0;
  const float width = static_cast<float>(canvas_->GetWidth());
  const float height = static_cast<float>(canvas_->GetHeight());
  FPoint p{static_cast<float>(point.x), static_cast<float>(point.y)};
  if (phase == 0) {
    drag_ = DragState();
    drag_.hit = HitTestControl();
    if (drag_.hit == 0) return 0;
    canvas_->ViewToCanvas(&p);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      drag_ = DragState();
      return 0;
    }
    drag_.centre = CentreInCanvas();
    drag_.rotation = rotation_;
    // The grab angle is kept so that an axis turns by the pointer's movement and does not jump to
    // the pointer.
    drag_.angle = std::atan2(drag_.centre.y - p.y, drag_.centre.x - p.x);
    drag_.last = WholeUnits(p);
    if (CWidget* backdrop = guide->GetBackdrop()) {
      // A full stack leaves the drag without its capture; the loop still follows the button.
      (void)static_cast<CBackdrop*>(backdrop)->PushModalWidget(guide);
    }
    SetGuideOpacity(1.0f);
    return 2;
  }
  if (phase == 1) {
    if (drag_.hit == 0) return 0;
    canvas_->ViewToCanvas(&p);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 2;
    const IPoint whole = WholeUnits(p);
    // Movement within one canvas unit is skipped, so a click without movement leaves no undo
    // record and no script line.
    if (whole.x == drag_.last.x && whole.y == drag_.last.y) return 2;
    if (!drag_.changed) {
      // Recorded once, before the first change, so the record holds the state from before the
      // whole drag.
      RecordUndo();
      drag_.changed = true;
    }
    CAppBase* app = GetApp();
    const bool shift = app != nullptr && app->IsShiftDown() != 0;
    if (drag_.hit == kSymmetryCursorAxis) {
      const FPoint c = CentreInCanvas();
      const float angle = std::atan2(c.y - p.y, c.x - p.x);
      // Grabbed at 0.1 turn with rotation 0.05 and now at 0.2, the result is 0.15. Shift snaps to
      // 24ths of a turn, 15 degrees: 0.15 x 24 = 3.6 rounds to 4, giving about 0.167.
      float turns = (angle - drag_.angle) / kSymmetryGuidesTwoPi + drag_.rotation;
      if (shift) turns = static_cast<float>(RoundAway(turns * 24.0f)) / 24.0f;
      SetRotation(turns);
    } else {
      if (shift) {
        FPoint d{p.x - drag_.centre.x, p.y - drag_.centre.y};
        // Shift keeps the larger part of the movement since the grab: (30, -12) becomes (30, 0). A
        // tie moves vertically.
        if (std::fabs(d.x) > std::fabs(d.y))
          d.y = 0.0f;
        else
          d.x = 0.0f;
        p = {drag_.centre.x + d.x, drag_.centre.y + d.y};
      }
      // The centre is stored as fractions of the canvas size, and a zero size would divide by
      // zero.
      if (width > 0.0f && height > 0.0f) SetCentre({p.x / width, p.y / height}, 1);
    }
    drag_.last = WholeUnits(p);
    return 2;
  }
  // The flag is read before the reset clears it. The script line comes last and once per drag,
  // after the final centre or rotation is set.
  const bool changed = drag_.changed;
  drag_ = DragState();
  RemoveFromModalStack(guide);
  SetGuideOpacity(0.5f);
  if (changed) WriteScriptCommand();
  return 2;
}
