/*
 * Decides which widget receives each input event and converts the point into that widget's frame.
 * Moves and left releases go first to the widget in gPressedWidget if it has an any-mouse
 * callback; left press, move and left release share that pointer. Presses then try the top of the
 * capture stack, the top modal widget and finally the backdrop's own tree, while releases skip the
 * capture stack. The overloads at the end are the window's entry points: they supply the
 * handled-by pointer and forward to the routing overloads.
 */
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

// Input from the window enters here. While the modal widget stack is not empty its top widget
// takes every event instead of this tree, whichever window it lives in; a widget that took a
// left press through its any-mouse callback follows the pointer until the release.

namespace {

// The any-mouse pair of the widget holding a drag, or null.
const WidgetEventCallback* DragCallback(CWidget* pressed) {
  // A pressed widget without an any-mouse function counts as no drag, so callers need to test only
  // for null.
  if (pressed == nullptr) return nullptr;
  const WidgetEventCallback& pair = pressed->CallbackPair(WidgetCallbackKind::kAnyMouse);
  return pair.function != nullptr ? &pair : nullptr;
}

// The point must already be in the pressed widget's own frame. The phase is 1 for a move and 2 for
// the release that ends the drag.
gCStatus CallDrag(const WidgetEventCallback& pair, CWidget* pressed, CWidget*& handledBy,
                  IPoint point, uint32_t phase) {
  const WidgetDelivery scope;
  return reinterpret_cast<WidgetAnyMouseCallback>(pair.function)(pair.context, pressed, handledBy,
                                                                 point, phase);
}

}  // namespace

// Goes through window coordinates because the modal widget need not be in this tree. The result is
// in the frame of the modal's parent, or in its own when it has none. With the backdrop at the
// window's origin and the parent at (30, 20), the point (100, 80) becomes (70, 60).
// RouteCapturedPress uses it for captured widgets too.
IPoint CBackdrop::ToModalFrame(CWidget* modal, IPoint point) const {
  LocalToWindow(point);
  CWidget* frame = modal->GetParent() != nullptr ? modal->GetParent() : modal;
  frame->WindowToLocal(point);
  return point;
}

// The modal widget's answer is final: a key it leaves untaken is not offered to this tree. Key
// releases, timers and broadcasts follow the same rule.
gCStatus CBackdrop::HandleKeyDown(CWidget*& handledBy, uint32_t key) {
  if (CWidget* modal = TopModalWidget()) return modal->HandleKeyDown(handledBy, key);
  return CWidget::HandleKeyDown(handledBy, key);
}

gCStatus CBackdrop::HandleKeyUp(CWidget*& handledBy, uint32_t key) {
  if (CWidget* modal = TopModalWidget()) return modal->HandleKeyUp(handledBy, key);
  return CWidget::HandleKeyUp(handledBy, key);
}

gCStatus CBackdrop::HandleTimer(CWidget*& handledBy, uint32_t timerId) {
  if (CWidget* modal = TopModalWidget()) return modal->HandleTimer(handledBy, timerId);
  return CWidget::HandleTimer(handledBy, timerId);
}

uint32_t CBackdrop::BroadcastMessage(uint32_t message, uint64_t param, uint64_t value) {
  if (CWidget* modal = TopModalWidget()) return modal->BroadcastMessage(message, param, value);
  return CWidget::BroadcastMessage(message, param, value);
}

gCStatus CBackdrop::HandleHeartbeat() {
  CWidget* modal = TopModalWidget();
  // A modal widget whose GetModalHeartbeat is nonzero lets the beat go to this tree; with 0 the
  // modal gets it instead.
  if (modal != nullptr && modal->GetModalHeartbeat() == 0) return modal->HandleHeartbeat();
  return CWidget::HandleHeartbeat();
}

gCStatus CBackdrop::HandleMouseMove(CWidget*& handledBy, IPoint point) {
  // The drag is tested before the modal stack, so a pop-up opened during a drag does not take the
  // moves away from the widget that holds it.
  if (const WidgetEventCallback* drag = DragCallback(gPressedWidget)) {
    CWidget* pressed = gPressedWidget;
    IPoint local = point;
    LocalToWindow(local);
    pressed->WindowToLocal(local);
    return CallDrag(*drag, pressed, handledBy, local, 1);
  }
  if (CWidget* modal = TopModalWidget()) {
    return modal->HandleMouseMove(handledBy, ToModalFrame(modal, point));
  }
  return CWidget::HandleMouseMove(handledBy, point);
}

