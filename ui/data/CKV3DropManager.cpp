#include "ui/data/CKV3DropManager.h"

#include <new>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCFPath.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

namespace {

template <class T>
uint64_t DropManagerPtr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

IPoint PointerPosition() {
  IPoint point{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(point);
  return point;
}

}  // namespace

CWidget* FindDropTarget(IPoint screenPoint) {
  CWindowBase* main = GetMainWindow();
  for (int32_t i = 0; i < WindowCount(); ++i) {
    CWindowBase* window = WindowAt(i);
    if (window == nullptr || window == main || window->IsUnderCursor() == 0) continue;
    auto* root = dynamic_cast<CWidget*>(window->GetRootWidget());
    if (root == nullptr) continue;
    // A window's root takes screen points: it knows where its window lies.
    IPoint local = screenPoint;
    root->WindowToLocal(local);
    if (CWidget* found = root->FindWidgetAt(local)) return found;
  }
  if (main == nullptr) return nullptr;
  auto* backdrop = dynamic_cast<CBackdrop*>(main->GetRootWidget());
  return backdrop != nullptr ? backdrop->GetWidgetUnderPointer() : nullptr;
}

CKV3DropManager::CKV3DropManager() = default;

CKV3DropManager::~CKV3DropManager() { (void)listeners_.Free(); }

bool CKV3DropManager::IsListening(const gCCmdTarget* listener) const {
  for (const gCCmdTarget* entry : listeners_)
    if (entry == listener) return true;
  return false;
}

gCStatus CKV3DropManager::AddListener(gCCmdTarget* listener) {
  if (listener == nullptr) return kStatusBadParameter;
  if (IsListening(listener)) return kStatusOk;
  return listeners_.Add(listener);
}

gCStatus CKV3DropManager::RemoveListener(gCCmdTarget* listener) {
  if (listener == nullptr) return kStatusBadParameter;
  for (int32_t i = listeners_.Count() - 1; i >= 0; --i)
    if (listeners_[i] == listener) listeners_.RemoveAt(i);
  return kStatusOk;
}

gCStatus CKV3DropManager::HandleDroppedFiles(gCArray<gCString>* names) {
  if (names == nullptr) return kStatusBadParameter;
  gCArray<gCFRef*> paths;
  for (const gCString& name : *names) {
    auto* path = new gCFRef();
    if (path != nullptr && !name.IsEmpty() && path->SetPath(name) == kStatusOk && path->IsSet() &&
        paths.Add(path) == kStatusOk)
      continue;
    delete path;  // not a path: left out
  }

  CKV3DropManagerEvent event;
  event.paths = &paths;
  event.point = PointerPosition();
  CWindowBase* main = GetMainWindow();
  if (main != nullptr && main->GetRootWidget() != nullptr) {
    // Windows and widgets brought up to date first; the tick may delete panes and listeners.
    if (CAppBase* app = GetApp()) (void)app->TickOnce();  // a tick's failure is its own
    // A tick without idle work (none enabled yet, or held off by a modal loop) leaves the
    // widgets under the pointer as they were: the drop looks again where the pointer is now.
    for (int32_t i = 0; i < WindowCount(); ++i) (void)WindowAt(i)->UpdatePointerTarget();
    event.target = FindDropTarget(PointerPosition());
  }

  // Listeners may leave, delete others or register new ones while they handle the drop: a copy
  // is walked and only those still registered are asked.
  gCArray<gCCmdTarget*> offered;
  if (offered.Copy(listeners_) != kStatusOk)
    (void)offered.RemoveAll();  // no memory: nobody is asked
  for (gCCmdTarget* listener : offered) {
    if (!IsListening(listener)) continue;
    (void)listener->HandleMessage(kMsgFilesDropped, DropManagerPtr(this), DropManagerPtr(&event),
                                  1);
    if (event.handled != 0) break;
  }
  (void)offered.Free();
  if (event.handled == 0) (void)GetUiHost()->OpenDroppedFiles(paths);  // reports its failures

  for (gCFRef* path : paths) delete path;
  (void)paths.Free();
  return kStatusOk;
}
