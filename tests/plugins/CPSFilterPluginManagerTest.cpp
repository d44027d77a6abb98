// The registry over real folders: which files become modules, how filters group into
// categories, the messages of the interface, and the user's folders in the settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "PluginTestFolder.h"
#include "framework/core/AllocHooks.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/shell/gCProgress.h"
#include "platform/Clock.h"
#include "plugins/CPSFilterPluginManager.h"

namespace {

using namespace plugintest;
using Manager = CPSFilterPluginManager;

// Flattens the registry into (name, filter count) pairs in the order Categories() holds them, so a
// whole grouping is compared in one check and a failure prints it. A test with several module
// files that cares only about the grouping has to sort the result first.
std::vector<std::pair<std::u16string, size_t>> CategoryList(const Manager& m) {
  std::vector<std::pair<std::u16string, size_t>> out;
  for (const auto& c : m.Categories()) out.emplace_back(c->name.Text(), c->filters.size());
  return out;
}

// Builds a loadable image whose one filter offers only CMYK. Index 2 is the mode property, as
// FilterProperties puts kind and version before it; changing that order would overwrite another
// property here. CheckPiPL refuses the mode bytes 04 00 00 00, so the module yields no filter.
std::vector<uint8_t> CmykOnly() {
  auto props = pipltest::FilterProperties("Colour", "Separate");
  props[2].data = {0x04, 0, 0, 0};
  return pipltest::MakeElf(pipltest::MakeSection({pipltest::MakeList(props)}));
}

TEST(CPSFilterPluginManagerTest, ProbesModulesAndGroupsFilters) {
  ScopedTempFolder root;
  const std::string dir = root.Path() + "/plugins";
  // Three of the files written here are meant to register: two.8bf, CAPS.8BF and other.8Bf.
  // Between them they show that subfolders are searched and that the extension matches in any
  // letter case.
  WriteFile(dir + "/two.8bf", Module({{"Blur", "Soft"}, {"Blur", "Hard"}}));
  WriteFile(dir + "/sub/deeper/CAPS.8BF", Module({{"Blur <Fast>", "Quick"}}));
  WriteFile(dir + "/other.8Bf", Module({{"Blur <Fast>", "Quicker"}, {"Blur [Fast]", "Quickest"}}));
  WriteFile(dir + "/library.dll", Module({{"Hidden", "Dll"}}));
  WriteFile(dir + "/cmyk.8bf", CmykOnly());
  WriteFile(dir + "/text.8bf", std::vector<uint8_t>(100, 'x'));
  pipltest::ElfLayout other;
  // Picks the word size this test process does not have: a 64-bit build writes wide false with
  // machine 3, a 32-bit build wide true with machine 62. The file therefore stays foreign on
  // either build.
  other.wide = sizeof(void*) != 8;
  other.machine = other.wide ? 62 : 3;
  WriteFile(dir + "/otherclass.8bf", pipltest::MakeElf(pipltest::MakeSection({}), other));
  auto cut = Module({{"Cut", "Short"}});
  // The front of the file is a proper module; only its second half is gone. The probe has to
  // notice that the data ends early rather than trust what the front promises.
  cut.resize(cut.size() / 2);
  WriteFile(dir + "/cut.8bf", cut);
  // A pipe is no module, and probing it must not wait for a writer.
  ASSERT_EQ(mkfifo((dir + "/pipe.8bf").c_str(), 0600), 0);

  // The manager is handed no host, so the fake works simply by existing while the manager runs.
  // Its folder is filled in before LoadPluginFolders is called.
  FakePluginHost host;
  host.pluginFolder = dir;
  Manager m;
  m.LoadPluginFolders();
  // The plug-in folder also listed among the user's folders: its modules are registered once.
  gCFolderRef same = Folder(dir);
  // The message carries the address of the folder as a plain integer, so the gCFolderRef has to
  // stay alive until HandleMessage returns.
  ASSERT_EQ(m.HandleMessage(kMsgFilterFolderAdd, 0, reinterpret_cast<uint64_t>(&same), 1), 0);
  ASSERT_EQ(m.ScanPlugins(), kStatusOk);
  // Three, not six: listing the same folder twice adds nothing. The .dll, the CMYK-only module,
  // the text, the foreign word size, the cut file and the pipe are left out without making the
  // scan fail.
  EXPECT_EQ(m.Modules().size(), 3u);
  auto categories = CategoryList(m);
  // The order of categories follows the order in which files are found, which a file system does
  // not promise, so the list is sorted before it is compared.
  std::sort(categories.begin(), categories.end());
  // Angle brackets in a category name become square ones before grouping. CAPS.8BF gives one
  // filter under "Blur <Fast>", other.8Bf gives one under that name and one under "Blur [Fast]",
  // and all three land in the same category. The two filters of two.8bf make up "Blur".
  EXPECT_EQ(categories, (decltype(categories){{u"Blur", 2}, {u"Blur [Fast]", 3}}));
  for (const auto& c : m.Categories())
    for (const auto& f : c->filters) {
      // moduleIndex is signed and points into Modules(). The sign is checked first, so the cast in
      // the next check works on a value that is not negative.
      ASSERT_GE(f->moduleIndex, 0);
      ASSERT_LT(static_cast<size_t>(f->moduleIndex), m.Modules().size());
      EXPECT_TRUE(f->entryPoint == u"PluginMain");
    }
  EXPECT_EQ(m.Scanned(), 1);
}

TEST(CPSFilterPluginManagerTest, ProbingRunsNoCodeAndLinkLoopsEnd) {
  ScopedTempFolder root;
  const std::string dir = root.Path() + "/loop";
  WriteFile(dir + "/a.8bf", Module({{"Loop", "A"}}));
  // The link points back at the folder that holds it, so a.8bf is also reachable as again/a.8bf,
  // again/again/a.8bf and so on. A scan that followed links without remembering where it had been
  // would descend until the system stopped it.
  ASSERT_EQ(symlink(dir.c_str(), (dir + "/again").c_str()), 0);
  FakePluginHost host;
  host.pluginFolder = dir;
  Manager m;
  m.LoadPluginFolders();
  ASSERT_EQ(m.ScanPlugins(), kStatusOk);
  // One file is one module, however many paths lead to it.
  EXPECT_EQ(m.Modules().size(), 1u);
  // decltype only takes the type of the expression; CategoryList is not called a second time.
  EXPECT_EQ(CategoryList(m), (decltype(CategoryList(m)){{u"Loop", 1}}));
}

TEST(CPSFilterPluginManagerTest, SkipListMarksFilters) {
  ScopedTempFolder root;
  WriteFile(root.Path() + "/p/art.8bf", Module({{"artistic", "DRY BRUSH"}, {"artistic", "Wet"}}));
  // The bytes spell " windows | Artistic|Dry Brush" and a line end: three fields parted by bars,
  // the last two being category and filter. The match must ignore the spaces around a field and
  // the letter case, since the module says "artistic" and "DRY BRUSH", yet keep the space inside
  // "Dry Brush".
  WriteFile(root.Path() + "/skip.txt",
            {' ', 'w', 'i', 'n', 'd', 'o', 'w', 's', ' ', '|', ' ', 'A', 'r', 't', 'i',
             's', 't', 'i', 'c', '|', 'D', 'r', 'y', ' ', 'B', 'r', 'u', 's', 'h', '\n'});
  FakePluginHost host;
  host.pluginFolder = root.Path() + "/p";
  host.skipList = root.Path() + "/skip.txt";
  Manager m;
  m.LoadPluginFolders();
  ASSERT_EQ(m.ScanPlugins(), kStatusOk);
  ASSERT_EQ(m.Categories().size(), 1u);
  const auto& filters = m.Categories()[0]->filters;
  // A filter on the skip list is marked, not dropped, so both are still listed, in the order the
  // module gives them.
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0]->incompatible, 1);
  EXPECT_EQ(filters[1]->incompatible, 0);
  FilterEntryRecord entry;
  // Category and filter of the record are left at their defaults, and the answer is the first
  // filter of the first category. The mark, name and serial read through the message must agree
  // with those in the registry.
  ASSERT_EQ(m.HandleMessage(kMsgFilterEntry, 0, reinterpret_cast<uint64_t>(&entry), 0), 0);
  EXPECT_EQ(entry.incompatible, 1);
  EXPECT_TRUE(entry.name == u"DRY BRUSH");
  EXPECT_EQ(entry.serial, filters[0]->serial);
}

