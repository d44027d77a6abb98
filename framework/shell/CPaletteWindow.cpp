/*
 * Runs undecorated windows whose images have per-pixel alpha and lets the pointer land on visible
 * pixels alone. Presenting an image records its visible runs; the input shape then switches
 * between those runs and an empty list as pop-ups open or click-through changes, without a new
 * scan. Touches arrive through a sink that turns a manipulation processor's running totals into
 * gesture records. Keys go to the root first, then to the main window. Drags move whichever
 * palette holds a widget, in a loop or event by event, and a non-zero answer from the user
 * interface stops the step at hand.
 */
#include "framework/shell/CPaletteWindow.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/core/ErrorReporter.h"
#include "framework/core/MonitorQueries.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/PenState.h"
#include "platform/Backend.h"

namespace {

constexpr float kTwoPi = 6.2831853f;
// The processor's minimum spread for scale and rotation: 70 pixels, in hundredths.
constexpr float kMinScaleRotateRadius = 7000.0f;

CBackdropSurface* OwnBackdrop(gCCmdTarget* widget) {
  return dynamic_cast<CBackdropSurface*>(widget);
}
bool NothingTaken(CBackdropSurface*) { return false; }

// Both hooks are shared by all palette windows and are never null, so callers use them without a
// check.
WidgetBackdropFn gBackdropOf = OwnBackdrop;
KeyTakenFn gKeyTaken = NothingTaken;

int64_t ForwardDrag(uint32_t id, CWindowBase* window, IRect& rect) {
  // A bare target that serves only to send the message on. The window and rectangle travel as
  // addresses, so what the receiver writes into the rectangle is seen by the caller.
  static gCCmdTarget route;
  return route.ForwardToUI(id, reinterpret_cast<uintptr_t>(window),
                           reinterpret_cast<uintptr_t>(&rect));
}

// The interface's 64-bit answer as a status: a refusal whose low half is zero must not read as
// success.
gCStatus DragStatus(int64_t answer) {
  // A plain cut to 32 bits would turn an answer of 0x100000000 into 0; here it becomes
  // kStatusFailure, while 0x100000005 gives status 5.
  const auto low = static_cast<uint32_t>(static_cast<uint64_t>(answer));
  return low != 0 || answer == 0 ? gCStatus(low) : kStatusFailure;
}

IRect Shifted(const IRect& r, int32_t dx, int32_t dy) {
  return IRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The palette window holding a widget, through its backdrop; null when there is none.
CPaletteWindow* PaletteOf(gCCmdTarget* widget, CBackdropSurface*& backdrop) {
  // The backdrop is filled in even when its window is not a palette, so callers test the returned
  // window, which is non-null only if the backdrop is too.
  backdrop = widget != nullptr ? gBackdropOf(widget) : nullptr;
  return backdrop != nullptr ? dynamic_cast<CPaletteWindow*>(backdrop->GetWindowLink()) : nullptr;
}

// One drag driven by separate events at a time.
struct StepDrag {
  // start and startRect stay fixed for the whole drag and last follows the pointer. Each position
  // is computed from the fixed pair, so a refused move adds no error to later ones.
  IPoint start, last;
  IRect startRect;
};
StepDrag gStepDrag;

}  // namespace

void SetWidgetBackdropFn(WidgetBackdropFn fn) { gBackdropOf = fn != nullptr ? fn : OwnBackdrop; }
void SetKeyTakenFn(KeyTakenFn fn) { gKeyTaken = fn != nullptr ? fn : NothingTaken; }
// Null stands for the default in both directions, so a value read here can be handed back to the
// setter to restore the same state.
WidgetBackdropFn GetWidgetBackdropFn() {
  return gBackdropOf != OwnBackdrop ? gBackdropOf : nullptr;
}
KeyTakenFn GetKeyTakenFn() { return gKeyTaken != NothingTaken ? gKeyTaken : nullptr; }

// ---- the sink ----

bool CManipulationEventSink::Connect(CManipulationProcessor* processor) {
  if (processor == nullptr || connection_ != nullptr) return false;
  // The radius is set before the sink is attached, so no event can reach the sink under another
  // spread.
  processor->SetMinimumScaleRotateRadius(kMinScaleRotateRadius);
  processor->SetSink(this);
  connection_ = processor;
  cookie_ = 1;
  return true;
}

bool CManipulationEventSink::Disconnect() {
  if (connection_ == nullptr) return false;
  connection_->SetSink(nullptr);
  connection_ = nullptr;
  cookie_ = 0;
  return true;
}

// The destructor is private, so this is the way a sink ends. A new sink already counts one
// reference, its creator's.
void CManipulationEventSink::Release() {
  if (--references_ == 0) delete this;
}

// The processor reports hundredths of a pixel on the screen; the window wants whole client pixels.
// With x = 12345 and the client origin at 100, 123.45 rounds to 123 and the anchor is 23.
void CManipulationEventSink::SetAnchor(float x, float y) {
  IPoint origin;
  if (window_ != nullptr) window_->ClientToScreen(origin);
  anchor_ = IPoint{RoundHalfAway(x / 100.0f) - origin.x, RoundHalfAway(y / 100.0f) - origin.y};
  anchorSet_ = 1;
}

void CManipulationEventSink::Deliver(const ManipulationValues& cumulative, uint32_t phase) {
  if (window_ == nullptr) return;
  GestureRecord record;
  record.scale = cumulative.scale;
  // Radians become a fraction of a turn in the opposite sense. fmod keeps the sign, so negative
  // results are lifted by one turn: a rotation of +pi/2 gives -0.25 and is sent as 0.75, while
  // -pi/2 gives 0.25.
  float turns = std::fmod(cumulative.rotation / -kTwoPi, 1.0f);
  if (turns < 0.0f) turns += 1.0f;
  record.rotation = turns;
  record.dx = cumulative.translationX / 100.0f;
  record.dy = cumulative.translationY / 100.0f;
  window_->OnGesture(anchor_, record, phase);
}

// With a single finger nothing is sent yet; the first delta that sees two fingers begins the
// gesture instead.
void CManipulationEventSink::ManipulationStarted(float x, float y) {
  anchorSet_ = 0;
  if (touchCount_ > 1) {
    gestureUnderWay_ = 1;
    SetAnchor(x, y);
    Deliver(ManipulationValues{}, 0);
  }
}

void CManipulationEventSink::ManipulationDelta(float x, float y, const ManipulationValues&,
                                               const ManipulationValues& cumulative) {
  // Falling below two fingers ends a gesture that had begun. Completion clears the anchor, so
  // further one-finger deltas pass without a second end.
  if (touchCount_ < 2) {
    if (anchorSet_ != 0) ManipulationCompleted(x, y, cumulative);
    return;
  }
  if (anchorSet_ == 0) SetAnchor(x, y);
  // The phase is 0 for the first delivery and 1 after it. Once ClearGestureUnderWay has been
  // called, the next delta is sent as a new beginning with the old anchor.
  Deliver(cumulative, gestureUnderWay_ != 0 ? 1 : 0);
  gestureUnderWay_ = 1;
}

void CManipulationEventSink::ManipulationCompleted(float, float,
                                                   const ManipulationValues& cumulative) {
  // An anchor exists only after a beginning was delivered, so an end is never sent alone. The
  // zeroed touch count keeps later deltas quiet until SetTouchCount reports two fingers again.
  if (anchorSet_ != 0) Deliver(cumulative, 2);
  gestureUnderWay_ = anchorSet_ = 0;
  touchCount_ = 0;
}

// ---- the window ----

uint32_t CPaletteWindow::CreatePaletteWindow(IRect& rect, uint32_t raiseOnActivation) {
  CAppBase* app = GetApp();
  if (app != nullptr) app->DisableIdleWork();
  auto* owner = dynamic_cast<CWinWindow*>(GetMainWindow());
  raiseOnActivation_ = raiseOnActivation;
  // A popup has no frame: the client rectangle is the outer one.
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  plat::WindowDesc desc;
  desc.outer = plat::Rect{rect.left, rect.top, width, height};
  desc.decorated = false;
  desc.resizable = false;
  desc.owner = owner != nullptr ? owner->GetHandle() : 0;
  desc.toolWindow = true;
  desc.layered = true;
  desc.acceptsTouch = PenValues().touch != 0;
  // An empty or inverted rectangle creates no window and takes the same failure path as a missing
  // backend.
  handle_ = plat::ActiveBackend() != nullptr && width > 0 && height > 0
                ? plat::ActiveBackend()->CreateWindow(desc)
                : 0;
  // The object must come from new, and after an answer of 0 the caller must not touch it again.
  if (handle_ == 0) {
    delete this;
    return 0;
  }
  layered_ = 1;
  AttachSystemWindow(-1);
  if (PenValues().touch != 0) SetUpTouch();
  CBackdropSurface* root = NewBackdrop();
  if (root == nullptr) {
    DiscardSystemWindow();
    delete this;
    return 0;
  }
  SetRootWidget(root, 1);
  root->SetFrameFlag(0);
  root->SetLayeredFlag(1);
  SetSize(width, height);
  width_ = width;
  height_ = height;
  // As the main window's root is told, or it never draws past this first presentation.
  root->SetInWindow();
  PresentLayered();
  open_ = 1;
  if (app != nullptr) app->EnableIdleWork();
  return 1;
}

// Tests the alpha byte of the image that is presented. Points outside it, or a window without an
// image, count as transparent.
bool CPaletteWindow::IsOpaqueAt(IPoint p) const {
  plat::PixelView image;
  if (root_ == nullptr || !root_->GetWindowImage(image)) return false;
  if (p.x < 0 || p.y < 0 || p.x >= image.width || p.y >= image.height) return false;
  return (image.pixels[static_cast<size_t>(p.y) * image.stride + p.x] >> 24) != 0;
}

void CPaletteWindow::PresentLayered() {
  plat::PixelView image;
  if (plat::ActiveBackend() == nullptr || handle_ == 0 || root_ == nullptr ||
      !root_->GetWindowImage(image))
    return;
  // The backend has to know whether the colours already contain their alpha, or it would be
  // applied twice or not at all.
  if (root_->IsImagePremultiplied() != 0) {
    plat::ActiveBackend()->PresentLayeredPremultiplied(handle_, image, opacity_);
  } else {
    plat::ActiveBackend()->PresentLayered(handle_, image, opacity_);
  }
  // The input shape: runs of visible pixels, a run repeated on the rows below growing taller.
  std::vector<plat::Rect>& shape = shape_;
  shape.clear();
  // Indices rather than pointers, because push_back may move the rectangles.
  std::vector<size_t> open;  // indices of the previous row's rectangles
  for (int y = 0; y < image.height; ++y) {
    const uint32_t* row = image.pixels + static_cast<size_t>(y) * image.stride;
    std::vector<size_t> now;
    for (int x = 0; x < image.width;) {
      if ((row[x] >> 24) == 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < image.width && (row[x] >> 24) != 0) ++x;
      bool grown = false;
      for (size_t i : open) {
        plat::Rect& r = shape[i];
        // Only a run with the same start and width extends the one above. Runs at x 4 of widths
        // 10, 10 and 12 on rows 0 to 2 give two rectangles: 10 wide and 2 high, then 12 wide and 1
        // high.
        if (r.x == start && r.width == x - start) {
          ++r.height;
          now.push_back(i);
          grown = true;
          break;
        }
      }
      if (!grown) {
        shape.push_back(plat::Rect{start, y, x - start, 1});
        now.push_back(shape.size() - 1);
      }
    }
    // Only runs seen on this row stay open, so a rectangle cannot grow across a gap of transparent
    // rows.
    open.swap(now);
  }
  ApplyInputShape();
}

void CPaletteWindow::ApplyInputShape() {
  // An empty list means that no pixel takes the pointer. shape_ is left intact, so the visible
  // shape can return without another presentation.
  static const std::vector<plat::Rect> kNowhere;
  if (plat::ActiveBackend() != nullptr && handle_ != 0)
    plat::ActiveBackend()->SetInputShape(handle_,
                                         passThrough_ || clickThrough_ ? &kNowhere : &shape_);
}

void CPaletteWindow::SetClickThrough(uint32_t on) {
  // Kept apart from passThrough_, so a pop-up closing elsewhere does not make a click-through
  // window take presses again.
  clickThrough_ = on != 0 ? 1 : 0;
  ApplyInputShape();
}

bool CPaletteWindow::OtherWindowsPopupOpen() {
  return IsApplicationActive() != 0 && IsVisible() != 0 && TopPopup() != nullptr &&
         !TopPopupIsOurs();
}

void CPaletteWindow::OnTick() {
  CWinWindow::OnTick();
  // Pop-ups open and close without telling the windows: the tick keeps the shape in step.
  const uint32_t through = OtherWindowsPopupOpen() ? 1 : 0;
  // The backend is called only when the state changes, not on each tick.
  if (through == passThrough_) return;
  passThrough_ = through;
  ApplyInputShape();
}

gCStatus CPaletteWindow::Show(uint32_t flag) {
  const gCStatus r = CWinWindow::Show(flag);
  if (r == 0 && flag != 0 && handle_ != 0) BringToTop();
  return r;
}

void CPaletteWindow::ForwardKey(uint32_t key, bool down) {
  if (root_ != nullptr) {
    const gCStatus status = down ? root_->HandleKeyDown(key) : root_->HandleKeyUp(key);
    // An error is reported but does not end the handling; whether the key goes on depends on the
    // hook alone, asked right after the root handled this key.
    if (status != 0) ReportErrorCode(status);
    if (gKeyTaken(root_)) return;
  }
  CWindowBase* main = GetMainWindow();
  // Forwarding to itself would recurse without end.
  if (main == nullptr || main == this) return;
  if (down) {
    main->OnKey(key);
  } else {
    main->OnKeyUp(key);
  }
}

void CPaletteWindow::OnKey(uint32_t key) { ForwardKey(key, true); }
void CPaletteWindow::OnKeyUp(uint32_t key) { ForwardKey(key, false); }

bool CPaletteWindow::TopPopupIsOurs() const {
  gCCmdTarget* top = TopPopup();
  return top != nullptr && root_ != nullptr && gBackdropOf(top) == root_;
}

void CPaletteWindow::ReturnIntoWorkArea() {
  IRect w;
  GetMonitorWorkArea(w, GetHandle());
  IRect r;
  GetClientRect(r);
  if (r.left >= w.left && r.top >= w.top && r.right <= w.right && r.bottom <= w.bottom) return;
  int32_t top = r.top, left = r.left;
  // The far edges are corrected first and the near ones last, so a window larger than the work
  // area keeps its top left corner visible. In an area from 0 to 1920, a window from 1800 to 2000
  // moves to 1720; one from 0 to 2200 goes to -280 and is then held at 0.
  if (r.bottom > w.bottom) top -= r.bottom - w.bottom;
  top = std::max(top, w.top);
  if (r.right > w.right) left -= r.right - w.right;
  left = std::max(left, w.left);
  (void)SetPosition(left, top, 1);  // a palette that cannot move stays where it was
}

int64_t CPaletteWindow::WindowProc(const plat::Message& m) {
  switch (m.id) {
    case plat::msg::ActivateApp:
      // A window disabled while a dialog is up stays where it is.
      if (m.w != 0 && raiseOnActivation_ != 0 && IsVisible() != 0 && root_ != nullptr &&
          TopPopupIsOurs() && plat::ActiveBackend() != nullptr &&
          plat::ActiveBackend()->IsWindowEnabled(handle_)) {
        BringToTop();
      }
      break;
    case palettemsg::WindowPosChanging:
      // The cast gives null for a missing or different payload, and the message then passes on
      // unchanged.
      if (auto* pos = dynamic_cast<WindowPosFlags*>(m.payload.get());
          pos != nullptr && IsApplicationActive() != 0 && IsVisible() != 0 && TopPopupIsOurs()) {
        pos->flags |= palettemsg::NoZOrder;  // keeps its place while its pop-up is open
      }
      break;
    case palettemsg::NcHitTest: {
      IPoint origin;
      ClientToScreen(origin);
      const IPoint client{plat::PointX(m.l) - origin.x, plat::PointY(m.l) - origin.y};
      // The message carries a screen point, so the client origin is subtracted before the pixel is
      // looked up.
      if (clickThrough_ != 0 || !IsOpaqueAt(client) || OtherWindowsPopupOpen())
        return palettemsg::HitTransparent;
      break;
    }
    case plat::msg::DisplayChange:
      ReturnIntoWorkArea();
      // Goes straight to the default handling; CWinWindow's own handler does not see this message.
      return DefaultWindowProc(m);
    default:
      break;
  }
  return CWinWindow::WindowProc(m);
}

void CPaletteWindow::SetUpTouch() {
  // Gesture objects only where fingers can arrive.
  if (processor_ != nullptr || plat::ActiveBackend() == nullptr ||
      !plat::ActiveBackend()->TouchScreenPresent())
    return;
  processor_ = new (std::nothrow) CManipulationProcessor();
  if (processor_ == nullptr) return;
  processor_->SetSupportedManipulations(
      CManipulationProcessor::kTranslateX | CManipulationProcessor::kTranslateY |
      CManipulationProcessor::kScale | CManipulationProcessor::kRotate);
  sink_ = new (std::nothrow) CManipulationEventSink(this);
  if (sink_ != nullptr && !sink_->Connect(processor_)) {
    sink_->Release();
    sink_ = nullptr;
    delete processor_;
    processor_ = nullptr;
  }
}

// Blocks until the buttons are up. out is set only when the whole drag ran and the final message
// was answered with 0; a refusal leaves the window where the last move put it.
gCStatus CPaletteWindow::TrackDrag(gCCmdTarget* widget, gCCmdTarget*& out) {
  CAppBase* app = GetApp();
  if (app == nullptr) return 0;
  IPoint start;
  app->GetPointerPosition(start);
  CBackdropSurface* backdrop = nullptr;
  CPaletteWindow* window = PaletteOf(widget, backdrop);
  if (window == nullptr) return 0;
  IRect rect;
  window->GetClientRect(rect);
  int64_t r = ForwardDrag(palettemsg::DragBegins, window, rect);
  if (r != 0) return DragStatus(r);
  IPoint last = start;
  while (app->IsAnyButtonDownSettled() != 0) {
    IPoint p;
    app->GetPointerPosition(p);
    if (!(p == last)) {
      // Offsets count from the start, not from the last point: a pointer going from (100, 100) to
      // (130, 90) takes a window at (400, 300) to (430, 290).
      IRect moved = Shifted(rect, p.x - start.x, p.y - start.y);
      (void)window->SetPosition(moved.left, moved.top, 1);
      r = ForwardDrag(palettemsg::DragMoved, window, moved);
      if (r != 0) return DragStatus(r);
      last = p;
    }
    (void)app->TickOnce();  // the program keeps drawing during the drag
  }
  // Read again because a move may have been refused, so the end message carries the real place.
  window->GetClientRect(rect);
  r = ForwardDrag(palettemsg::DragEnds, window, rect);
  if (r == 0) out = widget;
  return DragStatus(r);
}

// Phases 1 and 2 rely on the state phase 0 stored. An unknown phase moves nothing but still sets
// out.
gCStatus CPaletteWindow::DragStep(gCCmdTarget* widget, gCCmdTarget*& out, IPoint point,
                                  uint32_t phase) {
  CBackdropSurface* backdrop = nullptr;
  CPaletteWindow* window = PaletteOf(widget, backdrop);
  if (window == nullptr) return 0;
  int64_t r = 0;
  if (phase == 0) {
    backdrop->LocalToWindow(point);
    gStepDrag.start = gStepDrag.last = point;
    window->GetClientRect(gStepDrag.startRect);
    r = ForwardDrag(palettemsg::DragBegins, window, gStepDrag.startRect);
  } else if (phase == 1) {
    backdrop->LocalToWindow(point);
    // An unmoved pointer sends no message.
    if (!(point == gStepDrag.last)) {
      IRect moved =
          Shifted(gStepDrag.startRect, point.x - gStepDrag.start.x, point.y - gStepDrag.start.y);
      (void)window->SetPosition(moved.left, moved.top,
                                1);  // a palette that cannot move stays where it was
      r = ForwardDrag(palettemsg::DragMoved, window, moved);
      gStepDrag.last = point;
    }
  } else if (phase == 2) {
    IRect rect;
    window->GetClientRect(rect);
    r = ForwardDrag(palettemsg::DragEnds, window, rect);
  }
  if (r != 0) return DragStatus(r);
  out = widget;
  return 0;
}
