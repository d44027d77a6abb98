// Note boxes as playback and the editor show them: waiting, dismissing, their tail and place.
#include <gtest/gtest.h>

#include <cmath>

#include "ScriptNoteWorld.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/panes/script/NoteBoxGeometry.h"

namespace scriptnotes {
namespace {

class NotePaneTests : public NoteWorld {
 protected:
  CKV3BubbleAnnotationPane* Show(uint32_t id, uint32_t side = 2, float position = 0.75f,
                                 FPoint tail = {200.0f, 150.0f}) {
    CKV3BubbleAnnotationData data(id, gCString(u"A note to read"));
    data.waitFlag = id == 0xFFFFFFFFu ? 1u : 0u;
    data.width = 200.0f;
    data.height = 20.0f;
    data.tailX = tail.x;
    data.tailY = tail.y;
    data.tailSide = side;
    data.tailPosition = position;
    EXPECT_EQ(ShowNote(data), kStatusOk);
    return notes_.empty() ? nullptr : notes_.back().get();
  }
  void ClickNote(CKV3BubbleAnnotationPane* pane) {
    CWidget* container = pane->GetRootWidget()->FindChildById(note_ids::kContainer);
    PressWidget(*pane, container);
  }
  // A point of a widget of the pane in the main window's root, through the pane's transform.
  IPoint InRoot(CKV3Pane& pane, CWidget* widget, IPoint p) {
    for (CWidget* w = widget; w != nullptr && w != pane.GetRootWidget(); w = w->GetParent())
      w->LocalToParent(p);
    CXFormWidget* t = pane.GetTransformWidget();
    const FPoint q = t->LocalToContainer({static_cast<float>(p.x), static_cast<float>(p.y)});
    IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
    t->LocalToParent(at);
    return at;
  }
  // A playing script, as the player leaves it.
  void Playing() { script_->SetScriptState(kScriptPlaying); }
};

TEST_F(NotePaneTests, AWaitingNoteHoldsPlaybackUntilClickedOrClosedByKey) {
  for (const uint32_t key : {0u, 13u, 27u}) {
    Playing();
    CKV3BubbleAnnotationPane* pane = Show(0xFFFFFFFFu);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->modal, 1u);
    EXPECT_EQ(script_->GetScriptState(), uint32_t{kScriptWaitNote});
    EXPECT_EQ(script_->GetSavedScriptState(), uint32_t{kScriptPlaying});
    // A plain key does nothing.
    CWidget* handledBy = nullptr;
    EXPECT_EQ(CKV3BubbleAnnotationPane::OnRootKey(pane, pane->GetRootWidget(), handledBy, 'a'),
              kStatusOk);
    EXPECT_EQ(pane->open, 1u);
    if (key == 0) {
      ClickNote(pane);
    } else {
      ASSERT_EQ(CKV3BubbleAnnotationPane::OnRootKey(pane, pane->GetRootWidget(), handledBy, key),
                kStatusOk);
    }
    EXPECT_EQ(pane->open, 0u) << key;
    EXPECT_EQ(script_->GetScriptState(), uint32_t{kScriptPlaying}) << key;
    EXPECT_EQ(script_->GetSavedScriptState(), 0u);
    notes_.clear();
  }
}

TEST_F(NotePaneTests, APlainNoteLetsPlaybackGoOnAndIsDismissedByItsIdOrAll) {
  Playing();
  CKV3BubbleAnnotationPane* three = Show(3);
  CKV3BubbleAnnotationPane* four = Show(4);
  EXPECT_EQ(script_->GetScriptState(), uint32_t{kScriptPlaying});
  EXPECT_EQ(three->modal, 0u);
  // Enter and Escape belong to waiting notes only.
  CWidget* handledBy = nullptr;
  (void)CKV3BubbleAnnotationPane::OnRootKey(three, three->GetRootWidget(), handledBy, 13);
  EXPECT_EQ(three->open, 1u);
  EXPECT_EQ(three->HandleMessage(note_ids::kMsgDismissNotes, 5, 0, 1), 0);
  EXPECT_EQ(three->open, 1u);
  (void)three->HandleMessage(note_ids::kMsgDismissNotes, 3, 0, 1);
  (void)four->HandleMessage(note_ids::kMsgDismissNotes, 3, 0, 1);
  EXPECT_EQ(three->open, 0u);
  EXPECT_EQ(four->open, 1u);
  const auto all = static_cast<uint64_t>(static_cast<int64_t>(-1));
  (void)four->HandleMessage(note_ids::kMsgDismissNotes, all, 0, 1);
  EXPECT_EQ(four->open, 0u);
}

TEST_F(NotePaneTests, AClickWhileRecordingWritesTheDismissal) {
  StartRecording();
  CKV3BubbleAnnotationData data(7, gCString(u"recorded"));
  data.shownWhileRecording = 1;
  data.width = 200.0f;
  ASSERT_EQ(ShowNote(data), kStatusOk);
  // A note shown outside recording writes nothing.
  CKV3BubbleAnnotationData plain(8, gCString(u"played"));
  plain.width = 200.0f;
  ASSERT_EQ(ShowNote(plain), kStatusOk);
  ClickNote(notes_[1].get());
  ClickNote(notes_[0].get());
  EXPECT_EQ(notes_[0]->open, 0u);
  EXPECT_EQ(notes_[1]->open, 0u);
  const std::vector<std::u16string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], u"\tDismissNoteBox(7)");
}

