// The painting file through a real engine: save, open, backups, export, the restart painting
// and the update check, by message as the interface sends them.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BackboneTestSupport.h"
#include "EngineDocumentSupport.h"
#include "engine/backbone/document/BackupGenerations.h"
#include "engine/backbone/document/RestartPainting.h"
#include "engine/backbone/tracing/CTracingManager.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/gCMessageBox.h"

namespace wire57test {

using namespace backbonetest;
using namespace engine_msg;

// The two painted layers are saved, replaced by a painting of another size, then read back.
// Whatever matches afterwards must therefore have come from the file and not from what was still
// in memory.
TEST_F(EngineDocumentTest, SavedPaintingOpensBackWithItsLayersAndCells) {
  ASSERT_EQ(Canvas()->GetLayerManager().AddLayer(1, 0, kLayerPaint, 1, 0), kStatusOk);
  Paint(0, {3, 4, 40, 30}, 0xFF2040A0u, 7);
  // The rectangle overlaps the one on layer 0, so cells of one layer turning up in the other would
  // show. The amount 300 does not fit in a byte, so a file that kept only its low eight bits would
  // fail the comparison.
  Paint(1, {20, 10, 90, 60}, 0x80C01010u, 300);
  const std::vector<std::vector<uint64_t>> before = AllCells();
  // AllCells skips any layer that is not a CLayer, so two entries prove that the added layer is a
  // paint layer too.
  ASSERT_EQ(before.size(), 2u);
  // Marks the painting changed, so that the zero checked after the save is the save's own doing.
  ASSERT_EQ(Send(kModified, 0), 0);

  const gCString path = PathIn("study.ptg");
  CProjectInfo request = Request(path, u"Study");
  EXPECT_EQ(Send(kSavePainting, Ptr(&request)), 0);
  ASSERT_TRUE(std::filesystem::exists(Utf8(path)));
  EXPECT_EQ(Utf8(engine->GetProjectInfo().name), "Study");
  EXPECT_EQ(Utf8(PathOf(engine->GetProjectInfo())), Utf8(path));
  EXPECT_EQ(engine->GetProjectInfo().modified, 0u);
  EXPECT_TRUE(UiSaw(kSaved));
  EXPECT_TRUE(UiSaw(kSavePainting)) << "a save that succeeded goes on along the chain";
  ASSERT_EQ(engine->GetRecentFiles().Count(), 1);
  EXPECT_EQ(Utf8(engine->GetRecentFiles()[0]), Utf8(path));

  // Another painting in its place, then the file again.
  CProjectInfo other(50, 50, gCString(u"other"), gCString(), nullptr);
  // A size of 50 x 50 makes the later checks for 96 x 64 depend on the size stored in the file.
  ASSERT_EQ(Send(kNewPainting, Ptr(&other)), 0);
  ASSERT_NE(AllCells(), before);
  // Marked changed once more, because the open has to bring the flag back to 0 by itself.
  ASSERT_EQ(Send(kModified, 0), 0);
  log.clear();
  // The name differs from the "Study" it was saved under, which shows that the request's name is
  // the one the engine takes.
  CProjectInfo open = Request(path, u"Study again");
  EXPECT_EQ(Send(kOpenPainting, Ptr(&open)), 0);
  EXPECT_EQ(Canvas()->GetWidth(), 96);
  EXPECT_EQ(Canvas()->GetHeight(), 64);
  EXPECT_EQ(AllCells(), before);
  EXPECT_EQ(Utf8(engine->GetProjectInfo().name), "Study again");
  EXPECT_EQ(Utf8(PathOf(engine->GetProjectInfo())), Utf8(path));
  EXPECT_EQ(engine->GetProjectInfo().modified, 0u) << "a painting read whole counts as saved";
  EXPECT_TRUE(UiSaw(kOpenPainting));
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());

