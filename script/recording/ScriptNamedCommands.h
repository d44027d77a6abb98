#pragma once
// The commands a recording names with their own fields ("CommandID: LayerName" and its fields),
// each read by a function of its own. The event dispatcher finds the entry and calls its reader;
// the readers live in the files of the commands they play, so the table is the one place both
// sides meet.
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CScriptManager;

// Reads the command's fields from the whole command text (fields included) and plays it.
using ScriptCommandReader = gCStatus (*)(CScriptManager& manager, const gCString& text);

struct ScriptNamedCommand {
  const char16_t* name;
  // Null while the command's player is not in the program: its lines do nothing and return 0.
  ScriptCommandReader read;
};

// The entry whose name begins `text`, compared in the table's order (a name that begins a longer
// one, as "TextLayer" begins "TextLayerAutoAdded", comes after it), or null.
const ScriptNamedCommand* FindScriptNamedCommand(const gCString& text);

// The table itself, for tests that walk every entry.
const ScriptNamedCommand* ScriptNamedCommands(int32_t* count);