TEST(CPSFilterPluginManagerTest, FolderMessages) {
  FakePluginHost host;
  Manager m;
  m.LoadPluginFolders();
  // The first argument is 0 for each folder message; the second holds either an address or, for a
  // removal, the index itself.
  auto send = [&](uint32_t id, uint64_t b, int32_t flag) {
    return m.HandleMessage(id, 0, b, flag);
  };
  for (const char* path : {"/a", "/b", "/c"}) {
    gCFolderRef folder = Folder(path);
    ASSERT_EQ(send(kMsgFilterFolderAdd, reinterpret_cast<uint64_t>(&folder), 1), 0);
  }
  uint32_t count = 0;
  EXPECT_EQ(send(kMsgFilterFolderCount, reinterpret_cast<uint64_t>(&count), 0), 0);
  EXPECT_EQ(count, 3u);
  struct PathCase {
    int32_t index, flag;
    int64_t result;
    std::u16string path;
  };
  // Indexes count from 0, and a path comes back with a slash at its end, so "/b" reads as "/b/".
  // Index 3 equals the number of folders and is already out of range.
  const PathCase paths[] = {
      {1, 0, 0, u"/b/"},
      {2, 0, 0, u"/c/"},
      {3, 0, kStatusBadParameter, u""},
      {-1, 0, kStatusBadParameter, u""},
      {1, 1, 0, u""},  // with flag 1 nothing
  };
  for (const PathCase& c : paths) {
    FilterFolderPathRecord record;
    record.index = c.index;
    EXPECT_EQ(send(kMsgFilterFolderPath, reinterpret_cast<uint64_t>(&record), c.flag), c.result)
        << c.index << " " << c.flag;
    gCString text;
    // The path is read after refused calls too, which shows that they leave the record's path
    // empty instead of filling in a neighbouring folder.
    record.path.GetPath(&text);
    EXPECT_TRUE(text == c.path.c_str()) << c.index << " " << c.flag;
  }
  struct RemoveCase {
    int64_t index, result;
    size_t left;
  };
  // The rows run in order on one manager, so each starts from what the last one left: 3 and -2 are
  // refused and three folders stay, 0 removes one and leaves two, -1 removes the rest, and 0 is
  // then refused because the list is empty.
  const RemoveCase removes[] = {{3, kStatusBadParameter, 3},
                                {-2, kStatusBadParameter, 3},
                                {0, 0, 2},
                                {-1, 0, 0},
                                {0, kStatusBadParameter, 0}};
  for (const RemoveCase& c : removes) {
    // The cast turns -1 into 0xFFFFFFFFFFFFFFFF. The receiver has to read the value as signed
    // again, or -1 (remove all) and -2 (refused) would both be just huge indexes.
    EXPECT_EQ(send(kMsgFilterFolderRemove, static_cast<uint64_t>(c.index), 1), c.result) << c.index;
    EXPECT_EQ(m.Folders().size(), c.left) << c.index;
  }
}

