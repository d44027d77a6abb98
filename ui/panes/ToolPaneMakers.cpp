/*
 * Pairs the ids of six tool panes with maker functions and passes them in order to the pane
 * registry, so a pane is constructed only when its maker is called.
 */
#include "ui/panes/ToolPaneMakers.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/panes/CKV3AddPresetDialog.h"
#include "ui/panes/CKV3CustomPresetIconCreator.h"
#include "ui/panes/CKV3ShadowEditPane.h"
#include "ui/panes/CKV4AddToCategoryDialog.h"
#include "ui/panes/CKV4FontPicker.h"
#include "ui/panes/CKV4GridSettingsPane.h"

namespace {

// One instance per pane class gives the table plain function pointers of a single type; the id
// argument is not needed because the class is fixed.
template <typename Pane>
CKV3UIBaseObject* MakeToolPane(PaneId) {
  return new Pane();
}

}  // namespace

gCStatus RegisterToolPaneMakers() {
  const struct {
    PaneId id;
    PaneMaker maker;
  } rows[] = {
      {static_cast<PaneId>(add_preset_ids::kPane), &MakeToolPane<CKV3AddPresetDialog>},
      {static_cast<PaneId>(icon_creator_ids::kPane), &MakeToolPane<CKV3CustomPresetIconCreator>},
      {static_cast<PaneId>(add_category_ids::kPane), &MakeToolPane<CKV4AddToCategoryDialog>},
      {static_cast<PaneId>(grid_ids::kPane), &MakeToolPane<CKV4GridSettingsPane>},
      {static_cast<PaneId>(font_picker_ids::kPane), &MakeToolPane<CKV4FontPicker>},
      {static_cast<PaneId>(shadow_ids::kPane), &MakeToolPane<CKV3ShadowEditPane>},
  };
  // The first failure ends the loop, leaving the earlier rows registered.
  for (const auto& row : rows)
    if (const gCStatus status = RegisterPaneMaker(row.id, row.maker); status != 0) return status;
  return kStatusOk;
}
