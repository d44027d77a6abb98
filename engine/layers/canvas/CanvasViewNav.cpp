/*
 * Moves, zooms and turns the canvas view from the right and middle buttons, the wheel, gesture
 * events and the view tools. The view callbacks are static functions that get the canvas back from
 * their context pointer, and they leave the event alone while a script plays. Button and tool
 * drags run a loop of their own, sampling the pointer until the button or pen is let go, while a
 * gesture keeps its state on the canvas between calls. What a drag sets aside at its start is
 * given back before the finished view is recorded.
 */
#include <cmath>
#include <cstdlib>

#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/canvas/BackdropViewValues.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"
#include "engine/layers/detail/CanvasPointer.h"
#include "engine/layers/detail/MousePressure.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "platform/Backend.h"
#include "platform/Input.h"

namespace {

// Interactive zooms stay within these; the zoom ladder and scripts have their own limits.
constexpr float kNavMinimumZoom = 0.05f;
constexpr float kNavMaximumZoom = 8.0f;
// A right press that moves no further than this opens the context menu instead of a drag.
constexpr int32_t kDragThreshold = 8;
constexpr double kTwoPi = 6.283185307179586;

float ClampNavZoom(float zoom) {
  return zoom < kNavMinimumZoom ? kNavMinimumZoom
                                : (zoom > kNavMaximumZoom ? kNavMaximumZoom : zoom);
}

// The zoom after a horizontal drag of dx pixels.
float DraggedZoom(float zoom, int32_t dx) {
  // The change is proportional to the zoom: 100 pixels take 1 to 1.4 and 2 to 2.8. A step of 250
  // pixels or more to the left would reach zero or below and is held at the minimum.
  return ClampNavZoom(zoom + 0.004f * zoom * static_cast<float>(dx));
}

bool PlaybackIgnores() { return ScriptPlaybackState(GetCanvasPenHost()->GetScriptState()); }

void RecordTransformWhenRecording(CCanvas* canvas) {
  CanvasScriptRecorder* recorder = GetCanvasScriptRecorder();
  if (recorder->IsRecording()) recorder->RecordCanvasXForm(canvas);
}

IPoint PointerRoot(CCanvas* canvas) {
  PenState pen;
  ReadRootPointer(canvas, nullptr, SampleStage::kDuring, false, &pen);
  return IPoint{RoundHalfAway(pen.x), RoundHalfAway(pen.y)};
}

bool SamePoint(IPoint a, IPoint b) { return a.x == b.x && a.y == b.y; }

// The pointer's angle about a centre, in turns.
double TurnsAbout(IPoint centre, IPoint p) {
  // Runs from -0.5 to 0.5, a quarter turn being 0.25, and jumps by a whole turn across the left
  // side of the centre; a pointer exactly on the centre gives 0.
  return std::atan2(static_cast<double>(p.y - centre.y), static_cast<double>(p.x - centre.x)) /
         kTwoPi;
}

// A change of angle taken the short way round.
double ShortTurn(double turns) {
  while (turns > 0.5) turns -= 1.0;
  while (turns <= -0.5) turns += 1.0;
  // The result lies above -0.5 and up to 0.5: going from 0.49 to -0.49 is a difference of -0.98
  // and comes out as 0.02.
  return turns;
}

// Where the view turns, in root coordinates: the canvas's own centre, or the window's when the
// canvas fills more than 90 percent of the window.
IPoint ViewTurningCentre(const CCanvas* canvas) {
  const IRect v = canvas->GetViewRect();
  if (CBackdrop* root = GetMainRootBackdrop()) {
    const int32_t w = v.right - v.left, h = v.bottom - v.top;
    // Either side is enough, in whole pixels: in a window 1000 wide, a width of 901 gives 1001 and
    // switches to the window's centre, while 900 gives 1000 and does not.
    if (w * 10 / 9 > root->GetWidth() || h * 10 / 9 > root->GetHeight())
      return RectCenter(IRect{0, 0, root->GetWidth(), root->GetHeight()});
  }
  return canvas->ViewToRoot(RectCenter(v));
}

bool PointerOverView(CWidget* view, IPoint root) {
  if (view == nullptr) return false;
  view->RootToLocal(root);
  return root.x >= 0 && root.y >= 0 && root.x < view->GetWidth() && root.y < view->GetHeight();
}

// The transform overlay and the symmetry guides step aside while the view moves under them.
struct OverlaysAside {
  // These remember what Hide really hid, so Restore does not show something that was already off.
  // Nothing is restored on destruction: whoever calls Hide must call Restore, or carry the two
  // flags on as the gesture code does.
  uint32_t overlayShown = 0;
  uint32_t guidesShown = 0;

