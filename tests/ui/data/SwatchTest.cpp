// Swatches: the lists, the swatch block and file, the global swatch file, sorting, moving and
// the swatch library.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <memory>

#include "LibraryTestSupport.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/data/PresetLines.h"
#include "ui/data/SwatchToolboxHost.h"
#include "ui/data/detail/SettingsChunks.h"

namespace librarytest {
namespace {

// Stands in for the toolbox and notes each pinned id in call order, so a test can tell which
// swatches a read or a move pinned.
class PinRecorder final : public SwatchToolboxHost {
 public:
  void Pin(uint32_t swatchId) override { pinned.push_back(swatchId); }
  std::vector<uint32_t> pinned;
};

// Each test builds its own manager on the stack, while the file locations and the pin recorder
// live in the fixture. The managers are thus gone before the objects they reach through global
// pointers.
class Swatches : public LibraryStand {
 protected:
  void SetUp() override {
    LibraryStand::SetUp();
    SetStrings(uidatatest::kLocationFolderStrings);
    SetStrings(uidatatest::kLocationNameStrings);
    SetStrings({{kSwatchHeaderText, "Kolvane Swatches"},
                {kSwatchVersionText, "SwatchVersion"},
                {kGlobalSwatchFileText, "Global.sam"},
                {kSwatchFileUnreadable, "unreadable swatch file"},
                {kSwatchFileNotFound, "no swatch file"},
                {kLibraryImportFailed, "import failed"},
                {kLibraryImportTaken, "name taken"}});
    SetSwatchToolboxHost(&pins);
    // A failed ASSERT leaves SetUp at once, so the locations are registered only after their Init
    // succeeded.
    ASSERT_EQ(locations.Init(), kStatusOk);
    GetUiDataManagers().SetFileLocations(&locations);
  }
  void TearDown() override {
    // The host pointer is global and pins dies with the fixture, so it is unhooked here; otherwise
    // the next test would start with a dangling pointer.
    SetSwatchToolboxHost(nullptr);
    LibraryStand::TearDown();
  }
  // The last part must match the text given for kGlobalSwatchFileText in SetUp, as the manager
  // takes the file's name from the string table.
  std::string GlobalFile() const { return config + "/Kolvane/Global.sam"; }
  static std::string Names(const SwatchList& list) {
    std::string out;
    for (const auto& s : list) out += (out.empty() ? "" : ",") + Utf8(s->name);
    return out;
  }
  // Colours are joined as decimal numbers, so 0x10 and 0x20 read as "16,32".
  static std::string Colours(const SwatchList& list) {
    std::string out;
    for (const auto& s : list) out += (out.empty() ? "" : ",") + std::to_string(s->colour);
    return out;
  }
  // The ASSERT ends only this helper when adding fails; the calling test runs on with a shorter
  // list.
  void Add(CKV3SwatchManager& m, uint32_t list, uint32_t colour, const char* name) {
    ASSERT_EQ(m.AddSwatchInfo(list, colour, Text(name), 0, nullptr), kStatusOk);
  }
  // A swatch file's bytes of the list.
  static void FileBytes(CKV3SwatchManager& m, uint32_t list, gCMemFile* file) {
    EXPECT_EQ(m.WriteSwatches(list, file, nullptr), kStatusOk);
  }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before a
  // test hands its path to the manager.
  static void Save(const std::string& path, gCMemFile& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
  }

