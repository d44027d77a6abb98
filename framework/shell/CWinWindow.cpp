/*
 * Ties a window object to a system window of the platform backend: it opens the window, places it,
 * hands it its messages and takes both down again. Both creation paths make the system window
 * first, then the root surface, then place the window, since placement works on the handle.
 * Messages are matched to a window by handle and counted as they nest, so a window destroyed by
 * its own handler is deleted only when the outermost dispatch returns. A handle of 0 stands for no
 * system window.
 */
#include "framework/shell/CWinWindow.h"

#include <algorithm>
#include <cmath>

#include "framework/core/MonitorQueries.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CManipulationProcessor.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CSyncEventHandlerRTS.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/PenState.h"
#include "platform/Backend.h"

namespace {

WindowIconLoader gIconLoader = nullptr;
plat::WindowId gLastShownWindow = 0;
uint32_t gShowCount = 0;

// The difference is taken in 64 bits, so edges far apart cannot overflow the subtraction.
int32_t Width(const IRect& r) { return static_cast<int32_t>(int64_t{r.right} - r.left); }
int32_t Height(const IRect& r) { return static_cast<int32_t>(int64_t{r.bottom} - r.top); }

IRect ToIRect(const plat::Rect& r) { return IRect{r.x, r.y, r.x + r.width, r.y + r.height}; }

// Converting a double outside the range of int32_t is undefined in C++, so such values are held at
// the nearest limit first.
int32_t ToInt32(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;  // NaN included
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}
int32_t Truncate(double v) { return ToInt32(std::trunc(v)); }
// Halves away from zero.
int32_t Nearest(double v) { return ToInt32(std::round(v)); }

// The monitor queries take the main window for 0; a window without a system window has none.
plat::WindowId HandleOf(const CWinWindow* window) {
  return window != nullptr ? window->GetHandle() : MainWindowHandle();
}

IRect WorkArea(const CWinWindow* window) {
  IRect r;
  return GetMonitorWorkArea(r, HandleOf(window));
}

IRect WholeMonitor(const CWinWindow* window) {
  IRect r;
  return GetWindowMonitorRect(r, HandleOf(window));
}

IRect MonitorAtPoint(double x, double y, uint32_t whole) {
  IRect r;
  return GetMonitorRectAtPoint(r, IPoint{Nearest(x), Nearest(y)}, whole);
}

// The primary screen, which a new window never outgrows.
IPoint ScreenSize() { return GetMonitorHost().ScreenSize(); }

}  // namespace

void SetWindowIconLoader(WindowIconLoader loader) { gIconLoader = loader; }
WindowIconLoader GetWindowIconLoader() { return gIconLoader; }

// Gives 0 when there is no main window, when it is not a CWinWindow, or when its system window is
// not open.
plat::WindowId MainWindowHandle() {
  auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
  return main != nullptr ? main->GetHandle() : 0;
}

// After OnNcDestroy the gesture objects and the handle are already cleared, so the last two calls
// then find nothing left to do.
CWinWindow::~CWinWindow() {
  DetachStylusHandler(this);
  ReleaseGestureObjects();
  DiscardSystemWindow();
}

// Runs from OnNcDestroy and again from the destructor; clearing both pointers makes the second run
// harmless. The sink is disconnected before this window gives up its reference, as it may outlive
// that reference.
void CWinWindow::ReleaseGestureObjects() {
  if (sink_ != nullptr) {
    sink_->Disconnect();
    sink_->Release();
    sink_ = nullptr;
  }
  delete processor_;
  processor_ = nullptr;
}

uint32_t CWinWindow::AttachStylus() {
  if (GetMainWindow() == nullptr) return 2;
  // Contacts come only from a touch screen; without one a handler would hold a sample that
  // never moves, and pen input is better served by the tablet or the mouse.
  if (plat::ActiveBackend() != nullptr && plat::ActiveBackend()->TouchScreenPresent())
    AttachStylusHandler(this);
  return 0;
}

