/*
 * Feeds CKVUTransferManager and CKVUHTTPSession with bytes held in memory and compares the
 * resulting entries, states, messages, dialogs and files on disk. Some tests call a parsing or
 * saving method directly; others run a whole exchange with StartHeld, SetState and AnswerAndClose,
 * in that order, because the state in force when the reply ends decides what becomes of its body.
 * The fixture's `engine` and `ui` recorders keep the messages sent on the way, and `engine` can
 * also be told what to answer. Headless dialogs, environment variables, the program folder and the
 * opener are shared by the whole process, so tests clear, scope or restore them.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "UpdateFixture.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/shell/CApp.h"
#include "net/UpdateMessages.h"
#include "platform/Launcher.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"

namespace updatetest {
namespace {

using namespace UpdateMessageId;
using updatewire::Form;
namespace fs = std::filesystem;

// A comparable copy of the CFileData fields that a list line can fill. The defaulted comparison
// lets a whole vector be checked with one EXPECT_EQ. The entry's path is left out; tests that care
// about it read it through SavedPath.
struct EntryView {
  std::string folder;
  std::string fileName;
  uint32_t id;
  uint32_t revision;
  uint32_t needsUpdate;
  bool operator==(const EntryView&) const = default;
};

EntryView View(const CFileData& e) {
  return {Utf8(e.folder), Utf8(e.fileName), e.id, e.revision, e.needsUpdate};
}

// Keeps the list's order, so an expected vector checks positions as well as contents.
std::vector<EntryView> Files(const CKVUTransferManager& m) {
  std::vector<EntryView> out;
  for (const CFileData* e : m.GetUpdateFiles()) out.push_back(View(*e));
  return out;
}

std::vector<std::string> Notes(const CKVUTransferManager& m) {
  std::vector<std::string> out;
  for (const gCString& n : m.GetNotes()) out.push_back(Utf8(n));
  return out;
}

// One line of each kind: `*` for the version, `+` for a note, and two file lines. The first two
// digits of the number are the id and the rest the revision, so 07123 is id 7, revision 123, and
// 02005 is id 2, revision 5.
const std::vector<std::u16string> kExampleList = {
    u"*4.0", u"+Faster brushes", u"Resources|07123%brushes.dat", u"|02005%KOLVANEUPDATER.EXE"};

TEST_F(UpdateTest, TheUpdateListGivesVersionNotesFilesAndTheUpdater) {
  CKVUTransferManager manager;
  const std::string bytes = updatewire::UpdateList(kExampleList, Form::kBytes);
  gCMemFile body;
  Fill(body, bytes);
  EXPECT_EQ(manager.ReadUpdateList(body), kStatusOk);
  EXPECT_EQ(Utf8(manager.GetLatestVersion()), "4.0");
  EXPECT_EQ(Notes(manager), std::vector<std::string>{"Faster brushes"});
  // Four lines give three entries. The version and note lines each leave an empty entry in the
  // list, while the updater's line is kept apart and is found through GetUpdaterEntry.
  const std::vector<EntryView> files = {
      {"", "", 0, 0, 1}, {"", "", 0, 0, 1}, {"Resources", "brushes.dat", 7, 123, 1}};
  EXPECT_EQ(Files(manager), files);
  EXPECT_EQ(View(manager.GetUpdaterEntry()), (EntryView{"", "KOLVANEUPDATER.EXE", 2, 5, 1}));
  ASSERT_EQ(engine.Count(kUpdateListRead), 1u);
  EXPECT_EQ(engine.Last(kUpdateListRead).a, reinterpret_cast<uint64_t>(&manager));
  // The notice carries the version first and the notes after it.
  EXPECT_EQ(engine.Last(kUpdateListRead).texts,
            (std::vector<std::string>{"4.0", "Faster brushes"}));
  EXPECT_EQ(manager.GetState(), CKVUTransferManager::kFinished);
  // The copy must equal the received bytes exactly, before any splitting into lines or change of
  // text form.
  const CMemBlockT<unsigned char>& copy = manager.UpdateListCopy();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.GetData()),
                        static_cast<size_t>(copy.GetSize())),
            bytes);
  EXPECT_EQ(body.IsTextMode8(), 0u) << "the body's text mode is left as found";

  // A second list starts its notes afresh; a refused notice is the answer and keeps the state.
  CKVUTransferManager refused;
  refused.SetState(CKVUTransferManager::kReadingUpdateList);
  // From here the recorder answers this one message with 22. ReadUpdateList has to return that
  // number unchanged. The same body is passed again without a rewind between the calls, so each
  // call must find the list from its first byte.
  engine.answerId = kUpdateListRead;
  engine.answer = 22;
  EXPECT_EQ(refused.ReadUpdateList(body), 22u);
  EXPECT_EQ(refused.GetState(), CKVUTransferManager::kReadingUpdateList);
  EXPECT_EQ(refused.ReadUpdateList(body), 22u);
  EXPECT_EQ(Notes(refused), std::vector<std::string>{"Faster brushes"});
}

// `files` counts every entry in the update list, including the empty ones left by version, note
// and mark lines.
struct ListCase {
  const char* name;
  std::string bytes;
  std::string latest;
  std::vector<std::string> notes;
  size_t files;
};

TEST_F(UpdateTest, TheListsMarkChoosesItsText) {
  // The first two bytes settle the text form: FF FE and EF FF mean UTF-16, anything else here is
  // 8-bit. In the EF FF row, substr(2) cuts off the mark that the helper wrote so that another can
  // take its place. An 8-bit mark is not stripped but read as a line, so the EF BB BF row counts
  // three entries: mark, version and note. Its byte 0x80 becomes the euro sign, as in
  // Windows-1252. Blank lines add no entry, and an empty body leaves the default version text.
  const ListCase cases[] = {
      {"FF FE: UTF-16",
       updatewire::UpdateList({u"*4.0 \u00E9\u20AC", u"+n\u4E2D"}, Form::kUtf16LE),
       "4.0 \u00E9\u20AC",
       {"n\u4E2D"},
       2},
      {"EF FF: UTF-16",
       "\xEF\xFF" + updatewire::UpdateList({u"*4.1"}, Form::kUtf16LE).substr(2),
       "4.1",
       {},
       1},
      {"EF BB BF: 8-bit, the mark a line of its own",
       "\xEF\xBB\xBF\n*4.2\n+\xE9\x80",
       "4.2",
       {"\u00E9\u20AC"},
       3},
      {"FE FF: 8-bit", "\xFE\xFF\n*4.3\n", "4.3", {}, 2},
      {"CR LF lines and blank lines", "*4.4\r\n\r\n  +spaced  \r\n", "4.4", {"spaced"}, 2},
      {"one byte", "*", "", {}, 1},
      {"empty", "", "Unknown Kolvane 2 Version", {}, 0},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    CKVUTransferManager manager;
    gCMemFile body;
    Fill(body, c.bytes);
    EXPECT_EQ(manager.ReadUpdateList(body), kStatusOk);
    EXPECT_EQ(Utf8(manager.GetLatestVersion()), c.latest);
    EXPECT_EQ(Notes(manager), c.notes);
    // The count tells a skipped line from one that was read but left an empty entry, which the
    // version and notes alone cannot show.
    EXPECT_EQ(manager.GetUpdateFiles().Count(), static_cast<int32_t>(c.files));
  }
}

struct LineCase {
  const char16_t* line;
  EntryView entry;
};

TEST_F(UpdateTest, ListLinesNameFolderIdRevisionAndFile) {
  // The first bar ends the folder and the first percent sign ends the number; between them, two
  // characters make the id and the remainder the revision. So `A|7%f` gives id 7 and revision 0,
  // while in `a|b|12%f` the id is read from `b|`, giving 0, and the revision from 12. Without a
  // bar, the text before the percent sign is dropped. Outer spaces are trimmed, but those inside
  // `a b.dat` stay. needsUpdate remains 0, since parsing a line makes no comparison with installed
  // files.
  const LineCase cases[] = {
      {u"Resources|07123%brushes.dat", {"Resources", "brushes.dat", 7, 123, 0}},
      {u"Res | 07123 %  a b.dat", {"Res", "a b.dat", 7, 123, 0}},
      {u"|02005%x", {"", "x", 2, 5, 0}},
      {u"a|b|12%f", {"a", "f", 0, 12, 0}},
      {u"A|7%f", {"A", "f", 7, 0, 0}},
      {u"Folder%f", {"", "f", 0, 0, 0}},
      {u"no marks", {"", "", 0, 0, 0}},
      {u"%f%g", {"", "f%g", 0, 0, 0}},
  };
  CKVUTransferManager manager;
  for (const LineCase& c : cases) {
    SCOPED_TRACE(Utf8(gCString(c.line)));
    // A new entry for each row, so that a field the parser leaves alone shows its initial value
    // and not the previous row's.
    CFileData entry;
    EXPECT_EQ(manager.ParseUpdateListLine(gCString(c.line), entry), kStatusOk);
    EXPECT_EQ(View(entry), c.entry);
  }
}

TEST_F(UpdateTest, AnInstalledFileOfTheSameIdAndRevisionNeedsNoUpdate) {
  CKVUTransferManager manager;
  // Id 7 is installed twice, first as revision 1 and then as revision 123, to show which of the
  // two counts.
  for (auto [id, revision] : {std::pair{7u, 1u}, {7u, 123u}, {9u, 4u}}) {
    auto* installed = new CFileData();
    installed->id = id;
    installed->revision = revision;
    ASSERT_EQ(manager.InstalledFiles().Add(installed), kStatusOk);
  }
  gCMemFile body;
  Fill(body, "a|07001%x\na|07123%y\na|09004%z\na|08001%w\n");
  ASSERT_EQ(manager.ReadUpdateList(body), kStatusOk);
  // The first installed file of an id decides.
  std::vector<uint32_t> needs;
  for (const CFileData* e : manager.GetUpdateFiles()) needs.push_back(e->needsUpdate);
  // 07001 matches the first entry of id 7, so 0. 07123 gives 1 although the second entry of id 7
  // has that revision. 09004 matches, so 0, and id 8 is not installed, so 1.
  EXPECT_EQ(needs, (std::vector<uint32_t>{0, 1, 0, 1}));
}

// A message to the user interface, reduced to what the download rows compare. For text messages
// `b` is the colour, with alpha in the top byte.
struct Told {
  uint32_t id;
  std::string text;
  uint64_t b;
  bool operator==(const Told&) const = default;
};

// Drops everything up to and including the "Download ready" text, and all progress messages, whose
// number is of no interest here. Text and `b` are blanked for ids other than the two text kinds,
// so those compare by id alone. If "Download ready" never arrives the result is empty, which fails
// each row, as they all expect at least one message.
std::vector<Told> ToldAfterReady(const UpdateRecorder& r) {
  std::vector<Told> out;
  bool ready = false;
  for (const SeenMessage& m : r.seen) {
    if (!ready) {
      ready = m.id == kStatusText && m.text == "Download ready";
      continue;
    }
    if (m.id == kProgress) continue;
    const bool hasText = m.id == kStatusText || m.id == kFailureText;
    out.push_back({m.id, hasText ? m.text : "", hasText ? m.b : 0});
  }
  return out;
}

// `head` holds header lines, each with its own CR LF; the loop adds the status line before them
// and the blank line after. `failureType` is compared only when a kFailureType message was sent
// and is otherwise a filler.
struct DownloadCase {
  const char* name;
  std::string head;
  std::string body;
  uint32_t downloadFlag;
  std::vector<uint32_t> engineIds;  // after the offer
  std::vector<Told> ui;
  uint64_t failureType;  // of 0xFF0F000A, when sent
};

TEST_F(UpdateTest, ADownloadEndsInTheFileOrTheServersReason) {
  const uint64_t red = 0xFFFF0000u;
  // A complete body of a binary type is handed over as a file, and the download flag picks which
  // of two messages carries it. A complete text body counts as the server's refusal: its reason
  // and type come from the KVU headers, matched without regard to case and with outer spaces
  // trimmed. A missing reason reads "Header Not Found" and a missing type is 0xFFFFFFFF. Type 2
  // gets its own message and a green text in place of the red error lines. The short bodies hold 5
  // of 10 announced bytes and end as failures too.
  const DownloadCase cases[] = {
      {"complete binary",
       "Content-Type: application/octet-stream\r\nContent-Length: 5\r\n",
       "hello",
       0,
       {kFileComplete, kDownloadedFile},
       {{kStatusText, "OK", 0xFF000000u}},
       0},
      {"complete binary, download flag 1",
       "Content-Type: application/zip\r\n",
       "hello",
       1,
       {kFileComplete, kDownloadedFileOther},
       {{kStatusText, "OK", 0xFF000000u}},
       0},
      {"complete text with failure type 2",
       "Content-Type: text/html\r\nKVU-FailReason: Come back later\r\nKVU-FailType:  2 \r\n",
       "<p>no</p>",
       0,
       {kFailureAnswer, kFailureType},
       {{kFailureOfType2, "", 0}, {kStatusText, "Come back later", 0xFF008000u}},
       2},
      {"complete text with another type",
       "Content-Type: text/plain\r\nkvu-failreason: Closed\r\nkvu-failtype: 7\r\n",
       "x",
       0,
       {kFailureAnswer, kFailureType},
       {{kStatusText, "Download Start Error", red},
        {kStatusText, "Closed", red},
        {kFailureText, "Download start fail", red}},
       7},
      {"complete text without failure headers",
       "Content-Type: application/x-text-list\r\n",
       "x",
       0,
       {kFailureAnswer, kFailureType},
       {{kStatusText, "Download Start Error", red},
        {kStatusText, "Header Not Found", red},
        {kFailureText, "Download start fail", red}},
       0xFFFFFFFFu},
      {"short text body",
       "Content-Type: text/plain\r\nContent-Length: 10\r\n",
       "hello",
       0,
       {kFailureAnswer, kDownloadError},
       {{kStatusText, "Error during download", red},
        {kStatusText, "\"Failed during download.\"", 0xFFFF4040u},
        {kFailureText, "Download Fail", red}},
       0},
      {"short binary body",
       "Content-Type: application/octet-stream\r\nContent-Length: 10\r\nKVU-FailType: 2\r\n",
       "hello",
       0,
       {kFailureAnswer, kFailureType},
       {{kFailureOfType2, "", 0}, {kStatusText, "Header Not Found", 0xFF008000u}},
       2},
  };
  for (const DownloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both recorders outlive the row, so messages left from the row before would be counted in
    // this one.
    ui.seen.clear();
    engine.seen.clear();
    CKVUTransferManager manager;
    manager.SetDownloadFlag(c.downloadFlag);
    StartHeld(manager);
    manager.SetState(CKVUTransferManager::kTakingDownload);
    // Fetched before the answer, because the handler below compares the file it is given with this
    // session's body.
    CKVUHTTPSession* session = manager.GetSession();
    std::string body;
    // The bytes are copied while the message is being delivered, the moment at which the file is
    // offered. Its position must be 0, or a receiver that reads on from there would miss the
    // start.
    engine.onMessage = [&](const SeenMessage& m) {
      if (m.id != kDownloadedFile && m.id != kDownloadedFileOther) return;
      auto* file = reinterpret_cast<gCMemFile*>(m.b);
      EXPECT_EQ(file, &session->BodyMemory());
      EXPECT_EQ(file->Tell(), 0) << "rewound for the receiver";
      body.assign(reinterpret_cast<const char*>(file->GetData()),
                  static_cast<size_t>(file->GetSize()));
    };
    AnswerAndClose(manager, "HTTP/1.0 200 OK\r\n" + c.head + "\r\n" + c.body);
    // The handler refers to `body` and `session`, which end with this row, so it must not stay
    // installed for the next.
    engine.onMessage = nullptr;
    std::vector<uint32_t> ids = engine.Ids();
    ASSERT_FALSE(ids.empty());
    // The offer of the session comes first in every row; it is checked once here and removed so
    // that the rows list only what follows.
    EXPECT_EQ(ids.front(), kOfferSession);
    ids.erase(ids.begin());
    EXPECT_EQ(ids, c.engineIds);
    EXPECT_EQ(ToldAfterReady(ui), c.ui);
    if (engine.Count(kFailureType) != 0) {
      EXPECT_EQ(engine.Last(kFailureType).b, c.failureType);
    }
    // `body` stays empty when no file was handed over; whether one should have been is settled by
    // the ids above.
    if (!body.empty()) {
      EXPECT_EQ(body, c.body);
    }
    EXPECT_EQ(manager.GetState(), CKVUTransferManager::kTakingDownload) << "the mode stays";
    EXPECT_EQ(session->IsDiscarded(), 0u);
    EXPECT_EQ(HeadlessMessageBoxes().Shown().size(), 0u);
  }
}

TEST_F(UpdateTest, AnUpdateListThatCannotBeHandedOnIsShown) {
  CKVUTransferManager manager;
  StartHeld(manager);
  manager.SetState(CKVUTransferManager::kReadingUpdateList);
  // The list itself is well formed; the failure comes from the engine's answer to the notice. It
  // must surface as a message box, and the state must not move on to kFinished.
  engine.answerId = kUpdateListRead;
  engine.answer = kStatusNoMemory;
  AnswerAndClose(manager, "HTTP/1.0 200 OK\r\n\r\n*4.0\n");
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_NE(HeadlessMessageBoxes().Shown()[0].text.find(u"Download finished callback failed."),
            std::u16string::npos);
  EXPECT_EQ(manager.GetState(), CKVUTransferManager::kReadingUpdateList);
  // Ends the forced answer, so the second manager runs the same exchange as a counterpart that
  // succeeds.
  engine.answerId = 0;
  CKVUTransferManager fine;
  StartHeld(fine);
  fine.SetState(CKVUTransferManager::kReadingUpdateList);
  AnswerAndClose(fine, "HTTP/1.0 200 OK\r\n\r\n*4.0\n");
  EXPECT_EQ(fine.GetState(), CKVUTransferManager::kFinished);
  EXPECT_EQ(Utf8(fine.GetLatestVersion()), "4.0");
}

// The program folder is a temporary one; the launcher's opener is a script that leaves a mark
// when anything is opened.
class UpdaterTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    // Read before it is overwritten, since CoreFolders is shared state that TearDown has to put
    // back.
    saved_ = CoreFolders().programFolder;
    program_ = folder_.Path() + "/program/";
    fs::create_directory(program_);
    CoreFolders().programFolder = Text(program_);
    opener_ = folder_.Path() + "/opener.sh";
    std::ofstream(opener_) << "#!/bin/sh\necho \"$@\" > " << folder_.Path() << "/opened\n";
    // Without the execute permission the script could not run, and a missing mark would then prove
    // nothing.
    fs::permissions(opener_, fs::perms::owner_all);
    plat::SetDefaultOpener(opener_);
  }
  void TearDown() override {
    // The opener is a global setting too, and the script it names lies in this test's temporary
    // folder.
    plat::SetDefaultOpener("");
    CoreFolders().programFolder = saved_;
    UpdateTest::TearDown();
  }
  // Mode 3 receives `bytes`.
  void Download(CKVUTransferManager& manager, const std::string& bytes) {
    StartHeld(manager);
    manager.SetState(CKVUTransferManager::kSavingUpdater);
    AnswerAndClose(manager,
                   "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes);
  }
  // Reads the path that saving records in an entry, the field that View does not cover.
  std::string SavedPath(const CFileData& entry) {
    gCString path;
    entry.path.GetPath(&path);
    return Utf8(path);
  }
  ScopedTempFolder folder_;
  std::string program_;
  std::string opener_;
  gCString saved_;
};

TEST_F(UpdaterTest, TheUpdaterIsSavedUnderTheFirstFreeNameAndNotRunnable) {
  // Takes the first candidate name, so the next free one is KolvaneUpdater2.exe.
  std::ofstream(program_ + "KolvaneUpdater1.exe") << "older";
  CKVUTransferManager manager;
  gCFRelative path;
  // Works out a name without creating the file: the download below still lands on number 2, which
  // it would otherwise find taken.
  manager.MakeUpdaterPath(path);
  gCString text;
  path.GetPath(&text);
  EXPECT_EQ(Utf8(text), program_ + "KolvaneUpdater2.exe");
  // The explicit length carries the text past its zero byte, where construction from a plain C
  // string would stop. A save that treated the program as text would be caught by the comparison
  // below.
  const std::string program("MZ\x90\x00\x03 updater", 12);
  Download(manager, program);
  const std::string saved = program_ + "KolvaneUpdater2.exe";
  EXPECT_EQ(SavedPath(manager.GetUpdaterEntry()), saved);
  EXPECT_EQ(ReadWhole(saved), program);
  struct stat st;
  ASSERT_EQ(::stat(saved.c_str(), &st), 0);
  // Read and write for the owner and nothing else, so no execute bit is set for anyone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadWhole(program_ + "KolvaneUpdater1.exe"), "older");
  EXPECT_EQ(HeadlessMessageBoxes().Shown().size(), 0u);
}

TEST_F(UpdaterTest, APlantedLinkIsNeverFollowed) {
  const std::string outside = folder_.Path() + "/outside";
  std::ofstream(outside) << "keep";
  fs::create_symlink(outside, program_ + "KolvaneUpdater1.exe");
  // This link's target does not exist. A check that follows links would call the name free, and
  // creating the file would then make `made` outside the program folder. The name has to count as
  // taken, which leaves number 3.
  fs::create_symlink(folder_.Path() + "/made", program_ + "KolvaneUpdater2.exe");
  CKVUTransferManager manager;
  Download(manager, "new program");
  EXPECT_EQ(SavedPath(manager.GetUpdaterEntry()), program_ + "KolvaneUpdater3.exe");
  EXPECT_EQ(ReadWhole(program_ + "KolvaneUpdater3.exe"), "new program");
  EXPECT_EQ(ReadWhole(outside), "keep");
  EXPECT_FALSE(fs::exists(folder_.Path() + "/made")) << "a dangling link is not followed either";
}

TEST_F(UpdaterTest, ASaveThatCannotOpenRecordsNothing) {
  // The folder does not exist, so no candidate name in it can be opened for writing.
  CoreFolders().programFolder = Text(folder_.Path() + "/missing/");
  CKVUTransferManager manager;
  gCMemFile body;
  Fill(body, "bytes");
  EXPECT_EQ(manager.SaveUpdaterProgram(body), kStatusOpenFailed);
  // The path is recorded only for a program that was saved, so a failed save leaves no entry
  // pointing at a file that is not there.
  EXPECT_FALSE(manager.GetUpdaterEntry().path.IsSet());
  EXPECT_EQ(manager.StartUpdater(nullptr, 1), kStatusBadParameter);
}

// A write that stops short (here at the file-size limit) leaves no partial program behind.
TEST_F(UpdaterTest, AShortWriteRemovesThePartialProgram) {
  CKVUTransferManager manager;
  gCMemFile body;
  // 4096 bytes against a limit of 100, so the file opens and begins to fill before the write
  // fails.
  Fill(body, std::string(4096, 'p'));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process. When it is ignored, the write returns an error that
  // the code under test can handle.
  void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered; the hard limit stays as it was, so the process may raise the
  // soft one again.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The status is kept and checked after the limit is restored, since the limit holds for every
  // file the process writes, including redirected test output.
  const gCStatus r = manager.SaveUpdaterProgram(body);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  (void)::signal(SIGXFSZ, previous);
  EXPECT_EQ(r, kStatusReadWrite);
  EXPECT_FALSE(fs::exists(program_ + "KolvaneUpdater1.exe"));
  EXPECT_FALSE(manager.GetUpdaterEntry().path.IsSet());
}

TEST_F(UpdaterTest, TheUpdaterIsDeletedAndNeverStarted) {
  CApp app;
  CoreFolders().programFolder = Text(program_);  // the application set its own
  CKVUTransferManager manager;
  CFileData current;
  // With a current entry set, the saved path goes there and the updater's own entry stays unset,
  // as the checks after the download show.
  manager.SetCurrentEntry(&current);
  Download(manager, "a program nobody can verify");
  const std::string saved = program_ + "KolvaneUpdater1.exe";
  EXPECT_EQ(SavedPath(current), saved) << "the current entry records the path";
  EXPECT_FALSE(manager.GetUpdaterEntry().path.IsSet());
  ASSERT_TRUE(fs::exists(saved));
  // The call reports kStatusBadParameter and yet has effects: the saved program is removed from
  // disk and the current entry's path is cleared. The status alone does not tell that a file was
  // there.
  EXPECT_EQ(manager.RunUpdateCommands(1), kStatusBadParameter);
  EXPECT_FALSE(fs::exists(saved));
  EXPECT_FALSE(current.path.IsSet());
  EXPECT_FALSE(fs::exists(folder_.Path() + "/opened")) << "nothing was opened";
  EXPECT_EQ(app.IsQuitting(), 0u) << "the program stays";
  // Nothing is left to start.
  EXPECT_EQ(manager.RunUpdateCommands(0), kStatusBadParameter);
}

struct NameCase {
  const char16_t* server;
  const char* suggested;  // in the documents folder; empty: the path is left as it is
};

TEST_F(UpdateTest, TheServersNameIsOfferedInTheDocumentsFolderOnly) {
  ScopedTempFolder home;
  ScopedEnvVar homeVar{"HOME", home.Path()};
  // The documents folder can be redirected by a file in the user's configuration folder. Pointing
  // that at the temporary home keeps the result independent of the machine the test runs on.
  ScopedEnvVar config{"XDG_CONFIG_HOME", home.Path() + "/config"};
  // Both slash and backslash separate parts, and only the last part is kept: `a\b\x.bin` gives
  // `x.bin` and `..\.profile` gives `.profile`. If that part is empty, `.` or `..`, or holds a
  // control character such as a tab or U+007F, no name is offered. `dir/` falls under this rule
  // because nothing follows its slash.
  const NameCase cases[] = {
      {u"kv4.bin", "kv4.bin"},
      {u"../../x", "x"},
      {u"/etc/x", "x"},
      {u"a\\b\\x.bin", "x.bin"},
      {u"..\\.profile", ".profile"},
      {u"", ""},
      {u".", ""},
      {u"..", ""},
      {u"dir/", ""},
      {u"../..", ""},
      {u"a\tb", ""},
      {u"x\u007F", ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(Utf8(gCString(c.server)));
    // The dialog record is shared by all rows; clearing it makes the request count below belong to
    // this row.
    plat::HeadlessFileDialogs().Clear();
    CKVUTransferManager manager;
    manager.SetServerFileName(gCString(c.server));
    // A recognisable starting path, to tell one left untouched from one that was cleared.
    gCFRef path(gCString(u"/old/place"));
    const gCStatus r = manager.ChooseDownloadPath(path);
    gCString text;
    path.GetPath(&text);
    if (c.suggested[0] == 0) {
      EXPECT_EQ(r, kStatusOk);
      EXPECT_EQ(Utf8(text), "/old/place");
      EXPECT_EQ(plat::HeadlessFileDialogs().Requests().size(), 0u);
    } else {
      EXPECT_EQ(r, kStatusHandled) << "the headless dialog cancels";
      // The path holds the suggestion even though the dialog was cancelled, so a caller has to go
      // by the status and not by whether the path changed.
      EXPECT_EQ(Utf8(text), home.Path() + "/" + c.suggested);
      EXPECT_EQ(plat::HeadlessFileDialogs().Requests().size(), 1u);
    }
  }
  // A documents folder that does not exist.
  ScopedEnvVar gone{"HOME", home.Path() + "/gone"};
  CKVUTransferManager manager;
  manager.SetServerFileName(gCString(u"x"));
  gCFRef path;
  EXPECT_EQ(manager.ChooseDownloadPath(path), kStatusReadWrite);
}

TEST_F(UpdateTest, ADownloadOfTypeUpdateGoesWhereTheUserChose) {
  ScopedTempFolder home;
  ScopedEnvVar homeVar{"HOME", home.Path()};
  ScopedEnvVar config{"XDG_CONFIG_HOME", home.Path() + "/config"};
  plat::HeadlessFileDialogs().Clear();
  plat::FileDialogAnswer chosen;
  chosen.chosen = true;
  chosen.path = home.Path() + "/chosen.bin";
  // Only one answer is queued. The first row uses it up, and the second finds none and is
  // cancelled.
  plat::HeadlessFileDialogs().QueueAnswer(chosen);
  struct Case {
    bool answered;
    // The first two rows reduce to `kv.bin` and ask the user. In the third, the last part is `..`,
    // so there is no name to offer and the session is discarded without a dialog.
    const char* file;
  } const cases[] = {{true, "../kv.bin"}, {false, "../kv.bin"}, {false, "../.."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const bool answered = c.answered;
    CKVUTransferManager manager;
    CKVUHTTPSession session;
    session.SetOwner(&manager);
    ASSERT_EQ(session.PrepareRequest(gCString(u"/u"), gCString(), gCString(), 0), kStatusOk);
    const std::string head =
        std::string("HTTP/1.0 200 OK\r\nKVU-Type: Update\r\nKVU-File: ") + c.file + "\r\n\r\n";
    ASSERT_EQ(session.ConsumeReceived(reinterpret_cast<const unsigned char*>(head.data()),
                                      static_cast<uint32_t>(head.size())),
              kStatusOk);
    gCFile* target = nullptr;
    // Cancelling is not an error: the status is kStatusOk in every row, and a null target is what
    // tells the caller there is nothing to write to.
    EXPECT_EQ(session.OpenDownloadTarget(&target), kStatusOk);
    if (answered) {
      ASSERT_NE(target, nullptr);
      EXPECT_TRUE(target->IsOpen());
      // The opened file belongs to the caller, which has to delete it.
      delete target;
      EXPECT_TRUE(fs::exists(chosen.path));
      EXPECT_EQ(session.IsDiscarded(), 0u);
    } else {
      EXPECT_EQ(target, nullptr) << "cancelled: no target, and the session goes";
      EXPECT_EQ(session.IsDiscarded(), 1u);
    }
  }
  // A name that is no file asks nothing.
  ASSERT_EQ(plat::HeadlessFileDialogs().Requests().size(), 2u);
}

// The chosen target is never written through a link planted at its name: the open is refused
// and the file the link points to keeps its bytes.
TEST_F(UpdateTest, ADownloadTargetIsNeverOpenedThroughALink) {
  ScopedTempFolder home;
  const std::string outside = home.Path() + "/elsewhere.txt";
  {
    // The inner block closes the stream, so the bytes are on disk before the link is made.
    std::ofstream out(outside, std::ios::binary);
    out << "kept";
  }
  const std::string chosen = home.Path() + "/chosen.bin";
  ASSERT_EQ(symlink(outside.c_str(), chosen.c_str()), 0);
  CKVUTransferManager manager;
  CKVUHTTPSession session;
  session.SetOwner(&manager);
  gCString path;
  ASSERT_EQ(path.AssignUtf8(chosen.c_str()), kStatusOk);
  // The target path is set on the session in advance, so that opening it meets the link.
  ASSERT_EQ(session.DownloadPath().SetPath(path), kStatusOk);
  ASSERT_EQ(session.PrepareRequest(gCString(u"/u"), gCString(), gCString(), 0), kStatusOk);
  const std::string head = "HTTP/1.0 200 OK\r\nKVU-Type: Update\r\nKVU-File: a.bin\r\n\r\n";
  ASSERT_EQ(session.ConsumeReceived(reinterpret_cast<const unsigned char*>(head.data()),
                                    static_cast<uint32_t>(head.size())),
            kStatusOk);
  gCFile* target = nullptr;
  // Unlike a cancelled dialog, which gives kStatusOk with a null target, a refused open is
  // reported as a failure.
  EXPECT_EQ(session.OpenDownloadTarget(&target), kStatusOpenFailed);
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(ReadWhole(outside), "kept");
  // The link itself must also remain: the refusal neither removes it nor puts a new file in its
  // place.
  EXPECT_TRUE(fs::is_symlink(chosen));
}

}  // namespace
}  // namespace updatetest
