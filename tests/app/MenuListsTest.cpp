// The recent-file and filter menus' lists, from what the engine reports.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/AppMenuLists.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"
#include "plugins/CPSFilterPluginManager.h"
#include "ui/data/CKV3MenuManager.h"

namespace {

// Copies by pointer and length into a standard string, so the checks below compare whole values
// with its equality.
std::u16string U(const gCString& s) {
  return std::u16string(s.Text(), static_cast<size_t>(s.GetLength()));
}

// A nonzero `hidden` goes out as the record's `incompatible`, which keeps the filter out of its
// sub-list.
struct Filter {
  std::u16string name;
  int32_t serial;
  int32_t hidden;
};
struct Category {
  std::u16string name;
  std::vector<Filter> filters;
};

// Stands in for the engine as command target. A request carries its indices in, and the answer is
// written back into the same record. A test changes `recent`, `categories` or `lastFilter` and
// fills the lists again.
class ListEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    EXPECT_EQ(flag, 0) << std::hex << id << " is read, never set";
    // The message id alone tells what the pointer leads to, so each branch must cast to the type
    // its sender passed: a bare integer for the counts, a record for the rest.
    void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(b));
    if (id == engine_msg::kRecentCount) {
      *static_cast<int32_t*>(p) = static_cast<int32_t>(recent.size());
    } else if (id == engine_msg::kRecentEntry) {
      auto* r = static_cast<RecentFileRequest*>(p);
      // `at` throws for an index past the end, so a filler that asks beyond the reported count
      // fails the test instead of reading stray memory.
      r->path = gCString(recent.at(static_cast<size_t>(r->index)).c_str());
    } else if (id == kMsgFilterCategoryCount) {
      *static_cast<uint32_t*>(p) = static_cast<uint32_t>(categories.size());
    } else if (id == kMsgFilterCategory) {
      auto* r = static_cast<FilterCategoryRecord*>(p);
      const Category& c = categories.at(static_cast<size_t>(r->index));
      r->name = gCString(c.name.c_str());
      // Hidden filters are counted too. For "a>b" the count is 2, and the filler has to ask for
      // both before it can drop the second.
      r->count = static_cast<int32_t>(c.filters.size());
    } else if (id == kMsgFilterEntry) {
      auto* r = static_cast<FilterEntryRecord*>(p);
      const Filter& f = categories.at(static_cast<size_t>(r->category))
                            .filters.at(static_cast<size_t>(r->filter));
      r->name = gCString(f.name.c_str());
      r->serial = f.serial;
      r->incompatible = f.hidden;
    } else if (id == kMsgFilterRun) {
      // The serial of the last filter run, or -1 when there is none.
      static_cast<FilterRunRequest*>(p)->serial = lastFilter;
    }
    return 0;
  }
  std::vector<std::u16string> recent;
  std::vector<Category> categories;
  int32_t lastFilter = -1;
};

class TextHost : public UiHost {
 public:
  gCString GetUiString(uint32_t id, uint32_t) override {
    // The dashes are only the separator's text. The expected lists carry them under other values,
    // such as 3000000025 among the recent files.
    if (id == 3001000417u) return gCString(u"--");
    if (id == 0xB2DFA04Au) return gCString(u"Clear Recent");
    if (id == 0xB2DFA123u) return gCString(u"Redo Filter");
    return gCString();
  }
  gCString GetCommandText(uint32_t id) override { return GetUiString(id, 0); }
  // Sends the filter menu's id to the same filler the tests call directly, with the redo entry
  // asked for; other ids fill nothing.
  int32_t FillDynamicMenu(uint32_t menuId, CTextList* list) override {
    return menuId == 100012u ? FillFilterMenuList(list, true) : 0;
  }
};

