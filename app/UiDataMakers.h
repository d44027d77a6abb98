#pragma once

// Fills the UI manager's creation table with the UI data managers of ui/data: the persistency
// manager (made by Init, before the others), menus (step 2), panel states (step 4), drops
// (step 5) and file locations (step 8). Each maker sets the manager into GetUiDataManagers()
// and has the UI manager tell it of UI objects that leave.
void RegisterUiDataMakers();
// The library managers' rows (custom pickers, swatches, patterns) and the swatch commands.
void RegisterLibraryMakers();
// The preset managers' rows: tool presets (step 10, reading their state as they are made) and
// canvas presets (step 12), with the tool menu's "Manage Presets" and "Add Preset to Toolbox".
void RegisterPresetMakers();
// The pod manager's row (step 7) and the pod pop-ups' pane makers (app/PodMakers.cpp).
void RegisterPodMakers();
