#pragma once
#include "ui/controls/CKV2Control.h"

class CKV3PushButton;
class CTxWidget;

// The check box of panes (kind 4): a box (an embedded push button on child 150302) showing a
// mark (child 130303, image list 150305), and a label (child 150301) fitted to the width. A
// click on the widget or on the box flips the state and tells the owner 0xFF001041 with 1.0
// (checked) or 0.0; SetChecked only shows a state.
class CKV4ToggleControl : public CKV3Control {
 public:
  static constexpr uint32_t kLabelId = 150301;
  static constexpr uint32_t kBoxId = 150302;
  static constexpr uint32_t kMarkId = 130303;

  CKV4ToggleControl();
  ~CKV4ToggleControl() override;

  // Never fails: a missing label, box or mark leaves that part out.
  gCStatus Attach(uint32_t argument) override;
  gCStatus ResetState() override;
  gCStatus SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) override;
  uint32_t IsEnabled() override { return IsWidgetActive(); }
  int64_t HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus SetColour(const uint32_t* colour) override;

  gCStatus SetChecked(uint32_t checked, uint32_t redraw);
  uint32_t IsChecked() const { return checked_; }
  // -1 keeps the side; the label is fitted against the width less 54.
  gCStatus SetLabel(const gCString& text, uint32_t unused, int32_t side);
  // 0: at x 34; 1: its right edge 34 pixels from the control's; other values change nothing.
  gCStatus SetLabelSide(uint32_t side);
  uint32_t GetLabelSide() const { return side_; }
  CKV3PushButton* GetBox() const { return box_; }

  static gCStatus OnLeftDown(void* context, CWidget* widget, CWidget*& handledBy, IPoint point);

 private:
  CTxWidget* Label() const;
  void FitLabel(int32_t margin);
  // The user's flip: shown through the value message, then told to the owner.
  void Toggle();

  uint32_t checked_ = 0;
  CKV3PushButton* box_ = nullptr;
  uint32_t side_ = 1;
};
