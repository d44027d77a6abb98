/*
 * Drives a CKV3ReferenceManager the way the program does, through message ids with pointers packed
 * into integers and through its direct calls, and reads the effects in three places. The manager's
 * own list gives count, order and ids; the script host collects a line per recorded command; the
 * engine counts how often the painting is marked changed. Most tests first fill the list through
 * LoadFromMemory and then check which of the three moved. View and scrap panes need a maker
 * installed from outside, so a later group supplies a recording view and an engine that answers
 * with a canvas.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReferenceWorld.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/floating/references/CKV3ReferenceManager.h"

namespace {

namespace rm = reference_manager_messages;

// The reference host that also keeps the manager's script lines.
class ScriptHost : public refworld::RefHost {
 public:
  // The stream pointer decides the wording: with a stream the line reads "Load 0 bytes", and with
  // null, as when an image was given directly, "Load 1 image".
  gCStatus RecordLoadReferenceImage(int32_t index, gCStream* stream, CImage*) override {
    lines.push_back("Load " + std::to_string(index) + (stream != nullptr ? " bytes" : " image"));
    return kStatusOk;
  }
  gCStatus RecordShowReferenceImage(int32_t index, bool visible) override {
    lines.push_back("Show " + std::to_string(index) + (visible ? " YES" : " NO"));
    return kStatusOk;
  }
  // The line is written before the answer is returned, so a refused deletion still leaves its line
  // in the list.
  gCStatus RecordDeleteReferenceImage(int32_t index) override {
    lines.push_back("Delete " + std::to_string(index));
    return deleteAnswer;
  }
  std::vector<std::string> lines;
  // Returned by the delete record. A test sets it to a failure code to see that the manager then
  // keeps its panes.
  gCStatus deleteAnswer = kStatusOk;
};

class ReferenceManagerTest : public refworld::ReferenceWorld {
 protected:
  void SetUp() override {
    ReferenceWorld::SetUp();
    SetReferenceHost(&script_);
  }
  // The manager is destroyed before the world is taken down, so its panes can still reach the host
  // and engine while they go.
  void TearDown() override {
    manager_.reset();
    ReferenceWorld::TearDown();
  }
  // The picture file lives only until this function returns, so the manager has to take what it
  // needs during the message. The 64-bit message result is narrowed back to the status it carries.
  gCStatus LoadFromMemory(int32_t w, int32_t h) {
    auto file = refworld::PictureFile(w, h);
    // As CID_CreateReferenceFromStream and script playback hand it: the stream itself.
    return static_cast<gCStatus>(
        manager_->HandleMessage(rm::kFromStream, 0, reinterpret_cast<uint64_t>(file.get()), 1));
  }
  ScriptHost script_;
  // Held by pointer so that TearDown can end it early; a plain member would outlive
  // ReferenceWorld::TearDown.
  std::unique_ptr<CKV3ReferenceManager> manager_ = std::make_unique<CKV3ReferenceManager>();
};

TEST_F(ReferenceManagerTest, EmptyListsAndZeroSizesChangeNothing) {
  gCMemFile empty;
  // Two forms of "nothing to load" for each kind: a stream with size 0, and a size of 40 with no
  // stream. Both answer 0, not an error.
  for (uint32_t id : {rm::kLoadPicture, rm::kLoadScrap, rm::kLoadView}) {
    EXPECT_EQ(manager_->HandleMessage(id, reinterpret_cast<uint64_t>(&empty), 0, 1), 0);
    EXPECT_EQ(manager_->HandleMessage(id, 0, 40, 1), 0);
  }
  EXPECT_EQ(manager_->Count(), 0);
  // Remove all with none: the line is written, the painting is not marked changed.
  EXPECT_EQ(manager_->HandleMessage(rm::kDelete, 0, 0, 1), 0);
  // The first argument is the visibility and the second the index, with -1 for every pane, hence
  // "Show -1 NO".
  EXPECT_EQ(manager_->ShowReference(0, -1), kStatusOk);
  const std::vector<std::string> lines{"Delete -1", "Show -1 NO"};
  EXPECT_EQ(script_.lines, lines);
  EXPECT_EQ(engine_.Count(rm::kPaintingChanged), 0);
  // Starts at 99 so that the 0 checked below must have been written by the message.
  uint32_t count = 99;
  (void)manager_->HandleMessage(rm::kCount, 0, reinterpret_cast<uint64_t>(&count), 1);
  EXPECT_EQ(count, 0u);
}

TEST_F(ReferenceManagerTest, ACommandMarksThePaintingChangedAndLoadingDoesNot) {
  ASSERT_EQ(LoadFromMemory(64, 48), kStatusOk);
  ASSERT_EQ(manager_->Count(), 1);
  EXPECT_EQ(engine_.Count(rm::kPaintingChanged), 1);
  EXPECT_EQ(manager_->At(0)->GetText().GetLength(), 0);  // no name from memory
  const std::vector<std::string> lines{"Load 0 bytes"};
  EXPECT_EQ(script_.lines, lines);

  gCMemFile file;
  ASSERT_EQ(manager_->At(0)->WriteContainer(&file), kStatusOk);
  // The container opens with 12 bytes, four and then an eight-byte size, which the load message
  // does not expect: it takes the stream placed behind them and the length of the rest.
  const uint64_t size = static_cast<uint64_t>(file.GetSize()) - 12;
  ASSERT_EQ(file.Seek(12), kStatusOk);
  EXPECT_EQ(manager_->HandleMessage(rm::kLoadPicture, reinterpret_cast<uint64_t>(&file), size, 1),
            0);
  ASSERT_EQ(manager_->Count(), 2);
  EXPECT_EQ(engine_.Count(rm::kPaintingChanged), 1);
  // The reloaded pane has a new id of its own and keeps the written one as its saved id. Looking
  // up the first pane's id by saved id therefore finds the second pane.
  EXPECT_EQ(manager_->FindReferenceBySavedId(manager_->At(0)->GetId()), manager_->At(1));
  EXPECT_EQ(manager_->FindReference(manager_->At(1)->GetId()), manager_->At(1));
  void* second = nullptr;
  ReferenceLookup query{1, &second};
  (void)manager_->HandleMessage(rm::kAtIndex, 0, reinterpret_cast<uint64_t>(&query), 1);
  EXPECT_EQ(second, manager_->At(1));
  // Index 2 is one past the end of a list of two. The slot starts with a recognisable address,
  // which shows that a failed lookup leaves it alone instead of writing null.
  void* untouched = &query;
  ReferenceLookup outside{2, &untouched};
  (void)manager_->HandleMessage(rm::kAtIndex, 0, reinterpret_cast<uint64_t>(&outside), 1);
  EXPECT_EQ(untouched, &query);
}

TEST_F(ReferenceManagerTest, APaneFromAFileIsNamedAfterIt) {
  const std::string path = std::string(::testing::TempDir()) + "/kolvane-ref-harbour.png";
  {
    auto bytes = refworld::PictureFile(40, 30);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes->GetData(), 1, static_cast<size_t>(bytes->GetSize()), f);
    std::fclose(f);
  }
  gCString text;
  ASSERT_EQ(text.AssignUtf8(path.c_str()), kStatusOk);
  const gCFRef ref(text);
  gCFile file;
  ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), kStatusOk);
  // Carries the stream in and the new pane's index back out, checked as 0 at the end of the test.
  ReferenceStreamBlock block;
  block.stream = &file;
  ASSERT_EQ(manager_->CreateFromStream(&block), kStatusOk);
  (void)file.Close();
  // Removed before the checks, so the pane must already hold its name itself.
  std::remove(path.c_str());
  ASSERT_EQ(manager_->Count(), 1);
  // The file name without its folder and, as the path type names files, without its type.
  EXPECT_EQ(std::u16string(manager_->At(0)->GetText().Text()), u"kolvane-ref-harbour");
  EXPECT_EQ(block.index, 0);
}

TEST_F(ReferenceManagerTest, DeletingKeepsTheOrderAndRecordsTheFormerIndex) {
  ASSERT_EQ(LoadFromMemory(40, 30), kStatusOk);
  ASSERT_EQ(LoadFromMemory(50, 30), kStatusOk);
  ASSERT_EQ(LoadFromMemory(60, 30), kStatusOk);
  // Both pointers are taken before the deletion, because the last pane then moves from index 2 to
  // index 1.
  CKV2Reference* last = manager_->At(2);
  CKV2Reference* middle = manager_->At(1);
  script_.lines.clear();
  // The three loads have already marked the painting, so the deletion is measured against this
  // count.
  const int changed = engine_.Count(rm::kPaintingChanged);
  EXPECT_EQ(manager_->DeleteReference(middle), kStatusOk);
  EXPECT_EQ(manager_->Count(), 2);
  EXPECT_EQ(manager_->At(1), last);
  EXPECT_EQ(script_.lines, std::vector<std::string>{"Delete 1"});
  EXPECT_EQ(engine_.Count(rm::kPaintingChanged), changed + 1);
  // One that is not in the list changes nothing and records nothing.
  CKV2Reference stranger(gCString(u""));
  EXPECT_EQ(manager_->DeleteReference(&stranger), kStatusOk);
  EXPECT_EQ(manager_->Count(), 2);
  EXPECT_EQ(script_.lines.size(), 1u);
  // All, with a failing record: nothing goes.
  script_.deleteAnswer = 16;
  // Null stands for every pane. The record is made before the list is touched, so its status 16
  // comes back unchanged and both panes stay.
  EXPECT_EQ(manager_->DeleteReference(nullptr), 16u);
  EXPECT_EQ(manager_->Count(), 2);
  script_.deleteAnswer = kStatusOk;
  EXPECT_EQ(manager_->DeleteReference(nullptr), kStatusOk);
  EXPECT_EQ(manager_->Count(), 0);
}

TEST_F(ReferenceManagerTest, ShowingAndHidingByIndex) {
  ASSERT_EQ(LoadFromMemory(40, 30), kStatusOk);
  ASSERT_EQ(LoadFromMemory(50, 30), kStatusOk);
  // Hides the pane at index 1 and leaves index 0 as it was; visibility comes first, index second.
  EXPECT_EQ(manager_->ShowReference(0, 1), kStatusOk);
  EXPECT_EQ(manager_->At(0)->GetTransformWidget()->IsVisible(), 1u);
  EXPECT_EQ(manager_->At(1)->GetTransformWidget()->IsVisible(), 0u);
  // With -1 the hidden pane returns, and the script gets one line for the whole list, not one per
  // pane.
  EXPECT_EQ(manager_->ShowReference(1, -1), kStatusOk);
  EXPECT_EQ(manager_->At(1)->GetTransformWidget()->IsVisible(), 1u);
  EXPECT_EQ(script_.lines.back(), "Show -1 YES");
}

TEST_F(ReferenceManagerTest, ANewPaintingClearsTheListAtOnce) {
  ASSERT_EQ(LoadFromMemory(40, 30), kStatusOk);
  ASSERT_EQ(LoadFromMemory(50, 30), kStatusOk);
  // Drops the two load lines, so a line found afterwards could only come from the clear message.
  // Unlike kDelete, that message records nothing.
  script_.lines.clear();
  EXPECT_EQ(manager_->HandleMessage(rm::kClear, 0, 0, 1), 0);
  EXPECT_EQ(manager_->Count(), 0);
  EXPECT_TRUE(script_.lines.empty());
}

TEST_F(ReferenceManagerTest, ViewsAndScrapsWaitForTheirMakers) {
  // The maker is static and outlasts a test, so it is unset here to make the result independent of
  // the order in which tests run.
  CKV3ReferenceManager::SetKindMaker(nullptr);
  EXPECT_EQ(manager_->NewSubCanvasReference(), kStatusBadParameter);
  EXPECT_EQ(manager_->NewScrapReference(), kReferenceNotOpened);
  gCMemFile bytes;
  // Eight bytes of content get past the empty-list case, which would answer 0, so the load goes on
  // to the missing maker.
  ASSERT_EQ(bytes.WriteUInt64(0), kStatusOk);
  ASSERT_EQ(bytes.Rewind(), kStatusOk);
  EXPECT_EQ(manager_->HandleMessage(rm::kLoadScrap, reinterpret_cast<uint64_t>(&bytes), 8, 1),
            kStatusCreateFailed);
  EXPECT_EQ(manager_->Count(), 0);
}

TEST_F(ReferenceManagerTest, AnImageGivenBecomesAPane) {
  script_.recording = false;
  auto picture = refworld::MakePicture(90, 60);
  // release() gives up the test's ownership; from here on the test must not free the image.
  ASSERT_EQ(manager_->AddImageReference(picture.release()), kStatusOk);
  ASSERT_EQ(manager_->Count(), 1);
  EXPECT_EQ(manager_->At(0)->GetImageWidget()->GetWidth(), 90);
  EXPECT_EQ(engine_.Count(rm::kPaintingChanged), 1);
  EXPECT_TRUE(script_.lines.empty()) << "not recording";
  // While recording, the picture itself is the record: there is no file behind it.
  script_.recording = true;
  // The index in the line is the place in the list, 1, although the first pane was added without a
  // record.
  ASSERT_EQ(manager_->AddImageReference(refworld::MakePicture(30, 20).release()), kStatusOk);
  ASSERT_EQ(manager_->Count(), 2);
  EXPECT_EQ(script_.lines, std::vector<std::string>{"Load 1 image"});
}

}  // namespace

namespace {

// A view pane as its maker would make it: it opens on whatever it is handed and keeps it.
class RecordingView : public CKV2Reference {
 public:
  RecordingView() : CKV2Reference(gCString()) { kind_ = 2; }
  // Succeeds without any picture, where a plain pane would fail, and keeps the parameter so that
  // the test can compare it with the canvas address.
  gCStatus OnOpening(uint32_t, uint32_t, uint64_t parameter) override {
    opened.push_back(parameter);
    return kStatusOk;
  }
  // Static because the manager creates the panes and the test holds none of them. It keeps its
  // contents between tests and has to be cleared before use.
  static std::vector<uint64_t> opened;
};
std::vector<uint64_t> RecordingView::opened;

// Makes kind 2 only; null tells the manager that no pane of another kind can be made.
CKV2Reference* MakeRecordingView(int32_t kind) { return kind == 2 ? new RecordingView() : nullptr; }

// The engine of the manager's world, answering the canvas query with a canvas of its own.
class CanvasEngine : public refworld::RefEngine {
 public:
  // The canvas is written through b, and the message still goes on to the base class, so the usual
  // counting is kept.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == reference_messages::kCanvas && b != 0 && canvas != nullptr)
      *reinterpret_cast<CCanvas**>(b) = canvas;
    return RefEngine::HandleMessage(id, a, b, flag);
  }
  CCanvas* canvas = nullptr;
};

TEST_F(ReferenceManagerTest, ViewsOpenWithThePaintingsCanvasOnceTheirMakerIsInstalled) {
  CanvasEngine engine;
  // This engine is local to the test, so the fixture's engine has to be put back before the test
  // ends.
  SetEngineCommandTarget(&engine);
  CKV3ReferenceManager::SetKindMaker(&MakeRecordingView);
  RecordingView::opened.clear();
  // No canvas: 6 and nothing opens.
  EXPECT_EQ(manager_->NewSubCanvasReference(), kStatusBadParameter);
  EXPECT_TRUE(RecordingView::opened.empty());
  CCanvas canvas;
  engine.canvas = &canvas;
  EXPECT_EQ(manager_->NewSubCanvasReference(), kStatusOk);
  ASSERT_EQ(RecordingView::opened.size(), 1u);
  EXPECT_EQ(RecordingView::opened[0], reinterpret_cast<uint64_t>(&canvas));
  EXPECT_EQ(manager_->Count(), 1);
  EXPECT_EQ(engine.Count(rm::kPaintingChanged), 1);
  // A view container from a painting: opened with the canvas, its display image shown.
  gCMemFile container;
  // One record of 4 + 8 + 4 = 16 bytes: four leading bytes, the length 4 and four bytes of
  // content. That 16 is the size passed with the message.
  ASSERT_EQ(container.WriteUInt32(0xFF0035D1u), kStatusOk);
  ASSERT_EQ(container.WriteUInt64(4), kStatusOk);
  ASSERT_EQ(container.WriteUInt32(0), kStatusOk);
  ASSERT_EQ(container.Rewind(), kStatusOk);
  EXPECT_EQ(manager_->HandleMessage(rm::kLoadView, reinterpret_cast<uint64_t>(&container), 16, 1),
            0);
  ASSERT_EQ(manager_->Count(), 2);
  EXPECT_EQ(manager_->At(1)->GetImage(), canvas.GetDisplayImage());
  EXPECT_EQ(RecordingView::opened.size(), 2u);
  // Still 1, from the command above: loading from a painting opens the view but does not count as
  // a change to it.
  EXPECT_EQ(engine.Count(rm::kPaintingChanged), 1);
  // The list is cleared while the local canvas and engine still exist, because the view panes
  // refer to that canvas's display image.
  CKV3ReferenceManager::SetKindMaker(nullptr);
  (void)manager_->HandleMessage(rm::kClear, 0, 0, 1);
  SetEngineCommandTarget(&engine_);
}

}  // namespace

namespace {

TEST_F(ReferenceManagerTest, OpeningAFileChecksItIsAPictureAndHandsItOnAsTheStreamCommand) {
  gCMemFile words;
  const char text[] = "only words, no picture";
  ASSERT_EQ(words.WriteBytes(text, sizeof text), kStatusOk);
  ASSERT_EQ(words.Rewind(), kStatusOk);
  // The content is tested before anything is handed on, so the command list stays empty for the
  // text.
  EXPECT_EQ(manager_->OpenReferenceFile(&words), kReferenceNotAnImage);
  EXPECT_TRUE(ui_.commands.empty());
  auto picture = refworld::PictureFile(30, 20);
  EXPECT_EQ(manager_->OpenReferenceFile(picture.get()), kStatusOk);
  EXPECT_EQ(ui_.commands, std::vector<uint32_t>{0xB2DFA1D9u});
  // Without a stream the dialog of the file locations is asked; there is none here.
  EXPECT_EQ(manager_->OpenReferenceFile(nullptr), kReferenceDialogFailed);
}

}  // namespace
