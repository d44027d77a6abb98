/*
 * Keeps a stencil or ruler widget's placement (location, scale, rotation, mirroring and pin
 * offset) and fades the widget and its pin in and out. Setters change the fields, set dirty_ and
 * go through UpdatePlacement; those that work about the pin change location_ and pinOffset_
 * together, so their sum stays put. Showing or hiding only swaps the fades, and OnHeartbeat turns
 * their values into opacity and visibility, so it has to be called regularly. When a manager is
 * set, it supplies the view and rebuilds the stencil and ruler maps after changes.
 */
#include "content/stencils/CFrisketWidget.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "content/stencils/StencilHost.h"
#include "framework/image/CImage.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CBackdrop.h"

namespace {

uint32_t gNextFrisketId = 1;

struct ModeLook {
  uint32_t colour;
  uint32_t opacity;
};
// Indexed by mode, so a mode above 2 must be turned away before the lookup, as ApplyModeLook does.
constexpr ModeLook kModeLooks[3] = {{0xFFFF0909u, 180}, {0xFFFFFFFFu, 200}, {0xFF4CADFFu, 180}};

constexpr float kFadePeriod = 40.0f;

// Turns p about the origin by an angle in radians. With y pointing down, a positive angle looks
// clockwise: a quarter turn takes (10, 0) to (0, 10).
FPoint Turned(FPoint p, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {static_cast<float>(p.x * c - p.y * s), static_cast<float>(p.x * s + p.y * c)};
}

std::unique_ptr<CTimeStep> NewFade(float start, float target, float step, uint32_t running) {
  auto fade = std::make_unique<CTimeStep>(start, target, kFadePeriod, step, running);
  // CTimeStep allocates without throwing: null when memory runs out.
  if (fade) fade->SetEaseMode(static_cast<uint32_t>(EaseMode::kLinear));
  return fade;
}

// A fade's value as an opacity.
uint32_t FadeOpacity(CTimeStep& fade) {
  const float v = fade.IsRunning() ? fade.Update() : fade.GetCurrent();
  // The clamp lets a fade start beyond 255: one falling from 512 stays fully opaque until its
  // value drops below 255, which gives a hold before the visible fade.
  return static_cast<uint32_t>(std::clamp(RoundToInt32(v), 0, 255));
}

}  // namespace

CFrisketWidget::CFrisketWidget()
    : pinFade_(NewFade(0.0f, 1.0f, 0.1f, 0)), appearFade_(NewFade(0.0f, 1.0f, 0.1f, 0)) {
  id_ = gNextFrisketId++;
  // Called directly because SetMode returns early when the mode is already the current one, which
  // would leave the colour and resting opacity unset.
  ApplyModeLook(0);
}

CFrisketWidget::~CFrisketWidget() {
  FreeLevels();
  if (manager_) manager_->RemoveFrisket(this);
}

void CFrisketWidget::ResetIdCounter() { gNextFrisketId = 0; }

uint32_t CFrisketWidget::PeekIdCounter() { return gNextFrisketId; }

CImage8* CFrisketWidget::GetLevel(int32_t index) const {
  return index >= 0 && index < levelCount_ ? levels_[static_cast<size_t>(index)] : nullptr;
}

void CFrisketWidget::FreeLevels() {
  for (int32_t i = 0; i < levelCount_; ++i) {
    CImage8*& level = levels_[static_cast<size_t>(i)];
    // A pooled level is not owned here, so only the pointer to it is dropped.
    if (level && !level->GetPooled()) delete level;
    level = nullptr;
  }
  levelCount_ = 0;
}

void CFrisketWidget::SetAspect(float aspect) {
  if (std::isfinite(aspect)) aspect_ = std::clamp(aspect, 0.1f, 10.0f);
}

void CFrisketWidget::SetUnits(uint32_t first, uint32_t second) {
  firstUnits_ = std::min(first, 4u);
  secondUnits_ = std::min(second, 4u);
}

void CFrisketWidget::ApplyModeLook(uint32_t mode) {
  mode_ = mode;
  // A mode outside the table is still stored, but colour, opacity and restingOpacity_ stay as they
  // were.
  if (mode > 2) return;
  (void)SetColour(kModeLooks[mode].colour, 0);
  SetOpacity(kModeLooks[mode].opacity, 0);
  restingOpacity_ = kModeLooks[mode].opacity;
}

