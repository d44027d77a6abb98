/*
 * Checks the script writer's text helpers, the exact bytes of a recording's header, the manager's
 * moves between its states, the creation of temporary files and the test for script files. The
 * state tests use Reach to bring a fresh manager to a numbered state: 0 idle, 1 recording, 2
 * recording paused, 3 playing, 4 playback paused, 5 loaded. They then make one change and look at
 * three things: the new state, the messages sent to the UI and the engine, and the files on disk.
 * Time runs on a manual clock that counts in microseconds, so waits are exact.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "script/recording/ScriptTempFiles.h"
#include "script/recording/ScriptWriterText.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace {

// Copies the text, because the temporary made by ToUtf8 ends with this statement.
std::string Narrow8(const gCString& text) { return std::string(text.ToUtf8().CStr()); }

// Minutes appear from 60000 ms on and the seconds are not padded: 61005 ms is "1:1.005s". There is
// no hour part, so 3600000 ms is "60:0.000s". Milliseconds keep three digits.
TEST(ScriptWriterTextTest, TimeTextsOfWaits) {
  const struct {
    uint64_t ms;
    const char* text;
  } cases[] = {{0, "0.000s"},       {250, "0.250s"},     {1234, "1.234s"},      {59999, "59.999s"},
               {60000, "1:0.000s"}, {61005, "1:1.005s"}, {3600000, "60:0.000s"}};
  for (const auto& c : cases) EXPECT_EQ(Narrow8(FormatScriptTime(c.ms)), c.text) << c.ms;
}

// Were the backslash escaped last, the ones added for other characters would be doubled too, and a
// quote would end as two backslashes and a quote. The last case has both: a backslash and a quote
// become three backslashes and a quote.
TEST(ScriptWriterTextTest, EscapesBackslashFirstThenTheOthers) {
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {{u"plain", u"plain"},
               {u"a\\b", u"a\\\\b"},
               {u"say \"hi\"", u"say \\\"hi\\\""},
               {u"t\tn\nr\r", u"t\\tn\\nr\\r"},
               {u"50%", u"50\\%"},
               {u"\\\"", u"\\\\\\\""}};
  for (const auto& c : cases) {
    gCString text(c.in);
    // Works in place: the same string is compared afterwards.
    EscapeScriptText(text);
    EXPECT_TRUE(text == c.out) << Narrow8(text);
  }
  // Adds the quote at the end alone; the opening one is already in the text passed in.
  EXPECT_TRUE(AppendClosingQuote(gCString(u"\"x")) == u"\"x\"");
  EXPECT_EQ(Narrow8(FormatFeatureFlags(0xFFFF)), "0x00000FFFF");
  // A fixed "0x0" and eight hex digits, so 0x34 is filled up with zeros.
  EXPECT_EQ(Narrow8(FormatFeatureFlags(0x34)), "0x000000034");
}

TEST(ScriptWriterTextTest, BinaryLinesHoldAtMostTwoHundredBytes) {
  // The three counts are the edges: no data gives no line, 200 bytes fill exactly one, and byte
  // 201 starts a second.
  for (const uint64_t count : {uint64_t{0}, uint64_t{200}, uint64_t{201}}) {
    ScopedTempFolder folder;
    const std::string path = folder.Path() + "/data";
    {
      gCFile file;
      gCString text;
      (void)text.AssignUtf8(path.c_str());
      const gCFPath place(text);
      // The file lives in an inner scope and is closed there, so everything is on disk before it
      // is read back.
      ASSERT_EQ(file.Open(&place, FileAccessMode::kWrite), kStatusOk);
      std::vector<unsigned char> bytes(count);
      // Multiplying by 7 and keeping the low byte varies the data, so a byte out of place in the
      // second line would show.
      for (uint64_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(i * 7);
      ASSERT_EQ(WriteBinaryDataLines(&file, bytes.data(), count), kStatusOk);
      ASSERT_EQ(file.Close(), kStatusOk);
    }
    const std::u16string text = Utf16(ReadWhole(path), 0);
    std::vector<std::u16string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find(u"\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    // Rounds up: (0 + 199) / 200 is 0, (200 + 199) / 200 is 1 and (201 + 199) / 200 is 2.
    ASSERT_EQ(lines.size(), static_cast<size_t>((count + 199) / 200)) << count;
    if (count == 201) {
      EXPECT_EQ(lines[0].size(), 204u);
      // The second line holds just byte 200: 200 * 7 is 1400, whose low byte is 0x78, so the
      // character is 0x2578.
      EXPECT_EQ(lines[1], std::u16string(u"\t\t\t\t") + char16_t(0x2500 + ((200 * 7) & 0xFF)));
    }
  }
}

// The header lines of a recording, as a script file lays them out.
std::vector<std::u16string> ExpectedHeader(const CProjectInfo* info, const std::u16string& name,
                                           bool startup) {
  const std::u16string rule =
      u"//===========================================================================";
  // The bytes are compared exactly, so trailing blanks count, such as the two after "Kolvane
  // Version:" and the one after "Kolvane Build:".
  std::vector<std::u16string> lines = {rule,
                                       rule,
                                       u"//                            Kolvane Script File.",
                                       rule,
                                       rule,
                                       u"",
                                       u"",
                                       rule,
                                       u"// Version Block - Script version and Kolvane version:",
                                       rule,
                                       u"",
                                       u"<Version>",
                                       u"    Kolvane Version:  ",
                                       u"    Kolvane Build: ",
                                       u"    Professional Edition: Yes",
                                       u"    Script Version: 1",
                                       u"</Version>",
                                       u"",
                                       u"",
                                       rule,
                                       u"// Header block - Info about the painting/person who "
                                       u"generated this script:",
                                       rule,
                                       u"",
                                       u"<Header>"};
  // The pointer serves as a yes or no here. The size and DPI are fixed texts that have to agree
  // with the info set in FirstLinesByteForByte, and the name is expected to arrive already
  // escaped.
  if (info) {
    lines.push_back(u"    // === Project data");
    lines.push_back(u"    Painting Name: \"" + name + u"\"");
    lines.push_back(u"    Painting Width: 64");
    lines.push_back(u"    Painting Height: 48");
    lines.push_back(u"    Painting DPI: 150");
  }
  // The mask edge map lines are written with or without a painting.
  lines.push_back(u"    Mask Edge Map Width: 640");
  lines.push_back(u"    Mask Edge Map Height: 480");
  lines.push_back(u"</Header>");
  lines.push_back(u"");
  lines.push_back(u"");
  (void)startup;
  // The text stops after the opening Events tag: the recording is still running, so nothing closes
  // it yet.
  for (const char16_t* line :
       {u"//===========================================================================",
        u"// Script data follows:",
        u"//===========================================================================", u"",
        u"<Events>"})
    lines.push_back(line);
  return lines;
}

TEST(ScriptHeaderWriterTest, FirstLinesByteForByte) {
  for (const bool withInfo : {false, true}) {
    RecordingFixture fx;
    CProjectInfo info;
    info.width = 64;
    info.height = 48;
    info.resolution = 150.0f;
    // The name holds a quote, a backslash, a tab and a percent sign, so the header is checked for
    // the same escaping as the event texts.
    info.name = gCString(u"a\"b\\c\td%");
    if (withInfo) fx.engine.info = &info;
    ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
    // The recording is still open, so buffered bytes have to be flushed before the file is read
    // from outside.
    ASSERT_EQ(fx.manager->GetOutputStream()->Flush(), kStatusOk);
    const std::string bytes = ReadWhole(fx.RecordingPath());
    const std::string expected =
        ScriptBytes(ExpectedHeader(withInfo ? &info : nullptr, u"a\\\"b\\\\c\\td\\%", false));
    EXPECT_EQ(bytes, expected) << withInfo;
    // The author data goes just before the Header's closing tag.
    const std::string closing = ScriptBytes({u"</Header>"}).substr(2);
    // A byte offset into the file, not a count of characters. The search text was cut by two bytes
    // because ScriptBytes puts a two-byte start before its lines, which does not occur in the
    // middle of a file.
    EXPECT_EQ(fx.manager->GetHeaderEnd(), expected.find(closing));
    EXPECT_EQ(fx.manager->GetState(), 1u);
    EXPECT_EQ(fx.manager->IsRecordingUnsaved(), 1u);
  }
}

TEST(ScriptHeaderWriterTest, StartupFeaturesNeedAnEngineWithThePainting) {
  RecordingFixture fx;
  CProjectInfo info;
  fx.engine.info = &info;
  // The fake engine has no painting document: the recording does not start.
  EXPECT_EQ(fx.manager->WriteScriptHeader(0x34), kStatusCancelled);
  // A refused start leaves the manager idle, and the UI hears of no state change.
  EXPECT_EQ(fx.manager->GetState(), 0u);
  EXPECT_TRUE(fx.ui.States().empty());
}

TEST(ScriptHeaderWriterTest, WaitTextsCountFromTheEventBefore) {
  RecordingFixture fx;
  ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
  // This time is dropped: the first event has none before it to count from, so its wait is zero.
  plat::AdvanceManualClock(700'000);
  EXPECT_EQ(Narrow8(fx.manager->MakeWaitText()), "Wait: 0.000s");
  plat::AdvanceManualClock(1'234'000);
  // The wait runs from the text made just before, so making a wait text also moves the point the
  // next one counts from.
  EXPECT_EQ(Narrow8(fx.manager->BeginCommandEvent()), "Wait: 1.234s\tEvType: Command");
  ASSERT_EQ(fx.manager->SetPaused(true), kStatusOk);
  // Neither the nine seconds of the pause nor the time from the resume to the next event is
  // counted. The first wait after a resume is zero, and the one after it counts normally again.
  plat::AdvanceManualClock(9'000'000);
  ASSERT_EQ(fx.manager->SetPaused(false), kStatusOk);
  plat::AdvanceManualClock(61'005'000);
  EXPECT_EQ(Narrow8(fx.manager->MakeWaitText()), "Wait: 0.000s");
  plat::AdvanceManualClock(61'005'000);
  EXPECT_EQ(Narrow8(fx.manager->MakeWaitText()), "Wait: 1:1.005s");
}

// Brings a fresh manager into a state by the operations that reach it.
void Reach(RecordingFixture& fx, uint32_t state) {
  // State 2 is reached through state 1, so both need a started recording.
  if (state == 1 || state == 2) {
    ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
  }
  if (state == 2) {
    ASSERT_EQ(fx.manager->SetPaused(true), kStatusOk);
  }
  // All states from 3 up start from a small script opened for playback.
  if (state >= 3) {
    const std::string path = fx.Path("s.ksr");
    WriteWhole(path, ScriptBytes({u"<Events>", u"Wait: 0.1"}));
    gCString text;
    (void)text.AssignUtf8(path.c_str());
    ASSERT_EQ(fx.manager->OpenForPlayback(&text), kStatusOk);
    // Opening alone leaves the manager in state 5; the others need the playback started.
    if (state != 5) {
      ASSERT_EQ(fx.manager->StartPlayback(1), kStatusOk);
    }
    if (state == 4) {
      ASSERT_EQ(fx.manager->SetPaused(true), kStatusOk);
    }
    // No operation used here leads to 6, 7 or 8, so they are set directly on a manager that is
    // already playing.
    if (state >= 6) fx.manager->SetScriptState(state);
  }
  // A failed ASSERT leaves just this helper, not the calling test, so its message is the one to
  // read first when later checks fail as well.
  ASSERT_EQ(fx.manager->GetState(), state);
  // Messages sent on the way are dropped, so the tests count those of their own step.
  fx.ui.messages.clear();
  fx.engine.messages.clear();
}

// A request that does not fit the state ends in 0, as with pausing a paused recording (2, true) or
// resuming a running one (1, false). State 5 is the exception: a pause leaves it as it is, and a
// resume starts playing. The engine message belongs to the step from 1 to 2 alone.
TEST(ScriptManagerStateTest, PauseAndResumeTransitions) {
  const struct {
    uint32_t from;
    bool paused;
    uint32_t to;
    int pauseMessages;  // 0xFF001167 to the engine
  } cases[] = {{1, true, 2, 1},  {2, false, 1, 0}, {3, true, 4, 0},  {4, false, 3, 0},
               {5, false, 3, 0}, {0, true, 0, 0},  {5, true, 5, 0},  {2, true, 0, 0},
               {4, true, 0, 0},  {6, true, 0, 0},  {7, true, 0, 0},  {8, true, 0, 0},
               {1, false, 0, 0}, {3, false, 0, 0}, {6, false, 0, 0}, {8, false, 0, 0},
               {0, false, 0, 0}};
  for (const auto& c : cases) {
    RecordingFixture fx;
    Reach(fx, c.from);
    ASSERT_EQ(fx.manager->SetPaused(c.paused), kStatusOk);
    EXPECT_EQ(fx.manager->GetState(), c.to) << c.from << " " << c.paused;
    // The UI gets one message with the new state, and none where the state stays the same, as in
    // (0, true) or (5, true).
    const std::vector<uint64_t> expected =
        c.to == c.from ? std::vector<uint64_t>{} : std::vector<uint64_t>{c.to};
    EXPECT_EQ(fx.ui.States(), expected) << c.from << " " << c.paused;
    EXPECT_EQ(fx.engine.Count(0xFF001167), c.pauseMessages) << c.from;
  }
}

// Stopping a playback keeps the script loaded, hence 5 and not 0, and reports that state once.
TEST(ScriptManagerStateTest, StopEndsPlaybackInStateFive) {
  for (const uint32_t from : {3u, 4u, 6u, 7u, 8u}) {
    RecordingFixture fx;
    Reach(fx, from);
    ASSERT_EQ(fx.manager->Stop(), kStatusOk);
    EXPECT_EQ(fx.manager->GetState(), 5u) << from;
    EXPECT_EQ(fx.ui.States(), std::vector<uint64_t>{5}) << from;
  }
  // Stopping an idle manager succeeds and tells the UI nothing.
  RecordingFixture idle;
  EXPECT_EQ(idle.manager->Stop(), kStatusOk);
  EXPECT_TRUE(idle.ui.States().empty());
}

TEST(ScriptManagerStateTest, CancelledSaveKeepsTheRecordingAndAsksAgain) {
  RecordingFixture fx;
  Reach(fx, 1);
  const std::string recording = fx.RecordingPath();
  const std::string before = ReadWhole(recording);
  // The host's answer to the save question is queued before Stop asks for it.
  fx.host.answers.push_back({kStatusCancelled, ""});
  EXPECT_EQ(fx.manager->Stop(), kStatusCancelled);
  // A cancelled save leaves the recording paused, with the same engine message as an ordinary
  // pause, so the user can go on or stop again.
  EXPECT_EQ(fx.manager->GetState(), 2u);
  EXPECT_EQ(fx.ui.States(), std::vector<uint64_t>{2});
  EXPECT_EQ(fx.engine.Count(0xFF001167), 1);
  // The file must be the same byte for byte: a stop that was called off may not leave any closing
  // text in it.
  EXPECT_EQ(ReadWhole(recording), before);
  EXPECT_EQ(fx.manager->IsRecordingUnsaved(), 1u);
  // A second stop offers the save again; this time it goes through.
  fx.host.answers.push_back({kStatusOk, fx.Path("saved.ksr")});
  EXPECT_EQ(fx.manager->Stop(), kStatusOk);
  EXPECT_EQ(fx.manager->GetState(), 0u);
  // The host is asked anew at each stop, and the first answer is not remembered.
  EXPECT_EQ(fx.host.calls, (std::vector<std::string>{"AskSave", "AskSave"}));
  EXPECT_EQ(fx.ui.States(), (std::vector<uint64_t>{2, 0}));
  // After the save the temporary recording is gone and the script is found under the chosen name.
  EXPECT_FALSE(std::filesystem::exists(recording));
  EXPECT_TRUE(std::filesystem::exists(fx.Path("saved.ksr")));
  EXPECT_EQ(fx.manager->IsRecordingUnsaved(), 0u);
}

TEST(ScriptManagerStateTest, CloseScriptDiscardsTheRecordingFile) {
  RecordingFixture fx;
  Reach(fx, 2);
  const std::string recording = fx.RecordingPath();
  ASSERT_TRUE(std::filesystem::exists(recording));
  ASSERT_EQ(fx.manager->AddRecordedTool(7), kStatusOk);
  // A tool id is taken once; the second try reports the duplicate. This leaves one entry for
  // CloseScript to clear.
  EXPECT_EQ(fx.manager->AddRecordedTool(7), kStatusDuplicateKey);
  // Unlike Stop, closing throws the recording away: the file is deleted, the list of tools emptied
  // and the unsaved mark taken back.
  ASSERT_EQ(fx.manager->CloseScript(), kStatusOk);
  EXPECT_FALSE(std::filesystem::exists(recording));
  EXPECT_EQ(fx.manager->GetState(), 0u);
  EXPECT_EQ(fx.ui.States(), std::vector<uint64_t>{0});
  EXPECT_EQ(fx.manager->RecordedTools().Count(), 0);
  EXPECT_EQ(fx.manager->IsRecordingUnsaved(), 0u);
}

TEST(ScriptTempFileTest, CreatedPrivatelyAndNeverThroughAPlantedName) {
  ScopedTempFolder folder;
  gCString where;
  (void)where.AssignUtf8(folder.Path().c_str());
  // The name the counter gives first is taken by a link to a file of someone else's.
  uint32_t probe = 0;
  gCString first;
  // A trial run with a counter of its own finds out which name comes first. The file is then
  // removed so that a link can take its place.
  ASSERT_EQ(CreateExclusiveFileIn(where, gCString(u"KVmx"), &probe, &first), kStatusOk);
  const std::string planted(first.ToUtf8().CStr());
  ASSERT_EQ(std::filesystem::remove(planted), true);
  const std::string victim = folder.Path() + "/victim";
  WriteWhole(victim, "keep");
  // The link leads to an existing file, so plainly opening the name for writing would reach that
  // file's content.
  ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);

  uint32_t counter = 0;
  gCString made;
  ASSERT_EQ(CreateExclusiveFileIn(where, gCString(u"KVmx"), &counter, &made), kStatusOk);
  // Both counters started at 0, so the first name was tried again, found taken and passed over;
  // the second one was free, which leaves the counter at 2.
  EXPECT_EQ(counter, 2u);
  const std::string path(made.ToUtf8().CStr());
  EXPECT_NE(path, planted);
  EXPECT_EQ(path.rfind(folder.Path() + "/KVmx_", 0), 0u);
  EXPECT_EQ(path.substr(path.size() - 4), ".tmp");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask keeps the permission bits: the owner may read and write, and nobody else has access.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadWhole(victim), "keep");
}

TEST(ScriptTempFileTest, RecordingFileInTheTmpFolder) {
  RecordingFixture fx;
  ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
  const std::string path = fx.RecordingPath();
  // The manager's own recording file goes to the fixture's folder under the same KVmx prefix.
  EXPECT_EQ(path.rfind(fx.folder.Path() + "/KVmx_", 0), 0u) << path;
}

}  // namespace
}  // namespace kvrec

namespace kvrec {
namespace {

// The leading dot may be missing on one side: "ksr" matches ".Ksr". Two empty extensions match,
// while an empty one against ".ksr" does not, and neither does a shorter one such as ".ks".
TEST(ScriptFileKindTest, ExtensionComparedWithoutCaseAndOnlyForFilesThatExist) {
  const struct {
    const char16_t* own;
    const char16_t* script;
    bool match;
  } cases[] = {{u".ksr", u".ksr", true}, {u".KSR", u".ksr", true}, {u"ksr", u".Ksr", true},
               {u".ks", u".ksr", false}, {u"", u"", true},         {u".ksr", u"", false}};
  for (const auto& c : cases)
    EXPECT_EQ(ScriptExtensionMatches(gCString(c.own), gCString(c.script)), c.match)
        << Text8(gCString(c.own));
  ScopedTempFolder folder;
  // A path without a file behind it is refused whatever its extension, and so is an empty path.
  EXPECT_FALSE(CScriptManager::IsScriptFile(PathOf(folder.Path() + "/missing.ksr")));
  EXPECT_FALSE(CScriptManager::IsScriptFile(gCString()));
  // Without the string tables the script extension is empty: only a name without one matches.
  WriteWhole(folder.Path() + "/plain", "x");
  WriteWhole(folder.Path() + "/named.ksr", "x");
  EXPECT_TRUE(CScriptManager::IsScriptFile(PathOf(folder.Path() + "/plain")));
  EXPECT_FALSE(CScriptManager::IsScriptFile(PathOf(folder.Path() + "/named.ksr")));
}

}  // namespace
}  // namespace kvrec