TEST(CPSFilterPluginManagerTest, CategoryMessagesScanOnceAndRescansAdd) {
  ScopedTempFolder root;
  const std::string dir = root.Path() + "/p";
  WriteFile(dir + "/one.8bf", Module({{"Blur", "Soft"}, {"Sharpen", "More"}}));
  FakePluginHost host;
  host.pluginFolder = dir;
  Manager m;
  m.LoadPluginFolders();
  uint32_t categories = 0;
  // No ScanPlugins call comes before this: the first count message makes the manager scan by
  // itself.
  ASSERT_EQ(m.HandleMessage(kMsgFilterCategoryCount, 0, reinterpret_cast<uint64_t>(&categories), 0),
            0);
  EXPECT_EQ(categories, 2u);
  // A module added now is not seen by a second count, only by a rescan.
  WriteFile(dir + "/two.8bf", Module({{"Noise", "Add"}}));
  ASSERT_EQ(m.HandleMessage(kMsgFilterCategoryCount, 0, reinterpret_cast<uint64_t>(&categories), 0),
            0);
  EXPECT_EQ(categories, 2u);
  // Kept to show that a rescan leaves known filters as they are: a serial taken before it still
  // names the same filter afterwards.
  const int32_t firstSerial = m.Categories()[0]->filters[0]->serial;
  m.SetLastFilter(firstSerial);
  ASSERT_EQ(m.HandleMessage(kMsgFilterRescan, 0, 0, 1), 0);
  // The remembered filter is dropped by a rescan even though that filter is still there, with its
  // serial unchanged.
  EXPECT_EQ(m.LastFilter(), -1);
  // The new category is added behind the known ones. Blur stays at index 0 with its old serial,
  // and Noise appears at index 2 with a higher serial, as serials are handed out in rising order.
  ASSERT_EQ(m.Categories().size(), 3u);
  EXPECT_EQ(m.Categories()[0]->filters[0]->serial, firstSerial);
  EXPECT_GT(m.Categories()[2]->filters[0]->serial, firstSerial);

  struct Case {
    int32_t index;
    std::u16string name;
    int32_t count;
  };
  for (const Case& c :
       {Case{0, u"Blur", 1}, Case{2, u"Noise", 1}, Case{3, u"", 0}, Case{-1, u"", 0}}) {
    FilterCategoryRecord record;
    record.index = c.index;
    // A value no case expects, so the 0 for an index out of range proves that the handler wrote
    // the field. Such an index is not an error here: the call still returns 0, with an empty name.
    record.count = 99;
    ASSERT_EQ(m.HandleMessage(kMsgFilterCategory, 0, reinterpret_cast<uint64_t>(&record), 0), 0);
    EXPECT_TRUE(record.name == c.name.c_str()) << c.index;
    EXPECT_EQ(record.count, c.count) << c.index;
  }
  struct EntryCase {
    int32_t category, filter;
    std::u16string name;
  };
  for (const EntryCase& c : {EntryCase{1, 0, u"More"}, EntryCase{1, 1, u""}, EntryCase{-1, 0, u""},
                             EntryCase{3, 0, u""}, EntryCase{0, -1, u""}}) {
    FilterEntryRecord record;
    record.category = c.category;
    record.filter = c.filter;
    // -7 marks a serial nobody wrote. Unlike the count of a category, the serial of an entry that
    // does not exist is left alone.
    record.serial = -7;
    ASSERT_EQ(m.HandleMessage(kMsgFilterEntry, 0, reinterpret_cast<uint64_t>(&record), 0), 0);
    EXPECT_TRUE(record.name == c.name.c_str()) << c.category << "," << c.filter;
    // Both sides are truth values. For category 1, filter 0 the name is "More" and the serial is
    // replaced, so false equals false; for filter 1, past the only one, the name is empty and -7
    // remains, so true equals true.
    EXPECT_EQ(record.serial == -7, c.name.empty()) << c.category << "," << c.filter;
  }
}

