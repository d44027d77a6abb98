/*
 * Pairs three pane ids with functions that each allocate a new pane, and hands the pairs to the
 * pane registry in order.
 */
#include "ui/panes/SizeDialogPanes.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/panes/CKV2ResizePane.h"
#include "ui/panes/CKV3DropDialog.h"
#include "ui/panes/CKV3NewFile.h"

namespace {

template <typename Pane>
CKV3UIBaseObject* MakeSizeDialog(PaneId) {
  return new Pane();
}

}  // namespace

gCStatus RegisterSizeDialogPanes() {
  const struct {
    PaneId id;
    PaneMaker maker;
  } rows[] = {
      {static_cast<PaneId>(resize_ids::kPane), &MakeSizeDialog<CKV2ResizePane>},
      {static_cast<PaneId>(newfile_ids::kPane), &MakeSizeDialog<CKV3NewFile>},
      {static_cast<PaneId>(drop_ids::kPane), &MakeSizeDialog<CKV3DropDialog>},
  };
  // Stops at the first failure and returns its status; rows registered before it are not taken
  // back here.
  for (const auto& row : rows)
    if (const gCStatus status = RegisterPaneMaker(row.id, row.maker); status != 0) return status;
  return kStatusOk;
}
