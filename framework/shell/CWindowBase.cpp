#include "framework/shell/CWindowBase.h"

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CBackdropSurface.h"

namespace {
// Main thread only, like everything that touches windows.
gCArray<CWindowBase*>& WindowList() {
  static gCArray<CWindowBase*> list;
  return list;
}
CWindowBase* gMainWindow = nullptr;
uint32_t gApplicationActive = 0;
}  // namespace

gCStatus RegisterWindow(CWindowBase* window, uint32_t add) {
  gCArray<CWindowBase*>& list = WindowList();
  if (add != 0) return list.Add(window);
  for (int32_t i = list.Count() - 1; i >= 0; --i) {
    if (list[i] == window) list.RemoveAt(i);
  }
  // An empty list gives its storage back, so nothing outlives the last window.
  if (list.Count() == 0) (void)list.RemoveAll();  // always kStatusOk
  return 0;
}

int32_t WindowCount() { return WindowList().Count(); }

CWindowBase* WindowAt(int32_t index) {
  gCArray<CWindowBase*>& list = WindowList();
  return list.Count() > 0 ? list[index] : nullptr;
}

CWindowBase* GetMainWindow() { return GetApp() != nullptr ? gMainWindow : nullptr; }
void SetMainWindow(CWindowBase* window) { gMainWindow = window; }

uint32_t IsApplicationActive() { return gApplicationActive; }
void SetApplicationActive(uint32_t active) { gApplicationActive = active; }

CWindowBase::CWindowBase() {
  (void)RegisterWindow(this, 1);
}  // an unlisted window still works; only broadcasts miss it

CWindowBase::~CWindowBase() {
  (void)RegisterWindow(this, 0);  // only ever removes: always kStatusOk
  Close();
}

void CWindowBase::SetRootWidget(CBackdropSurface* widget, uint32_t keepSize) {
  // The root the window holds already is neither deleted nor resized.
  if (keepSize != 0 && root_ != nullptr && widget != nullptr && widget != root_) {
    const int32_t width = root_->GetWidth();
    const int32_t height = root_->GetHeight();
    delete root_;
    root_ = widget;
    (void)widget->SetSize(width, height, 1);  // the widget reports its own failure
  } else {
    // A root handed back to its owner no longer points here.
    if (root_ != nullptr && root_ != widget && root_->GetWindowLink() == this)
      root_->SetWindowLink(nullptr);
    root_ = widget;
  }
  if (root_ != nullptr) root_->SetWindowLink(this);
}

void CWindowBase::SetState(uint32_t fullMonitor) {
  if (fullMonitor == fullMonitor_) return;
  fullMonitor_ = fullMonitor;
  OnStateChanged(fullMonitor);
  if (fullScreen_ != 0) {
    FPoint keep{-1.0f, -1.0f};
    (void)SetPlacement(kPlaceFullScreen, keep, nullptr,
                       1);  // a window that cannot be placed keeps its place
  }
}

gCStatus CWindowBase::OnIdle() { return root_ != nullptr ? root_->HandleHeartbeat() : kStatusOk; }

gCStatus CWindowBase::UpdatePointerTarget() {
  if (root_ == nullptr) return 0;
  const uint32_t visible = IsVisible();
  if (visible != 0 && (IsApplicationActive() != 0 || IsUnderCursor() != 0)) {
    root_->UpdatePointerWidget();
  } else {
    root_->ClearPointerWidgets();
  }
  return 0;
}

namespace {

// The root's statuses are shown, never passed on.
void Report(gCStatus status) {
  if (status != 0) ReportErrorCode(status);
}

}  // namespace

void CWindowBase::OnKey(uint32_t key) {
  if (root_ != nullptr) Report(root_->HandleKeyDown(key));
}

void CWindowBase::OnKeyUp(uint32_t key) {
  if (root_ != nullptr) Report(root_->HandleKeyUp(key));
}

void CWindowBase::OnTimer(uint32_t timerId) {
  if (root_ != nullptr) Report(root_->HandleTimer(timerId));
}

void CWindowBase::OnLButtonDown(IPoint point) {
  (void)UpdatePointerTarget();  // a press without a target goes to the root
  if (root_ == nullptr) return;
  // The click that activates the program or closes a menu must not reach these widgets.
  CAppBase* app = GetApp();
  if (root_->IsPointerWidgetGuarded() != 0 && app != nullptr &&
      app->GetAppTimer().ElapsedMilliseconds() < 100)
    return;
  Report(root_->HandleLeftButtonDown(point));
}

void CWindowBase::OnLButtonUp(IPoint point) {
  if (root_ != nullptr) Report(root_->HandleLeftButtonUp(point));
}

// The middle and right buttons: a press first finds the widget under the pointer, and both drop
// the pen work a click may have left pending (its answer is the quit flag while quitting:
// nothing to report).
void CWindowBase::ForwardButton(gCStatus (CBackdropSurface::*handler)(IPoint), IPoint point,
                                bool press) {
  if (press) (void)UpdatePointerTarget();
  if (root_ == nullptr) return;
  Report((root_->*handler)(point));
  if (CAppBase* app = GetApp()) (void)app->ProcessPendingPen();  // the pen's own handlers report
}

void CWindowBase::OnMButtonDown(IPoint point) {
  ForwardButton(&CBackdropSurface::HandleMiddleButtonDown, point, true);
}

void CWindowBase::OnMButtonUp(IPoint point) {
  ForwardButton(&CBackdropSurface::HandleMiddleButtonUp, point, false);
}

void CWindowBase::OnRButtonDown(IPoint point) {
  ForwardButton(&CBackdropSurface::HandleRightButtonDown, point, true);
}

void CWindowBase::OnRButtonUp(IPoint point) {
  ForwardButton(&CBackdropSurface::HandleRightButtonUp, point, false);
}

void CWindowBase::OnMouseWheel(IPoint delta, IPoint position, uint32_t& handled) {
  if (root_ == nullptr) return;
  gCCmdTarget* handledBy = nullptr;
  Report(root_->HandleMouseWheel(handledBy, delta, position));
  if (handledBy != nullptr) handled = 1;
}

void CWindowBase::OnMouseMove(IPoint point) {
  if (root_ != nullptr) Report(root_->HandleMouseMove(point));
}

void CWindowBase::OnGesture(IPoint anchor, const GestureRecord& record, uint32_t phase) {
  if (root_ == nullptr) return;
  gCCmdTarget* handledBy = nullptr;
  Report(root_->HandleHover(handledBy, anchor, record, phase));
}

void CWindowBase::SetSize(int32_t width, int32_t height) {
  // Minimised windows report tiny sizes.
  if (root_ == nullptr || width < 8) return;
  if (width == root_->GetWidth() && height == root_->GetHeight()) return;
  const gCStatus status = root_->SetSize(width, height, 1);
  if (status == 0) return;
  gCString detail;
  (void)detail.AssignAnsi(
      "Window SetSize failed. Offscreen buffer error.");  // the code's own text shows without the
                                                          // detail
  ReportError(status, detail);
  if (CAppBase* app = GetApp()) app->Quit();
}

void CWindowBase::Close() {
  open_ = 0;
  if (root_ != nullptr) {
    CBackdropSurface* root = root_;
    root->OnWindowClosing();
    if (GetUICommandTarget() == root) SetUICommandTarget(nullptr);
    root_ = nullptr;
    delete root;
  }
  if (gMainWindow == this) gMainWindow = nullptr;
}
