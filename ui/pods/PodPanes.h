#pragma once

// Puts the pod pop-ups this library builds into the pane factory's registry (the menu bar
// 109100, the tool picker 109200 and the colour picker 122300), with the flags every pod pop-up
// gets: its panel state id, no title bar and fixed. The application calls it once at start-up
// (app/InstallHooks.cpp).
void RegisterPodPanes();