  // Saving what was opened gives the same bytes again.
  const std::vector<char> first = FileBytes(path);
  const gCString again = PathIn("again.ptg");
  CProjectInfo resave = Request(again, u"Study again");
  ASSERT_EQ(Send(kSavePainting, Ptr(&resave)), 0);
  // This save replaces the file that was opened, so its earlier bytes had to be read before this
  // point. Both saves now come from the same reopened painting under the same name, and only the
  // path differs.
  CProjectInfo renamed = Request(path, u"Study again");
  ASSERT_EQ(Send(kSavePainting, Ptr(&renamed)), 0);
  EXPECT_EQ(FileBytes(again), FileBytes(path));
  EXPECT_GT(first.size(), 0u);
}

TEST_F(EngineDocumentTest, TheTracingImageAndItsSettingsTravelWithThePainting) {
  auto* image = new CImage();
  ASSERT_EQ(image->Create(6, 4), kStatusOk);
  uint8_t* pixels = nullptr;
  ASSERT_EQ(image->LockAll(&pixels), kStatusOk);
  const int64_t stride = image->GetStride();
  // A row is 6 pixels of 4 bytes, 24 bytes in all, while rows lie a stride apart and may be
  // padded. The largest value is 23 * 10 + 3 = 233, so no byte wraps.
  for (int64_t y = 0; y < 4; ++y)
    for (int64_t x = 0; x < 24; ++x) pixels[y * stride + x] = static_cast<uint8_t>(x * 10 + y);
  (void)image->UnlockAll();                               // a plain image: nothing to fail
  ASSERT_EQ(Send(tracingmsg::kSetImage, Ptr(image)), 0);  // the manager takes it
  // Both floats are exact in binary, so they can be compared for equality after the round trip.
  // The negative y offset further down checks that the sign survives.
  float opacity = 0.75f, scale = 2.0f;
  int32_t mode = 3;
  IPoint offset{5, -7};
  (void)Send(tracingmsg::kOpacity, Ptr(&opacity));
  (void)Send(tracingmsg::kScale, Ptr(&scale));
  (void)Send(tracingmsg::kScaleMode, Ptr(&mode));
  (void)Send(tracingmsg::kOffset, Ptr(&offset));
  // A copy, because the definition inside the manager changes when the file is opened. Below,
  // `after` is a reference to that live definition, and a reference here would compare it with
  // itself.
  const CTracingImageDef before = engine->GetTracing().GetDefinition();
  // The results of the four setting messages are discarded above, so these two checks make sure
  // that settings really arrived before the file is written.
  ASSERT_EQ(before.opacity, 0.75f);
  ASSERT_EQ(before.scaleMode, 3);

  const gCString path = PathIn("traced.ptg");
  CProjectInfo request = Request(path, u"Traced");
  ASSERT_EQ(Send(kSavePainting, Ptr(&request)), 0);
  CProjectInfo other(50, 50, gCString(u"other"), gCString(), nullptr);
  ASSERT_EQ(Send(kNewPainting, Ptr(&other)), 0);
  // The image is dropped explicitly, so the one found after the open can only have been read from
  // the file.
  engine->GetTracing().ClearImage();
  ASSERT_EQ(engine->GetTracing().GetImage(), nullptr);
  ASSERT_EQ(Send(kModified, 0), 0);

  CProjectInfo open = Request(path, u"Traced");
  ASSERT_EQ(Send(kOpenPainting, Ptr(&open)), 0);
  const CTracingImageDef& after = engine->GetTracing().GetDefinition();
  EXPECT_EQ(after.opacity, before.opacity);
  EXPECT_EQ(after.scale, before.scale);
  EXPECT_EQ(after.scaleMode, before.scaleMode);
  EXPECT_EQ(after.offset.x, 5);
  EXPECT_EQ(after.offset.y, -7);
  const CImage* back = engine->GetTracing().GetImage();
  ASSERT_NE(back, nullptr) << "the image is written with the painting";
  EXPECT_EQ(back->GetWidth(), 6);
  EXPECT_EQ(back->GetHeight(), 4);
}

