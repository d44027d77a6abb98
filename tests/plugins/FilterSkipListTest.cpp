// The skip list: which lines count, in which encodings, and the keys filters are looked up by.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/gCFPath.h"
#include "plugins/FilterSkipList.h"
#include "support/TestPaths.h"

namespace {

// Writes lists as text, turns them into file bytes in 8-bit or UTF-16 form, parses them and
// compares the keys left in the dictionary. Keys makes that round trip on a dictionary of its own,
// while tests that look keys up or read a file hold one themselves. Each dictionary is reset
// before its first parse. Expected keys read CATEGORY|NAME, trimmed and upper-cased.
std::vector<uint8_t> Bytes8(const std::string& text) { return {text.begin(), text.end()}; }

// The byte-order mark goes first and each unit follows in the same order, so U+00C5 becomes C5 00
// after FF FE, or 00 C5 after FE FF.
std::vector<uint8_t> Bytes16(const std::u16string& text, bool little) {
  std::vector<uint8_t> out =
      little ? std::vector<uint8_t>{0xFF, 0xFE} : std::vector<uint8_t>{0xFE, 0xFF};
  for (char16_t c : text) {
    const uint8_t lo = static_cast<uint8_t>(c), hi = static_cast<uint8_t>(c >> 8);
    out.push_back(little ? lo : hi);
    out.push_back(little ? hi : lo);
  }
  return out;
}

// Keys come back in the dictionary's own order, so comparing them also checks sorting and
// duplicates. They are copied into strings because the dictionary dies with the call.
std::vector<std::u16string> Keys(const std::vector<uint8_t>& bytes) {
  gCDictionary<gCString> list;
  ResetFilterSkipList(&list);
  EXPECT_EQ(ParseFilterSkipList(bytes, &list), kStatusOk);
  std::vector<std::u16string> keys;
  for (int32_t i = 0; i < list.Count(); ++i) keys.emplace_back(list[i].Text());
  return keys;
}

using KeyList = std::vector<std::u16string>;

TEST(FilterSkipListTest, LinesTable) {
  struct Case {
    const char* what;
    std::string text;
    KeyList keys;
  };
  // A line that does not count is skipped without failing the parse, since Keys expects kStatusOk
  // for every row. In the line-end row, b|x and B|X fold into one key, so four lines give three.
  const Case cases[] = {
      {"blanks and case do not matter",
       " windows | Artistic |\tDry Brush \r\n",
       {u"ARTISTIC|DRY BRUSH"}},
      {"a fourth field hides nothing", "windows|Artistic|Dry Brush|x\n", {}},
      {"two fields", "WINDOWS|Artistic\n", {}},
      {"another platform", "MAC|Artistic|Dry Brush\n", {}},
      {"empty category or name", "WINDOWS||Dry Brush\nWINDOWS|Artistic| \n", {}},
      {"comments and short lines", "// WINDOWS|A|B\n  //x|y|z\nW\n\n", {}},
      {"line ends of every kind, sorted, once each",
       "WINDOWS|b|x\rWINDOWS|a|x\r\nWINDOWS|B|X\nWINDOWS|a|y",
       {u"A|X", u"A|Y", u"B|X"}},
      {"8-bit text", "WINDOWS|Caf\xE9|\x80uro\n", {u"CAF\u00E9|\u20ACURO"}},
      {"upper-casing is ASCII only", "WINDOWS|\xE9t\xE9|n\n", {u"\u00E9T\u00E9|N"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(Bytes8(c.text)), c.keys) << c.what;
}

TEST(FilterSkipListTest, Utf16WithEitherMark) {
  const std::u16string text =
      u"// list\r\nwindows | Artistic | Dry Brush\r\nWINDOWS|Blur|Soft \u00C5\n";
  for (bool little : {true, false})
    EXPECT_EQ(Keys(Bytes16(text, little)), (KeyList{u"ARTISTIC|DRY BRUSH", u"BLUR|SOFT \u00C5"}))
        << little;
  // Without a mark the same bytes are 8-bit text, whose NULs break every line.
  std::vector<uint8_t> bare = Bytes16(text, true);
  bare.erase(bare.begin(), bare.begin() + 2);
  EXPECT_TRUE(Keys(bare).empty());
  // A half unit at the end is dropped.
  std::vector<uint8_t> odd = Bytes16(u"WINDOWS|A|B", true);
  // The mark and eleven units take 24 bytes, so this is a lone 25th. The key must still end in B,
  // though no line end follows it.
  odd.push_back('C');
  EXPECT_EQ(Keys(odd), KeyList{u"A|B"});
}

TEST(FilterSkipListTest, FilterKeysMatchListKeys) {
  gCDictionary<gCString> list;
  ResetFilterSkipList(&list);
  ASSERT_EQ(ParseFilterSkipList(Bytes8("windows | Artistic | Dry Brush\n"), &list), kStatusOk);
  EXPECT_GE(list.Find(FilterSkipKey(gCString(u"artistic"), gCString(u" DRY BRUSH"))), 0);
  // A longer name misses, so a lookup compares the whole key and not just its start.
  EXPECT_LT(list.Find(FilterSkipKey(gCString(u"artistic"), gCString(u"DRY BRUSHES"))), 0);
  EXPECT_LT(list.Find(FilterSkipKey(gCString(), gCString())), 0);
}

TEST(FilterSkipListTest, MissingFileLeavesTheListEmpty) {
  gCDictionary<gCString> list;
  ResetFilterSkipList(&list);
  // One entry is put in first, so the final count of 0 shows that the read emptied the list.
  ASSERT_EQ(ParseFilterSkipList(Bytes8("WINDOWS|A|B\n"), &list), kStatusOk);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(ReadFilterSkipList(gCFPath(gCString(u"/nonexistent/kolvane/skip.txt")), &list),
            kStatusOk);
  EXPECT_EQ(list.Count(), 0);
}

// The list the program ships is all comment: it hides nothing, yet is a list that opens.
TEST(FilterSkipListTest, ShippedListHidesNothing) {
  const std::string path = std::string(testpaths::kResourceSources) + "/IncompatibleFilterList.txt";
  gCString text;
  ASSERT_EQ(text.AssignUtf8(path.c_str()), kStatusOk);
  gCDictionary<gCString> list;
  ResetFilterSkipList(&list);
  ASSERT_EQ(ParseFilterSkipList(Bytes8("WINDOWS|A|B\n"), &list), kStatusOk);
  ASSERT_EQ(ReadFilterSkipList(gCFPath(text), &list), kStatusOk);
  EXPECT_EQ(list.Count(), 0);
  // The same text with one counting line added counts it.
  std::ifstream in(path, std::ios::binary);
  std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing file also reads as kStatusOk with no keys, so this is what proves the shipped list
  // was found.
  ASSERT_FALSE(shipped.empty());
  // The shipped text has to end with a line end, or the added line would join its last comment and
  // give no key.
  EXPECT_EQ(Keys(Bytes8(shipped + "WINDOWS|Blur|Soft\n")), KeyList{u"BLUR|SOFT"});
}

}  // namespace
