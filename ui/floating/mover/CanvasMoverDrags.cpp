// The mover's drags, which zoom, pan and turn the view while the button is held, and the press
// that moves the pane itself. Each runs in the held-press loop inside the press handler.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/CWidgetWatch.h"
#include "framework/widgets/HeldPress.h"
#include "ui/floating/mover/CKV3CanvasMoverPane.h"
#include "ui/floating/mover/CanvasMoverHost.h"
#include "ui/floating/mover/CanvasMoverIds.h"
#include "ui/floating/mover/MoverValues.h"

namespace {

namespace md = mover_ids;

// Zoom and pan start at 4 pixels, tested with >=; the pane's own drag needs more than 5, so 6.
constexpr int32_t kDragStart = 4;
constexpr int32_t kPaneDragStart = 5;
constexpr float kDragOpacity = 0.35f;
constexpr float kDialTwoPi = 6.2831855f;

// Number of RotateAboutViewCentre holds now alive.
int32_t gRotateAboutCentre = 0;

uint64_t DragPtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Straight to the engine: the pane may be gone by the time a drag ends.
void TellEngine(uint32_t id, uint64_t b) {
  if (gCCmdTarget* engine = GetEngineCommandTarget()) (void)engine->HandleMessage(id, 0, b, 1);
}

IPoint PointerInWindow() {
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  return at;
}

bool ShiftHeld() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsShiftDown() != 0;
}

}  // namespace

// Holds may nest: each counts up and sets the canvas dragging, and the destructor clears that once
// the count is back at zero. A null canvas is counted all the same.
RotateAboutViewCentre::RotateAboutViewCentre(CCanvas* canvas) : canvas_(canvas) {
  ++gRotateAboutCentre;
  if (canvas_ != nullptr) canvas_->SetViewDragging(1);
}

RotateAboutViewCentre::~RotateAboutViewCentre() {
  if (gRotateAboutCentre > 0) --gRotateAboutCentre;
  if (gRotateAboutCentre == 0 && canvas_ != nullptr) canvas_->SetViewDragging(0);
}

int32_t RotateAboutViewCentre::Depth() { return gRotateAboutCentre; }

// The frame every drag shares. What the constructor puts aside the destructor puts back on every
// way out of the loop: a release, the pane closed or destroyed by a command during a tick, or
// the program quitting; the engine is never left inside the view change (the journal refuses
// Undo until it ends).
struct MoverDrag {
  // App state is suspended before the engine gets the opening notice (0); the destructor sends the
  // closing one (1) before it resumes the state. The dial passes no control, which skips the
  // pressed look.
  MoverDrag(CKV3CanvasMoverPane* pane, CCanvas* canvas, CKV2Control* pressed, bool pan)
      : pane_(pane), alive_(&pane->life_), canvas_(canvas), pressed_(pressed), pan_(pan) {
    GetUiHost()->UpdateCursor();
    SuspendAppState(saved_);
    TellEngine(md::kMsgViewBracket, 0);  // a notice
    if (CWidget* overlay = GetCanvasTransformOverlayHost()->GetOverlayWidget()) {
      if (overlay->IsVisible() != 0) {
        overlay->SetVisible(0, 0);
        // The watch is made just for an overlay hidden here, so one that was already hidden stays
        // hidden, and one destroyed during the drag is not touched.
        overlay_ = std::make_unique<CWidgetWatch>(overlay);
        overlayWidget_ = overlay;
      }
    }
    symmetry_ = GetCanvasMoverHost()->GetSymmetry();
    // Noted at the start, because the destructor switches symmetry on again only if it was active
    // before the drag.
    symmetryOn_ = symmetry_ != nullptr && symmetry_->IsActive() != 0;
    if (pan_) {
      if (CAppBase* app = GetApp()) app->DisableDrawnCursorUpdate();
      // Hiding the guides tells the interface to hide the symmetry control too
      // ("CID_SetSymmetryUIVisiblity" with 0) while symmetry painting is on.
      guidesHidden_ =
          symmetry_ != nullptr && symmetry_->GuidesShowing() && symmetry_->GetShowControl() != 0;
      if (guidesHidden_) symmetry_->ShowUI(0, 1);
    }
    if (pressed_ != nullptr) (void)pressed_->SetPressed(1, 1, 1);
  }

