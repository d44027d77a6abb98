// The note editor, the note pane and the highlight editor as they are drawn, against reviewed
// pictures.
#include <gtest/gtest.h>

#include "ScriptNoteWorld.h"
#include "framework/image/CImage.h"
#include "framework/textwidgets/CMLTxEdWidget.h"
#include "ui/panes/script/NoteBoxGeometry.h"

namespace scriptnotes {
namespace {

class NoteGoldenTests : public NoteWorld {
 protected:
  // The window's picture as the program shows it: the test painting has no pixels, so what
  // shows through is laid over an opaque paper colour; with `highlight` the canvas's highlight
  // goes over the view, as the view renderer lays it over the painting.
  ::testing::AssertionResult Shows(const char* file, bool highlight) {
    root_->Invalidate(0);
    if (root_->RenderInvalidArea() != 0) return ::testing::AssertionFailure() << "not drawn";
    root_->ClearInvalidRegion();
    plat::PixelView view;
    if (!root_->GetWindowImage(view)) return ::testing::AssertionFailure() << "no image";
    CImage shot(kWidth, kHeight);
    auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
    const int64_t stride = shot.GetStride() / 4;
    constexpr uint32_t kPaper = 0xFFF1EADCu;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const uint32_t p = view.pixels[y * view.stride + x];
        const uint32_t a = p >> 24;
        uint32_t mixed = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
          const uint32_t c = (p >> shift) & 0xFFu, b = (kPaper >> shift) & 0xFFu;
          mixed |= ((c * a + b * (255 - a) + 127) / 255) << shift;
        }
        out[y * stride + x] = mixed;
      }
    if (highlight) {
      if (!highlight_.IsVisible()) return ::testing::AssertionFailure() << "no highlight shown";
      if (highlight_.Draw({0, 0, kWidth, kHeight}, &shot) != kStatusOk)
        return ::testing::AssertionFailure() << "no highlight";
    }
    return golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/" + file);
  }
  void Centre(CKV3Pane& pane) {
    ASSERT_EQ(pane.GetTransformWidget()->SetCentre({320.0f, 200.0f}, 1, 0), kStatusOk);
  }
};

TEST_F(NoteGoldenTests, TheEditorWithItsTailOnEachEdge) {
  struct Case {
    IPoint tail;  // where the tail handle is wanted, in the bubble's frame
    const char* file;
  };
  const Case cases[] = {{{0, 0}, "note-editor-bottom.png"},
                        {{120, 20}, "note-editor-top.png"},
                        {{10, 70}, "note-editor-left.png"},
                        {{320, 90}, "note-editor-right.png"}};
  for (const Case& c : cases) {
    CKV3BubbleAnnotationEditor* editor = OpenEditor(0, 1);
    // The last letter typed, so the note takes the height of its three lines.
    ASSERT_EQ(editor->GetTextEdit()->SetText(u"Mix the blue in here\rand let it run\rdown", 0),
              kStatusOk);
    editor->GetTextEdit()->CollapseSelection(0);
    editor->GetTextEdit()->SetCaretIndex(42, 0);
    CWidget* handledBy = nullptr;
    (void)CKV3BubbleAnnotationEditor::OnTextKey(editor, editor->GetTextEdit(), handledBy, '.');
    if (c.tail.x != 0) {
      ASSERT_EQ(editor->SnapTailHandle(c.tail), kStatusOk) << c.file;
      editor->MoveButtonRow(editor->GetTailHandle(), 0);
    }
    Centre(*editor);
    EXPECT_TRUE(Shows(c.file, false));
    ASSERT_EQ(editor->Close(0, 1, 0), kStatusOk);
  }
}

TEST_F(NoteGoldenTests, TheNotePaneWaitingAndPlain) {
  for (const uint32_t waiting : {1u, 0u}) {
    FPoint point{250.0f, 120.0f};
    canvas_->ViewToCanvas(&point);
    CKV3BubbleAnnotationData data(waiting != 0 ? 0xFFFFFFFFu : 2u,
                                  gCString(u"The wet paint mixes\rwhere the strokes meet."));
    data.waitFlag = waiting;
    data.shownWhileRecording = waiting != 0 ? 0u : 1u;
    data.width = 220.0f;
    data.tailX = point.x;
    data.tailY = point.y;
    data.tailSide = notebox::kTop;
    data.tailPosition = 0.2f;
    ASSERT_EQ(ShowNote(data), kStatusOk);
    EXPECT_TRUE(Shows(waiting != 0 ? "note-pane-waiting.png" : "note-pane-plain.png", false));
    notes_.clear();
  }
}

TEST_F(NoteGoldenTests, TheHighlightEditorWithItsRowBelowAndAbove) {
  struct Case {
    FPoint root;
    const char* file;
  };
  for (const Case& c : {Case{{260.0f, 90.0f}, "highlight-editor-below.png"},
                        Case{{380.0f, 320.0f}, "highlight-editor-above.png"}}) {
    FPoint centre = c.root;
    canvas_->ViewToCanvas(&centre);
    CKV3SpotlightData record;
    record.centreX = centre.x;
    record.centreY = centre.y;
    record.radius = 70.0f;
    CKV3SpotlightAnnotationEditor* spot = OpenSpot(record);
    EXPECT_TRUE(Shows(c.file, true));
    spot->Close(0);
  }
}

}  // namespace
}  // namespace scriptnotes
