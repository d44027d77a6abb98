/*
 * Keeps the pane's controls and the engine's colour in step in both directions. Edits go out
 * through ForwardToEngine, and notices about colour, metallic value and tracing come back through
 * OnPaneMessage. The pane's own address travels as the first parameter, which is how its own
 * echoes are told from changes made elsewhere. OnOpening adds the extra controls if they are
 * missing and then loads the current values. UpdateAutoTrace decides whether the sliders can be
 * used.
 */
#include "ui/panes/CKV3FloatingPreciseColourPane.h"

#include <algorithm>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/ControlMessages.h"

namespace floating_ids = floating_precise_ids;

namespace {

constexpr float kSmallestTitle = 9.0f;
constexpr int kMostTitleSteps = 6;
constexpr int32_t kTitleMargin = 6;  // below the title, as the resource leaves it

gCString Part(uint32_t id, uint32_t part) {
  gCString text;
  GetAppString(&text, id, part);
  return text;
}

}  // namespace

// With destroyWhenClosed at 0 the same object can be opened again, so the work in OnOpening has to
// be repeatable.
CKV3FloatingPreciseColourPane::CKV3FloatingPreciseColourPane() {
  contentId = floating_ids::kPane;
  titleTextId = precise_ids::kPane;
  panelStateId = floating_ids::kPanelState;
  modal = 0;
  destroyWhenClosed = 0;
  mode_ = 2;
}

void CKV3FloatingPreciseColourPane::FitTitle() {
  CWidget* content = GetContentWidget();
  auto* title = content != nullptr
                    ? dynamic_cast<CTxWidget*>(content->FindChildById(floating_ids::kTitle))
                    : nullptr;
  if (title == nullptr) return;
  gCString now;
  title->GetText(now);
  // Text already present means the title was fitted before. Stopping here keeps a reopened pane
  // from shrinking it again.
  if (now.GetLength() != 0) return;
  const gCString text = Part(floating_ids::kTitleText, 0)
                            .Concat(gCString(u"\n"))
                            .Concat(Part(floating_ids::kTitleText, 1));
  (void)title->SetText(text, 1, 1);
  (void)title->SetJustification(2, 1, 0);
  const CWidget* parent = title->GetParent();
  if (parent == nullptr) return;
  // Takes off a point at a time until the title is at least 20 narrower than its parent, reaches
  // size 9 or has had six steps. A title at 18 stops at 12 even if it is still too wide; one at
  // 11.5 can go to 10.5, 9.5 and then 9.
  for (int step = 0; step < kMostTitleSteps; ++step) {
    if (title->GetWidth() <= parent->GetWidth() - 20) break;
    if (!(title->GetPointSize() > kSmallestTitle)) break;
    (void)title->SetPointSize(std::max(kSmallestTitle, title->GetPointSize() - 1.0f), 1, 1);
  }
  // Sized to its two lines the title may reach past the content: the pane grows to hold it.
  const int32_t bottom = title->GetPosition().y + title->GetHeight() + kTitleMargin;
  // A title at y = 10 with a height of 40 needs 56 with its margin, so content of height 50 grows
  // to 56.
  if (bottom > content->GetHeight()) {
    (void)content->SetHeight(bottom, 0);
    (void)FitHeightToContent(0);
  }
}

// Reads the picker mode and the tracing state first, then settles the working colour, and redraws
// once working_ holds it.
gCStatus CKV3FloatingPreciseColourPane::OnOpening(uint32_t, uint32_t, uint64_t parameter) {
  // The slider is made, and linked with the six others, if an earlier opening hasn't done so
  // already.
  if (FindSlider(floating_ids::kMetallic) == nullptr &&
      MakeSlider(floating_ids::kMetallic, floating_ids::kMetallicText, true, 1.0f) != nullptr) {
    const uint32_t ring[7] = {
        precise_ids::kHue,   precise_ids::kLightness, precise_ids::kSaturation, precise_ids::kRed,
        precise_ids::kGreen, precise_ids::kBlue,      floating_ids::kMetallic};
    LinkSliders(ring, 7);
  }
  FitTitle();
  if (FindControl(floating_ids::kTraceToggle) == nullptr)
    (void)MakeControl<CKV2Button>(floating_ids::kTraceToggle, 0);
  (void)SetMode(GetUiHost()->GetPickerMode(PickerModeSlot::kShared));
  UpdateAutoTrace(nullptr, 0);
  if (parameter != 0) {
    working_ = *reinterpret_cast<const CColourValue*>(parameter);
  } else {
    // The same message id serves both ways in this class: ForwardToEngine hands a colour over,
    // while the NoFlag form has the engine fill in the variable whose address is passed.
    CColourValue engine;
    (void)ForwardToEngineNoFlag(kMsgEngineSetColour, reinterpret_cast<uint64_t>(this),
                                reinterpret_cast<uint64_t>(&engine));
    working_ = engine;
  }
  RedrawForColour();
  (void)PlaceMarkers(0);
  UpdateControls(0);
  UpdateMetallicSlider(-1.0f, 0);
  (void)SetColour(GetUiHost()->GetInterfaceTint(), 0);
  return kStatusOk;
}