  ~MoverDrag() {
    // The control belongs to the pane, so neither is touched once the pane is gone. The steps
    // after this block do not need them.
    const bool paneAlive = alive_.Alive();
    if (paneAlive) {
      if (pressed_ != nullptr) (void)pressed_->ClearPressed();
      pane_->FadeTo(1.0f, 0);
    }
    if (constrain_ && canvas_ != nullptr) canvas_->KeepCanvasInView();
    if (overlay_ != nullptr && overlay_->Alive()) overlayWidget_->SetVisible(1, 0);
    if (symmetryOn_ && symmetry_ != nullptr) symmetry_->SetActive(1, 1);
    // guidesHidden_ can be true only when there was a symmetry manager, so the pointer is not null
    // here.
    if (pan_ && guidesHidden_) symmetry_->ShowUI(1, 1);
    TellEngine(md::kMsgViewBracket, 1);
    // Recorded after the constraint and the closing notice, so that the script gets the view the
    // drag ended with.
    CanvasScriptRecorder* recorder = GetCanvasScriptRecorder();
    if (canvas_ != nullptr && recorder->IsRecording()) recorder->RecordCanvasXForm(canvas_);
    if (pan_) {
      if (CWidget* view = canvas_ != nullptr ? canvas_->GetViewWidget() : nullptr)
        view->Invalidate(1);
      if (CAppBase* app = GetApp()) {
        app->EnableDrawnCursorUpdate();
        app->UpdateDrawnCursor();
      }
    }
    ResumeAppState(saved_);
  }
  MoverDrag(const MoverDrag&) = delete;
  MoverDrag& operator=(const MoverDrag&) = delete;

  CKV3CanvasMoverPane* pane_;
  CLifeToken alive_;
  CCanvas* canvas_;
  CKV2Control* pressed_;
  bool pan_;
  AppStateRecord saved_{};
  std::unique_ptr<CWidgetWatch> overlay_;
  CWidget* overlayWidget_ = nullptr;
  CPaintSymmetryManager* symmetry_ = nullptr;
  bool symmetryOn_ = false;
  bool guidesHidden_ = false;
  // DragDial sets this after construction; zoom and pan leave it false, so their end does not pull
  // the canvas back into view.
  bool constrain_ = false;
};

namespace {

// What one zoom or pan drag carries between ticks.
struct ViewDragState {
  CKV3CanvasMoverPane* pane = nullptr;
  bool pan = false;
  IPoint press{};
  IPoint last{};
  bool started = false;
  float zoomAtPress = 1.0f;
  float lastZoom = 1.0f;
};

// One tick of a zoom or pan. Until the threshold is met, last stays at the press, so the first pan
// step carries the whole distance from there. It returns true on every path, so the step itself
// does not end the drag.
bool StepViewDrag(void* context) {
  auto* d = static_cast<ViewDragState*>(context);
  const IPoint p = PointerInWindow();
  if (p.x == d->last.x && p.y == d->last.y) return true;
  if (!d->started) {
    // A pan may start on either axis, so that a straight vertical pan is possible.
    const bool far = std::abs(p.x - d->press.x) >= kDragStart ||
                     (d->pan && std::abs(p.y - d->press.y) >= kDragStart);
    if (!far) return true;
    d->started = true;
    d->pane->FadeTo(kDragOpacity, 0);
  }
  if (d->pan) {
    IPoint move{p.x - d->last.x, p.y - d->last.y};
    TellEngine(md::kMsgPan, DragPtr(&move));
  } else {
    // Measured from the press and not from the last tick, so clamping builds up no error. 100
    // pixels make 1.0: from a zoom of 1.0, 50 pixels right give 1.5, and 200 left give -1.0, which
    // is held at 0.05.
    float zoom = d->zoomAtPress + static_cast<float>(p.x - d->press.x) / 100.0f;
    zoom = zoom < 0.05f ? 0.05f : (zoom > 8.0f ? 8.0f : zoom);
    if (zoom != d->lastZoom) {
      d->lastZoom = zoom;
      TellEngine(md::kMsgZoom, DragPtr(&zoom));
    }
  }
  d->last = p;
  return true;
}

}  // namespace

// Runs the zoom drag to its end and tells whether it passed the threshold; OnPressed answers 0 for
// a press that did not.
bool CKV3CanvasMoverPane::DragZoom(CKV2Control* control, IPoint pressed) {
  CCanvas* canvas = Canvas();
  if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return false;
  ViewDragState state;
  state.pane = this;
  state.zoomAtPress = AskEngine(md::kMsgZoom, 1.0f);
  state.lastZoom = state.zoomAtPress;
  state.press = state.last = pressed;
  {
    // Leaving the block puts everything back before the return. After the loop only locals are
    // read, as the pane may be gone by then.
    MoverDrag frame(this, canvas, control, false);
    HeldPress press;
    press.widget = control->GetWidget();
    press.owner = &life_;
    press.step = &StepViewDrag;
    press.context = &state;
    (void)RunHeldPress(press);
  }
  return state.started;
}

bool CKV3CanvasMoverPane::DragPan(CKV2Control* control, IPoint pressed) {
  CCanvas* canvas = Canvas();
  if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return false;
  ViewDragState state;
  state.pane = this;
  // Lets vertical movement start the drag too, and makes each step send a distance instead of a
  // zoom.
  state.pan = true;
  state.press = state.last = pressed;
  {
    MoverDrag frame(this, canvas, control, true);
    HeldPress press;
    press.widget = control->GetWidget();
    press.owner = &life_;
    press.step = &StepViewDrag;
    press.context = &state;
    (void)RunHeldPress(press);
  }
  return state.started;
}