// Does nothing without an attached handler, or unless the tablet manager reports the Windows pen
// path.
void CWinWindow::OnTick() {
  StylusAttachment* attachment = FindStylusAttachment(this);
  if (attachment == nullptr || attachment->handler == nullptr) return;
  CAppBase* app = GetApp();
  CTabletManager* tablet = app != nullptr ? app->GetTabletManager() : nullptr;
  if (tablet != nullptr && tablet->HasWindowsPenPath()) attachment->handler->DeliverEvent();
}

// Searches the registered windows, so a window that has been unregistered or whose handle was
// cleared is no longer found and messages for it are dropped.
CWinWindow* CWinWindow::FromHandle(plat::WindowId handle) {
  if (handle == 0) return nullptr;
  for (int32_t i = 0; i < WindowCount(); ++i) {
    auto* window = dynamic_cast<CWinWindow*>(WindowAt(i));
    if (window != nullptr && window->handle_ == handle) return window;
  }
  return nullptr;
}

int64_t CWinWindow::DispatchWindowMessage(const plat::Message& message) {
  CWinWindow* window = FromHandle(message.window);
  if (window == nullptr) return 0;
  ++window->dispatchDepth_;
  const int64_t result = window->WindowProc(message);
  // If a handler at depth 2 destroys the window, the inner return leaves the depth at 1 and keeps
  // the object; the outer return reaches 0 and deletes it. The result is already in a local, and
  // no member may be read after this line.
  if (--window->dispatchDepth_ == 0 && window->deleteAfterDispatch_ != 0) delete window;
  return result;
}

uint32_t CWinWindow::CreateSystemWindow(const gCString& title, int32_t width, int32_t height,
                                        uint32_t resizable) {
  if (plat::ActiveBackend() == nullptr) return 0;
  const bool decorated = root_ != nullptr && root_->GetFrameFlag() != 0;
  // No window exists yet, so the insets are asked for with handle 0.
  const plat::Insets in = plat::ActiveBackend()->FrameInsets(0, decorated);
  plat::WindowDesc desc;
  desc.title = title.ToUtf8().CStr();
  // The requested size is the client area and the frame is added around it: 800 by 600 with insets
  // of 8 left, right and bottom and 30 on top opens 816 by 638.
  desc.outer = plat::Rect{0, 0, width + in.left + in.right, height + in.top + in.bottom};
  desc.decorated = decorated;
  desc.resizable = resizable != 0;
  desc.acceptsTouch = PenValues().touch != 0;
  // An empty size is never passed to the backend; it counts as a failed creation.
  handle_ = width > 0 && height > 0 ? plat::ActiveBackend()->CreateWindow(desc) : 0;
  return handle_ != 0 ? 1 : 0;
}

// The handle is cleared before the system window is destroyed, so messages sent during the
// destruction no longer find this object through FromHandle.
void CWinWindow::DiscardSystemWindow() {
  if (handle_ == 0) return;
  const plat::WindowId handle = handle_;
  handle_ = 0;
  if (plat::ActiveBackend() != nullptr) plat::ActiveBackend()->DestroyWindow(handle);
}

// Shared exit of both creation paths: drops a system window that was already made and turns idle
// work on again only if it was on before. The 0 is the callers' own failure result.
uint32_t CWinWindow::FailCreation(uint32_t idleWasEnabled) {
  DiscardSystemWindow();
  CAppBase* app = GetApp();
  if (app != nullptr && idleWasEnabled != 0) app->EnableIdleWork();
  return 0;
}

