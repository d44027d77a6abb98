// Stencils dragged with the pointer on the canvas: the press routing and the modal drag that
// scales, turns, moves and stretches a stencil while the button is held.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/CWidgetEffectFrisketShadow.h"
#include "content/stencils/StencilUiHost.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/widgets/HeldPress.h"

namespace {

constexpr uint32_t kTrackToolQuery = 0xFF000036;
constexpr uint32_t kTrackToolViewMove = 4910;
constexpr uint32_t kTrackToolViewRotate = 4911;
constexpr uint32_t kTrackToolZoom = 4912;
constexpr uint32_t kTrackKeySpaceBar = 0x20;
// Rotations are kept in turns; this factor takes them to radians and back.
constexpr float kTrackTwoPi = 2.0f * std::numbers::pi_v<float>;

// What a drag starts from, on the stack of the drag.
struct FrisketDrag {
  CKV3FrisketManager* manager = nullptr;
  CFrisketWidget* stencil = nullptr;
  uint32_t tool = 0;
  int32_t end = -1;  // the ruler end held, -1 for none
  FPoint p0;         // the pointer at the press, in the container's coordinates
  // Scaling, turning and moving compute from these starting values rather than from the last tick,
  // so rounding does not build up and a pointer brought back to the press gives the starting state
  // again.
  FPoint location0, pinOffset0;
  float scale0 = 1, rotation0 = 0, aspect0 = 1;
  // Read once at the press; the steps do not follow a view that changes later.
  float viewTurns = 0, zoom = 1;
  // The pin point in view coordinates, the centre round which the angles of a rotation are
  // measured.
  FPoint pinOnScreen;  // C
  // The angle between the pin point and the press, in radians.
  float angle0 = 0;    // A0
  FPoint grabOffset;   // o, from the press point
  bool grabNoted = false;
  // Set together with the before-change message, which therefore goes out once a drag. Afterwards
  // it decides whether the mask is applied.
  bool changed = false;
  // What the tick does; chosen from the keys and the tool unless a right drag sets it.
  enum class Op { kChoose, kNone, kScale, kAspect, kRotate, kMove, kStretch };
  Op op = Op::kChoose;
  // A right drag: it begins once the pointer has left the press by more than 4 pixels.
  bool right = false;
  bool started = false;
  // Tells the caller that the step itself asked for the stencil's removal, so it must not be used
  // after the loop.
  bool removed = false;
};

using DragOp = FrisketDrag::Op;

// Null when the first effect behind is missing or of another type; callers test for it.
CWidgetEffectFrisketShadow* TrackShadowOf(CFrisketWidget* stencil) {
  return dynamic_cast<CWidgetEffectFrisketShadow*>(stencil->GetEffectBehind(0));
}

// Where the pointer is now, which during a press may differ from where the press was made.
FPoint TrackPointerIn(const CWidget* container) {
  IPoint p{0, 0};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(p);
  if (container) container->WindowToLocal(p);
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// A point of the stencil in the container's coordinates.
FPoint TrackStencilPointIn(const CWidget* container, const CFrisketWidget* stencil, IPoint p) {
  stencil->LocalToWindow(p);
  if (container) container->WindowToLocal(p);
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// The keys that let a press drag the stencil, as held with the press: a key pressed or let go
// after it, and reported before the press was taken, must not decide.
bool TrackKeysAtPress(CAppBase* app) {
  return app && (app->IsAltDownAtMessage() != 0 || app->IsControlDownAtMessage() != 0 ||
                 app->IsKeyDownAtMessage(kTrackKeySpaceBar) != 0);
}

// The result is in radians and points from p to the centre. Only differences between two such
// angles are used, so the direction cancels out.
float TrackTurnsToward(const FPoint& centre, const FPoint& p) {
  return std::atan2(centre.y - p.y, centre.x - p.x);
}

// The answer is written through the pointer sent with the query; the tool stays 0 if nothing is
// written.
uint32_t TrackCurrentTool(CKV3FrisketManager* manager) {
  uint32_t tool = 0;
  (void)manager->ForwardToEngineNoFlag(kTrackToolQuery, reinterpret_cast<uint64_t>(manager),
                                       reinterpret_cast<uint64_t>(&tool));  // an answer
  return tool;
}

// One tick of a drag: reads the pointer and the keys as they are now, settles on one operation and
// touches the stencil only where a value differs. Returning true keeps the press going; it gives
// up only without an application object.
bool TrackDragStep(void* context) {
  auto& d = *static_cast<FrisketDrag*>(context);
  CAppBase* app = GetApp();
  if (!app) return false;
  CFrisketWidget* s = d.stencil;
  CKV3FrisketManager* m = d.manager;
  const FPoint p = TrackPointerIn(m->GetContainer());
  s->RestartPinFade();
  const bool shift = app->IsShiftDown() != 0;
  const bool alt = app->IsAltDown() != 0;
  const bool control = app->IsControlDown() != 0;
  const bool space = app->IsKeyDown(kTrackKeySpaceBar) != 0;
  // Placing counts as moving, so a new stencil follows the pointer with no key held.
  const bool moving = space || d.tool == kTrackToolViewMove || m->IsPlacing() != 0;
  // The first change tells the journal; only then does anything move.
  auto change = [&] {
    if (d.changed) return;
    d.changed = true;
    (void)m->ForwardToEngine(kMsgFrisketBeforeChange, s);
  };
  auto rotate = [&](uint32_t redraw) {
    // The turn made round the pin point since the press, added to the starting rotation: a quarter
    // of the way round adds 0.25.
    float r = (TrackTurnsToward(d.pinOnScreen, p) - d.angle0) / kTrackTwoPi + d.rotation0;
    // Shift holds the rotation to 24 steps a turn, 15 degrees each: 0.26 * 24 = 6.24 rounds to 6,
    // which is 0.25.
    if (shift) r = std::round(r * 24.0f) / 24.0f;  // half away from zero
    if (r == s->GetRotation()) return;
    change();
    (void)s->SetRotation(r, 1, redraw);
  };
  const IPoint size = m->GetCanvasSize();
  const FPoint half{static_cast<float>(size.x) / 2.0f, static_cast<float>(size.y) / 2.0f};
  DragOp op = d.op;
  // The order settles keys held together: a held ruler end comes first, then moving, turning and
  // scaling, so Alt with Control turns. The choice is made afresh on each tick, which lets a key
  // change the operation in the middle of a drag.
  if (op == DragOp::kChoose) {
    if (d.end >= 0) {
      op = DragOp::kStretch;
    } else if (moving) {
      op = DragOp::kMove;
    } else if (alt || d.tool == kTrackToolViewRotate) {
      op = DragOp::kRotate;
    } else if (control || d.tool == kTrackToolZoom) {
      op = shift ? DragOp::kAspect : DragOp::kScale;
    } else {
      // The press stays held but changes nothing until a key is pressed.
      op = DragOp::kNone;
    }
  }
  if (op == DragOp::kRotate) {
    rotate(1);
  } else if (op == DragOp::kAspect) {
    // Moving right by 200 pixels adds 1 to the aspect, within the same limits the overlay's
    // reports are held to.
    const float aspect = std::clamp(d.aspect0 + (p.x - d.p0.x) * 0.005f, 0.1f, 10.0f);
    if (aspect != s->GetAspect()) {
      change();
      s->SetAspect(aspect);
      s->MarkDirty();
      (void)s->UpdatePlacement(1);
    }
  } else if (op == DragOp::kScale) {
    // Only the horizontal distance counts: 100 pixels to the right take a scale of 1 to 1.1.
    const float scale = d.scale0 + (p.x - d.p0.x) * 0.001f;
    if (scale != s->GetScale()) {
      change();
      (void)s->SetScale(scale, 1, 1);
    }
  } else if (op == DragOp::kMove) {
    // Screen pixels into canvas directions, the pin point onto the grid.
    const float c = std::cos(-d.viewTurns * kTrackTwoPi), sn = std::sin(-d.viewTurns * kTrackTwoPi);
    // Dividing by the zoom gives canvas lengths, and turning back by the view's rotation gives
    // canvas directions. At zoom 2 in a view turned by 0.25, a pointer 20 pixels lower gives (0,
    // 10) here and a delta of (10, 0).
    const FPoint raw{(p.x - d.p0.x) / d.zoom, (p.y - d.p0.y) / d.zoom};
    FPoint delta{raw.x * c - raw.y * sn, raw.x * sn + raw.y * c};
    // The grid needs a place on the canvas, not a distance, so the pin point is moved, snapped and
    // turned back into a distance. If a pin at 103 moved by 4 is snapped from 107 to 110, the
    // delta becomes 7.
    const FPoint pin0{d.location0.x + d.pinOffset0.x + half.x,
                      d.location0.y + d.pinOffset0.y + half.y};
    FPoint q{pin0.x + delta.x, pin0.y + delta.y};
    if (CCanvas* canvas = m->GetCanvas()) SnapPointToGrid(canvas->GetGridSettings(), &q);
    delta = {q.x - pin0.x, q.y - pin0.y};
    // Shift keeps the larger of the two canvas directions, judged after the grid has had its say;
    // a tie keeps the vertical one.
    if (shift) {
      if (std::fabs(delta.x) <= std::fabs(delta.y))
        delta.x = 0;
      else
        delta.y = 0;
    }
    const FPoint location{d.location0.x + delta.x, d.location0.y + delta.y};
    if (location != s->GetLocation()) {
      change();
      s->SetLocation(location);
      (void)s->UpdatePlacement(1);
    }
  } else if (op == DragOp::kStretch) {
    // Alt turns the ruler while its end is held. No redraw is asked for, since every stretch tick
    // ends in UpdatePlacement.
    if (alt) rotate(0);
    // Control holds the length, so Alt and Control together only turn the ruler.
    if (!control) {
      const float turns = s->GetRotation() * kTrackTwoPi;
      const FPoint u{std::cos(turns), std::sin(turns)};
      const float length = s->GetRulerLength() * s->GetScale();
      // End 0 lies at the centre minus u and the other end at the centre plus u; the sign makes
      // the fixed end the one opposite the end held.
      const float sign = d.end == 0 ? 1.0f : -1.0f;
      const FPoint centre{s->GetLocation().x + half.x, s->GetLocation().y + half.y};
      const FPoint fixed{centre.x + u.x * sign * length / 2, centre.y + u.y * sign * length / 2};
      const FPoint grabbed{centre.x - u.x * sign * length / 2, centre.y - u.y * sign * length / 2};
      // Where the end was grabbed, kept while the pointer has not left the press point: noted
      // afresh on every tick before the first change, as written, the stretch would measure
      // each move from itself and never begin.
      if (!d.changed && (!d.grabNoted || (p.x == d.p0.x && p.y == d.p0.y))) {
        FPoint g;
        m->CanvasToView(g, grabbed);
        d.grabOffset = {g.x - d.p0.x, g.y - d.p0.y};
        d.grabNoted = true;
      }
      FPoint f;
      m->CanvasToView(f, fixed);
      // The grab offset stands for the distance between the press and the true end, so taking hold
      // a little beside the end does not make the length jump.
      const float onScreen = std::hypot(p.x + d.grabOffset.x - f.x, p.y + d.grabOffset.y - f.y);
      // Back to the ruler's own unscaled length: 300 pixels on screen at zoom 2 and scale 1.5 are
      // 100.
      const float newLength = onScreen / d.zoom / s->GetScale();
      if (newLength != s->GetRulerLength()) {
        change();
        s->SetRulerLength(newLength);
        s->MarkDirty();
        // The fixed end and the pin point stay where they are.
        const float k = d.end == 0 ? 0.5f : -0.5f;
        // The centre moves by half the change in length. With end 0 held, u at (1, 0) and a length
        // going from 100 to 140, it moves by -20; the fixed end was at centre + 50 and is now at
        // centre - 20 + 70, the same place.
        const float shiftBy = k * (length - onScreen / d.zoom);
        const FPoint move{u.x * shiftBy, u.y * shiftBy};
        // The pin offset counts from the location, so it takes the opposite of the centre's move.
        s->SetPinOffset({s->GetPinOffset().x - move.x, s->GetPinOffset().y - move.y});
        s->SetLocation({s->GetLocation().x + move.x, s->GetLocation().y + move.y});
      }
    }
    (void)s->UpdatePlacement(1);
  }
  return true;
}

}  // namespace

// Decides who takes a press on a stencil. A return with handled left alone declines it; a ruler's
// end or a held key starts the modal drag, and otherwise only the view-move tool takes the press.
gCStatus CKV3FrisketManager::OnFrisketPressed(void* context, CWidget* widget, CWidget*& handled,
                                              IPoint point) {
  auto* self = static_cast<CKV3FrisketManager*>(context);
  auto* stencil = dynamic_cast<CFrisketWidget*>(widget);
  if (!self || !stencil || self->IndexOfFrisket(stencil) < 0) return kStatusOk;
  const bool keys = TrackKeysAtPress(GetApp());
  // A ruler's end can be dragged with no key or tool at all.
  const bool end =
      stencil->GetKind() == FrisketKind::kRuler && stencil->HitTestRulerEnd(point) >= 0;
  if (end || keys) return self->TrackFrisket(stencil, handled, point);
  if (TrackCurrentTool(self) != kTrackToolViewMove) return kStatusOk;
  // The view-move tool hands the stencil to the transform overlay; without one (no engine)
  // the drag moves it as the space bar does.
  if (!self->Overlay()) return self->TrackFrisket(stencil, handled, point);
  // A stencil being placed takes the move cursor from its press on.
  if (self->IsPlacing() != 0) GetStencilUiHost()->UpdateCursor();
  handled = stencil;
  self->BeginOverlayTransform(self->IndexOfFrisket(stencil));
  return kStatusOk;
}

// Runs the whole drag within this one call: notes the starting state, holds the press, then
// settles mask, drawing and maps. A press it does not want leaves handled as it was.
gCStatus CKV3FrisketManager::TrackFrisket(CFrisketWidget* stencil, CWidget*& handled,
                                          IPoint point) {
  if (!stencil || IndexOfFrisket(stencil) < 0 || !canvas_) return kStatusOk;
  CAppBase* app = GetApp();
  if (!app) return kStatusOk;
  FrisketDrag d;
  d.manager = this;
  d.stencil = stencil;
  // The tool is asked for once and holds for the whole drag, while the keys are read again on each
  // tick.
  d.tool = TrackCurrentTool(this);
  const int32_t end =
      stencil->GetKind() == FrisketKind::kRuler ? stencil->HitTestRulerEnd(point) : -1;
  // A fitting tool, a placement or a held ruler end is enough by itself; anything else needs a key
  // that was down at the press.
  const bool direct = d.tool == kTrackToolViewMove || d.tool == kTrackToolViewRotate ||
                      d.tool == kTrackToolZoom || placing_ != 0 || end >= 0;
  if (!direct && !TrackKeysAtPress(app)) return kStatusOk;
  if (placing_ != 0) GetStencilUiHost()->UpdateCursor();
  handled = stencil;
  d.end = end;
  // From where the press was made, not from where the pointer has gone since.
  d.p0 = TrackStencilPointIn(container_, stencil, point);
  d.location0 = stencil->GetLocation();
  d.pinOffset0 = stencil->GetPinOffset();
  d.scale0 = stencil->GetScale();
  d.rotation0 = stencil->GetRotation();
  d.aspect0 = stencil->GetAspect();
  d.viewTurns = canvas_->GetRotation();
  // The steps divide by the zoom, so a value that is not above zero is replaced by 1.
  d.zoom = canvas_->GetZoom() > 0 ? canvas_->GetZoom() : 1.0f;
  const FPoint pin = stencil->GetPinPoint();
  const IPoint size = GetCanvasSize();
  CanvasToView(d.pinOnScreen, {pin.x + static_cast<float>(size.x) / 2.0f,
                               pin.y + static_cast<float>(size.y) / 2.0f});
  d.angle0 = TrackTurnsToward(d.pinOnScreen, d.p0);
  // Must be taken before the stencil moves: the rebuild after the drag needs the area it used to
  // cover.
  const Extents before = ExtentsOf(stencil);
  stencil->StartAppear(0);
  if (CWidgetEffectFrisketShadow* shadow = TrackShadowOf(stencil)) (void)shadow->SetLifted(1);
  stencil->SetInteractive(1);

  // The press and the drag state both sit on this stack frame, so neither may be used once the
  // method has returned.
  HeldPress press;
  press.widget = stencil;
  press.entry = HeldPressEntry::kModal;
  press.owner = stencil->GetLife();
  press.step = &TrackDragStep;
  press.context = &d;
  const HeldPressEnd ended = RunHeldPress(press);
  // A stencil removed during a tick (an undo, a script, a new painting) is not touched again.
  if (ended == HeldPressEnd::kGone || IndexOfFrisket(stencil) < 0) return kStatusOk;
  gCStatus status = kStatusOk;
  // A failure is kept rather than returned at once, so the shadow is lowered and the interactive
  // state left in any case.
  if (d.changed) status = ApplyStencilMask();
  if (CWidgetEffectFrisketShadow* shadow = TrackShadowOf(stencil)) (void)shadow->SetLifted(0);
  stencil->SetInteractive(0);
  if (stencil->GetDrawnQuickly()) {
    stencil->MarkDirty();
    (void)stencil->UpdatePlacement(0);
  } else {
    stencil->Update();
  }
  // A stencil still being placed is announced when its drag ends, even if the mask could not be
  // applied.
  if (placing_) (void)ForwardToEngine(kMsgFrisketAdded, stencil);
  if (status == kStatusOk) status = RebuildOverExtents(stencil, before);
  if (status != kStatusOk) return status;
  // A placed stencil is recorded even if the drag changed nothing; a plain press without a change
  // leaves no record.
  if (d.changed || placing_) RecordFrisketXForm(stencil);
  return kStatusOk;
}

// Unlike a press, a gesture on a stencil asks for no key or tool before it is taken.
gCStatus CKV3FrisketManager::OnFrisketGesture(void* context, CWidget* widget, CWidget*& handled,
                                              IPoint point, const GestureRecord* gesture,
                                              uint32_t phase) {
  (void)point;
  auto* self = static_cast<CKV3FrisketManager*>(context);
  auto* stencil = dynamic_cast<CFrisketWidget*>(widget);
  // A hover without a gesture is the pointer passing over: not the stencil's.
  if (!self || !stencil || !gesture || self->IndexOfFrisket(stencil) < 0) return kStatusOk;
  handled = stencil;
  return self->FollowGesture(stencil, *gesture, phase);
}

// Phase 0 notes the start in gesture_, which has to last from call to call, so it must come first.
// Later phases apply the gesture's totals to that start, and phase 2 also finishes the transform.
gCStatus CKV3FrisketManager::FollowGesture(CFrisketWidget* s, const GestureRecord& gesture,
                                           uint32_t phase) {
  if (!canvas_) return kStatusOk;
  if (phase == 0) {
    gesture_.location = s->GetLocation();
    gesture_.scale = s->GetScale();
    gesture_.rotation = s->GetRotation();
    gesture_.extents = ExtentsOf(s);
    gesture_.changed = false;
    s->StartAppear(0);
    if (CWidgetEffectFrisketShadow* shadow = TrackShadowOf(s)) (void)shadow->SetLifted(1);
    s->SetInteractive(1);
    return kStatusOk;
  }
  // The same once-only message as in a pointer drag, but its flag lives in the manager because
  // each phase is a separate call.
  auto change = [&] {
    if (gesture_.changed) return;
    gesture_.changed = true;
    (void)ForwardToEngine(kMsgFrisketBeforeChange, s);
  };
  const float zoom = canvas_->GetZoom() > 0 ? canvas_->GetZoom() : 1.0f;
  const float turn = -canvas_->GetRotation() * kTrackTwoPi;
  const FPoint move{(gesture.dx * std::cos(turn) - gesture.dy * std::sin(turn)) / zoom,
                    (gesture.dx * std::sin(turn) + gesture.dy * std::cos(turn)) / zoom};
  // The factor counts from the start of the gesture: a starting scale of 0.5 with a factor of 2
  // gives 1. A factor that is not finite is passed over.
  if (std::isfinite(gesture.scale) && gesture_.scale * gesture.scale != s->GetScale()) {
    change();
    (void)s->SetScale(gesture_.scale * gesture.scale, 1, 1);
  }
  // The gesture's turn is subtracted and the result wrapped: 0.1 - 0.3 = -0.2 becomes 0.8.
  float r = gesture_.rotation - gesture.rotation;
  r -= std::trunc(r);
  if (r < 0) r += 1.0f;
  if (std::isfinite(r) && r != s->GetRotation()) {
    change();
    (void)s->SetRotation(r, 1, 1);
  }
  const IPoint size = GetCanvasSize();
  const FPoint pin{s->GetLocation().x + s->GetPinOffset().x + static_cast<float>(size.x) / 2.0f,
                   s->GetLocation().y + s->GetPinOffset().y + static_cast<float>(size.y) / 2.0f};
  FPoint q{pin.x + move.x, pin.y + move.y};
  SnapPointToGrid(canvas_->GetGridSettings(), &q);
  const FPoint location{gesture_.location.x + q.x - pin.x, gesture_.location.y + q.y - pin.y};
  if (std::isfinite(location.x) && std::isfinite(location.y) && location != s->GetLocation()) {
    change();
    s->SetLocation(location);
    (void)s->UpdatePlacement(1);
  }
  s->Update();
  // Until the last phase the stencil stays lifted and interactive, and the mask and the maps wait.
  if (phase != 2) return kStatusOk;
  gCStatus status = kStatusOk;
  if (gesture_.changed) status = ApplyStencilMask();
  if (CWidgetEffectFrisketShadow* shadow = TrackShadowOf(s)) (void)shadow->SetLifted(0);
  s->SetInteractive(0);
  if (s->GetDrawnQuickly()) {
    s->MarkDirty();
    (void)s->UpdatePlacement(0);
  }
  // Both maps are updated whatever the stencil's mode.
  if (status == kStatusOk) status = UpdateStencilMap(gesture_.extents.canvas, ExtentsOf(s).canvas);
  if (status == kStatusOk) status = UpdateRulerMap(gesture_.extents.widget, ExtentsOf(s).widget);
  if (gesture_.changed) RecordFrisketXForm(s);
  return status;
}

namespace {

constexpr uint32_t kTrackRemoveCommand = 0xB2DFA1B8u;
constexpr int32_t kTrackRightSlack = 4;

// The menu's items that carry a tick: the mode, and a ruler's units by edge.
constexpr uint32_t kTrackModeItems[3] = {3000000350u, 3000000349u, 3000000351u};
// The unit's value is the index, and the ids do not rise with it: unit 1 is 3000000719. The order
// of the entries therefore matters.
constexpr uint32_t kTrackFirstUnitItems[4] = {3000000722u, 3000000719u, 3000000721u, 3000000720u};
constexpr uint32_t kTrackSecondUnitItems[4] = {3000000726u, 3000000723u, 3000000725u, 3000000724u};
constexpr uint32_t kTrackHiddenItem = 3000000358u;
constexpr uint32_t kTrackInvertItem = 3000000354u;
constexpr uint32_t kTrackLibraryItem = 3000000355u;

// Waits until the pointer has really moved, then picks the operation from the keys and leaves the
// work to TrackDragStep.
bool TrackRightStep(void* context) {
  auto& d = *static_cast<FrisketDrag*>(context);
  CAppBase* app = GetApp();
  if (!app) return false;
  const FPoint p = TrackPointerIn(d.manager->GetContainer());
  if (!d.started) {
    // Each direction is tested by itself: 4 pixels both ways still waits, while 5 in either one
    // begins the drag.
    if (std::fabs(p.x - d.p0.x) <= kTrackRightSlack && std::fabs(p.y - d.p0.y) <= kTrackRightSlack)
      return true;
    // The drag begins here, from here.
    d.started = true;
    // Starting again from here keeps the stencil from jumping by the distance already covered.
    d.p0 = p;
    // The angle must follow the new starting point, or the first turn would include what the
    // pointer did before the drag began.
    d.angle0 = TrackTurnsToward(d.pinOnScreen, d.p0);
    // With the flag set here, TrackDragStep does not send the message a second time.
    d.changed = true;
    (void)d.manager->ForwardToEngine(kMsgFrisketBeforeChange, d.stencil);
  }
  const bool alt = app->IsAltDown() != 0;
  const bool control = app->IsControlDown() != 0;
  // Control with Shift removes the stencil, so a right drag never changes the aspect; Alt held as
  // well makes it a rotation instead.
  if (!alt && control && app->IsShiftDown() != 0) {
    // The command deletes the stencil: the loop ends and nothing of it is touched again.
    d.removed = true;
    if (UiHost* host = GetUiHost())
      (void)host->HandleCommand(kTrackRemoveCommand, d.stencil, d.manager);
    return false;
  }
  // Setting the operation here bypasses the choice by tool, space bar and ruler end: Alt turns,
  // Control scales, and neither moves.
  d.op = alt ? DragOp::kRotate : control ? DragOp::kScale : DragOp::kMove;
  return TrackDragStep(context);
}

}  // namespace

// Serves both the right click and the right drag: both hold the press, and only afterwards does
// d.started tell whether to finish a transform or open the menu.
gCStatus CKV3FrisketManager::OnFrisketRightPressed(void* context, CWidget* widget,
                                                   CWidget*& handled, IPoint point) {
  auto* self = static_cast<CKV3FrisketManager*>(context);
  auto* stencil = dynamic_cast<CFrisketWidget*>(widget);
  if (!self || !stencil || self->IndexOfFrisket(stencil) < 0) return kStatusOk;
  // A pen stroke under way keeps the canvas's.
  if (!self->canvas_ || self->canvas_->IsStrokeActive()) return kStatusOk;
  handled = stencil;
  FrisketDrag d;
  d.manager = self;
  d.stencil = stencil;
  // The tool and the ruler end keep their defaults, as the right step sets the operation itself.
  d.right = true;
  d.p0 = TrackStencilPointIn(self->container_, stencil, point);
  d.location0 = stencil->GetLocation();
  d.pinOffset0 = stencil->GetPinOffset();
  d.scale0 = stencil->GetScale();
  d.rotation0 = stencil->GetRotation();
  d.aspect0 = stencil->GetAspect();
  d.viewTurns = self->canvas_->GetRotation();
  d.zoom = self->canvas_->GetZoom() > 0 ? self->canvas_->GetZoom() : 1.0f;
  const FPoint pin = stencil->GetPinPoint();
  const IPoint size = self->GetCanvasSize();
  self->CanvasToView(d.pinOnScreen, {pin.x + static_cast<float>(size.x) / 2.0f,
                                     pin.y + static_cast<float>(size.y) / 2.0f});
  d.angle0 = TrackTurnsToward(d.pinOnScreen, d.p0);
  const Extents before = self->ExtentsOf(stencil);
  stencil->StartAppear(0);
  if (CWidgetEffectFrisketShadow* shadow = TrackShadowOf(stencil)) (void)shadow->SetLifted(1);
  stencil->SetInteractive(1);
  HeldPress press;
  press.widget = stencil;
  press.entry = HeldPressEntry::kModal;
  press.owner = stencil->GetLife();
  press.step = &TrackRightStep;
  press.context = &d;
  press.secondary = true;
  const HeldPressEnd ended = RunHeldPress(press);
  // The removed flag covers the step's own command, beside a stencil that went away for another
  // reason.
  if (ended == HeldPressEnd::kGone || d.removed || self->IndexOfFrisket(stencil) < 0)
    return kStatusOk;
  gCStatus status = kStatusOk;
  if (d.changed) status = self->ApplyStencilMask();
  if (CWidgetEffectFrisketShadow* shadow = TrackShadowOf(stencil)) (void)shadow->SetLifted(0);
  stencil->SetInteractive(0);
  if (stencil->GetDrawnQuickly()) {
    stencil->MarkDirty();
    (void)stencil->UpdatePlacement(0);
  } else {
    stencil->Update();
  }
  // Once begun, the drag is settled and recorded here and no menu opens. A press that stayed
  // within the slack has changed nothing and goes on to the menu.
  if (d.started) {
    if (status == kStatusOk) status = self->RebuildOverExtents(stencil, before);
    if (status == kStatusOk) self->RecordFrisketXForm(stencil);
    return status;
  }
  // The menu opens where the pointer is now; the press point is in the stencil's coordinates and
  // would not do.
  IPoint at{0, 0};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  return self->ShowFrisketMenu(stencil, at);
}

// Gathers the items to tick and to disable from the stencil's state; if an item cannot be added,
// the status is returned and no menu is shown.
gCStatus CKV3FrisketManager::ShowFrisketMenu(CFrisketWidget* stencil, IPoint at) {
  if (!stencil) return kStatusBadParameter;
  const bool ruler = stencil->GetKind() == FrisketKind::kRuler;
  gCArray<uint32_t> checked, disabled;
  gCStatus status = kStatusOk;
  if (!stencil->IsVisible()) status = checked.Add(kTrackHiddenItem);
  // The test keeps the index within the table's three entries; a higher mode gets no tick.
  if (status == kStatusOk && stencil->GetMode() <= 2)
    status = checked.Add(kTrackModeItems[stencil->GetMode()]);
  if (ruler) {
    // Units of 4 and above have no item, so that edge is left without a tick.
    if (status == kStatusOk && stencil->GetFirstUnits() < 4)
      status = checked.Add(kTrackFirstUnitItems[stencil->GetFirstUnits()]);
    if (status == kStatusOk && stencil->GetSecondUnits() < 4)
      status = checked.Add(kTrackSecondUnitItems[stencil->GetSecondUnits()]);
    if (status == kStatusOk) status = disabled.Add(kTrackInvertItem);
    if (status == kStatusOk) status = disabled.Add(kTrackLibraryItem);
  }
  if (status != kStatusOk) return status;
  return GetStencilUiHost()->ShowMenu(ruler ? kRulerMenu : kFrisketMenu, checked, disabled, stencil,
                                      at);
}
