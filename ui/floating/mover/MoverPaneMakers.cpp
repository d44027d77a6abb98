/*
 * Registers one maker function for each of the four mover panes under its pane id, so that a pane
 * can be created from the id alone. The makers only construct the object; no set-up happens here.
 */
#include "ui/floating/mover/MoverPaneMakers.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/floating/mover/CKV3CanvasMoverPane.h"
#include "ui/floating/mover/CKV3ToolTip.h"
#include "ui/floating/mover/CKV4PointInputPane.h"
#include "ui/floating/mover/CKV4SymmetryPuck.h"
#include "ui/floating/mover/CanvasMoverIds.h"

namespace {
// The id argument goes unused, because each maker is registered for a single pane.
CKV3UIBaseObject* MakeCanvasMoverPane(PaneId) { return new CKV3CanvasMoverPane(); }
CKV3UIBaseObject* MakeSymmetryPuck(PaneId) { return new CKV4SymmetryPuck(); }
CKV3UIBaseObject* MakeToolTip(PaneId) { return new CKV3ToolTip(); }
CKV3UIBaseObject* MakePointInputPane(PaneId) { return new CKV4PointInputPane(); }
}  // namespace

gCStatus RegisterMoverPaneMakers() {
  // A non-zero status ends the sequence and is returned; makers registered before it are not
  // withdrawn here.
  if (gCStatus s = RegisterPaneMaker(static_cast<PaneId>(mover_ids::kPane), &MakeCanvasMoverPane))
    return s;
  if (gCStatus s = RegisterPaneMaker(static_cast<PaneId>(puck_ids::kPane), &MakeSymmetryPuck))
    return s;
  if (gCStatus s = RegisterPaneMaker(static_cast<PaneId>(tooltip_ids::kPane), &MakeToolTip))
    return s;
  return RegisterPaneMaker(static_cast<PaneId>(point_input_ids::kPane), &MakePointInputPane);
}