uint32_t CWinWindow::Create(int32_t width, int32_t height, const gCString& title, int32_t iconId) {
  CAppBase* app = GetApp();
  const uint32_t idleWas = app != nullptr ? app->IsIdleWorkEnabled() : 0;
  if (app != nullptr) app->DisableIdleWork();
  const IPoint screen = ScreenSize();
  width = std::min(width, screen.x);
  height = std::min(height, screen.y);
  // The system window has to exist before the centring below, because SetBounds returns 6 without
  // a handle and the creation would then fail.
  if (CreateSystemWindow(title, width, height, 0) == 0) return FailCreation(idleWas);
  AttachSystemWindow(iconId);
  if (PenValues().touch != 0 || PenValues().windowsPen != 0) AttachStylus();
  if (root_ == nullptr) {
    root_ = NewBackdrop();
    if (root_ != nullptr) root_->SetWindowLink(this);
  }
  if (root_ == nullptr || CentreOnScreen(width, height, 1) != 0) return FailCreation(idleWas);
  // SetBounds may have cut the size to the centring area, so the stored size is passed on and not
  // the requested one.
  SetSize(width_, height_);
  open_ = 1;
  return 1;
}

uint32_t CWinWindow::CreateWithPlacement(uint32_t flags, FPoint& size, const FPoint* position,
                                         const gCString& title, int32_t iconId) {
  CAppBase* app = GetApp();
  const uint32_t idleWas = app != nullptr ? app->IsIdleWorkEnabled() : 0;
  if (app != nullptr) app->DisableIdleWork();
  IRect rect;
  // This first pass serves only to find the opening size. SetPlacement computes the rectangle
  // again further down, when the root exists and its origin and frame flag can take part.
  ComputePlacement(rect, flags, size, position);
  const IPoint screen = ScreenSize();
  const int32_t width = std::min(Width(rect), screen.x);
  const int32_t height = std::min(Height(rect), screen.y);
  if ((flags & kPlaceResizable) != 0) resizable_ = 1;
  if (CreateSystemWindow(title, width, height, resizable_) == 0) return FailCreation(idleWas);
  // Scroll gestures of pointing devices arrive as scroll messages.
  plat::ActiveBackend()->SetScrollMessages(handle_, true);
  AttachSystemWindow(iconId);
  if (PenValues().touch != 0 || PenValues().windowsPen != 0) AttachStylus();
  if (root_ == nullptr) {
    root_ = NewBackdrop();
    if (root_ != nullptr) root_->SetWindowLink(this);
  }
  if (root_ == nullptr) return FailCreation(idleWas);
  (void)SetPlacement(flags, size, position,
                     0);  // a window that cannot be placed stays where it opened
  SetSize(width_, height_);
  open_ = 1;
  return 1;
}

// The area the centring operations use: the main window's monitor, whole when the root asks
// for full screen. Only its size counts; positions count from the screen origin.
static IRect CentringArea(const CBackdropSurface* root) {
  return root != nullptr && root->GetFullScreenFlag() != 0 ? WholeMonitor(nullptr)
                                                           : WorkArea(nullptr);
}

// The point handed to SetBounds is the client area's corner, so it is the client area that is
// centred, before any shift to keep the frame inside.
gCStatus CWinWindow::CentreOnScreen(int32_t width, int32_t height, uint32_t redraw) {
  const IRect a = CentringArea(root_);
  return SetBounds(Width(a) / 2 - width / 2, Height(a) / 2 - height / 2, width, height, redraw);
}

// The fractions are of the centring area and are cut to whole pixels: half of a width of 1921
// gives 960.
gCStatus CWinWindow::CentreOnScreenRelative(float fw, float fh, uint32_t redraw) {
  const IRect a = CentringArea(root_);
  return CentreOnScreen(Truncate(static_cast<double>(Width(a)) * fw),
                        Truncate(static_cast<double>(Height(a)) * fh), redraw);
}

// Moves the window without resizing it and centres by the stored size. The point is the frame's
// corner here, as SetPosition takes it, unlike in CentreOnScreen.
gCStatus CWinWindow::CentreInMonitor(uint32_t redraw) {
  const IRect a = CentringArea(root_);
  return SetPosition((Width(a) - width_) / 2, (Height(a) - height_) / 2, redraw);
}

gCStatus CWinWindow::SetRelativePosition(float fx, float fy, uint32_t redraw) {
  if (fx < 0.0f || fy < 0.0f || (fx > 1.0f && fy > 1.0f)) return 6;
  const IRect a = CentringArea(root_);
  return SetPosition(Truncate(static_cast<double>(Width(a)) * fx),
                     Truncate(static_cast<double>(Height(a)) * fy), redraw);
}