TEST_F(EngineDocumentTest, SaveAsKeepsTheNotedBackupGenerations) {
  uint32_t generations = 2;
  ASSERT_EQ(Send(kBackupGenerations, Ptr(&generations)), 0);
  const gCString path = PathIn("kept.ptg");
  std::vector<std::vector<char>> versions;
  // Calling the three saved contents A, B and C: the first round has no file to back up and still
  // answers 0. The second puts A in generation 1. The third moves A to generation 2 and B to
  // generation 1, and C becomes the file itself.
  for (uint32_t colour : {0xFF102030u, 0xFF405060u, 0xFF708090u}) {
    Paint(0, {0, 0, 10, 10}, colour, 1);
    CProjectInfo request = Request(path, u"Kept");
    // As the interface does: the backups first, then the save.
    EXPECT_EQ(Send(kKeepBackups, Ptr(&request)), 0);
    ASSERT_EQ(Send(kSavePainting, Ptr(&request)), 0);
    versions.push_back(FileBytes(path));
  }
  // If two rounds gave the same bytes, the generation checks below could not tell a right order
  // from a wrong one.
  ASSERT_NE(versions[0], versions[1]);
  EXPECT_EQ(FileBytes(path), versions[2]);
  EXPECT_EQ(FileBytes(GenerationPath(path, 1, gCString(u"ptg"))), versions[1]);
  EXPECT_EQ(FileBytes(GenerationPath(path, 2, gCString(u"ptg"))), versions[0]);
  EXPECT_FALSE(std::filesystem::exists(Utf8(GenerationPath(path, 3, gCString(u"ptg")))));

  // The request carries the question and the answer: the file goes in as the path, and the number
  // of backups comes back in `units`.
  CProjectInfo count = Request(path, u"");
  EXPECT_EQ(Send(kCountBackups, Ptr(&count)), 0);
  EXPECT_EQ(count.units, 2u);
  EXPECT_FALSE(UiSaw(kKeepBackups)) << "the backup rows answer at once";
  EXPECT_FALSE(UiSaw(kCountBackups));
}

// A first good save sets the name, path, recent list and file bytes that the failing save must
// leave alone.
TEST_F(EngineDocumentTest, AFailedSaveAsChangesNothingAndEndsThere) {
  const gCString path = PathIn("first.ptg");
  CProjectInfo first = Request(path, u"First");
  ASSERT_EQ(Send(kSavePainting, Ptr(&first)), 0);
  const std::vector<char> saved = FileBytes(path);
  Paint(0, {5, 5, 20, 20}, 0xFF00FF00u, 2);
  // Paint fills the cells without sending a message, so the change has to be marked separately for
  // the flag check below to mean anything.
  ASSERT_EQ(Send(kModified, 0), 0);
  // The good save has already logged kSaved and kSavePainting, and without clearing them the two
  // UiSaw checks below would fail.
  log.clear();

  CProjectInfo nowhere = Request(PathIn("no such folder/second.ptg"), u"Second");
  EXPECT_NE(Send(kSavePainting, Ptr(&nowhere)), 0);
  EXPECT_EQ(Utf8(engine->GetProjectInfo().name), "First");
  EXPECT_EQ(Utf8(PathOf(engine->GetProjectInfo())), Utf8(path));
  EXPECT_EQ(engine->GetProjectInfo().modified, 1u);
  // The one entry is the first save's; the path that could not be written is not added.
  EXPECT_EQ(engine->GetRecentFiles().Count(), 1);
  EXPECT_FALSE(UiSaw(kSaved));
  EXPECT_FALSE(UiSaw(kSavePainting)) << "a failed save does not travel on";
  // The file still holds the painting as it was before the second Paint.
  EXPECT_EQ(FileBytes(path), saved);
}

