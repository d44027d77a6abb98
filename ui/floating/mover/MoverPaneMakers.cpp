#include "ui/floating/mover/MoverPaneMakers.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/floating/mover/CKV3CanvasMoverPane.h"
#include "ui/floating/mover/CanvasMoverIds.h"

namespace {
CKV3UIBaseObject* MakeCanvasMoverPane(PaneId) { return new CKV3CanvasMoverPane(); }
}  // namespace

gCStatus RegisterMoverPaneMakers() {
  return RegisterPaneMaker(static_cast<PaneId>(mover_ids::kPane), &MakeCanvasMoverPane);
}