gCStatus CWinWindow::SetPosition(int32_t x, int32_t y, uint32_t redraw) {
  if (plat::ActiveBackend() == nullptr || handle_ == 0) return 6;
  const bool decorated = root_ != nullptr && root_->GetFrameFlag() != 0;
  const plat::Insets in = plat::ActiveBackend()->FrameInsets(handle_, decorated);
  // The frame's corner goes to the point; the size stays, also one asked for that the window
  // manager has yet to give.
  if (!plat::ActiveBackend()->MoveClient(handle_, static_cast<int>(int64_t{x} + in.left),
                                         static_cast<int>(int64_t{y} + in.top), decorated))
    return 6;
  if (redraw != 0) plat::ActiveBackend()->InvalidateWindow(handle_);
  return 0;
}

// Takes the client corner and size, limits the size to the centring area and shifts the window so
// that its frame fits. A size below 1 returns 1 and changes nothing; a missing system window
// returns 6, but the new size is stored by then.
gCStatus CWinWindow::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height,
                               uint32_t redraw) {
  const IRect a = CentringArea(root_);
  const int64_t aw = Width(a), ah = Height(a);
  if (width < 1 || height < 1) return 1;
  width = static_cast<int32_t>(std::min<int64_t>(width, aw));
  height = static_cast<int32_t>(std::min<int64_t>(height, ah));
  width_ = width;
  height_ = height;
  if (plat::ActiveBackend() == nullptr || handle_ == 0) return 6;
  if (width == aw && height == ah) {
    // Covering the area: no caption, at the origin.
    plat::ActiveBackend()->SetClientRect(handle_, plat::Rect{0, 0, width, height}, false);
    if (redraw != 0) plat::ActiveBackend()->InvalidateWindow(handle_);
    return 0;
  }
  const bool decorated = root_ != nullptr && root_->GetFrameFlag() != 0;
  const plat::Insets in = plat::ActiveBackend()->FrameInsets(handle_, decorated);
  // From here on the edges are those of the frame, in 64 bits so that extreme positions cannot
  // overflow.
  int64_t left = int64_t{x} - in.left, top = int64_t{y} - in.top;
  int64_t right = int64_t{x} + width + in.right, bottom = int64_t{y} + height + in.bottom;
  // The far edge moves by the overhang before the near edge is set to 0, which keeps the frame's
  // width.
  if (left < 0) right -= left, left = 0;
  if (top < 0) bottom -= top, top = 0;
  // In an area 1000 wide, x = 950 with width 100 and insets of 8 gives a frame from 942 to 1058.
  // It moves left by 58 to 884, and the client area lands at 892.
  if (right > aw) left -= right - aw, right = aw;
  if (bottom > ah) top -= bottom - ah, bottom = ah;
  const plat::Rect client{static_cast<int>(left + in.left), static_cast<int>(top + in.top), width,
                          height};
  if (!plat::ActiveBackend()->SetClientRect(handle_, client, decorated)) return 6;
  if (redraw != 0) plat::ActiveBackend()->InvalidateWindow(handle_);
  return 0;
}

