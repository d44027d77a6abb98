#include "ui/floating/stylus/StylusPaneMakers.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/floating/stylus/CKV4StylusControlPane.h"

namespace {
CKV3UIBaseObject* MakeStylusControlPane(PaneId) { return new CKV4StylusControlPane(); }
}  // namespace

gCStatus RegisterStylusPaneMakers() {
  return RegisterPaneMaker(static_cast<PaneId>(stylus_pane_ids::kPane), &MakeStylusControlPane);
}
