#pragma once
// The toolbox's place in the program: its row of the UI manager's creation table, the host it
// reaches the UI data managers, panes and stencils through, the hooks of the panels that pin
// into it, and the cases of the toolbox commands. Called once by InstallHooks(). The painting
// file's toolbox block (AppEngineHost) and the menu rule for the toolbox menu's entries
// (CKV3UIManager::IsMenuEntryDisabled) are answered in app/ToolboxWiring.cpp too.
void RegisterToolboxParts();
