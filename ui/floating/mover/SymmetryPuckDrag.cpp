// The puck's drag: it moves the symmetry centre, turns the axes with Control or changes the
// segments with Alt, chosen once when the pointer has left the press by more than 4 pixels.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/HeldPress.h"
#include "ui/controls/CKV2Control.h"
#include "ui/floating/mover/CKV4SymmetryPuck.h"
#include "ui/floating/mover/CanvasMoverHost.h"
#include "ui/floating/mover/MoverValues.h"

namespace {

namespace pd = puck_ids;

constexpr int32_t kPuckDragStart = 4;
// StepSegments wants more than this many pixels of sideways travel for a step, so 10 pixels do
// nothing and 11 count.
constexpr int32_t kSegmentStep = 10;
constexpr int32_t kFewestSegments = 2;
constexpr int32_t kMostSegments = 12;
constexpr double kPuckFullTurn = 6.283185307179586;

enum class PuckDragKind { kMove, kRotate, kSegments };

// One drag's state. It lives on TrackPuck's stack and reaches StepPuckDrag through the hold's
// context, so it must not be used once RunHeldPress has returned and TrackPuck ends.
struct PuckDrag {
  CKV4SymmetryPuck* puck = nullptr;
  CPaintSymmetryManager* symmetry = nullptr;
  CWidget* button = nullptr;
  IPoint press{};
  IPoint last{};
  bool started = false;
  bool saved = false;
  // True only when the push succeeded, so that TrackPuck takes off the modal stack only what this
  // drag put there.
  bool modal = false;
  PuckDragKind kind = PuckDragKind::kMove;
  // Offset from the press to the button's centre. MovePuck adds it to the pointer, so the puck
  // does not jump to centre itself under the pointer.
  IPoint grab{};
  float paintingW = 0.0f, paintingH = 0.0f;
  FPoint centre{};
  float rotationAtStart = 0.0f;
  double angleAtStart = 0.0;
  // Where the last segment step was taken, unlike `last`, which follows every movement.
  int32_t lastX = 0;
};

IPoint PuckPointer() {
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  return at;
}

void BeginPuckDrag(PuckDrag& d, IPoint p) {
  CAppBase* app = GetApp();
  const bool control = app != nullptr && app->IsControlDown() != 0;
  const bool alt = app != nullptr && app->IsAltDown() != 0;
  // Control wins when Alt is held as well. The kind stays fixed for the rest of the press, even if
  // the keys change.
  d.kind = control ? PuckDragKind::kRotate : (alt ? PuckDragKind::kSegments : PuckDragKind::kMove);
  switch (d.kind) {
    case PuckDragKind::kMove: {
      IPoint local = d.press;
      d.button->WindowToLocal(local);
      // A button 40 wide pressed at local x 12 gives 20 - 12 = 8: the centre lies 8 pixels right
      // of the pointer.
      d.grab = {d.button->GetWidth() / 2 - local.x, d.button->GetHeight() / 2 - local.y};
      CProjectInfo* painting = nullptr;
      (void)d.puck->ForwardToEngineNoFlag(pd::kMsgFetchPainting,
                                          reinterpret_cast<uintptr_t>(d.puck),
                                          reinterpret_cast<uintptr_t>(&painting));
      // Without a painting the sizes stay 0 and MovePuck leaves the centre alone.
      if (painting != nullptr) {
        d.paintingW = static_cast<float>(painting->width);
        d.paintingH = static_cast<float>(painting->height);
      }
      break;
    }
    case PuckDragKind::kRotate: {
      IPoint c{d.button->GetPosition().x + d.button->GetWidth() / 2,
               d.button->GetPosition().y + d.button->GetHeight() / 2};
      if (CWidget* parent = d.button->GetParent()) parent->LocalToWindow(c);
      d.centre = {static_cast<float>(c.x), static_cast<float>(c.y)};
      d.rotationAtStart = d.symmetry->GetRotation();
      // Measured from the pointer where the drag starts, not from the press, so the first TurnAxes
      // finds a difference of zero and the axes do not jump by the starting distance.
      d.angleAtStart = std::atan2(static_cast<double>(d.centre.y - static_cast<float>(p.y)),
                                  static_cast<double>(d.centre.x - static_cast<float>(p.x)));
      break;
    }
    case PuckDragKind::kSegments:
      d.lastX = d.press.x;
      break;
  }
}

void MovePuck(PuckDrag& d, IPoint p) {
  CAppBase* app = GetApp();
  if (app != nullptr && app->IsShiftDown() != 0) {
    // Only the larger part of the movement counts: the centre stays on a line through the press.
    int32_t dx = p.x - d.press.x, dy = p.y - d.press.y;
    // A tie goes to the vertical: 7 across and 7 down keeps only the 7 down.
    if (std::abs(dx) <= std::abs(dy)) {
      dx = 0;
    } else {
      dy = 0;
    }
    p = {d.press.x + dx, d.press.y + dy};
  }
  // Written as negated comparisons so that a NaN size is refused too, before the divisions below.
  if (!(d.paintingW > 0.0f) || !(d.paintingH > 0.0f)) return;
  if (CWidget* backdrop = d.button->GetBackdrop()) backdrop->WindowToLocal(p);
  FPoint at{static_cast<float>(p.x + d.grab.x), static_cast<float>(p.y + d.grab.y)};
  (void)d.puck->ForwardToEngineNoFlag(pd::kMsgWindowToCanvas, reinterpret_cast<uintptr_t>(d.puck),
                                      reinterpret_cast<uintptr_t>(&at));
  // The engine has rewritten `at` in place as a canvas position; dividing by the painting's size
  // makes it a fraction, so x 500 on a painting 2000 wide gives 0.25. The manager and the puck get
  // the same point.
  const FPoint normalised{at.x / d.paintingW, at.y / d.paintingH};
  d.symmetry->SetCentre(normalised, 1);
  (void)d.puck->PlacePuck(1, &normalised, nullptr);
}

void TurnAxes(PuckDrag& d, IPoint p) {
  const double a = std::atan2(static_cast<double>(d.centre.y - static_cast<float>(p.y)),
                              static_cast<double>(d.centre.x - static_cast<float>(p.x)));
  // Rotation is counted in turns: a quarter circle is 1.5708 / 6.2832 = 0.25. Adding to the
  // starting rotation, not to the previous step's, keeps rounding from building up.
  float turns = d.rotationAtStart + static_cast<float>((a - d.angleAtStart) / kPuckFullTurn);
  CAppBase* app = GetApp();
  // Shift snaps the total rotation, not the change since the start.
  if (app != nullptr && app->IsShiftDown() != 0) turns = SnapTurns(turns);
  d.symmetry->SetRotation(turns);
}

void StepSegments(PuckDrag& d, IPoint p) {
  if (std::abs(p.x - d.lastX) <= kSegmentStep) return;
  // Outside the radial type the count moves by 2, so an even count stays even; both limits are
  // even as well.
  int32_t step = static_cast<int32_t>(d.symmetry->GetType()) == pd::kRadial ? 1 : 2;
  if (p.x < d.lastX) step = -step;
  int32_t n = d.symmetry->GetEffectiveSegments() + step;
  // 12 segments plus a step of 2 gives 14 and is cut back to 12.
  n = std::max(std::min(n, kMostSegments), kFewestSegments);
  d.symmetry->SetSegments(n);
  // Moves on even when the count was held at a limit, so turning back works after 11 pixels
  // however far the pointer overshot. One call takes one step, even for a jump of 50 pixels.
  d.lastX = p.x;
}

bool StepPuckDrag(void* context) {
  auto& d = *static_cast<PuckDrag*>(context);
  const IPoint p = PuckPointer();
  if (!d.started) {
    // Both axes must stay within the limit: 4 across and 4 down is still a click, 5 on either axis
    // starts the drag.
    if (std::abs(p.x - d.press.x) <= kPuckDragStart && std::abs(p.y - d.press.y) <= kPuckDragStart)
      return true;
    d.started = true;
    BeginPuckDrag(d, p);
  } else if (p.x == d.last.x && p.y == d.last.y) {
    return true;
  }
  d.last = p;
  // Runs once per drag and before the first change, so the recorded state is the one from before
  // the drag.
  if (!d.saved) {
    // The journal reports its own failure; the change goes ahead unrecorded.
    (void)GetSymmetryUndoRecorder()->RecordSymmetryState();
    d.saved = true;
    if (auto* backdrop = dynamic_cast<CBackdrop*>(d.button->GetBackdrop()))
      d.modal = backdrop->PushModalWidget(d.button) == kStatusOk;
  }
  switch (d.kind) {
    case PuckDragKind::kMove:
      MovePuck(d, p);
      break;
    case PuckDragKind::kRotate:
      TurnAxes(d, p);
      break;
    case PuckDragKind::kSegments:
      StepSegments(d, p);
      break;
  }
  return true;
}

}  // namespace

