/*
 * Checks how a recorded command text is matched to its entry in the named-command table. One test
 * feeds literal texts, the other looks up the table's own names.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/recording/ScriptNamedCommands.h"

namespace {

TEST(ScriptNamedCommands, EachTextFindsTheCommandItBeginsWith) {
  struct Case {
    const char16_t* text;
    const char16_t* found;  // null: no entry
  };
  // Matching is by prefix and by case: SymmetryChangeExtra finds SymmetryChange, layername finds
  // nothing. So TextLayerAutoAdded has to win over TextLayer, which is also a prefix of it.
  const Case cases[] = {
      {u"LayerName\tIdx: 2\tName: \"Sky\"", u"LayerName"},
      {u"TextLayerAutoAdded\tIdx: 3", u"TextLayerAutoAdded"},
      {u"TextLayer\tIdx: 3\tLoc: (1, 2)", u"TextLayer"},
      {u"PaintingRotate180", u"PaintingRotate180"},
      {u"PaintingRotate90\tClockwise: 1", u"PaintingRotate90"},
      {u"SymmetryChangeExtra", u"SymmetryChange"},
      {u"layername\tIdx: 2", nullptr},
      {u"Layer", nullptr},
      {u"", nullptr},
      {u"SetForeColour", nullptr},
  };
  for (const Case& c : cases) {
    gCString text;
    ASSERT_EQ(text.Assign(c.text), kStatusOk);
    const ScriptNamedCommand* entry = FindScriptNamedCommand(text);
    if (c.found == nullptr) {
      EXPECT_EQ(entry, nullptr) << std::u16string(c.text).size();
    } else {
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(std::u16string(entry->name), std::u16string(c.found));
    }
  }
}

TEST(ScriptNamedCommands, ThirtySixNamesNoneHiddenBehindAnEarlierOne) {
  int32_t count = 0;
  const ScriptNamedCommand* table = ScriptNamedCommands(&count);
  ASSERT_EQ(count, 36);
  std::set<std::u16string> names;
  for (int32_t i = 0; i < count; ++i) {
    names.insert(table[i].name);
    gCString text;
    ASSERT_EQ(text.Assign(table[i].name), kStatusOk);
    // Comparing addresses catches a name whose prefix stands earlier in the table, since the
    // lookup would then return that earlier entry.
    EXPECT_EQ(FindScriptNamedCommand(text), &table[i]) << i;
  }
  EXPECT_EQ(names.size(), 36u);
}

}  // namespace
