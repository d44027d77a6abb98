#include "ui/floating/spray/SprayPanelMaker.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/floating/spray/CKV3SprayVariantPanel.h"
#include "ui/floating/stylus/CKV4StylusControlPane.h"

namespace {
CKV3UIBaseObject* MakeSprayVariantPanel(PaneId) { return new CKV3SprayVariantPanel(); }
CKV3UIBaseObject* MakeStylusControlPane(PaneId) { return new CKV4StylusControlPane(); }
}  // namespace

gCStatus RegisterSprayPanelMaker() {
  if (gCStatus s =
          RegisterPaneMaker(static_cast<PaneId>(stylus_pane_ids::kPane), &MakeStylusControlPane))
    return s;
  return RegisterPaneMaker(static_cast<PaneId>(spray_panel_ids::kPane), &MakeSprayVariantPanel);
}
