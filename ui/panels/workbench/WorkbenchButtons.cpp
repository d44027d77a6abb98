// The clicks of the bar's own navigation: collapsing and expanding, the panels brought back
// and the item and tray pages.
#include "framework/core/gCCmdTarget.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"

namespace {

// Which of the workbench's controls the message names; null for a control of nobody's here.
CKV2Control* ControlOf(const CKV4Workbench& workbench, uint64_t a) {
  const CKV2Control* own[] = {workbench.GetCollapseControl(), workbench.GetExpandControl(),
                              workbench.GetItemPageBack(),    workbench.GetItemPageForward(),
                              workbench.GetTrayPageBack(),    workbench.GetTrayPageForward()};
  for (const CKV2Control* control : own)
    if (control != nullptr && ParamIsObject(a, control)) return const_cast<CKV2Control*>(control);
  for (CKV2Control* control : workbench.BarButtons())
    if (control != nullptr && ParamIsObject(a, control)) return control;
  return nullptr;
}

}  // namespace

int64_t CKV4Workbench::OnControlClicked(uint64_t a) {
  CKV2Control* control = ControlOf(*this, a);
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case wbi::kExpand:
      SetCollapsed(0);
      return 2;
    case wbi::kCollapse:
      SetCollapsed(1);
      return 2;
    case wbi::kShowPanels:
      // The panel states hide the workbench as the panels come back.
      if (CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates())
        (void)states->SetPanelsHidden(0);  // always 0
      return 2;
    case wbi::kItemPageBack:
      ScrollItems(0);
      return 0;
    case wbi::kItemPageForward:
      ScrollItems(1);
      return 0;
    case wbi::kTrayPageBack:
      ScrollTray(0, 0, nullptr);
      return 0;
    case wbi::kTrayPageForward:
      ScrollTray(1, 0, nullptr);
      return 0;
    default:
      return 0;
  }
}
