#pragma once

// The shortcut manager's row of the UI manager's creation table: made first of the managers,
// it installs the key hook and loads the user's bindings (or the defaults) as it is made.
void RegisterShortcutMakers();
