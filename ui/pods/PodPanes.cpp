#include "ui/pods/PodPanes.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/pods/CKV3PodMenuBar.h"
#include "ui/pods/PodIds.h"

namespace {
CKV3UIBaseObject* MakeMenuBar(PaneId) { return new CKV3PodMenuBar(); }
}  // namespace

void RegisterPodPanes() {
  (void)RegisterPaneMaker(static_cast<PaneId>(pod_id::kMenuBarPane), MakeMenuBar);  // one row
}