// Picks a monitor rectangle, then a size within it, then a corner, and leaves the result in `out`.
// It also updates fullScreen_, which SetPlacement reads afterwards, and may change the caller's
// `size`.
void CWinWindow::ComputePlacement(IRect& out, uint32_t flags, FPoint& size,
                                  const FPoint* position) {
  fullScreen_ = flags & kPlaceFullScreen;
  // One centring flag is enough to drop the position for both axes; the axis that is not centred
  // then takes the root's origin.
  if ((flags & (kPlaceCentreX | kPlaceCentreY)) != 0) position = nullptr;
  IRect m;
  if (fullScreen_ == 0) {
    if (position != nullptr) {
      m = MonitorAtPoint(position->x, position->y, 0);
      // An empty rectangle means no usable monitor was found at the point, so the main window's
      // work area stands in.
      if (Width(m) == 0 || Height(m) == 0) m = WorkArea(nullptr);
    } else {
      m = WorkArea(this);
    }
  } else if (position != nullptr) {
    // fullMonitor_ decides whether full screen covers the whole monitor or only its work area.
    m = MonitorAtPoint(position->x, position->y, fullMonitor_);
    if (Width(m) == 0 || Height(m) == 0)
      m = fullMonitor_ != 0 ? WholeMonitor(nullptr) : WorkArea(nullptr);
  } else {
    m = fullMonitor_ != 0 ? WholeMonitor(this) : WorkArea(this);
  }
  const int32_t mw = Width(m), mh = Height(m);

  int32_t width = mw, height = mh;
  if (fullScreen_ == 0) {
    // A value of -1 or less on either axis keeps the stored size on both, cut to the monitor.
    if (size.x <= -1.0f || size.y <= -1.0f) {
      // Without any monitor area there is nothing to fit into; the empty rectangle is handed back
      // and treated as full screen.
      if (mw == 0 && mh == 0) {
        out = m;
        fullScreen_ = 1;
        return;
      }
      width = std::min(width_, mw);
      height = std::min(height_, mh);
    } else if ((flags & kPlaceSizeFraction) == 0) {
      width = std::min(Nearest(size.x), mw);
      height = std::min(Nearest(size.y), mh);
    } else {
      // The clamped fractions are written back to the caller. On a monitor 1920 wide, 0.75 gives
      // 1440, and 1.5 becomes 1 and gives 1920.
      size.x = std::clamp(size.x, 0.0f, 1.0f);
      size.y = std::clamp(size.y, 0.0f, 1.0f);
      width = Nearest(static_cast<double>(mw) * size.x);
      height = Nearest(static_cast<double>(mh) * size.y);
    }
  }
  // Both sides must fill the area for this to become full screen; a window of full width but less
  // height is still placed normally.
  if (width >= mw && height >= mh) {
    out = m;
    fullScreen_ = 1;
    return;
  }

  IPoint origin;
  if (root_ != nullptr) root_->LocalToWindow(origin);
  int32_t left = 0, top = 0;
  if ((flags & kPlaceCentreX) != 0) {
    // The monitor's own offset counts: a width of 800 on a monitor that starts at 1920 and is 1920
    // wide gives 1920 + 960 - 400 = 2480.
    left = m.left + mw / 2 - width / 2;
  } else if (position != nullptr) {
    // A fraction counts from the monitor's left edge, so 0.25 on a monitor from 1920 to 3840 gives
    // 2400; otherwise the value is a screen coordinate and is used as it is.
    left = (flags & kPlacePositionFraction) != 0
               ? m.left + Nearest(static_cast<double>(mw) * position->x)
               : Nearest(position->x);
  } else if (root_ != nullptr) {
    left = origin.x;
  }
  if ((flags & kPlaceCentreY) != 0) {
    top = m.top + mh / 2 - height / 2;
  } else if (position != nullptr) {
    top = (flags & kPlacePositionFraction) != 0
              ? m.top + Nearest(static_cast<double>(mh) * position->y)
              : Nearest(position->y);
  } else if (root_ != nullptr) {
    top = origin.y;
  }
  out = IRect{left, top, WrapAdd(left, width), WrapAdd(top, height)};
}

// Stores the computed size before anything can fail, so a return of 6 still leaves it changed.
// Without a system window a full-screen placement succeeds and only sets the size, while any other
// returns 6.
gCStatus CWinWindow::SetPlacement(uint32_t flags, FPoint& size, const FPoint* position,
                                  uint32_t redraw) {
  IRect rect;
  ComputePlacement(rect, flags, size, position);
  width_ = Width(rect);
  height_ = Height(rect);
  if (plat::ActiveBackend() != nullptr && handle_ != 0) {
    const plat::Rect client{rect.left, rect.top, width_, height_};
    if (fullScreen_ == 0) {
      const bool decorated = root_ != nullptr && root_->GetFrameFlag() != 0;
      if (!plat::ActiveBackend()->SetClientRect(handle_, client, decorated)) return 6;
    } else {
      // Full screen goes without a frame whatever the root's frame flag says, and a refusal by the
      // backend is not reported.
      plat::ActiveBackend()->SetClientRect(handle_, client, false);
    }
    if (redraw != 0) plat::ActiveBackend()->InvalidateWindow(handle_);
  } else if (fullScreen_ == 0) {
    return 6;
  }
  SetSize(width_, height_);
  return 0;
}

