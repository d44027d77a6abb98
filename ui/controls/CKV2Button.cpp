#include "ui/controls/CKV2Button.h"

#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/HeldPress.h"
#include "ui/controls/ControlMessages.h"

CKV2Button::CKV2Button() : CKV2Control(ControlKind::kButton) {}

gCStatus CKV2Button::Attach(uint32_t) {
  CWidget* widget = GetWidget();
  if (widget == nullptr) return kStatusBadParameter;
  if ((widget->GetEventMask() & widget_event::kLeftButton) != 0)
    widget->SetLeftDownCallback(OnLeftDown, this);
  if ((widget->GetEventMask() & widget_event::kRightButton) != 0)
    widget->SetRightDownCallback(OnRightDown, this);
  const uint32_t opacity = widget->GetOpacity();
  if (opacity >= 255) {
    // A button at full opacity has no hover look and sends no hover messages.
    widget->SetHeartbeatCallback(OnHeartbeatToolTipOnly, this);
    return kStatusOk;
  }
  rest_ = static_cast<float>(opacity);
  auto* step = new CTimeStep(rest_, rest_, stepTime_, 1.0f, 1);
  if (step == nullptr) return kStatusOk;  // it works on without a hover look
  (void)widget->DeleteAttachment(0);      // an empty slot is no failure
  (void)widget->SetAttachment(0, step);   // index 0 is always valid
  widget->SetHeartbeatCallback(OnHeartbeat, this);
  return kStatusOk;
}

gCStatus CKV2Button::OnLeftDown(void* context, CWidget* widget, CWidget*& handledBy, IPoint point) {
  auto* self = static_cast<CKV2Button*>(context);
  handledBy = widget;
  // The earlier press of this button is still being held.
  if (self->IsCaptured()) return kStatusOk;
  (void)GetUiHost()->HideToolTip();  // a tip that will not close stays; the press goes on
  const CLifeToken alive(&self->Life());
  if (CAppBase* app = GetApp()) (void)app->TickOnce();  // a failed tick is the application's
  if (!alive.Alive()) return kStatusOk;
  if (self->HoldPress(control_msg::kPress, point) != ButtonPressResult::kClick) return kStatusOk;
  if (self->GetCommandID() != kNone) {
    (void)GetUiHost()->HandleCommand(self->GetCommandID(), nullptr,
                                     nullptr);  // shown, not returned
    return kStatusOk;
  }
  IPoint at = self->PointerInWidget();
  (void)self->Notify(control_msg::kClick, reinterpret_cast<uintptr_t>(&at));
  return kStatusOk;
}

gCStatus CKV2Button::OnRightDown(void* context, CWidget* widget, CWidget*& handledBy,
                                 IPoint point) {
  auto* self = static_cast<CKV2Button*>(context);
  handledBy = widget;
  // The wait is for the primary button, as for a left press: after a right press with a mouse
  // it ends at once.
  if (self->HoldPress(control_msg::kRightPress, point) != ButtonPressResult::kClick)
    return kStatusOk;
  IPoint at = self->PointerInWidget();
  (void)self->Notify(control_msg::kRightClick, reinterpret_cast<uintptr_t>(&at));
  return kStatusOk;
}

gCStatus CKV2Button::OnHeartbeat(void* context, CWidget* widget) {
  auto* self = static_cast<CKV2Button*>(context);
  TrackToolTip(self);
  CTimeStep* step = self->TimeStep();
  if (step == nullptr) return kStatusOk;
  uint32_t opacity = 0;
  if (self->GetState() == 0) {
    if (!self->StepHoverLook(step, self->hover_, self->rest_, self->hoverTracking_ != 0, opacity))
      return kStatusOk;
  } else {
    const int32_t rounded =
        RoundHalfAway(step->IsRunning() != 0 ? step->Update() : step->GetCurrent());
    opacity = static_cast<uint32_t>(rounded < 0 ? 0 : rounded);
  }
  if (opacity != widget->GetOpacity()) widget->SetOpacity(opacity, 1);
  return kStatusOk;
}

gCStatus CKV2Button::SetPressed(uint32_t pressed, uint32_t apply, uint32_t redraw) {
  CTimeStep* step = TimeStep();
  if (step == nullptr) return kStatusOk;
  SetState(pressed != 0 ? 1 : 2);
  const float value = pressed != 0 ? hover_ : rest_;
  step->SetNow(value);
  if (apply != 0) GetWidget()->SetOpacity(static_cast<uint32_t>(RoundHalfAway(value)), redraw);
  return kStatusOk;
}

gCStatus CKV2Button::ResetState() {
  CTimeStep* step = TimeStep();
  if (step == nullptr) return kStatusOk;
  SetState(0);
  step->SetNow(rest_);
  GetWidget()->SetOpacity(static_cast<uint32_t>(RoundHalfAway(rest_)), 0);
  return kStatusOk;
}

gCStatus CKV2Button::SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) {
  CWidget* widget = GetWidget();
  const uint32_t on = enabled != 0 ? 1 : 0;
  if (widget == nullptr || on == IsEnabled()) return kStatusOk;
  widget->SetActive(on);
  if (on != 0) {
    (void)ClearPressed();
  } else {
    (void)SetPressed(0, apply, 0);
  }
  if (redraw != 0) widget->Update();
  return kStatusOk;
}