namespace {

// startAngle is in radians and atPress in turns; the points are in the dial's own pixels, not the
// window's.
struct DialDragState {
  CImWidget* dial = nullptr;
  CCanvas* canvas = nullptr;
  float startAngle = 0.0f;
  float atPress = 0.0f;
  IPoint last{};
  int32_t cx = 0, cy = 0;
};

// One tick of a turn, with no starting threshold. Shift is read after the test for movement, so
// pressing it with the pointer still changes nothing until the next move.
bool StepDialDrag(void* context) {
  auto* d = static_cast<DialDragState*>(context);
  IPoint p = PointerInWindow();
  d->dial->WindowToLocal(p);
  if (p.x == d->last.x && p.y == d->last.y) return true;
  d->last = p;
  // y grows downwards, so the angle grows clockwise. Pressed at 3 o'clock with the canvas at 0.1
  // and moved to 6 o'clock, the drag gives 0.25 + 0.1 = 0.35 turns.
  const auto a = static_cast<float>(
      std::atan2(static_cast<double>(p.y - d->cy), static_cast<double>(p.x - d->cx)));
  // Not reduced into 0..1: across the 9 o'clock line the value jumps a whole turn, which shows
  // the same view.
  float turns = (a - d->startAngle) / kDialTwoPi + d->atPress;
  if (ShiftHeld()) turns = SnapTurns(turns);
  // Lives to the end of the tick, so it is held while the engine handles the rotation.
  const RotateAboutViewCentre held(d->canvas);
  TellEngine(md::kMsgRotation, DragPtr(&turns));
  return true;
}

}  // namespace

// Claims the press for the dial, then stays in DragDial until the button is released or the loop
// ends otherwise.
gCStatus CKV3CanvasMoverPane::OnDialPress(void* context, CWidget* widget, CWidget*& handledBy,
                                          IPoint point) {
  handledBy = widget;
  return static_cast<CKV3CanvasMoverPane*>(context)->DragDial(point);
}

gCStatus CKV3CanvasMoverPane::DragDial(IPoint press) {
  if (dial_ == nullptr) return kStatusOk;
  DialDragState state;
  state.dial = dial_;
  state.atPress = AskEngine(md::kMsgRotation, 0.0f);
  // Lit fully at once and before the canvas is looked up, so a press shows even when there is no
  // canvas to turn.
  if (gCStatus s = RedrawDial(ReduceTurns(state.atPress),
                              BlendDialColour(DialTint(GetUiHost()->GetInterfaceTint()), 255), 1))
    return s;
  CCanvas* canvas = Canvas();
  if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return kStatusOk;
  const float cx = static_cast<float>(dial_->GetWidth() - 1) / 2.0f;
  const float cy = static_cast<float>(dial_->GetHeight() - 1) / 2.0f;
  state.cx = RoundAway(cx);
  state.cy = RoundAway(cy);
  state.startAngle = static_cast<float>(
      std::atan2(static_cast<double>(press.y) - cy, static_cast<double>(press.x) - cx));
  state.canvas = canvas;
  state.last = press;
  // The dial is not one of the pane's controls, so there is none to show as pressed. The pane
  // fades right away because the turn has no threshold to wait for.
  MoverDrag frame(this, canvas, nullptr, false);
  frame.constrain_ = true;
  FadeTo(kDragOpacity, 0);
  HeldPress hold;
  hold.widget = dial_;
  hold.owner = &life_;
  hold.step = &StepDialDrag;
  hold.context = &state;
  (void)RunHeldPress(hold);
  return kStatusOk;
}

namespace {

struct PaneWaitState {
  IPoint press{};
  IPoint moved{};
  bool far = false;
};

// Returns false to stop the held-press loop once the pointer is far enough, and keeps the point
// where that happened.
bool StepPaneWait(void* context) {
  auto* d = static_cast<PaneWaitState*>(context);
  const IPoint p = PointerInWindow();
  if (std::abs(p.x - d->press.x) > kPaneDragStart || std::abs(p.y - d->press.y) > kPaneDragStart) {
    d->far = true;
    d->moved = p;
    return false;
  }
  return true;
}

}  // namespace

// Turns a press on a control into a drag of the whole pane. An end for another reason, such as a
// release, gives false before the pane is used again.
bool CKV3CanvasMoverPane::WaitThenDragPane(CKV2Control* control, IPoint press) {
  PaneWaitState state;
  state.press = press;
  HeldPress hold;
  hold.widget = control->GetWidget();
  hold.owner = &life_;
  hold.step = &StepPaneWait;
  hold.context = &state;
  if (RunHeldPress(hold) != HeldPressEnd::kStopped || !state.far) return false;
  // The pane's drag starts at the point where the threshold was passed, as a press on the frame
  // there.
  CWidget* handledBy = nullptr;
  (void)HandleDragAndScale(this, GetFrameWidget(), handledBy, state.moved);
  return true;
}
