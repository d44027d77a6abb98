#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/gCArray.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;

// Ids of the control pane's frame resource and its bars.
inline constexpr uint32_t kControlPaneFrameId = 123000u;
inline constexpr uint32_t kControlPaneHandleId = 123010u;
inline constexpr uint32_t kControlPaneCloseId = 123014u;
inline constexpr uint32_t kControlPaneGripId = 123020u;
inline constexpr uint32_t kControlPaneColourId = 123021u;
inline constexpr uint32_t kControlPaneBarId = 123030u;
inline constexpr uint32_t kControlPaneOkId = 123031u;
inline constexpr uint32_t kControlPaneCancelId = 123032u;
inline constexpr uint32_t kControlPaneIconBarId = 123034u;
inline constexpr uint32_t kControlPaneIconOkId = 123035u;
inline constexpr uint32_t kControlPaneIconCancelId = 123036u;
// The string whose number moves every control pane's title down.
inline constexpr uint32_t kControlPaneTitleOffsetText = 294u;

// A pointer event a control passes on while it is dragged (message 0xFF001043, b points here).
struct ControlDragEvent {
  IPoint point;
  uint32_t phase = 0;  // 0 down, 1 move, 2 up
};

// The pane that owns a list of controls: a content tree from a second resource under a drag
// handle with a close button, an optional resize grip, an OK/Cancel bar for modal panes and a
// tinted frame. The subclass answers each message first (OnPaneMessage); the defaults run only
// when it returns 0. Main thread only.
class CKV3ControlPane : public CKV3Pane {
 public:
  CKV3ControlPane();
  ~CKV3ControlPane() override;

  // 0 go on, 2 stop building without an error, other values fail the build.
  virtual gCStatus CreateControls(uint64_t creationParameter);
  virtual gCStatus FitHeightToContent(uint32_t redraw);
  // 2: handled, the base still does its own; 3: handled, nothing more; other non-zero: returned.
  virtual int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag);
  virtual gCStatus OnKeyDown(CWidget* widget, CWidget*& handledBy, uint32_t key);
  virtual int64_t OnControlPressed(CKV2Control* control, uint64_t data);
  virtual int64_t OnControlChanged(CKV2Control* control, uint64_t data);
  virtual int64_t OnControlRightClick(CKV2Control* control, uint64_t data);
  virtual int64_t OnControlDrag(CKV2Control* control, const ControlDragEvent* event);
  virtual CKV2Control* FindControlMore(uint32_t id);
  virtual gCStatus OnContentResized() { return 0; }
  virtual gCStatus ApplyValueToControls(uint32_t colour);
  virtual int64_t OnPopupCommand(uint32_t menuId, uint32_t itemId);
  // Closes the pane at once with result 0; subclasses tell the answers apart.
  virtual gCStatus Dismiss(uint32_t result);

  CKV2Control* FindControl(uint32_t id);
  // Takes the control over; a null one is refused.
  gCStatus AddControl(CKV2Control* control);

  // ---- CKV3Pane ----
  gCStatus BuildContents(uint64_t creationParameter) override;
  // A modal pane's text fields answer Enter and Escape, the fields its opening made among them.
  gCStatus Open(uint32_t animate, uint32_t update, uint64_t openParameter,
                gCCmdTarget* owner) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnEnterPopup() override;
  gCStatus OnLeavePopup() override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;
  gCStatus OnSavePlacement(CKV3PanelState* state) override;

  CWidget* GetContentWidget() const { return content_; }
  CWidget* GetHandleWidget() const { return handle_; }
  const gCArray<CKV2Control*>& Controls() const { return controls_; }
  int32_t GetTitleWidth() const { return titleWidth_; }

  uint32_t contentId = 0xFFFFFFFFu;
  uint32_t showHandle = 1;
  uint32_t resizable = 0;
  int32_t minimumContentHeight = 100;
  uint32_t iconBar = 0;
  int32_t savedContentHeight = -1;

 private:
  void DeleteControls();
  gCStatus AttachButton(CWidget* widget, uint32_t id);
  int64_t DragHandleAfterThreshold();
  int64_t ResizeWithGrip();
  CWidget* Grip() const;
  CWidget* Bar() const;
  static gCStatus OnModalKeyDown(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);
  // A text field of a modal pane keeps Enter and Escape from the pane's root: the field's own
  // handling runs first (its value is taken), then the pane answers as from its root.
  struct FieldKeyChain {
    CKV3ControlPane* pane = nullptr;
    WidgetKeyCallback next = nullptr;
    void* nextContext = nullptr;
  };
  static gCStatus OnModalFieldKey(void* chain, CWidget* widget, CWidget*& handledBy, uint32_t key);
  void ChainModalFieldKeys();

  CWidget* content_ = nullptr;
  CWidget* handle_ = nullptr;
  int32_t titleWidth_ = 0;
  gCArray<CKV2Control*> controls_;
  std::vector<std::unique_ptr<FieldKeyChain>> fieldKeys_;
};
