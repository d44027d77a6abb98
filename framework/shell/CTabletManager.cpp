#include "framework/shell/CTabletManager.h"

#include "framework/shell/CAppBase.h"
#include "platform/Backend.h"

namespace {
TabletManagerFactory gTabletFactory = nullptr;
}

void SetTabletManagerFactory(TabletManagerFactory factory) { gTabletFactory = factory; }
TabletManagerFactory GetTabletManagerFactory() { return gTabletFactory; }

uint32_t CTabletManager::IsPenDown() {
  CAppBase* app = GetApp();
  return app != nullptr ? app->IsPrimaryButtonDown() : 0;
}

void CTabletManager::GetPenPosition(IPoint& out) {
  int x = 0, y = 0;
  plat::Backend* backend = plat::ActiveBackend();
  if (backend == nullptr || !backend->GetPointerPosition(x, y)) x = y = 0;
  out = IPoint{x, y};
}