  void Hide() {
    CWidget* overlay = GetCanvasTransformOverlayHost()->GetOverlayWidget();
    overlayShown = overlay != nullptr && overlay->IsVisible() != 0 ? 1 : 0;
    if (overlayShown) overlay->SetVisible(0, 0);
    CanvasSymmetryGuidesHost* guides = GetCanvasSymmetryGuidesHost();
    guidesShown = guides->AreGuidesShown() ? 1 : 0;
    if (guidesShown) guides->ShowGuides(false);
  }
  void Restore() {
    if (overlayShown)
      if (CWidget* overlay = GetCanvasTransformOverlayHost()->GetOverlayWidget())
        overlay->SetVisible(1, 0);
    if (guidesShown) GetCanvasSymmetryGuidesHost()->ShowGuides(true);
    overlayShown = guidesShown = 0;
  }
};

// The pointer held by the main window for a drag, given back at every way out.
class DragCapture {
 public:
  DragCapture() {
    plat::Backend* backend = plat::ActiveBackend();
    const plat::WindowId main = MainWindowHandle();
    // Stays false with no backend, no main window or a refused capture, and the destructor then
    // releases nothing.
    captured_ = backend != nullptr && main != 0 && backend->CapturePointer(main);
  }
  ~DragCapture() {
    if (captured_) plat::ActiveBackend()->ReleasePointer();
  }
  DragCapture(const DragCapture&) = delete;
  DragCapture& operator=(const DragCapture&) = delete;

 private:
  bool captured_ = false;
};

void InvalidateHighlightRing() {
  CCanvasHighlightOverlayManager* ring = GetCanvasTransformOverlayHost()->GetHighlight();
  if (ring != nullptr && ring->IsVisible())
    (void)ring->InvalidateRing(ring->GetCentre(), ring->GetSize(), 0);  // only marks a repaint
}

}  // namespace

void CCanvas::RegisterNavigationCallbacks(CWidget* view) {
  view->SetRightDownCallback(&CCanvas::OnViewRightDown, this);
  view->SetMiddleDownCallback(&CCanvas::OnViewMiddleDown, this);
  view->SetWheelCallback(&CCanvas::OnViewWheel, this);
  view->SetHoverCallback(&CCanvas::OnViewGesture, this);
}

gCStatus CCanvas::OnViewRightDown(void* context, CWidget* widget, CWidget*& handledBy, IPoint) {
  auto* canvas = static_cast<CCanvas*>(context);
  // A stroke holds the pointer (the pen handler clears pointer idle).
  if (PlaybackIgnores() || canvas->pointerIdle_ == 0) return kStatusOk;
  return canvas->RightButtonDrag(widget, handledBy);
}