  CKV3FileLocationManager locations;
  PinRecorder pins;
};

TEST_F(Swatches, BlockRoundTripsColoursAndNames) {
  CKV3SwatchManager m;
  Add(m, 0, 0x112233, "Sky");
  Add(m, 0, 0xABCDEF, "");
  Add(m, 0, 0x000001, "Ünïcode");
  gCMemFile block;
  ASSERT_EQ(m.WriteSwatchBlock(0, &block, nullptr), kStatusOk);
  // The record's payload begins after its tag and size.
  (void)block.Seek(12);
  SwatchList read;
  // With a target list given, the swatches go there, and the number 5 is only stamped into them;
  // the manager has no list 5.
  ASSERT_EQ(m.ReadSwatchBlock(5, &block, &read), kStatusOk);
  EXPECT_EQ(Colours(read), "1122867,11259375,1");
  // The empty name comes back as "%%", the same text a swatch gets when its block holds no names.
  EXPECT_EQ(Names(read), "Sky,%%,Ünïcode");
  for (const auto& s : read) EXPECT_EQ(s->list, 5u);
  // New ids: ids are never stored.
  EXPECT_NE(read[0]->id, m.GetList(0)->at(0)->id);
  // An empty list writes nothing.
  gCMemFile empty;
  // List 1 exists and is empty, which succeeds with no bytes at all, not even a tag. List 7 does
  // not exist and is refused.
  ASSERT_EQ(m.WriteSwatchBlock(1, &empty, nullptr), kStatusOk);
  EXPECT_EQ(empty.GetSize(), 0);
  EXPECT_EQ(m.WriteSwatchBlock(7, &empty, nullptr), kStatusBadParameter);
}

TEST_F(Swatches, OldBlocksReadColoursOnlyAndPinNothing) {
  CKV3SwatchManager m;
  // Version 1: a version line of another prefix; then no version line at all.
  for (const char* version : {"Other1", ""}) {
    SCOPED_TRACE(version);
    gCMemFile block;
    // Built by hand in the block's order: the count, that many colours, then the version line and
    // the names.
    ASSERT_EQ(block.WriteInt32(2), kStatusOk);
    ASSERT_EQ(block.WriteUInt32(0x10), kStatusOk);
    ASSERT_EQ(block.WriteUInt32(0x20), kStatusOk);
    // The empty string means the line is left out, so the block ends right after its colours.
    // "Other1" lacks the "SwatchVersion" prefix, so the "Named" written after it must not become a
    // name.
    if (*version) {
      ASSERT_EQ(WriteNulText(&block, Text(version)), kStatusOk);
      ASSERT_EQ(WriteNulText(&block, Text("Named")), kStatusOk);
    }
    (void)block.Rewind();
    // Pins and list 1 are emptied before each pass, so the second cannot succeed on what the first
    // left behind.
    pins.pinned.clear();
    (void)m.RemoveSwatchInfo(0, 1, 0);
    // A null target puts the swatches into the manager's own list, the case in which pinning
    // matters.
    ASSERT_EQ(m.ReadSwatchBlock(1, &block, nullptr), kStatusOk);
    EXPECT_EQ(Colours(*m.GetList(1)), "16,32");
    EXPECT_EQ(Names(*m.GetList(1)), "%%,%%");
    EXPECT_TRUE(pins.pinned.empty());
  }
  // Version 2 and later pin every local swatch read.
  Add(m, 0, 0x30, "x");
  gCMemFile block;
  ASSERT_EQ(m.WriteSwatchBlock(0, &block, nullptr), kStatusOk);
  (void)block.Seek(12);
  pins.pinned.clear();
  ASSERT_EQ(m.ReadSwatchBlock(1, &block, nullptr), kStatusOk);
  ASSERT_EQ(pins.pinned.size(), 1u);
  // The list still holds the two swatches of the last pass, so the one just read is looked up at
  // the back.
  EXPECT_EQ(pins.pinned[0], m.GetList(1)->back()->id);
}

// Cuts a three-swatch block at every length from nothing to whole. A cut may cost names and
// trailing colours, but it must never give a partial colour or leave swatches behind a failure
// status.
TEST_F(Swatches, CutBlocksGiveWhatWasReadAndBadCountsAreRefused) {
  CKV3SwatchManager m;
  Add(m, 0, 1, "one");
  Add(m, 0, 2, "two");
  Add(m, 0, 3, "three");
  gCMemFile whole;
  ASSERT_EQ(m.WriteSwatchBlock(0, &whole, nullptr), kStatusOk);
  const unsigned char* bytes = whole.GetData() + 12;
  const int64_t size = whole.GetSize() - 12;
  for (int64_t cut = 0; cut <= size; ++cut) {
    SCOPED_TRACE(cut);
    CMemBlock copy;
    (void)copy.SetSize(static_cast<uint64_t>(cut), 0);
    ASSERT_EQ(copy.GetSize(), static_cast<uint64_t>(cut));
    // memcpy must not be given a null pointer even for zero bytes, and an empty block may have no
    // storage.
    if (cut) std::memcpy(copy.GetData(), bytes, static_cast<size_t>(cut));
    gCMemFile stream(&copy);
    SwatchList read;
    const gCStatus status = m.ReadSwatchBlock(0, &stream, &read);
    // Four bytes of count, then four for each colour: a cut at 11 gives (11 - 4) / 4 = 1, and from
    // 16 on all three are there. Without the test for less than 4, a cut at 0 would give -1, which
    // as size_t is huge, and min would answer 3.
    const size_t colours = cut < 4 ? 0 : std::min<size_t>(3, static_cast<size_t>((cut - 4) / 4));
    // Either status is accepted for a cut block; what is fixed is how many swatches go with it.
    if (status == kStatusOk) {
      EXPECT_EQ(read.size(), colours);
    } else {
      EXPECT_TRUE(read.empty());
    }
    if (cut == size) {
      EXPECT_EQ(Names(read), "one,two,three");
    }
  }
  // Each block holds two colours whatever its count says. Negative counts are refused, while
  // counts too large end at the data. 0x40000001 x 4 is 0x100000004, which wraps to 4, room for
  // one colour; the expected 2 would catch that.
  const struct {
    int32_t count;
    gCStatus status;
    size_t read;
  } counts[] = {{-1, kStatusInvalidFile, 0},
                {INT32_MIN, kStatusInvalidFile, 0},
                {INT32_MAX, kStatusOk, 2},
                {0x40000001, kStatusOk, 2}};  // count x 4 wraps in 32 bits
  for (const auto& c : counts) {
    SCOPED_TRACE(c.count);
    gCMemFile block;
    ASSERT_EQ(block.WriteInt32(c.count), kStatusOk);
    ASSERT_EQ(block.WriteUInt32(7), kStatusOk);
    ASSERT_EQ(block.WriteUInt32(8), kStatusOk);
    (void)block.Rewind();
    SwatchList read;
    EXPECT_EQ(m.ReadSwatchBlock(0, &block, &read), c.status);
    EXPECT_EQ(read.size(), c.read);
  }
}

TEST_F(Swatches, SwatchFileHeaderIsTrimmedAndItsTagChecked) {
  CKV3SwatchManager m;
  Add(m, 1, 0x123456, "Local");
  gCMemFile file;
  FileBytes(m, 1, &file);
  // A header with blanks at its ends is the same header.
  gCMemFile padded;
  ASSERT_EQ(WritePresetLine(&padded, Text("  Kolvane Swatches\t")), kStatusOk);
  // The header line takes the file's first 36 bytes; the padded line replaces it and everything
  // from the tag on is copied unchanged.
  ASSERT_EQ(padded.CopyFrom(&file, 36, static_cast<uint64_t>(file.GetSize() - 36)), kStatusOk);
  for (gCMemFile* bytes : {&file, &padded}) {
    SwatchList read;
    // Nothing rewinds the stream between the two calls, so the check must leave it in a state from
    // which the parse still finds the header.
    EXPECT_EQ(CKV3SwatchManager::IsSwatchStream(bytes), 1u);
    ASSERT_EQ(m.ParseSwatches(0, bytes, 1, &read), kStatusOk);
    EXPECT_EQ(Names(read), "Local");
  }
  // Wrong tag, wrong header.
  file.GetData()[36] ^= 1;
  // The flipped bit lies in the tag's first byte, at 36, while the header line before it is still
  // good, so only the tag check can refuse the file.
  SwatchList read;
  EXPECT_EQ(m.ParseSwatches(0, &file, 1, &read), kStatusInvalidFile);
  gCMemFile other;
  // Same length and different only in the last letter, so a comparison of just the beginning would
  // let it through.
  ASSERT_EQ(WritePresetLine(&other, Text("Kolvane Swatchez")), kStatusOk);
  EXPECT_EQ(CKV3SwatchManager::IsSwatchStream(&other), 0u);
  EXPECT_EQ(m.ParseSwatches(0, &other, 1, &read), kStatusInvalidFile);
  // Without the header text nothing is written.
  SetStrings({{kSwatchHeaderText, ""}});
  gCMemFile none;
  EXPECT_EQ(m.WriteSwatches(1, &none, nullptr), kStatusCreateFailed);
  EXPECT_EQ(none.GetSize(), 0);
}

TEST_F(Swatches, FailedReplaceKeepsTheListAndTheGlobalFile) {
  {
    // The global file is written when the settings message is handled, not when a swatch is added.
    // This manager exists only to create it, and the second one loads it in Init.
    CKV3SwatchManager first;
    ASSERT_EQ(first.Init(), kStatusOk);
    Add(first, 0, 0xAA, "Keep");
    Add(first, 0, 0xBB, "Me");
    gCMemFile settings;
    (void)first.HandleMessage(kMsgWriteSettings, 0, reinterpret_cast<uint64_t>(&settings), 1);
  }
  ASSERT_TRUE(Exists(GlobalFile()));
  const std::string before = Slurp(GlobalFile());
  CKV3SwatchManager m;
  ASSERT_EQ(m.Init(), kStatusOk);
  EXPECT_EQ(Names(*m.GetList(0)), "Keep,Me");
  // A damaged file (its count is negative): the old list stays, and so does the file.
  gCMemFile damaged;
  FileBytes(m, 0, &damaged);
  // The count follows the 36 header bytes and the 12 of tag and size, at 48 to 51. Four bytes of
  // 0xFF make it -1, which the block reader refuses.
  damaged.GetData()[48] = 0xFF;
  damaged.GetData()[49] = 0xFF;
  damaged.GetData()[50] = 0xFF;
  damaged.GetData()[51] = 0xFF;
  Save(root + "/damaged.sam", damaged);
  ui.messages.clear();
  const gCFPath path(Text(root + "/damaged.sam"));
  // The load answers OK even for a damaged file; the failure shows only in the message box, so the
  // list and the messages have to be checked as well.
  ASSERT_EQ(m.LoadSwatchFile(0, &path, 1), kStatusOk);
  EXPECT_EQ(Names(*m.GetList(0)), "Keep,Me");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ReportedText("unreadable swatch file"));
  gCMemFile settings;
  (void)m.HandleMessage(kMsgWriteSettings, 0, reinterpret_cast<uint64_t>(&settings), 1);
  // Saving after the failed load must give the same bytes: a list cleared too early would have
  // changed or deleted the file here.
  EXPECT_EQ(Slurp(GlobalFile()), before);
  // A good file replaces it: cleared first, then the list changed.
  gCMemFile good;
  {
    CKV3SwatchManager other;
    Add(other, 0, 0xCC, "New");
    FileBytes(other, 0, &good);
  }
  Save(root + "/good.sam", good);
  const gCFPath goodPath(Text(root + "/good.sam"));
  ASSERT_EQ(m.LoadSwatchFile(0, &goodPath, 1), kStatusOk);
  EXPECT_EQ(Names(*m.GetList(0)), "New");
  // Nothing had arrived since the messages were cleared before the damaged load, so both come from
  // the good one.
  EXPECT_EQ(ui.Ids(), (std::vector<uint32_t>{kMsgSwatchRemoved, kMsgSwatchListChanged}));
  // An emptied global list deletes the global file at the next settings save.
  (void)m.RemoveSwatchInfo(0, 0, 0);
  (void)m.HandleMessage(kMsgWriteSettings, 0, reinterpret_cast<uint64_t>(&settings), 1);
  EXPECT_FALSE(Exists(GlobalFile()));
}

TEST_F(Swatches, SortDirectionFollowsTheLastCriterion) {
  CKV3SwatchManager m;
  Add(m, 0, 0x030000, "b");
  Add(m, 0, 0x010000, "C");
  Add(m, 0, 0x020000, "a");
  // Repeating a criterion turns its direction round and a new one starts ascending. Names compare
  // without case, as "C" would otherwise come before "a". The fourth step orders by colour: 0x01,
  // 0x02, 0x03 in the top byte gives C, a, b. Criterion 0 is kept as 1, and 9 as 7.
  const struct {
    uint32_t criterion;
    uint32_t ascending;
    const char* names;
    uint32_t kept;  // the criterion as kept
  } steps[] = {
      {1, 1, "a,b,C", 1}, {1, 0, "C,b,a", 1}, {1, 1, "a,b,C", 1}, {2, 1, "C,a,b", 2},
      {2, 0, "b,a,C", 2}, {0, 1, "a,b,C", 1}, {9, 1, nullptr, 7}};  // out of range: clamped
  for (const auto& step : steps) {
    SCOPED_TRACE(step.criterion);
    ASSERT_EQ(m.SortSwatches(step.criterion, 0), kStatusOk);
    if (step.names) {
      EXPECT_EQ(Names(*m.GetList(0)), step.names);
    }
    // A new sort replaces the kept key instead of adding a second one.
    ASSERT_EQ(m.SortKeys(0).size(), 1u);
    EXPECT_EQ(m.SortKeys(0)[0].criterion, step.kept);
    EXPECT_EQ(m.SortKeys(0)[0].ascending, step.ascending);
  }
}

// Sorts 199999 equal empty names around a single named one. The comparison has to treat equal
// names as neither before the other, and the empty ones come first, which leaves "named" at the
// back.
TEST_F(Swatches, ManyUnnamedSwatchesSortByName) {
  CKV3SwatchManager m;
  SwatchList* list = m.GetList(0);
  for (uint32_t i = 0; i < 200000; ++i) {
    // The list is filled directly, past AddSwatchInfo, so that the names really are empty.
    list->push_back(std::make_unique<CKV3SwatchInfo>(0));
    list->back()->name = gCString();
  }
  list->at(100000)->name = Text("named");
  ASSERT_EQ(m.SortSwatches(1, 0), kStatusOk);
  EXPECT_EQ(list->size(), 200000u);
  EXPECT_EQ(Utf8(list->back()->name), "named");
}

TEST_F(Swatches, MovesKeepOrRenewIdsAndPinLocalOnes) {
  CKV3SwatchManager m;
  uint32_t a = 0, b = 0, c = 0;
  ASSERT_EQ(m.AddSwatchInfo(0, 1, Text("a"), 0, &a), kStatusOk);
  ASSERT_EQ(m.AddSwatchInfo(0, 2, Text("b"), 0, &b), kStatusOk);
  ASSERT_EQ(m.AddSwatchInfo(0, 3, Text("c"), 0, &c), kStatusOk);
  ASSERT_EQ(m.SortSwatches(1, 0), kStatusOk);
  // The position counts the gaps before the swatch is taken out: three swatches have gaps 0 to 3,
  // so 3 means behind c.
  EXPECT_EQ(m.MoveSwatchInfo(a, 3, 0), kStatusOk);  // to the end
  EXPECT_EQ(Names(*m.GetList(0)), "b,c,a");
  EXPECT_EQ(m.GetSwatchList(a), 0u);
  // A move by hand breaks the sorted order, so the kept sort key is dropped.
  EXPECT_TRUE(m.SortKeys(0).empty());
  // Moves that change nothing or aim outside the lists all answer handled: the swatch's own place,
  // a gap beyond 3, a negative one and a list that does not exist.
  EXPECT_EQ(m.MoveSwatchInfo(a, 2, 0), kStatusHandled);  // where it is
  EXPECT_EQ(m.MoveSwatchInfo(a, 4, 0), kStatusHandled);
  EXPECT_EQ(m.MoveSwatchInfo(a, -1, 0), kStatusHandled);
  EXPECT_EQ(m.MoveSwatchInfo(a, 0, 2), kStatusHandled);
  ui.messages.clear();
  pins.pinned.clear();
  // Within a list a swatch keeps its id, but a move to the other list gives it a new one. The old
  // id then finds nothing, and the new one is pinned because list 1 is the local list.
  ASSERT_EQ(m.MoveSwatchInfo(b, 0, 1), kStatusOk);
  EXPECT_EQ(m.GetSwatchInfo(b), nullptr);
  ASSERT_EQ(m.GetList(1)->size(), 1u);
  const uint32_t moved = m.GetList(1)->at(0)->id;
  EXPECT_NE(moved, b);
  EXPECT_EQ(Utf8(m.GetList(1)->at(0)->name), "b");
  EXPECT_EQ(pins.pinned, std::vector<uint32_t>{moved});
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].b, 3u);
  // Removing an id that no list holds sends nothing.
  ui.messages.clear();
  ASSERT_EQ(m.RemoveSwatchInfo(0xDEADu, 0xFFFFFFFFu, 1), kStatusOk);
  EXPECT_TRUE(ui.messages.empty());
  // The list is given as 0xFFFFFFFF, so the manager has to find c in list 0 by its id alone.
  ASSERT_EQ(m.RemoveSwatchInfo(c, 0xFFFFFFFFu, 1), kStatusOk);
  EXPECT_EQ(ui.Ids(), std::vector<uint32_t>{kMsgSwatchRemoved});
  SwatchLookup lookup{moved, nullptr};
  (void)m.HandleMessage(kMsgSwatchLookup, 0, reinterpret_cast<uint64_t>(&lookup), 0);
  // The answer points at the swatch owned by the list, so it is good only until that swatch is
  // removed or moved away.
  EXPECT_EQ(lookup.swatch, m.GetList(1)->at(0).get());
  EXPECT_EQ(m.RenameSwatchInfo(moved, Text("renamed")), kStatusOk);
  // The engine's messages are not cleared in this test, so this also shows that the adds, sorts,
  // moves and removals before it sent the engine none.
  EXPECT_EQ(engine.Ids(), std::vector<uint32_t>{kMsgPaintingChanged});
  EXPECT_EQ(m.RenameSwatchInfo(0xDEADu, Text("x")), kStatusBadParameter);
  EXPECT_EQ(m.AddSwatchInfo(2, 0, Text("x"), 1, nullptr), kStatusBadParameter);
}

