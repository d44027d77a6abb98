#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "UndoTestSupport.h"
#include "engine/backbone/undo/UndoRunFolder.h"
#include "engine/layers/manager/LayerPairRecord.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCString.h"

namespace undotest {
namespace {

namespace fs = std::filesystem;

uint32_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<uint32_t>(st.st_mode & 0777) : 0xFFFFu;
}

std::string Utf8(const gCFRef& ref) {
  gCString text;
  ref.GetPath(&text);
  const gCByteString bytes = text.ToUtf8();
  return bytes.CStr();
}

TEST(UndoJournalFiles, FilesLiveInAPrivateRunFolderGoneAfterClose) {
  Painting p(40, 40, "pp");
  ASSERT_EQ(p.Stroke(1, {0, 0, 20, 20}, Cell(0xFF123456u)), kStatusOk);
  const std::string run = p.journal.GetRunFolder();
  ASSERT_FALSE(run.empty());
  EXPECT_EQ(fs::path(run).parent_path().string(), p.Scratch());
  EXPECT_EQ(ModeOf(run), 0700u);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(run)) {
    EXPECT_EQ(ModeOf(entry.path().string()), 0600u) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 3);  // lock, staging file, one segment
  p.journal.Close();
  EXPECT_FALSE(fs::exists(run));
  // Usable again after a new reset: a new folder.
  ASSERT_EQ(p.journal.Reset(40, 40), kStatusOk);
  EXPECT_TRUE(fs::exists(p.journal.GetRunFolder()));
}

TEST(UndoJournalFiles, AnUnusableScratchFolderFallsBackToTheCacheFolder) {
  Painting p(20, 20);
  // A plain file where the scratch folder should be.
  const std::string blocked = p.Cache() + "-blocker";
  std::ofstream(blocked) << "x";
  p.journal.SetScratchFolder(blocked.c_str());
  ASSERT_EQ(p.journal.AttachCanvas(20, 20, &p.canvas), kStatusOk);
  EXPECT_EQ(fs::path(p.journal.GetRunFolder()).parent_path().string(), p.Cache() + "/kolvane");
  EXPECT_EQ(ModeOf(p.Cache() + "/kolvane"), 0700u);
}

TEST(UndoJournalFiles, DeadRunsAreSweptAndLiveOnesKept) {
  ScopedTempFolder temp;
  const std::string parent = temp.Path();
  // A dead run: its lock file held by nobody, a canvas-sized staging file left behind.
  fs::create_directory(parent + "/journal-dead01");
  std::ofstream(parent + "/journal-dead01/lock") << "";
  std::ofstream(parent + "/journal-dead01/KVU_AAAAAA.tmp") << "left behind";
  // A dead run of page files named without the journal, the same way.
  fs::create_directory(parent + "/run-dead02");
  std::ofstream(parent + "/run-dead02/lock") << "";
  std::ofstream(parent + "/run-dead02/pageABCDEF.tmp") << "a layer's tiles";
  // Something else of the user's.
  fs::create_directory(parent + "/journal-notes");
  fs::create_directory(parent + "/run-notes");
  std::ofstream(parent + "/run-notes/page.txt") << "mine";
  std::ofstream(parent + "/keep.txt") << "mine";
  CUndoRunFolder live;
  ASSERT_EQ(live.Open(parent.c_str()), kStatusOk);
  EXPECT_FALSE(fs::exists(parent + "/journal-dead01"));
  EXPECT_FALSE(fs::exists(parent + "/run-dead02"));
  EXPECT_TRUE(fs::exists(parent + "/journal-notes"));  // no lock file: not a run of ours
  EXPECT_TRUE(fs::exists(parent + "/run-notes/page.txt"));
  EXPECT_TRUE(fs::exists(parent + "/keep.txt"));
  // The live run holds its lock: another start leaves it.
  CUndoRunFolder second;
  ASSERT_EQ(second.Open(parent.c_str()), kStatusOk);
  EXPECT_TRUE(fs::exists(live.Path()));
  EXPECT_EQ(CUndoRunFolder::SweepDeadRuns(parent.c_str()), 0);
  const std::string livePath = live.Path();
  live.Remove();
  EXPECT_FALSE(fs::exists(livePath));
}