// Records what reaches the engine target.
class RecordingTarget final : public gCCmdTarget {
 public:
  // Keeps the id and the first argument, in order of arrival, and answers 0 to each message. The
  // other two arguments are dropped, so the tests can't check them.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t, int32_t) override {
    seen.emplace_back(id, a);
    return 0;
  }
  std::vector<std::pair<uint32_t, uint64_t>> seen;
};

TEST(CPSFilterPluginManagerTest, RunRequests) {
  FakePluginHost host;
  Manager m;
  m.LoadPluginFolders();
  RecordingTarget engine;
  // The engine target is global while this object lives on the stack, so it is taken out again at
  // the end of the test.
  SetEngineCommandTarget(&engine);
  // Sends a run request and returns the serial as it stands afterwards, because the handler writes
  // back which filter it settled on. The status is checked inside, with 0 expected unless the
  // caller says otherwise.
  auto run = [&](int32_t serial, int32_t flag, int64_t expected = 0) {
    FilterRunRequest request;
    request.layerIndex = 4;
    request.serial = serial;
    request.selectionFlag = 1;
    const int64_t result =
        m.HandleMessage(kMsgFilterRun, 0, reinterpret_cast<uint64_t>(&request), flag);
    EXPECT_EQ(result, expected);
    return request.serial;
  };
  // Flag 0 asks for the last filter; there is none yet, and repeating it runs nothing.
  EXPECT_EQ(run(123, 0), -1);
  EXPECT_EQ(run(-1, 1), -1);
  // Both runs so far together sent a single message to the engine, with 1 as its first argument.
  EXPECT_EQ(engine.seen.size(), 1u);
  EXPECT_EQ(engine.seen[0], std::make_pair(kMsgBeforeCommand, uint64_t{1}));
  // A serial no filter has is a bad parameter, and reaches no layer.
  EXPECT_EQ(run(17, 1, kStatusBadParameter), 17);
  // The refused request still added one message: the engine hears of the command even when no
  // filter has the serial.
  EXPECT_EQ(engine.seen.size(), 2u);
  // SetLastFilter stores the number without looking for such a filter, which lets this test
  // remember a serial that does not exist.
  m.SetLastFilter(17);
  // With flag 0 the incoming 5 is ignored and replaced by the remembered 17. Nothing is run, so
  // the missing filter does no harm and the result is 0.
  EXPECT_EQ(run(5, 0), 17);
  // With flag 1, a serial of -1 means repeat the last one. It becomes 17 and is then refused,
  // since no filter carries that number.
  EXPECT_EQ(run(-1, 1, kStatusBadParameter), 17);
  // After a rescan there is no last filter to repeat.
  ASSERT_EQ(m.ScanPlugins(), kStatusOk);
  EXPECT_EQ(run(-1, 0), -1);
  EXPECT_EQ(m.HandleMessage(kMsgFilterRun, 0, 0, 1), kStatusBadParameter);
  SetEngineCommandTarget(nullptr);
}

