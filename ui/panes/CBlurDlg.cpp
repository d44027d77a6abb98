/*
 * Edits the blur radius in record_, which runs from 0 to 100 while the slider's value runs from 0
 * to 1, and updates the preview after each control change.
 */
#include "ui/panes/CBlurDlg.h"

#include <algorithm>

#include "ui/controls/CKV4SliderCreator.h"

CBlurDlg::CBlurDlg()
    : CAdjustmentDlgBase(adjust_ids::kBlurPane, kAdjustKindBlur, adjust_ids::kShowBlur) {
  record_.radius = 4.0f;
}

gCStatus CBlurDlg::CreateControls(uint64_t) {
  CKV4SliderCreator setup(3000000271u, 0, 0, 0.0f, 100.0f);
  setup.liveReporting = 1;
  setup.bipolar = 0;
  // The slider starts at the record's value: radius 4 becomes 0.04.
  return AddSlider(kBlurRadiusSlider, setup, record_.radius / 100.0f);
}

gCStatus CBlurDlg::GetControlValue(uint32_t controlId, float* value) {
  if (controlId != kBlurRadiusSlider) return 2;
  *value = record_.radius / 100.0f;
  return 0;
}

void CBlurDlg::OnControlChanged(uint32_t controlId, float value) {
  if (controlId == kBlurRadiusSlider) record_.radius = std::clamp(value, 0.0f, 1.0f) * 100.0f;
  (void)UpdatePreview();
}