void CFrisketWidget::SetMode(uint32_t mode) {
  if (mode == mode_) return;
  dirty_ = 1;
  ApplyModeLook(mode);
}

// Setters call this even when their value did not change, so a redraw request still updates the
// placement. With redraw 0 the new values wait for a later UpdatePlacement.
gCStatus CFrisketWidget::Replace(uint32_t redraw) {
  return redraw ? UpdatePlacement(1) : kStatusOk;
}

gCStatus CFrisketWidget::SetRotation(float turns, uint32_t aboutPin, uint32_t redraw) {
  if (!std::isfinite(turns)) return kStatusBadParameter;
  // Keeps the fraction of a turn in the range 0 up to but not including 1: 1.25 gives 0.25, and
  // -0.25 gives 0.75.
  float r = turns - std::trunc(turns);
  if (r < 0) r += 1.0f;
  // -0.0 and a fraction rounding up to 1 both belong at 0.
  if (r >= 1.0f || r == 0.0f) r = 0.0f;
  if (r == rotation_) return Replace(redraw);
  dirty_ = 1;
  if (aboutPin && manager_ && manager_->HasView()) {
    const double angle = (static_cast<double>(r) - rotation_) * 2.0 * std::numbers::pi;
    // The pin point is read before pinOffset_ turns, since location_ is then worked back from it
    // to hold the pin still.
    const FPoint pin = GetPinPoint();
    pinOffset_ = Turned(pinOffset_, angle);
    location_ = {pin.x - pinOffset_.x, pin.y - pinOffset_.y};
  }
  rotation_ = r;
  return Replace(redraw);
}

gCStatus CFrisketWidget::SetScale(float scale, uint32_t aboutPin, uint32_t redraw) {
  if (!std::isfinite(scale)) return kStatusBadParameter;
  const int32_t side =
      std::max(imageBounds_.right - imageBounds_.left, imageBounds_.bottom - imageBounds_.top);
  // The longer image side may not shrink below 20 units: a side of 200 allows a scale down to 0.1.
  // The floor is above zero even for empty bounds, which also turns away zero and negative scales.
  const float lower = side > 0 ? 20.0f / static_cast<float>(side) : 0.001f;
  scale = std::max(scale, lower);
  if (scale == scale_) return Replace(redraw);
  dirty_ = 1;
  if (aboutPin) {
    const FPoint pin = GetPinPoint();
    // Going from scale 1 to 2 with a pin offset of (10, 0) makes the offset (20, 0) and moves
    // location_ 10 to the left, so the pin does not move.
    const float factor = scale / scale_;
    pinOffset_ = {pinOffset_.x * factor, pinOffset_.y * factor};
    location_ = {pin.x - pinOffset_.x, pin.y - pinOffset_.y};
  }
  scale_ = scale;
  return Replace(redraw);
}

gCStatus CFrisketWidget::RotateQuarterTurn(uint32_t clockwise) {
  rotation_ += clockwise ? 0.25f : -0.25f;
  if (rotation_ > 1.0f) rotation_ -= 1.0f;
  if (rotation_ < 0.0f) rotation_ += 1.0f;
  dirty_ = 1;
  if (manager_ && manager_->HasView()) {
    // location_ is measured from the canvas centre, so turning it about the origin carries the
    // stencil round with the canvas. Clockwise takes (10, 0) to (0, 10).
    auto turn = [clockwise](FPoint p) { return clockwise ? FPoint{-p.y, p.x} : FPoint{p.y, -p.x}; };
    location_ = turn(location_);
    pinOffset_ = turn(pinOffset_);
  }
  return UpdatePlacement(1);
}

gCStatus CFrisketWidget::RotateHalfTurn() {
  rotation_ += 0.5f;
  if (rotation_ > 1.0f) rotation_ -= 1.0f;
  dirty_ = 1;
  location_ = {-location_.x, -location_.y};
  pinOffset_ = {-pinOffset_.x, -pinOffset_.y};
  return UpdatePlacement(1);
}

gCStatus CFrisketWidget::SetMirrorH(uint32_t on) {
  on = on ? 1 : 0;
  if (on != mirrorH_) {
    dirty_ = 1;
    mirrorH_ = on;
    // Reflects the location across the pin: location 100 with offset 10 becomes 120 with offset
    // -10, and the pin stays at 110. The rotation changes sign because a mirror reverses the
    // direction of turning.
    location_.x += 2.0f * pinOffset_.x;
    pinOffset_.x = -pinOffset_.x;
    rotation_ = -rotation_;
  }
  return UpdatePlacement(1);
}