TEST_F(EngineDocumentTest, RowsPassOnOrAnswerAsTheyShould) {
  // No file named and the dialog cancelled: nothing saved, the painting stays changed, and the
  // message still travels on.
  ASSERT_EQ(Send(kModified, 0), 0);
  CProjectInfo unnamed;
  EXPECT_EQ(Send(kSavePainting, Ptr(&unnamed)), 0);
  // With dialogPath empty the host counts the save dialog and answers kStatusHandled, which the
  // engine treats as a cancel and not as an error.
  EXPECT_EQ(docHost.saveDialogs, 1);
  EXPECT_EQ(engine->GetProjectInfo().modified, 1u);
  EXPECT_TRUE(UiSaw(kSavePainting));
  EXPECT_FALSE(UiSaw(kSaved));

  // An open that fails answers its status unless a member claims the message.
  log.clear();
  CProjectInfo missing = Request(PathIn("missing.ptg"), u"Missing");
  const int64_t failed = Send(kOpenPainting, Ptr(&missing));
  EXPECT_NE(failed, 0);
  EXPECT_TRUE(UiSaw(kOpenPainting));
  EXPECT_EQ(engine->GetProjectInfo().modified, 1u) << "a failed open keeps the edits unsaved";
  // A nonzero answer from the interface claims the message, and it replaces the failure status
  // that the same request gave just before.
  ui.answer = 77;
  EXPECT_EQ(Send(kOpenPainting, Ptr(&missing)), 77);
  // The interface must stop claiming messages here, since the sends below expect the engine's own
  // answers.
  ui.answer = 0;

  // The update check: a refused start ends there; a started one turns polling on and travels
  // on; a second while one runs is ignored.
  auto* client = new WatchingUpdateClient();
  // The engine owns the client from here on. The raw pointer stays only so that the test can
  // change its answers and read its requests.
  engine->SetUpdateClient(std::unique_ptr<EngineUpdateClient>(client));
  docHost.language = gCString(u"English");
  client->answer = kStatusOpenFailed;
  log.clear();
  EXPECT_EQ(Send(kUpdateCheck, 0), kStatusOpenFailed);
  EXPECT_FALSE(UiSaw(kUpdateCheck));
  client->answer = kStatusOk;
  EXPECT_EQ(Send(kUpdateCheck, 0), 0);
  EXPECT_TRUE(UiSaw(kUpdateCheck));
  EXPECT_EQ(engine->GetUpdatePolling(), 1u);
  // The client notes a request before it answers, so the refused start counts as well. Index 1 is
  // the request that was accepted.
  ASSERT_EQ(client->requests.size(), 2u);
  EXPECT_NE(client->requests[1].find("lang=English&version="), std::string::npos);
  EXPECT_NE(client->requests[1].find("&platform=WIN32"), std::string::npos);
  // A nonzero mode tells the engine that a check is already running: the message answers 0 but no
  // third request is made.
  client->mode = 1;
  EXPECT_EQ(Send(kUpdateCheck, 0), 0);
  EXPECT_EQ(client->requests.size(), 2u);

  // Export writes the flattened painting and travels on.
  log.clear();
  Paint(0, {0, 0, 96, 64}, 0xFF3366CCu, 40);
  gCFPath exported(PathIn("flat.png"));
  EXPECT_EQ(Send(kExportPainting, Ptr(&exported)), 0);
  EXPECT_TRUE(UiSaw(kExportPainting));
  const std::vector<char> png = FileBytes(PathIn("flat.png"));
  // The PNG signature is eight bytes long, and this check also keeps the iterators on the next
  // line inside the vector.
  ASSERT_GT(png.size(), 8u);
  // The first signature byte is 0x89, so the letters sit at positions 1 to 3.
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

TEST_F(EngineDocumentTest, DialogsNameTheFileWhenTheRequestDoesNot) {
  Paint(0, {8, 8, 24, 24}, 0xFF884422u, 5);
  const std::vector<std::vector<uint64_t>> painted = AllCells();
  const gCString chosen = PathIn("chosen.ptg");
  // From now on the host hands out this path for both the save and the open dialog, though it
  // counts only those of mode 0.
  docHost.dialogPath = chosen;
  CProjectInfo save;
  save.name = gCString(u"Chosen");
  EXPECT_EQ(Send(kSavePainting, Ptr(&save)), 0);
  EXPECT_EQ(docHost.saveDialogs, 1);
  ASSERT_TRUE(std::filesystem::exists(Utf8(chosen)));
  EXPECT_EQ(Utf8(PathOf(engine->GetProjectInfo())), Utf8(chosen));

  // The new painting has the same size as the saved one, so only the cells themselves can tell
  // whether the open worked.
  CProjectInfo fresh(96, 64, gCString(u"fresh"), gCString(), nullptr);
  ASSERT_EQ(Send(kNewPainting, Ptr(&fresh)), 0);
  CProjectInfo open;
  open.name = gCString(u"Chosen");
  EXPECT_EQ(Send(kOpenPainting, Ptr(&open)), 0);
  EXPECT_EQ(AllCells(), painted);
  EXPECT_EQ(Utf8(PathOf(engine->GetProjectInfo())), Utf8(chosen));
}

// A layered image file is no painting file: saved, the painting keeps its name, path and
// changed state; opened, it has no file to save back to.
TEST_F(EngineDocumentTest, LayeredImageFilesNeitherNameNorClearThePainting) {
  // A real painting file comes first, so that there is a name and a path for the layered image to
  // leave untouched.
  const gCString path = PathIn("named.ptg");
  CProjectInfo named = Request(path, u"Named");
  ASSERT_EQ(Send(kSavePainting, Ptr(&named)), 0);
  Paint(0, {4, 4, 50, 40}, 0xFF2266AAu, 9);
  ASSERT_EQ(Send(kModified, 0), 0);
  // Removes the kSaved of the painting file, which would otherwise be taken for one sent by the
  // layered save.
  log.clear();

  const gCString psd = PathIn("layers.psd");
  CProjectInfo asPsd = Request(psd, u"Layers");
  EXPECT_EQ(Send(kSavePainting, Ptr(&asPsd)), 0);
  const std::vector<char> bytes = FileBytes(psd);
  ASSERT_GE(bytes.size(), 4u);
  // A Photoshop file begins with the four characters 8BPS, so this shows that the extension in the
  // path chose the format.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "8BPS");
  EXPECT_TRUE(UiSaw(kSavePainting)) << "passes on";
  EXPECT_FALSE(UiSaw(kSaved));
  EXPECT_EQ(engine->GetProjectInfo().modified, 1u);
  EXPECT_EQ(Utf8(engine->GetProjectInfo().name), "Named");
  EXPECT_EQ(Utf8(PathOf(engine->GetProjectInfo())), Utf8(path));

  CProjectInfo open = Request(psd, u"Layers");
  EXPECT_EQ(Send(kOpenPainting, Ptr(&open)), 0);
  EXPECT_EQ(Utf8(engine->GetProjectInfo().name), "Layers");
  EXPECT_TRUE(PathOf(engine->GetProjectInfo()).IsEmpty()) << "a later save asks for a file";
  EXPECT_EQ(Canvas()->GetWidth(), 96);
  EXPECT_EQ(Canvas()->GetHeight(), 64);
}

TEST_F(EngineDocumentTest, DamagedFilesLeaveAClearStatus) {
  Paint(0, {3, 4, 60, 50}, 0xFF2040A0u, 7);
  const gCString path = PathIn("whole.ptg");
  CProjectInfo save = Request(path, u"Whole");
  ASSERT_EQ(Send(kSavePainting, Ptr(&save)), 0);
  const std::vector<char> whole = FileBytes(path);
  const std::vector<std::vector<uint64_t>> painted = AllCells();

  // Not a painting at all: refused, and the open painting is as it was.
  const gCString junk = PathIn("junk.ptg");
  WriteFile(junk, std::vector<char>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'i', 'n', 't'});
  CProjectInfo openJunk = Request(junk, u"Junk");
  EXPECT_EQ(Send(kOpenPainting, Ptr(&openJunk)), kStatusInvalidFile);
  EXPECT_EQ(Utf8(engine->GetProjectInfo().name), "Whole");
  EXPECT_EQ(Utf8(PathOf(engine->GetProjectInfo())), Utf8(path));
  EXPECT_EQ(AllCells(), painted);

  // Cut inside its records: what could be read is opened, the loss reported once, and the
  // painting keeps no path, so the next save cannot overwrite the file with the remains.
  const gCString cut = PathIn("cut.ptg");
  // The product is taken before the division, so a file of 1000 bytes would be cut to 666. The
  // size check at the end repeats the same expression and must stay in step with it.
  WriteFile(cut, std::vector<char>(whole.begin(), whole.begin() + whole.size() * 2 / 3));
  // Only messages from opening the cut file may be counted below.
  HeadlessMessageBoxes().Clear();
  CProjectInfo openCut = Request(cut, u"Cut");
  EXPECT_EQ(Send(kOpenPainting, Ptr(&openCut)), 0);
  EXPECT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_EQ(Utf8(engine->GetProjectInfo().name), "Cut");
  EXPECT_TRUE(PathOf(engine->GetProjectInfo()).IsEmpty());
  // Unlike a painting read whole, this one counts as changed from the start, because what is in
  // memory is not stored anywhere in that form.
  EXPECT_EQ(engine->GetProjectInfo().modified, 1u);
  EXPECT_EQ(FileBytes(cut).size(), whole.size() * 2 / 3) << "the damaged file is left alone";
}

