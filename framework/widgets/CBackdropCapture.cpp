// The pointer capture stack: a widget holding a press, or a text field in edit mode, takes the
// presses first and hears of those that fall outside it.
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CBackdrop.h"

namespace {

struct CaptureEntry {
  CWidget* widget = nullptr;
  uint32_t editing = 0;
};

gCArray<CaptureEntry>& Captures() {
  static gCArray<CaptureEntry> stack;
  return stack;
}

gCStatus Push(CWidget* widget, uint32_t editing) {
  if (widget == nullptr) return kStatusBadParameter;
  return Captures().Add(CaptureEntry{widget, editing});
}

}  // namespace

gCStatus CBackdrop::PushCapture(CWidget* widget) { return Push(widget, 0); }

gCStatus CBackdrop::PushEditCapture(CWidget* widget) { return Push(widget, 1); }

void CBackdrop::PopCapture() {
  gCArray<CaptureEntry>& stack = Captures();
  if (stack.Count() > 0) stack.RemoveAt(stack.Count() - 1);
}

CWidget* CBackdrop::GetCaptureWidget() {
  const gCArray<CaptureEntry>& stack = Captures();
  return stack.Count() > 0 ? stack[stack.Count() - 1].widget : nullptr;
}

uint32_t CBackdrop::IsEditCapture() {
  const gCArray<CaptureEntry>& stack = Captures();
  if (stack.Count() == 0) return 0;
  const CaptureEntry& top = stack[stack.Count() - 1];
  return top.widget != nullptr ? top.editing : 0;
}

int32_t CBackdrop::GetCaptureDepth() { return Captures().Count(); }

void CBackdrop::PopCaptureTo(int32_t depth) {
  gCArray<CaptureEntry>& stack = Captures();
  while (stack.Count() > depth && stack.Count() > 0) stack.RemoveAt(stack.Count() - 1);
}

CWidget* CBackdrop::GetHoverWidget() {
  if (GetTrackPointer() != 0) return GetWidgetUnderPointer();
  CAppBase* app = GetApp();
  if (app == nullptr) return nullptr;
  IPoint point;
  app->GetPointerPosition(point);
  WindowToLocal(point);
  CWidget* found = nullptr;
  if (CWidget* modal = TopModalWidget()) {
    if (CWidget* parent = modal->GetParent()) parent->RootToLocal(point);
    modal->FindHitWidget(found, point);
  } else {
    FindHitWidget(found, point);
  }
  return found;
}

void ForgetCapturedWidget(const CWidget* gone) {
  for (CaptureEntry& entry : Captures()) {
    if (entry.widget == gone) entry.widget = nullptr;
  }
}

gCStatus CBackdrop::RouteCapturedPress(CWidget* captured, Button button, CWidget*& handledBy,
                                       IPoint point) {
  const IPoint at = ToModalFrame(captured, point);
  uint32_t outside = 0;
  gCStatus status = kStatusOk;
  {
    const WidgetDelivery scope;
    status = PressOn(captured, button, handledBy, at, outside);
  }
  if (status != 0 || handledBy != nullptr) return status;
  // The handler may have ended the capture, or its widget may be gone: only a widget still on
  // top hears of the press outside it.
  if (GetCaptureWidget() != captured) return kStatusOk;
  const WidgetEventCallback& pair = captured->CallbackPair(WidgetCallbackKind::kMessage);
  if (pair.function == nullptr) return kStatusOk;
  const uint64_t packed =
      static_cast<uint64_t>(static_cast<uint32_t>(at.y)) << 32 | static_cast<uint32_t>(at.x);
  const WidgetDelivery scope;
  (void)reinterpret_cast<WidgetMessageCallback>(pair.function)(
      pair.context, captured, outside, reinterpret_cast<uintptr_t>(static_cast<CWidget*>(this)),
      packed);  // the answer says only whether it was taken
  return kStatusOk;
}
