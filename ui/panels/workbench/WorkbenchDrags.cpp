// The workbench's held presses: the size and zoom read-outs dragged along the bar and the colour
// well held for the floating colour. Each waits on the shared held-press loop, which ticks the
// program while the button is down.
#include <algorithm>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/CColourValue.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/HeldPress.h"
#include "platform/Clock.h"
#include "ui/controls/CKV2Control.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"

namespace {

uint64_t WbDragPtr(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

IPoint DragPointer() {
  IPoint p{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(p);
  return p;
}

// The control's widget on the modal list while the button stays down.
HeldPressEnd HoldOnModalList(CKV2Control* control, bool (*step)(void*), void* context) {
  HeldPress hold;
  hold.widget = control->GetWidget();
  hold.entry = HeldPressEntry::kModal;
  hold.owner = &control->Life();
  hold.step = step;
  hold.context = context;
  return RunHeldPress(hold);
}

// Steps of 3 pixels either way of the press change nothing.
constexpr int32_t kDeadZone = 3;

struct WorkbenchValueDrag {
  CKV4Workbench* workbench = nullptr;
  CKV2Control* control = nullptr;
  bool zoom = false;
  bool horizontal = true;
  float start = 0.0f;
  int32_t pressed = 0;  // the press's coordinate along the bar
  bool dragging = false;
  int32_t reference = 0;
  int32_t last = 0;
  int64_t answer = 0;
};

bool StepValueDrag(void* context) {
  auto* d = static_cast<WorkbenchValueDrag*>(context);
  const IPoint p = DragPointer();
  const int32_t along = d->horizontal ? p.x : p.y;
  if (!d->dragging) {
    // Both axes measure from the edge of the dead zone the pointer left.
    if (along < d->pressed - kDeadZone)
      d->reference = d->pressed - kDeadZone;
    else if (along > d->pressed + kDeadZone)
      d->reference = d->pressed + kDeadZone;
    else
      return true;
    d->dragging = true;
    d->last = d->reference;
  }
  if (along == d->last) return true;
  // Along a vertical bar the value grows upwards.
  const int32_t moved = d->horizontal ? along - d->reference : d->reference - along;
  CKV4Workbench* wb = d->workbench;
  if (d->zoom) {
    float zoom = std::clamp(d->start + static_cast<float>(moved) * 0.01f, 0.05f, 8.0f);
    d->answer = wb->ForwardToEngine(wbi::kMsgZoom, WbDragPtr(wb), WbDragPtr(&zoom));
    (void)wb->UpdateZoomReadout(zoom, d->control, 1);
  } else {
    const float size = std::clamp(d->start + static_cast<float>(moved / 2) * 0.01f, 0.0f, 1.0f);
    ToolPropertyRecord record{kToolSizeProperty, size};
    d->answer = wb->ForwardToEngine(wbi::kMsgSetToolProperty, WbDragPtr(wb), WbDragPtr(&record));
    (void)wb->UpdateSizeReadout(size, d->control, 1);
  }
  d->last = along;
  return d->answer == 0;
}

struct WorkbenchWellHold {
  uint64_t start = 0;
  bool long_ = false;
};

bool StepWellHold(void* context) {
  auto* hold = static_cast<WorkbenchWellHold*>(context);
  if (plat::MicroClock() - hold->start < wbi::kWellHoldMicros) return true;
  hold->long_ = true;
  return false;
}

}  // namespace

int64_t CKV4Workbench::DragValue(CKV2Control* control, bool zoom) {
  if (control == nullptr || control->GetWidget() == nullptr) return 0;
  if (!zoom) {
    int32_t hasSize = 0;
    (void)ForwardToEngineNoFlag(wbi::kMsgToolHasSize, WbDragPtr(this), WbDragPtr(&hasSize));
    if (hasSize == 0) return 0;
  }
  // Another modal interaction is under way.
  gCArray<gCCmdTarget*>& modal = ModalWidgets();
  if (modal.Count() > 0 && modal[modal.Count() - 1] != nullptr) return 2;
  WorkbenchValueDrag d;
  d.workbench = this;
  d.control = control;
  d.zoom = zoom;
  d.horizontal = IsHorizontal();
  if (zoom) {
    const int64_t answer =
        ForwardToEngineNoFlag(wbi::kMsgZoom, WbDragPtr(this), WbDragPtr(&d.start));
    if (answer != 0) return answer;
  } else {
    ToolPropertyRecord record{kToolSizeProperty, 0.0f};
    const int64_t answer =
        ForwardToEngineNoFlag(wbi::kMsgToolSize, WbDragPtr(this), WbDragPtr(&record));
    if (answer != 0) return answer;
    d.start = record.value;
  }
  const IPoint p0 = DragPointer();
  d.pressed = d.horizontal ? p0.x : p0.y;
  if (zoom) (void)control->SetPressed(1, 1, 1);
  const HeldPressEnd end = HoldOnModalList(control, &StepValueDrag, &d);
  if (end == HeldPressEnd::kGone) return 2;  // the control went with a tick: nothing to touch
  if (zoom) (void)control->SetPressed(0, 1, 1);
  if (d.answer != 0) return d.answer;
  if (CAppBase* app = GetApp()) (void)app->TickOnce();
  const IPoint p = DragPointer();
  const int32_t along = d.horizontal ? p.x : p.y;
  const bool still = along >= d.pressed - kDeadZone && along <= d.pressed + kDeadZone;
  return !d.dragging && still ? 0 : 2;
}

int64_t CKV4Workbench::HoldColourWell(CKV2Control* control) {
  if (control == nullptr || control->GetWidget() == nullptr) return 0;
  WorkbenchWellHold state;
  state.start = plat::MicroClock();
  const HeldPressEnd end = HoldOnModalList(control, &StepWellHold, &state);
  if (end == HeldPressEnd::kGone) return 2;
  // A release in the last tick still counts by the clock.
  if (!state.long_ && plat::MicroClock() - state.start >= wbi::kWellHoldMicros) state.long_ = true;
  if (!state.long_) return 0;
  // The engine reads the current colour into the record, all seven fields of it, and the
  // floating picker opens from it; its last field, the alpha, is 1.0 either way.
  CColourValue record{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  (void)ForwardToEngineNoFlag(wbi::kMsgFloatingColour, WbDragPtr(this), WbDragPtr(&record));
  record.alpha = 1.0f;
  if (UiHost* host = GetUiHost())
    (void)host->HandleCommand(wbi::kCmdTriggerFloatingColour, &record, this);
  return 2;
}