// Besides delivering the press, this gives the caller the message to send if nobody takes it:
// 0xF0000005 for left, 0xF0000006 for middle and 0xF0000007 for right. Sending it is left to the
// caller.
gCStatus CBackdrop::PressOn(CWidget* target, Button button, CWidget*& handledBy, IPoint at,
                            uint32_t& outside) {
  switch (button) {
    case Button::kLeft:
      outside = 0xF0000005u;
      return target->HandleLeftButtonDown(handledBy, at);
    case Button::kMiddle:
      outside = 0xF0000006u;
      return target->HandleMiddleButtonDown(handledBy, at);
    case Button::kRight:
      outside = 0xF0000007u;
      return target->HandleRightButtonDown(handledBy, at);
  }
  return kStatusOk;
}

gCStatus CBackdrop::RoutePress(Button button, CWidget*& handledBy, IPoint point) {
  // A capture wins even over a modal widget, and its route is final: the press does not go on to
  // the modal or the tree.
  if (CWidget* captured = GetCaptureWidget()) {
    return RouteCapturedPress(captured, button, handledBy, point);
  }
  CWidget* modal = TopModalWidget();
  if (modal == nullptr) {
    switch (button) {
      case Button::kLeft:
        return CWidget::HandleLeftButtonDown(handledBy, point);
      case Button::kMiddle:
        return CWidget::HandleMiddleButtonDown(handledBy, point);
      case Button::kRight:
        return CWidget::HandleRightButtonDown(handledBy, point);
    }
  }
  const IPoint at = ToModalFrame(modal, point);
  uint32_t outside = 0;
  const gCStatus status = PressOn(modal, button, handledBy, at, outside);
  // An error or a taken press ends here; only an untaken press without an error is announced as
  // outside.
  if (status != 0 || handledBy != nullptr) return status;
  // Nobody took the press: it fell outside the pop-up, which hears of it with the point in its
  // parent's frame.
  const uint64_t packed =
      static_cast<uint64_t>(static_cast<uint32_t>(at.y)) << 32 | static_cast<uint32_t>(at.x);
  // The packed point has y in the upper 32 bits and x in the lower. Going through uint32_t keeps a
  // negative x from spilling into y: (3, -1) packs as 0xFFFFFFFF00000003.
  const WidgetDelivery scope;
  return static_cast<gCStatus>(modal->BroadcastMessage(
      outside, reinterpret_cast<uintptr_t>(static_cast<CWidget*>(this)), packed));
}

// The capture stack is not consulted, so a release can reach a different widget than the captured
// press did. An untaken release is not announced to the modal either.
gCStatus CBackdrop::RouteRelease(Button button, CWidget*& handledBy, IPoint point) {
  if (CWidget* modal = TopModalWidget()) {
    const IPoint at = ToModalFrame(modal, point);
    switch (button) {
      case Button::kLeft:
        return modal->HandleLeftButtonUp(handledBy, at);
      case Button::kMiddle:
        return modal->HandleMiddleButtonUp(handledBy, at);
      case Button::kRight:
        return modal->HandleRightButtonUp(handledBy, at);
    }
  }
  switch (button) {
    case Button::kLeft:
      return CWidget::HandleLeftButtonUp(handledBy, point);
    case Button::kMiddle:
      return CWidget::HandleMiddleButtonUp(handledBy, point);
    case Button::kRight:
      return CWidget::HandleRightButtonUp(handledBy, point);
  }
  return kStatusOk;
}

gCStatus CBackdrop::HandleLeftButtonDown(CWidget*& handledBy, IPoint point) {
  // A press while a drag is held ends the drag first.
  if (DragCallback(gPressedWidget) != nullptr) {
    // Sends the held widget its phase 2 call and clears gPressedWidget. An error from it drops the
    // new press.
    if (const gCStatus status = HandleLeftButtonUp(handledBy, point)) return status;
  }
  // Must be cleared before routing: the press may set a new holder, which clearing afterwards
  // would lose.
  gPressedWidget = nullptr;
  return RoutePress(Button::kLeft, handledBy, point);
}

gCStatus CBackdrop::HandleLeftButtonUp(CWidget*& handledBy, IPoint point) {
  if (const WidgetEventCallback* drag = DragCallback(gPressedWidget)) {
    CWidget* pressed = gPressedWidget;
    IPoint local = point;
    pressed->RootToLocal(local);
    // Cleared before the callback runs, so input arriving from inside it no longer finds a drag.
    // The local copy still names the widget for the call.
    gPressedWidget = nullptr;
    return CallDrag(*drag, pressed, handledBy, local, 2);
  }
  // A pressed widget without an any-mouse callback is forgotten here as well, and the release
  // takes the normal route.
  gPressedWidget = nullptr;
  return RouteRelease(Button::kLeft, handledBy, point);
}

