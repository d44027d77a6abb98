// The tool tip of every control: a control's heartbeat watches the pointer over its widget
// and, once it has rested there for the UI host's delay, shows the control's tip once per
// visit.
#include "ui/controls/ToolTipTracker.h"

#include <cstdlib>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimer.h"
#include "framework/shell/CWindowBase.h"
#include "framework/shell/TickDemand.h"
#include "framework/widgets/CBackdrop.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/detail/ToolTipState.h"

namespace {

struct TrackerState {
  const CKV2Control* shown = nullptr;
  const CKV2Control* watched = nullptr;
  uint32_t stamp = 0;
  IPoint position;
};

TrackerState gTracker;

IPoint PointerPosition() {
  IPoint point;
  if (CAppBase* app = GetApp()) app->GetPointerPosition(point);
  return point;
}

// The tip's text: the string of the id, else the literal text.
gCString TipText(const CKV2Control& control) {
  if (control.GetTextID() == CKV2Control::kNone) return control.GetLabel();
  gCString text = GetUiHost()->GetUiString(control.GetTextID(), 0);
  if (!text.IsEmpty()) return text;
  GetAppString(&text, control.GetTextID(), 0);
  // A missing entry shows nothing.
  if (text.GetLength() >= 2 && text.CharAt(0) == u'%' && text.CharAt(1) == u'%') return gCString();
  return text;
}

}  // namespace

void ForgetToolTipControl(const CKV2Control* control) {
  if (gTracker.shown == control) gTracker.shown = nullptr;
  if (gTracker.watched == control) gTracker.watched = nullptr;
}

void ResetToolTipTracker() { gTracker = TrackerState{}; }
const CKV2Control* GetToolTipShownControl() { return gTracker.shown; }
const CKV2Control* GetToolTipWatchedControl() { return gTracker.watched; }

void CKV2Control::TrackToolTip(CKV2Control* control) {
  if (control == nullptr || control->widget_ == nullptr) return;
  if (control->IsCaptured()) return;
  if (control->textId_ == kNone && control->label_.IsEmpty()) return;
  if (gTracker.shown == control) return;
  CWindowBase* main = GetMainWindow();
  auto* root = main != nullptr ? dynamic_cast<CBackdrop*>(main->GetRootWidget()) : nullptr;
  if (root == nullptr) return;
  CWidget* under = root->GetPressedWidget();
  if (under == nullptr) under = root->GetHoverWidget();
  if (under != control->widget_) return;
  if (gTracker.watched != control) {
    gTracker.watched = control;
    gTracker.stamp = GetMilliseconds();
    gTracker.position = PointerPosition();
    RequestTickIn(GetUiHost()->GetToolTipDelay() + 1);
    return;
  }
  const IPoint now = PointerPosition();
  // A hand resting on the mouse moves it a little: only 5 pixels or more start the wait again.
  if (std::abs(now.x - gTracker.position.x) >= 5 || std::abs(now.y - gTracker.position.y) >= 5) {
    gTracker.stamp = GetMilliseconds();
    gTracker.position = now;
  }
  const uint32_t waited = GetMilliseconds() - gTracker.stamp;
  const uint32_t delay = GetUiHost()->GetToolTipDelay();
  if (waited <= delay) {
    // The tip is due once the wait is over, whether or not the pointer moves again.
    RequestTickIn(delay - waited + 1);
    return;
  }
  gTracker.shown = control;
  const gCString text = TipText(*control);
  if (!text.IsEmpty()) (void)GetUiHost()->ShowToolTip(text);  // a tip that fails shows nothing
}

gCStatus CKV2Control::OnHeartbeatToolTipOnly(void* context, CWidget*) {
  TrackToolTip(static_cast<CKV2Control*>(context));
  return kStatusOk;
}