TEST_F(Swatches, LibraryImportReportsEachFailure) {
  CKV3SwatchManager m;
  ASSERT_EQ(m.Init(), kStatusOk);
  const std::string library = program + "Resources/Samples/";
  Add(m, 0, 5, "lib");
  gCMemFile bytes;
  FileBytes(m, 0, &bytes);
  std::filesystem::create_directories(library + "Warm");
  Save(library + "Warm/Seed.sam", bytes);
  Save(root + "/Fresh.sam", bytes);
  Save(root + "/Taken.sam", bytes);
  Touch(root + "/text.sam", "not swatches");
  // The folder was made after Init and is still found, so the categories are read later than that.
  CKV3ResourceCategory* warm = m.GetCollection()->GetCategoryByName(Text("Warm"));
  ASSERT_NE(warm, nullptr);
  ASSERT_EQ(warm->GetItemCount(), 1);
  const std::string user = PathOf(*warm->GetUserFolder(1));
  Touch(user + "Taken.sam", "old");
  // Queues the file dialog's answer in advance; an empty path stands for a cancelled dialog.
  const auto answer = [&](const std::string& path) {
    plat::FileDialogAnswer a;
    a.chosen = !path.empty();
    a.path = path;
    a.filterIndex = 1;
    dialogs.QueueAnswer(a);
  };
  // The messages are cleared in each pass, so the successful import has to stay last: the check
  // after the loop sees only what that pass sent.
  const struct {
    std::string chosen;
    const char* reported;  // null: nothing shown
  } cases[] = {{"", nullptr},
               {root + "/text.sam", "unreadable swatch file"},
               {root + "/Taken.sam", "name taken"},
               {root + "/Fresh.sam", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    dialogs.Clear();
    HeadlessMessageBoxes().Clear();
    ui.messages.clear();
    answer(c.chosen);
    // The import answers OK for a cancelled dialog and for a reported failure too; only an unknown
    // category gives an error.
    EXPECT_EQ(m.ImportSwatches(warm->GetId()), kStatusOk);
    if (c.reported) {
      ASSERT_EQ(Reported().size(), 1u);
      EXPECT_NE(Reported()[0].find(c.reported), std::string::npos) << Reported()[0];
    } else {
      EXPECT_TRUE(Reported().empty());
    }
  }
  EXPECT_EQ(Slurp(user + "Taken.sam"), "old");
  EXPECT_TRUE(Exists(user + "Fresh.sam"));
  // Taken.sam lies in the user folder as well, but its bytes are no swatch file, and it is not
  // counted.
  EXPECT_EQ(warm->CountNow(), 2);  // scanned again: Fresh and Seed
  EXPECT_EQ(ui.Ids(), std::vector<uint32_t>{kMsgCategoryItemAdded});
  EXPECT_EQ(m.ImportSwatches(424242), kStatusCreateFailed);
}

TEST_F(Swatches, AddedToCategoryExportsOnlyIntoLibraryFolders) {
  CKV3SwatchManager m;
  ASSERT_EQ(m.Init(), kStatusOk);
  std::filesystem::create_directories(program + "Resources/Samples/Warm");
  Add(m, 1, 9, "mine");
  CKV3ResourceCategory* warm = m.GetCollection()->GetCategoryByName(Text("Warm"));
  ASSERT_NE(warm, nullptr);
  const std::string user = PathOf(*warm->GetUserFolder(1));
  CKV4AddToCategorySetup setup;
  // The value carries the number of the list to export, here the local list with "mine".
  setup.value = 1;
  // A folder of that name outside the library takes nothing.
  std::filesystem::create_directories(root + "/elsewhere/Warm");
  // The last folder is called Warm here too, so a check by the folder's name alone would wrongly
  // accept it.
  const gCFPath outside(Text(root + "/elsewhere/Warm/x.sam"));
  (void)m.HandleMessage(kMsgAddedToCategory, reinterpret_cast<uint64_t>(&setup),
                        reinterpret_cast<uint64_t>(&outside), 1);
  EXPECT_FALSE(Exists(root + "/elsewhere/Warm/x.sam"));
  const gCFPath inside(Text(user + "x.sam"));
  (void)m.HandleMessage(kMsgAddedToCategory, reinterpret_cast<uint64_t>(&setup),
                        reinterpret_cast<uint64_t>(&inside), 1);
  EXPECT_TRUE(Exists(user + "x.sam"));
  EXPECT_EQ(warm->CountNow(), 1);
  commandHost.commands.clear();
  // This only opens the dialog; the file is written when the dialog's answer comes back as
  // kMsgAddedToCategory.
  ASSERT_EQ(m.AddToCategory(1), kStatusOk);
  ASSERT_EQ(commandHost.commands.size(), 1u);
  EXPECT_EQ(commandHost.commands[0].id, kShowAddItemToCategory);
}

TEST_F(Swatches, PendingLibraryCommandRunsOnTheSamplePanesChoice) {
  CKV3SwatchManager m;
  ASSERT_EQ(m.Init(), kStatusOk);
  Add(m, 0, 0x77, "chosen");
  gCMemFile bytes;
  FileBytes(m, 0, &bytes);
  Save(root + "/chosen.sam", bytes);
  // The command cannot finish yet: it is kept as pending and the sample pane is opened to choose a
  // file.
  ASSERT_TRUE(m.RunCommand(0xB2DFA0DFu, nullptr));  // append to the local list
  EXPECT_EQ(m.GetPendingCommand(), 0xB2DFA0DFu);
  ASSERT_EQ(commandHost.commands.size(), 1u);
  EXPECT_EQ(commandHost.commands[0].id, kCmdShowSampleCollectionPane);
  const gCFPath path(Text(root + "/chosen.sam"));
  // Not the sample pane (there is none): nothing runs.
  (void)m.HandleMessage(kMsgCollectionItemChosen, 1, reinterpret_cast<uint64_t>(&path), 1);
  EXPECT_TRUE(m.GetList(1)->empty());
  // With no sample pane to send the choice, the step behind the message is called directly. It
  // runs the pending command and then sets it back to 0xFFFFFFFF.
  ASSERT_EQ(m.OnCollectionFileChosen(m.GetPendingCommand(), &path), kStatusOk);
  EXPECT_EQ(Names(*m.GetList(1)), "chosen");
  EXPECT_EQ(m.GetPendingCommand(), 0xFFFFFFFFu);
  EXPECT_FALSE(m.RunCommand(0xB2DFA0DAu, nullptr));
}

TEST_F(Swatches, AKilledExportLeavesTheOldOrTheNewFile) {
  CKV3SwatchManager m;
  Add(m, 0, 1, "old");
  const std::string target = root + "/export.sam";
  const gCFPath path(Text(target));
  ASSERT_EQ(m.SaveSwatchFile(0, &path), kStatusOk);
  const std::string before = Slurp(target);
  for (uint32_t i = 0; i < 3000; ++i) Add(m, 0, i, "a longer list of new swatches");
  // The new file's bytes are made in memory before any save, so each result can be compared with
  // the complete old and new contents.
  gCMemFile expected;
  FileBytes(m, 0, &expected);
  const std::string after(reinterpret_cast<const char*>(expected.GetData()),
                          static_cast<size_t>(expected.GetSize()));
  // The limits stop the writing at different depths: before the first byte, after one, one byte
  // past the 36-byte header, and twice further into the data.
  for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{37}, rlim_t{4096}, rlim_t{100000}}) {
    SCOPED_TRACE(limit);
    // The size limit is set in the child only, so the parent can still write the file in full
    // afterwards.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Writing past the limit kills the process, as a crash or a power cut would.
      const rlimit fsize{limit, limit};
      (void)setrlimit(RLIMIT_FSIZE, &fsize);
      (void)m.SaveSwatchFile(0, &path);
      // Reached only if the save was not killed, which the signal check below then reports. _exit
      // skips the exit handlers and destructors, which belong to the parent's test run.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Only this signal proves that the limit cut the writing short; a normal end or another crash
    // would make the comparison below meaningless.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);  // the new file is larger
    const std::string now = Slurp(target);
    // A mixture of both contents or a shortened file matches neither string. Comparing inside
    // EXPECT_TRUE also keeps a failure from printing both files.
    EXPECT_TRUE(now == before || now == after);
  }
  // Whatever the killed children left in the folder must not get in the way of an ordinary save.
  ASSERT_EQ(m.SaveSwatchFile(0, &path), kStatusOk);
  EXPECT_EQ(Slurp(target), after);
  // A shorter list replaces the file whole.
  (void)m.RemoveSwatchInfo(0, 0, 0);
  Add(m, 0, 1, "old");
  ASSERT_EQ(m.SaveSwatchFile(0, &path), kStatusOk);
  // The swatch was added anew and has another id, yet the bytes match the first export, as ids are
  // not stored. Nothing of the longer file may remain at the end.
  EXPECT_EQ(Slurp(target), before);
}

}  // namespace
}  // namespace librarytest