plat::WindowId CWinWindow::LastShownWindow() { return gLastShownWindow; }
uint32_t CWinWindow::ShowCount() { return gShowCount; }

// Without a system window this does nothing and still returns 0. Hiding leaves the last shown
// window and the count as they are, and showing a visible window again counts once more.
gCStatus CWinWindow::Show(uint32_t flag) {
  if (plat::ActiveBackend() == nullptr || handle_ == 0) return 0;
  if (flag != 0) {
    plat::ActiveBackend()->ShowWindow(handle_, true);
    plat::ActiveBackend()->FocusWindow(handle_);
    gLastShownWindow = handle_;
    ++gShowCount;
    plat::ActiveBackend()->InvalidateWindow(handle_);
  } else {
    plat::ActiveBackend()->ShowWindow(handle_, false);
  }
  return 0;
}

uint32_t CWinWindow::IsVisible() {
  return plat::ActiveBackend() != nullptr && handle_ != 0 &&
                 plat::ActiveBackend()->IsVisible(handle_)
             ? 1
             : 0;
}

uint32_t CWinWindow::IsUnderCursor() {
  return plat::ActiveBackend() != nullptr && handle_ != 0 &&
                 plat::ActiveBackend()->WindowUnderPointer() == handle_
             ? 1
             : 0;
}

uint32_t CWinWindow::Minimize(uint32_t minimize) {
  return plat::ActiveBackend() != nullptr && handle_ != 0 &&
                 plat::ActiveBackend()->Minimize(handle_, minimize != 0)
             ? 1
             : 0;
}

// Both creation paths call this only after CreateSystemWindow succeeded, so the backend and the
// handle are used without a check.
void CWinWindow::AttachSystemWindow(int32_t iconId) {
  (void)SetIcon(iconId);  // a window without its icon works the same
  plat::ActiveBackend()->AcceptFileDrops(handle_, true);
}

gCStatus CWinWindow::SetIcon(int32_t iconId) {
  if (plat::ActiveBackend() == nullptr || handle_ == 0) return 0;
  gCArray<uint32_t> pixels;
  int32_t width = 0, height = 0;
  // The product is formed in 64 bits and compared with the pixels delivered: a 32 by 32 icon needs
  // at least 1024. An id of -1, no loader, a failed load or too few pixels all clear the icon.
  if (iconId != -1 && gIconLoader != nullptr && gIconLoader(iconId, pixels, width, height) &&
      width > 0 && height > 0 && static_cast<int64_t>(width) * height <= pixels.Count()) {
    const plat::PixelView icon{pixels.Data(), width, height, width};
    plat::ActiveBackend()->SetIcon(handle_, &icon);
  } else {
    plat::ActiveBackend()->SetIcon(handle_, nullptr);
  }
  return 0;
}

gCStatus CWinWindow::SetTitle(const gCString& text) {
  if (plat::ActiveBackend() != nullptr && handle_ != 0)
    plat::ActiveBackend()->SetTitle(handle_, text.ToUtf8().CStr());
  return 0;
}

void CWinWindow::GetTitle(gCString& out) {
  gCString title;
  if (plat::ActiveBackend() != nullptr && handle_ != 0) {
    (void)title.AssignUtf8(
        plat::ActiveBackend()->GetTitle(handle_).c_str());  // the title stays empty
    // Titles are cut to 1023 characters, so a longer one reads back shorter than it was set.
    if (title.GetLength() > 1023) title = title.Left(1023);
  }
  out = title;
}

