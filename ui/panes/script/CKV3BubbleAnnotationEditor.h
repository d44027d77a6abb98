#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/widgets/CLifeAnchor.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;
class CMLTxEdWidget;
class CWidget;

namespace note_ids {
inline constexpr uint32_t kEditorPane = 140100;
inline constexpr uint32_t kFrame = 140101;
inline constexpr uint32_t kTextArea = 140102;
inline constexpr uint32_t kButtonRow = 140103;
inline constexpr uint32_t kWaitLabel = 140105;
inline constexpr uint32_t kOk = 140110;
inline constexpr uint32_t kCancel = 140111;
inline constexpr uint32_t kLeftHandle = 140120;
inline constexpr uint32_t kRightHandle = 140121;
inline constexpr uint32_t kTailHandle = 140128;
inline constexpr uint32_t kTailImage = 140130;
inline constexpr uint32_t kTextEdit = 140140;
inline constexpr uint32_t kOkIcon = 130071;
inline constexpr uint32_t kCancelIcon = 130070;
// The text a new note starts with.
inline constexpr uint32_t kStartText = 3000000628u;
inline constexpr uint32_t kMsgControlPress = 0xFF00103Bu;
inline constexpr char16_t kNoteFont[] = u"VI3_BaseFont";
inline constexpr uint32_t kNoteTextColour = 0xFF222222u;
}  // namespace note_ids

// What the record strip opens the editor with.
struct CKV3NoteEditorParams {
  uint32_t waitNote = 0;
  // 1 recording, 2 recording paused (before the strip paused it for the editor).
  uint32_t scriptState = 1;
};

// The note-box editor of a recording: a speech bubble the user types into, widens by its side
// handles and whose tail is dragged to a point of the painting. OK writes a "NoteBox" line;
// a plain note is shown at once and gets the next note id, a waiting note (-1) is not shown.
// Closing resumes the recording unless it was paused before the editor opened. Lives in the
// main window's backdrop: its tail must meet canvas points.
class CKV3BubbleAnnotationEditor : public CKV3Pane {
 public:
  CKV3BubbleAnnotationEditor();
  ~CKV3BubbleAnnotationEditor() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus DrawFrameImage() override { return 0; }
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus OnOpened() override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  // The pane's height follows the text; a low note takes its tail to the bottom edge.
  gCStatus FitToText(CMLTxEdWidget* edit, uint32_t redraw);
  // The held-press drags; each ends with the capture taken off, also when the pane goes.
  gCStatus TrackWidthDrag(uint32_t handleId);
  gCStatus TrackTailDrag(CKV2Control* control, IPoint grab);
  // 2 refuses the place; 0 moves the handle there (side in its user data 0).
  gCStatus SnapTailHandle(IPoint point);
  void UpdateTailImage(CWidget* handle);
  // Off the tail's corner (animated unless `animate` is 0).
  void MoveButtonRow(CWidget* handle, uint32_t animate = 1);
  // The width of the text area and the text edit for a pane width, and the height again.
  void ApplyWidth(int32_t width);

  static gCStatus OnFramePressed(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnRootKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);
  static gCStatus OnTextKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);

  // ---- read by tests ----
  CMLTxEdWidget* GetTextEdit() const { return edit_; }
  CWidget* GetBubbleFrame() const { return bubble_; }
  CWidget* GetButtonRow() const { return row_; }
  CWidget* GetTailHandle() const;
  CWidget* GetTailImage() const;
  const CKV3NoteEditorParams& GetParams() const { return params_; }
  const gCArray<CKV2Control*>& Controls() const { return controls_; }
  const CLifeAnchor& Life() const { return life_; }

 private:
  // The text height the edit's lines ask for, within its limits.
  int32_t WantedTextHeight() const;
  void SetTextHeight(int32_t height);
  // A tail on a side edge of a note lower than the limit goes to the bottom edge.
  void KeepTailOnLowNote(int32_t height);
  void SetPaneHeight(int32_t height);

  gCArray<CKV2Control*> controls_;
  CKV3NoteEditorParams params_;
  CWidget* bubble_ = nullptr;
  CWidget* row_ = nullptr;
  CMLTxEdWidget* edit_ = nullptr;
  CLifeAnchor life_;
};
