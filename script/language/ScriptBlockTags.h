#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

// A block of a script file: its tag name, id (its index in the table) and the block it may open
// in (0: anywhere).
struct ScriptBlockRow {
  const char16_t* name;
  uint32_t id;
  uint32_t parent;
};

inline constexpr int32_t kScriptBlockCount = 18;
// The known blocks, then an end row with an empty name and the id 18.
extern const ScriptBlockRow ScriptBlockTable[kScriptBlockCount + 1];

// "<name>", or "</name>" when closing.
gCString WriteBlockTag(uint32_t id, bool closing);
