/*
 * Stores a widget's callbacks and event mask, and delivers pointer, key, timer, heartbeat, hover
 * and broadcast events down the widget tree. A hidden or inactive widget is skipped with its whole
 * subtree, and so is one without the event's bit, except while a hover is leaving. Children are
 * asked before the widget itself, but a broadcast asks the widget first and a key follows only the
 * focus child. A nonzero status, a handledBy that was set or a nonzero broadcast answer ends the
 * walk. Callbacks may change the child list, so the loops look up their place again after each
 * child.
 */
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CWidget.h"

// Pointer deliveries share one walk; the kind picks the event bit, the callback and the
// default handler.
enum class CWidget::Pointer : uint32_t {
  // The values index the table in Traits, so the order here and the order of its rows must change
  // together.
  kMove,
  kLeftDown,
  kLeftUp,
  kMiddleDown,
  kMiddleUp,
  kRightDown,
  kRightUp,
  kWheel,
};

namespace {

using Kind = WidgetCallbackKind;

// Callbacks of all signatures share one stored pointer type. Calling through a function type other
// than the original is undefined, so each delivery must use Typed with the very type its setter
// erased.
template <typename Function>
WidgetCallbackFunction Erase(Function f) {
  return reinterpret_cast<WidgetCallbackFunction>(f);
}
template <typename Function>
Function Typed(WidgetCallbackFunction f) {
  return reinterpret_cast<Function>(f);
}

struct PointerTraits {
  // Down and up of one button share a bit, so a widget cannot ask for one without the other; the
  // kind keeps their callbacks apart.
  WidgetEventMask bit;
  Kind kind;
};

PointerTraits Traits(uint32_t kind) {
  static constexpr PointerTraits kTable[] = {
      {widget_event::kMouseMove, Kind::kMouseMove},
      {widget_event::kLeftButton, Kind::kLeftDown},
      {widget_event::kLeftButton, Kind::kLeftUp},
      {widget_event::kMiddleButton, Kind::kMiddleDown},
      {widget_event::kMiddleButton, Kind::kMiddleUp},
      {widget_event::kRightButton, Kind::kRightDown},
      {widget_event::kRightButton, Kind::kRightUp},
      {widget_event::kWheel, Kind::kWheel},
  };
  return kTable[kind];
}

// Left and top are inside, right and bottom are not: from 0 to 10, x = 9 hits and x = 10 misses.
// Neighbours that share an edge never both match, and an empty rectangle matches nothing.
bool Contains(const IRect& r, IPoint p) {
  return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

}  // namespace

// ---- Default handlers ----

gCStatus CWidget::OnKeyDown(CWidget*&, uint32_t) { return 0; }
gCStatus CWidget::OnKeyUp(CWidget*&, uint32_t) { return 0; }
gCStatus CWidget::OnTimer(CWidget*&, uint32_t) { return 0; }
gCStatus CWidget::OnHeartbeat() { return 0; }
// The defaults return 0 and leave handledBy alone, which tells the walk that nobody claimed the
// event, so it goes on to the next sibling and then the parent.
gCStatus CWidget::OnMouseMove(CWidget*&, IPoint) { return 0; }
gCStatus CWidget::OnLeftButtonDown(CWidget*&, IPoint) { return 0; }
gCStatus CWidget::OnLeftButtonUp(CWidget*&, IPoint) { return 0; }
gCStatus CWidget::OnMiddleButtonDown(CWidget*&, IPoint) { return 0; }
gCStatus CWidget::OnMiddleButtonUp(CWidget*&, IPoint) { return 0; }
gCStatus CWidget::OnMouseWheel(CWidget*&, IPoint, IPoint) { return 0; }
gCStatus CWidget::OnRightButtonDown(CWidget*&, IPoint) { return 0; }
gCStatus CWidget::OnRightButtonUp(CWidget*&, IPoint) { return 0; }
gCStatus CWidget::OnHover(CWidget*&, IPoint, const GestureRecord*, uint32_t) { return 0; }

// ---- Callbacks ----

void CWidget::SetCallback(Kind kind, WidgetCallbackFunction function, void* context,
                          WidgetEventMask bits) {
  // One callback per kind: a new one replaces the old together with its context.
  callbacks_[static_cast<uint32_t>(kind)] = {function, context};
  // Bits are only added. Setting a null function leaves the bit on, and the event then reaches the
  // default handler; ClearEventMask is what turns it off.
  eventMask_ |= bits;
}

void CWidget::SetKeyDownCallback(WidgetKeyCallback f, void* c) {
  SetCallback(Kind::kKeyDown, Erase(f), c, widget_event::kKeys);
}
void CWidget::SetKeyUpCallback(WidgetKeyCallback f, void* c) {
  SetCallback(Kind::kKeyUp, Erase(f), c, widget_event::kKeys);
}
// Timers share the key callback's signature, with the timer's id in place of the key; HandleTimer
// casts back to that same type.
void CWidget::SetTimerCallback(WidgetKeyCallback f, void* c) {
  SetCallback(Kind::kTimer, Erase(f), c, widget_event::kTimer);
}
void CWidget::SetHeartbeatCallback(WidgetHeartbeatCallback f, void* c) {
  SetCallback(Kind::kHeartbeat, Erase(f), c, widget_event::kHeartbeat);
}
void CWidget::SetMouseMoveCallback(WidgetPointerCallback f, void* c) {
  SetCallback(Kind::kMouseMove, Erase(f), c, widget_event::kMouseMove);
}
void CWidget::SetLeftDownCallback(WidgetPointerCallback f, void* c) {
  SetCallback(Kind::kLeftDown, Erase(f), c, widget_event::kLeftButton);
}
void CWidget::SetLeftUpCallback(WidgetPointerCallback f, void* c) {
  SetCallback(Kind::kLeftUp, Erase(f), c, widget_event::kLeftButton);
}
void CWidget::SetMiddleDownCallback(WidgetPointerCallback f, void* c) {
  SetCallback(Kind::kMiddleDown, Erase(f), c, widget_event::kMiddleButton);
}
void CWidget::SetMiddleUpCallback(WidgetPointerCallback f, void* c) {
  SetCallback(Kind::kMiddleUp, Erase(f), c, widget_event::kMiddleButton);
}
void CWidget::SetRightDownCallback(WidgetPointerCallback f, void* c) {
  SetCallback(Kind::kRightDown, Erase(f), c, widget_event::kRightButton);
}
void CWidget::SetRightUpCallback(WidgetPointerCallback f, void* c) {
  SetCallback(Kind::kRightUp, Erase(f), c, widget_event::kRightButton);
}
void CWidget::SetMessageCallback(WidgetMessageCallback f, void* c) {
  SetCallback(Kind::kMessage, Erase(f), c, widget_event::kBroadcast);
}
// Passes no bits, so setting a draw callback leaves the event mask as it was.
void CWidget::SetDrawCallback(WidgetDrawCallback f, void* c) {
  SetCallback(Kind::kDraw, Erase(f), c, 0);
}
void CWidget::SetWheelCallback(WidgetWheelCallback f, void* c) {
  SetCallback(Kind::kWheel, Erase(f), c, widget_event::kWheel);
}
void CWidget::SetHoverCallback(WidgetHoverCallback f, void* c) {
  SetCallback(Kind::kHover, Erase(f), c, widget_event::kHover);
}
void CWidget::SetAnyMouseCallback(WidgetAnyMouseCallback f, void* c) {
  SetCallback(Kind::kAnyMouse, Erase(f), c, widget_event::kAnyMouse);
}

// The result is type-erased and must be cast back to the signature of its kind before it is
// called.
WidgetCallbackFunction CWidget::GetCallback(uint32_t kind) const {
  return kind < kWidgetCallbackKinds ? callbacks_[kind].function : nullptr;
}

// Sets the callback on every widget of the subtree that already listens for the event. A widget
// without the bit stops the descent, so listeners below it are left out as well. skipSelf spares
// only the widget the call starts at, since the children are passed 0.
template <typename Function>
void CWidget::SetCallbackTree(Kind kind, WidgetEventMask bit, Function function, void* context,
                              uint32_t skipSelf) {
  if ((eventMask_ & bit) == 0) return;
  if (skipSelf == 0) SetCallback(kind, Erase(function), context, bit);
  for (CWidget* child : children_) child->SetCallbackTree(kind, bit, function, context, 0);
}

void CWidget::SetKeyDownCallbackTree(WidgetKeyCallback f, void* c, uint32_t s) {
  SetCallbackTree(Kind::kKeyDown, widget_event::kKeys, f, c, s);
}
void CWidget::SetKeyUpCallbackTree(WidgetKeyCallback f, void* c, uint32_t s) {
  SetCallbackTree(Kind::kKeyUp, widget_event::kKeys, f, c, s);
}
void CWidget::SetTimerCallbackTree(WidgetKeyCallback f, void* c, uint32_t s) {
  SetCallbackTree(Kind::kTimer, widget_event::kTimer, f, c, s);
}
void CWidget::SetHeartbeatCallbackTree(WidgetHeartbeatCallback f, void* c, uint32_t s) {
  SetCallbackTree(Kind::kHeartbeat, widget_event::kHeartbeat, f, c, s);
}
void CWidget::SetMouseMoveCallbackTree(WidgetPointerCallback f, void* c, uint32_t s) {
  SetCallbackTree(Kind::kMouseMove, widget_event::kMouseMove, f, c, s);
}
void CWidget::SetLeftDownCallbackTree(WidgetPointerCallback f, void* c, uint32_t s) {
  SetCallbackTree(Kind::kLeftDown, widget_event::kLeftButton, f, c, s);
}
void CWidget::SetLeftUpCallbackTree(WidgetPointerCallback f, void* c, uint32_t s) {
  SetCallbackTree(Kind::kLeftUp, widget_event::kLeftButton, f, c, s);
}
void CWidget::SetMiddleDownCallbackTree(WidgetPointerCallback f, void* c, uint32_t s) {
  SetCallbackTree(Kind::kMiddleDown, widget_event::kMiddleButton, f, c, s);
}
void CWidget::SetMiddleUpCallbackTree(WidgetPointerCallback f, void* c, uint32_t s) {
  SetCallbackTree(Kind::kMiddleUp, widget_event::kMiddleButton, f, c, s);
}
void CWidget::SetRightDownCallbackTree(WidgetPointerCallback f, void* c, uint32_t s) {
  SetCallbackTree(Kind::kRightDown, widget_event::kRightButton, f, c, s);
}
void CWidget::SetRightUpCallbackTree(WidgetPointerCallback f, void* c, uint32_t s) {
  SetCallbackTree(Kind::kRightUp, widget_event::kRightButton, f, c, s);
}
void CWidget::SetMessageCallbackTree(WidgetMessageCallback f, void* c, uint32_t s) {
  SetCallbackTree(Kind::kMessage, widget_event::kBroadcast, f, c, s);
}
void CWidget::SetWheelCallbackTree(WidgetWheelCallback f, void* c, uint32_t s) {
  SetCallbackTree(Kind::kWheel, widget_event::kWheel, f, c, s);
}
void CWidget::SetHoverCallbackTree(WidgetHoverCallback f, void* c, uint32_t s) {
  SetCallbackTree(Kind::kHover, widget_event::kHover, f, c, s);
}

// ---- Event mask ----

void CWidget::SetEventMask(WidgetEventMask bits, uint32_t alsoAncestors) {
  // Deliveries test a widget's mask before they reach its children, so a bit set on a child has no
  // effect while an ancestor lacks it. That is what alsoAncestors is for.
  eventMask_ |= bits;
  // Each ancestor in turn: a transform's content box hands the bits on to its transform.
  if (alsoAncestors != 0 && parent_ != nullptr) parent_->SetEventMask(bits, 1);
}

// Clears this widget alone, yet its descendants stop receiving those events through it too,
// whatever their own masks say.
void CWidget::ClearEventMask(WidgetEventMask bits) { eventMask_ &= ~bits; }

// ---- Hit tests ----

bool CWidget::HitTest(IPoint) { return clickThreshold_ > 0; }

// Hover follows the click rule, which here ignores the point and asks only whether clickThreshold_
// is above 0.
bool CWidget::HitTestHover(IPoint local) { return HitTest(local); }

// Takes the point in this widget's own frame, unlike FindHitWidget, and moves it into each
// child's: 20, 20 here is 15, 15 in a child at 5, 5. The first child in the list that matches
// wins, so the list runs front to back. Event masks play no part.
CWidget* CWidget::FindWidgetAt(IPoint local) {
  if (visible_ == 0 || active_ == 0) return nullptr;
  if (!Contains({0, 0, GetWidth(), GetHeight()}, local)) return nullptr;
  for (CWidget* child : children_) {
    if (CWidget* found = child->FindWidgetAt(PointSubtract(local, child->GetPosition()))) {
      return found;
    }
  }
  return HitTest(local) ? this : nullptr;
}

// Takes the point in the parent's frame, the one content_ is in: for a widget at 10, 10, the point
// 30, 30 becomes 20, 20 and is passed on as that to the children. out must be null on entry, or
// the search ends after the first child with the old value.
void CWidget::FindHitWidget(CWidget*& out, IPoint point) {
  if (visible_ == 0 || active_ == 0 || !Contains(content_, point)) return;
  const IPoint local = PointSubtract(point, GetPosition());
  for (CWidget* child : children_) {
    child->FindHitWidget(out, local);
    if (out != nullptr) return;
  }
  // Reached only when no child was hit, so a widget that fails its own test can still have
  // children that are found.
  if (HitTest(local)) out = this;
}

// ---- Deliveries ----

bool CWidget::IsModalTop() const { return TopModalWidget() == this; }

// Gives the index to visit next after child was visited at index. From index 2 the next is 3; if a
// widget was inserted in front, child is now at 3 and the next is 4, so it is not visited twice;
// if child was removed, the next is 2 again.
int32_t CWidget::NextIndexAfter(const CWidget* child, int32_t index) const {
  if (index < children_.Count() && children_[index] == child) return index + 1;
  // A callback changed the list: go on after the child where it now is, or, when it left the
  // list, at the index it had (the next child has moved into it).
  const uint32_t now = IndexOfChild(child);
  return now != 0xFFFFFFFFu ? static_cast<int32_t>(now) + 1 : index;
}

// Goes through the child's Handle method for the kind, which in this class leads back to
// DeliverPointer one level down.
gCStatus CWidget::OfferPointer(CWidget* child, Pointer kind, CWidget*& handledBy, IPoint point,
                               IPoint wheel) {
  switch (kind) {
    case Pointer::kMove:
      return child->HandleMouseMove(handledBy, point);
    case Pointer::kLeftDown:
      return child->HandleLeftButtonDown(handledBy, point);
    case Pointer::kLeftUp:
      return child->HandleLeftButtonUp(handledBy, point);
    case Pointer::kMiddleDown:
      return child->HandleMiddleButtonDown(handledBy, point);
    case Pointer::kMiddleUp:
      return child->HandleMiddleButtonUp(handledBy, point);
    case Pointer::kRightDown:
      return child->HandleRightButtonDown(handledBy, point);
    case Pointer::kRightUp:
      return child->HandleRightButtonUp(handledBy, point);
    case Pointer::kWheel:
      return child->HandleMouseWheel(handledBy, wheel, point);
  }
  return 0;
}

// A callback replaces the default handler rather than running before it.
gCStatus CWidget::CallPointer(Pointer kind, CWidget*& handledBy, IPoint point, IPoint wheel) {
  const WidgetEventCallback& pair =
      callbacks_[static_cast<uint32_t>(Traits(static_cast<uint32_t>(kind)).kind)];
  if (kind == Pointer::kWheel) {
    if (pair.function != nullptr) {
      // The callback takes the point before the wheel, the handler below the wheel before the
      // point. Both are IPoint, so the compiler will not notice a swap.
      return Typed<WidgetWheelCallback>(pair.function)(pair.context, this, handledBy, point, wheel);
    }
    return OnMouseWheel(handledBy, wheel, point);
  }
  if (pair.function != nullptr) {
    return Typed<WidgetPointerCallback>(pair.function)(pair.context, this, handledBy, point);
  }
  switch (kind) {
    case Pointer::kMove:
      return OnMouseMove(handledBy, point);
    case Pointer::kLeftDown:
      return OnLeftButtonDown(handledBy, point);
    case Pointer::kLeftUp:
      return OnLeftButtonUp(handledBy, point);
    case Pointer::kMiddleDown:
      return OnMiddleButtonDown(handledBy, point);
    case Pointer::kMiddleUp:
      return OnMiddleButtonUp(handledBy, point);
    case Pointer::kRightDown:
      return OnRightButtonDown(handledBy, point);
    case Pointer::kRightUp:
      return OnRightButtonUp(handledBy, point);
    case Pointer::kWheel:
      break;
  }
  return 0;
}

// The point arrives in the frame of the parent and is made local once, for both the children and
// the handler: 30, 20 for a widget at 10, 10 becomes 20, 10. Children are offered the event first,
// and this widget gets it only when none of them claimed it. handledBy must be null on entry,
// since the walk takes any other value as a claim.
gCStatus CWidget::DeliverPointer(Pointer kind, CWidget*& handledBy, IPoint point, IPoint wheel) {
  if (visible_ == 0 || active_ == 0) return 0;
  if ((eventMask_ & Traits(static_cast<uint32_t>(kind)).bit) == 0) return 0;
  // The modal widget follows moves and the release wherever the pointer goes.
  const bool anywhere = (kind == Pointer::kMove || kind == Pointer::kLeftUp) && IsModalTop();
  // The exemption covers this widget only. Each child still tests its own bounds, so a move
  // outside them passes the children by and ends at the modal widget's handler.
  if (!Contains(content_, point) && !anywhere) return 0;
  WidgetDelivery scope;
  const IPoint local = PointSubtract(point, GetPosition());
  for (int32_t i = 0; i < children_.Count();) {
    CWidget* child = children_[i];
    const gCStatus status = OfferPointer(child, kind, handledBy, local, wheel);
    // An error stops the whole delivery: every level above returns it at once, without running its
    // own handler.
    if (status != 0) return status;
    if (handledBy != nullptr) return 0;
    i = NextIndexAfter(child, i);
  }
  if (!HitTest(local) && !anywhere) return 0;
  if (kind != Pointer::kLeftDown) return CallPointer(kind, handledBy, local, wheel);

  // The focus is taken before the press is handed on, so the handler runs with that already done.
  if (takesFocus_ != 0) TakeFocus(1);
  gCStatus status;
  // For a left press this callback takes the place of both the left-down callback and
  // OnLeftButtonDown. gPressedWidget is set before the call, so the callback already finds it in
  // place.
  const WidgetEventCallback& any = callbacks_[static_cast<uint32_t>(Kind::kAnyMouse)];
  if (any.function != nullptr) {
    gPressedWidget = this;
    status = Typed<WidgetAnyMouseCallback>(any.function)(any.context, this, handledBy, local, 0);
  } else {
    status = CallPointer(kind, handledBy, local, wheel);
  }
  // A widget that takes the focus ends the press even when its handler did not claim it.
  if (status == 0 && takesFocus_ != 0 && handledBy == nullptr) handledBy = this;
  return status;
}

gCStatus CWidget::HandleMouseMove(CWidget*& h, IPoint p) {
  return DeliverPointer(Pointer::kMove, h, p, {});
}
gCStatus CWidget::HandleLeftButtonDown(CWidget*& h, IPoint p) {
  return DeliverPointer(Pointer::kLeftDown, h, p, {});
}
gCStatus CWidget::HandleLeftButtonUp(CWidget*& h, IPoint p) {
  return DeliverPointer(Pointer::kLeftUp, h, p, {});
}
gCStatus CWidget::HandleMiddleButtonDown(CWidget*& h, IPoint p) {
  return DeliverPointer(Pointer::kMiddleDown, h, p, {});
}
gCStatus CWidget::HandleMiddleButtonUp(CWidget*& h, IPoint p) {
  return DeliverPointer(Pointer::kMiddleUp, h, p, {});
}
gCStatus CWidget::HandleRightButtonDown(CWidget*& h, IPoint p) {
  return DeliverPointer(Pointer::kRightDown, h, p, {});
}
gCStatus CWidget::HandleRightButtonUp(CWidget*& h, IPoint p) {
  return DeliverPointer(Pointer::kRightUp, h, p, {});
}
// The wheel comes before the point here and after it in DeliverPointer, so the two arguments cross
// over on this line.
gCStatus CWidget::HandleMouseWheel(CWidget*& h, IPoint wheel, IPoint p) {
  return DeliverPointer(Pointer::kWheel, h, p, wheel);
}

gCStatus CWidget::DeliverKey(bool down, CWidget*& handledBy, uint32_t key) {
  if (visible_ == 0 || active_ == 0 || (eventMask_ & widget_event::kKeys) == 0) return 0;
  WidgetDelivery scope;
  CWidget* focus = focusChild_;
  // focusChild_ may be this widget itself or one that is not a direct child. Following it then
  // would recurse without end or leave the tree's path, so the key goes to the own handler
  // instead.
  if (focus != nullptr && focus != this && focus->parent_ == this) {
    const gCStatus status =
        down ? focus->HandleKeyDown(handledBy, key) : focus->HandleKeyUp(handledBy, key);
    if (status != 0) return status;
    if (handledBy != nullptr) return 0;
  }
  // Reached when the focus child did not claim the key, so an unclaimed key climbs from the
  // deepest focused widget back to the top, one handler per level.
  const WidgetEventCallback& pair =
      callbacks_[static_cast<uint32_t>(down ? Kind::kKeyDown : Kind::kKeyUp)];
  if (pair.function != nullptr) {
    return Typed<WidgetKeyCallback>(pair.function)(pair.context, this, handledBy, key);
  }
  return down ? OnKeyDown(handledBy, key) : OnKeyUp(handledBy, key);
}

gCStatus CWidget::HandleKeyDown(CWidget*& h, uint32_t key) { return DeliverKey(true, h, key); }
gCStatus CWidget::HandleKeyUp(CWidget*& h, uint32_t key) { return DeliverKey(false, h, key); }

// There is no position to test, so each child in turn is offered the timer until one claims it;
// this widget's own handler comes last.
gCStatus CWidget::HandleTimer(CWidget*& handledBy, uint32_t timerId) {
  if (visible_ == 0 || active_ == 0 || (eventMask_ & widget_event::kTimer) == 0) return 0;
  WidgetDelivery scope;
  for (int32_t i = 0; i < children_.Count();) {
    CWidget* child = children_[i];
    const gCStatus status = child->HandleTimer(handledBy, timerId);
    if (status != 0) return status;
    if (handledBy != nullptr) return 0;
    i = NextIndexAfter(child, i);
  }
  const WidgetEventCallback& pair = callbacks_[static_cast<uint32_t>(Kind::kTimer)];
  if (pair.function != nullptr) {
    return Typed<WidgetKeyCallback>(pair.function)(pair.context, this, handledBy, timerId);
  }
  return OnTimer(handledBy, timerId);
}

gCStatus CWidget::HandleHeartbeat() {
  if (visible_ == 0 || active_ == 0 || (eventMask_ & widget_event::kHeartbeat) == 0) return 0;
  WidgetDelivery scope;
  // Back to front. A callback may change the list: the walk goes on below the child it just
  // visited, wherever that is now.
  for (int32_t i = children_.Count() - 1; i >= 0; --i) {
    // Callbacks may have removed several children. After a visit at index 4 that leaves two, i is
    // 3 here and drops to 1, the new last child. With none left it becomes -1, which the loop
    // condition tested too early to catch.
    if (i >= children_.Count()) i = children_.Count() - 1;
    if (i < 0) break;
    CWidget* child = children_[i];
    const gCStatus status = child->HandleHeartbeat();
    if (status != 0) return status;
    // Follows the child if it moved: visited at 3 and now at 1, the walk goes on at 0. If it left
    // the list, i stays and the loop's decrement goes on to the one before it.
    const uint32_t now = IndexOfChild(child);
    if (now != 0xFFFFFFFFu) i = static_cast<int32_t>(now);
  }
  // The main window went away during the walk: the program is closing.
  if (GetMainWindow() == nullptr) return 0;
  const WidgetEventCallback& pair = callbacks_[static_cast<uint32_t>(Kind::kHeartbeat)];
  if (pair.function != nullptr) {
    return Typed<WidgetHeartbeatCallback>(pair.function)(pair.context, this);
  }
  return OnHeartbeat();
}

// Asks this widget before its children. The first nonzero answer is returned and nobody after it
// sees the message, so 0 means that no one answered, or that this widget was skipped.
uint32_t CWidget::BroadcastMessage(uint32_t message, uint64_t param, uint64_t value) {
  if (visible_ == 0 || active_ == 0 || (eventMask_ & widget_event::kBroadcast) == 0) return 0;
  WidgetDelivery scope;
  const WidgetEventCallback& pair = callbacks_[static_cast<uint32_t>(Kind::kMessage)];
  const uint32_t own = pair.function != nullptr ? Typed<WidgetMessageCallback>(pair.function)(
                                                      pair.context, this, message, param, value)
                                                : OnBroadcast(message, param, value);
  if (own != 0) return own;
  for (int32_t i = 0; i < children_.Count();) {
    CWidget* child = children_[i];
    const uint32_t answer = child->BroadcastMessage(message, param, value);
    if (answer != 0) return answer;
    i = NextIndexAfter(child, i);
  }
  return 0;
}

// With leaving at 0 this looks for the widget under the pointer and records it in gHoverWidget;
// otherwise it carries the leave to the recorded one.
gCStatus CWidget::HandleHover(CWidget*& handledBy, IPoint point, const GestureRecord* extra,
                              uint32_t leaving) {
  if (visible_ == 0 || active_ == 0) return 0;
  WidgetDelivery scope;
  const IPoint local = PointSubtract(point, GetPosition());
  const WidgetEventCallback& pair = callbacks_[static_cast<uint32_t>(Kind::kHover)];
  // Runs the callback or, without one, the default handler; the flag tells them an arrival (0)
  // from a leave.
  auto own = [&](uint32_t flag) -> gCStatus {
    if (pair.function != nullptr) {
      return Typed<WidgetHoverCallback>(pair.function)(pair.context, this, handledBy, local, extra,
                                                       flag);
    }
    return OnHover(handledBy, local, extra, flag);
  };
  if (leaving == 0) {
    // Forgets the last hover first, so a search that finds nobody, or fails, leaves no widget
    // recorded.
    gHoverWidget = nullptr;
    // Mask and bounds are tested for an arrival only; a leave may come with the point already
    // outside.
    if ((eventMask_ & widget_event::kHover) == 0 || !Contains(content_, point)) return 0;
    for (int32_t i = 0; i < children_.Count();) {
      CWidget* child = children_[i];
      const gCStatus status = child->HandleHover(handledBy, local, extra, 0);
      if (status != 0) return status;
      // Records the widget named in handledBy, which need not be the child that was asked. While
      // it is null the search goes on.
      gHoverWidget = handledBy;
      if (handledBy != nullptr) return 0;
      i = NextIndexAfter(child, i);
    }
    if (!HitTestHover(local)) return 0;
    const gCStatus status = own(0);
    if (status != 0) return status;
    gHoverWidget = handledBy;
    return 0;
  }
  if (gHoverWidget == nullptr) return 0;
  // The children are walked to reach the recorded widget, wherever it sits below.
  for (int32_t i = 0; i < children_.Count();) {
    CWidget* child = children_[i];
    const gCStatus status = child->HandleHover(handledBy, local, extra, leaving);
    if (status != 0) return status;
    if (handledBy != nullptr) return 0;
    i = NextIndexAfter(child, i);
  }
  // Only the recorded widget runs its handler; any other passes the leave by without an error, so
  // the walk in its parent goes on.
  return gHoverWidget == this ? own(leaving) : kStatusOk;
}