TEST(UndoJournalFiles, APlantedLinkIsNeverWrittenThrough) {
  ScopedTempFolder temp;
  CUndoRunFolder folder;
  ASSERT_EQ(folder.Open(temp.Path().c_str()), kStatusOk);
  const std::string target = temp.Path() + "/victim.txt";
  std::ofstream(target) << "precious";
  fs::create_symlink(target, std::string(folder.Path()) + "/KVU_LINKED.tmp");
  EXPECT_LT(folder.CreateFile("KVU_LINKED.tmp"), 0);
  EXPECT_LT(folder.OpenFile("KVU_LINKED.tmp", true), 0);
  EXPECT_TRUE(folder.Exists("KVU_LINKED.tmp"));
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "precious");
}

TEST(UndoJournalFiles, NamesAreFreshAndPageFilesLiveBesideTheJournal) {
  Painting p(20, 20);
  p.journal.InstallPageFileHost();
  gCFRef a;
  gCFRef b;
  ASSERT_EQ(NewPageFileName(&a), kStatusOk);
  ASSERT_EQ(NewPageFileName(&b), kStatusOk);
  const std::string first = Utf8(a);
  const std::string second = Utf8(b);
  EXPECT_NE(first, second);
  EXPECT_EQ(fs::path(first).parent_path().string(), p.journal.GetRunFolder());
  const std::string name = fs::path(first).filename().string();
  EXPECT_EQ(name.size(), 14u);
  EXPECT_EQ(name.substr(0, 4), "KVU_");
  EXPECT_EQ(name.substr(10), ".tmp");
  EXPECT_FALSE(fs::exists(first));  // a name only: maps create their files themselves
}

TEST(UndoJournalFiles, ANewRecordAfterUndosDropsTheRedoSideAndLaterSegments) {
  Painting p(40, 40, "pp");
  p.Paint(1)->SetFresh(0);
  p.journal.SetSegmentLimit(2000);
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(p.Stroke(1, {i * 8, 0, i * 8 + 4, 4}, Cell(0xFF000000u + static_cast<uint32_t>(i))),
              kStatusOk);
  ASSERT_EQ(p.journal.GetSegmentCount(), 4);  // each 2088-byte record passes it
  const std::string third = SegmentPath(p.journal, 2);
  const std::string fourth = SegmentPath(p.journal, 3);
  p.journal.Step(1);
  p.journal.Step(1);
  // The second undo started at the start of the last segment and went on in the one before.
  EXPECT_EQ(p.journal.GetSegmentIndex(), 2);
  EXPECT_EQ(p.journal.GetEndOffset(), 0);
  EXPECT_EQ(p.journal.CanRedo(), 1u);
  ASSERT_EQ(p.Stroke(1, {30, 30, 34, 34}, Cell(0xFFABCDEFu)), kStatusOk);
  EXPECT_EQ(p.journal.CanRedo(), 0u);
  EXPECT_EQ(p.journal.GetSegmentCount(), 3);
  EXPECT_FALSE(fs::exists(fourth));
  EXPECT_EQ(SegmentPath(p.journal, 2), third);
  EXPECT_EQ(p.journal.GetSegmentEnd(2), 32 + 4 * 2056);  // four tiles
  EXPECT_EQ(FileBytes(third).size(), 32u + 4u * 2056u);
}