TEST(CPSFilterPluginManagerTest, FolderListSavedAndRead) {
  FakePluginHost host;
  Manager m;
  m.LoadPluginFolders();
  gCMemFile empty;
  ASSERT_EQ(m.HandleMessage(kMsgFilterSettingsWriting, 0, reinterpret_cast<uint64_t>(&empty), 1),
            0);
  EXPECT_EQ(empty.GetLength(), 0);  // no record without folders
  for (const char* path : {"/plug/one", "/plug/two two", "/plug/drei"}) {
    gCFolderRef folder = Folder(path);
    ASSERT_EQ(m.HandleMessage(kMsgFilterFolderAdd, 0, reinterpret_cast<uint64_t>(&folder), 1), 0);
  }
  gCMemFile settings;
  ASSERT_EQ(m.HandleMessage(kMsgFilterSettingsWriting, 0, reinterpret_cast<uint64_t>(&settings), 1),
            0);
  // The record: tag, 64-bit size, payload.
  const int64_t length = settings.GetLength();
  // 12 is the tag of 4 bytes plus the size of 8; anything beyond that is payload, which must exist
  // once there are folders.
  ASSERT_GT(length, 12);
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  // Writing left the position at the end of the record, so reading needs to start over.
  ASSERT_EQ(settings.Rewind(), kStatusOk);
  ASSERT_EQ(settings.ReadBytes(bytes.data(), bytes.size()), kStatusOk);
  // Puts the tag together with its lowest byte first. The fourth byte is widened to uint32_t
  // because a value of 128 or more shifted by 24 would not fit an int.
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24,
            kFilterFolderRecord);
  // Compares only the lowest byte of the 64-bit size, which is enough while the payload is shorter
  // than 256 bytes. Longer or more paths above would need the whole size read.
  EXPECT_EQ(bytes[4], length - 12);
  // The host hands out the payload alone, so tag and size are cut off before it is given back.
  host.record.assign(bytes.begin() + 12, bytes.end());
  Manager again;
  EXPECT_EQ(again.LoadFolderList(), kStatusOk);
  ASSERT_EQ(again.Folders().size(), 3u);
  // Order and the space inside a path survive the round trip; the slash at the end is the form
  // every folder path is reported in.
  const char16_t* expected[] = {u"/plug/one/", u"/plug/two two/", u"/plug/drei/"};
  for (size_t i = 0; i < 3; ++i) {
    gCString text;
    again.Folders()[i].GetPath(&text);
    EXPECT_TRUE(text == expected[i]) << i;
  }
  // A record whose count says more than it holds gives what it holds; a short one gives none.
  host.record[0] = 200;
  Manager more;
  EXPECT_EQ(more.LoadFolderList(), kStatusDamaged);
  EXPECT_EQ(more.Folders().size(), 3u);
  // Four bytes are too few to yield any folder, so the status is the same as above but the list
  // stays empty.
  host.record.resize(4);
  Manager none;
  EXPECT_EQ(none.LoadFolderList(), kStatusDamaged);
  EXPECT_TRUE(none.Folders().empty());
}

// Adds nothing to its base class; the test needs only an interface target that exists.
class UiTarget final : public gCCmdTarget {};

