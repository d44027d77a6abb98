#pragma once
#include "ui/panes/CAdjustmentDlgBase.h"

inline constexpr uint32_t kColourBrightnessSlider = 3000000400u;
inline constexpr uint32_t kColourContrastSlider = 3000000401u;
inline constexpr uint32_t kColourSaturationSlider = 3000000402u;
inline constexpr uint32_t kColourHueSlider = 3000000403u;
inline constexpr uint32_t kColourFlattenToggle = 3000000404u;
inline constexpr uint32_t kColourColourizeToggle = 3000000405u;
inline constexpr uint32_t kMsgColourAdjustGetColour = 0xFF001174u;
inline constexpr uint32_t kMsgColourAdjustColourChanged = 0xFF001172u;

// The colour adjustment of a paint layer (122121): brightness, contrast, hue shift and
// saturation on four sliders from -100 to 100 in a ring, and the Flatten and Colourize options.
// Colourize gives grey paint the hue of the current colour.
class CContrastDlg : public CAdjustmentDlgBase {
 public:
  CContrastDlg();

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  gCStatus GetControlValue(uint32_t controlId, float* value) override;
  void OnControlChanged(uint32_t controlId, float value) override;
  void ResetForLine() override;
  void BeforeOpeningChecks() override;
  bool PreviewOnOpening() const override { return false; }
  float GetColourizeHue() const { return record_.colour.colourizeHue; }

 private:
  float* Setting(uint32_t controlId);
};