TEST_F(EngineDocumentTest, RestartPaintingIsFoundOfferedAndPutAside) {
  // Starts at a value that is neither answer, so a 0 afterwards must have been written by the
  // engine.
  uint32_t exists = 7;
  EXPECT_EQ(Send(kRestartPaintingExists, Ptr(&exists), 0), 0);
  EXPECT_EQ(exists, 0u) << "no data folder: nothing to offer";
  // Without a data folder a yes has nothing to act on and answers 0. Once the folder is set but
  // holds no restart file, the same answer below fails with kStatusInvalidFile.
  EXPECT_EQ(Send(kRestartPaintingAnswer, 1), 0);

  docHost.dataFolder = PathIn("");
  EXPECT_EQ(Send(kRestartPaintingExists, Ptr(&exists), 0), 0);
  EXPECT_EQ(exists, 0u);
  EXPECT_EQ(Send(kRestartPaintingAnswer, 1), kStatusInvalidFile);

  // The painting as the end of a session leaves it, then a new painting, then the answer yes.
  Paint(0, {10, 10, 30, 30}, 0xFFAA5500u, 12);
  const std::vector<std::vector<uint64_t>> painted = AllCells();
  // The engine looks for this exact name in the data folder, which is the test's own temporary
  // folder, so saving here by hand is enough for the painting to be found.
  const gCString restart = PathIn("KVRestart.ptg");
  CProjectInfo save = Request(restart, u"KVRestart.ptg");
  ASSERT_EQ(Send(kSavePainting, Ptr(&save)), 0);
  CProjectInfo fresh(96, 64, gCString(u"fresh"), gCString(), nullptr);
  ASSERT_EQ(Send(kNewPainting, Ptr(&fresh)), 0);
  EXPECT_EQ(Send(kRestartPaintingExists, Ptr(&exists), 0), 0);
  EXPECT_EQ(exists, 1u);
  EXPECT_EQ(Send(kRestartPaintingAnswer, 1), 0);
  EXPECT_EQ(AllCells(), painted);
  EXPECT_TRUE(PathOf(engine->GetProjectInfo()).IsEmpty()) << "the next save asks for a file";
  EXPECT_EQ(engine->GetProjectInfo().modified, 1u);
  // The file leaves its old name once it has been opened and is kept under the _Old name, so the
  // same painting is not offered a second time.
  EXPECT_FALSE(std::filesystem::exists(Utf8(restart)));
  EXPECT_TRUE(std::filesystem::exists(Utf8(PathIn("KVRestart_Old.ptg"))));
  EXPECT_EQ(Send(kRestartPaintingExists, Ptr(&exists), 0), 0);
  EXPECT_EQ(exists, 0u);
}

