#include "framework/shell/CTabletManager.h"

namespace {
TabletManagerFactory gTabletFactory = nullptr;
}

void SetTabletManagerFactory(TabletManagerFactory factory) { gTabletFactory = factory; }
TabletManagerFactory GetTabletManagerFactory() { return gTabletFactory; }
