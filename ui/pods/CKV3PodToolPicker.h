#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;
class CProxyCanvas;
class CTxWidget;
struct ControlDragEvent;

// The tool pod's pop-up (pane 109200): twenty tool buttons with the tools' icons, a live stroke
// of the current tool on a preview canvas and the size label. A button selects its tool; a
// sideways drag across the preview changes the current tool's size, a click on it asks for the
// size as a number. A plain pane that dispatches its own control events. Main thread only.
class CKV3PodToolPicker : public CKV3Pane {
 public:
  static constexpr uint32_t kFrameImage = 109201u;
  static constexpr uint32_t kHandle = 109205u;
  static constexpr uint32_t kPreview = 109210u;
  static constexpr uint32_t kSizeLabel = 109212u;
  static constexpr uint32_t kToolButton = 109260u;
  static constexpr uint32_t kFirstButton = 109261u;
  static constexpr uint32_t kLastButton = 109280u;
  static constexpr uint32_t kSizePromptText = 3000000128u;
  // The colour the tool buttons take under a grey interface tint.
  static constexpr uint32_t kGreyTintButtons = 0xFFD3FF4Cu;
  // The pointer moves this far before a press on the preview becomes a drag.
  static constexpr int32_t kDeadZone = 3;
  // The user data key under which a tool button's widget keeps its command.
  static constexpr uint32_t kCommandKey = 7;

  CKV3PodToolPicker();
  ~CKV3PodToolPicker() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  // Its own frame picture, wherever the pane base would draw its generic frame.
  gCStatus DrawFrameImage() override;
  // 2: the lower left corner at the pointer.
  gCStatus GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;
  gCStatus RelayoutPods() override;

  virtual int64_t OnControlPressed(CKV2Control* control, IPoint point);
  virtual int64_t OnControlDragged(CKV2Control* control, const ControlDragEvent* event);
  virtual int64_t OnControlClicked(CKV2Control* control, IPoint point);
  virtual int64_t OnControlRightClicked(CKV2Control* control, IPoint point);

  // Runs the opening steps again: the current tool, its button, the size label and the preview.
  gCStatus RefreshContents() override;
  gCStatus MarkCurrentTool(int32_t toolId, uint32_t redraw);
  // -1.0: the engine's size. A tool without the size property hides the label.
  gCStatus UpdateSizeLabel(float size);
  gCStatus DragSizeOnPreview();
  gCStatus DragSizeEvent(const ControlDragEvent& event);
  // Sends a size to the current tool, the pod manager and the size notice; the engine's code
  // when either engine message fails.
  gCStatus SendSize(float size);
  // The typed text of the size prompt: a number in percent, held to 0 .. 500.
  gCStatus TakeTypedSize(const gCString& text);

  // The colour the tool buttons take under an interface tint: the tint, or the fixed green when
  // it is too grey (saturation below 0.2) to read on the icons.
  static uint32_t ToolButtonTint(uint32_t tint);
  // -1 for an id not in the table.
  static int64_t CommandForButton(uint32_t widgetId);
  static int64_t IconForCommand(uint32_t command);

  // ---- State read by tests ----
  CProxyCanvas* GetPreviewCanvas() const { return canvas_; }
  CWidget* GetPreviewWidget() const { return preview_; }
  CTxWidget* GetSizeLabel() const { return sizeLabel_; }
  CKV2Control* FindControl(uint32_t id) const;
  const gCArray<CKV2Control*>& Controls() const { return controls_; }
  // The tool button whose widget carries the command, or null.
  CKV2Control* FindToolButton(uint32_t command) const;
  bool IsDragging() const { return drag_.active; }

 private:
  // Whether the current tool carries a size; false also when the engine does not answer.
  bool ToolHasSize();
  float ReadSize(gCStatus& status);
  void OpenSizePrompt(float size);
  void RepaintPreview(uint32_t update);
  // The preview widget pushed by an event drag, popped when the drag ends or is dropped.
  void EndEventDrag();
  void DeleteControls();

  gCArray<CKV2Control*> controls_;
  int32_t index_ = -1;
  CWidget* preview_ = nullptr;
  CProxyCanvas* canvas_ = nullptr;
  CTxWidget* sizeLabel_ = nullptr;
  struct EventDrag {
    bool active = false;
    bool started = false;
    bool pushed = false;
    int32_t startX = 0;
    int32_t lastX = 0;
    int32_t anchor = 0;
    float startSize = 0.0f;
  } drag_;
};
