/*
 * Ties three pane ids to functions that build the matching pop-up, so the pane factory can make
 * them by id; each maker ignores the id because it builds a single type.
 */
#include "ui/pods/PodPanes.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/pods/CKV3PodColourPicker.h"
#include "ui/pods/CKV3PodMenuBar.h"
#include "ui/pods/CKV3PodToolPicker.h"
#include "ui/pods/PodIds.h"

namespace {
// The new object goes to the caller as a bare pointer; nothing here keeps or frees it.
CKV3UIBaseObject* MakeMenuBar(PaneId) { return new CKV3PodMenuBar(); }
CKV3UIBaseObject* MakeToolPicker(PaneId) { return new CKV3PodToolPicker(); }
CKV3UIBaseObject* MakeColourPicker(PaneId) { return new CKV3PodColourPicker(); }
}  // namespace

void RegisterPodPanes() {
  (void)RegisterPaneMaker(static_cast<PaneId>(pod_id::kMenuBarPane), MakeMenuBar);  // one row
  (void)RegisterPaneMaker(static_cast<PaneId>(pod_id::kToolPickerPane), MakeToolPicker);
  (void)RegisterPaneMaker(static_cast<PaneId>(pod_id::kColourPickerPane), MakeColourPicker);
}