class MenuLists : public ::testing::Test {
 protected:
  void SetUp() override {
    gCMemFile record;
    // This text is the first part of the sub-lists' names, as in "Filters_Blur".
    ASSERT_EQ(WriteStringRecord(&record, 280, gCString(), gCString(u"Filters")), 0u);
    ASSERT_EQ(strings.Load(&record, 1), kStatusOk);
    AppResourceSet set;
    set.strings = &strings;
    set.pools = pools;
    SetAppResources(&set);
    SetUiHost(&host);
    SetEngineCommandTarget(&engine);
  }
  // The three globals point at members of this fixture, so they are cleared before those members
  // go.
  void TearDown() override {
    SetEngineCommandTarget(nullptr);
    SetUiHost(nullptr);
    SetAppResources(nullptr);
  }
  // Text and value in list order, so one comparison checks content, order and number of entries.
  static std::vector<std::pair<std::u16string, uint32_t>> Entries(const CTextList& list) {
    std::vector<std::pair<std::u16string, uint32_t>> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
      gCString text;
      list.GetEntryText(&text, i);
      out.emplace_back(U(text), list.GetValue(i));
    }
    return out;
  }
  CTextList* Pooled(const char16_t* name) {
    return dynamic_cast<CTextList*>(pools[0].FindByName(gCString(name)));
  }

  gCStringTable strings;
  CResourcePool pools[kResourcePoolCount];
  TextHost host;
  ListEngine engine;
  CTextList list;
};

using Entry = std::pair<std::u16string, uint32_t>;

TEST_F(MenuLists, RecentFiles) {
  EXPECT_EQ(FillRecentFileList(nullptr), 0);
  (void)list.AddEntry(gCString(u"stale"), 1);
  // The stale entry goes even when there are no recent files, and the clear command left behind is
  // not counted in the result.
  EXPECT_EQ(FillRecentFileList(&list), 0);
  EXPECT_EQ(Entries(list), (std::vector<Entry>{{u"Clear Recent", 0xB2DFA04Au}}));
  engine.recent = {u"/home/a/Sea.ptg", u"/home/a/ \t", u"/tmp/Hills two.ptg"};
  // The second path has only blanks for a file name and gets no row, yet it keeps its number:
  // index 0 gives 268 and index 2 gives 270. The result is still 3, so it is not the number of
  // file rows.
  EXPECT_EQ(FillRecentFileList(&list), 3);
  EXPECT_EQ(Entries(list), (std::vector<Entry>{{u"Sea.ptg", 268},
                                               {u"Hills two.ptg", 270},
                                               {u"--", 3000000025u},
                                               {u"Clear Recent", 0xB2DFA04Au}}));
}

TEST_F(MenuLists, FilterCategoriesAndRedo) {
  engine.categories = {
      {u"Blur", {{u"Soft>Wide", 7, 0}, {u"*Glow+", 8, 0}}},
      {u"", {{u"Lost", 9, 0}}},
      {u"a>b", {{u"Twist", 11, 0}, {u"Hidden", 12, 1}}},
      {u"Secret", {{u"Only", 13, 1}}},
  };
  engine.lastFilter = 8;
  // The result is the number of categories the engine reports, not of rows; the long-name test
  // gets 2 for four rows.
  EXPECT_EQ(FillFilterMenuList(&list, true), 4);
  // A category's value is its index plus one, so "a>b" at index 2 gets 3 although the unnamed one
  // before it is left out. What follows ">" names the pooled sub-list, so a ">" inside a name
  // becomes a space.
  EXPECT_EQ(Entries(list), (std::vector<Entry>{{u"Blur>Filters_Blur", 1},
                                               {u"a b>Filters_a b", 3},
                                               {u"--", 0xB2DFA1E1u},
                                               {u"Redo Filter:  *Glow+", 0xB2DFA123u}}));
  CTextList* blur = Pooled(u"Filters_Blur");
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->GetId(), 0x17000000u);
  // In a sub-list a leading "*" becomes "o" and a closing "+" becomes "-", while the redo entry
  // above keeps "*Glow+" as it is.
  EXPECT_EQ(Entries(*blur), (std::vector<Entry>{{u"Soft Wide", 7}, {u"oGlow-", 8}}));
  ASSERT_NE(Pooled(u"Filters_a b"), nullptr);
  EXPECT_EQ(Entries(*Pooled(u"Filters_a b")), (std::vector<Entry>{{u"Twist", 11}}));
  // A category of hidden filters only: its sub-list is pooled, but the menu has no entry for it.
  ASSERT_NE(Pooled(u"Filters_Secret"), nullptr);
  EXPECT_EQ(Pooled(u"Filters_Secret")->Count(), 0);
  // Filled again in place, without a last filter.
  engine.lastFilter = -1;
  // A second fill must reuse the pooled sub-lists: the pool does not grow, `blur` stays valid, and
  // it holds two entries again rather than four.
  const int32_t pooled = pools[0].Count();
  EXPECT_EQ(FillFilterMenuList(&list, true), 4);
  EXPECT_EQ(pools[0].Count(), pooled);
  EXPECT_EQ(list.Count(), 4);
  gCString redo;
  list.GetEntryText(&redo, 3);
  EXPECT_EQ(U(redo), u"Redo Filter");
  EXPECT_EQ(Entries(*blur).size(), 2u);
}