// A segment takes records while its end lies at or below 20,971,520 bytes: a record ending
// exactly there leaves room for the next, one byte past it sends the next to a new segment.
TEST(UndoJournalFiles, ANewSegmentStartsOnlyPastTwentyMegabytes) {
  constexpr int64_t kLimit = 20971520;
  const std::vector<uint8_t> zeros(1 << 20, 0);
  const struct {
    int64_t firstEnd;
    int32_t segments;
    int64_t endOffset;  // after a second, empty record
  } rows[] = {{kLimit, 1, kLimit + 32}, {kLimit + 1, 2, 32}};
  for (const auto& row : rows) {
    Painting p(16, 16);
    ASSERT_EQ(p.journal.BeginRecord(kUndoUnused, 0, 0), kStatusOk);
    gCStream* stream = p.journal.GetRecordStream();
    ASSERT_NE(stream, nullptr);
    for (int64_t left = row.firstEnd - 32; left > 0;) {
      const auto n = static_cast<uint32_t>(std::min<int64_t>(left, zeros.size()));
      ASSERT_EQ(stream->WriteBytes(zeros.data(), n), kStatusOk);
      left -= n;
    }
    ASSERT_EQ(p.journal.EndRecord(), kStatusOk);
    ASSERT_EQ(p.journal.GetEndOffset(), row.firstEnd);
    ASSERT_EQ(p.journal.BeginRecord(kUndoUnused, 0, 0), kStatusOk);
    ASSERT_EQ(p.journal.EndRecord(), kStatusOk);
    EXPECT_EQ(p.journal.GetSegmentCount(), row.segments) << row.firstEnd;
    EXPECT_EQ(p.journal.GetEndOffset(), row.endOffset) << row.firstEnd;
  }
}

TEST(UndoJournalFiles, UndoThenRedoOfExchangingRecordsLeavesTheSegmentAsItWas) {
  Painting p(40, 40, "pp");
  p.Paint(1)->SetFresh(0);
  ASSERT_EQ(p.Stroke(1, {3, 3, 30, 20}, Cell(0xFF00FF00u, 4)), kStatusOk);
  ASSERT_EQ(p.journal.RecordLayerState(-1, &p.Layers()), kStatusOk);
  p.Layers().GetLayer(0)->SetOpacity(0.5f);
  const auto bytes = FileBytes(SegmentPath(p.journal, 0));
  p.journal.Step(1);
  p.journal.Step(1);
  EXPECT_NE(FileBytes(SegmentPath(p.journal, 0)), bytes);
  p.journal.Step(0);
  p.journal.Step(0);
  EXPECT_EQ(FileBytes(SegmentPath(p.journal, 0)), bytes);
}

TEST(UndoJournalFiles, RewindingDropsTheLastRecordForGood) {
  Painting p(40, 40, "pp");
  p.Paint(1)->SetFresh(0);
  ASSERT_EQ(p.Stroke(1, {0, 0, 10, 10}, Cell(0xFF0000FFu)), kStatusOk);
  const int64_t end = p.journal.GetEndOffset();
  LayerPairRecord pair{1, 0, 0, 0};
  ASSERT_EQ(p.Layers().MoveLayer(&pair, 1), kStatusOk);
  EXPECT_GT(p.journal.GetEndOffset(), end);
  ASSERT_EQ(p.journal.RewindLastRecord(), kStatusOk);
  EXPECT_EQ(p.journal.GetEndOffset(), end);
  EXPECT_EQ(p.journal.CanRedo(), 0u);
  EXPECT_EQ(p.journal.GetLastType(), -1);
  // The stroke is still the one to undo.
  p.journal.Step(1);
  EXPECT_EQ(p.journal.GetHeader().type, kUndoTiles);
  EXPECT_EQ(p.journal.CanUndo(), 0u);
}

// The engine holds the manager through its journal interface: the records the layers write and
// the binding to each new painting.
TEST(UndoJournalFiles, TheManagerServesAsTheEnginesJournal) {
  Painting p(30, 30, "pp");
  p.Paint(1)->SetFresh(0);
  EngineJournal& engine = p.journal;
  EXPECT_EQ(engine.Records(), static_cast<UndoJournal*>(&p.journal));
  ASSERT_EQ(p.Stroke(1, {0, 0, 9, 9}, Cell(0xFF0000FFu)), kStatusOk);
  EXPECT_EQ(p.journal.CanUndo(), 1u);
  ASSERT_EQ(engine.AttachCanvas(&p.canvas, 30, 30), kStatusOk);
  EXPECT_EQ(p.journal.CanUndo(), 0u);
  EXPECT_EQ(engine.Reset(60, 30), kStatusOk);
}

}  // namespace
}  // namespace undotest