TEST_F(NotePaneTests, TailPicturesAtHalfWayAndTheirPlace) {
  struct Case {
    uint32_t side;
    float position;
    uint32_t frame;
  };
  const Case cases[] = {{notebox::kTop, 0.5f, 3},
                        {notebox::kLeft, 0.5f, 0},
                        {notebox::kBottom, 0.25f, 6},
                        {notebox::kRight, 0.25f, 5}};
  // The canvas point under the middle of the main window, so every side's note fits.
  FPoint point{320.0f, 200.0f};
  canvas_->ViewToCanvas(&point);
  for (const Case& c : cases) {
    CKV3BubbleAnnotationPane* pane = Show(1, c.side, c.position, point);
    EXPECT_EQ(pane->GetTailFrame(), c.frame) << c.side;
    // The tail's point stands on the canvas point (2 pixels right and 3 below the pane's
    // corner rule): the picture's corner against the edge, on the side the point leans to.
    IPoint tip{};
    ASSERT_TRUE(CanvasPointToWindow(point, &tip));
    root_->WindowToLocal(tip);
    EXPECT_NEAR(tip.x, 320, 1);
    CWidget* image = pane->GetTailImage();
    IPoint corner{0, 0};
    if (c.frame == 3 || c.frame == 4 || c.frame == 5 || c.frame == 7) corner.x = image->GetWidth();
    if (c.frame == 0 || c.frame == 4 || c.frame == 6 || c.frame == 7) corner.y = image->GetHeight();
    const IPoint at = InRoot(*pane, image, corner);
    EXPECT_EQ(at.x, tip.x - 2) << c.side;
    EXPECT_EQ(at.y, tip.y - 3) << c.side;
    notes_.clear();
  }
}

TEST_F(NotePaneTests, ATailPointOffTheCanvasKeepsTheNoteInTheMainWindow) {
  CKV3BubbleAnnotationPane* pane = Show(1, notebox::kTop, 0.5f, {-5000.0f, 9000.0f});
  CWidget* tree = pane->GetRootWidget();
  const IPoint topLeft = InRoot(*pane, tree, {0, 0});
  const IPoint bottomRight = InRoot(*pane, tree, {tree->GetWidth(), tree->GetHeight()});
  EXPECT_EQ(topLeft.x, 0);
  EXPECT_EQ(bottomRight.y, root_->GetHeight());
}

TEST_F(NotePaneTests, AWaitingNoteClosedAfterAStopLeavesTheStopped) {
  Playing();
  CKV3BubbleAnnotationPane* pane = Show(0xFFFFFFFFu);
  ASSERT_EQ(script_->GetScriptState(), uint32_t{kScriptWaitNote});
  // The playback strip's stop ends playback while the note is up, then closes every note.
  script_->SetScriptState(kScriptLoaded);
  const auto all = static_cast<uint64_t>(static_cast<int64_t>(-1));
  (void)pane->HandleMessage(note_ids::kMsgDismissNotes, all, 0, 1);
  EXPECT_EQ(pane->open, 0u);
  EXPECT_EQ(script_->GetScriptState(), uint32_t{kScriptLoaded});
}

}  // namespace
}  // namespace scriptnotes
