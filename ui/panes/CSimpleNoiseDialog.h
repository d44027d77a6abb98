#pragma once
#include "ui/panes/CAdjustmentDlgBase.h"

inline constexpr uint32_t kNoiseAmountSlider = 3000000769u;
inline constexpr uint32_t kNoiseGaussianToggle = 3000000770u;
inline constexpr uint32_t kNoiseMonochromeToggle = 3000000771u;

// Noise added to a paint layer's colours (122122): an amount, 0 to 4 shown as 0 to 400, and
// the Gaussian and Monochrome options. Each opening draws a seed; the noise of a cell is a
// function of its place and the seed alone.
class CSimpleNoiseDialog : public CAdjustmentDlgBase {
 public:
  CSimpleNoiseDialog();

  gCStatus CreateControls(uint64_t creationParameter) override;
  gCStatus GetControlValue(uint32_t controlId, float* value) override;
  void OnControlChanged(uint32_t controlId, float value) override;
  void ResetForLine() override;
  void BeforeOpeningChecks() override;
  uint32_t GetSeed() const { return record_.noise.seed; }
};
