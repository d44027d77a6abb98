// The tool pop-up's size drag across its preview, held or by events, and the prompt a click on
// the preview opens. The preview widget sits on the modal widget stack only while a drag runs:
// left there it would take every later event and the interface would stop answering, so every
// way out takes it off again.
#include <cstdlib>

#include "engine/layers/canvas/CCanvas.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/HeldPress.h"
#include "platform/Backend.h"
#include "ui/controls/CKV2Control.h"
#include "ui/panes/CKV3ControlPane.h"
#include "ui/pods/CKV3PodToolPicker.h"

namespace {

int32_t PointerXIn(const CWidget* widget) {
  IPoint point{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(point);
  widget->WindowToLocal(point);
  return point.x;
}

// Where the button went down while it is still down: on a busy machine the press is handled
// after the pointer has moved on.
int32_t PressXIn(const CWidget* widget) {
  int x = 0, y = 0;
  plat::Backend* backend = plat::ActiveBackend();
  if (backend == nullptr || backend->PrimaryReleasePosition(x, y) ||
      !backend->PrimaryPressPosition(x, y))
    return PointerXIn(widget);
  IPoint point{x, y};
  widget->WindowToLocal(point);
  return point.x;
}

// Where the button went up once it has: the pointer may have moved on before the loop sees
// the release.
int32_t HeldXIn(const CWidget* widget) {
  int x = 0, y = 0;
  plat::Backend* backend = plat::ActiveBackend();
  if (backend == nullptr || !backend->PrimaryReleasePosition(x, y)) return PointerXIn(widget);
  IPoint point{x, y};
  widget->WindowToLocal(point);
  return point.x;
}

// One percent for every two pixels past the anchor, the pixels halved in integers.
float SizeAt(float start, int32_t x, int32_t anchor) {
  const float size = start + static_cast<float>((x - anchor) / 2) * 0.01f;
  return size < 0.0f ? 0.0f : (size > 1.0f ? 1.0f : size);
}

struct HeldSizeDrag {
  CKV3PodToolPicker* picker;
  CWidget* preview;
  float start;
  int32_t startX;
  int32_t lastX;
  int32_t anchor = 0;
  bool started = false;
  gCStatus failure = kStatusOk;

  // False when the engine refused the size.
  bool Follow(int32_t x) {
    if (!started) {
      if (std::abs(x - startX) <= CKV3PodToolPicker::kDeadZone) return true;
      started = true;
      anchor = x > startX ? startX + CKV3PodToolPicker::kDeadZone
                          : startX - CKV3PodToolPicker::kDeadZone;
      lastX = x;
      // First seen already pixels past the anchor (a quick flick, or a busy machine's late
      // step): the size goes there at once.
      if ((x - anchor) / 2 == 0) return true;
    } else {
      if (x == lastX) return true;
      lastX = x;
    }
    failure = picker->SendSize(SizeAt(start, x, anchor));
    return failure == kStatusOk;
  }
  static bool Step(void* context) {
    auto& d = *static_cast<HeldSizeDrag*>(context);
    return d.Follow(HeldXIn(d.preview));
  }
};

}  // namespace

gCStatus CKV3PodToolPicker::DragSizeOnPreview() {
  if (preview_ == nullptr || !ToolHasSize() || ModalWidgets().Count() > 0) return kStatusOk;
  gCStatus status = kStatusOk;
  const float start = ReadSize(status);
  if (status != kStatusOk) return status;
  CKV2Control* control = FindControl(kPreview);
  const int32_t pressX = PressXIn(preview_);
  HeldSizeDrag drag{this, preview_, start, pressX, pressX};
  HeldPress press;
  press.widget = preview_;
  press.entry = HeldPressEntry::kModal;
  press.owner = control != nullptr ? &control->Life() : nullptr;
  press.step = &HeldSizeDrag::Step;
  press.context = &drag;
  const HeldPressEnd end = RunHeldPress(press);
  // Off the stack on every way out (the loop's own entry); gone or quitting: touch nothing.
  if (end == HeldPressEnd::kGone || end == HeldPressEnd::kQuit) return kStatusOk;
  if (end == HeldPressEnd::kStopped) return drag.failure;
  // The last moves may come with the release in one tick, after the last step.
  if (!drag.Follow(HeldXIn(preview_))) return drag.failure;
  if (CAppBase* app = GetApp()) (void)app->TickOnce();
  if (preview_ != nullptr && !drag.started &&
      std::abs(HeldXIn(preview_) - drag.startX) <= kDeadZone)
    OpenSizePrompt(start);
  return kStatusOk;
}

void CKV3PodToolPicker::EndEventDrag() {
  if (drag_.pushed) {
    gCArray<gCCmdTarget*>& stack = ModalWidgets();
    for (int32_t i = stack.Count() - 1; i >= 0; --i) {
      if (stack[i] != preview_) continue;
      stack.RemoveAt(i);
      break;
    }
  }
  drag_ = EventDrag{};
}

gCStatus CKV3PodToolPicker::DragSizeEvent(const ControlDragEvent& event) {
  if (preview_ == nullptr) return kStatusOk;
  // A drag whose release never came ends before the next begins.
  if (event.phase == 0 && drag_.active) EndEventDrag();
  if (!ToolHasSize()) {
    EndEventDrag();
    return kStatusOk;
  }
  // The event's point comes in the preview's parent's coordinates.
  const int32_t x = event.point.x - preview_->GetPosition().x;
  switch (event.phase) {
    case 0: {
      gCStatus status = kStatusOk;
      const float start = ReadSize(status);
      if (status != kStatusOk) return status;
      drag_.active = true;
      drag_.startSize = start;
      drag_.startX = drag_.lastX = x;
      if (auto* backdrop = dynamic_cast<CBackdrop*>(preview_->GetBackdrop()))
        drag_.pushed = backdrop->PushModalWidget(preview_) == kStatusOk;
      return kStatusOk;
    }
    case 1: {
      if (!drag_.active || x == drag_.lastX) return kStatusOk;
      drag_.lastX = x;
      if (!drag_.started) {
        if (std::abs(x - drag_.startX) <= kDeadZone) return kStatusOk;
        drag_.started = true;
        drag_.anchor = x > drag_.startX ? drag_.startX + kDeadZone : drag_.startX - kDeadZone;
        if ((x - drag_.anchor) / 2 == 0) return kStatusOk;  // else sized at once, as held
      }
      const gCStatus status = SendSize(SizeAt(drag_.startSize, x, drag_.anchor));
      if (status != kStatusOk) EndEventDrag();
      return status;
    }
    case 2: {
      if (!drag_.active) return kStatusOk;
      const bool click = !drag_.started && std::abs(x - drag_.startX) <= kDeadZone;
      const float start = drag_.startSize;
      EndEventDrag();
      if (click) OpenSizePrompt(start);
      return kStatusOk;
    }
    default:
      return kStatusOk;
  }
}
