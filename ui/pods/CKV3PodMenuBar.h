#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;
class CTxEdWidget;

// The pop-up the menu pod opens (pane 109100): the handle, the program's menu titles (text list
// 100013), a zoom group with an inline editor, undo, redo, the canvas mover, the grid panel,
// hiding the window, the window size and closing the program, laid out edge to edge. Docked in
// the pod container it stands in the top-left corner; floated, it keeps a window of its own.
// Its controls are its own and go before the pane's body. Main thread only.
class CKV3PodMenuBar : public CKV3Pane {
 public:
  CKV3PodMenuBar();
  ~CKV3PodMenuBar() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus DrawFrameImage() override;
  // 2: the pointer plus half the transform widget's size, so the bar starts at the pointer.
  gCStatus GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;
  gCStatus RelayoutPods() override;

  // The control messages; 2 means handled.
  virtual int64_t OnControlPressed(CKV2Control* control, IPoint point);
  virtual int64_t OnControlClicked(CKV2Control* control, IPoint point);
  virtual int64_t OnControlRightClicked(CKV2Control* control, IPoint point);

  // ---- Steps, also for tests ----
  // The engine's zoom with 99999.0; disables zoom in at 8.0 and out at 0.05 and shows the
  // percentage. The engine's failure code when it does not answer.
  gCStatus RefreshZoom(uint32_t redraw, float zoom);
  void RefreshUndoRedo(uint32_t redraw);
  // Places the controls' widgets edge to edge and sizes the pane to them.
  void FitBar();
  gCStatus OpenZoomEditor();
  // Applies the editor's text when asked and it is a number (percent, held to 5 .. 800).
  void EndZoomEdit(bool apply);
  bool IsEditingZoom() const { return editing_; }
  CKV2Control* FindControl(uint32_t id) const;
  const gCArray<CKV2Control*>& Controls() const { return controls_; }
  CTxEdWidget* GetZoomEditor() const { return editor_; }

  static constexpr float kMinZoom = 0.05f;
  static constexpr float kMaxZoom = 8.0f;
  // The zoom a text gives, or false when it is no number.
  static bool ZoomFromText(const gCString& text, float& zoom);

 private:
  // The widget of a resource, coloured with the tint; null when missing.
  CWidget* MakeItem(uint32_t id);
  CKV2Control* AddButton(CWidget* widget, uint32_t controlId, uint32_t command, float pressed);
  void BuildTitles(CWidget* content);
  void BuildZoomGroup(CWidget* content);
  void ResetTitles();
  static gCStatus OnEditorKey(void* context, CWidget* widget, CWidget*& handledBy, uint32_t key);
  static uint32_t OnEditorMessage(void* context, CWidget* widget, uint32_t message, uint64_t param,
                                  uint64_t value);

  gCArray<CKV2Control*> controls_;
  CTxEdWidget* editor_ = nullptr;
  bool editing_ = false;
  bool capturing_ = false;
};
