// The slider's two pointer interactions: a press on the bar centres the thumb under the
// pointer and drags it without ticking the application; a press on the thumb drags it with
// its grab point kept, ticking as every held press does.
#include <algorithm>

#include "framework/shell/CAppBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CLifeAnchor.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/CWidgetWatch.h"
#include "framework/widgets/HeldPress.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/ControlMessages.h"

namespace {

int32_t gPressAndHoldNesting = 0;

// Only the outermost press would switch the pen gesture off and back on.
class PressAndHoldOff {
 public:
  PressAndHoldOff() { ++gPressAndHoldNesting; }
  ~PressAndHoldOff() { --gPressAndHoldNesting; }
  PressAndHoldOff(const PressAndHoldOff&) = delete;
  PressAndHoldOff& operator=(const PressAndHoldOff&) = delete;
};

IPoint PointerInSlider(const CWidget* widget) {
  IPoint point;
  if (CAppBase* app = GetApp()) app->GetPointerPosition(point);
  widget->WindowToLocal(point);
  return point;
}

}  // namespace

int32_t CKV4Slider::GetPressAndHoldNesting() { return gPressAndHoldNesting; }

gCStatus CKV4Slider::OnBarPressed(void* context, CWidget* widget, CWidget*& handledBy, IPoint) {
  auto* self = static_cast<CKV4Slider*>(context);
  handledBy = widget;
  const float atPress = self->position_;
  CWidget* thumb = self->Part(kThumbId);
  CWidget* track = self->Part(kTrackId);
  CAppBase* app = GetApp();
  // A track with no room for the thumb maps no pointer to a position.
  if (thumb == nullptr || track == nullptr || app == nullptr || self->Span() <= 0) return kStatusOk;
  const PressAndHoldOff gesture;
  const CLifeToken alive(&self->Life());
  const CWidgetWatch barWatch(widget);
  const int32_t depth = CBackdrop::GetCaptureDepth();
  (void)CBackdrop::PushCapture(widget);  // a full stack leaves the press uncaptured
  bool first = true;
  int32_t lastX = 0;
  // No tick: reading the button pumps the native events, and nothing else animates meanwhile.
  while (app->IsPrimaryDown() != 0 && app->IsQuitting() == 0) {
    app->FlushMouseMessages();
    if (!alive.Alive() || !barWatch.Alive()) break;
    const IPoint at = PointerInSlider(track);
    if (!first && at.x == lastX) continue;
    first = false;
    lastX = at.x;
    const int32_t halfThumb = thumb->GetWidth() / 2;
    float c = static_cast<float>(std::min(at.x, track->GetWidth() - halfThumb));
    c = std::max(c, static_cast<float>(thumb->GetWidth()) * 0.5f);
    const float position = std::clamp(
        (c - static_cast<float>(halfThumb)) / static_cast<float>(self->Span()), 0.0f, 1.0f);
    if (position != self->position_) self->SetPosition(position, 1, thumb);
    // Every pass that moved the pointer is reported, also without a change.
    if (!self->Report(self->live_ != 0 ? control_msg::kValueChanged : kValueChanging)) break;
  }
  CBackdrop::PopCaptureTo(depth);
  if (!alive.Alive()) return kStatusOk;
  if (self->live_ == 0 && self->position_ != atPress)
    (void)self->Report(control_msg::kValueChanged);
  return kStatusOk;
}

namespace {

struct ThumbDrag {
  CKV4Slider* slider;
  CWidget* thumb;
  int32_t grip;
  int32_t lastX;
  bool (*step)(ThumbDrag&);
};

}  // namespace

gCStatus CKV4Slider::OnThumbPressed(void* context, CWidget* widget, CWidget*& handledBy,
                                    IPoint point) {
  auto* self = static_cast<CKV4Slider*>(context);
  handledBy = widget;
  if (self->Span() <= 0 || widget->GetParent() == nullptr) return kStatusOk;
  const float atPress = self->position_;
  ThumbDrag drag{self, widget, point.x, PointerInSlider(widget->GetParent()).x, nullptr};
  drag.step = [](ThumbDrag& d) {
    const IPoint at = PointerInSlider(d.thumb->GetParent());
    if (at.x == d.lastX) return true;
    d.lastX = at.x;
    CKV4Slider& s = *d.slider;
    const int32_t left = std::max(at.x - d.grip, s.trackStart_);
    const float position = std::clamp(
        static_cast<float>(left - s.trackStart_) / static_cast<float>(s.Span()), 0.0f, 1.0f);
    if (position != s.position_) s.SetPosition(position, 1, d.thumb);
    return s.Report(s.live_ != 0 ? control_msg::kValueChanged : kValueChanging);
  };
  HeldPress press;
  press.widget = widget;
  press.owner = &self->Life();
  press.context = &drag;
  press.step = [](void* c) {
    auto& d = *static_cast<ThumbDrag*>(c);
    return d.step(d);
  };
  const CLifeToken alive(&self->Life());
  (void)RunHeldPress(press);
  if (!alive.Alive()) return kStatusOk;
  if (self->live_ == 0 && self->position_ != atPress)
    (void)self->Report(control_msg::kValueChanged);
  return kStatusOk;
}