// A right press can end in four ways, tried in this order: it closes an open polygon or lasso
// outline, selects the sticker under it, drags the view, or, when it never moved past the
// threshold, opens the menu on release.
gCStatus CCanvas::RightButtonDrag(CWidget* widget, CWidget*& handledBy) {
  CanvasInterfaceHost* ui = GetCanvasInterfaceHost();
  if (currentTool_ != nullptr && currentTool_->GetToolId() == kToolSelection) {
    const uint32_t mode = currentTool_->GetMode();
    if ((mode == kSelectionPolygonMode || mode == kSelectionLassoMode) && ui->HasOutlinePoints()) {
      ui->CloseOutline();
      return kStatusOk;
    }
  }
  const IPoint start = PointerRoot(this);
  CLayerBase* layer = GetCurrentLayer();
  if (layer != nullptr && layer->GetType() == kLayerSticker) {
    FPoint at{static_cast<float>(start.x), static_cast<float>(start.y)};
    ViewToCanvasPoint(&at);
    CanvasContentHost* content = GetCanvasContentHost();
    const int32_t sticker = content->StickerAt(layer, at);
    if (sticker >= 0) {
      handledBy = widget;
      // A locked layer still claims the press, so a refused sticker does not turn into a view
      // drag.
      if (layer->GetPositionLocked() != 0 || layer->GetLockAll() != 0)
        return static_cast<uint32_t>(ForwardToUI(kMsgLayerLocked, 0, 0));
      content->SelectSticker(layer, sticker);
      // The sticker manager reads the record, never b as a number.
      StickerMenuRequest request;
      request.layer = IndexOfLayer(layer);
      request.sticker = sticker;
      (void)ForwardToEngine(kMsgSelectSticker, static_cast<uint64_t>(request.layer),
                            reinterpret_cast<uint64_t>(&request));  // a notice
      return kStatusOk;
    }
  }

  CAppBase* app = GetApp();
  BackdropViewValues& backdrop = MainBackdropViewValues();
  // Read once, because the counter raised here must be lowered by the same call even though the
  // buttons change meanwhile. It is true when the secondary button is not down, as in a drag with
  // Space and the primary button.
  const bool heldKey = app != nullptr && app->IsSecondaryButtonDown() == 0;
  if (heldKey) ++backdrop.heldKeyViewDrags;
  viewDragging_ = 1;
  ui->UpdateCursorForDrag(widget);
  handledBy = widget;
  DragCapture capture;
  AppStateRecord saved;
  // Paired with ResumeAppState after the loop, so no return may be added in between.
  SuspendAppState(saved);
  OverlaysAside aside;
  bool dragging = false;
  IPoint last = start;
  // Without an app this is false at once, so the loop body, which uses app untested, never runs.
  const auto dragButtonDown = [app] {
    if (app == nullptr) return false;
    if (app->IsSecondaryButtonDown() != 0) return true;
    return app->IsPrimaryButtonDown() != 0 && app->IsKeyDown(plat::vk::Space) != 0;
  };
  while (dragButtonDown()) {
    const IPoint p = PointerRoot(this);
    // A move of 8 pixels on either axis is still a click and 9 starts the drag. Until then `last`
    // stays at the start, so the first step makes up the whole distance and the view catches up
    // with the pointer.
    if (!dragging &&
        (std::abs(p.x - start.x) > kDragThreshold || std::abs(p.y - start.y) > kDragThreshold)) {
      dragging = true;
      (void)ForwardToEngine(kMsgViewChange, 0, 0);  // a notice
      aside.Hide();
    }
    if (dragging && !SamePoint(p, last)) {
      // The keys are read at each step and the change is measured from the last point, so the user
      // can switch between turning, zooming and scrolling within one drag. Alt wins over Control
      // and Shift.
      if (app->IsAltDown() != 0) {
        const IPoint centre = ViewTurningCentre(this);
        const double turned = ShortTurn(TurnsAbout(centre, p) - TurnsAbout(centre, last));
        SetRotation(rotation_ + static_cast<float>(turned));
        float rotation = rotation_;
        (void)ForwardToEngine(kMsgSetRotation, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&rotation));  // the engine's own echo
      } else if (app->IsControlDown() != 0 || app->IsShiftDown() != 0) {
        float zoom = DraggedZoom(zoom_, p.x - last.x);
        (void)ForwardToEngine(kMsgSetZoom, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&zoom));  // view changes do not fail
      } else {
        updater_.ScrollView(PointAdd(RectTopLeft(viewRect_), PointSubtract(p, last)));
      }
      last = p;
    }
    KeepAppAliveBetweenSamples();
  }
  ResumeAppState(saved);
  viewDragging_ = 0;
  if (heldKey && backdrop.heldKeyViewDrags > 0) --backdrop.heldKeyViewDrags;
  if (dragging) {
    aside.Restore();
    updater_.OnViewChanged(1);
    (void)ForwardToEngine(kMsgViewChange, 1, 0);  // a notice
    RecordTransformWhenRecording(this);
    return kStatusOk;
  }
  const IPoint at = PointerRoot(this);
  if (PointerOverView(GetViewWidget(), at)) ui->ShowCanvasMenu(widget, at);
  return kStatusOk;
}

