/*
 * Checks that a paint cell map can move its tiles to a file on disk and back without losing a
 * byte. The tests share one pattern: paint a map, snapshot it while resident, call PageOut,
 * examine the file or use the paged map, then call PageIn and compare with the snapshot. Later
 * tests inject write, read and allocation failures, swap the process's page file host, and let
 * navigators page the map in for as long as they live. The fixture points the cache folder setting
 * at a temporary folder, so a directory listing shows which page files exist at that moment.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/cells/CellTestSupport.h"
#include "engine/cells/PageFileHost.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/detail/PageFileIO.h"
#include "framework/core/gCFPath.h"
#include "support/ScopedAllocFailure.h"
#include "support/ScopedEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a cache folder of its own, so it can see exactly the files paging makes.
class PagingTest : public ::testing::Test {
 protected:
  // The cache folder variable is set before a test body runs, so the first PageOut already lands
  // in the test's folder.
  PagingTest() : cache_("XDG_CACHE_HOME", folder_.Path()) {}

  // Every page file now under the test's cache folder.
  std::vector<fs::path> PageFiles() const {
    std::vector<fs::path> files;
    // The run's lock file stays beside the page files after they are deleted. Without this
    // exception the checks for an empty list would fail.
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path()))
      if (entry.is_regular_file() && entry.path().filename() != kScratchRunLockName)
        files.push_back(entry.path());
    return files;
  }

  // Which slots hold tiles, and every byte of them.
  static std::vector<uint8_t> Contents(CPaintCellMap& map) {
    // The layout is one flag byte per slot, followed by the tile's bytes if it is held. Call this
    // on a resident map only: a paged map returns null from GetTile even for slots it holds, so
    // the result would be bare flags. Passing 1 to GetTile looks without making a tile.
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < map.GetTileCount(); ++i) {
      bytes.push_back(map.HasTile(i) ? 1 : 0);
      if (const CPaintCellMap::CPaintCellTile* tile = map.GetTile(i, 1)) {
        const auto* b = reinterpret_cast<const uint8_t*>(tile->cells);
        bytes.insert(bytes.end(), b, b + kPaintTileBytes);
      }
    }
    return bytes;
  }

  // Must stay declared before cache_: members are initialised in declaration order, and cache_ is
  // built from this folder's path.
  ScopedTempFolder folder_;
  ScopedEnvVar cache_;
};

TEST_F(PagingTest, PageFileHoldsTheCountThenTilesInSlotOrder) {
  CPaintCellMap map(1000, 700);
  Rng rng(3);
  PaintRandomTiles(&map, &rng, 3);
  std::vector<int32_t> present;
  for (int32_t i = 0; i < map.GetTileCount(); ++i)
    if (map.HasTile(i)) present.push_back(i);
  // With fewer than three tiles the order and offset checks below would prove little.
  ASSERT_GE(present.size(), 3u);
  const std::vector<uint8_t> before = Contents(map);
  std::vector<uint8_t> expectedFile(4);
  // Counts slots, not held tiles: 1000 x 700 cells in tiles of 128 make 8 columns by 6 rows, so 48
  // is written however many slots are empty.
  const auto count = static_cast<uint32_t>(map.GetTileCount());
  std::memcpy(expectedFile.data(), &count, 4);
  for (int32_t i : present) {
    const auto* b = reinterpret_cast<const uint8_t*>(map.GetTile(i, 1)->cells);
    expectedFile.insert(expectedFile.end(), b, b + kPaintTileBytes);
  }

  ASSERT_EQ(map.PageOut(), kStatusOk);
  EXPECT_FALSE(map.IsResident());
  // Offsets depend on a tile's rank among the held ones, not its slot number. If slots 0, 2 and 5
  // are held, slot 5 has k = 2 and starts at 4 + 2 * kPaintTileBytes.
  for (size_t k = 0; k < present.size(); ++k)
    EXPECT_EQ(map.GetPageOffset(present[k]), 4 + k * kPaintTileBytes);
  for (int32_t i = 0; i < map.GetTileCount(); ++i) {
    EXPECT_EQ(map.GetTile(i, 0), nullptr) << "a paged map makes no tiles";
    EXPECT_EQ(map.HasTile(i), std::find(present.begin(), present.end(), i) != present.end());
  }
  const std::vector<fs::path> files = PageFiles();
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(files[0], std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  EXPECT_TRUE(file == expectedFile);
  // Private: the file 0600 in a 0700 run folder under the cache folder's "kolvane".
  struct stat st;
  ASSERT_EQ(stat(files[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(files[0].parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(files[0].parent_path().parent_path(), fs::path(folder_.Path()) / "kolvane");
  // Beside it the run's lock file, held while the run lives: a start-up's sweep leaves it.
  const int lock =
      ::open((files[0].parent_path() / kScratchRunLockName).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  // flock belongs to the open file description, so this second open conflicts with the run's own
  // lock even inside the same process. A result of 0 would mean that nobody holds it.
  EXPECT_NE(::flock(lock, LOCK_EX | LOCK_NB), 0);
  ::close(lock);

  EXPECT_EQ(map.PageOut(), kStatusOk);  // already paged: nothing more written
  EXPECT_EQ(PageFiles().size(), 1u);
  ASSERT_EQ(map.PageIn(), kStatusOk);
  EXPECT_TRUE(map.IsResident());
  EXPECT_TRUE(PageFiles().empty());
  EXPECT_TRUE(Contents(map) == before);
  // Paging in a resident map succeeds and changes nothing, as does paging out a paged one.
  EXPECT_EQ(map.PageIn(), kStatusOk);
}

TEST_F(PagingTest, AnEmptyMapPagesToFourBytes) {
  // Nine slots, none of them held, so the file is the slot count alone.
  CPaintCellMap map(300, 300);
  ASSERT_EQ(map.PageOut(), kStatusOk);
  const std::vector<fs::path> files = PageFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(fs::file_size(files[0]), 4u);
  ASSERT_EQ(map.PageIn(), kStatusOk);
  EXPECT_TRUE(PageFiles().empty());
  for (int32_t i = 0; i < map.GetTileCount(); ++i) EXPECT_FALSE(map.HasTile(i));
}

TEST_F(PagingTest, PagedScansEqualResidentScans) {
  Rng rng(11);
  for (int round = 0; round < 6; ++round) {
    CPaintCellMap map(500, 400);
    PaintRandomTiles(&map, &rng, 4);
    // Some tiles empty, some only flat.
    CPaintCellMap::CPaintCellTile* blank = map.GetTile(1, 0);
    // Slot 1 now holds a tile whose cells are all empty, which differs from a missing tile: it is
    // still written to the file, and FreeTileIfEmpty has something to free.
    std::fill(std::begin(blank->cells), std::end(blank->cells), PaintCell{});
    // Odd rounds strip everything but colour from the held tiles, so the paged scans are compared
    // on both kinds of content.
    if (round % 2) {
      for (int32_t i = 0; i < map.GetTileCount(); ++i)
        if (CPaintCellMap::CPaintCellTile* t = map.GetTile(i, 1))
          for (PaintCell& c : t->cells) c.amount = c.surface = c.metallic = 0;
    }
    // These answers come from the tiles in memory. The same calls after PageOut have to reach them
    // through the file.
    const bool empty = map.IsEmpty(), flat = map.IsFlat();
    std::vector<uint8_t> before = Contents(map);
    const IRect bounds = map.GetPaintBounds(nullptr);
    IRect extent;
    map.GetTileExtent(&extent);
    ASSERT_EQ(map.PageOut(), kStatusOk);
    EXPECT_EQ(map.IsEmpty(), empty);
    EXPECT_EQ(map.IsFlat(), flat);
    EXPECT_EQ(map.GetPaintBounds(nullptr), bounds);
    IRect pagedExtent;
    map.GetTileExtent(&pagedExtent);
    EXPECT_EQ(pagedExtent, extent);
    EXPECT_TRUE(map.FreeTileIfEmpty(1));
    EXPECT_FALSE(map.HasTile(1));
    // The result tells whether the map ends up with no tiles, not whether one was freed; painted
    // tiles remain here.
    EXPECT_FALSE(map.FreeEmptyTiles());
    // The freed slot leaves a gap in the file; the tiles around it still come back whole.
    ASSERT_EQ(map.PageIn(), kStatusOk);
    ASSERT_EQ(map.GetTileCount(), 16);
    // Index of slot 1's flag in the snapshot. It is 1 if slot 0 is missing, or 1 + kPaintTileBytes
    // if slot 0 is held, because its bytes come in between.
    const int64_t flag1 = 1 + (before[0] ? static_cast<int64_t>(kPaintTileBytes) : 0);
    // Drops slot 1's tile bytes, which start just after its flag, then clears the flag. The
    // snapshot then matches a map that never had that tile.
    before.erase(before.begin() + flag1 + 1,
                 before.begin() + flag1 + 1 + static_cast<int64_t>(kPaintTileBytes));
    before[static_cast<size_t>(flag1)] = 0;
    EXPECT_TRUE(Contents(map) == before);
  }
}

TEST_F(PagingTest, StoreTileAppendsToThePageFile) {
  CPaintCellMap map(300, 300), other(128, 128);
  map.GetTile(0, 0)->cells[0] = Cell(0xFF000001u);
  CPaintCellMap::CPaintCellTile* incoming = other.GetTile(0, 0);
  for (int32_t i = 0; i < kPaintTileCells; ++i)
    incoming->cells[i] = Cell(0xFF000000u | static_cast<uint32_t>(i));
  // Storing no tile in a slot that has none is accepted. Slot 9 is refused because 300 x 300 has 3
  // x 3 slots, numbered 0 to 8.
  EXPECT_EQ(map.StoreTile(4, nullptr), kStatusOk);
  EXPECT_EQ(map.StoreTile(9, incoming), kStatusBadParameter);
  ASSERT_EQ(map.PageOut(), kStatusOk);
  ASSERT_EQ(map.StoreTile(4, incoming), kStatusOk);
  // Slot 0 already fills the first place, so slot 4 goes right behind it. Appended tiles follow
  // the order of storing, which is why readers must go by the offset.
  EXPECT_EQ(map.GetPageOffset(4), 4 + kPaintTileBytes);
  // A slot already in the file is written in place.
  ASSERT_EQ(map.StoreTile(0, incoming), kStatusOk);
  EXPECT_EQ(map.GetPageOffset(0), 4u);
  // Two tiles after three stores and page-outs of slots 0 and 4: the second write to slot 0 did
  // not make the file grow.
  EXPECT_EQ(fs::file_size(PageFiles().at(0)), 4 + 2 * kPaintTileBytes);
  ASSERT_EQ(map.PageIn(), kStatusOk);
  EXPECT_EQ(0, std::memcmp(map.GetTile(4, 1), incoming, kPaintTileBytes));
  EXPECT_EQ(0, std::memcmp(map.GetTile(0, 1), incoming, kPaintTileBytes));

  // Resident: copied into the slot, made when missing.
  CPaintCellMap resident(300, 300);
  ASSERT_EQ(resident.StoreTile(2, incoming), kStatusOk);
  EXPECT_EQ(0, std::memcmp(resident.GetTile(2, 1), incoming, kPaintTileBytes));
  ScopedAllocFailure fail(1, true);
  // With no memory for a new tile the slot must stay missing, not hold a partly made one.
  EXPECT_EQ(resident.StoreTile(3, incoming), kStatusNoMemory);
  EXPECT_FALSE(resident.HasTile(3));
}

// A write or read that fails part way, as on a full disk, leaves the map whole where it was.
TEST_F(PagingTest, InjectedFailuresLeaveTheMapWhole) {
  Rng rng(5);
  CPaintCellMap map(700, 700);
  PaintRandomTiles(&map, &rng, 2);
  const std::vector<uint8_t> before = Contents(map);
  for (uint32_t nth : {1u, 2u, 4u}) {
    // The first number picks the write that fails, the second the read; 0 leaves that kind alone.
    // The fault ends with each pass, so every PageOut starts counting afresh.
    pagefile::ScopedFault fault(nth, 0);
    EXPECT_EQ(map.PageOut(), kStatusReadWrite) << nth;
    EXPECT_TRUE(map.IsResident());
    // The partly written file must be removed too, or each failed attempt would leave one behind.
    EXPECT_TRUE(PageFiles().empty());
  }
  EXPECT_TRUE(Contents(map) == before);
  {
    ScopedAllocFailure fail(1, true);
    // Running out of memory here is reported as a failure to create the page file, not as
    // kStatusNoMemory.
    EXPECT_EQ(map.PageOut(), kStatusCreateFailed);
    EXPECT_TRUE(map.IsResident());
  }
  ASSERT_EQ(map.PageOut(), kStatusOk);
  // Kept so that a failed PageIn can be shown to leave every offset as it was; the next attempt
  // needs them to find the tiles.
  std::vector<uint64_t> offsets;
  for (int32_t i = 0; i < map.GetTileCount(); ++i) offsets.push_back(map.GetPageOffset(i));
  for (uint32_t nth : {1u, 3u}) {
    pagefile::ScopedFault fault(0, nth);
    EXPECT_EQ(map.PageIn(), kStatusReadWrite) << nth;
    EXPECT_FALSE(map.IsResident());
    for (int32_t i = 0; i < map.GetTileCount(); ++i) {
      EXPECT_EQ(map.GetPageOffset(i), offsets[static_cast<size_t>(i)]);
      // Tiles read before the failure must not show through: the map is either wholly resident or
      // wholly paged.
      EXPECT_EQ(map.GetTile(i, 1), nullptr);
    }
  }
  for (uint64_t nth = 1; nth <= 6; ++nth) {
    ScopedAllocFailure fail(nth, true);
    // Which status comes back may depend on the allocation that failed, so the test asks only for
    // a failure.
    EXPECT_NE(map.PageIn(), kStatusOk) << nth;
    EXPECT_FALSE(map.IsResident());
  }
  ASSERT_EQ(map.PageIn(), kStatusOk);
  EXPECT_TRUE(Contents(map) == before);
}

// A tile that cannot be read might hold paint: the scans do not call the map empty, nor free
// what they could not look at.
TEST_F(PagingTest, UnreadableTilesCountAsPaint) {
  CPaintCellMap map(300, 300);
  // Made but never painted, so both tiles are empty and could be freed if they could be read.
  map.GetTile(0, 0);
  map.GetTile(4, 0);
  ASSERT_EQ(map.PageOut(), kStatusOk);
  {
    pagefile::ScopedFault fault(0, 1);
    EXPECT_FALSE(map.IsEmpty());
  }
  {
    pagefile::ScopedFault fault(0, 1);
    // The first read, for slot 0, fails and that tile is kept. The scan goes on, reads slot 4 and
    // frees it, so one bad tile does not stop the rest.
    EXPECT_FALSE(map.FreeEmptyTiles());
  }
  EXPECT_TRUE(map.HasTile(0));
  EXPECT_FALSE(map.HasTile(4));
  {
    pagefile::ScopedFault fault(0, 1);
    EXPECT_FALSE(map.FreeTileIfEmpty(0));
    EXPECT_TRUE(map.HasTile(0));
  }
  {
    ScopedAllocFailure fail(1, true);
    // A scan that gets no memory to work in must give the same cautious answer as one that cannot
    // read.
    EXPECT_FALSE(map.IsEmpty());
  }
  // With the faults gone the same map reads as empty, so a failed scan leaves no lasting mark.
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_TRUE(map.FreeEmptyTiles());
  EXPECT_FALSE(map.HasTile(0));
}

// Resident pages of this process, from the system's own count.
uint64_t ResidentBytes() {
  // The first two fields of statm are total and resident size, counted in pages, hence the
  // multiplication. If the file cannot be opened both stay 0.
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Paging out hands the tiles' memory back to the system, also where the C library keeps freed
// blocks for itself: tiles from its heap, with another map's tiles made after them.
TEST_F(PagingTest, PagingOutGivesTheMemoryBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator holds freed memory in quarantine";
#endif
  // A freed mapped block makes the C library take blocks of a tile's size from its heap from
  // then on, as a running program has long done before it paints.
  gCFree(gCAlloc(4u << 20));
  // 2048 / 128 gives 16 x 16 = 256 tiles to page out. The tiles of `later` stay in use throughout,
  // so giving back only the free top of the heap may not be enough.
  CPaintCellMap map(2048, 2048), later(1024, 1024);
  Rng rng(12);
  PaintRandomTiles(&map, &rng, 1);
  PaintRandomTiles(&later, &rng, 1);
  const uint64_t mapBytes = 256 * kPaintTileBytes;
  const uint64_t before = ResidentBytes();
  ASSERT_EQ(map.PageOut(), kStatusOk);
  // The inner min stops the unsigned subtraction from wrapping if resident memory grew; the drop
  // then counts as 0. A quarter of the tiles' size is allowed for other memory use.
  EXPECT_GE(before - std::min(before, ResidentBytes()), mapBytes * 3 / 4);
  ASSERT_EQ(map.PageIn(), kStatusOk);
}

// A host that always names the same file, where a link has been planted.
class FixedNameHost : public PageFileHost {
 public:
  explicit FixedNameHost(std::string name) : name_(std::move(name)) {}
  gCStatus NewPageFileName(gCFRef* out) override {
    gCString text;
    if (text.AssignUtf8(name_.c_str()) != kStatusOk) return kStatusNoMemory;
    // Counted only after the name converted, so `calls` is the number of names really offered.
    calls++;
    return out->SetPath(text);
  }
  int calls = 0;

 private:
  std::string name_;
};

TEST_F(PagingTest, ALinkAtThePageNameIsNotFollowed) {
  const std::string victim = folder_.Path() + "/victim";
  const std::string link = folder_.Path() + "/planted.tmp";
  { std::ofstream(victim) << "keep me"; }
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  FixedNameHost host(link);
  // The host is set for the whole process and held by pointer. It must be reset before `host` goes
  // out of scope, or later tests would call a dead object.
  SetPageFileHost(&host);
  CPaintCellMap map(200, 200);
  map.GetTile(0, 0)->cells[0] = Cell(0xFF0000FFu);
  EXPECT_EQ(map.PageOut(), kStatusOpenFailed);
  SetPageFileHost(nullptr);
  // A name that is already taken makes PageOut ask for another; after 100 names it gives up with
  // kStatusOpenFailed.
  EXPECT_EQ(host.calls, 100);
  EXPECT_TRUE(map.IsResident());
  EXPECT_EQ(map.GetTile(0, 1)->cells[0].colour, 0xFF0000FFu);
  std::ifstream in(victim);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
}

TEST_F(PagingTest, HostStatusStopsPaging) {
  struct Refusing : PageFileHost {
    gCStatus NewPageFileName(gCFRef*) override { return kStatusCreateFailed; }
  } host;
  SetPageFileHost(&host);
  EXPECT_EQ(GetPageFileHost(), &host);
  CPaintCellMap map(10, 10);
  // The host's own status reaches the caller unchanged.
  EXPECT_EQ(map.PageOut(), kStatusCreateFailed);
  SetPageFileHost(nullptr);
  EXPECT_TRUE(map.IsResident());
}

TEST_F(PagingTest, WithoutACacheFolderPagingFailsPlainly) {
  // Hides the fixture's setting for this test only. With that unset and HOME not an absolute path,
  // there is no usable place for a page file.
  ScopedEnvVar cache("XDG_CACHE_HOME", std::nullopt);
  ScopedEnvVar home("HOME", std::string("relative/home"));
  CPaintCellMap map(10, 10);
  EXPECT_EQ(map.PageOut(), kStatusCreateFailed);
  EXPECT_TRUE(map.IsResident());
}

TEST_F(PagingTest, NavigatorKeepsThePagedMapResidentForItsLife) {
  CPaintCellMap map(300, 300);
  map.GetTile(4, 0)->cells[3] = Cell(0xFF00FF00u);
  ASSERT_EQ(map.PageOut(), kStatusOk);
  {
    // The constructor pages the map in, and the destructor pages it out again because this
    // navigator found it paged.
    CPaintCellNav nav(&map, nullptr);
    EXPECT_EQ(nav.GetStatus(), kStatusOk);
    EXPECT_TRUE(map.IsResident());
    EXPECT_EQ(map.PageOut(), kStatusInvalidObject) << "walkers hold pointers into the tiles";
  }
  EXPECT_FALSE(map.IsResident());
  ASSERT_EQ(map.PageIn(), kStatusOk);
  { CPaintCellNav nav(&map, nullptr); }
  // This navigator found the map resident, so its end leaves it resident.
  EXPECT_TRUE(map.IsResident());
  EXPECT_EQ(map.GetTile(4, 1)->cells[3].colour, 0xFF00FF00u);
}

TEST_F(PagingTest, EightBandsOnOnePagedMapPageItOnce) {
  CPaintCellMap map(512, 512);
  Rng rng(9);
  PaintRandomTiles(&map, &rng, 2);
  const std::vector<uint8_t> before = Contents(map);
  ASSERT_EQ(map.PageOut(), kStatusOk);
  const fs::path first = PageFiles().at(0);
  std::atomic<int> inside{0};
  std::atomic<bool> sawPaged{false};
  std::vector<std::thread> bands;
  std::vector<uint64_t> sums(8);
  for (int b = 0; b < 8; ++b) {
    bands.emplace_back([&, b] {
      // Bands are 64 rows high and tiles 128, so bands 0 and 1 read the same tile row, as do 2 and
      // 3, and so on.
      const IRect rect{0, b * 64, 512, b * 64 + 64};
      CPaintCellNav nav(&map, &rect);
      inside.fetch_add(1);
      // Holds each band until all eight navigators exist. Otherwise an early band could finish and
      // page the map out before a later one began, and the map would be paged more than once.
      while (inside.load() < 8) {
      }
      if (!map.IsResident()) sawPaged = true;
      uint64_t sum = 0;
      // Span sets n even where it returns null for a missing tile; the step to the next x relies
      // on that.
      for (int32_t y = 0; y < nav.GetHeight(); ++y)
        for (int32_t x = 0, n = 0; x < nav.GetWidth(); x += n)
          if (const PaintCell* run = nav.Span(x, y, &n, false))
            for (int32_t i = 0; i < n; ++i) sum += run[i].colour;
      // Each thread writes its own element, so the vector needs no lock; it is read only after the
      // joins.
      sums[static_cast<size_t>(b)] = sum;
    });
  }
  for (std::thread& t : bands) t.join();
  EXPECT_FALSE(sawPaged);
  EXPECT_FALSE(map.IsResident());
  // Paged out once more at the end: a new file, the old one gone.
  const std::vector<fs::path> files = PageFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0], first);
  ASSERT_EQ(map.PageIn(), kStatusOk);
  EXPECT_TRUE(Contents(map) == before);
  // The same sum taken straight from the tiles. Missing tiles add nothing on either side.
  uint64_t expected = 0, got = 0;
  for (int32_t i = 0; i < map.GetTileCount(); ++i)
    if (CPaintCellMap::CPaintCellTile* t = map.GetTile(i, 1))
      for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x)
          if (map.TileRect(i).left + x < 512 && map.TileRect(i).top + y < 512)
            expected += t->cells[y * 128 + x].colour;
  for (uint64_t s : sums) got += s;
  EXPECT_EQ(got, expected);
}

// After a failed page-in the map stays paged: navigators see no tiles and make none.
TEST_F(PagingTest, NavigatorOnAMapThatCannotBePagedIn) {
  CPaintCellMap map(300, 300);
  map.GetTile(0, 0)->cells[0] = Cell(0xFF0000FFu);
  ASSERT_EQ(map.PageOut(), kStatusOk);
  const uint64_t offset = map.GetPageOffset(0);
  {
    pagefile::ScopedFault fault(0, 1);
    // Construction tries to page in and meets the failed read, so callers must look at GetStatus.
    CPaintCellNav nav(&map, nullptr);
    EXPECT_EQ(nav.GetStatus(), kStatusReadWrite);
    EXPECT_FALSE(map.IsResident());
    int32_t n;
    // Even when asked to make tiles, Span gives null. A new tile here would clash with the one
    // still in the file.
    EXPECT_EQ(nav.Span(0, 0, &n, true), nullptr);
    const PaintCell red = Cell(0xFFFF0000u);
    nav.Fill(&red);
    EXPECT_EQ(nav.SampleCell(0, 0), PaintCell{});
  }
  EXPECT_FALSE(map.IsResident());
  EXPECT_EQ(map.GetPageOffset(0), offset);
  ASSERT_EQ(map.PageIn(), kStatusOk);
  EXPECT_EQ(map.GetTile(0, 1)->cells[0].colour, 0xFF0000FFu);
  // Fill covered the whole map, yet slot 1 is still missing, so it painted nothing.
  EXPECT_FALSE(map.HasTile(1));
}

TEST_F(PagingTest, CopyAndMoveCarryPagedTiles) {
  Rng rng(21);
  CPaintCellMap source(400, 300);
  PaintRandomTiles(&source, &rng, 2);
  const std::vector<uint8_t> before = Contents(source);
  ASSERT_EQ(source.PageOut(), kStatusOk);
  // Into a resident map: tiles in memory.
  CPaintCellMap resident(1, 1);
  // The destination's state decides where the copy lives, and its size follows the source: one
  // slot becomes 4 x 3 = 12.
  ASSERT_EQ(resident.CopyFrom(&source), kStatusOk);
  EXPECT_TRUE(resident.IsResident());
  EXPECT_TRUE(Contents(resident) == before);
  // Into a paged map: a new page file of its own.
  CPaintCellMap paged(400, 300);
  ASSERT_EQ(paged.PageOut(), kStatusOk);
  ASSERT_EQ(paged.CopyFrom(&source), kStatusOk);
  EXPECT_FALSE(paged.IsResident());
  // One file belongs to the source, which stays paged, and one to the copy; the copy's earlier
  // file is gone.
  EXPECT_EQ(PageFiles().size(), 2u);
  ASSERT_EQ(paged.PageIn(), kStatusOk);
  EXPECT_TRUE(Contents(paged) == before);
  // Moving takes the page file along.
  CPaintCellMap target(400, 300);
  ASSERT_EQ(source.MoveTilesTo(&target), kStatusOk);
  // The source gives up its page file and is an ordinary resident map again.
  EXPECT_TRUE(source.IsResident());
  EXPECT_FALSE(target.IsResident());
  ASSERT_EQ(target.PageIn(), kStatusOk);
  EXPECT_TRUE(Contents(target) == before);
  EXPECT_TRUE(PageFiles().empty());
}

TEST_F(PagingTest, ResizeFreeAndDestructionDeleteThePageFile) {
  {
    CPaintCellMap map(200, 200);
    map.GetTile(0, 0)->cells[0] = Cell(0xFF000000u);
    ASSERT_EQ(map.PageOut(), kStatusOk);
    EXPECT_EQ(PageFiles().size(), 1u);
  }
  EXPECT_TRUE(PageFiles().empty());
  CPaintCellMap map(200, 200);
  ASSERT_EQ(map.PageOut(), kStatusOk);
  // Dropping the tiles ends the paged state as well, with nothing read back.
  map.FreeTiles();
  EXPECT_TRUE(map.IsResident());
  EXPECT_TRUE(PageFiles().empty());
  ASSERT_EQ(map.PageOut(), kStatusOk);
  ASSERT_EQ(map.Resize(300, 200), kStatusOk);
  EXPECT_TRUE(map.IsResident());
  EXPECT_TRUE(PageFiles().empty());
}

}  // namespace