gCStatus CFrisketWidget::SetMirrorV(uint32_t on) {
  on = on ? 1 : 0;
  if (on != mirrorV_) {
    dirty_ = 1;
    mirrorV_ = on;
    location_.y += 2.0f * pinOffset_.y;
    pinOffset_.y = -pinOffset_.y;
    rotation_ = -rotation_;
  }
  return UpdatePlacement(1);
}

namespace {

IRect Union(const IRect& a, const IRect& b) {
  // An empty rectangle adds nothing. Without this test an all-zero one would stretch the result to
  // the origin.
  if (a.right <= a.left || a.bottom <= a.top) return b;
  if (b.right <= b.left || b.bottom <= b.top) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

}  // namespace

// Sets a whole recorded state at once. The fields are written directly because SetRotation,
// SetScale and the mirror setters can shift location_ and pinOffset_, which already arrive in
// their final form.
gCStatus CFrisketWidget::ApplyTransform(uint32_t mode, const FPoint& location, float scale,
                                        float rotation, float aspect, uint32_t mirrorH,
                                        uint32_t mirrorV, uint32_t inverted, float length,
                                        uint32_t firstUnits, uint32_t secondUnits,
                                        const FPoint& pinOffset) {
  // Both old areas are taken before any field changes, so the rebuilds below also cover the place
  // the stencil has left.
  const IRect oldWidget = WidgetRect();
  IRect oldCanvas;
  GetCanvasBounds(oldCanvas);
  if (manager_) manager_->ForwardToEngine(kMsgFrisketBeforeChange, this);
  SetMode(mode);
  // Playback feeds recorded values: a value that is not a number keeps the field as it was.
  if (std::isfinite(location.x) && std::isfinite(location.y)) location_ = location;
  mirrorH_ = mirrorH;
  mirrorV_ = mirrorV;
  if (std::isfinite(rotation)) rotation_ = rotation;
  if (std::isfinite(scale)) scale_ = scale;
  SetAspect(aspect);
  if (std::isfinite(length)) rulerLength_ = length;
  inverted_ = inverted;
  firstUnits_ = firstUnits;
  secondUnits_ = secondUnits;
  if (std::isfinite(pinOffset.x) && std::isfinite(pinOffset.y)) pinOffset_ = pinOffset;
  dirty_ = 1;
  gCStatus status = UpdatePlacement(1);
  if (!manager_) return status;
  IRect newCanvas;
  GetCanvasBounds(newCanvas);
  status = manager_->RebuildStencilMap(Union(oldCanvas, newCanvas));
  if (status == kStatusOk) status = manager_->RebuildRulerMap(Union(oldWidget, WidgetRect()));
  return status;
}

IRect CFrisketWidget::WidgetRect() const { return GetContentBounds(); }

gCStatus CFrisketWidget::Show(uint32_t visible, uint32_t animate, uint32_t redraw) {
  visible = visible ? 1 : 0;
  if (visible != IsVisible() && manager_) {
    // Visibility changes before the maps are rebuilt, so the rebuild meets the new state. Mode 0
    // touches the stencil map, mode 2 the ruler map and mode 1 both. Without a manager, the next
    // heartbeat changes visibility from the fade instead.
    SetVisible(visible, 1);
    if (mode_ == 0 || mode_ == 1) {
      IRect bounds;
      (void)manager_->RebuildStencilMap(GetCanvasBounds(bounds));
    }
    if (mode_ == 1 || mode_ == 2) (void)manager_->RebuildRulerMap(WidgetRect());
    manager_->EndStencilTransform();
  }
  if (visible) {
    StartAppear(animate);
  } else {
    // The appear fade stands at 0, so no later heartbeat shows the stencil again.
    appearFade_ = NewFade(0.0f, 0.0f, 0.0f, 0);
    if (pinWidget_) {
      pinFade_ = NewFade(0.0f, 1.0f, 0.1f, 0);
      pinWidget_->SetVisible(0, 1);
    }
  }
  if (manager_) manager_->ForwardToEngine(kMsgFrisketShown, this);
  if (redraw) Update();
  return kStatusOk;
}

void CFrisketWidget::StartAppear(uint32_t animate) {
  BringToFront(0);
  if (pinWidget_) pinWidget_->BringToFront(0);
  // With a resting opacity of 180 the animated step is 332 * 0.04 = 13.28 per 40 ms, which is 25
  // steps. Without animation the fade starts at its target.
  const float resting = static_cast<float>(restingOpacity_);
  if (animate) {
    RestartPinFade();
    // From beyond opaque down to the resting opacity in one second.
    appearFade_ = NewFade(512.0f, resting, std::fabs((resting - 512.0f) * 40.0f / 1000.0f), 1);
  } else {
    appearFade_ = NewFade(resting, resting, 0.0f, 1);
  }
}

void CFrisketWidget::RestartPinFade() {
  // Opaque for about 2.4 s, then out over about 1.1 s.
  pinFade_ = NewFade(800.0f, 1.0f, 64.0f / 7.0f, 1);
}

gCStatus CFrisketWidget::OnHeartbeat() {
  if (pinWidget_) {
    if (auto* backdrop = dynamic_cast<CBackdrop*>(GetBackdrop());
        backdrop && backdrop->GetWidgetUnderPointer() == pinWidget_) {
      // Restarted on each heartbeat while the pointer is over the pin, so the pin starts to fade
      // only after the pointer leaves.
      RestartPinFade();
    }
    const uint32_t value = FadeOpacity(*pinFade_);
    // Each setter runs only when its value differs, so a settled fade causes no further changes.
    if (value >= 1 && !pinWidget_->IsVisible()) pinWidget_->SetVisible(1, 1);
    if (value == 0 && pinWidget_->IsVisible()) pinWidget_->SetVisible(0, 1);
    if (pinWidget_->GetOpacity() != value) pinWidget_->SetOpacity(value, 1);
  }
  const uint32_t value = FadeOpacity(*appearFade_);
  if (value >= 1 && !IsVisible()) SetVisible(1, 1);
  if (value == 0 && IsVisible()) SetVisible(0, 1);
  if (GetOpacity() != value) SetOpacity(value, 1);
  return kStatusOk;
}

// Returns 1 for the end on the positive side of the ruler's own axis, 0 for the other end and -1
// for no hit. The point is relative to the widget's rectangle.
int32_t CFrisketWidget::HitTestRulerEnd(const IPoint& point) {
  if (kind_ != FrisketKind::kRuler || !manager_ || !HitTest(point)) return -1;
  const IRect rect = WidgetRect();
  const IPoint canvas = manager_->GetCanvasSize();
  const FPoint centre = manager_->CanvasToView({location_.x + static_cast<float>(canvas.x) / 2.0f,
                                                location_.y + static_cast<float>(canvas.y) / 2.0f});
  const FPoint rel{static_cast<float>(point.x + rect.left) - centre.x,
                   static_cast<float>(point.y + rect.top) - centre.y};
  // Undoes the view's and the ruler's rotation together, so the ruler lies along x and the test
  // needs only two comparisons.
  const double angle =
      -(static_cast<double>(manager_->GetViewRotation()) + rotation_) * 2.0 * std::numbers::pi;
  const FPoint along = Turned(rel, angle);
  // At zoom 2, scale 1 and length 100, half is 100, so an end is hit from 88 outwards and within
  // 19 of the axis. When half is under 12, the whole length counts as an end.
  const float half = std::max(10.0f, manager_->GetZoom() * scale_ * rulerLength_) / 2.0f;
  if (std::fabs(along.y) > 19.0f || std::fabs(along.x) < half - 12.0f) return -1;
  return along.x > 0 ? 1 : 0;
}

void CFrisketWidget::DetachFromParent() {
  if (pinWidget_) {
    CWidget* pin = pinWidget_;
    // Cleared before the pin is deleted, so nothing running during the deletion finds a dangling
    // pointer.
    pinWidget_ = nullptr;
    if (CWidget* parent = pin->GetParent()) {
      (void)parent->DeleteChild(pin, 1);
    } else {
      delete pin;
    }
  }
  // This comes last because it can destroy the object: no member may be used after it, and callers
  // must drop their pointer.
  if (CWidget* parent = GetParent()) {
    (void)parent->DeleteChild(this, 1);
  } else {
    delete this;
  }
}
