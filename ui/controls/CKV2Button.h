#pragma once
#include "ui/controls/CKV2Control.h"

// The plain button (kind 1): its widget's opacity eases to the hover value while the pointer is
// over it; a left press held and released over it is a click (or runs its command), a right
// one a right click.
class CKV2Button : public CKV2Control {
 public:
  CKV2Button();

  // Hooks the widget's buttons by its event mask; a widget drawn below full opacity gets the
  // hover look, one at 255 only the tool tip. 0, also when the look's animation cannot be made.
  gCStatus Attach(uint32_t argument) override;
  gCStatus ResetState() override;
  gCStatus SetPressed(uint32_t pressed, uint32_t apply, uint32_t redraw) override;
  gCStatus ClearPressed() override { return ClearPressedState(); }
  gCStatus SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) override;
  uint32_t IsEnabled() override { return IsWidgetActive(); }

  float GetRestValue() const { return rest_; }
  void SetRestValue(float value) { rest_ = value; }
  float GetHoverValue() const { return hover_; }
  void SetHoverValue(float value) { hover_ = value; }
  void SetHoverTracking(uint32_t on) { hoverTracking_ = on; }
  uint32_t GetHoverTracking() const { return hoverTracking_; }

  // The widget callbacks, with the button as context.
  static gCStatus OnLeftDown(void* context, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnRightDown(void* context, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnHeartbeat(void* context, CWidget* widget);

 private:
  float rest_ = 255.0f;
  float hover_ = 240.0f;
  float stepTime_ = 1.0f;
  uint32_t hoverTracking_ = 1;
};
