/*
 * Carries pointer, key, timer and gesture events into the container, and turns touch gestures and
 * drags into changes of the transform. The pointer handlers share Route, which maps the point
 * through the inverse transform, tries the container and then falls back to the widget itself.
 * OnHover applies a gesture event by event, while TrackScaleRotate and ScaleRotateStep each note a
 * start in gDrag and then work through DragStep. Scale and rotation are computed from the noted
 * start, not piled up step by step, and are stored without drawing until ApplyTransform runs at
 * the end.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/core/MonitorQueries.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/detail/XFormMaths.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Backend.h"

using namespace xform_detail;

namespace {

// One gesture and one event-driven drag at a time, across every transform widget.
struct GestureStart {
  // The translation of the last event, not of the first: a pan works by differences between
  // events.
  FPoint translation;
  // Rotation and scale stay as they were at the gesture's first event.
  float rotation = 0.0f;
  float scale = 1.0f;
  // The factor accepted at the last event, from which the next one may differ only by a limited
  // step.
  float factor = 1.0f;
};
GestureStart gGesture;

struct DragStart {
  float scale = 1.0f;
  float rotation = 0.0f;
  IPoint pivot;
  // ScaleRotateStep moves this on with each step to recognise a repeated point; the other fields
  // keep the values of the press.
  IPoint pointer;
  float distance = 0.0f;
  float angle = 0.0f;
};
DragStart gDrag;

bool Finite(const GestureRecord& r) {
  return std::isfinite(r.scale) && std::isfinite(r.rotation) && std::isfinite(r.dx) &&
         std::isfinite(r.dy);
}

// Without the window system's leave to place windows (native Wayland) a pan moves nothing;
// the user is told once.
bool CanMoveWindows() {
  // Having no active backend counts as leave to move.
  plat::Backend* backend = plat::ActiveBackend();
  if (backend == nullptr || backend->CanPlaceWindows()) return true;
  static bool told = false;
  if (!told) {
    told = true;
    std::fprintf(stderr,
                 "Kolvane: this window system places the program's windows itself; a pane "
                 "moved by a gesture stays where it is.\n");
  }
  return false;
}

}  // namespace

// ---- Deliveries: points come in the parent's frame and go to the container mapped ----

namespace {

// The container's delivery at the mapped point first; the widget's own (its callbacks and
// handlers: it has no children of its own) with the point as it came when nothing claimed it.
template <typename ToContainer, typename ToSelf>
gCStatus Route(CXFormWidget& widget, CWidget*& handledBy, IPoint point, ToContainer toContainer,
               ToSelf toSelf) {
  // A hidden or inactive widget leaves handledBy as it came, so the caller can go on looking for a
  // taker.
  if (widget.IsVisible() == 0 || widget.IsActive() == 0) return kStatusOk;
  const IPoint local = PointSubtract(point, widget.GetPosition());
  // The position comes off first because LocalToContainer expects this widget's frame; rounding
  // comes last so that the inverse transform works on exact values.
  const gCStatus status = toContainer(RoundPoint(widget.LocalToContainer(ToFloat(local))));
  // An error ends the delivery just as a claim does: the widget's own handlers do not run after
  // the container has failed.
  if (status != 0 || handledBy != nullptr) return status;
  return toSelf();
}

}  // namespace

gCStatus CXFormWidget::HandleMouseMove(CWidget*& h, IPoint p) {
  return Route(
      *this, h, p, [&](IPoint m) { return container_.HandleMouseMove(h, m); },
      [&] { return CImWidget::HandleMouseMove(h, p); });
}

gCStatus CXFormWidget::HandleLeftButtonDown(CWidget*& h, IPoint p) {
  return Route(
      *this, h, p, [&](IPoint m) { return container_.HandleLeftButtonDown(h, m); },
      [&] { return CImWidget::HandleLeftButtonDown(h, p); });
}

gCStatus CXFormWidget::HandleLeftButtonUp(CWidget*& h, IPoint p) {
  return Route(
      *this, h, p, [&](IPoint m) { return container_.HandleLeftButtonUp(h, m); },
      [&] { return CImWidget::HandleLeftButtonUp(h, p); });
}

gCStatus CXFormWidget::HandleMiddleButtonDown(CWidget*& h, IPoint p) {
  return Route(
      *this, h, p, [&](IPoint m) { return container_.HandleMiddleButtonDown(h, m); },
      [&] { return CImWidget::HandleMiddleButtonDown(h, p); });
}

gCStatus CXFormWidget::HandleMiddleButtonUp(CWidget*& h, IPoint p) {
  return Route(
      *this, h, p, [&](IPoint m) { return container_.HandleMiddleButtonUp(h, m); },
      [&] { return CImWidget::HandleMiddleButtonUp(h, p); });
}

gCStatus CXFormWidget::HandleRightButtonDown(CWidget*& h, IPoint p) {
  return Route(
      *this, h, p, [&](IPoint m) { return container_.HandleRightButtonDown(h, m); },
      [&] { return CImWidget::HandleRightButtonDown(h, p); });
}

gCStatus CXFormWidget::HandleRightButtonUp(CWidget*& h, IPoint p) {
  return Route(
      *this, h, p, [&](IPoint m) { return container_.HandleRightButtonUp(h, m); },
      [&] { return CImWidget::HandleRightButtonUp(h, p); });
}

gCStatus CXFormWidget::HandleMouseWheel(CWidget*& h, IPoint wheel, IPoint p) {
  return Route(
      *this, h, p, [&](IPoint m) { return container_.HandleMouseWheel(h, wheel, m); },
      [&] { return CImWidget::HandleMouseWheel(h, wheel, p); });
}

// The container gets a converted copy of the record, while the widget's own delivery gets the
// caller's record as it came, because a pan here moves centre_, which lies in the parent's frame.
gCStatus CXFormWidget::HandleHover(CWidget*& handledBy, IPoint point, const GestureRecord* extra,
                                   uint32_t leaving) {
  GestureRecord inside;
  const GestureRecord* record = extra;
  if (extra != nullptr) {
    // The translation is a distance, not a place: it turns and scales with the content but
    // takes no offset.
    inside = *extra;
    // Undoes the content's turn and scale: at scale 2 a movement 10 long becomes 5 container
    // pixels.
    const FPoint d = FPointDivideScalar(Rotate({extra->dx, extra->dy}, -rotation_), scale_);
    inside.dx = d.x;
    inside.dy = d.y;
    record = &inside;
  }
  return Route(
      *this, handledBy, point,
      [&](IPoint m) { return container_.HandleHover(handledBy, m, record, leaving); },
      [&] { return CImWidget::HandleHover(handledBy, point, extra, leaving); });
}

void CXFormWidget::FindHitWidget(CWidget*& out, IPoint point) {
  if (IsVisible() == 0 || IsActive() == 0) return;
  const IPoint mapped = RoundPoint(LocalToContainer(ToFloat(PointSubtract(point, GetPosition()))));
  container_.FindHitWidget(out, mapped);
  // The widget itself is a candidate only where the container finds nothing.
  if (out == nullptr) CImWidget::FindHitWidget(out, point);
}

// The point is already in this widget's frame, so no position is subtracted. Unlike FindHitWidget
// there is no fallback to the widget itself.
CWidget* CXFormWidget::FindWidgetAt(IPoint local) {
  if (IsVisible() == 0 || IsActive() == 0) return nullptr;
  return container_.FindWidgetAt(RoundPoint(LocalToContainer(ToFloat(local))));
}

// Keeps the order of Route without a point to map: container first, own handlers only if nothing
// claimed the key and nothing failed. HandleKeyUp and HandleTimer do the same.
gCStatus CXFormWidget::HandleKeyDown(CWidget*& handledBy, uint32_t key) {
  if (IsVisible() == 0 || IsActive() == 0) return kStatusOk;
  const gCStatus status = container_.HandleKeyDown(handledBy, key);
  if (status != 0 || handledBy != nullptr) return status;
  return CImWidget::HandleKeyDown(handledBy, key);
}

gCStatus CXFormWidget::HandleKeyUp(CWidget*& handledBy, uint32_t key) {
  if (IsVisible() == 0 || IsActive() == 0) return kStatusOk;
  const gCStatus status = container_.HandleKeyUp(handledBy, key);
  if (status != 0 || handledBy != nullptr) return status;
  return CImWidget::HandleKeyUp(handledBy, key);
}

gCStatus CXFormWidget::HandleTimer(CWidget*& handledBy, uint32_t timerId) {
  if (IsVisible() == 0 || IsActive() == 0) return kStatusOk;
  const gCStatus status = container_.HandleTimer(handledBy, timerId);
  if (status != 0 || handledBy != nullptr) return status;
  return CImWidget::HandleTimer(handledBy, timerId);
}

// Ignores visibility and activity, and nobody can claim the beat: container and widget both get it
// unless the container fails.
gCStatus CXFormWidget::HandleHeartbeat() {
  const gCStatus status = container_.HandleHeartbeat();
  if (status != 0) return status;
  return CImWidget::HandleHeartbeat();
}

// ---- Gestures ----

gCStatus CXFormWidget::OnHover(CWidget*& handledBy, IPoint, const GestureRecord* extra,
                               uint32_t leaving) {
  // Without a record the hover is merely claimed. A record that is not finite is refused before
  // any field changes, so NaN cannot reach the centre or the gesture's noted values.
  if (extra != nullptr) {
    if (!Finite(*extra)) return kStatusBadParameter;
    const GestureRecord& r = *extra;
    const bool first = leaving == 0;
    if (panGesture_ != 0) {
      const FPoint now{r.dx, r.dy};
      // The first event only sets the base; otherwise the translation left by an earlier gesture
      // would make the content jump.
      if (!first && now != gGesture.translation) {
        const FPoint delta = FPointSubtract(now, gGesture.translation);
        if (windowMode_ == 0) {
          centre_ = FPointAdd(centre_, delta);
          const gCStatus status = ApplyTransform(0);
          if (status != 0) return status;
        } else if (CWindowBase* window = BackdropWindow(); window != nullptr && CanMoveWindows()) {
          IRect client;
          window->GetClientRect(client);
          const IPoint by = RoundPoint(delta);
          IRect area;
          auto* win = dynamic_cast<CWinWindow*>(window);
          (void)GetMonitorWorkArea(area, win != nullptr ? win->GetHandle() : 0);
          const int32_t width = WrapSub(client.right, client.left);
          const int32_t height = WrapSub(client.bottom, client.top);
          // In a work area from 0 to 1920 a window 400 wide that is headed for 1700 is held at
          // 1520. The outer max wins when the window is too wide: at 2000 the inner limit is -80
          // and the left edge stays at 0.
          const int32_t x = std::max(area.left, std::min(client.left + by.x, area.right - width));
          const int32_t y = std::max(area.top, std::min(client.top + by.y, area.bottom - height));
          MoveWindowTo({x, y, x + width, y + height}, 1);
        }
      }
      gGesture.translation = now;
    }
    if (rotateGesture_ != 0) {
      if (first) gGesture.rotation = rotation_;
      // Measured from the rotation at the first event, with the record's sign reversed. Starting
      // from the current rotation would count the earlier part of the gesture again.
      const float rotation = ReduceTurns(gGesture.rotation - r.rotation);
      // A refused step leaves the rotation; the gesture goes on.
      if (rotation != rotation_) (void)SetRotation(rotation, 1, 0, 0);
    }
    if (scaleGesture_ != 0) {
      if (first) {
        gGesture.scale = scale_;
        gGesture.factor = 1.0f;
      }
      // At most a fifth more or less than the last event, within 0.2 to 3.0.
      const float factor = std::clamp(r.scale, gGesture.factor * 0.8f, gGesture.factor * 1.2f);
      // From a factor of 1.0 a sudden 1.5 is taken as 1.2, then 1.44, then 1.5. With a starting
      // scale of 2.8 the first of these gives 3.36, held at 3.0, while the stored factor is still
      // 1.2.
      const float scale = std::clamp(gGesture.scale * factor, 0.2f, 3.0f);
      gGesture.factor = factor;
      if (scale != scale_) (void)SetScale(scale, 1, 0, 0);  // as a refused rotation
    }
    if (redraw_ != 0) {
      const gCStatus status = ApplyTransform(1);
      if (status != 0) return status;
    }
  }
  handledBy = this;
  return kStatusOk;
}

// ---- Drags ----

gCStatus CXFormWidget::DragStep(IPoint screen, uint32_t scaleEnabled, uint32_t rotateEnabled) {
  // The 64-bit differences cannot overflow, even for points at opposite ends of the int range.
  const float dx = static_cast<float>(int64_t{screen.x} - gDrag.pivot.x);
  const float dy = static_cast<float>(int64_t{screen.y} - gDrag.pivot.y);
  // A press on the pivot has no distance to scale by: the scale waits until the pointer
  // leaves it.
  if (scaleEnabled != 0 && gDrag.distance > 0.0f) {
    // With a starting scale of 1 and a starting distance of 100, a pointer 150 from the pivot
    // gives 1.5, and one 300 away is held at 2.0.
    const float scale = std::clamp(gDrag.scale * std::hypot(dx, dy) / gDrag.distance, 0.25f, 2.0f);
    // A refusal ends the step before rotation and drawing, and through the returned status also
    // the loop of TrackScaleRotate. OnHover, in contrast, carries on after one.
    const gCStatus status = SetScale(scale, 1, 0, 0);
    if (status != 0) return status;
  }
  if (rotateEnabled != 0) {
    float rotation = gDrag.rotation + (std::atan2(dy, dx) - gDrag.angle) / kTwoPi;
    CAppBase* app = GetApp();
    // Shift snaps the resulting rotation, not the change, to steps of 15 degrees: 0.26 times 24 is
    // 6.24, which rounds to 6 and gives 0.25.
    if (app != nullptr && app->IsShiftDown() != 0) rotation = std::round(rotation * 24.0f) / 24.0f;
    const gCStatus status = SetRotation(rotation, 1, 0, 0);
    if (status != 0) return status;
    // The turned quad need not cover all that the previous one did, so old corners would otherwise
    // remain in the image.
    if (CImage* image = GetImage()) image->Clear();
  }
  return ApplyTransform(1);
}

namespace {

// The drag's start: the values, the pivot on the screen and the pointer's distance and angle
// from it.
void NoteDragStart(float scale, float rotation, IPoint pivot, IPoint pointer) {
  gDrag.scale = scale;
  gDrag.rotation = rotation;
  gDrag.pivot = pivot;
  gDrag.pointer = pointer;
  const float dx = static_cast<float>(int64_t{pointer.x} - pivot.x);
  const float dy = static_cast<float>(int64_t{pointer.y} - pivot.y);
  gDrag.distance = std::hypot(dx, dy);
  gDrag.angle = std::atan2(dy, dx);
}

}  // namespace

gCStatus CXFormWidget::TrackScaleRotate(uint32_t scaleEnabled, uint32_t rotateEnabled) {
  CWidget* parent = GetParent();
  CAppBase* app = GetApp();
  if (parent == nullptr || app == nullptr) return kStatusOk;
  // centre_ and pivotOffset_ add up to a point in the parent's frame. It is converted once, and
  // the whole drag is measured against it.
  IPoint pivot = RoundPoint(FPointAdd(centre_, pivotOffset_));
  parent->LocalToWindow(pivot);
  IPoint pointer;
  app->GetPointerPosition(pointer);
  NoteDragStart(scale_, rotation_, pivot, pointer);
  IPoint last = pointer;
  // Quitting ends the loop like a release, with kStatusOk. A failing pump or step ends it with
  // that status, and the values reached so far stay.
  while (app->IsPrimaryDown() != 0 && app->IsQuitting() == 0) {
    const gCStatus pumped = app->PumpMessages();
    if (pumped != 0) return pumped;
    IPoint now;
    app->GetPointerPosition(now);
    if (now == last) continue;
    last = now;
    const gCStatus status = DragStep(now, scaleEnabled, rotateEnabled);
    if (status != 0) return status;
  }
  return kStatusOk;
}

// The caller has to send phase 0 first, since it fills gDrag with the start that each phase 1 is
// measured against. Pivot and pointer both go through the parent's LocalToWindow so that their
// difference is meaningful.
gCStatus CXFormWidget::ScaleRotateStep(IPoint point, uint32_t phase, uint32_t scaleEnabled,
                                       uint32_t rotateEnabled) {
  CWidget* parent = GetParent();
  if (parent == nullptr) return kStatusOk;
  IPoint screen = point;
  parent->LocalToWindow(screen);
  if (phase == 0) {
    IPoint pivot = RoundPoint(FPointAdd(centre_, pivotOffset_));
    parent->LocalToWindow(pivot);
    NoteDragStart(scale_, rotation_, pivot, screen);
    return kStatusOk;
  }
  // Phases other than 0 and 1 do nothing, nor does a repeated point, which includes a first step
  // that has not left the press.
  if (phase != 1 || screen == gDrag.pointer) return kStatusOk;
  gDrag.pointer = screen;
  return DragStep(screen, scaleEnabled, rotateEnabled);
}
