#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "script/language/ScriptBubbleRecord.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;
class CMLTxEdWidget;

namespace note_ids {
inline constexpr uint32_t kNotePane = 140000;
inline constexpr uint32_t kContainer = 140001;
inline constexpr uint32_t kShownMark = 140010;
// To note boxes: the parameter is a note id, -1 for every note.
inline constexpr uint32_t kMsgDismissNotes = 0xFF001168u;
}  // namespace note_ids

// A note box as playback shows it (and as the editor shows a plain note while recording): the
// text in a bubble whose tail points at the recorded canvas point in the current view, held in
// the monitor work area. A click closes it (writing "DismissNoteBox" for a note shown while
// recording); a waiting note holds playback until it is clicked, or Enter or Escape close it.
class CKV3BubbleAnnotationPane : public CKV3Pane {
 public:
  CKV3BubbleAnnotationPane();
  ~CKV3BubbleAnnotationPane() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus DrawFrameImage() override { return 0; }
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  static gCStatus OnRootKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);

  const CKV3BubbleAnnotationData& GetData() const { return data_; }
  CMLTxEdWidget* GetTextEdit() const { return edit_; }
  CWidget* GetTailImage() const;
  uint32_t GetTailFrame() const { return tailFrame_; }

 private:
  // Closes the note when the message names it.
  bool Dismiss(uint64_t id);

  CKV3BubbleAnnotationData data_{0xFFFFFFFFu, gCString()};
  gCArray<CKV2Control*> controls_;
  CMLTxEdWidget* edit_ = nullptr;
  uint32_t tailFrame_ = 0;
};