int64_t CKV3FloatingPreciseColourPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b,
                                                     int32_t flag) {
  // a carries the sender's address, so this is false for messages this pane caused itself.
  const bool fromOther = !ParamIsObject(a, this);
  switch (id) {
    // Without the flag the message is a question rather than a new value, so the slider is left
    // alone. b is the address of a float.
    case kMsgMetallicValue:
      if (flag != 0 && fromOther && b != 0)
        UpdateMetallicSlider(*reinterpret_cast<const float*>(b), 1);
      return 0;
    case kMsgTracingChanged:
    // The notice isn't used as the new state; the engine is asked for it afresh.
    case kMsgTracingImageChanged: {
      uint32_t state = 0;
      (void)ForwardToEngineNoFlag(kMsgAutoTraceState, reinterpret_cast<uint64_t>(this),
                                  reinterpret_cast<uint64_t>(&state));
      UpdateAutoTrace(&state, 1);
      return 0;
    }
    case kMsgAutoTraceState:
      if (flag != 0 && b != 0) UpdateAutoTrace(reinterpret_cast<const uint32_t*>(b), 1);
      return 0;
    case kMsgDiamondColour:
      if (b == 0) return 0;
      // Comes before the forward because working_, not the colour in b, is what goes to the
      // engine.
      SetEditColour(*reinterpret_cast<const CColourValue*>(b), 1);
      (void)ForwardToEngine(kMsgEngineSetColour, reinterpret_cast<uint64_t>(this),
                            reinterpret_cast<uint64_t>(&working_));
      return 0;
    case kMsgEngineColourChanged:
      // Our own edits come back as notices too: taking them again would only repaint.
      if (fromOther && b != 0) SetEditColour(*reinterpret_cast<const CColourValue*>(b), 1);
      return 0;
    default:
      return CKV3PreciseColourPane::OnPaneMessage(id, a, b, flag);
  }
}

// A click just issues the command. The sliders and the trace widgets change when UpdateAutoTrace
// runs, not here.
int64_t CKV3FloatingPreciseColourPane::OnOtherControlChanged(CKV2Control* control) {
  if (control != nullptr && control->GetControlId() == floating_ids::kTraceToggle)
    (void)GetUiHost()->HandleCommand(floating_ids::kToggleAutoTrace, nullptr, this);
  return 0;
}

gCStatus CKV3FloatingPreciseColourPane::OnColourEdited(const CColourValue& colour) {
  // The message takes a plain address, so a copy is sent and the caller's const colour stays out
  // of the receiver's reach.
  CColourValue sent = colour;
  (void)ForwardToEngine(kMsgEngineSetColour, reinterpret_cast<uint64_t>(this),
                        reinterpret_cast<uint64_t>(&sent));
  return kStatusOk;
}

gCStatus CKV3FloatingPreciseColourPane::OnOtherSliderChanged(uint32_t controlId, float value) {
  // The engine is given values from 0 to 1: 1.2 goes out as 1. Sliders with other ids are accepted
  // and ignored.
  value = std::clamp(value, 0.0f, 1.0f);
  if (controlId == floating_ids::kMetallic)
    (void)ForwardToEngine(kMsgMetallicValue, reinterpret_cast<uint64_t>(this),
                          reinterpret_cast<uint64_t>(&value));
  return kStatusOk;
}

void CKV3FloatingPreciseColourPane::UpdateMetallicSlider(float value, uint32_t redraw) {
  // The variable holding -1 is also where the engine writes its value, which is then passed on to
  // the slider. The exact comparison works because -1 has an exact float form.
  if (value == -1.0f)
    (void)ForwardToEngineNoFlag(kMsgMetallicValue, reinterpret_cast<uint64_t>(this),
                                reinterpret_cast<uint64_t>(&value));
  CKV2Control* slider = FindControl(floating_ids::kMetallic);
  if (slider == nullptr) return;
  (void)slider->HandleMessage(control_msg::kValue, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&value), 1);
  if (redraw != 0)
    if (CWidget* widget = slider->GetWidget()) widget->Update();
}

void CKV3FloatingPreciseColourPane::UpdateAutoTrace(const uint32_t* given, uint32_t redraw) {
  uint32_t state = 0;
  if (given != nullptr) {
    state = *given;
  } else {
    (void)ForwardToEngineNoFlag(kMsgAutoTraceState, reinterpret_cast<uint64_t>(this),
                                reinterpret_cast<uint64_t>(&state));
  }
  if (state != 0) {
    // Tracing is on only while there is a traced colour to show.
    uint64_t traced = 0;
    (void)ForwardToEngineNoFlag(kMsgAutoTraceColour, reinterpret_cast<uint64_t>(this),
                                reinterpret_cast<uint64_t>(&traced));
    if (traced == 0) state = 0;
  }
  // The inverse of the state: with tracing on it is 0, so the sliders are disabled, kTraceOff is
  // hidden and kTraceOn gets 0 ^ 1 = 1 and is shown.
  const uint32_t enabled = state != 0 ? 0u : 1u;
  // The toggle isn't a slider and so keeps working, which leaves a way to switch tracing off
  // again.
  for (CKV2Control* control : Controls())
    if (control->GetKind() == ControlKind::kSlider) (void)control->SetEnabled(enabled, 1, 1);
  if (CWidget* content = GetContentWidget()) {
    if (CWidget* off = content->FindChildById(floating_ids::kTraceOff)) off->SetVisible(enabled, 0);
    if (CWidget* on = content->FindChildById(floating_ids::kTraceOn))
      on->SetVisible(enabled ^ 1u, 0);
  }
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
}