// The middle and right buttons leave gPressedWidget alone, so pressing them does not end a left
// drag.
gCStatus CBackdrop::HandleMiddleButtonDown(CWidget*& handledBy, IPoint point) {
  return RoutePress(Button::kMiddle, handledBy, point);
}

gCStatus CBackdrop::HandleMiddleButtonUp(CWidget*& handledBy, IPoint point) {
  return RouteRelease(Button::kMiddle, handledBy, point);
}

gCStatus CBackdrop::HandleRightButtonDown(CWidget*& handledBy, IPoint point) {
  return RoutePress(Button::kRight, handledBy, point);
}

gCStatus CBackdrop::HandleRightButtonUp(CWidget*& handledBy, IPoint point) {
  return RouteRelease(Button::kRight, handledBy, point);
}

gCStatus CBackdrop::HandleMouseWheel(CWidget*& handledBy, IPoint wheel, IPoint point) {
  if (CWidget* modal = TopModalWidget()) {
    // Only the position is converted; the wheel movement is not a point in any frame and passes
    // unchanged.
    return modal->HandleMouseWheel(handledBy, wheel, ToModalFrame(modal, point));
  }
  return CWidget::HandleMouseWheel(handledBy, wheel, point);
}

gCStatus CBackdrop::HandleHover(CWidget*& handledBy, IPoint point, const GestureRecord* extra,
                                uint32_t leaving) {
  if (CWidget* modal = TopModalWidget()) {
    return modal->HandleHover(handledBy, ToModalFrame(modal, point), extra, leaving);
  }
  return CWidget::HandleHover(handledBy, point, extra, leaving);
}

// ---- The window's slots: client points, no handled-by pointer ----

gCStatus CBackdrop::HandleKeyDown(uint32_t key) {
  CWidget* handledBy = nullptr;
  const gCStatus status = HandleKeyDown(handledBy, key);
  // The window gets only a status back, so whether a widget took the key is kept in keyTaken_.
  // Each key press or release overwrites it.
  keyTaken_ = handledBy != nullptr ? 1 : 0;
  return status;
}

gCStatus CBackdrop::HandleKeyUp(uint32_t key) {
  CWidget* handledBy = nullptr;
  const gCStatus status = HandleKeyUp(handledBy, key);
  keyTaken_ = handledBy != nullptr ? 1 : 0;
  return status;
}

gCStatus CBackdrop::HandleTimer(uint32_t timerId) {
  CWidget* handledBy = nullptr;
  return HandleTimer(handledBy, timerId);
}

// The type of the handler parameter selects the overload with the handled-by pointer, so the
// one-argument slots below do not call themselves. Which widget took the event is dropped.
gCStatus CBackdrop::FromWindow(PointerHandler handler, IPoint point) {
  CWidget* handledBy = nullptr;
  return (this->*handler)(handledBy, point);
}

gCStatus CBackdrop::HandleMouseMove(IPoint point) {
  return FromWindow(&CBackdrop::HandleMouseMove, point);
}
gCStatus CBackdrop::HandleLeftButtonDown(IPoint point) {
  return FromWindow(&CBackdrop::HandleLeftButtonDown, point);
}
gCStatus CBackdrop::HandleLeftButtonUp(IPoint point) {
  return FromWindow(&CBackdrop::HandleLeftButtonUp, point);
}
gCStatus CBackdrop::HandleMiddleButtonDown(IPoint point) {
  return FromWindow(&CBackdrop::HandleMiddleButtonDown, point);
}
gCStatus CBackdrop::HandleMiddleButtonUp(IPoint point) {
  return FromWindow(&CBackdrop::HandleMiddleButtonUp, point);
}
gCStatus CBackdrop::HandleRightButtonDown(IPoint point) {
  return FromWindow(&CBackdrop::HandleRightButtonDown, point);
}
gCStatus CBackdrop::HandleRightButtonUp(IPoint point) {
  return FromWindow(&CBackdrop::HandleRightButtonUp, point);
}

gCStatus CBackdrop::HandleMouseWheel(gCCmdTarget*& handledBy, IPoint delta, IPoint position) {
  // A CWidget*& cannot bind to the caller's gCCmdTarget pointer, so a local takes the answer and
  // is copied out. When nobody took the event the caller's pointer becomes null.
  CWidget* taker = nullptr;
  const gCStatus status = HandleMouseWheel(taker, delta, position);
  handledBy = taker;
  return status;
}

gCStatus CBackdrop::HandleHover(gCCmdTarget*& handledBy, IPoint anchor, const GestureRecord& record,
                                uint32_t phase) {
  CWidget* taker = nullptr;
  // The record arrives by reference, so on this path the extra argument is not null.
  const gCStatus status = HandleHover(taker, anchor, &record, phase);
  handledBy = taker;
  return status;
}
