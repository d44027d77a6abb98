/*
 * Builds binary resource files in memory and checks how CTextList reads, shares and edits lists of
 * texts with values. The version in the file's ResourceIndex picks one of three layouts: text
 * alone, text with a value, or a reference into a string table. Shared lists are loaded on first
 * request into pool 0 of the application's resources and found there afterwards. Tests that
 * install such resources have to clear them again, since they point at locals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ResourceTestSupport.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/gCStringTable.h"

namespace {

// The text an entry of layout 3 gets when its string id is unknown or the string has no such part.
// The load itself still succeeds.
const std::u16string kMissing = u"%%String Table Error";

// Which arguments matter depends on the layout being written: the text for 1, text and value for
// 2, string id and part for 3.
TextListItem Item(const std::u16string& text, uint32_t value = 0, uint32_t stringId = 0,
                  uint32_t part = 0) {
  TextListItem item;
  item.text = Text16(text);
  item.value = value;
  item.stringId = stringId;
  item.part = part;
  return item;
}

// Asks GetValue once for each text, so the result is as long as the list even when fewer values
// are stored.
std::vector<uint32_t> Values(const CTextList& list) {
  std::vector<uint32_t> out;
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.GetValue(i));
  return out;
}

// A resource file of one version holding an image block with the list's id first, then the
// list, so every load scans past a block of another type.
struct ListFile {
  // Owns the stream that the index was loaded from. The application's resources may point at both,
  // so a ListFile has to stay alive until they are cleared.
  std::unique_ptr<gCMemFile> file;
  ResourceIndex index;
  explicit ListFile(uint32_t version, const Bytes& payload) {
    file = MemoryStream(BuildResourceFile(version, {{kResourceImage, 30, u"picture", Bytes(5, 1)},
                                                    {kResourceTextList, 30, u"menu", payload}}));
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
    // googletest does not allow that in a constructor.
    EXPECT_EQ(LoadResourceIndex(&index, file.get()), 0u);
  }
};

// The file with its index, and the pools, as the application's own.
void InstallAsTheApplications(ListFile& list, CResourcePool* pools) {
  AppResourceSet set;
  set.systemFile = list.file.get();
  set.systemIndex = &list.index;
  set.pools = pools;
  SetAppResources(&set);
}

TEST(CTextListTest, ReadsTheThreeLayouts) {
  auto strings = std::make_unique<gCStringTable>();
  auto stringFile = MemoryStream(BuildStringFile({{500, u"", u"Open|Close"}, {501, u"", u"Quit"}}));
  ASSERT_EQ(strings->Load(stringFile.get(), 1), 0u);

  ListFile v1(1, TextListPayload(1, {Item(u"red"), Item(u""), Item(u"blue")}));
  CTextList one;
  ASSERT_EQ(one.LoadById(30, v1.file.get(), &v1.index, nullptr), 0u);
  EXPECT_EQ(Units(one.Name()), u"menu");
  EXPECT_EQ(ListTexts(one), (std::vector<std::u16string>{u"red", u"", u"blue"}));
  // Layout 1 stores no values, and GetValue answers 0xFFFFFFFF while a list has none.
  EXPECT_EQ(Values(one), (std::vector<uint32_t>(3, 0xFFFFFFFFu)));

  ListFile v2(2, TextListPayload(2, {Item(u"small", 8), Item(u"large", 64)}));
  CTextList two;
  ASSERT_EQ(two.LoadByName(Text("menu"), v2.file.get(), &v2.index, nullptr), 0u);
  EXPECT_EQ(two.GetId(), 30u);
  EXPECT_EQ(ListTexts(two), (std::vector<std::u16string>{u"small", u"large"}));
  EXPECT_EQ(Values(two), (std::vector<uint32_t>{8, 64}));

  // Parts are separated by a bar and counted from 0, so part 1 of "Open|Close" is "Close". Id 777
  // is not in the table and part 5 of string 500 does not exist, so both give the error text. The
  // value of each entry is its string id.
  ListFile v3(3, TextListPayload(3, {Item(u"", 0, 500, 1), Item(u"", 0, 501, 0),
                                     Item(u"", 0, 777, 0), Item(u"", 0, 500, 5)}));
  CTextList three;
  ASSERT_EQ(three.LoadById(30, v3.file.get(), &v3.index, strings.get()), 0u);
  EXPECT_EQ(ListTexts(three), (std::vector<std::u16string>{u"Close", u"Quit", kMissing, kMissing}));
  EXPECT_EQ(Values(three), (std::vector<uint32_t>{500, 501, 777, 500}));
}

TEST(CTextListTest, WithoutAnIndexTheLayoutIsOne) {
  // Layout 2 bytes read as layout 1: the value's bytes join the next text.
  ListFile v2(2, TextListPayload(2, {Item(u"a", 0x000A000D)}));
  CTextList list;
  // Without an index there is no version to go by. The count is one, so reading ends after "a" and
  // the value behind it is never taken as a value.
  ASSERT_EQ(list.LoadById(30, v2.file.get(), nullptr, nullptr), 0u);
  EXPECT_EQ(ListTexts(list), (std::vector<std::u16string>{u"a"}));
  EXPECT_EQ(list.GetValue(0), 0xFFFFFFFFu);
}

TEST(CTextListTest, LayoutThreeUsesTheApplicationsTableWhenNoneIsGiven) {
  gCStringTable table;
  auto stringFile = MemoryStream(BuildStringFile({{900, u"", u"Kolvane"}}));
  ASSERT_EQ(table.Load(stringFile.get(), 1), 0u);
  AppResourceSet set;
  set.strings = &table;
  SetAppResources(&set);
  ListFile v3(3, TextListPayload(3, {Item(u"", 0, 900, 0)}));
  CTextList list;
  EXPECT_EQ(list.LoadById(30, v3.file.get(), &v3.index, nullptr), 0u);
  // The texts are looked up during the load and kept in the list, so it still reads "Kolvane"
  // after the application's table is gone.
  SetAppResources(nullptr);
  EXPECT_EQ(ListTexts(list), (std::vector<std::u16string>{u"Kolvane"}));
}

// Null file, index and strings mean the application's own. The first Get loads the list and puts
// it in pool 0, which owns it; later requests by id or by name return the same object. A request
// for an id that is not in the file adds nothing to the pool.
TEST(CTextListTest, SharedListsLiveInPoolZero) {
  CResourcePool pools[kResourcePoolCount];
  ListFile v1(1, TextListPayload(1, {Item(u"x")}));
  InstallAsTheApplications(v1, pools);
  CTextList* first = CTextList::Get(30, nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetPooled(), 1u);
  EXPECT_EQ(CTextList::Get(30, nullptr, nullptr, nullptr), first);
  EXPECT_EQ(CTextList::GetByName(Text("menu"), nullptr, nullptr, nullptr), first);
  EXPECT_EQ(pools[0].Count(), 1);
  EXPECT_EQ(CTextList::Get(31, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(pools[0].Count(), 1);
  SetAppResources(nullptr);
  // With the resources cleared there is no file to fall back on, so the answer is null.
  EXPECT_EQ(CTextList::CreateFromResource(30, nullptr, nullptr, nullptr), nullptr);
}

// A search by id or name alone would stop at the image list, and casting that to CTextList would
// be wrong, so the type has to match as well. The final count of 2 shows that the request by name
// reused the list which the request by id had loaded.
TEST(CTextListTest, ASharedListIsNeverAnImageListOfTheSameIdOrName) {
  // Pool 0 holds image lists too; one with the list's id and name comes first.
  CResourcePool pools[kResourcePoolCount];
  auto* images = new gCResourceObject(kResourceImageList);
  images->SetId(30);
  ASSERT_EQ(images->Name().Assign(Text("menu")), 0u);
  ASSERT_EQ(pools[0].Add(images), 0u);
  ListFile v1(1, TextListPayload(1, {Item(u"x")}));
  InstallAsTheApplications(v1, pools);
  CTextList* byId = CTextList::Get(30, nullptr, nullptr, nullptr);
  CTextList* byName = CTextList::GetByName(Text("menu"), nullptr, nullptr, nullptr);
  // Cleared before the assertions, since a failing ASSERT returns at once and would leave the
  // resources pointing at dead locals.
  SetAppResources(nullptr);
  ASSERT_NE(byId, nullptr);
  EXPECT_NE(static_cast<gCResourceObject*>(byId), images);
  EXPECT_EQ(ListTexts(*byId), (std::vector<std::u16string>{u"x"}));
  EXPECT_EQ(byName, byId);
  EXPECT_EQ(pools[0].Count(), 2);
}

TEST(CTextListTest, HeadReadFailuresAreReportedWith23) {
  struct Case {
    Bytes payload;
    const char16_t* detail;
  };
  // Despite its name this payload holds only the four bytes of the exclusivity field, so the read
  // of the entry count is the one that fails. The other case has two bytes, too few even for the
  // first field.
  Bytes countOnly;
  AppendU32(countOnly, 0);
  const std::vector<Case> cases = {{Bytes{1, 2}, u"Error reading exclusivity"},
                                   {countOnly, u"Error reading number of entries"}};
  for (const Case& c : cases) {
    // The recorded boxes are shared by the whole process and each case expects exactly one, so the
    // record is emptied before every load and once more at the end.
    HeadlessMessageBoxes().Clear();
    // The list is the file's last block, so its payload really ends there.
    auto file = MemoryStream(BuildResourceFile(1, {{kResourceTextList, 4, u"", c.payload}}));
    CTextList list;
    EXPECT_EQ(list.LoadById(4, file.get(), nullptr, nullptr), kStatusReadWrite);
    ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
    const std::u16string& text = HeadlessMessageBoxes().Shown()[0].text;
    EXPECT_NE(text.find(u"reading data from a binary resource file"), std::u16string::npos);
    EXPECT_NE(text.find(c.detail), std::u16string::npos);
  }
  HeadlessMessageBoxes().Clear();
}

TEST(CTextListTest, ADamagedCountStopsAtTheEndKeepingWhatWasRead) {
  Bytes payload;
  AppendU32(payload, 0);
  // The count claims over four billion entries but the payload holds one. Loading ends at the
  // first failed read, not at the count, and reports it while keeping the entry already read.
  AppendU32(payload, 0xFFFFFFFFu);
  for (uint8_t b : Utf16(u"only\r\n")) payload.push_back(b);
  auto file = MemoryStream(BuildResourceFile(1, {{kResourceTextList, 4, u"", payload}}));
  CTextList list;
  EXPECT_EQ(list.LoadById(4, file.get(), nullptr, nullptr), kStatusReadWrite);
  EXPECT_EQ(ListTexts(list), (std::vector<std::u16string>{u"only"}));
}

TEST(CTextListTest, EntriesSelectionAndValues) {
  CTextList list;
  EXPECT_EQ(list.GetValue(0), 0xFFFFFFFFu);
  ASSERT_EQ(list.AddEntry(Text("a"), 1), 0u);
  ASSERT_EQ(list.AddEntry(Text("c"), 3), 0u);
  ASSERT_EQ(list.InsertEntry(1, Text("b"), 2), 0u);
  EXPECT_EQ(ListTexts(list), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(Values(list), (std::vector<uint32_t>{1, 2, 3}));
  gCString out;
  list.SelectString(&out, 2);
  EXPECT_EQ(Units(out), u"c");
  EXPECT_EQ(list.GetCurrentIndex(), 2);
  // An index past the end empties the output but leaves the selection at 2.
  list.SelectString(&out, 7);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(list.GetCurrentIndex(), 2);
  // With three entries, 3 is the first index past the end, and removal refuses it instead of
  // clamping.
  EXPECT_EQ(list.RemoveEntry(3), kStatusBadParameter);
  EXPECT_EQ(list.RemoveEntry(-1), kStatusBadParameter);
  EXPECT_EQ(list.RemoveEntry(0), 0u);
  EXPECT_EQ(ListTexts(list), (std::vector<std::u16string>{u"b", u"c"}));
  // Past the last text there is no value at all. This differs from a text that merely has no value
  // of its own, as in the test below.
  EXPECT_EQ(list.GetValue(5), 0xFFFFFFFFu);
  EXPECT_EQ(list.Clear(), 0u);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.InsertEntry(-1, Text("x"), 0), kStatusBadParameter);
}

TEST(CTextListTest, AnEntryPastTheLastValueHasTheLastValue) {
  // A layout-1 list that later gains one value through AddEntry.
  ListFile v1(1, TextListPayload(1, {Item(u"one"), Item(u"two")}));
  CTextList list;
  ASSERT_EQ(list.LoadById(30, v1.file.get(), &v1.index, nullptr), 0u);
  // The two loaded texts brought no values, so 42 is stored as the first value although it came
  // with the third text. Index 0 finds it directly, and 1 and 2 lie past the last value and get
  // the last one.
  ASSERT_EQ(list.AddEntry(Text("three"), 42), 0u);
  EXPECT_EQ(Values(list), (std::vector<uint32_t>{42, 42, 42}));
}

}  // namespace
