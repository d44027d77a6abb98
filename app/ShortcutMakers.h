#pragma once

// The shortcut manager's row of the UI manager's creation table (it installs the key hook and
// loads the user's bindings, or the defaults, as it is made) and the user commands that lean on
// a held key or the backdrop: the two temporary canvas flips and the footprints.
void RegisterShortcutMakers();
