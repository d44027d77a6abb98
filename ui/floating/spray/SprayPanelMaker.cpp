#include "ui/floating/spray/SprayPanelMaker.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/floating/spray/CKV3SprayVariantPanel.h"

namespace {
CKV3UIBaseObject* MakeSprayVariantPanel(PaneId) { return new CKV3SprayVariantPanel(); }
}  // namespace

// The stylus pane (151150) has no widget tree in the resources yet: its maker waits for it, so
// the factory reports the pane as not made rather than making one that cannot open.
gCStatus RegisterSprayPanelMaker() {
  return RegisterPaneMaker(static_cast<PaneId>(spray_panel_ids::kPane), &MakeSprayVariantPanel);
}
