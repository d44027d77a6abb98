#pragma once
// The toolbox panel's place in the program: the reference panes run the entries of their own
// menus that a reference object's menu in the panel holds. Called once by InstallHooks().
void RegisterToolboxPanelParts();
