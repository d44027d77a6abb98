// The note editor of a recording over the packed trees, a real script manager and a canvas.
#include <gtest/gtest.h>

#include "ScriptNoteWorld.h"
#include "framework/image/gCImageList.h"
#include "framework/textwidgets/CMLTxEdWidget.h"
#include "framework/widgets/CImWidget.h"
#include "script/recording/ScriptRealText.h"
#include "ui/panes/script/NoteBoxGeometry.h"

namespace scriptnotes {
namespace {

// Opens the note editor over a canvas, changes it by real drags, direct snaps and key handlers,
// and checks its geometry and the script line it writes. Geometry is read from the widgets, with
// user data 0 holding the tail's or button row's side and user data 1 the tail's picture. Key
// handlers are called after text changes so that the editor lays itself out again. For the
// recording tests the manager is paused before the editor opens, and closing it brings back the
// state the editor was opened with.
class NoteEditorTests : public NoteWorld {
 protected:
  // The editor's text, replaced.
  void SetText(CKV3BubbleAnnotationEditor* editor, const char16_t* text) {
    ASSERT_EQ(editor->GetTextEdit()->SetText(text, 0), kStatusOk);
  }
  int32_t Width(CKV3BubbleAnnotationEditor* editor) { return editor->GetRootWidget()->GetWidth(); }
  // A held press on a width handle moving the pointer by `dx` a step, `steps` times.
  void DragWidth(CKV3BubbleAnnotationEditor* editor, uint32_t handleId, int32_t dx, int steps) {
    // The points are measured from the start and not from each other, so the whole move is dx *
    // steps: -40 in 4 steps ends 160 pixels to the left.
    const IPoint start = MiddleOf(editor->GetBubbleFrame()->FindChildById(handleId));
    PointAt(start.x, start.y);
    std::vector<IPoint> path;
    for (int i = 1; i <= steps; ++i) path.push_back({start.x + dx * i, start.y});
    DragAlong(path);
    EXPECT_EQ(editor->TrackWidthDrag(handleId), 2u);
    EndDrag();
  }
};

TEST_F(NoteEditorTests, BuildsWithBothWaitFlags) {
  for (const uint32_t waiting : {0u, 1u}) {
    CKV3BubbleAnnotationEditor* editor = OpenEditor(waiting, 1);
    ASSERT_NE(editor->GetTextEdit(), nullptr);
    EXPECT_EQ(editor->GetParams().waitNote, waiting);
    for (const uint32_t id : {note_ids::kOk, note_ids::kCancel, note_ids::kLeftHandle,
                              note_ids::kRightHandle, note_ids::kTailHandle})
      EXPECT_NE(Control(editor->Controls(), id), nullptr) << id;
    // The wait label exists only for a waiting note; the other controls are there in both forms.
    EXPECT_EQ(Control(editor->Controls(), note_ids::kWaitLabel) != nullptr, waiting != 0);
    EXPECT_EQ(editor->GetButtonRow()->GetUserData(0), uint64_t{notebox::kBottomLeft});
    CWidget* tail = editor->GetTailHandle();
    EXPECT_EQ(tail->GetUserData(0), uint64_t{notebox::kBottom});
    // The start text, all of it selected, one line high.
    EXPECT_EQ(std::u16string(editor->GetTextEdit()->GetTextString().Text()),
              u"Type your note here.");
    const int32_t line = editor->GetTextEdit()->GetRowHeight();
    // A waiting note is 132 - 110 = 22 pixels taller than a plain one with the same text.
    EXPECT_EQ(editor->GetRootWidget()->GetHeight(), line + (waiting != 0 ? 132 : 110));
    EXPECT_EQ(tail->GetPosition().y, editor->GetRootWidget()->GetHeight() - 40);
    // The tail's picture is the bottom edge's of the right half, below the handle's centre.
    auto* picture = dynamic_cast<CImWidget*>(editor->GetTailImage());
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->GetImageList(), nullptr);
    EXPECT_EQ(picture->GetImageList()->Count(), 8);
    EXPECT_EQ(tail->GetUserData(1), 7u);
    EXPECT_EQ(picture->GetWidth(), 25);
    // Closed with result 0, a cancel, before the next pass opens its own editor.
    ASSERT_EQ(editor->Close(0, 1, 0), kStatusOk);
  }
}

TEST_F(NoteEditorTests, WidthHandlesWidenByTwiceTheMoveWithinTheLimits) {
  CKV3BubbleAnnotationEditor* editor = OpenEditor(0, 1);
  const int32_t before = Width(editor);
  DragWidth(editor, note_ids::kLeftHandle, -10, 1);
  // The note grows on both sides at once, so 10 pixels outwards on one handle add 20 to the width.
  EXPECT_EQ(Width(editor), before + 20);
  // The text is always 120 pixels narrower than the note, which makes 580 at the full width of
  // 700.
  EXPECT_EQ(editor->GetTextEdit()->GetWidth(), before + 20 - 120);
  // 160 pixels inwards ask for 320 less, and the width stops at the lower limit of 210.
  DragWidth(editor, note_ids::kRightHandle, -40, 4);
  EXPECT_EQ(Width(editor), 210);
  // 300 pixels outwards ask for 210 + 600 = 810, which is cut to the upper limit of 700.
  DragWidth(editor, note_ids::kRightHandle, 60, 5);
  EXPECT_EQ(Width(editor), 700);
  EXPECT_EQ(editor->GetTextEdit()->GetWidth(), 580);
}

TEST_F(NoteEditorTests, TailDraggedIntoACornerOrTheBubbleStaysPut) {
  CKV3BubbleAnnotationEditor* editor = OpenEditor(0, 1);
  CWidget* tail = editor->GetTailHandle();
  const IPoint was = tail->GetPosition();
  // First a corner, then the middle of the bubble. Both return 2 and leave the tail alone, since
  // neither point belongs to one edge.
  EXPECT_EQ(editor->SnapTailHandle({5, 5}), 2u);
  EXPECT_EQ(editor->SnapTailHandle({150, editor->GetBubbleFrame()->GetHeight() / 2}), 2u);
  EXPECT_EQ(tail->GetPosition(), was);
  // A real drag onto the top edge takes the tail there, and its picture with it.
  const IPoint from = MiddleOf(tail);
  PointAt(from.x, from.y);
  IPoint top{100, 20};
  // The target is given in the bubble frame's coordinates, but the pointer moves in the root's.
  editor->GetBubbleFrame()->LocalToRoot(top);
  DragAlong({{from.x - 20, from.y - 20}, top});
  CKV2Control* control = Control(editor->Controls(), note_ids::kTailHandle);
  IPoint grab{tail->GetWidth() / 2, tail->GetHeight() / 2};
  EXPECT_EQ(editor->TrackTailDrag(control, grab), 2u);
  EndDrag();
  EXPECT_EQ(tail->GetUserData(0), uint64_t{notebox::kTop});
  // The pointer stopped at y 20, yet the handle stands at 10: the edge fixes one coordinate, and
  // the pointer chooses only the place along it.
  EXPECT_EQ(tail->GetPosition().y, 10);
  EXPECT_EQ(tail->GetUserData(1), 2u);
}

TEST_F(NoteEditorTests, ALowNoteKeepsItsTailOnTopOrBottom) {
  CKV3BubbleAnnotationEditor* editor = OpenEditor(0, 1);
  ASSERT_LT(editor->GetRootWidget()->GetHeight(), 130);
  // The point lies on the left edge. Under a height of 130 the sides are refused; the same point
  // is accepted further down once the note has grown.
  EXPECT_EQ(editor->SnapTailHandle({10, 60}), 2u);
  // Grown to three lines, a side tail is taken; shrunk again it goes to the bottom.
  for (int i = 0; i < 3; ++i) {
    CWidget* handledBy = nullptr;
    (void)CKV3BubbleAnnotationEditor::OnTextKey(editor, editor->GetTextEdit(), handledBy, 13);
  }
  ASSERT_GE(editor->GetRootWidget()->GetHeight(), 130);
  ASSERT_EQ(editor->SnapTailHandle({10, 60}), kStatusOk);
  EXPECT_EQ(editor->GetTailHandle()->GetUserData(0), uint64_t{notebox::kLeft});
  SetText(editor, u"one line");
  CWidget* handledBy = nullptr;
  (void)CKV3BubbleAnnotationEditor::OnTextKey(editor, editor->GetTextEdit(), handledBy, 'x');
  const int32_t height = editor->GetRootWidget()->GetHeight();
  ASSERT_LT(height, 130);
  EXPECT_EQ(editor->GetTailHandle()->GetUserData(0), uint64_t{notebox::kBottom});
  EXPECT_EQ(editor->GetTailHandle()->GetPosition().y, height - 40);
}

TEST_F(NoteEditorTests, TheTextGrowsLineByLineUpTo500) {
  CKV3BubbleAnnotationEditor* editor = OpenEditor(0, 1);
  CMLTxEdWidget* edit = editor->GetTextEdit();
  const int32_t line = edit->GetRowHeight();
  ASSERT_GT(line, 0);
  int32_t last = edit->GetHeight();
  for (int i = 0; i < 60; ++i) {
    CWidget* handledBy = nullptr;
    (void)CKV3BubbleAnnotationEditor::OnTextKey(editor, edit, handledBy, 13);
    const int32_t now = edit->GetHeight();
    // The height follows the row count until 500. With rows of 16 pixels, 31 rows give 496, and
    // the 32nd would give 512 and is cut to 500.
    EXPECT_EQ(now, std::min(edit->GetRowCount() * line, 500)) << i;
    EXPECT_GE(now, last);
    last = now;
  }
  EXPECT_EQ(last, 500);
  // 500 and the room around the text, but no taller than the main window the note stands in.
  EXPECT_EQ(editor->GetRootWidget()->GetHeight(), std::min(610, root_->GetHeight()));
}

TEST_F(NoteEditorTests, OkWritesTheNoteLineAndResumes) {
  StartRecording();
  ASSERT_EQ(script_->SetPaused(true), kStatusOk);  // as the record strip does
  // Read before closing, because OK on a plain note uses this id and moves the counter on.
  const uint32_t firstId = script_->noteCounter;
  CKV3BubbleAnnotationEditor* editor = OpenEditor(0, 1);
  SetText(editor, u"Look \"here\"");
  const IPoint tail = editor->GetTailHandle()->GetPosition();
  const int32_t width = editor->GetBubbleFrame()->GetWidth();
  ASSERT_EQ(editor->Close(0, 1, note_ids::kOk), kStatusOk);
  EXPECT_EQ(script_->GetState(), 1u);
  EXPECT_EQ(script_->noteCounter, firstId + 1);
  // Shown at once, marked as shown while recording.
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0]->GetData().id, firstId);
  EXPECT_EQ(notes_[0]->GetData().shownWhileRecording, 1u);
  const std::vector<std::u16string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  // The tail's centre in the window, then in canvas units (the view starts 20 pixels in).
  const IPoint centre{tail.x + 15, tail.y + 15};
  // The share of the way along the edge, leaving out 50 pixels at each end. In a note 300 wide, a
  // tail centred at 150 gives (150 - 50) / 200 = 0.5.
  const float position = (static_cast<float>(centre.x) - 50.0f) / static_cast<float>(width - 100);
  IPoint window = centre;
  // The canvas takes window coordinates here, so the centre leaves the bubble frame's coordinates
  // first.
  editor->GetBubbleFrame()->LocalToWindow(window);
  const FPoint canvasPoint = WindowPointToCanvas(window);
  // Quotes in the text are escaped with a backslash. The numbers that follow include the text's
  // width, the text area's height, the tail's canvas point and its place along the edge, with the
  // note's id last.
  const std::u16string expected =
      std::u16string(u"\tNoteBox(\"Look \\\"here\\\"\", ") + gCString::FromInt(width - 120).Text() +
      u", " +
      gCString::FromInt(editor->GetRootWidget()->FindChildById(note_ids::kTextArea)->GetHeight())
          .Text() +
      u", " + FormatScriptReal(canvasPoint.x).Text() + u", " +
      FormatScriptReal(canvasPoint.y).Text() + u", 2, " + FormatScriptReal(position).Text() +
      u", " + gCString::FromInt(static_cast<int32_t>(firstId)).Text() + u")";
  EXPECT_EQ(lines[0], expected);
  // A second plain note gets the next id.
  ASSERT_EQ(script_->SetPaused(true), kStatusOk);
  editor = OpenEditor(0, 1);
  SetText(editor, u"again");
  ASSERT_EQ(editor->Close(0, 1, note_ids::kOk), kStatusOk);
  const std::vector<std::u16string> more = Lines();
  ASSERT_EQ(more.size(), 2u);
  // The closing bracket is part of the search, so the id must be the last argument and not just
  // any number in the line.
  EXPECT_NE(more[1].find(
                u", " +
                std::u16string(gCString::FromInt(static_cast<int32_t>(firstId + 1)).Text()) + u")"),
            std::u16string::npos);
}