// Moves, rotates or, for any other tool, zooms or scales until the pen is up, acting on the view
// or, through the transform host, on another target. A failed live transform ends the loop, but
// the clean-up after it still runs before the status is returned.
gCStatus CCanvas::RunViewToolDrag(uint32_t toolId) {
  CanvasLayerTransformHost* transforms = GetCanvasLayerTransformHost();
  const int32_t target = transforms->GetMoveTarget();
  const bool onView = target == kMoveTargetView;
  CAppBase* app = GetApp();
  viewDragging_ = 1;
  AppStateRecord saved;
  if (toolId == kToolMove) SuspendAppState(saved);
  (void)ForwardToEngine(kMsgViewChange, 0, 0);  // a notice
  OverlaysAside aside;
  if (toolId == kToolMove && onView) aside.Hide();

  const IPoint start = PointerRoot(this);
  IPoint last = start;
  // Live transforms are worked out from this snapshot and the total drag, not step by step, so
  // errors do not add up and letting go of Shift brings back the free movement at the next sample
  // that moves.
  const LiveTransformStart from = transforms->GetLiveTransform(target);
  const float startRotation = rotation_;
  IPoint centre = ViewTurningCentre(this);
  // An active transform turns about its own pivot, which is carried from canvas to view to root
  // coordinates to match the pointer.
  if (transforms->IsTransformActive()) {
    FPoint pivot = transforms->GetTransformPivot();
    CanvasToView(&pivot);
    centre = ViewToRoot(IPoint{RoundHalfAway(pivot.x), RoundHalfAway(pivot.y)});
  }
  const double startTurns = TurnsAbout(centre, start);
  gCStatus status = kStatusOk;
  while (status == 0 && CanvasPenIsDown()) {
    const IPoint p = PointerRoot(this);
    if (!SamePoint(p, last)) {
      const bool shift = app != nullptr && app->IsShiftDown() != 0;
      // Under Shift a move of 30, -12 becomes 30, 0, and equal sides keep x. dragF is taken before
      // that, so scaling gets the drag unconstrained.
      IPoint drag = PointSubtract(p, start);
      const FPoint dragF{static_cast<float>(drag.x), static_cast<float>(drag.y)};
      if (toolId == kToolMove) {
        // Called before and after the move so that the ring's old place and its new one are both
        // repainted.
        InvalidateHighlightRing();
        if (onView) {
          updater_.ScrollView(PointAdd(RectTopLeft(viewRect_), PointSubtract(p, last)));
        } else {
          // Shift keeps the move on its longer axis.
          if (shift) (std::abs(drag.x) >= std::abs(drag.y) ? drag.y : drag.x) = 0;
          status =
              transforms->LiveMove(this, target, from.offset,
                                   FPoint{static_cast<float>(drag.x), static_cast<float>(drag.y)});
        }
        InvalidateHighlightRing();
      } else if (toolId == kToolRotate) {
        // No ShortTurn is needed: a jump between -0.5 and 0.5 adds a whole turn to the total,
        // which points the same way.
        const double turned = TurnsAbout(centre, p) - startTurns;
        if (onView) {
          SetRotation(startRotation + static_cast<float>(turned));
          float rotation = rotation_;
          (void)ForwardToEngine(kMsgSetRotation, reinterpret_cast<uint64_t>(this),
                                reinterpret_cast<uint64_t>(&rotation));  // the engine's own echo
        } else {
          double angle = static_cast<double>(from.angle) - turned;
          // Snaps the resulting angle, not the change, to 24ths of a turn, or 15 degrees: 0.11
          // gives 2.64, rounded to 3, and so 0.125.
          if (shift) angle = std::round(angle * 24.0) / 24.0;
          status = transforms->LiveRotate(this, target, static_cast<float>(angle));
        }
      } else if (onView) {
        float zoom = DraggedZoom(zoom_, p.x - last.x);
        (void)ForwardToEngine(kMsgSetZoom, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&zoom));  // view changes do not fail
      } else {
        status = transforms->LiveScale(this, target, from.scaleX, from.scaleY, dragF);
      }
      last = p;
    }
    if (status == 0) KeepAppAliveBetweenSamples();
  }
  (void)ForwardToEngine(kMsgViewChange, 1, 0);  // a notice
  updater_.OnViewChanged(1);
  aside.Restore();
  viewDragging_ = 0;
  if (toolId == kToolMove) ResumeAppState(saved);
  RecordTransformWhenRecording(this);
  return status;
}