// The value of the painting's real-blending record, or -1 when it has none.
int64_t RealBlendingRecord(const std::vector<char>& file) {
  // Steps over two text lines. The increment still runs after the second newline is counted, so
  // `at` ends just past it: for "ab\ncd\n" it stops at 6.
  size_t at = 0;
  for (int lines = 0; lines < 2 && at < file.size(); ++at)
    if (file[at] == '\n') ++lines;
  at += 4;
  // Each record is a 4-byte tag, an 8-byte size and then that many bytes. The condition guarantees
  // that the 12 header bytes can be read.
  while (at + 12 <= file.size()) {
    uint32_t tag = 0;
    int64_t size = 0;
    // Records can start at any offset, so the values are copied out byte by byte instead of being
    // read through a cast pointer.
    std::memcpy(&tag, &file[at], 4);
    std::memcpy(&size, &file[at + 4], 8);
    // A negative size is ruled out before the cast to unsigned. The subtraction cannot wrap,
    // because the loop condition has already ensured that at + 12 is within the file.
    if (size < 0 || static_cast<uint64_t>(size) > file.size() - at - 12) break;
    if (tag == 0xFF004000u && size == 4) {
      int32_t value = 0;
      std::memcpy(&value, &file[at + 12], 4);
      return value;
    }
    // Goes on past header and contents, so a record of 4 bytes moves the position by 16.
    at += 12 + static_cast<size_t>(size);
  }
  return -1;
}

