#pragma once

// Installs the shortcut manager's answer to the keyboard shortcuts panel's store
// (ui/panels/ShortcutStore.h); called by InstallHooks().
void InstallShortcutStore();
