/*
 * Translates between command ids, their names and icon ids, and tool ids. Name and id lookups
 * share one linear walk over the rows that SearchedRows lets through, while the two tool lookups
 * read a separate list of pairs, one in each direction. Nothing here is changed by a call, and a
 * miss comes back as a sentinel value or an empty string.
 */
#include "engine/backbone/uihost/CommandTable.h"

#include "engine/tools/base/ToolIds.h"

namespace {

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }

// The row's end is tested before its character is compared, so a longer name cannot run past it:
// "Pencil" against the row "Pen" fails at index 3.
bool SameNameFolded(const char16_t* row, const gCString& name) {
  const int64_t length = name.GetLength();
  const char16_t* text = name.Text();
  int64_t i = 0;
  for (; i < length; ++i) {
    if (row[i] == u'\0' || FoldAscii(row[i]) != FoldAscii(text[i])) return false;
  }
  // A name that is only the start of the row's fails here: "Pen" against "Pencil" leaves 'c'.
  return row[i] == u'\0';
}

// The rows a lookup may see: those before the end record.
std::span<const CommandRecord> SearchedRows() {
  const std::span<const CommandRecord> rows = CommandRows();
  size_t n = 0;
  while (n < rows.size() && rows[n].id < kCommandTableEnd) ++n;
  return rows.first(n);
}

const CommandRecord* FindRow(uint32_t id) {
  for (const CommandRecord& row : SearchedRows())
    if (row.id == id) return &row;
  return nullptr;
}

struct ToolCommand {
  uint32_t tool;
  uint32_t command;
};

// Fixed pairs, not the table: a tool's command never depends on the rows' order.
constexpr ToolCommand kToolCommands[] = {
    {kToolOilPaint, 0xB2DFA06Fu},     {kToolPencil, 0xB2DFA070u},
    {kToolPaletteKnife, 0xB2DFA071u}, {kToolAirBrush, 0xB2DFA072u},
    {kToolPaintRoller, 0xB2DFA073u},  {kToolGlitter, 0xB2DFA074u},
    {kToolCrayon, 0xB2DFA075u},       {kToolPen, 0xB2DFA076u},
    {kToolTube, 0xB2DFA077u},         {kToolChalkEntry, 0xB2DFA078u},
    {kToolEraser, 0xB2DFA079u},       {kToolText, 0xB2DFA07Au},
    {kToolStickerGun, 0xB2DFA07Bu},   {kToolFill, 0xB2DFA07Cu},
    {kToolGloopPen, 0xB2DFA07Du},     {kToolWaterColour, 0xB2DFA07Eu},
    {kToolInkPen, 0xB2DFA07Fu},       {kToolSelection, 0xB2DFA083u},
    {kToolMove, 0xB2DFA080u},         {kToolRotate, 0xB2DFA081u},
    {kToolZoom, 0xB2DFA082u},         {kToolSampler, 0xB2DFA084u},
    {kToolCloneBrush, 0xB2DFA085u},
};

}  // namespace

uint32_t FindCommandByName(const gCString& name) {
  // A name of length zero would otherwise match the first row with an empty name.
  if (name.IsEmpty()) return kNoCommand;
  for (const CommandRecord& row : SearchedRows())
    if (SameNameFolded(row.name, name)) return row.id;
  return kNoCommand;
}

gCString GetCommandName(uint32_t id) {
  const CommandRecord* row = FindRow(id);
  return row != nullptr ? gCString(row->name) : gCString();
}

uint32_t GetCommandValue(uint32_t id) {
  const CommandRecord* row = FindRow(id);
  // A row without an icon answers 0, which stays distinct from a missing row.
  return row != nullptr ? row->iconImageId : kNoCommand;
}

// Selection is why the pairs are spelled out: it stands at index 17, where counting from
// 0xB2DFA06F would give 0xB2DFA080, but its command is 0xB2DFA083.
uint32_t ToolIdToCommand(uint32_t toolId) {
  for (const ToolCommand& pair : kToolCommands)
    if (pair.tool == toolId) return pair.command;
  return kNoCommand;
}

uint32_t CommandToToolId(uint32_t id) {
  for (const ToolCommand& pair : kToolCommands)
    if (pair.command == id) return pair.tool;
  return kNoToolId;
}
