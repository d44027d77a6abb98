/*
 * Ties the spray pane's id to a function that returns a new panel on each call, ignoring its
 * argument.
 */
#include "ui/floating/spray/SprayPanelMaker.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/floating/spray/CKV3SprayVariantPanel.h"

namespace {
CKV3UIBaseObject* MakeSprayVariantPanel(PaneId) { return new CKV3SprayVariantPanel(); }
}  // namespace

gCStatus RegisterSprayPanelMaker() {
  return RegisterPaneMaker(static_cast<PaneId>(spray_panel_ids::kPane), &MakeSprayVariantPanel);
}
