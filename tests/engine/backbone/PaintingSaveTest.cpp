/*
 * Tests saving, backups, reopening and export against real files in a temporary folder. Most tests
 * fill a CProjectInfo request, pass it to SavePainting or, as an integer, to a message handler,
 * then compare the files on disk with what the fake engine recorded: name, path, recent list,
 * modified flag and reports. Interrupted saves run in a forked child, so that a size limit or a
 * kill cannot touch the test process. The later tests compare two forms of the same painting, one
 * written to a file stream and one to memory, which differ in how text records end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "PaintingFileFakes.h"
#include "engine/backbone/document/BackupGenerations.h"
#include "engine/backbone/document/DocumentMessages.h"
#include "engine/backbone/document/PaintingSave.h"
#include "engine/backbone/document/ProjectFileReader.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/gCFile.h"

namespace ptgtest {
namespace saving {

// A directory of its own for a test or a table case, removed with everything in it when the object
// goes out of scope. A case that makes its own Folder therefore starts with no files from the case
// before.
class Folder {
 public:
  Folder() {
    // This has to be a writable array, because mkdtemp replaces the X characters in place.
    char name[] = "/tmp/kv-ptg-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~Folder() {
    const std::string command = "rm -rf '" + path_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  // An empty name gives the folder itself with a trailing slash, which the directory listings
  // further down use.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

gCString Text(const std::string& utf8) {
  gCString text;
  EXPECT_EQ(text.AssignUtf8(utf8.c_str()), kStatusOk);
  return text;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gets a text of its own, so a table can expect absence just as it expects
  // contents. An empty file gives an empty string instead.
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& bytes) {
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before the function returns. Existing contents are replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

CProjectInfo Request(const std::string& path, const char16_t* name = u"") {
  CProjectInfo request;
  request.file = gCFRef(Text(path));
  request.name = gCString(name);
  return request;
}

std::string PathOf(const CProjectInfo& info) {
  gCString text;
  info.GetPathText(&text);
  // The byte string is kept in a local so that the pointer from CStr stays valid while the result
  // is built from it.
  const gCByteString bytes = text.ToUtf8();
  return bytes.CStr();
}

TEST(PaintingSave, SaveWritesTheFileThenTakesItsNameAndPath) {
  Folder folder;
  FakeDocumentEngine engine;
  engine.info.name = gCString(u"Before");
  CProjectInfo request = Request(folder / "a.ptg");
  // The message carries the request as the integer value of its address, so the request must live
  // until the call returns.
  EXPECT_EQ(AnswerSaveMessage(engine, ptgmsg::kSave, 0, reinterpret_cast<uintptr_t>(&request), 1),
            0u);
  EXPECT_EQ(Contents(folder / "a.ptg").substr(0, 29), "Qelmar Studios Project file. ");
  // The request has no name, so the painting becomes "Untitled" and does not keep "Before".
  EXPECT_TRUE(engine.info.name == gCString(u"Untitled"));
  EXPECT_EQ(PathOf(engine.info), folder / "a.ptg");
  ASSERT_EQ(engine.recent.size(), 1u);
  EXPECT_EQ(engine.modified, 0u);
  ASSERT_FALSE(engine.ui.empty());
  EXPECT_EQ(engine.ui.back().id, ptgmsg::kSaved);
}

TEST(PaintingSave, FailedOrCancelledSaveChangesNothing) {
  Folder folder;
  FakeDocumentEngine engine;
  engine.info.name = gCString(u"Before");
  engine.info.file = gCFRef(Text(folder / "old.ptg"));
  // The directory `no/such` does not exist, so the file cannot be created and the answer is not
  // zero.
  CProjectInfo missing = Request(folder / "no/such/a.ptg", u"New");
  EXPECT_NE(AnswerSaveMessage(engine, ptgmsg::kSave, 0, reinterpret_cast<uintptr_t>(&missing), 1),
            0u);
  CProjectInfo dialog;  // no path: the dialog is cancelled
  EXPECT_EQ(SavePainting(engine, &dialog), kStatusHandled);
  // The same engine went through both attempts, so these checks cover the failure and the cancel
  // together.
  EXPECT_TRUE(engine.info.name == gCString(u"Before"));
  EXPECT_EQ(PathOf(engine.info), folder / "old.ptg");
  EXPECT_TRUE(engine.recent.empty());
  EXPECT_EQ(engine.modified, 1u);
}

TEST(PaintingSave, LayeredImageTypeKeepsNameAndModifiedFlag) {
  Folder folder;
  FakeDocumentEngine engine;
  engine.info.name = gCString(u"Before");
  CProjectInfo request = Request(folder / "b.psd", u"New");
  // SavePainting answers kStatusHandled here, not kStatusOk. The message handler turns the same
  // outcome into 0, so a sender of the message sees no error.
  EXPECT_EQ(SavePainting(engine, &request), kStatusHandled);
  EXPECT_EQ(AnswerSaveMessage(engine, ptgmsg::kSave, 0, reinterpret_cast<uintptr_t>(&request), 1),
            0u);
  // Layered image files of this type begin with the signature 8BPS.
  EXPECT_EQ(Contents(folder / "b.psd").substr(0, 4), "8BPS");
  EXPECT_TRUE(engine.info.name == gCString(u"Before"));
  EXPECT_EQ(engine.modified, 1u);
}

TEST(PaintingSave, ScriptIsAppendedAfterTheRecordsWhileRecording) {
  Folder folder;
  for (uint32_t state : {0u, 1u}) {
    FakeDocumentEngine engine;
    engine.scriptState = state;
    CProjectInfo request = Request(folder / "s.ptg");
    ASSERT_EQ(SavePainting(engine, &request), kStatusOk);
    const std::string bytes = Contents(folder / "s.ptg");
    const std::vector<uint32_t> tags = Tags(Bytes(bytes.begin(), bytes.end()));
    ASSERT_FALSE(tags.empty());
    // Comparing two truth values checks both directions: the script record comes last in state 1,
    // and is not last in state 0.
    EXPECT_EQ(tags.back() == ptgtag::kScript, state == 1);
  }
}

// One row of the backup table: the files put in the folder first, the number of generations to
// keep, and what each named file must hold after one save. Besides the two markers explained
// below, "<missing>" is what Contents returns for a file that is not there.
struct BackupCase {
  const char* what;
  std::string target;
  uint32_t count;
  std::vector<std::pair<std::string, std::string>> before;
  // "<new>" the fresh painting file, "<psd>" a fresh layered image file
  std::vector<std::pair<std::string, std::string>> after;
};

TEST(PaintingSave, BackupGenerations) {
  // A save shifts each generation one letter up and the old target becomes A. With count 3 and
  // only A present, "old" goes to A, "a" goes to B, and C is not made. With count 1 the former A
  // is dropped. Backups take the .ptg ending even when the target is a .psd. Letters run out at Z,
  // so 40 is cut to 26, and the old Z falls off the end.
  const std::vector<BackupCase> cases = {
      {"count 0",
       "p.ptg",
       0,
       {{"p.ptg", "old"}},
       {{"p.ptg", "<new>"}, {"p_GenA.ptg", "<missing>"}}},
      {"count 1",
       "p.ptg",
       1,
       {{"p.ptg", "old"}, {"p_GenA.ptg", "older"}},
       {{"p.ptg", "<new>"}, {"p_GenA.ptg", "old"}, {"p_GenB.ptg", "<missing>"}}},
      {"count 3 with only A",
       "p.ptg",
       3,
       {{"p.ptg", "old"}, {"p_GenA.ptg", "a"}},
       {{"p.ptg", "<new>"},
        {"p_GenA.ptg", "old"},
        {"p_GenB.ptg", "a"},
        {"p_GenC.ptg", "<missing>"}}},
      {"layered image target",
       "q.psd",
       1,
       {{"q.psd", "PSDOLD"}},
       {{"q.psd", "<psd>"}, {"q_GenA.ptg", "PSDOLD"}, {"q_GenA.psd", "<missing>"}}},
      {"40 keeps 26",
       "p.ptg",
       40,
       {{"p.ptg", "old"}, {"p_GenZ.ptg", "z"}},
       {{"p.ptg", "<new>"}, {"p_GenA.ptg", "old"}, {"p_GenZ.ptg", "<missing>"}}},
  };
  for (const BackupCase& c : cases) {
    Folder folder;
    for (const auto& [name, bytes] : c.before) Put(folder / name, bytes);
    FakeDocumentEngine engine;
    engine.generations = c.count;
    CProjectInfo request = Request(folder / c.target);
    // The backup message goes first, with the same request that the save then receives. The files
    // are looked at only after both have been answered.
    EXPECT_EQ(
        AnswerBackupMessage(engine, ptgmsg::kBackups, 0, reinterpret_cast<uintptr_t>(&request), 1),
        0u);
    EXPECT_EQ(AnswerSaveMessage(engine, ptgmsg::kSave, 0, reinterpret_cast<uintptr_t>(&request), 1),
              0u);
    for (const auto& [name, bytes] : c.after) {
      const std::string got = Contents(folder / name);
      if (bytes == "<new>")
        EXPECT_EQ(got.substr(0, 29), "Qelmar Studios Project file. ") << c.what << " " << name;
      else if (bytes == "<psd>")
        EXPECT_EQ(got.substr(0, 4), "8BPS") << c.what << " " << name;
      else
        EXPECT_EQ(got, bytes) << c.what << " " << name;
    }
    EXPECT_TRUE(engine.reports.empty()) << c.what;
  }
}

TEST(PaintingSave, BackupsAreCountedFromABackupsNameToo) {
  Folder folder;
  // D is left out on purpose: counting stops at the first gap, so E is not included and the answer
  // is 3.
  for (const char* name : {"x_GenA.ptg", "x_GenB.ptg", "x_GenC.ptg", "x_GenE.ptg"})
    Put(folder / name, "b");
  FakeDocumentEngine engine;
  // The plain name, a backup's name, the same in other letter case and another file type must all
  // lead to the same series.
  for (const char* from : {"x.ptg", "x_GenB.ptg", "x_gEnb.ptg", "x.psd"}) {
    CProjectInfo request = Request(folder / from);
    EXPECT_EQ(AnswerCountBackupsMessage(engine, ptgmsg::kCountBackups, 0,
                                        reinterpret_cast<uintptr_t>(&request), 0),
              0u);
    EXPECT_EQ(request.units, 3u) << from;
  }
  // Having no backups is not an error: the status is OK and the count 0.
  CProjectInfo none = Request(folder / "y.ptg");
  EXPECT_EQ(CountGeneratedFiles(engine, &none), kStatusOk);
  EXPECT_EQ(none.units, 0u);
}

// A child saves over the target with its file size limited to `limit` bytes: past it a write
// fails (`kill` false) or the child is killed outright (`kill` true). What the child saw of its
// painting comes back as its exit code.
int SaveInChild(const std::string& target, rlim_t limit, bool kill) {
  // The limit and the signal handling below belong to a process, so they are set in a child and
  // end with it.
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct sigaction action = {};
    // The system sends SIGXFSZ when a write passes the limit, and its default action ends the
    // process. Ignoring it makes the write fail with an error instead. The other choice raises
    // SIGKILL, which cannot be caught, so the save gets no chance to clean up.
    action.sa_handler = kill ? +[](int) { ::raise(SIGKILL); } : SIG_IGN;
    ::sigaction(SIGXFSZ, &action, nullptr);
    const rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    FakeDocumentEngine engine;
    engine.info.name = gCString(u"Kept");
    // One generation is kept, so a save that succeeds must also move the old target to A.
    engine.generations = 1;
    CProjectInfo request = Request(target, u"Saved");
    (void)AnswerBackupMessage(engine, ptgmsg::kBackups, 0, reinterpret_cast<uintptr_t>(&request),
                              1);  // always 0
    const uint32_t status =
        AnswerSaveMessage(engine, ptgmsg::kSave, 0, reinterpret_cast<uintptr_t>(&request), 1);
    // The child must leave by _exit. If it returned, it would carry on with the parent's test and
    // its copy of Folder would delete the shared directory.
    if (status == 0) ::_exit(0);
    // All that a successful save would alter: name, path, recent list and modified flag. The path
    // was never set, so it must still be empty.
    const bool unchanged = engine.info.name == gCString(u"Kept") && PathOf(engine.info).empty() &&
                           engine.recent.empty() && engine.modified == 1;
    ::_exit(unchanged ? 10 : 11);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  // Results stay distinct: 0 saved, 10 failed with the painting unchanged, 11 failed with it
  // changed, and 100 plus the signal number when killed, which is 109 for SIGKILL.
  if (WIFSIGNALED(wstatus)) return 100 + WTERMSIG(wstatus);
  return WEXITSTATUS(wstatus);
}

TEST(PaintingSave, InterruptedSaveLeavesTheOldFileOrTheNewOne) {
  Folder folder;
  // The bytes a whole save writes.
  FakeDocumentEngine reference;
  // The child's painting has the same name and its request the same one too, so a complete save
  // there must give exactly these bytes.
  reference.info.name = gCString(u"Kept");
  CProjectInfo whole = Request(folder / "whole.ptg", u"Saved");
  ASSERT_EQ(SavePainting(reference, &whole), kStatusOk);
  const std::string fresh = Contents(folder / "whole.ptg");
  ASSERT_GT(fresh.size(), 1000u);
  const std::string old = "an older painting";
  // Failing writes are tried before kills, so no file left by a killed child can be present when
  // the check for temporary files runs.
  for (bool kill : {false, true}) {
    // The step is a little more than 1/23 of the file, so 23 steps always pass its full size. For
    // 2300 bytes the step is 101 and the limits run 0, 101, up to 2323. At least one run can
    // therefore finish, and the others stop at different points.
    for (rlim_t limit = 0; limit <= fresh.size() + 64; limit += fresh.size() / 23 + 1) {
      const std::string target = folder / "t.ptg";
      // Target and backup are put back on every round, since a round that succeeds replaces both.
      Put(target, old);
      Put(folder / "t_GenA.ptg", "backup A");
      const int code = SaveInChild(target, limit, kill);
      const std::string now = Contents(target);
      const std::string backup = Contents(folder / "t_GenA.ptg");
      // The target decides which outcome is expected. If it is still the old file, the backup must
      // not have moved either; if it is new, the backup must hold the old one. A mixture of the
      // two fails.
      if (now == old) {
        EXPECT_EQ(backup, "backup A") << limit;
        EXPECT_TRUE(code == 10 || code == 100 + SIGKILL) << "limit " << limit << " code " << code;
      } else {
        EXPECT_EQ(now, fresh) << "limit " << limit;
        EXPECT_EQ(backup, old) << limit;
        EXPECT_EQ(code, 0) << limit;
      }
      if (!kill) {
        // grep finds no match and returns nonzero when the folder is free of temporary files. The
        // -a is needed because their names begin with a dot. A killed child cannot remove its
        // file, so that case is left out.
        EXPECT_EQ(std::system(("ls -a '" + folder / "" + "' | grep -q '\\.tmp$'").c_str()) != 0,
                  true)
            << "a temporary file stayed behind at " << limit;
      }
      EXPECT_TRUE(code == 0 || code == 10 || code == 100 + SIGKILL) << code;
    }
  }
}

// The hidden temporary files beside a painting, by name.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) names.push_back(name);
  }
  // Directory iteration has no fixed order, so the names are sorted before they are compared with
  // a list.
  std::sort(names.begin(), names.end());
  return names;
}

// A save killed part-way leaves its temporary file; the next save of the painting removes it
// and any other of its own that nobody holds, and leaves one that another writer holds locked.
TEST(PaintingSave, ASaveRemovesTheTemporaryFilesKilledSavesLeft) {
  Folder folder;
  const std::string target = folder / "t.ptg";
  Put(target, "an older painting");
  FakeDocumentEngine reference;
  CProjectInfo whole = Request(folder / "whole.ptg", u"Saved");
  ASSERT_EQ(SavePainting(reference, &whole), kStatusOk);
  const size_t size = Contents(folder / "whole.ptg").size();
  // Half the size of a whole save stops the child in the middle of writing, with its temporary
  // file already there.
  ASSERT_EQ(SaveInChild(target, size / 2, true), 100 + SIGKILL);
  ASSERT_EQ(TemporaryFiles(folder / "").size(), 1u) << "the killed save's";
  ASSERT_EQ(Contents(target), "an older painting");
  Put(folder / ".t.ptg.abcdef.tmp", "left by the test");
  Put(folder / ".t.ptg.ghjkmn.tmp", "in use");
  // The painting's file name is part of the temporary name, so a save of t.ptg must leave this one
  // alone.
  Put(folder / ".whole.ptg.abcdef.tmp", "another painting's");
  const int held = ::open((folder / ".t.ptg.ghjkmn.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // A flock lock belongs to the open file, not to the process. A save in this same process that
  // opens the file itself therefore still finds it locked.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  FakeDocumentEngine engine;
  CProjectInfo request = Request(target, u"Saved");
  ASSERT_EQ(SavePainting(engine, &request), kStatusOk);
  EXPECT_EQ(Contents(target), Contents(folder / "whole.ptg"));
  // Two files are gone: the killed child's and the unlocked one with this painting's name.
  EXPECT_EQ(TemporaryFiles(folder / ""),
            (std::vector<std::string>{".t.ptg.ghjkmn.tmp", ".whole.ptg.abcdef.tmp"}));
  EXPECT_EQ(Contents(folder / ".t.ptg.ghjkmn.tmp"), "in use");
  // Once its writer lets go, it is stale like the others.
  ::close(held);
  ASSERT_EQ(SavePainting(engine, &request), kStatusOk);
  EXPECT_EQ(TemporaryFiles(folder / ""), std::vector<std::string>{".whole.ptg.abcdef.tmp"});
}

// An engine that keeps the tracing path an open hands it, so that it is saved again.
class TracingPathEngine : public FakeDocumentEngine {
 public:
  int64_t EngineMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    // When the flag is set, `b` holds the address of a gCString. The text is copied here, and the
    // base class still handles the message afterwards.
    if (id == ptgmsg::kTracingPath && flag) tracing.path = *reinterpret_cast<gCString*>(b);
    return FakeDocumentEngine::EngineMessage(id, a, b, flag);
  }
};

// Paint layers inside and outside a group, every one named, on a named paper, with a tracing
// path and a chosen preset: every text record of the file is in it.
void BuildGroupedPainting(FakeDocumentEngine& engine) {
  // The function returns void because ASSERT macros require it. A failed one leaves only this
  // function, and the calling test goes on.
  CLayerManager& layers = engine.canvas.GetLayerManager();
  // Each layer is added at the current count, so it lands on top. From the bottom the list is then
  // the first layer, group end, paint, group open, which is the order of the names below.
  for (int32_t type : {kLayerGroupEnd, kLayerPaint, kLayerGroupOpen})
    ASSERT_EQ(layers.AddLayer(0, 0, type, layers.GetLayerCount(), 0), kStatusOk);
  const char16_t* names[] = {u"Ground", u"", u"Inside \u00e9", u"Folder"};
  ASSERT_EQ(layers.GetLayerCount(), 4);
  for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(layers.GetLayer(i)->SetName(gCString(names[i])), 0);
  auto* inside = dynamic_cast<CLayer*>(layers.GetLayer(2));
  ASSERT_NE(inside, nullptr);
  CPaintCellMap::CPaintCellTile* tile = inside->Cells().GetTile(0, 0);
  ASSERT_NE(tile, nullptr);
  // 30 cells are filled, five apart, from index 0 to 145.
  for (int32_t i = 0; i < 30; ++i) tile->cells[i * 5] = {0xFF806040u, 250, 4, 7};
  PaperSettings paper;
  // The settings are read with 0 and written back with 1, so that only the name changes.
  ASSERT_EQ(layers.AccessPaperSettings(&paper, 0), kStatusOk);
  paper.name = gCString(u"Rough grain");
  ASSERT_EQ(layers.AccessPaperSettings(&paper, 1), kStatusOk);
  engine.tracing.path = gCString(u"/home/a/trace.png");
  engine.presets = {{4901, gCString(u"Oils"), gCString(u"Wet")}};
}

Bytes FileBytes(const std::string& path) {
  const std::string bytes = Contents(path);
  return Bytes(bytes.begin(), bytes.end());
}

// The writer alone into a file stream.
Bytes SaveToFile(FakeDocumentEngine& engine, const std::string& path) {
  gCFile file;
  const gCFRef ref(Text(path));
  EXPECT_EQ(file.Open(&ref, FileAccessMode::kWrite), kStatusOk);
  EXPECT_EQ(SaveProjectFile(engine, &engine.canvas, &engine.info, &file, kProjectContentAll),
            kStatusOk);
  // The file is closed before it is read back, so that everything written is in it.
  EXPECT_EQ(file.Close(), kStatusOk);
  return FileBytes(path);
}

bool SameBytes(const Bytes& a, size_t at, const Bytes& b, size_t bt, size_t n) {
  // Both lengths are checked first, so a range that runs past either end gives false and is never
  // read.
  return a.size() >= at + n && b.size() >= bt + n &&
         std::equal(a.begin() + static_cast<std::ptrdiff_t>(at),
                    a.begin() + static_cast<std::ptrdiff_t>(at + n),
                    b.begin() + static_cast<std::ptrdiff_t>(bt));
}

bool IsStringRecord(uint32_t tag) {
  return tag == kManagerPaperNameTag || tag == kLayerNameTag || tag == ptgtag::kTracingPath ||
         tag == ptgtag::kPresetChoice;
}

// A file's string record ends CR LF; a memory stream's holds the same units, then a NUL unit,
// and counts it.
void ExpectNulAdded(const Bytes& file, const Record& x, const Bytes& memory, const Record& y) {
  // Despite its name this is a count of bytes, two for each text unit.
  const auto units = static_cast<size_t>(x.size);
  EXPECT_EQ(y.size, x.size + 2) << std::hex << x.tag;
  // Each unit has its low byte first, so CR sits four bytes before the end and LF two. For "Ab"
  // the file record has 8 bytes, with CR at 4 and LF at 6; the memory record has 10, with zeros at
  // 8 and 9.
  EXPECT_TRUE(x.size >= 4 && file[x.at + 12 + units - 4] == '\r' &&
              file[x.at + 12 + units - 2] == '\n')
      << std::hex << x.tag;
  EXPECT_TRUE(SameBytes(file, x.at + 12, memory, y.at + 12, units)) << std::hex << x.tag;
  EXPECT_TRUE(y.size == x.size + 2 && memory[y.at + 12 + units] == 0 &&
              memory[y.at + 13 + units] == 0)
      << std::hex << x.tag;
}

// What a memory stream adds to a file's bytes: one NUL unit after the CR LF of each string
// record, counted in the record's size and in its container's. Every other byte is the file's.
// The count of string records found is returned.
int ExpectFileFormPlusNuls(const Bytes& file, const Bytes& memory) {
  const std::vector<Record> a = Records(file);
  const std::vector<Record> b = Records(memory);
  EXPECT_EQ(Tags(file), Tags(memory));
  // -1 can never equal a count of strings, so a mismatch here also fails the caller's comparison.
  if (a.size() != b.size() || a.empty()) return -1;
  EXPECT_TRUE(SameBytes(file, 0, memory, 0, a[0].at)) << "header lines and version";
  int strings = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const uint32_t tag = a[i].tag;
    if (IsStringRecord(tag)) {
      ++strings;
      ExpectNulAdded(file, a[i], memory, b[i]);
      continue;
    }
    const bool sameSize = a[i].size == b[i].size;
    // Equal records are done with here, including containers that hold no text. The 12 covers tag
    // and size.
    if (sameSize && SameBytes(file, a[i].at, memory, b[i].at, 12 + a[i].size)) continue;
    // Whatever still differs must be a container, because only text inside it can account for the
    // difference.
    EXPECT_TRUE(tag == kManagerRecordTag || tag == kLayerPaintContainerTag ||
                tag == kLayerGroupContainerTag)
        << std::hex << tag << " differs";
    const std::vector<Record> inA = Inside(file, a[i]);
    const std::vector<Record> inB = Inside(memory, b[i]);
    EXPECT_EQ(inA.size(), inB.size()) << std::hex << tag;
    int added = 0;
    for (size_t k = 0; k < inA.size() && k < inB.size(); ++k) {
      const Record& x = inA[k];
      const Record& y = inB[k];
      EXPECT_EQ(x.tag, y.tag) << std::hex << tag;
      if (IsStringRecord(x.tag)) {
        ++strings;
        // Two bytes for each text record inside. A container with one name must be exactly 2 bytes
        // larger in memory than in the file, which is checked after the loop.
        added += 2;
        ExpectNulAdded(file, x, memory, y);
      } else {
        EXPECT_EQ(x.size, y.size) << std::hex << x.tag;
        EXPECT_TRUE(SameBytes(file, x.at, memory, y.at, 12 + static_cast<size_t>(x.size)))
            << std::hex << x.tag;
      }
    }
    EXPECT_EQ(b[i].size, a[i].size + added) << std::hex << tag;
  }
  return strings;
}

TEST(PaintingSave, SavedFileIsTheWritersFileForm) {
  Folder folder;
  FakeDocumentEngine engine;
  BuildGroupedPainting(engine);
  CProjectInfo request = Request(folder / "saved.ptg", u"Grouped");
  // This save also puts the request's name into `engine.info`, from which the two later writes
  // take the same header.
  ASSERT_EQ(SavePainting(engine, &request), kStatusOk);
  const Bytes saved = FileBytes(folder / "saved.ptg");
  // The writer alone into a file stream: byte for byte what the save wrote.
  EXPECT_TRUE(SaveToFile(engine, folder / "bare.ptg") == saved);
  // Into memory every string record also ends in a NUL unit: the paper name, four layer names,
  // the tracing path and the preset choice.
  EXPECT_EQ(ExpectFileFormPlusNuls(saved, Save(engine, kProjectContentAll)), 7);
}

// A file as earlier versions saved it: the tracing path and the preset choices ended in a NUL
// unit after their CR LF on a file too.
Bytes EarlierSave(const Bytes& file) {
  Bytes out = file;
  const std::vector<Record> records = Records(file);
  // The walk goes backwards because each insertion moves everything behind it. The offsets of the
  // records still to come stay valid that way.
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    if (r->tag != ptgtag::kTracingPath && r->tag != ptgtag::kPresetChoice) continue;
    const size_t end = r->at + 12 + static_cast<size_t>(r->size);
    // Two zero bytes go in at the end of the payload, and the 8-byte size behind the tag grows to
    // match. A record at 100 with size 20 gets them at 132 and then has size 22.
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(end), 2, 0);
    const int64_t size = r->size + 2;
    std::memcpy(&out[r->at + 4], &size, 8);
  }
  return out;
}

// A file may hold any of these forms: a save writes the file stream's, earlier saves added NUL
// units to two records, and bytes a memory stream took may be stored as they are. All open as
// the same painting.
TEST(PaintingSave, BothStringFormsOpenAsTheSamePainting) {
  Folder folder;
  FakeDocumentEngine source;
  BuildGroupedPainting(source);
  CProjectInfo request = Request(folder / "saved.ptg", u"Grouped");
  ASSERT_EQ(SavePainting(source, &request), kStatusOk);
  // Taken after the save, so that the name in the header is already the one the reopened paintings
  // will have.
  const Bytes memoryForm = Save(source, kProjectContentAll);
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {{"file form", FileBytes(folder / "saved.ptg")},
               {"earlier file form", EarlierSave(FileBytes(folder / "saved.ptg"))},
               {"memory form", memoryForm}};
  CLayerManager& was = source.canvas.GetLayerManager();
  for (const auto& c : cases) {
    ASSERT_GT(c.bytes.size(), 1000u) << c.what;
    Put(folder / "open.ptg", std::string(c.bytes.begin(), c.bytes.end()));
    TracingPathEngine engine;
    CProjectInfo open = Request(folder / "open.ptg", u"Grouped");
    ASSERT_EQ(OpenProjectFile(engine, &open), kStatusOk) << c.what;
    EXPECT_TRUE(engine.reports.empty()) << c.what;
    CLayerManager& layers = engine.canvas.GetLayerManager();
    // A fatal check, since the loop below uses the same index in both lists.
    ASSERT_EQ(layers.GetLayerCount(), was.GetLayerCount()) << c.what;
    for (int32_t i = 0; i < layers.GetLayerCount(); ++i) {
      EXPECT_EQ(layers.GetLayer(i)->GetType(), was.GetLayer(i)->GetType()) << c.what << " " << i;
      EXPECT_TRUE(layers.GetLayer(i)->GetName() == was.GetLayer(i)->GetName())
          << c.what << " " << i << ": " << layers.GetLayer(i)->GetName().ToUtf8().CStr();
    }
    EXPECT_TRUE(layers.GetPaperName() == gCString(u"Rough grain")) << c.what;
    EXPECT_TRUE(engine.tracing.path == source.tracing.path) << c.what;
    ASSERT_EQ(engine.selected.size(), 1u) << c.what;
    EXPECT_EQ(engine.selected[0].collectionId, 4901) << c.what;
    EXPECT_TRUE(engine.selected[0].category == gCString(u"Oils")) << c.what;
    EXPECT_TRUE(engine.selected[0].item == gCString(u"Wet")) << c.what;
    // Everything else too: written again, it gives the painting's own bytes.
    engine.presets = engine.selected;
    EXPECT_TRUE(Save(engine, kProjectContentAll) == memoryForm) << c.what;
  }
}

TEST(PaintingSave, ExportWritesTheImageOrNothingOnACancel) {
  Folder folder;
  FakeDocumentEngine engine;
  EXPECT_EQ(AnswerExportMessage(engine, ptgmsg::kExport, 0, 0, 1), 0u);  // the dialog cancels
  engine.dialogAnswer = kStatusOk;
  engine.dialogPath = Text(folder / "chosen.png");
  EXPECT_EQ(AnswerExportMessage(engine, ptgmsg::kExport, 0, 0, 1), 0u);
  // A PNG file starts with one byte that is not a letter, so the three letters are read from
  // position 1.
  EXPECT_EQ(Contents(folder / "chosen.png").substr(1, 3), "PNG");
  const gCFRef given(Text(folder / "given.png"));
  // With a path given, the image goes there, although the fake dialog would still answer with
  // chosen.png.
  EXPECT_EQ(ExportPainting(engine, &engine.canvas, &given), kStatusOk);
  EXPECT_EQ(Contents(folder / "given.png").substr(1, 3), "PNG");
  // Without a path the dialog decides, and its error status comes back from ExportPainting
  // unchanged.
  engine.dialogAnswer = kStatusCreateFailed;
  EXPECT_EQ(ExportPainting(engine, &engine.canvas, nullptr), kStatusCreateFailed);
}

}  // namespace saving
}  // namespace ptgtest