// A category or filter name of any length keeps the menu narrow: past 40 units its end gives
// way to an ellipsis, in the category's entry, the filter's and the redo entry; two long
// categories that begin alike keep sub-lists of their own. A name that fits stays whole.
TEST_F(MenuLists, LongNamesAreShortenedWithAnEllipsis) {
  const std::u16string longCategory(255, u'C');
  // Also 255 units and different only in the last, so both categories shorten to the same label
  // and only the full sub-list names tell them apart.
  const std::u16string otherCategory = std::u16string(254, u'C') + u"D";
  // 38 units, a surrogate pair of two and four more make 44. Keeping 39 would split the pair, so
  // 38 stay and the ellipsis makes 39.
  const std::u16string longFilter = std::u16string(38, u'F') + u"\U0001F600" + u"tail";
  // Exactly 40 units, the longest name left whole.
  const std::u16string fits(40, u'E');
  engine.categories = {
      {longCategory.c_str(), {{longFilter.c_str(), 7, 0}, {fits.c_str(), 8, 0}}},
      {otherCategory.c_str(), {{u"Twist", 9, 0}}},
  };
  engine.lastFilter = 7;
  EXPECT_EQ(FillFilterMenuList(&list, true), 2);
  const std::vector<Entry> entries = Entries(list);
  ASSERT_EQ(entries.size(), 4u);
  const std::u16string shortCategory = std::u16string(39, u'C') + u"\u2026";
  EXPECT_EQ(entries[0].first, shortCategory + u">Filters_" + longCategory);
  EXPECT_EQ(entries[1].first, shortCategory + u">Filters_" + otherCategory);
  // The emoji's first half would stand alone at the cut: it goes with the rest.
  const std::u16string shortFilter = std::u16string(38, u'F') + u"\u2026";
  EXPECT_EQ(entries[3].first, u"Redo Filter:  " + shortFilter);
  CTextList* first = Pooled((u"Filters_" + longCategory).c_str());
  CTextList* second = Pooled((u"Filters_" + otherCategory).c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(Entries(*first), (std::vector<Entry>{{shortFilter, 7}, {fits, 8}}));
  EXPECT_EQ(Entries(*second), (std::vector<Entry>{{u"Twist", 9}}));
}

TEST_F(MenuLists, NoFiltersLeavesOnlyTheRedoEntry) {
  (void)list.AddEntry(gCString(u"stale"), 1);
  // With false there is no redo entry, and the list is still emptied.
  EXPECT_EQ(FillFilterMenuList(&list, false), 0);
  EXPECT_EQ(list.Count(), 0);
  engine.categories = {{u"Hidden", {{u"Only", 3, 1}}}};
  // The one category has no visible filter, so it gets no entry and no separator is put before the
  // redo entry, though it still counts in the result.
  EXPECT_EQ(FillFilterMenuList(&list, true), 1);
  EXPECT_EQ(Entries(list), (std::vector<Entry>{{u"Redo Filter", 0xB2DFA123u}}));
}

// The menu manager greys "Redo Last Filter" from the registry's own answer about the last
// filter, read into the registry's record.
TEST_F(MenuLists, RedoIsGreyedWithoutALastFilter) {
  engine.categories = {{u"Blur", {{u"Soft", 7, 0}}}};
  CKV3MenuManager menus;
  for (const int32_t last : {-1, 7}) {
    engine.lastFilter = last;
    // Both arrays are new for each turn, so a greyed entry from the -1 turn cannot pass for one in
    // the turn with filter 7.
    gCArray<uint32_t> checked;
    gCArray<uint32_t> disabled;
    ASSERT_EQ(menus.PrepareDynamicMenu(100012u, &list, &checked, &disabled), kStatusOk);
    bool redoGreyed = false;
    for (int32_t i = 0; i < disabled.Count(); ++i) redoGreyed |= disabled[i] == 0xB2DFA123u;
    EXPECT_EQ(redoGreyed, last == -1) << last;
    // Blur, the separator and redo, in both turns: the list is refilled rather than added to, and
    // redo is greyed, not removed.
    EXPECT_EQ(list.Count(), 3);
  }
}

}  // namespace
