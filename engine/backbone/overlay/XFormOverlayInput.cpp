/*
 * Turns presses, wheel steps, gestures and keys into changes of record_, the parameters of the
 * running transform, and reports them to its client. HitTestPart names the part under a point, and
 * the cursor, the press and the wheel all go by its answer. A press runs its own message loop and
 * feeds DragPart with phase 0 for the grab, 1 for a step and 2 for the end. Phase 0 must come
 * first, because it fills drag_, the snapshot from which DragMove and DragFreeCorners compute.
 * Wheel and arrow keys change record_ step by step, while a gesture keeps its start state in
 * gesture_.
 */
#include <cmath>

#include "engine/backbone/detail/OverlayWidgets.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

namespace {

// Rotations are kept in turns. This factor gives the radians Rotate needs and brings differences
// of atan2 back to turns: 0.25 turns are about 1.5708 radians.
constexpr float kXFormOverlayInputTwoPi = 6.28318530717958647692f;
// How far outside the outline a press still turns the object (view pixels).
constexpr float kNearReach = 24.0f;
// Half the handle box without an image.
constexpr float kHandleReach = 10.0f;
// Limits for handle drags and gestures. The lower one keeps them from bringing a scale to zero, by
// which HitTestPart divides.
constexpr float kMinScale = 0.02f;
constexpr float kMaxScale = 50.0f;
// The wheel's own floor; its ceiling keeps one event of many steps from running away.
constexpr float kWheelMinScale = 0.01f;
// A grab this close to the pivot has no distance to scale by.
constexpr float kMinGrabDistance = 1e-3f;
// The key codes the windows give keys without a character.
constexpr uint32_t kKeyLeft = 0xFFFFFF00u;
constexpr uint32_t kKeyRight = 0xFFFFFF01u;
constexpr uint32_t kKeyUp = 0xFFFFFF02u;
// OnKeyDown tests for the range from kKeyLeft to kKeyDown, so the four codes must stay
// consecutive, with these two at its ends.
constexpr uint32_t kKeyDown = 0xFFFFFF03u;
// Resize cursors by the direction a handle faces, in eighths of a turn.
constexpr uint32_t kSizeCursors[8] = {32, 30, 33, 31, 32, 30, 33, 31};

// A NaN comes back as lo, because fmax returns its other argument; a scale that is no number thus
// ends at the lower limit.
float Clamp(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }

// Takes radians, unlike RotateTurns. A positive angle carries the x axis towards the y axis: (1,
// 0) turned by a quarter becomes (0, 1).
FPoint Rotate(FPoint p, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

FPoint RoundPoint(FPoint p) { return {std::round(p.x), std::round(p.y)}; }

// Rounds to whole units so that DragPart can tell whether the pointer really moved. The value is
// held within 1e9 either way first, since converting a float beyond the range of int32_t has no
// defined result.
IPoint WholeOverlayUnits(FPoint p) {
  auto one = [](float v) {
    const float held = v > 1e9f ? 1e9f : (v < -1e9f ? -1e9f : v);
    return static_cast<int32_t>(std::round(held));
  };
  return {one(p.x), one(p.y)};
}

// The box of a handle image w x h around its centre: never smaller than 20 x 20.
bool InHandleBox(FPoint o, const CImage* image) {
  // Without an image both sizes are 0 and the box falls back to kHandleReach. An image of 32 x 12
  // gives 16 either way in x, but still 10 in y.
  const float w = image != nullptr ? static_cast<float>(image->GetWidth()) : 0.0f;
  const float h = image != nullptr ? static_cast<float>(image->GetHeight()) : 0.0f;
  return o.x >= std::fmin(-kHandleReach, -w / 2.0f) && o.x <= std::fmax(kHandleReach, w / 2.0f) &&
         o.y >= std::fmin(-kHandleReach, -h / 2.0f) && o.y <= std::fmax(kHandleReach, h / 2.0f);
}

// The smaller component of a move dropped, for a move along one axis.
FPoint OneAxis(FPoint m) {
  // On a tie x is kept: (3, -5) becomes (0, -5), and (4, 4) becomes (4, 0).
  if (std::fabs(m.x) < std::fabs(m.y))
    m.x = 0.0f;
  else
    m.y = 0.0f;
  return m;
}

// Walks the corners and asks for a turn in the same direction at each one, by more than 1 square
// unit. The square (0,0), (10,0), (10,10), (0,10) gives 100 at every corner and passes; the same
// square in reverse order gives -100 and fails, as do crossed outlines and flat corners.
bool Convex(const FPoint c[4]) {
  for (int k = 0; k < 4; ++k) {
    const FPoint& prev = c[(k + 3) % 4];
    const FPoint& here = c[k];
    const FPoint& next = c[(k + 1) % 4];
    const float cross =
        (here.x - prev.x) * (next.y - here.y) - (here.y - prev.y) * (next.x - here.x);
    // Written as a negated comparison so that a NaN coordinate fails too.
    if (!(cross > 1.0f)) return false;
  }
  return true;
}

FPoint Centre(const FRect& b) { return {(b.left + b.right) * 0.5f, (b.top + b.bottom) * 0.5f}; }

}  // namespace

// While the highlight is being edited it claims the event, and the caller must return at once when
// this answers true. OnLeftButtonDown makes the same test itself, because there the highlight also
// has to run its own interaction.
bool CXFormOverlayManager::HighlightTakes(CWidget* widget, CWidget*& handledBy) const {
  if (highlight_.GetEditing() == 0) return false;
  handledBy = widget;
  return true;
}

// The turn of the object as seen in the view, in turns: its own rotation plus that of the canvas.
// Hit test and cursor share it, so a handle and its cursor agree on a turned canvas.
float CXFormOverlayManager::HandleTurns() const {
  return record_.rotation + (canvas_ != nullptr ? canvas_->GetRotation() : 0.0f);
}

// Answers 0, 2, 4, 6 for the corners, 1, 3, 5, 7 for the edges that follow them, or inside, near
// or none. Handles and free outlines are tested in view pixels; the plain box is tested in the
// object's own units, after undoing offset, rotation and scale.
int32_t CXFormOverlayManager::HitTestPart(FPoint p) {
  if (!IsActive() || !Ready()) return kXFormPartNone;
  const float theta = HandleTurns();
  // Corners come before edges and the inside, so on an object smaller than its handles a press
  // still finds a corner. Where corner boxes overlap, the lowest index wins.
  for (int k = 0; k < 4; ++k) {
    const FPoint o = FPointSubtract(p, RoundPoint(viewCorners_[k]));
    const float turn =
        (k % 2 == 0) ? kXFormOverlayInputTwoPi * theta : -kXFormOverlayInputTwoPi * (theta + 0.25f);
    if (InHandleBox(Rotate(o, turn), cornerImage_)) return 2 * k;
  }
  if ((record_.flags & kXFormFreeCorners) != 0) {
    // Twice the signed area of the outline. Just its sign counts: it tells in which direction the
    // corners run in the view.
    double area = 0.0;
    for (int k = 0; k < 4; ++k) {
      const FPoint& a = viewCorners_[k];
      const FPoint& b = viewCorners_[(k + 1) % 4];
      area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    // Inside is on the same side of every edge, whichever way the view turns the outline.
    const double sign = area < 0.0 ? -1.0 : 1.0;
    bool inside = true;
    double nearest = 1e300;
    for (int k = 0; k < 4; ++k) {
      const FPoint& a = viewCorners_[k];
      const FPoint& b = viewCorners_[(k + 1) % 4];
      const double ex = b.x - a.x, ey = b.y - a.y;
      const double length = std::hypot(ex, ey);
      // Two corners in one place make no line to measure from, and the division below would fail.
      if (length <= 0.0) continue;
      // Signed distance in view pixels from the line through this edge, positive on the inner
      // side. One negative value is enough to put the point outside.
      const double d = sign * (ex * (p.y - a.y) - ey * (p.x - a.x)) / length;
      if (d < 0.0) inside = false;
      nearest = std::fmin(nearest, std::fabs(d));
    }
    if (inside) return kXFormPartInside;
    return nearest <= kNearReach ? kXFormPartNear : kXFormPartNone;
  }
  if ((record_.flags & kXFormEdges) != 0) {
    for (int k = 0; k < 4; ++k) {
      const FPoint& a = viewCorners_[k];
      const FPoint& b = viewCorners_[(k + 1) % 4];
      const FPoint mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
      const FPoint o = FPointSubtract(p, RoundPoint(mid));
      const float turn = (k % 2 == 0) ? -kXFormOverlayInputTwoPi * (theta + 0.25f)
                                      : -kXFormOverlayInputTwoPi * theta;
      if (InHandleBox(Rotate(o, turn), edgeImage_)) return 2 * k + 1;
    }
  }
  const FPoint c = WidgetToCanvas(p);
  const FPoint centre = Centre(record_.bounds);
  // The object's box lies centred on offset + centre in canvas units. With offset (100, 0), centre
  // (50, 50), no rotation and scale 2, the canvas point (190, 50) gives v = (40, 0) and u = (20,
  // 0), which is inside when the box is at least 40 wide.
  const FPoint v = FPointSubtract(c, FPointAdd(record_.offset, centre));
  const FPoint turned = RotateTurns(v, -record_.rotation);
  const FPoint u{turned.x / record_.scaleX, turned.y / record_.scaleY};
  const float hw = (record_.bounds.right - record_.bounds.left) * 0.5f;
  const float hh = (record_.bounds.bottom - record_.bounds.top) * 0.5f;
  if (std::fabs(u.x) <= hw && std::fabs(u.y) <= hh) return kXFormPartInside;
  const float zoom = canvas_->GetZoom();
  // Brings the reach from view pixels into the object's units, so that it looks equally wide at
  // any scale and zoom: at scale 2 and zoom 1.5 it is 24 / 2 / 1.5 = 8 units.
  const float gx = kNearReach / record_.scaleX / zoom;
  const float gy = kNearReach / record_.scaleY / zoom;
  if (std::fabs(u.x) <= hw + gx && std::fabs(u.y) <= hh + gy) return kXFormPartNear;
  return kXFormPartNone;
}

uint32_t CXFormOverlayManager::GetCursorAt(FPoint point) {
  const int32_t part = HitTestPart(point);
  if (part == kXFormPartInside) return kXFormCursorMove;
  if (part == kXFormPartNear)
    return (record_.flags & kXFormRotate) != 0 ? kXFormCursorRotate : kXFormCursorPlain;
  if (part < 0 || part > 7) return kXFormCursorPlain;
  // Parts 0 to 7 step round the outline by an eighth of a turn each, so the view's turn in eighths
  // can simply be added. At a quarter turn q is 2, and corner 0 takes entry 2 of the table, cursor
  // 33.
  const float eighths = std::round(8.0f * HandleTurns());
  // The remainder is taken before the conversion, which keeps a huge rotation within the range of
  // int32_t. fmod keeps the sign, so -1 is lifted to 7 below before it serves as an index.
  int32_t q = std::isfinite(eighths) ? static_cast<int32_t>(std::fmod(eighths, 8.0f)) : 0;
  if (q < 0) q += 8;
  return kSizeCursors[(part + q) % 8];
}

// Runs the whole drag before it returns: grab, a loop that pumps messages while the button is
// held, a last step at the place of release, and the end.
gCStatus CXFormOverlayManager::OnLeftButtonDown(void* context, CWidget* widget, CWidget*& handledBy,
                                                IPoint point) {
  auto* self = static_cast<CXFormOverlayManager*>(context);
  if (self == nullptr || widget == nullptr) return kStatusOk;
  if (self->highlight_.GetEditing() != 0) {
    handledBy = widget;
    return self->highlight_.EditInteractive(point);
  }
  if (!self->IsActive() || !self->Ready()) return kStatusOk;
  CAppBase* app = GetApp();
  // DragPart takes root coordinates, while HitTestPart wants those of the widget, so both forms of
  // the point are needed.
  IPoint press = point;
  widget->LocalToRoot(press);
  // Asked before the grab, because a press on nothing makes DragPart end the transform, after
  // which the answer would be lost.
  const int32_t part =
      self->HitTestPart({static_cast<float>(point.x), static_cast<float>(point.y)});
  // Kept so that LoopGoesOn can compare: messages handled in the loop may end this transform or
  // put another target in its place.
  void* target = self->target_;
  (void)self->DragPart(widget, handledBy, press, 0);  // every grab answers 0
  if (part == kXFormPartNone) return kStatusOk;
  // No release may come once the program quits, the transform ends or the widget leaves the
  // stack: each ends the loop.
  const ReleaseWatch release;
  // Pointer positions go through the backdrop's WindowToLocal to reach the same space as press,
  // which came from LocalToRoot.
  const auto step = [self, widget, &handledBy](IPoint p) {
    if (CWidget* backdrop = widget->GetBackdrop()) backdrop->WindowToLocal(p);
    (void)self->DragPart(widget, handledBy, p, 1);  // every step answers 0
  };
  while (app != nullptr && app->IsPrimaryDown() != 0 && self->LoopGoesOn(target)) {
    IPoint p;
    app->GetPointerPosition(p);
    step(p);
    if (app->PumpMessages() != kStatusOk) break;
  }
  // The button may go up between two readings of the pointer. The step to the recorded point of
  // release lets the object end where the button was let go, not where the loop last looked.
  IPoint up;
  if (app != nullptr && app->IsPrimaryDown() == 0 && self->LoopGoesOn(target) &&
      release.ReleasedAt(up))
    step(up);
  // Reached however the loop ended, since phase 2 clears drag_ and takes the widget off the modal
  // stack again.
  return self->DragPart(widget, handledBy, press, 2);
}

// The point is in root coordinates in each phase. Phase 0 decides the part and takes the snapshot,
// phase 1 moves, phase 2 reports the end and releases the widget; drag_ carries the state between
// the calls.
gCStatus CXFormOverlayManager::DragPart(CWidget* widget, CWidget*& handledBy, IPoint point,
                                        int32_t phase) {
  if (widget == nullptr || canvas_ == nullptr) return kStatusOk;
  const FPoint p =
      canvas_->ViewToCanvas(FPoint{static_cast<float>(point.x), static_cast<float>(point.y)});
  if (phase == 0) {
    IPoint local = point;
    widget->RootToLocal(local);
    drag_ = DragState();
    drag_.part = HitTestPart({static_cast<float>(local.x), static_cast<float>(local.y)});
    if (drag_.part == kXFormPartNone) {
      // Remembered for comparison only: after Apply, target_ can no longer tell which object was
      // let go.
      void* released = target_;
      // The tool of the press, before the end brings the previous one back.
      CanvasTool* tool = canvas_->GetCurrentTool();
      const bool moveTool =
          tool != nullptr && tool->GetToolId() == static_cast<uint32_t>(kToolMove);
      const bool idle = moveTool && tool->GetMode() == 0;
      Apply();
      // The move tool gets the press, unless it would only pick up the object just let go.
      if (!moveTool || (idle && static_cast<void*>(canvas_->GetCurrentLayer()) == released))
        handledBy = widget;
      return kStatusOk;
    }
    handledBy = widget;
    widget->TakeFocus(1);
    // Every later step is computed from this copy and not from the step before, so rounding does
    // not add up, and moving the pointer back to the start restores the object.
    drag_.grab = record_;
    drag_.p0 = p;
    // The pivot in canvas coordinates. Angle and distance below are both taken from p to the
    // pivot, as DragMove does, so the direction cancels out in the difference.
    drag_.pivot = FPointAdd(FPointAdd(Centre(record_.bounds), record_.pivotOffset), record_.offset);
    const FPoint d = FPointSubtract(drag_.pivot, p);
    drag_.a0 = std::atan2(d.y, d.x);
    drag_.r0 = std::hypot(d.x, d.y);
    drag_.last = WholeOverlayUnits(p);
    if (CWidget* backdrop = widget->GetBackdrop()) {
      // A full stack leaves the drag without its capture; the loop still follows the button.
      (void)static_cast<CBackdrop*>(backdrop)->PushModalWidget(widget);
    }
    (void)NotifyClient(target_, context_, &record_, kXFormPhaseDragBegin);  // a notice
    return kStatusOk;
  }
  if (phase == 1) {
    if (drag_.part == kXFormPartNone || !IsActive()) return kStatusOk;
    // The bounds in WholeOverlayUnits let a NaN through, and it has no conversion to an integer.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return kStatusOk;
    const IPoint whole = WholeOverlayUnits(p);
    // The loop calls this at every turn, even with the mouse at rest. Movement within the same
    // whole unit is dropped, which spares the client updates that show nothing new.
    if (whole.x == drag_.last.x && whole.y == drag_.last.y) return kStatusOk;
    DragMove(p);
    drag_.last = whole;
    return kStatusOk;
  }
  // The drag may have outlived its transform; without a target there is no one to tell, but the
  // state and the modal stack below still have to be put in order.
  if (drag_.part != kXFormPartNone && target_ != nullptr)
    (void)NotifyClient(target_, context_, &record_, kXFormPhaseDragEnd);  // a notice
  drag_ = DragState();
  RemoveFromModalStack(widget);
  return kStatusOk;
}

// Works out record_ anew from the grab and the present pointer position. A part whose permission
// flag is missing returns before the update, so the client hears nothing.
void CXFormOverlayManager::DragMove(FPoint p) {
  CAppBase* app = GetApp();
  const bool shift = app != nullptr && app->IsShiftDown() != 0;
  const CXFormParams& grab = drag_.grab;
  const FPoint d = FPointSubtract(drag_.pivot, p);
  const float a = std::atan2(d.y, d.x);
  const int32_t part = drag_.part;
  const uint32_t flags = record_.flags;
  if ((flags & kXFormFreeCorners) != 0) {
    DragFreeCorners(p, shift);
  } else if (part >= 0 && part <= 7) {
    if ((flags & kXFormScale) == 0 || drag_.r0 < kMinGrabDistance) return;
    // Ratio of the distances to the pivot: with the pivot at (100, 100), a grab at (100, 50) and
    // the pointer now at (100, 0), it is 100 / 50 = 2.
    const float s = std::hypot(d.x, d.y) / drag_.r0;
    const bool edges = (flags & kXFormEdges) != 0;
    float sx = grab.scaleX, sy = grab.scaleY;
    // Corners scale both axes by the same factor, which keeps the proportions. With edge handles
    // on, parts 1 and 5 stretch y alone, parts 3 and 7 x alone.
    if (!edges || part % 2 == 0) {
      sx = s * grab.scaleX;
      sy = s * grab.scaleY;
    } else if (part == 1 || part == 5) {
      sy = s * grab.scaleY;
    } else {
      sx = s * grab.scaleX;
    }
    record_.scaleX = Clamp(sx, kMinScale, kMaxScale);
    record_.scaleY = Clamp(sy, kMinScale, kMaxScale);
    // Uses the clamped scale, not s, so the pivot offset grows exactly as much as the object does
    // at a limit.
    record_.pivotOffset = {grab.pivotOffset.x * record_.scaleX / grab.scaleX,
                           grab.pivotOffset.y * record_.scaleY / grab.scaleY};
    // Keeps offset + pivotOffset as it was at the grab, so the pivot stays put. With offset 10 and
    // pivotOffset 20, doubling the scale gives pivotOffset 40 and offset 10 + 20 - 40 = -10; the
    // sum is still 30.
    record_.offset = FPointSubtract(FPointAdd(grab.offset, grab.pivotOffset), record_.pivotOffset);
  } else if (part == kXFormPartInside) {
    if ((flags & kXFormMove) == 0) return;
    FPoint m = FPointSubtract(p, drag_.p0);
    if (shift) m = OneAxis(m);
    record_.offset = FPointAdd(grab.offset, m);
  } else if (part == kXFormPartNear) {
    if ((flags & kXFormRotate) == 0) return;
    float turns = (a - drag_.a0) / kXFormOverlayInputTwoPi + grab.rotation;
    // Shift snaps the total rotation, not the change, to steps of 15 degrees: 0.26 turns become
    // 6.24, then 6, then 0.25.
    if (shift) turns = std::round(turns * 24.0f) / 24.0f;
    const float delta = turns - grab.rotation;
    // The pivot relative to the box centre. Offset and pivotOffset turn about it by the same
    // delta, taken after the snap, so their sum stays p1 and the object turns in place.
    const FPoint p1 = FPointAdd(grab.pivotOffset, grab.offset);
    record_.offset = FPointAdd(p1, RotateTurns(FPointSubtract(grab.offset, p1), delta));
    record_.pivotOffset = RotateTurns(grab.pivotOffset, delta);
    record_.rotation = turns;
  }
  UpdateClient(part != kXFormPartNear);
}

// The counterpart for an outline of four free corners: scale plays no part, and the corners
// themselves are written, again from the copy taken at the grab.
void CXFormOverlayManager::DragFreeCorners(FPoint p, bool shift) {
  const CXFormParams& grab = drag_.grab;
  const int32_t part = drag_.part;
  FPoint m = FPointSubtract(p, drag_.p0);
  if (shift) m = OneAxis(m);
  if (part >= 0 && part <= 7 && part % 2 == 0) {
    const int i = part / 2;
    // Built aside first, so that a rejected shape leaves record_ untouched.
    FPoint next[4];
    for (int k = 0; k < 4; ++k) next[k] = grab.corners[k];
    if (!shift) {
      next[i] = FPointAdd(grab.corners[i], m);
    } else {
      // A symmetric perspective pull: the opposite corner follows, the neighbours mirror it.
      for (int k = 0; k < 4; ++k)
        next[k] = (k == i || k == (i + 2) % 4) ? FPointAdd(grab.corners[k], m)
                                               : FPointSubtract(grab.corners[k], m);
    }
    // A pull that would fold or flatten the outline is ignored, and the corners keep the last
    // shape that passed until the pointer returns to a valid place.
    if (!Convex(next)) return;
    for (int k = 0; k < 4; ++k) record_.corners[k] = next[k];
  } else if (part == kXFormPartInside) {
    if ((record_.flags & kXFormMove) == 0) return;
    // Corners and offset move by the same amount, so both descriptions of the position stay in
    // step.
    for (int k = 0; k < 4; ++k) record_.corners[k] = FPointAdd(grab.corners[k], m);
    record_.offset = FPointAdd(grab.offset, m);
  } else if (part == kXFormPartNear) {
    if ((record_.flags & kXFormRotate) == 0) return;
    const FPoint d = FPointSubtract(drag_.pivot, p);
    float turns = (std::atan2(d.y, d.x) - drag_.a0) / kXFormOverlayInputTwoPi + grab.rotation;
    if (shift) turns = std::round(turns * 24.0f) / 24.0f;
    const float delta = turns - grab.rotation;
    for (int k = 0; k < 4; ++k)
      record_.corners[k] =
          FPointAdd(drag_.pivot, RotateTurns(FPointSubtract(grab.corners[k], drag_.pivot), delta));
    record_.rotation = turns;
  } else {
    return;
  }
  UpdateClient(part != kXFormPartNear);
}

// Sets handledBy only at the end, so a key that returns earlier stays free for others. That goes
// for an arrow when moving is not allowed; H and V are claimed even when flipping is off.
gCStatus CXFormOverlayManager::OnKeyDown(void* context, CWidget* widget, CWidget*& handledBy,
                                         uint32_t key) {
  auto* self = static_cast<CXFormOverlayManager*>(context);
  if (self == nullptr || !self->IsActive() || !self->Ready()) return kStatusOk;
  CAppBase* app = GetApp();
  const bool shift = app != nullptr && app->IsShiftDown() != 0;
  const bool control = app != nullptr && app->IsControlDown() != 0;
  CXFormParams& record = self->record_;
  CWidget* taker = widget != nullptr ? widget : self->GetWidget();
  if (key == 13 || key == 3) {
    self->Apply();
  } else if (key == 9) {
    void* target = self->target_;
    (void)self->NotifyClient(target, self->context_, &record, kXFormPhaseApply);  // a notice
    // The client's handler has run in between and may have changed the transform. The second
    // notice, for the next or previous object, goes out only while the target is still the same.
    if (self->target_ == target)
      (void)self->NotifyClient(target, self->context_, &record,
                               shift ? kXFormPhasePrevious : kXFormPhaseNext);  // a notice
  } else if (key == 27 || key == 26 || ((key == 'Z' || key == 'z') && control)) {
    self->Cancel();
  } else if (key == 'H' || key == 'h') {
    if ((record.flags & kXFormFlip) != 0) {
      record.flipH = record.flipH != 0 ? 0 : 1;
      self->UpdateClient();
    }
  } else if (key == 'V' || key == 'v') {
    if ((record.flags & kXFormFlip) != 0) {
      record.flipV = record.flipV != 0 ? 0 : 1;
      self->UpdateClient();
    }
  } else if (key >= kKeyLeft && key <= kKeyDown) {
    if ((record.flags & kXFormMove) == 0) return kStatusOk;
    // In canvas units, whatever the zoom or the turn of the view.
    const float step = shift ? 10.0f : 1.0f;
    FPoint m{0.0f, 0.0f};
    if (key == kKeyLeft) m.x = -step;
    if (key == kKeyRight) m.x = step;
    if (key == kKeyUp) m.y = -step;
    if (key == kKeyDown) m.y = step;
    record.offset = FPointAdd(record.offset, m);
    // The free corners hold positions of their own and must follow the offset.
    for (FPoint& corner : record.corners) corner = FPointAdd(corner, m);
    self->UpdateClient();
  } else {
    return kStatusOk;
  }
  handledBy = taker;
  return kStatusOk;
}

// Moves the object when the wheel is set to scroll and control is up; otherwise scales it about
// the pivot. A point off the object and its surroundings leaves the event unclaimed.
gCStatus CXFormOverlayManager::OnWheel(void* context, CWidget* widget, CWidget*& handledBy,
                                       IPoint point, IPoint wheel) {
  auto* self = static_cast<CXFormOverlayManager*>(context);
  if (self == nullptr) return kStatusOk;
  if (self->HighlightTakes(widget, handledBy)) return kStatusOk;
  if (!self->IsActive() || !self->Ready()) return kStatusOk;
  if (self->HitTestPart({static_cast<float>(point.x), static_cast<float>(point.y)}) ==
      kXFormPartNone)
    return kStatusOk;
  handledBy = widget;
  CAppBase* app = GetApp();
  const bool control = app != nullptr && app->IsControlDown() != 0;
  CXFormParams& record = self->record_;
  if (!control && GetCanvasMessageValues().wheelScrolling != 0) {
    // A third of a unit per wheel unit: a value of 120 moves the object by 40.
    record.offset.x -= static_cast<float>(wheel.x) / 3.0f;
    record.offset.y -= static_cast<float>(wheel.y) / 3.0f;
    self->UpdateClient();
    return kStatusOk;
  }
  // A wheel value of 120 gives f = 0.12 and takes a scale of 1 to 0.88. From 1000 on, the result
  // would be zero or negative, and the clamp holds it at 0.01.
  const float f = 0.001f * static_cast<float>(wheel.y);
  const float sx = Clamp(record.scaleX - record.scaleX * f, kWheelMinScale, kMaxScale);
  const float sy = Clamp(record.scaleY - record.scaleY * f, kWheelMinScale, kMaxScale);
  if (sx == record.scaleX && sy == record.scaleY) return kStatusOk;
  // The pivot keeps its place on the object and on the canvas.
  const FPoint pivot = FPointAdd(record.pivotOffset, record.offset);
  record.pivotOffset = {record.pivotOffset.x * (sx / record.scaleX),
                        record.pivotOffset.y * (sy / record.scaleY)};
  // Takes back the shift that the new pivotOffset caused. With offset 10, pivotOffset 20 and half
  // the scale, pivotOffset is now 10 and offset becomes 10 - (20 - 30) = 20. The scales are stored
  // afterwards, because the ratios above need the old ones.
  record.offset = FPointSubtract(
      record.offset, FPointSubtract(FPointAdd(record.pivotOffset, record.offset), pivot));
  record.scaleX = sx;
  record.scaleY = sy;
  self->UpdateClient();
  return kStatusOk;
}

// Phase 0 stores the start and changes nothing, later phases apply the gesture, and phase 2 also
// reports the end. Scale and rotation count from the start, movement from the previous call.
gCStatus CXFormOverlayManager::OnGesture(void* context, CWidget* widget, CWidget*& handledBy,
                                         IPoint, const GestureRecord* gesture, uint32_t phase) {
  auto* self = static_cast<CXFormOverlayManager*>(context);
  if (self == nullptr || gesture == nullptr) return kStatusOk;
  if (self->HighlightTakes(widget, handledBy)) return kStatusOk;
  if (!self->IsActive() || !self->Ready()) return kStatusOk;
  handledBy = widget;
  CCanvas* canvas = self->canvas_;
  // The movement comes in view directions and pixels; undoing the canvas rotation and zoom lets
  // the object keep pace with the fingers.
  const FPoint t = FPointDivideScalar(
      RotateTurns({gesture->dx, gesture->dy}, -canvas->GetRotation()), canvas->GetZoom());
  CXFormParams& record = self->record_;
  GestureState& g = self->gesture_;
  if (phase == 0) {
    if (widget != nullptr) widget->TakeFocus(1);
    g.start = record;
    g.pivot = FPointAdd(g.start.pivotOffset, g.start.offset);
    g.last = t;
    (void)self->NotifyClient(self->target_, self->context_, &record,
                             kXFormPhaseDragBegin);  // a notice
    return kStatusOk;
  }
  bool changed = false;
  if ((t.x != g.last.x || t.y != g.last.y) && (record.flags & kXFormMove) != 0) {
    const FPoint step = FPointSubtract(t, g.last);
    record.offset = FPointAdd(record.offset, step);
    // The stored start moves along. Otherwise a later turn, computed from g.start and g.pivot,
    // would throw the object back to where the gesture began.
    g.start.offset = FPointAdd(g.start.offset, step);
    g.pivot = FPointAdd(g.pivot, step);
    changed = true;
  }
  if ((record.flags & kXFormScale) != 0 && std::isfinite(gesture->scale)) {
    const float sx = Clamp(gesture->scale * g.start.scaleX, kMinScale, kMaxScale);
    const float sy = Clamp(gesture->scale * g.start.scaleY, kMinScale, kMaxScale);
    changed = changed || sx != record.scaleX || sy != record.scaleY;
    record.scaleX = sx;
    record.scaleY = sy;
  }
  bool turned = false;
  if ((record.flags & kXFormRotate) != 0 && std::isfinite(gesture->rotation)) {
    float r = g.start.rotation - gesture->rotation;
    // Wraps the rotation into one turn: a start of 0.1 and a gesture of 0.3 give -0.2, which
    // becomes 0.8.
    r -= std::floor(r);
    // A tiny negative value plus 1 can round to exactly 1.0f, which is the same direction as 0.
    if (r >= 1.0f) r = 0.0f;
    if (r != record.rotation) {
      record.offset = FPointAdd(
          g.pivot, RotateTurns(FPointSubtract(g.start.offset, g.pivot), gesture->rotation));
      record.pivotOffset = RotateTurns(g.start.pivotOffset, gesture->rotation);
      record.rotation = r;
      turned = true;
    }
  }
  // One update per call, even when the gesture moved, scaled and turned at once. The turn decides
  // the argument, as at the end of DragMove.
  if (turned)
    self->UpdateClient(false);
  else if (changed)
    self->UpdateClient();
  g.last = t;
  if (phase == 2)
    (void)self->NotifyClient(self->target_, self->context_, &record,
                             kXFormPhaseDragEnd);  // a notice
  return kStatusOk;
}
