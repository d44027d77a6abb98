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
  if (list.Count() == 0) list.RemoveAll();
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

CWindowBase::CWindowBase() { RegisterWindow(this, 1); }

CWindowBase::~CWindowBase() {
  RegisterWindow(this, 0);
  Close();
}

void CWindowBase::SetRootWidget(CBackdropSurface* widget, uint32_t keepSize) {
  if (keepSize != 0 && root_ != nullptr && widget != nullptr) {
    const int32_t width = root_->GetWidth();
    const int32_t height = root_->GetHeight();
    delete root_;
    root_ = widget;
    widget->SetSize(width, height, 1);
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
    SetPlacement(kPlaceFullScreen, keep, nullptr, 1);
  }
}

gCStatus CWindowBase::OnIdle() { return root_ != nullptr ? root_->HandleHeartbeat() : 0; }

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

void CWindowBase::SetSize(int32_t width, int32_t height) {
  // Minimised windows report tiny sizes.
  if (root_ == nullptr || width < 8) return;
  if (width == root_->GetWidth() && height == root_->GetHeight()) return;
  const gCStatus status = root_->SetSize(width, height, 1);
  if (status == 0) return;
  gCString detail;
  detail.AssignAnsi("Window SetSize failed. Offscreen buffer error.");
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
