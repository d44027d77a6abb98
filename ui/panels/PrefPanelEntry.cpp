/*
 * Gathers a new scale and turn for the panels and sends them to the system only in ApplyValues.
 * LoadValues sets both pending fields to -1, meaning unchanged, and moves the sliders to the
 * current settings. After that a drag, a reset button or a number typed into a prompt writes a
 * pending field, and ApplyValues sends a command for each one that is no longer -1. The forget
 * button stands apart: it clears the saved panel states at the click.
 */
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3PreferencesPane.h"
#include "ui/panels/PrefPages.h"
#include "ui/panels/PrefsIds.h"
#include "ui/panes/CKV3Pane.h"

namespace {

constexpr uint32_t kScaleSlider = 126001u;
constexpr uint32_t kRotationSlider = 126002u;
constexpr uint32_t kScaleReset = 126003u;
constexpr uint32_t kRotationReset = 126004u;
constexpr uint32_t kForgetButton = 126005u;
constexpr uint32_t kPageNote = 126006u;
// The sliders' own labels, and their units: the scale's "%" whole, the turn's degrees the last
// part of the units text.
constexpr uint32_t kScaleLabel = 126007u;
constexpr uint32_t kRotationLabel = 126008u;
constexpr uint32_t kScaleUnits = 3000000272u;
constexpr uint32_t kDegreesUnits = 3000000273u;
constexpr uint32_t kScaleTitle = 3000000444u;
constexpr uint32_t kRotationTitle = 3000000445u;
// A slider position p from 0 to 1 stands for the scale 0.25 + p * 1.75, so its ends are 25 and 200
// percent. The same bounds are repeated as literals in BuildControls and TakeTypedValue, and the
// reset position 3/7 follows from them, so they have to change together.
constexpr float kLowestScale = 0.25f;
constexpr float kScaleSpan = 1.75f;

}  // namespace

double ParseTypedDecimal(const gCString& text) {
  const int64_t n = text.GetLength();
  int64_t i = 0;
  while (i < n && (text.CharAt(i) == u' ' || text.CharAt(i) == u'\t')) ++i;
  bool negative = false;
  if (i < n && (text.CharAt(i) == u'+' || text.CharAt(i) == u'-')) {
    negative = text.CharAt(i) == u'-';
    ++i;
  }
  double value = 0.0;
  bool digits = false;
  while (i < n && text.CharAt(i) >= u'0' && text.CharAt(i) <= u'9') {
    value = value * 10.0 + static_cast<double>(text.CharAt(i) - u'0');
    digits = true;
    ++i;
  }
  if (i < n && text.CharAt(i) == u'.') {
    ++i;
    double scale = 0.1;
    while (i < n && text.CharAt(i) >= u'0' && text.CharAt(i) <= u'9') {
      value += scale * static_cast<double>(text.CharAt(i) - u'0');
      scale *= 0.1;
      digits = true;
      ++i;
    }
  }
  // Digits on either side of the point are enough: ".5" reads 0.5 and "5." reads 5, while a lone
  // sign or point is no number.
  if (!digits) return 0.0;
  // Long digit runs could overflow to infinity; no panel value is that large anyway.
  if (value > 1.0e9) value = 1.0e9;
  return negative ? -value : value;
}

CKV3PrefPanelEntry::CKV3PrefPanelEntry() : CKV3PreferenceEntry(prefs_ids::kPanelPage) {}

gCStatus CKV3PrefPanelEntry::BuildControls() {
  CWidget* page = GetPageWidget();
  if (page == nullptr) return kStatusCreateFailed;
  // Each slider names what it sets; its unit follows its whole number in the field.
  gCString scaleLabel, rotationLabel, percent, degrees;
  GetAppString(&scaleLabel, kScaleLabel, 0);
  GetAppString(&rotationLabel, kRotationLabel, 0);
  GetAppString(&percent, kScaleUnits, 0);
  GetAppString(&degrees, kDegreesUnits, 2);
  CKV4Slider* scale = AttachSlider(kScaleSlider, scaleLabel, 0, 25.0f, 200.0f, 1, percent);
  CKV4Slider* rotation = AttachSlider(kRotationSlider, rotationLabel, 0, 0.0f, 360.0f, 1, degrees);
  if (scale != nullptr && rotation != nullptr) {
    scale->SetNextSlider(rotation);
    rotation->SetPreviousSlider(scale);
  }
  (void)AttachControl(new CKV3PushButton(), kScaleReset, prefs_ids::kResetCaption);
  (void)AttachControl(new CKV3PushButton(), kRotationReset, prefs_ids::kResetCaption);
  (void)AttachControl(new CKV3PushButton(), kForgetButton, 0);
  CWidget* note = page->FindChildById(kPageNote);
  // The rows hang below the note, so a taller note pushes them all down. With its bottom at 40 the
  // base is 52: the sliders stand at 52 and 86, their reset buttons one unit higher at 51 and 85,
  // the forget button at 132, and the page becomes 164 high.
  const int32_t base = note != nullptr ? note->GetContentBounds().bottom + 12 : 10;
  const auto place = [&](uint32_t id, int32_t y) {
    if (CKV2Control* control = FindControl(id))
      if (CWidget* widget = control->GetWidget())
        (void)widget->SetPosition(widget->GetPosition().x, y, 0);
  };
  place(kScaleReset, base - 1);
  place(kRotationReset, base + 33);
  place(kScaleSlider, base);
  place(kRotationSlider, base + 34);
  place(kForgetButton, base + 80);
  (void)page->SetSize(page->GetWidth(), base + 112, 0);
  return kStatusOk;
}