TEST(CPSFilterPluginManagerTest, InitScansOnlyWithAnInterface) {
  ScopedTempFolder root;
  WriteFile(root.Path() + "/default/a.8bf", Module({{"Blur", "Soft"}}));
  FakePluginHost host;
  host.defaultFolder_ = root.Path() + "/default";
  // Without an interface target Init succeeds but neither scans nor touches the splash text.
  Manager headless;
  EXPECT_EQ(headless.Init(), kStatusOk);
  EXPECT_EQ(headless.Scanned(), 0);
  EXPECT_TRUE(host.splash.empty());
  UiTarget ui;
  SetUICommandTarget(&ui);
  Manager m;
  m.LoadPluginFolders();
  EXPECT_EQ(m.Init(), kStatusOk);
  // Taken back before the checks, because ui is a local object and the global pointer must not
  // outlive it.
  SetUICommandTarget(nullptr);
  EXPECT_EQ(m.Scanned(), 1);
  EXPECT_EQ(m.Categories().size(), 1u);
  // The searching text is set once and cleared once, in this order; the next check makes sure it
  // was really showing while the scan ran, not merely set and cleared around it.
  EXPECT_EQ(host.splash, (std::vector<uint32_t>{kTextSearchingPlugins, kSplashTextNone}));
  EXPECT_EQ(host.splashDuringScan, kTextSearchingPlugins);
}

}  // namespace

namespace {

// Notes every progress broadcast's fraction.
class FractionHost final : public gCProgressHost {
 public:
  uint32_t Broadcast(uint32_t id, uint64_t, uint64_t b) override {
    // Only the fraction is kept, in the order of the broadcasts. Returning 0 for each id leaves
    // the scan to run on undisturbed.
    if (id == kProgressFraction) fractions.push_back(static_cast<int64_t>(b));
    if (id == kProgressBegan) ++began;
    return 0;
  }
  void EnterModal() override {}
  void LeaveModal() override {}
  uint32_t GetCursorShape() override { return 0; }
  void SetCursorShape(uint32_t) override {}
  std::vector<int64_t> fractions;
  int began = 0;
};

// Time passes as the scan works: each allocation moves the manual clock on by 100 ms, so no
// report is held back by the display's delays.
void* AllocateAndAge(uint64_t size) {
  // The clock counts microseconds, so 100 * 1000 is the 100 ms named above. The memory itself
  // still comes from the default allocator.
  plat::AdvanceManualClock(100 * 1000);
  return DefaultAlloc(size);
}

TEST(CPSFilterPluginManagerTest, ScanProgressStepsByFolderAndFile) {
  ScopedTempFolder root;
  // Four modules in the user's folder, two in the plug-in folder, no default folder: 300
  // steps, folder f's file k at f * 100 + k * 100 / n, each reported once it moves on.
  for (const char* name : {"a.8bf", "b.8bf", "c.8bf", "d.8bf"})
    WriteFile(root.Path() + "/user/" + name, Module({{"Blur", name}}));
  for (const char* name : {"e.8bf", "f.8bf"})
    WriteFile(root.Path() + "/plugins/" + name, Module({{"Sharpen", name}}));
  FakePluginHost host;
  host.pluginFolder = root.Path() + "/plugins";
  Manager m;
  m.LoadPluginFolders();
  gCFolderRef user = Folder(root.Path() + "/user");
  ASSERT_EQ(m.HandleMessage(kMsgFilterFolderAdd, 0, reinterpret_cast<uint64_t>(&user), 1), 0);
  FractionHost progress;
  SetProgressHost(&progress);
  plat::SetManualClock(true, 1000000);
  // The whole set of hooks is saved, though only allocate is swapped, and put back right after the
  // scan, so the allocations of the checks no longer move the clock.
  const AllocHooks saved = gAllocHooks;
  gAllocHooks.allocate = &AllocateAndAge;
  // The status is kept instead of asserted on the spot: a failing ASSERT leaves the function at
  // once and would leave the hook, the manual clock and the progress host in place for later
  // tests.
  const gCStatus scanned = m.ScanPlugins();
  gAllocHooks = saved;
  plat::SetManualClock(false);
  SetProgressHost(nullptr);
  ASSERT_EQ(scanned, kStatusOk);
  // One progress covers the whole scan, not one for each folder.
  EXPECT_EQ(progress.began, 1);
  std::vector<int64_t> steps;
  // Broadcasts scale the whole to 16777215. A step of 25 out of 300 arrives as about 1397935, and
  // rounding turns it back into 25.
  for (const int64_t f : progress.fractions)
    steps.push_back(std::llround(static_cast<double>(f) / 16777215.0 * 300.0));
  // Four steps of 25 come first, so the user's folder is folder 0, ahead of the plug-in folder.
  // That one has two files, so its first ends at 100 + 1 * 100 / 2 = 150. The end of its last
  // file, at 200, is not broadcast, and neither is a 0 or a 300.
  EXPECT_EQ(steps, (std::vector<int64_t>{25, 50, 75, 100, 150}));
}

}  // namespace
