// The saver over a real engine and its script manager: the name, author and comment through
// the prompts, the preview from a file and from a drop, OK writing the author data into the
// saved file, Cancel throwing the recording away, a save that did not happen keeping pane and
// recording, and the question that resumes or ends the recording.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScriptRecordWorld.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "platform/headless/HeadlessDialogs.h"
#include "ui/data/CKV3DropManager.h"
#include "ui/data/CKV3FileLocationManager.h"

namespace scriptrec {
namespace {

// Null or a widget that is not a text widget gives an empty string, so a wrong child shows up as a
// failed comparison instead of a crash.
std::u16string SaverText(CWidget* widget) {
  gCString text;
  if (auto* label = dynamic_cast<CTxWidget*>(widget)) label->GetText(text);
  return text.Text();
}

// Some texts have parts: for the byline, part 0 is what stands before the author's name and part 1
// is what the prompt starts with.
std::u16string SaverString(uint32_t id, uint32_t part = 0) {
  return dialogs::AppText(id, part).Text();
}

// What a prompt hands back: itself as the sender, with the record naming the label it edits.
class AnsweringPrompt : public CKV3Pane {
 public:
  // Label 0 leaves the record out altogether, which gives a reply that names no field.
  explicit AnsweringPrompt(int64_t label) {
    if (label != 0) (void)AddCustomData(&CustomData(), saver_ids::kKeyLabel, label);
  }
};

// Adds file locations, drops and scripted file dialogs to the recording world. They are members,
// so the global pointers to them must be cleared before the test object goes.
class ScriptSaverTest : public RecordWorld {
 protected:
  void SetUp() override {
    RecordWorld::SetUp();
    GetUiDataManagers().SetFileLocations(&locations_);
    GetUiDataManagers().SetDrops(&drops_);
    plat::SetActiveDialogs(&dialogs_);
  }
  // The globals are cleared before the base class deletes the panes, so a saver still live here
  // goes when no drop manager is installed. A test that checks the listener's removal has to call
  // Clear itself.
  void TearDown() override {
    plat::SetActiveDialogs(nullptr);
    GetUiDataManagers().SetDrops(nullptr);
    GetUiDataManagers().SetFileLocations(nullptr);
    RecordWorld::TearDown();
  }
  // A recording stopped from the strip: paused, with the saver open.
  CKV3ScriptSaver* StopIntoSaver(uint32_t button = strip_ids::kStopButton) {
    CKV3ScriptRecordControls* strip = OpenStrip();
    if (strip == nullptr) return nullptr;
    StartRecording();
    // Any value other than the stop button takes the second way, a click message from the strip's
    // own close button. The strip answers that with 2 where the stop button gives 0.
    if (button == strip_ids::kStopButton) {
      EXPECT_EQ(ClickStrip(button), 0);
    } else {
      EXPECT_EQ(
          strip->HandleMessage(kMsgControlClick,
                               reinterpret_cast<uint64_t>(strip->GetCloseButtonControl()), 0, 1),
          2);
    }
    // Both ways only pause. The recording still exists, and the saver decides whether it is kept,
    // dropped or resumed.
    EXPECT_EQ(Script()->GetState(), kScriptRecordingPaused);
    EXPECT_NE(Saver(), nullptr);
    return Saver();
  }
  // Delivers typed text as a finished prompt would. Prompt and text are locals, so the pointers in
  // the message are good only during this call and the saver has to take its own copy.
  void Answer(CKV3ScriptSaver& saver, int64_t label, const std::u16string& text) {
    AnsweringPrompt prompt(label);
    gCString value(text.c_str());
    (void)saver.HandleMessage(saver_ids::kMsgPromptAnswer, reinterpret_cast<uint64_t>(&prompt),
                              reinterpret_cast<uint64_t>(&value), 1);
  }
  CWidget* Child(CKV3ScriptSaver& saver, uint32_t id) {
    return saver.GetContentWidget()->FindChildById(id);
  }
  // Calls the saver's handler directly, without a press on the widget.
  int64_t ClickSaver(CKV3ScriptSaver& saver, uint32_t id) {
    return saver.OnControlChanged(saver.FindControl(id), 0);
  }
  // A picture written by our PNG writer.
  std::string WritePicture(const std::string& name, int32_t width, int32_t height) {
    CImage picture(width, height);
    auto* pixels = reinterpret_cast<uint32_t*>(picture.GetPixels());
    // Fills every row including its padding with opaque, varied pixels. The shift binds tighter
    // than the OR, so the top 24 bits of the product become the colour: i = 0 gives 0xFF000000 and
    // i = 1 gives 0xFF9E3779.
    for (int64_t i = 0; i < picture.GetStride() / 4 * height; ++i)
      pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u) >> 8;
    gCMemFile png;
    EXPECT_EQ(SaveImageAs(&png, &picture, gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
    const std::string path = folder_.Path() + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << std::string(
        reinterpret_cast<const char*>(png.GetData()), static_cast<size_t>(png.GetSize()));
    return path;
  }
  // Has to come before the click that opens the dialog, since the answer is taken from a queue. An
  // empty path queues a cancelled dialog.
  void Choose(const std::string& path) {
    plat::FileDialogAnswer answer;
    answer.chosen = !path.empty();
    answer.path = path;
    answer.filterIndex = 1;
    dialogs_.QueueAnswer(answer);
  }
  static std::u16string FileText(const std::string& path) {
    return kvrec::Utf16(kvrec::ReadWhole(path));
  }

  CKV3FileLocationManager locations_;
  CKV3DropManager drops_;
  plat::HeadlessDialogs dialogs_;
};

TEST_F(ScriptSaverTest, TheFieldsAreAskedForAndShown) {
  CKV3ScriptSaver* saver = StopIntoSaver();
  ASSERT_NE(saver, nullptr);
  EXPECT_EQ(SaverText(Child(*saver, saver_ids::kName)), SaverString(saver_ids::kNameHint));
  EXPECT_EQ(SaverText(Child(*saver, saver_ids::kAuthor)), SaverString(saver_ids::kAuthorHint));

  // Each row is one round: click, check the prompt asked for, answer it, check the text shown. The
  // comment is clicked through its group but labelled with its own id, and only its prompt has a
  // limit, 250. For the author, typing "Ana" shows the byline's first part followed by "Ana".
  const struct {
    const char* name;
    uint32_t click;
    uint32_t command;
    uint32_t label;
    std::u16string start;
    int32_t limit;
    std::u16string typed;
    uint32_t shownIn;
    std::u16string shown;
  } rows[] = {
      {"name", saver_ids::kName, saver_ids::kCmdStringPrompt, saver_ids::kName,
       SaverString(saver_ids::kUntitled), -1, u"Morning Sea", saver_ids::kName, u"Morning Sea"},
      {"author", saver_ids::kAuthor, saver_ids::kCmdStringPrompt, saver_ids::kAuthor,
       SaverString(saver_ids::kByline, 1), -1, u"Ana", saver_ids::kAuthor,
       SaverString(saver_ids::kByline, 0) + u"Ana"},
      {"comment", saver_ids::kCommentGroup, saver_ids::kCmdManyLinePrompt, saver_ids::kComment,
       SaverString(saver_ids::kCommentStart), 250, u"Waves first, then the sky.",
       saver_ids::kComment, u"Waves first, then the sky."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Emptied so that the count of one below covers this row's click alone.
    paneHost_.prompts.clear();
    EXPECT_EQ(ClickSaver(*saver, row.click), 0);
    ASSERT_EQ(paneHost_.prompts.size(), 1u);
    EXPECT_EQ(paneHost_.prompts[0].command, row.command);
    EXPECT_EQ(paneHost_.prompts[0].label, row.label);
    EXPECT_EQ(paneHost_.prompts[0].start, row.start);
    EXPECT_EQ(paneHost_.prompts[0].limit, row.limit);
    Answer(*saver, row.label, row.typed);
    EXPECT_EQ(SaverText(Child(*saver, row.shownIn)), row.shown);
  }
  EXPECT_EQ(saver->GetScriptName(), gCString(u"Morning Sea"));
  // Hint and comment take turns: a stored comment hides the hint, and the empty answer at the end
  // of the test swaps them back.
  EXPECT_EQ(Child(*saver, saver_ids::kCommentHint)->IsVisible(), 0u);
  EXPECT_EQ(Child(*saver, saver_ids::kComment)->IsVisible(), 1u);

  // The next prompt starts from what is stored; an empty answer brings the hint back and the
  // prompt after it starts from "Untitled" again.
  paneHost_.prompts.clear();
  (void)ClickSaver(*saver, saver_ids::kName);
  ASSERT_EQ(paneHost_.prompts.size(), 1u);
  EXPECT_EQ(paneHost_.prompts[0].start, u"Morning Sea");
  Answer(*saver, saver_ids::kName, u"");
  EXPECT_TRUE(saver->GetScriptName().IsEmpty());
  EXPECT_EQ(SaverText(Child(*saver, saver_ids::kName)), SaverString(saver_ids::kNameHint));
  paneHost_.prompts.clear();
  (void)ClickSaver(*saver, saver_ids::kName);
  EXPECT_EQ(paneHost_.prompts[0].start, SaverString(saver_ids::kUntitled));
  // An empty comment shows the hint again.
  Answer(*saver, saver_ids::kComment, u"");
  EXPECT_EQ(Child(*saver, saver_ids::kCommentHint)->IsVisible(), 1u);
  EXPECT_EQ(Child(*saver, saver_ids::kComment)->IsVisible(), 0u);
}

// The first reply has no label record and the second names a label that is none of the saver's
// fields. Both must leave the stored texts and the shown hint as they were.
TEST_F(ScriptSaverTest, RepliesForOtherLabelsOrWithoutOneChangeNothing) {
  CKV3ScriptSaver* saver = StopIntoSaver();
  ASSERT_NE(saver, nullptr);
  Answer(*saver, 0, u"no record");
  Answer(*saver, 129999, u"unknown label");
  EXPECT_TRUE(saver->GetScriptName().IsEmpty());
  EXPECT_TRUE(saver->GetAuthorName().IsEmpty());
  EXPECT_TRUE(saver->GetComment().IsEmpty());
  EXPECT_EQ(SaverText(Child(*saver, saver_ids::kName)), SaverString(saver_ids::kNameHint));
}

TEST_F(ScriptSaverTest, ATallCommentIsCutToFiveHundredPixels) {
  CKV3ScriptSaver* saver = StopIntoSaver();
  ASSERT_NE(saver, nullptr);
  const int32_t before = saver->GetRootWidget()->GetHeight();
  Answer(*saver, saver_ids::kComment, u"One line");
  CWidget* text = Child(*saver, saver_ids::kComment);
  const int32_t oneLine = text->GetHeight();
  EXPECT_GT(oneLine, 0);
  // The root has to grow with the text. With a height of 400 before and a line of 20, it would
  // have to be above 390.
  EXPECT_GT(saver->GetRootWidget()->GetHeight(), before - 30 + oneLine);
  std::u16string tall;
  // Going by the limit of 500 in the test's name, sixty lines pass it as soon as a line is taller
  // than about 8.3 pixels.
  for (int i = 0; i < 60; ++i) tall += u"line\n";
  Answer(*saver, saver_ids::kComment, tall);
  EXPECT_EQ(text->GetHeight(), saver_ids::kCommentMaxHeight);
  // The group ends 7 pixels below the cut text: with the text at y = 20 and a limit of 500 it
  // would be 527 high.
  EXPECT_EQ(Child(*saver, saver_ids::kCommentGroup)->GetHeight(),
            text->GetPosition().y + saver_ids::kCommentMaxHeight + 7);
}

TEST_F(ScriptSaverTest, OkSavesTheAuthorDataAndThePreview) {
  CKV3ScriptSaver* saver = StopIntoSaver();
  ASSERT_NE(saver, nullptr);
  Answer(*saver, saver_ids::kName, u"Morning Sea");
  Answer(*saver, saver_ids::kAuthor, u"Ana");
  Answer(*saver, saver_ids::kComment, u"Waves first.");
  // The picture is written and queued first, because the click on the preview opens the dialog and
  // takes the answer straight away.
  Choose(WritePicture("sea.png", 64, 48));
  EXPECT_EQ(ClickSaver(*saver, saver_ids::kPreview), 0);
  EXPECT_TRUE(saver->HasPreview());
  EXPECT_EQ(Child(*saver, saver_ids::kPreviewHint)->IsVisible(), 0u);
  const std::string recording(Script()->GetRecordingPath().ToUtf8().CStr());
  const std::string target = folder_.Path() + "/sea.kvs";
  scriptHost_.answers.push_back({kStatusOk, target});
  // 0 means that the saver was let go; a save that fails returns kStatusHandled instead and keeps
  // it.
  EXPECT_EQ(saver->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(Saver(), nullptr);
  EXPECT_EQ(Script()->GetState(), kScriptIdle);
  ASSERT_TRUE(std::filesystem::exists(target));
  const std::u16string text = FileText(target);
  EXPECT_NE(text.find(u"Author Name: \"Ana\""), std::u16string::npos);
  EXPECT_NE(text.find(u"Script Name: \"Morning Sea\""), std::u16string::npos);
  EXPECT_NE(text.find(u"Comment: \"Waves first.\""), std::u16string::npos);
  // Only the opening of the preview block is looked for; the picture data itself is not compared.
  EXPECT_NE(text.find(u"Preview Image: {"), std::u16string::npos);
  // The proposed name is the script's.
  ASSERT_FALSE(scriptHost_.proposals.empty());
  EXPECT_NE(scriptHost_.proposals.back().find(u"Morning Sea"), std::u16string::npos);
}

TEST_F(ScriptSaverTest, CancelThrowsTheRecordingAway) {
  CKV3ScriptSaver* saver = StopIntoSaver();
  ASSERT_NE(saver, nullptr);
  // Read while the recording still exists, because after the cancel the path is needed to show
  // that the file is gone.
  const std::string recording(Script()->GetRecordingPath().ToUtf8().CStr());
  ASSERT_TRUE(std::filesystem::exists(recording));
  // Drops the posts made while starting and pausing, so that front() below is the first one the
  // cancel caused.
  router_.heard.clear();
  EXPECT_EQ(saver->Dismiss(kControlPaneCancelId), 0u);
  EXPECT_EQ(Saver(), nullptr);
  EXPECT_EQ(Script()->GetState(), kScriptIdle);
  EXPECT_FALSE(std::filesystem::exists(recording));
  // The strip heard the end at once.
  ASSERT_FALSE(router_.heard.empty());
  EXPECT_EQ(router_.heard.front(), (std::pair<uint32_t, uint64_t>{strip_ids::kMsgScriptState, 0}));
  EXPECT_EQ(Strip()->open, 1u);  // the stop button's saver leaves the strip open
}

TEST_F(ScriptSaverTest, ASaveThatDidNotHappenKeepsTheSaverAndTheRecording) {
  const struct {
    const char* name;
    bool dialogAnswers;
    std::string target;
  } rows[] = {
      {"the destination dialog cancelled", false, ""},
      {"a folder that does not exist", true, "/missing/folder/sea.kvs"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The first row must leave its saver open, so the second row goes on with that same pane and
    // recording; only the first turn makes them.
    CKV3ScriptSaver* saver = Saver() != nullptr ? Saver() : StopIntoSaver();
    ASSERT_NE(saver, nullptr);
    Answer(*saver, saver_ids::kName, u"Kept");
    const std::string recording(Script()->GetRecordingPath().ToUtf8().CStr());
    // The first row queues nothing, which the save takes as a cancelled dialog. The second names a
    // path inside directories that were never made, so the file cannot be created.
    if (row.dialogAnswers) scriptHost_.answers.push_back({kStatusOk, folder_.Path() + row.target});
    EXPECT_EQ(saver->Dismiss(kControlPaneOkId), kStatusHandled);
    // The same pane, still open and still holding the typed name, so the user can try again
    // without entering anything twice.
    EXPECT_EQ(Saver(), saver);
    EXPECT_EQ(saver->open, 1u);
    EXPECT_EQ(Script()->GetState(), kScriptRecordingPaused);
    EXPECT_TRUE(std::filesystem::exists(recording));
    EXPECT_EQ(saver->GetScriptName(), gCString(u"Kept"));
  }
  // And the next try saves it.
  const std::string target = folder_.Path() + "/kept.kvs";
  scriptHost_.answers.push_back({kStatusOk, target});
  EXPECT_EQ(Saver()->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(Script()->GetState(), kScriptIdle);
  EXPECT_NE(FileText(target).find(u"Script Name: \"Kept\""), std::u16string::npos);
}

TEST_F(ScriptSaverTest, APictureThatCannotBeReadLeavesThePreviewAlone) {
  CKV3ScriptSaver* saver = StopIntoSaver();
  ASSERT_NE(saver, nullptr);
  const std::string junk = folder_.Path() + "/junk.png";
  // The name ends in .png but the content is no picture, so the refusal has to come from reading
  // the file and not from its extension.
  std::ofstream(junk, std::ios::binary) << "not a picture";
  Choose(junk);
  EXPECT_EQ(ClickSaver(*saver, saver_ids::kPreview), 0);
  EXPECT_FALSE(saver->HasPreview());
  EXPECT_EQ(Child(*saver, saver_ids::kPreviewHint)->IsVisible(), 1u);
  Choose("");  // cancelled
  EXPECT_EQ(ClickSaver(*saver, saver_ids::kPreview), 0);
  EXPECT_FALSE(saver->HasPreview());
  EXPECT_EQ(saver->open, 1u);
}

TEST_F(ScriptSaverTest, AFileDroppedOnThePreviewBecomesIt) {
  CKV3ScriptSaver* saver = StopIntoSaver();
  ASSERT_NE(saver, nullptr);
  const std::string picture = WritePicture("drop.png", 30, 20);
  gCArray<gCFRef*> paths;
  gCString path;
  ASSERT_EQ(path.AssignUtf8(picture.c_str()), kStatusOk);
  // The array holds a plain pointer, so this owner has to live until the last drop has been
  // handled.
  auto ref = std::make_unique<gCFRef>(path);
  ASSERT_EQ(paths.Add(ref.get()), kStatusOk);
  // All rows use one saver, so the row that sets the preview must be last: the two before it
  // expect that there is none. A drop elsewhere on the saver counts as handled, though it changes
  // nothing.
  const struct {
    const char* name;
    CWidget* target;
    uint32_t handled;
    bool preview;
  } rows[] = {
      {"on the name: taken, nothing changes", Child(*saver, saver_ids::kName), 1, false},
      {"outside the saver: not taken", view_, 0, false},
      {"on the preview", Child(*saver, saver_ids::kPreview), 1, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new event for each row, so a handled mark left by one drop cannot be read as the result of
    // the next.
    CKV3DropManagerEvent event;
    event.paths = &paths;
    event.target = row.target;
    (void)saver->HandleMessage(kMsgFilesDropped, 0, reinterpret_cast<uint64_t>(&event), 1);
    EXPECT_EQ(event.handled, row.handled);
    EXPECT_EQ(saver->HasPreview(), row.preview);
  }
}

TEST_F(ScriptSaverTest, TheQuestionResumesOrEndsTheRecording) {
  const struct {
    const char* name;
    int64_t answer;
    uint32_t state;
    bool stripOpen;
    bool notesClosed;
  } rows[] = {
      {"yes resumes and keeps the strip", 1, kScriptRecordingOn, true, false},
      {"no ends it and closes the notes", 0, kScriptIdle, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Uses the strip's close button, since the strip's fate depends on the answer here. The second
    // row finds the strip of the first still live, and the CloseScript at the end of each turn
    // lets it start a new recording.
    CKV3ScriptSaver* saver = StopIntoSaver(kPaneCloseButtonId);
    ASSERT_NE(saver, nullptr);
    router_.heard.clear();
    AnsweringPrompt question(0);
    // The answer carries no label; the saver knows its own question by the sender's pane id.
    question.paneId = saver_ids::kQuestion;
    (void)saver->HandleMessage(kMsgPaneAnswer, reinterpret_cast<uint64_t>(&question),
                               static_cast<uint64_t>(row.answer), 1);
    EXPECT_EQ(Saver(), nullptr);
    EXPECT_EQ(Script()->GetState(), row.state);
    EXPECT_EQ(Strip() != nullptr, row.stripOpen);
    // One matching message anywhere in the list is enough. It must carry -1 as its second
    // parameter, which is all bits set in the unsigned value.
    bool closed = false;
    for (const auto& heard : router_.heard)
      closed |= heard.first == strip_ids::kMsgCloseNotes && heard.second == uint64_t(-1);
    EXPECT_EQ(closed, row.notesClosed);
    (void)Script()->CloseScript();
  }
}

TEST_F(ScriptSaverTest, AnAnswerOfAnotherQuestionIsNotTheSavers) {
  CKV3ScriptSaver* saver = StopIntoSaver();
  ASSERT_NE(saver, nullptr);
  AnsweringPrompt question(0);
  // An id other than the saver's question. The answer sent is 1, which would resume the recording
  // if it were accepted, so the paused state below shows that it was ignored.
  question.paneId = 124800;
  (void)saver->HandleMessage(kMsgPaneAnswer, reinterpret_cast<uint64_t>(&question), 1, 1);
  EXPECT_EQ(Saver(), saver);
  EXPECT_EQ(Script()->GetState(), kScriptRecordingPaused);
}

}  // namespace
}  // namespace scriptrec

namespace scriptrec {
namespace {

TEST_F(ScriptSaverTest, TheSaverListensForDropsOnlyWhileItLives) {
  CKV3ScriptSaver* saver = StopIntoSaver();
  ASSERT_NE(saver, nullptr);
  // The strip is live too, yet the saver is the only listener.
  ASSERT_EQ(drops_.Listeners().Count(), 1);
  EXPECT_EQ(drops_.Listeners()[0], static_cast<gCCmdTarget*>(saver));
  // Deleted without closing, as the interface's shut-down may: the listener goes too.
  paneHost_.Clear();
  // The saver pointer is dangling after Clear, so only the manager's list is looked at.
  EXPECT_EQ(drops_.Listeners().Count(), 0);
}

TEST_F(ScriptSaverTest, APressOnALabelOrTheCommentAsksForIt) {
  CKV3ScriptSaver* saver = StopIntoSaver();
  ASSERT_NE(saver, nullptr);
  const struct {
    uint32_t pressed;
    uint32_t label;
  } rows[] = {{saver_ids::kName, saver_ids::kName},
              {saver_ids::kAuthor, saver_ids::kAuthor},
              {saver_ids::kCommentGroup, saver_ids::kComment}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pressed);
    paneHost_.prompts.clear();
    // Presses the child widget itself, where ClickSaver calls the handler directly, so this also
    // covers the way from a press to the prompt.
    PressWidget(*saver, Child(*saver, row.pressed));
    ASSERT_EQ(paneHost_.prompts.size(), 1u);
    EXPECT_EQ(paneHost_.prompts[0].label, row.label);
  }
}

}  // namespace
}  // namespace scriptrec
