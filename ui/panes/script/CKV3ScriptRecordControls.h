#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;
class CScriptManager;

// The strip that floats over the main window while a recording runs: record, pause and
// resume; stop, which hands the recording to the saver; note boxes and a canvas highlight
// added through their editors; the shown highlight taken away. Its status text and pulsing
// indicator follow every state the script manager posts.
class CKV3ScriptRecordControls : public CKV3Pane {
 public:
  CKV3ScriptRecordControls();
  ~CKV3ScriptRecordControls() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  // -1 shows the script manager's own state.
  void UpdateState(int32_t state, uint32_t redraw);
  void UpdateDismissHighlightButton(int32_t state, uint32_t redraw);
  // 2 when the click was the frame's close box and the strip keeps itself open for the saver.
  int64_t OnControlClicked(CKV2Control* control);

  CKV2Control* FindControl(uint32_t id) const;
  const gCArray<CKV2Control*>& Controls() const { return controls_; }
  CWidget* GetIndicator() const;

 private:
  // The state the clicks and the table read; 0 without a script manager.
  uint32_t CurrentState() const;
  void PauseIfRecording(CScriptManager* script);
  void OpenSaver(uint32_t openParameter);
  void RunNoteEditor(uint32_t waitNote);
  void RunHighlightEditor();
  void DismissHighlight();

  gCArray<CKV2Control*> controls_;
};