gCStatus CCanvas::OnViewMiddleDown(void* context, CWidget* widget, CWidget*& handledBy, IPoint) {
  auto* canvas = static_cast<CCanvas*>(context);
  if (PlaybackIgnores()) return kStatusOk;
  handledBy = widget;
  (void)canvas->ForwardToEngine(kMsgFitView, reinterpret_cast<uint64_t>(canvas),
                                0);  // a fit does not fail
  RecordTransformWhenRecording(canvas);
  return kStatusOk;
}

// Scrolls only when wheel scrolling is on and Control was up; in the other cases the wheel zooms.
gCStatus CCanvas::OnViewWheel(void* context, CWidget* widget, CWidget*& handledBy, IPoint point,
                              IPoint wheel) {
  auto* canvas = static_cast<CCanvas*>(context);
  if (PlaybackIgnores()) return kStatusOk;
  const auto sender = reinterpret_cast<uint64_t>(canvas);
  (void)canvas->ForwardToEngine(kMsgViewAboutToChange, sender, 0);  // a notice
  canvas->updater_.OnViewChanged(0);
  const uint32_t scrolling = GetCanvasMessageValues().wheelScrolling;
  CAppBase* app = GetApp();
  // Ctrl as held with the turn of the wheel, not as pressed or let go since.
  const bool control = app != nullptr && app->IsControlDownAtMessage() != 0;
  handledBy = widget;
  if (!control && scrolling != 0) {
    canvas->viewRect_ = RectOffset(canvas->viewRect_, IPoint{-3 * wheel.x, -3 * wheel.y});
    canvas->KeepCanvasInView();
    canvas->RefreshLiveView(0);  // a live transform shows the view itself
    canvas->updater_.OnViewChanged(1);
  } else {
    // A positive wheel.y zooms out: 120 takes zoom 1 to 0.88, and -120 takes it to 1.12.
    float zoom = ClampNavZoom(canvas->zoom_ - 0.001f * canvas->zoom_ * static_cast<float>(wheel.y));
    if (zoom != canvas->zoom_) {
      (void)canvas->ForwardToEngine(kMsgViewChange, 0, 0);  // a notice
      (void)canvas->ForwardToEngine(kMsgSetZoom, sender,
                                    reinterpret_cast<uint64_t>(&zoom));  // does not fail
      (void)canvas->ForwardToEngine(kMsgViewChange, 1, 0);               // a notice
      CWidget* ignored = nullptr;
      // The tool's hover follows the canvas that moved under the pointer.
      const gCStatus hover = OnViewMouseMove(canvas, widget, ignored, point);
      if (hover != 0) return hover;
    }
  }
  RecordTransformWhenRecording(canvas);
  return kStatusOk;
}