// The rectangle is in screen coordinates. If the size cannot be read it is empty, at the client
// origin.
void CWinWindow::GetClientRect(IRect& out) {
  IPoint origin;
  ClientToScreen(origin);
  int cw = 0, ch = 0;
  if (plat::ActiveBackend() == nullptr || handle_ == 0 ||
      !plat::ActiveBackend()->GetClientSize(handle_, cw, ch))
    cw = ch = 0;
  out = IRect{origin.x, origin.y, WrapAdd(origin.x, cw), WrapAdd(origin.y, ch)};
}

void CWinWindow::GetWindowRect(IRect& out) const {
  plat::Rect frame;
  if (plat::ActiveBackend() == nullptr || handle_ == 0 ||
      !plat::ActiveBackend()->GetFrameRect(handle_, frame))
    frame = plat::Rect{};
  out = ToIRect(frame);
}

void CWinWindow::BringToTop() {
  if (plat::ActiveBackend() != nullptr && handle_ != 0) plat::ActiveBackend()->RaiseWindow(handle_);
}

gCStatus CWinWindow::SetOpacity(float opacity) {
  // Windows that do not present themselves have no opacity to change.
  if (layered_ == 0) return 0;
  // The opacity is stored first, then the root refreshes its surface; without a root the value is
  // just kept.
  opacity_ = opacity;
  return root_ != nullptr ? root_->UpdateSurface() : kStatusOk;
}

void CWinWindow::Flash() {
  if (plat::ActiveBackend() != nullptr && handle_ != 0) plat::ActiveBackend()->FlashWindow(handle_);
}

void CWinWindow::ClientToScreen(IPoint& point) const {
  int x = 0, y = 0;
  if (plat::ActiveBackend() != nullptr && handle_ != 0 &&
      plat::ActiveBackend()->GetClientOrigin(handle_, x, y)) {
    point = IPoint{x, y};
  } else {
    point = IPoint{};
  }
}

void CWinWindow::Destroy() {
  if (deleteAfterDispatch_ != 0) return;  // already on its way
  if (handle_ == 0) {
    delete this;
    return;
  }
  // The system sends these two while it takes the window down; the second deletes us.
  const plat::WindowId handle = handle_;
  if (plat::ActiveBackend() != nullptr) plat::ActiveBackend()->DestroyWindow(handle);
  WindowProc(plat::Message{handle, plat::msg::Destroy, 0, 0, nullptr});
  WindowProc(plat::Message{handle, plat::msg::NcDestroy, 0, 0, nullptr});
}

// Ends the object's life once its system window is gone. With no dispatch running it is deleted at
// once; otherwise it is unregistered and marked, and DispatchWindowMessage deletes it.
void CWinWindow::OnNcDestroy() {
  ReleaseGestureObjects();
  // With the handle cleared, the destructor does not destroy the system window a second time.
  handle_ = 0;
  if (dispatchDepth_ == 0) {
    delete this;
    return;
  }
  // The handlers still on the stack read the window and its root as they return.
  deleteAfterDispatch_ = 1;
  (void)RegisterWindow(this, 0);  // only ever removes
}

// Sends the close message straight to the window's own procedure, so the handling is finished when
// this returns.
void CWinWindow::RequestClose() {
  if (handle_ != 0) WindowProc(plat::Message{handle_, plat::msg::Close, 0, 0, nullptr});
}

uint32_t CWinWindow::Paint() {
  if (plat::ActiveBackend() == nullptr || handle_ == 0) return 0;
  // The window is validated even when there is no image to present, and the result is 1 in that
  // case too.
  plat::ActiveBackend()->ValidateWindow(handle_);
  plat::PixelView image;
  // A layered root is left out here.
  if (root_ != nullptr && root_->GetLayeredFlag() == 0 && root_->GetWindowImage(image))
    plat::ActiveBackend()->Present(handle_, image, plat::Rect{0, 0, image.width, image.height});
  return 1;
}