// Returns 2 when the press became a drag, and 0 for a plain click, another control, or a missing
// symmetry manager or widget.
int64_t CKV4SymmetryPuck::TrackPuck(CKV2Control* control) {
  if (control == nullptr || control->GetControlId() != pd::kButton) return 0;
  CPaintSymmetryManager* symmetry = GetCanvasMoverHost()->GetSymmetry();
  CWidget* button = control->GetWidget();
  if (symmetry == nullptr || button == nullptr) return 0;
  PuckDrag d;
  d.puck = this;
  d.symmetry = symmetry;
  d.button = button;
  d.press = d.last = havePress_ ? pressAt_ : PuckPointer();
  // The stored press serves one drag only; left set, it would give a later drag an old starting
  // point.
  havePress_ = false;
  HeldPress hold;
  hold.widget = button;
  hold.owner = &life_;
  hold.step = &StepPuckDrag;
  hold.context = &d;
  const CLifeToken alive(&life_);
  const HeldPressEnd end = RunHeldPress(hold);
  // The puck may be destroyed while the press is held. From here on no member may be touched then,
  // but `d` is local and can still be read.
  if (!alive.Alive() || end == HeldPressEnd::kGone) return d.started ? 2 : 0;
  if (d.modal) {
    gCArray<gCCmdTarget*>& stack = ModalWidgets();
    // Removed only while it is still on top, so a widget pushed later by someone else is not taken
    // off in its place.
    if (stack.Count() > 0 && stack[stack.Count() - 1] == button) stack.RemoveAt(stack.Count() - 1);
  }
  // The puck lands under the released pointer: the next press must find it there.
  if (IsGliding()) (void)MovePuckTo(GetGlideTarget(), 0);
  if (d.saved) symmetry->WriteScriptCommand();
  return d.started ? 2 : 0;
}