TEST_F(NoteEditorTests, AWaitingNoteIsWrittenWithMinusOneAndNotShown) {
  StartRecording();
  ASSERT_EQ(script_->SetPaused(true), kStatusOk);
  const uint32_t counter = script_->noteCounter;
  CKV3BubbleAnnotationEditor* editor = OpenEditor(1, 1);
  SetText(editor, u"Wait for me");
  // Enter at the pane's root is OK.
  CWidget* handledBy = nullptr;
  ASSERT_EQ(CKV3BubbleAnnotationEditor::OnRootKey(editor, editor->GetRootWidget(), handledBy, 13),
            kStatusOk);
  EXPECT_TRUE(notes_.empty());
  // A waiting note gets -1 in place of an id, so the counter must not move.
  EXPECT_EQ(script_->noteCounter, counter);
  const std::vector<std::u16string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  // rfind from position 0 can match only at the start, so this checks how the line begins.
  EXPECT_EQ(lines[0].rfind(u"\tNoteBox(\"Wait for me\", ", 0), 0u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 5), u", -1)");
}

TEST_F(NoteEditorTests, EscapeCancelAndAnEmptyTextWriteNothing) {
  struct Case {
    const char16_t* text;
    uint32_t key;     // 0: the button instead
    uint64_t result;  // the button's
    uint32_t stateBefore;
    uint32_t stateAfter;
  };
  // Escape and the cancel button drop typed text, and OK with an empty text writes nothing either,
  // but all three resume the recording. The last case does write its line, and shows that OK
  // leaves a paused recording paused.
  const Case cases[] = {
      {u"typed", 27, 0, 1, 1},
      {u"typed", 0, 0, 1, 1},
      {u"", 0, note_ids::kOk, 1, 1},
      // A recording paused before the editor opened stays paused.
      {u"typed", 0, note_ids::kOk, 2, 2},
  };
  for (const Case& c : cases) {
    script_ = std::make_unique<CScriptManager>();
    StartRecording();
    // The manager is paused in every case; stateBefore is what the editor is told, and so what it
    // returns to.
    ASSERT_EQ(script_->SetPaused(true), kStatusOk);
    CKV3BubbleAnnotationEditor* editor = OpenEditor(0, c.stateBefore);
    SetText(editor, c.text);
    if (c.key != 0) {
      CWidget* handledBy = nullptr;
      (void)CKV3BubbleAnnotationEditor::OnTextKey(editor, editor->GetTextEdit(), handledBy, c.key);
    } else {
      ASSERT_EQ(editor->Close(0, 1, c.result), kStatusOk);
    }
    EXPECT_EQ(script_->GetState(), c.stateAfter);
    if (c.stateAfter == 2) {
      ASSERT_EQ(script_->SetPaused(false), kStatusOk);  // only a running recording is read
      EXPECT_EQ(Lines().size(), 1u);
    } else {
      EXPECT_TRUE(Lines().empty());
    }
    // The case accepted with OK can leave a shown note behind, so the list is emptied before the
    // next one.
    notes_.clear();
  }
}

}  // namespace
}  // namespace scriptnotes
