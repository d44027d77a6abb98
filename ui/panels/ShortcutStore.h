#pragma once
#include <cstdint>

#include "engine/backbone/uihost/ShortcutKeyData.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCFPath;
class gCStream;

// What the keyboard shortcuts panel asks of the program's shortcut manager, which lives in the
// application above this library. InstallHooks() installs the manager's answer; until then, and
// in tests that install none, the store holds no bindings, stores nothing, names no key and
// finds no default file, so the panel shows its commands without keys and OK changes nothing.
// Main thread only.
class ShortcutStore {
 public:
  virtual ~ShortcutStore() = default;
  // Appends copies of the command's bindings, in table order, to `out` (which owns them).
  virtual gCStatus GetShortcutsForCommand(uint32_t command, gCArray<CShortcutKeyData*>* out);
  // Replaces the manager's bindings by copies of these.
  virtual gCStatus SetShortcuts(const gCArray<CShortcutKeyData*>& bindings);
  // Writes the manager's bindings as the user's shortcut file (replaced whole or not at all).
  virtual gCStatus SaveUserShortcuts();
  // The file the program's default bindings are read from; 16 when there is none.
  virtual gCStatus GetDefaultShortcutFile(gCFPath* out);
  // Appends the bindings of a shortcut file read from the stream to `out` (which owns them).
  virtual gCStatus ParseShortcutFile(gCStream* stream, gCArray<CShortcutKeyData*>* out);
  // Writes the bindings to the file, whole or not at all.
  virtual gCStatus SaveShortcutFile(const gCFPath& path, const gCArray<CShortcutKeyData*>& source);
  // "Ctrl+Shift+K" as the interface shows a binding; empty when it cannot be named.
  virtual gCString KeyName(const CShortcutKeyData& binding);
};

// Null puts the default back.
void SetShortcutStore(ShortcutStore* store);
ShortcutStore& GetShortcutStore();
