/*
 * Edits the colour settings in record_ through four sliders and two toggles, and updates the
 * preview after each control change. Setting ties a slider's id to its field, so reading and
 * writing share one mapping. The hue for colourizing has no control: it is asked for before the
 * dialog opens and then follows colour change messages while it is open.
 */
#include "ui/panes/CContrastDlg.h"

#include <algorithm>

#include "framework/core/CColourValue.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4SliderCreator.h"

namespace {
// Top to bottom, which is also the ring the sliders' Tab follows.
constexpr uint32_t kSliders[4] = {kColourBrightnessSlider, kColourContrastSlider, kColourHueSlider,
                                  kColourSaturationSlider};
}  // namespace

CContrastDlg::CContrastDlg()
    : CAdjustmentDlgBase(adjust_ids::kColourPane, kAdjustKindColour, adjust_ids::kShowColour) {
  record_.colour = ColourAdjustSettings{};
}

// Null means the id is not a slider's; the callers then go on to test the toggles.
float* CContrastDlg::Setting(uint32_t controlId) {
  switch (controlId) {
    case kColourBrightnessSlider:
      return &record_.colour.brightness;
    case kColourContrastSlider:
      return &record_.colour.contrast;
    case kColourSaturationSlider:
      return &record_.colour.saturation;
    case kColourHueSlider:
      return &record_.colour.hueShift;
    default:
      return nullptr;
  }
}

gCStatus CContrastDlg::CreateControls(uint64_t) {
  CKV4SliderCreator setup(CKV4SliderCreator::kNoText, 0, 1, -100.0f, 100.0f);
  setup.liveReporting = 1;
  setup.bipolar = 1;
  // Setting's result is used without a null test, so each id put in kSliders also needs a case
  // there.
  for (uint32_t id : kSliders)
    if (const gCStatus s = AddSlider(id, setup, *Setting(id)); s != 0) return s;
  CKV4Slider* ring[4] = {};
  for (int i = 0; i < 4; ++i) ring[i] = dynamic_cast<CKV4Slider*>(FindControl(kSliders[i]));
  for (int i = 0; i < 4; ++i) {
    if (ring[i] == nullptr) continue;
    // The additions wrap the ring without negative indices: slider 0 has 1 as its next and (0 + 3)
    // % 4 = 3 as its previous.
    ring[i]->SetNextSlider(ring[(i + 1) % 4]);
    ring[i]->SetPreviousSlider(ring[(i + 3) % 4]);
  }
  if (const gCStatus s = AddToggle(kColourFlattenToggle, 0); s != 0) return s;
  return AddToggle(kColourColourizeToggle, 0);
}

gCStatus CContrastDlg::GetControlValue(uint32_t controlId, float* value) {
  // Fields run from -1 to 1 and control values from 0 to 1, so a neutral 0 is shown at 0.5 and 0.5
  // at 0.75. OnControlChanged does the reverse.
  if (float* setting = Setting(controlId)) {
    *value = (*setting + 1.0f) * 0.5f;
    return 0;
  }
  if (controlId == kColourFlattenToggle) {
    *value = record_.colour.flatten != 0 ? 1.0f : 0.0f;
    return 0;
  }
  if (controlId == kColourColourizeToggle) {
    *value = record_.colour.colourize != 0 ? 1.0f : 0.0f;
    return 0;
  }
  return 2;
}

void CContrastDlg::OnControlChanged(uint32_t controlId, float value) {
  if (float* setting = Setting(controlId)) {
    *setting = std::clamp(value, 0.0f, 1.0f) * 2.0f - 1.0f;
  } else if (controlId == kColourFlattenToggle) {
    record_.colour.flatten = value == 1.0f ? 1 : 0;
  } else if (controlId == kColourColourizeToggle) {
    record_.colour.colourize = value == 1.0f ? 1 : 0;
  }
  (void)UpdatePreview();
}

void CContrastDlg::ResetForLine() {
  // The hue comes from the current colour and not from a control, so it survives the reset.
  const float hue = record_.colour.colourizeHue;
  record_.colour = ColourAdjustSettings{};
  record_.colour.colourizeHue = hue;
}

void CContrastDlg::BeforeOpeningChecks() {
  // The reset comes first; if the request for the colour then fails, the hue kept by ResetForLine
  // stays in use.
  ResetForLine();
  CColourValue colour;
  if (ForwardToEngineNoFlag(kMsgColourAdjustGetColour, reinterpret_cast<uint64_t>(this),
                            reinterpret_cast<uint64_t>(&colour)) == 0) {
    record_.colour.colourizeHue = std::clamp(colour.hue, 0.0f, 1.0f);
  }
}

int64_t CContrastDlg::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  if (id == kMsgColourAdjustColourChanged && b != 0 && flag != 0) {
    // While closed, the change is only passed on. BeforeOpeningChecks asks for the colour again
    // anyway.
    if (open == 0) return CAdjustmentDlgBase::HandleMessage(id, a, b, flag);
    record_.colour.colourizeHue =
        std::clamp(reinterpret_cast<const CColourValue*>(b)->hue, 0.0f, 1.0f);
    (void)UpdatePreview();
    return CAdjustmentDlgBase::HandleMessage(id, a, b, flag);
  }
  return CAdjustmentDlgBase::HandleMessage(id, a, b, flag);
}
