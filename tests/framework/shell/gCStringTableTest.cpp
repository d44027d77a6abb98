/*
 * Builds string files in memory or in a temporary folder, loads them into tables and looks texts
 * up by id or by name. A text may hold several parts divided by bars, and a lookup that fails
 * yields a fixed error text instead of a status. Loading either keeps or replaces entries that
 * repeat an id or, when the table keeps names, a non-empty name. The last test compares large
 * loads with a simple model of that rule.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ResourceTestSupport.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/shell/gCStringTable.h"

namespace {

// Lookups return no status, so this text is the only sign that an id, name or part was not found.
const std::u16string kStringTableMissing = u"%%String Table Error";

// Loads with replace set, so a later record wins over an earlier one. The stream is gone when this
// returns, so the table has to hold its own copies of the texts.
std::unique_ptr<gCStringTable> LoadedTable(const std::vector<StringSpec>& records,
                                           uint32_t keepNames = 0) {
  auto table = std::make_unique<gCStringTable>(keepNames);
  auto file = MemoryStream(BuildStringFile(records));
  EXPECT_EQ(table->Load(file.get(), 1), 0u);
  return table;
}

struct PartCase {
  std::u16string text;
  uint32_t part;
  std::u16string expected;
};

TEST(gCStringTableTest, PartsOfATextBetweenBars) {
  // A bar ends a part, and nothing after the last bar means no further part. So "a|" has only part
  // 0 and "|" has one empty part, while "a||b" has an empty part 1. An empty text has no parts at
  // all.
  const std::vector<PartCase> cases = {
      {u"a|b", 0, u"a"},
      {u"a|b", 1, u"b"},
      {u"a|b", 2, kStringTableMissing},
      {u"a||b", 0, u"a"},
      {u"a||b", 1, u""},
      {u"a||b", 2, u"b"},
      {u"a|", 0, u"a"},
      {u"a|", 1, kStringTableMissing},
      {u"", 0, kStringTableMissing},
      {u"|", 0, u""},
      {u"plain", 0, u"plain"},
      {u"plain", 1, kStringTableMissing},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " part " + std::to_string(c.part));
    auto table = LoadedTable({{42, u"", c.text}});
    gCString out;
    table->GetString(&out, 42, c.part);
    EXPECT_EQ(Units(out), c.expected);
    // The whole text comes back with its bars. For the empty text this gives an empty string,
    // although asking for its part 0 gives the error text.
    table->GetWholeString(&out, 42);
    EXPECT_EQ(Units(out), c.text);
  }
  auto table = LoadedTable({{42, u"", u"x"}});
  gCString out;
  table->GetString(&out, 43, 0);
  EXPECT_EQ(Units(out), kStringTableMissing);
  table->GetWholeString(&out, 43);
  EXPECT_EQ(Units(out), kStringTableMissing);
}

TEST(gCStringTableTest, SecondFileKeepsOrReplaces) {
  const Bytes first = BuildStringFile({{1, u"", u"one"}, {2, u"", u"two"}});
  const Bytes second = BuildStringFile({{2, u"", u"zwei"}, {3, u"", u"drei"}});
  for (uint32_t replace : {0u, 1u}) {
    gCStringTable table;
    auto a = MemoryStream(first);
    auto b = MemoryStream(second);
    ASSERT_EQ(table.Load(a.get(), 1), 0u);
    ASSERT_EQ(table.Load(b.get(), replace), 0u);
    // Only id 2 is in both files, so the count is 3 whether it is kept or replaced.
    EXPECT_EQ(table.Count(), 3);
    gCString out;
    table.GetString(&out, 2, 0);
    EXPECT_EQ(Units(out), replace ? u"zwei" : u"two");
    table.GetString(&out, 3, 0);
    EXPECT_EQ(Units(out), u"drei");
  }
}

TEST(gCStringTableTest, UnnamedEntriesNeverStandForOneAnother) {
  // Without the name rule every unnamed entry would meet the first unnamed one.
  auto table = LoadedTable(
      {{1, u"", u"one"}, {2, u"", u"two"}, {3, u"shared", u"three"}, {4, u"shared", u"four"}}, 1);
  // Four records leave three entries: ids 3 and 4 differ, but they share a name and the later one
  // replaces the earlier.
  EXPECT_EQ(table->Count(), 3);
  gCString out;
  table->GetString(&out, 1, 0);
  EXPECT_EQ(Units(out), u"one");
  table->GetString(&out, 2, 0);
  EXPECT_EQ(Units(out), u"two");
  // A named entry is replaced by a later one of the same name (the table was loaded replacing).
  table->GetString(&out, 3, 0);
  EXPECT_EQ(Units(out), kStringTableMissing);
  table->GetWholeStringByName(&out, Text("shared"));
  EXPECT_EQ(Units(out), u"four");
  // Looking up by name matches exactly: an empty name finds the first unnamed entry.
  table->GetStringByName(&out, gCString(), 0);
  EXPECT_EQ(Units(out), u"one");
  table->GetWholeStringByName(&out, gCString());
  EXPECT_EQ(Units(out), u"one");

  gCStringTable kept(1);
  auto file = MemoryStream(BuildStringFile({{3, u"shared", u"three"}, {4, u"shared", u"four"}}));
  // Without replace the same clash goes the other way: the record with id 4 is skipped and "three"
  // stays.
  ASSERT_EQ(kept.Load(file.get(), 0), 0u);
  kept.GetStringByName(&out, Text("shared"), 0);
  EXPECT_EQ(Units(out), u"three");
}

TEST(gCStringTableTest, NamesAreLookedUpOnlyWhenKept) {
  auto table = LoadedTable({{7, u"title", u"Kol|vane"}}, 0);
  gCString out;
  // With names not kept, the file's name is dropped at loading and even an exact name finds
  // nothing.
  table->GetStringByName(&out, Text("title"), 0);
  EXPECT_EQ(Units(out), kStringTableMissing);
  auto named = LoadedTable({{7, u"title", u"Kol|vane"}}, 1);
  named->GetStringByName(&out, Text("title"), 1);
  EXPECT_EQ(Units(out), u"vane");
  // The start of a name is not a match.
  named->GetStringByName(&out, Text("titl"), 0);
  EXPECT_EQ(Units(out), kStringTableMissing);
}

TEST(gCStringTableTest, ShortFilesAddNothingAndTruncatedRecordsKeepWhatCameBefore) {
  for (size_t size : {0u, 1u, 8u}) {
    gCStringTable table;
    auto file = MemoryStream(Bytes(size, 0x41));
    // Up to 8 bytes count as a file without records, which is success and not a read error.
    EXPECT_EQ(table.Load(file.get(), 1), 0u) << size;
    EXPECT_EQ(table.Count(), 0);
  }
  Bytes bytes = BuildStringFile({{1, u"", u"one"}, {2, u"name", u"two"}});
  bytes.resize(bytes.size() - 3);  // the last text loses its break
  gCStringTable table;
  auto file = MemoryStream(bytes);
  // The second record is cut short, so the load reports a read error, but the first record stays
  // in the table.
  EXPECT_EQ(table.Load(file.get(), 1), kStatusReadWrite);
  EXPECT_EQ(table.Count(), 1);
  EXPECT_EQ(table.Load(nullptr, 1), kStatusBadParameter);
  gCFile closed;
  // A file object that was never opened is refused like a null pointer, as a bad parameter and not
  // as a failed read.
  EXPECT_EQ(table.Load(&closed, 1), kStatusBadParameter);
}

TEST(gCStringTableTest, SetStringReloadAndClear) {
  // Both records have id 1, so the second replaces the first and one entry is left.
  auto table = LoadedTable({{1, u"", u"one"}, {1, u"", u"uno"}});
  EXPECT_EQ(table->Count(), 1);
  EXPECT_EQ(table->SetString(1, Text("eins")), 0u);
  // SetString changes only entries that exist; it does not add id 9.
  EXPECT_EQ(table->SetString(9, Text("neun")), kStatusBadParameter);
  gCString out;
  table->GetString(&out, 1, 0);
  EXPECT_EQ(Units(out), u"eins");
  auto other = MemoryStream(BuildStringFile({{5, u"", u"five"}}));
  // Reload drops the old contents first, so id 1 is gone and only id 5 remains.
  ASSERT_EQ(table->Reload(other.get()), 0u);
  EXPECT_EQ(table->Count(), 1);
  table->GetString(&out, 1, 0);
  EXPECT_EQ(Units(out), kStringTableMissing);
  table->Clear();
  EXPECT_EQ(table->Count(), 0);
}

TEST(gCStringTableTest, FindInFileReadsRecordsThroughAFileStream) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  auto file = FileStream(folder, "strings.bsf",
                         BuildStringFile({{1, u"", u"unnamed"},
                                          {2, u"first", u"a|b"},
                                          {3, u"second", u"c"},
                                          {4, u"first", u"later"}}));
  gCString out;
  // Searches the file itself, without a table. All the calls below share this one stream, so each
  // search has to start again from the beginning.
  gCStringTable::FindInFile(&out, file.get(), Text("first"), 1);
  EXPECT_EQ(Units(out), u"b");
  gCStringTable::FindInFile(&out, file.get(), Text("second"), 0);
  EXPECT_EQ(Units(out), u"c");
  // The first record named "first" decides. It has no part 2, and the later record of the same
  // name is not tried.
  gCStringTable::FindInFile(&out, file.get(), Text("first"), 2);
  EXPECT_EQ(Units(out), kStringTableMissing);
  gCStringTable::FindInFile(&out, file.get(), Text("third"), 0);
  EXPECT_EQ(Units(out), kStringTableMissing);
  // An empty name matches the first unnamed record. That is record 1, found although the search
  // for "third" has just read past it.
  gCStringTable::FindInFile(&out, file.get(), gCString(), 0);
  EXPECT_EQ(Units(out), u"unnamed");
  gCFile closed;
  gCStringTable::FindInFile(&out, &closed, Text("first"), 0);
  EXPECT_EQ(Units(out), kStringTableMissing);
}

TEST(gCStringTableTest, CreateAndLoadFileFromTheProgramFolder) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  std::filesystem::create_directory(folder.File("Resources"));
  WriteFileBytes(folder.File("Resources/test.bsf"), BuildStringFile({{9, u"", u"nine"}}));
  // The folders are global to the process, so the program folder is saved here and put back once
  // the loads are done.
  gCCoreFolders saved = {CoreFolders().programFolder, CoreFolders().supportFolder};
  CoreFolders().programFolder = Text(folder.Path() + "/");
  gCStringTable table;
  // The colon divides folder from file, so this names Resources/test.bsf below the program folder.
  EXPECT_EQ(table.LoadFile(Text("Resources:test.bsf"), 1), 0u);
  EXPECT_NE(table.LoadFile(Text("Resources:absent.bsf"), 1), 0u);
  CoreFolders().programFolder = saved.programFolder;
  gCString out;
  table.GetString(&out, 9, 0);
  EXPECT_EQ(Units(out), u"nine");

  auto file = MemoryStream(BuildStringFile({{9, u"n", u"nine"}}));
  // The caller owns the table that Create returns. Its second argument decides whether names are
  // kept.
  gCStringTable* created = gCStringTable::Create(file.get(), 1);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->KeepsNames(), 1u);
  EXPECT_EQ(created->Count(), 1);
  delete created;
  EXPECT_EQ(gCStringTable::Create(nullptr, 0), nullptr);
}

}  // namespace

// The table after loads of many records whose ids and names repeat, against the rule itself:
// the first entry with the id or (names kept) the same non-empty name is skipped or, replacing,
// removed and the record appended.
TEST(gCStringTableTest, ManyRepeatedIdsAndNamesLoadAsTheRuleSays) {
  struct Entry {
    uint32_t id;
    std::u16string name;
    std::u16string text;
  };
  // Makes the same records on every run from the seed; the unsigned arithmetic wraps by
  // definition.
  auto records = [](char16_t tag, uint32_t seed, int count) {
    std::vector<StringSpec> out;
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Ids run from 1 to 700, so 1500 records are bound to repeat some.
      const uint32_t id = 1 + (seed >> 8) % 700;
      const uint32_t named = (seed >> 20) % 5;
      std::u16string name;
      // About two records in five get a name, out of only 26 possible ones, so names clash often
      // as well.
      if (named < 2)
        name = u"n" + std::u16string(1, static_cast<char16_t>(u'a' + (seed >> 4) % 26));
      const std::string number = std::to_string(i);
      // Tag and index make each text unique, for example "f12", so a lookup shows exactly which
      // record survived.
      out.push_back({id, name, tag + std::u16string(number.begin(), number.end())});
    }
    return out;
  };
  // States the rule as a plain linear search, slow but easy to check against the table.
  auto model = [](std::vector<Entry>& table, const std::vector<StringSpec>& file, bool replace,
                  bool names) {
    for (const StringSpec& r : file) {
      int existing = -1;
      for (size_t i = 0; i < table.size() && existing < 0; ++i)
        if (table[i].id == r.id || (names && !r.name.empty() && table[i].name == r.name))
          existing = static_cast<int>(i);
      if (existing >= 0) {
        if (!replace) continue;
        // Only the first match goes, even if the record matches two entries. With {1, "na"} and
        // {2, "nb"} in the table, a record {2, "na"} removes the first, and two entries then have
        // id 2.
        table.erase(table.begin() + existing);
      }
      table.push_back({r.id, names ? r.name : u"", r.text});
    }
  };
  const std::vector<StringSpec> first = records(u'f', 7, 1500);
  const std::vector<StringSpec> second = records(u's', 11, 600);
  for (const uint32_t keepNames : {0u, 1u})
    for (const uint32_t replaceFirst : {0u, 1u})
      for (const uint32_t replaceSecond : {0u, 1u}) {
        SCOPED_TRACE(testing::Message()
                     << "names " << keepNames << " replace " << replaceFirst << replaceSecond);
        gCStringTable table(keepNames);
        auto a = MemoryStream(BuildStringFile(first));
        auto b = MemoryStream(BuildStringFile(second));
        ASSERT_EQ(table.Load(a.get(), replaceFirst), 0u);
        ASSERT_EQ(table.Load(b.get(), replaceSecond), 0u);
        std::vector<Entry> expected;
        model(expected, first, replaceFirst != 0, keepNames != 0);
        model(expected, second, replaceSecond != 0, keepNames != 0);
        ASSERT_EQ(table.Count(), static_cast<int32_t>(expected.size()));
        gCString out;
        // Ids 0 and 701 lie just outside the generated range and must give the error text.
        for (uint32_t id = 0; id <= 701; ++id) {
          const Entry* want = nullptr;
          // Ids can repeat in the table, as the rule removes one entry at most, so the expected
          // answer is the first entry in order.
          for (const Entry& e : expected)
            if (e.id == id && want == nullptr) want = &e;
          table.GetWholeString(&out, id);
          ASSERT_EQ(Units(out), want != nullptr ? want->text : kStringTableMissing) << id;
        }
        // Tries all 26 possible names. When names are not kept, each of them must give the error
        // text.
        for (char16_t c = u'a'; c <= u'z'; ++c) {
          const std::u16string name = u"n" + std::u16string(1, c);
          const Entry* want = nullptr;
          for (const Entry& e : expected)
            if (keepNames && e.name == name && want == nullptr) want = &e;
          gCString key;
          ASSERT_EQ(key.Assign(name.c_str()), 0u);
          table.GetWholeStringByName(&out, key);
          ASSERT_EQ(Units(out), want != nullptr ? want->text : kStringTableMissing);
        }
      }
}
