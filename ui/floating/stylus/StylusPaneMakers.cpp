/*
 * Gives the pane factory one maker function for each stylus pane, so that a pane object is built
 * on request by its id; the second registration runs only when the first has succeeded.
 */
#include "ui/floating/stylus/StylusPaneMakers.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/floating/stylus/CKV4StylusControlPane.h"
#include "ui/floating/stylus/CKV4StylusPropertyPane.h"

namespace {
CKV3UIBaseObject* MakeStylusControlPane(PaneId) { return new CKV4StylusControlPane(); }
CKV3UIBaseObject* MakeStylusPropertyPane(PaneId) { return new CKV4StylusPropertyPane(); }
}  // namespace

gCStatus RegisterStylusPaneMakers() {
  if (gCStatus s =
          RegisterPaneMaker(static_cast<PaneId>(stylus_pane_ids::kPane), &MakeStylusControlPane))
    return s;
  return RegisterPaneMaker(static_cast<PaneId>(stylus_property_ids::kPane),
                           &MakeStylusPropertyPane);
}