// Phase 0 begins a gesture, 2 ends it and others are steps between. Scale and rotation are applied
// to the values saved at the begin event, not to the present ones: a start zoom of 2 and a scale
// of 1.5 give 3.
gCStatus CCanvas::OnViewGesture(void* context, CWidget* widget, CWidget*& handledBy, IPoint,
                                const GestureRecord* extra, uint32_t phase) {
  auto* canvas = static_cast<CCanvas*>(context);
  if (extra == nullptr || PlaybackIgnores()) return kStatusOk;
  // A record the device could not measure moves nothing.
  if (!std::isfinite(extra->scale) || !std::isfinite(extra->rotation) ||
      !std::isfinite(extra->dx) || !std::isfinite(extra->dy))
    return kStatusOk;
  GestureState& g = canvas->gesture_;
  handledBy = widget;
  if (phase == 0) {
    g.active = 1;
    g.startZoom = canvas->zoom_;
    g.startRotation = canvas->rotation_;
    g.translation = FPoint{extra->dx, extra->dy};
    canvas->viewDragging_ = 1;
    GetCanvasInterfaceHost()->UpdateCursorForDrag(widget);
    (void)canvas->ForwardToEngine(kMsgViewChange, 0, 0);  // a notice
    OverlaysAside aside;
    aside.Hide();
    // Kept on the canvas because `aside` ends with this call, while the overlays come back only at
    // phase 2.
    g.overlayShown = aside.overlayShown;
    g.guidesShown = aside.guidesShown;
    return kStatusOk;
  }
  if (g.active == 0) return kStatusOk;  // no begin seen: nothing to move from
  const float zoom = ClampNavZoom(g.startZoom * extra->scale);
  const float rotation = g.startRotation - extra->rotation;
  // `translation` holds the movement already applied: from 0, a dx of 10.4 moves 10 and leaves 10;
  // a next dx of 20.8 differs by 10.8, moves 11 and leaves 21.
  const IPoint moved{RoundHalfAway(extra->dx - g.translation.x),
                     RoundHalfAway(extra->dy - g.translation.y)};
  // What was rounded away is carried to the next event.
  g.translation.x += static_cast<float>(moved.x);
  g.translation.y += static_cast<float>(moved.y);
  if (zoom != canvas->zoom_) canvas->SetZoom(zoom);
  if (rotation != canvas->rotation_) canvas->SetRotation(rotation);
  // Shifted after zoom and rotation are set, so KeepCanvasInView works on the final view.
  canvas->viewRect_ = RectOffset(canvas->viewRect_, moved);
  canvas->KeepCanvasInView();
  canvas->RefreshLiveView(0);  // a live transform shows the view itself
  canvas->updater_.OnViewChanged(1);
  // The end event's own movement has been applied above; only the closing steps are left.
  if (phase != 2) return kStatusOk;

  g.active = 0;
  float finalZoom = canvas->zoom_;
  float finalRotation = canvas->rotation_;
  const auto sender = reinterpret_cast<uint64_t>(canvas);
  (void)canvas->ForwardToUI(kMsgSetZoom, sender, reinterpret_cast<uint64_t>(&finalZoom));
  (void)canvas->ForwardToUI(kMsgSetRotation, sender, reinterpret_cast<uint64_t>(&finalRotation));
  OverlaysAside aside{g.overlayShown, g.guidesShown};
  aside.Restore();
  (void)canvas->ForwardToEngine(kMsgViewChange, 1, 0);  // a notice
  canvas->viewDragging_ = 0;
  RecordTransformWhenRecording(canvas);
  return kStatusOk;
}
