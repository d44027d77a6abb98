/*
 * Connects pane numbers with the classes that implement them, so that the pane factory can build a
 * side panel from its id alone. RegisterPanelPaneMakers hands the registry one function pointer
 * per pane, each an instance of the PanelPaneMake template, and then lets
 * RegisterLibraryPaneMakers add the library panes. No pane is built during registration; that
 * happens when the registry calls a maker.
 */
#include "ui/panels/PanelPaneMakers.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panels/CKV3PreferencesPane.h"
#include "ui/panels/CKV3SwatchPane.h"
#include "ui/panels/CKV3ToolPresetsPane.h"
#include "ui/panels/CKV3ToolSettingsPane.h"
#include "ui/panels/CKV3TracingPane.h"
#include "ui/panels/KeyAssignDialog.h"
#include "ui/panels/LibraryImagePanes.h"
#include "ui/panels/PanelIds.h"
#include "ui/panels/PrefsIds.h"
#include "ui/panels/ReferenceImagesPane.h"
#include "ui/panels/ShortcutPaneIds.h"
#include "ui/panels/ShortcutsPane.h"
#include "ui/panels/SwatchPaneIds.h"
#include "ui/panels/ToolPresetsIds.h"
#include "ui/panels/ToolSettingsIds.h"
#include "ui/panels/news/CKV3News.h"
#include "ui/panels/news/NewsIds.h"
#include "ui/panels/toolbox/CKV4ToolboxPanel.h"
#include "ui/panels/toolbox/ToolboxPanelIds.h"

namespace {
// One instance of this template exists per pane class, which gives the registry a plain function
// pointer of a common type. The id parameter is there only to fit that type, since the class is
// already fixed. The new object is returned as a raw pointer and nothing here keeps or deletes it.
template <typename Pane>
CKV3UIBaseObject* PanelPaneMake(PaneId) {
  return new Pane();
}
}  // namespace

// Registers one pane after another and returns the first failing status at once. Makers registered
// before the failure stay registered, as nothing is rolled back.
gCStatus RegisterPanelPaneMakers() {
  if (const gCStatus status = RegisterPaneMaker(static_cast<PaneId>(layer_pane_ids::kPane),
                                                &PanelPaneMake<CKV3LayerPane>);
      status != kStatusOk)
    return status;
  if (const gCStatus status = RegisterPaneMaker(static_cast<PaneId>(tracing_pane_ids::kPane),
                                                &PanelPaneMake<CKV3TracingPane>);
      status != kStatusOk)
    return status;
  if (const gCStatus status = RegisterPaneMaker(static_cast<PaneId>(refs_pane_ids::kPane),
                                                &PanelPaneMake<CKV3RefsPane>);
      status != kStatusOk)
    return status;
  if (const gCStatus status = RegisterPaneMaker(static_cast<PaneId>(tool_settings_ids::kPane),
                                                &PanelPaneMake<CKV3ToolSettingsPane>);
      status != kStatusOk)
    return status;
  if (const gCStatus status = RegisterPaneMaker(static_cast<PaneId>(swatch_pane_ids::kPane),
                                                &PanelPaneMake<CKV3SwatchPane>);
      status != kStatusOk)
    return status;
  if (const gCStatus status = RegisterPaneMaker(static_cast<PaneId>(prefs_ids::kPane),
                                                &PanelPaneMake<CKV3PreferencesPane>);
      status != kStatusOk)
    return status;
  if (const gCStatus status = RegisterPaneMaker(static_cast<PaneId>(tool_presets_ids::kPane),
                                                &PanelPaneMake<CKV3ToolPresetsPane>);
      status != kStatusOk)
    return status;
  if (const gCStatus status = RegisterPaneMaker(static_cast<PaneId>(shortcut_ids::kPane),
                                                &PanelPaneMake<CKV3KeyboardShortcutsPane>);
      status != kStatusOk)
    return status;
  // The assign dialog goes through the same registry as the panes, under its own id beside
  // shortcut_ids::kPane.
  if (const gCStatus status = RegisterPaneMaker(static_cast<PaneId>(shortcut_ids::kAssignDialog),
                                                &PanelPaneMake<CKV3AssignShortcutDialog>);
      status != kStatusOk)
    return status;
  if (const gCStatus status =
          RegisterPaneMaker(static_cast<PaneId>(news_ids::kPane), &PanelPaneMake<CKV3News>);
      status != kStatusOk)
    return status;
  if (const gCStatus status = RegisterPaneMaker(static_cast<PaneId>(toolbox_panel_ids::kPane),
                                                &PanelPaneMake<CKV4ToolboxPanel>);
      status != kStatusOk)
    return status;
  // The library panes' status becomes the result, so kStatusOk means that both groups were
  // registered.
  return RegisterLibraryPaneMakers();
}