gCStatus CKV3PrefPanelEntry::LoadValues() {
  pendingScale = -1.0f;
  pendingRotation = -1.0f;
  float scale = 1.0f, rotation = 0.0f;
  if (CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates()) {
    scale = states->GetPanelScale();
    rotation = states->GetPanelRotation();
  }
  // Inverse of the mapping in OnMessage: a scale of 1.125 gives (1.125 - 0.25) / 1.75 = 0.5.
  WriteControl(kScaleSlider, (scale - kLowestScale) / kScaleSpan);
  // A full turn shows as none.
  WriteControl(kRotationSlider, rotation >= 1.0f ? 0.0f : rotation);
  return kStatusOk;
}

// The mark -1 cannot clash with a chosen value, since the scale starts at 0.25 and the turn at 0.
// The fields keep their values here; LoadValues is what sets them back.
gCStatus CKV3PrefPanelEntry::ApplyValues() {
  if (pendingScale != -1.0f)
    (void)SendCommand(prefs_ids::kCmdPanelScale, CommandParameter::Real(pendingScale), this);
  if (pendingRotation != -1.0f)
    (void)SendCommand(prefs_ids::kCmdPanelRotation, CommandParameter::Real(pendingRotation), this);
  return kStatusOk;
}

// Turns the typed number into the unit the commands take: "150" becomes the scale 1.5 and "90" a
// quarter turn, 0.25. Text without a number reads 0 and so ends as the lowest scale, 0.25, or as
// no turn.
void CKV3PrefPanelEntry::TakeTypedValue(uint32_t controlId, const gCString& text) {
  const double number = ParseTypedDecimal(text);
  if (controlId == kScaleSlider) {
    double scale = number / 100.0;
    if (scale < 0.25) scale = 0.25;
    if (scale > 2.0) scale = 2.0;
    pendingScale = static_cast<float>(scale);
  } else if (controlId == kRotationSlider) {
    double degrees = number;
    if (degrees < 0.0) degrees = 0.0;
    if (degrees > 360.0) degrees = 360.0;
    pendingRotation = static_cast<float>(degrees / 360.0);
  }
}

int64_t CKV3PrefPanelEntry::OnMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  if (id == control_msg::kValueChanged && b != 0) {
    const auto* control = reinterpret_cast<const CKV2Control*>(a);
    const float position = *reinterpret_cast<const float*>(b);
    if (control == nullptr) return 0;
    if (control->GetControlId() == kScaleSlider) {
      pendingScale = position * kScaleSpan + kLowestScale;
      return 3;
    }
    if (control->GetControlId() == kRotationSlider) {
      pendingRotation = position;
      return 3;
    }
    return 0;
  }
  if (id == prefs_ids::kMsgPromptText && b != 0) {
    // The prompt's text does not say which slider it is for. OnControlClicked put the slider's id
    // into the dialog data under kDialogKey, and it is read back from the pane here.
    const auto* prompt = dynamic_cast<CKV3Pane*>(reinterpret_cast<gCCmdTarget*>(a));
    const CKV4DialogCustomData* item =
        prompt != nullptr ? prompt->FindCommandParam(prefs_ids::kDialogKey) : nullptr;
    if (item != nullptr)
      TakeTypedValue(static_cast<uint32_t>(item->value), *reinterpret_cast<const gCString*>(b));
    return 3;
  }
  return 0;
}

int64_t CKV3PrefPanelEntry::OnControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  const uint32_t id = control->GetControlId();
  switch (id) {
    case kScaleReset:
      pendingScale = 1.0f;
      // Full size lies at (1 - 0.25) / 1.75 = 3/7 of the slider.
      WriteControl(kScaleSlider, 3.0f / 7.0f);
      RedrawPage();
      return 2;
    case kRotationReset:
      pendingRotation = 0.0f;
      WriteControl(kRotationSlider, 0.0f);
      RedrawPage();
      return 2;
    case kForgetButton:
      if (CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates())
        (void)states->ClearStates();
      if (GetPane() != nullptr) GetPane()->ShowRestartNotice();
      return 2;
    case kScaleSlider:
    case kRotationSlider: {
      IPoint at{};
      if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
      // The prompt is given the neutral value, 100 percent or 0 degrees, and not the slider's
      // present one. The answer arrives later in OnMessage as kMsgPromptText.
      CKV3StringPromptSetup prompt(id == kScaleSlider ? kScaleTitle : kRotationTitle, at,
                                   gCString::FromInt(id == kScaleSlider ? 100 : 0), 1, gCString(),
                                   -1);
      (void)AddCustomData(&prompt.customItems, prefs_ids::kDialogKey, id);
      (void)GetUiHost()->HandleCommand(prefs_ids::kCmdShowStringPrompt, &prompt, this);
      return 2;
    }
    default:
      return 0;
  }
}
