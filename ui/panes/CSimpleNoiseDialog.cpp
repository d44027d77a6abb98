/*
 * Drives a noise adjustment's settings from one slider and two toggles. The slider runs from 0 to
 * 1 and the stored amount from 0 to 4, so reads multiply by 0.25 and writes by 4. A control change
 * updates the record first and then has the preview redone from it.
 */
#include "ui/panes/CSimpleNoiseDialog.h"

#include <algorithm>

#include "framework/core/FractalNoise.h"
#include "ui/controls/CKV4SliderCreator.h"

CSimpleNoiseDialog::CSimpleNoiseDialog()
    : CAdjustmentDlgBase(adjust_ids::kNoisePane, kAdjustKindNoise, adjust_ids::kShowNoise) {
  record_.noise = NoiseSettings{};
  record_.noise.seed = 0;  // an apply message before any opening uses seed 0
}

gCStatus CSimpleNoiseDialog::CreateControls(uint64_t) {
  CKV4SliderCreator setup(CKV4SliderCreator::kNoText, 0, 1, 0.0f, 400.0f);
  setup.liveReporting = 1;
  setup.bipolar = 0;
  if (const gCStatus s = AddSlider(kNoiseAmountSlider, setup, record_.noise.amount * 0.25f); s != 0)
    return s;
  if (const gCStatus s = AddToggle(kNoiseGaussianToggle, 0); s != 0) return s;
  return AddToggle(kNoiseMonochromeToggle, 0);
}

gCStatus CSimpleNoiseDialog::GetControlValue(uint32_t controlId, float* value) {
  switch (controlId) {
    case kNoiseAmountSlider:
      *value = record_.noise.amount * 0.25f;
      return 0;
    case kNoiseGaussianToggle:
      *value = record_.noise.gaussian != 0 ? 1.0f : 0.0f;
      return 0;
    case kNoiseMonochromeToggle:
      *value = record_.noise.monochrome != 0 ? 1.0f : 0.0f;
      return 0;
    default:
      return 2;
  }
}

void CSimpleNoiseDialog::OnControlChanged(uint32_t controlId, float value) {
  switch (controlId) {
    case kNoiseAmountSlider:
      // Clamped before scaling, so the stored amount keeps to 0 to 4: a slider value of 0.5 stores
      // 2, and 1.3 stores 4.
      record_.noise.amount = std::clamp(value, 0.0f, 1.0f) * 4.0f;
      break;
    case kNoiseGaussianToggle:
      record_.noise.gaussian = value == 1.0f ? 1 : 0;
      break;
    case kNoiseMonochromeToggle:
      record_.noise.monochrome = value == 1.0f ? 1 : 0;
      break;
    default:
      break;
  }
  (void)UpdatePreview();
}

void CSimpleNoiseDialog::ResetForLine() {
  record_.noise.amount = 0.25f;
  record_.noise.gaussian = 0;
  record_.noise.monochrome = 1;
}

void CSimpleNoiseDialog::BeforeOpeningChecks() {
  uint16_t pair[2] = {0, 0};
  SeedRandomPair(pair);
  // The seed comes from the first of the two drawn values alone, so it lies between 0 and 65535.
  record_.noise.seed = pair[0];
}