// A painting opened before any tool is chosen (as at start-up) sets the engine's switch from its
// record; the next save stores it, and the tool chosen later mixes by it.
TEST_F(EngineDocumentTest, RealBlendingReadWithoutAToolIsKeptSavedAndGivenToTheTool) {
  // The switch is reached through free functions and would keep its value after the test. The
  // member stores it on construction and the destructor puts it back, even when a failed ASSERT
  // leaves the test early.
  struct Restore {
    ~Restore() { SetRealBlending(saved); }
    uint32_t saved = GetRealBlending();
  } restore;
  ASSERT_EQ(engine->GetCurrentTool(), nullptr);
  // Both values are tried, so a switch stuck at either one cannot pass.
  for (const uint32_t value : {1u, 0u}) {
    SetRealBlending(value);
    const gCString path = PathIn("blend.ptg");
    CProjectInfo save = Request(path, u"Blend");
    ASSERT_EQ(Send(kSavePainting, Ptr(&save)), 0);
    EXPECT_EQ(RealBlendingRecord(FileBytes(path)), int64_t{value}) << "the engine's value is saved";

    // Set to the opposite before the open, so the right value afterwards can only come from the
    // file's record.
    SetRealBlending(value ^ 1u);
    CProjectInfo open = Request(path, u"Blend");
    ASSERT_EQ(Send(kOpenPainting, Ptr(&open)), 0);
    ASSERT_EQ(engine->GetCurrentTool(), nullptr);
    EXPECT_EQ(GetRealBlending(), value) << "read with no current tool";
    uint32_t asked = 7;
    // The trailing 0 makes this a question, with the answer written into `asked`. The same message
    // without it, further down, sets the switch.
    EXPECT_EQ(Send(kMsgRealBlending, Ptr(&asked), 0), 0);
    EXPECT_EQ(asked, value);
    const gCString again = PathIn("again.ptg");
    CProjectInfo resave = Request(again, u"Again");
    ASSERT_EQ(Send(kSavePainting, Ptr(&resave)), 0);
    EXPECT_EQ(RealBlendingRecord(FileBytes(again)), int64_t{value}) << "saved again";

    ASSERT_EQ(Send(kSelectTool, kToolOilPaint), 0);
    CToolBase* tool = engine->GetCurrentTool();
    ASSERT_NE(tool, nullptr);
    uint32_t toolValue = 7;
    // Asks the tool directly instead of through the engine, to see that the tool received the
    // value when it was selected.
    EXPECT_EQ(tool->HandleMessage(kMsgRealBlending, 0, Ptr(&toolValue), 0), 0);
    EXPECT_EQ(toolValue, value) << "the chosen tool mixes by it";
    // With a tool current the switch is set as before.
    uint32_t flipped = value ^ 1u;
    EXPECT_EQ(Send(kMsgRealBlending, Ptr(&flipped)), 0);
    EXPECT_EQ(GetRealBlending(), value ^ 1u);
    // The next round needs to start without a current tool again, as the check after its open
    // demands.
    ASSERT_EQ(Send(kNoTool, 0), 0);
  }
}

}  // namespace wire57test
