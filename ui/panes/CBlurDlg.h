#pragma once
#include "ui/panes/CAdjustmentDlgBase.h"

inline constexpr uint32_t kBlurRadiusSlider = 3000000406u;

// The blur of a paint layer (122120): one radius slider, 0 to 100. It reads the layer as it
// looks and writes flat paint back.
class CBlurDlg : public CAdjustmentDlgBase {
 public:
  CBlurDlg();

  gCStatus CreateControls(uint64_t creationParameter) override;
  gCStatus GetControlValue(uint32_t controlId, float* value) override;
  void OnControlChanged(uint32_t controlId, float value) override;
  void ResetForLine() override { record_.radius = 4.0f; }
};
