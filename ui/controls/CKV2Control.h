#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCResourceObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/widgets/CLifeAnchor.h"
#include "ui/controls/ControlKind.h"

class CBackdrop;

// How a held press of a button family ended.
enum class ButtonPressResult : uint32_t {
  kClick = 0,      // released over the widget
  kOutside = 1,    // released elsewhere, or the owner took the press over
  kAbandoned = 2,  // the control or its widget is gone, or the program quits
};
class CTimeStep;
class CWidget;

// The root of every control: an object beside one widget of its owner's tree that hooks the
// widget's callbacks, gives it a look that follows the pointer and reports what the user does
// to its owner as messages (ControlMessages.h). The owner sets the widget, itself as owner and
// the control id (the widget's resource id), calls Attach, and deletes the control on a
// failure and when it goes itself; the widget stays the tree's. Main thread only.
class CKV2Control : public gCResourceObject {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  CKV2Control();
  // Tells the menu manager to forget this control as a menu's owner, and the tool-tip tracker
  // to forget it; never deletes the widget.
  ~CKV2Control() override;
  CKV2Control(const CKV2Control&) = delete;
  CKV2Control& operator=(const CKV2Control&) = delete;

  // HandleControlMessage's answer, except that 2 comes back as 0.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // ---- The operations every kind may give a body; the base does nothing and answers 0 ----
  virtual gCStatus Attach(uint32_t argument);
  virtual gCStatus BuildImages(uint32_t redraw);
  virtual gCStatus ResetState();
  virtual gCStatus RebuildImages(uint32_t redraw);
  virtual gCStatus SetPressed(uint32_t pressed, uint32_t apply, uint32_t redraw);
  virtual gCStatus ClearPressed();
  virtual gCStatus SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw);
  // 1.
  virtual uint32_t IsEnabled();
  // 0: not handled.
  virtual int64_t HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag);
  // `colour` points to 0xAARRGGBB.
  virtual gCStatus SetColour(const uint32_t* colour);

  // ---- Fields ----
  ControlKind GetKind() const { return kind_; }
  uint32_t GetControlId() const { return controlId_; }
  void SetControlId(uint32_t id) { controlId_ = id; }
  gCCmdTarget* GetOwner() const { return owner_; }
  void SetOwner(gCCmdTarget* owner) { owner_ = owner; }
  CWidget* GetWidget() const { return widget_; }
  void SetWidget(CWidget* widget) { widget_ = widget; }
  // 0 tracking, 1 fixed pressed look, 2 fixed released look.
  uint32_t GetState() const { return state_; }
  // The tool tip: a literal text (its id set to none) or a string id (its text emptied).
  void SetLabel(const gCString& text);
  void SetTextID(uint32_t id);
  uint32_t GetTextID() const { return textId_; }
  const gCString& GetLabel() const { return label_; }
  // A click runs the command instead of telling the owner; its text is the tool tip.
  void SetCommandID(uint32_t id);
  uint32_t GetCommandID() const { return commandId_; }
  // What a loop holding a press of this control watches.
  const CLifeAnchor& Life() const { return life_; }

  // ---- Shared bodies ----
  // ClearPressed of the buttons: back to tracking when the widget holds the look's animation.
  gCStatus ClearPressedState();
  // IsEnabled of most kinds: the widget's active flag; 0 without a widget.
  uint32_t IsWidgetActive() const;
  // The tool-tip tracker that every control's heartbeat runs.
  static void TrackToolTip(CKV2Control* control);
  // A heartbeat callback that only tracks the tool tip; the context is the control.
  static gCStatus OnHeartbeatToolTipOnly(void* context, CWidget* widget);

 protected:
  explicit CKV2Control(ControlKind kind);
  void SetKind(ControlKind kind) { kind_ = kind; }
  void SetState(uint32_t state) { state_ = state; }
  // Sends the owner a message with this control as sender and flag 1; 0 without an owner.
  int64_t Notify(uint32_t id, uint64_t b);
  // The backdrop of the widget's tree, or null.
  CBackdrop* Backdrop() const;
  // Whether the backdrop's widget under the pointer is this control's widget.
  bool IsHovered() const;
  // The top of the capture stack is this control's widget: a press of it is still held.
  bool IsCaptured() const;
  // The pointer in the widget's coordinates.
  IPoint PointerInWidget() const;
  // The look's animation, attachment 0 of the widget; null when there is none.
  CTimeStep* TimeStep() const;
  // The press of the button family: tells the owner `message` with the press point as
  // received, holds the press on the capture stack while ticks run, and says whether it was
  // released over the widget. After kAbandoned the control may be freed: touch nothing of it.
  ButtonPressResult HoldPress(uint32_t message, IPoint point);
  // The tracking look's step on a heartbeat: towards `hover` (when `tracking`) while the pointer
  // is over the widget, else towards `rest`, telling the owner when the way changes. Then the
  // look's value now, rounded and at least 0, in `value`. False when the owner deleted the
  // control on hearing of it: touch nothing of it then.
  bool StepHoverLook(CTimeStep* step, float hover, float rest, bool tracking, uint32_t& value);
  // Makes the animation at `value` and gives it to the widget; false when it cannot be made.
  bool MakeTimeStep(float value);

 private:
  ControlKind kind_ = ControlKind::kNone;
  uint32_t controlId_ = kNone;
  gCCmdTarget* owner_ = nullptr;
  CWidget* widget_ = nullptr;
  uint32_t state_ = 0;
  uint32_t textId_ = kNone;
  gCString label_;
  uint32_t commandId_ = kNone;
  CLifeAnchor life_;
};

// The base of the controls that take the colour message themselves.
class CKV3Control : public CKV2Control {
 public:
  // As CKV2Control's, then 0xFF001122 goes to SetColour when the handler left it. A value to
  // set through 0xFF001042 that is not finite is refused with 6 before any handler sees it:
  // panes and scripts send any float, and controls round and compare it.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

 protected:
  explicit CKV3Control(ControlKind kind) : CKV2Control(kind) {}
};
