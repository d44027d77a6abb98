#pragma once
#include <cstdint>
#include <span>

#include "framework/core/gCString.h"

// The one list of what a user, menu, pod, shortcut, toolbox entry or script can invoke. Names
// are stored vocabulary (shortcut files, script lines and tool preset folders name commands by
// them); the text the interface shows is the command id's entry in the interface string table.
//
// The id space, each range closed by a row named "-":
inline constexpr uint32_t kFirstRangeMark = 0xB2DFA040u;
inline constexpr uint32_t kFirstUserCommand = 0xB2DFA041u;  // user commands and group headers
inline constexpr uint32_t kScriptRangeMark = 0xB2DFA170u;   // then "CID_" script commands
inline constexpr uint32_t kStreamRangeMark = 0xB2DFA1D8u;   // then "...FromStream" commands
inline constexpr uint32_t kCommandTableEnd = 0xB2DFA1E0u;   // the end record, never found
// What a lookup answers when no row has the name or id, and what no tool has.
inline constexpr uint32_t kNoCommand = 0xFFFFFFFFu;
inline constexpr uint32_t kNoToolId = 0xFFFFFFFFu;
// The group of the 23 tool commands, which is also the first of them.
inline constexpr uint32_t kToolCommandGroup = 0xB2DFA06Fu;
inline constexpr uint32_t kLastToolCommand = 0xB2DFA085u;

struct CommandRecord {
  uint32_t id = 0;
  // ">" opens a group header's name, "-" is a range mark or the end record.
  const char16_t* name = u"";
  // An 'imag' resource, 0 for none.
  uint32_t iconImageId = 0;
  uint32_t reserved = 0;
  // For a row of mutually exclusive choices, the id of the set's first row; else 0.
  uint32_t choiceGroupId = 0;
};

// Every row in table order, the end record last. Ids rise along it but for "Selection", which
// stands between "Ink Pen" and "Move".
std::span<const CommandRecord> CommandRows();

// The table lookups walk from the first row and stop before the first id (unsigned) at or above
// the end record; the first match wins.
//
// The id of the first row whose name equals `name` with the letters A to Z folded; kNoCommand
// for an empty name or when none does.
uint32_t FindCommandByName(const gCString& name);
// The row's name; empty when there is no row.
gCString GetCommandName(uint32_t id);
// The row's icon image id; kNoCommand when there is no row.
uint32_t GetCommandValue(uint32_t id);

// The command that selects a tool; kNoCommand for 4907 and ids outside 4900 to 4923.
uint32_t ToolIdToCommand(uint32_t toolId);
// The tool of one of the 23 tool commands; kNoToolId (-1 read as signed) for any other id.
uint32_t CommandToToolId(uint32_t id);
