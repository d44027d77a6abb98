// The command table: names are stored vocabulary (shortcut files, scripts and preset folders
// name commands by them), so every lookup's edge is pinned here.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>

#include "engine/backbone/uihost/CommandTable.h"

namespace commandtabletest {

// Copies by length, so the comparison covers exactly the characters the string reports; an id
// without a command gives an empty text.
std::u16string Name(uint32_t id) {
  const gCString name = GetCommandName(id);
  return std::u16string(name.Text(), static_cast<size_t>(name.GetLength()));
}

// Letter case is ignored, but blanks count: a doubled or trailing one makes the name unknown, and
// so does a name cut short.
TEST(CommandTable, FindCommandByNameEdges) {
  struct Case {
    const char16_t* name;
    uint32_t id;
  };
  const Case cases[] = {
      {u"File New", 0xB2DFA042u},
      {u"file new", 0xB2DFA042u},
      {u"FILE NEW", 0xB2DFA042u},
      {u"File  New", kNoCommand},  // two blanks
      {u"File New ", kNoCommand},
      {u"File Ne", kNoCommand},
      {u"-", 0xB2DFA040u},  // the first range mark, never a later one
      {u">File Commands", 0xB2DFA041u},
      {u"cid_toolselect", 0xB2DFA18Eu},
      {u"ESCID_CANVASLOADGRAINFROMSTREAM", 0xB2DFA1DAu},
      {u"Selection", 0xB2DFA083u},
      {u"Use Tint / Tone Picker", 0xB2DFA0CAu},
      {u"", kNoCommand},
      {u"Nothing Of The Sort", kNoCommand},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(FindCommandByName(gCString(cases[i].name)), cases[i].id) << "case " << i;
  EXPECT_EQ(FindCommandByName(gCString()), kNoCommand) << "a string without text";
}

// Two kinds of nothing are kept apart: an id that is not found has the value kNoCommand, while a
// command without an icon has 0. The range marks in the middle of the table are found by id like
// any command, the end record is not.
TEST(CommandTable, NamesAndIconsByIdEdges) {
  struct Case {
    uint32_t id;
    const char16_t* name;
    uint32_t value;
  };
  const Case cases[] = {
      {0xB2DFA12Eu, u"", kNoCommand},  // a gap in the content commands
      {0xB2DFA1E0u, u"", kNoCommand},  // the end record is never found
      {0xB2DFA1E1u, u"", kNoCommand},  // ids past the end are no commands
      {0xB2DFA1EDu, u"", kNoCommand},
      {0xB2DFA03Fu, u"", kNoCommand},
      {0u, u"", kNoCommand},
      {0xB2DFA040u, u"-", 0u},
      {0xB2DFA042u, u"File New", 0u},
      {0xB2DFA082u, u"Scale", 111020u},
      {0xB2DFA083u, u"Selection", 111018u},
      {0xB2DFA086u, u"Tool Size +1%", 0u},
      {0xB2DFA170u, u"-", 0u},
      {0xB2DFA1D8u, u"-", 0u},
      {0xB2DFA1DFu, u"CID_FileImportFromStream", 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id);
    EXPECT_EQ(Name(c.id), std::u16string(c.name));
    EXPECT_EQ(GetCommandValue(c.id), c.value);
  }
}

// Each row is checked in three directions: tool to command, command back to tool, and command to
// icon. The tool numbers run from 4900 to 4923 with 4907 missing, and their commands fill
// 0xB2DFA06F to 0xB2DFA085 in a different order, so no fixed offset converts one into the other.
TEST(CommandTable, TheTwentyThreeToolsBothWays) {
  struct Tool {
    uint32_t tool;
    uint32_t command;
    uint32_t icon;
  };
  const Tool tools[] = {
      {4900, 0xB2DFA06Fu, 111007}, {4901, 0xB2DFA070u, 111011}, {4905, 0xB2DFA071u, 111010},
      {4914, 0xB2DFA072u, 111000}, {4915, 0xB2DFA073u, 111008}, {4913, 0xB2DFA074u, 111006},
      {4902, 0xB2DFA075u, 111002}, {4904, 0xB2DFA076u, 111005}, {4908, 0xB2DFA077u, 111009},
      {4903, 0xB2DFA078u, 111001}, {4906, 0xB2DFA079u, 111003}, {4919, 0xB2DFA07Au, 111013},
      {4920, 0xB2DFA07Bu, 111012}, {4921, 0xB2DFA07Cu, 111014}, {4918, 0xB2DFA07Du, 111015},
      {4916, 0xB2DFA07Eu, 111016}, {4917, 0xB2DFA07Fu, 111017}, {4922, 0xB2DFA083u, 111018},
      {4910, 0xB2DFA080u, 111019}, {4911, 0xB2DFA081u, 111021}, {4912, 0xB2DFA082u, 111020},
      {4909, 0xB2DFA084u, 111022}, {4923, 0xB2DFA085u, 111023},
  };
  for (const Tool& t : tools) {
    SCOPED_TRACE(t.tool);
    EXPECT_EQ(ToolIdToCommand(t.tool), t.command);
    EXPECT_EQ(CommandToToolId(t.command), t.tool);
    EXPECT_EQ(GetCommandValue(t.command), t.icon);
  }
  // The hole at 4907, the neighbours of both ends, and an icon id passed by mistake as a tool.
  for (uint32_t outside : {4907u, 4899u, 4924u, 0u, 0xFFFFFFFFu, 111007u})
    EXPECT_EQ(ToolIdToCommand(outside), kNoCommand) << outside;
  // The failure value is all bits set, seen as -1 when signed. The first two ids lie directly
  // outside the tool commands, and 4900 is a tool number, not a command.
  for (uint32_t other : {0xB2DFA06Eu, 0xB2DFA086u, 0xB2DFA18Eu, 0xB2DFA1E0u, 4900u})
    EXPECT_EQ(static_cast<int32_t>(CommandToToolId(other)), -1) << std::hex << other;
}

// Pins the table as a whole, so adding, moving or renaming a row means updating the counts and
// sets here along with it.
TEST(CommandTable, RowsKeepTheirOrderGroupsAndRanges) {
  const auto rows = CommandRows();
  ASSERT_EQ(rows.size(), 405u);
  EXPECT_EQ(rows.back().id, kCommandTableEnd);
  EXPECT_EQ(std::u16string(rows.back().name), u"-");

  // Ids rise along the table with the one exception of "Selection" before "Move".
  int descents = 0;
  // The ids around the exception run ...7F, ...83, ...80. A repeated id does not rise either, so
  // two equal neighbours would land here and fail the expectations.
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].id > rows[i - 1].id) continue;
    ++descents;
    EXPECT_EQ(rows[i - 1].id, 0xB2DFA083u);
    EXPECT_EQ(rows[i].id, 0xB2DFA080u);
    EXPECT_EQ(rows[i - 2].id, 0xB2DFA07Fu) << "after \"Ink Pen\"";
  }
  EXPECT_EQ(descents, 1);

  std::set<uint32_t> marks;
  std::set<std::u16string> names;
  int icons = 0;
  std::map<uint32_t, int> groups;
  for (const CommandRecord& row : rows) {
    const std::u16string name(row.name);
    EXPECT_FALSE(name.empty()) << std::hex << row.id;
    EXPECT_EQ(row.reserved, 0u);
    if (row.iconImageId != 0) ++icons;
    // Counts the rows that share a choice group. The first group carries the id 0xB2DFA06F, the
    // command of tool 4900, and its 23 rows equal the number of tools.
    if (row.choiceGroupId != 0) ++groups[row.choiceGroupId];
    if (name == u"-") {
      // The marks all share the name "-", so they are collected by id and skip the name checks; a
      // search for that name can only give the first of them.
      marks.insert(row.id);
      continue;
    }
    EXPECT_TRUE(names.insert(name).second) << "names are unique but for the marks";
    // Every name but the marks finds its own row, whatever the case it is written in.
    gCString upper(row.name);
    // The set above compares case exactly. Two names that differ only in case would pass it but
    // fail here, since the lookup cannot return both rows.
    upper.MakeUpper();
    EXPECT_EQ(FindCommandByName(upper), row.id);
    // Written as "not in the range, or named correctly", so rows outside the script range pass
    // untested. The marks themselves never get here.
    const bool script = row.id > kScriptRangeMark && row.id < kStreamRangeMark;
    EXPECT_TRUE(!script || name.starts_with(u"CID_") || name.starts_with(u"esCID_"))
        << std::hex << row.id;
    EXPECT_TRUE(row.id < kStreamRangeMark || name.ends_with(u"FromStream")) << std::hex << row.id;
  }
  EXPECT_EQ(marks, (std::set<uint32_t>{kFirstRangeMark, kScriptRangeMark, kStreamRangeMark,
                                       kCommandTableEnd}));
  // As many icons as there are tools in the test above.
  EXPECT_EQ(icons, 23);
  EXPECT_EQ(groups, (std::map<uint32_t, int>{
                        {0xB2DFA06Fu, 23}, {0xB2DFA0C4u, 7}, {0xB2DFA0FAu, 5}, {0xB2DFA125u, 3}}));
}

}  // namespace commandtabletest
