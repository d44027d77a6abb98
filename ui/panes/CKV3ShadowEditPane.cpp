/*
 * Edits a private copy of a drop shadow record and hands it over only on OK. OnOpening stores a
 * range-checked copy in shadow_, and ShowShadow pushes that copy out to the sliders, the colour
 * button and the preview's effect. Slider messages, drags on the pad and answers from the colour
 * pickers each write to shadow_ first and then call ShowShadow, so the controls and the preview
 * follow the one record. Dismiss closes with the result it is given, and OnCleanup sends the copy
 * to the owner when that result is the OK id.
 */
#include "ui/panes/CKV3ShadowEditPane.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/backbone/core/InterfaceSounds.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4SliderCreator.h"
#include "ui/controls/ControlMessages.h"
#include "ui/panes/CKV3PreciseColourPane.h"
#include "ui/panes/ColourButtonHold.h"

namespace edit_ids = shadow_ids;
using EditShadow = shadow_edit::ShadowSettings;

namespace shadow_edit {

// Finite values are clamped, so a size of 80 becomes 50 and an offset of -70 becomes -50. NaN and
// infinity fall back to the default instead, because std::clamp would let a NaN through unchanged.
EditShadow Sanitised(const EditShadow& from) {
  const EditShadow defaults;
  EditShadow to = from;
  // Alpha is forced to full here because the strength of the shadow is kept in opacity alone.
  to.colour = from.colour | 0xFF000000u;
  to.opacity =
      std::isfinite(from.opacity) ? std::clamp(from.opacity, 0.0f, 1.0f) : defaults.opacity;
  to.size = std::isfinite(from.size) ? std::clamp(from.size, 0.0f, kMaxSize) : defaults.size;
  to.offsetX = std::clamp(from.offsetX, -kMaxOffset, kMaxOffset);
  to.offsetY = std::clamp(from.offsetY, -kMaxOffset, kMaxOffset);
  return to;
}

float SizeFromFraction(float fraction) { return std::clamp(fraction, 0.0f, 1.0f) * kMaxSize; }

// Maps 0 to -50, 0.5 to 0 and 1 to 50. Rounding rather than truncating absorbs float error, so an
// offset sent through FractionOfOffset comes back as the same whole number.
int32_t OffsetFromFraction(float fraction) {
  return RoundHalfAway(std::clamp(fraction, 0.0f, 1.0f) * 100.0f - 50.0f);
}

float FractionOfSize(float size) { return size / kMaxSize; }

// Expects an offset of -50 to 50. Anything lower gives a negative fraction, which ShowShadow takes
// to mean that there is no value to send.
float FractionOfOffset(int32_t offset) { return static_cast<float>(offset + 50) / 100.0f; }

}  // namespace shadow_edit

namespace {

// The array order is the ring order: CreateControls links each slider to its neighbours here and
// wraps at the ends.
constexpr uint32_t kSliderRing[4] = {edit_ids::kSize, edit_ids::kOpacity, edit_ids::kOffsetX,
                                     edit_ids::kOffsetY};

// The result is in the widget's own coordinates, so that DragOffsets can subtract the press point
// from it.
IPoint PointerInShadowPane(const CWidget* widget) {
  IPoint point;
  if (CAppBase* app = GetApp()) app->GetPointerPosition(point);
  widget->WindowToLocal(point);
  return point;
}

}  // namespace

CKV3ShadowEditPane::CKV3ShadowEditPane() {
  contentId = edit_ids::kPane;
  modal = 1;
  destroyWhenClosed = 1;
}

CKV3ShadowEditPane::~CKV3ShadowEditPane() = default;

gCStatus CKV3ShadowEditPane::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kStatusOk;
  // Takes over the control it is given: the control is either added to the pane or deleted here,
  // when its widget is missing or a setup step fails. Callers must not keep the pointer.
  const auto make = [&](CKV2Control* control, uint32_t id, auto attach) {
    CWidget* widget = content->FindChildById(id);
    if (control == nullptr) return;
    if (widget == nullptr) {
      delete control;
      return;
    }
    // The attach callbacks receive only the control, so its widget, owner and id have to be in
    // place before they run.
    control->SetWidget(widget);
    control->SetOwner(this);
    control->SetControlId(id);
    if (attach(control) != 0 || AddControl(control) != 0) delete control;
  };
  if (CWidget* pad = content->FindChildById(edit_ids::kPad)) {
    (void)CKV3PushButton::AttachIconWidget(pad);
    // The pad is made a button so that a press on it reaches OnControlPressed, which starts the
    // drag.
    make(new CKV2Button(), edit_ids::kPad, [](CKV2Control* c) { return c->Attach(0); });
  }
  struct SliderRow {
    uint32_t id;
    uint32_t units;
    uint32_t percent;
    float low;
    float high;
  };
  // The offset limits are written out here and again in the two offset conversions, so a change to
  // kMaxOffset has to be carried to both places.
  const SliderRow rows[] = {
      {edit_ids::kSize, edit_ids::kPixelsText, 0, 0.0f, shadow_edit::kMaxSize},
      {edit_ids::kOpacity, CKV4SliderCreator::kNoText, 1, 0.0f, 1.0f},
      {edit_ids::kOffsetX, edit_ids::kPixelsText, 0, -50.0f, 50.0f},
      {edit_ids::kOffsetY, edit_ids::kPixelsText, 0, -50.0f, 50.0f},
  };
  for (const SliderRow& row : rows) {
    const CKV4SliderCreator record(row.units, row.percent, 1, row.low, row.high);
    make(new CKV4Slider(), row.id,
         [&record](CKV2Control* c) { return static_cast<CKV4Slider*>(c)->Attach(&record); });
  }
  // Linking waits until all the sliders have been made, since each needs both neighbours. Adding 3
  // modulo 4 steps back without going negative: for index 0 the previous slider is index 3. A
  // missing slider is skipped and leaves a null link in its neighbours.
  for (int i = 0; i < 4; ++i) {
    auto* slider = dynamic_cast<CKV4Slider*>(FindControl(kSliderRing[i]));
    if (slider == nullptr) continue;
    slider->SetNextSlider(dynamic_cast<CKV4Slider*>(FindControl(kSliderRing[(i + 1) % 4])));
    slider->SetPreviousSlider(dynamic_cast<CKV4Slider*>(FindControl(kSliderRing[(i + 3) % 4])));
  }
  make(new CKV2Button(), edit_ids::kColour, [](CKV2Control* c) { return c->Attach(0); });
  return kStatusOk;
}

// The caller's record is only read, so cancelling leaves it as it was. An existing copy is reused
// and overwritten when the pane opens again.
gCStatus CKV3ShadowEditPane::OnOpening(uint32_t, uint32_t, uint64_t parameter) {
  const auto* setup = reinterpret_cast<const CKV3ShadowEditSetup*>(parameter);
  if (setup == nullptr || setup->shadow == nullptr) return kStatusBadParameter;
  if (!shadow_) {
    shadow_.reset(new (std::nothrow) EditShadow());
    if (!shadow_) return kStatusCreateFailed;
  }
  *shadow_ = shadow_edit::Sanitised(*setup->shadow);
  ShowShadow(-1, 0);
  (void)ForwardToUI(kMsgPlayInterfaceSound, reinterpret_cast<uint64_t>(this), 2);
  return kStatusOk;
}

gCStatus CKV3ShadowEditPane::Dismiss(uint32_t result) { return Close(0, 1, result); }

// The message carries a pointer into shadow_, which this pane owns, so the owner has to copy the
// settings while handling it. Any result other than OK sends nothing.
gCStatus CKV3ShadowEditPane::OnCleanup(uint32_t, uint32_t, uint64_t result) {
  gCCmdTarget* owner = GetPaneOwner();
  if (result != kControlPaneOkId || owner == nullptr || !shadow_) return kStatusOk;
  (void)owner->HandleMessage(edit_ids::kMsgShadowAnswer, reinterpret_cast<uint64_t>(this),
                             reinterpret_cast<uint64_t>(shadow_.get()), 1);
  return kStatusOk;
}

// The id limits which controls are refreshed; the preview's effect is brought up to date on every
// call.
void CKV3ShadowEditPane::ShowShadow(int32_t controlId, uint32_t redraw) {
  if (!shadow_) return;
  const EditShadow& s = *shadow_;
  for (CKV2Control* control : Controls()) {
    const uint32_t id = control->GetControlId();
    if (controlId >= 0 && id != static_cast<uint32_t>(controlId)) continue;
    // A negative value marks controls that take no fraction. Zero could not serve, as it is a
    // valid slider position.
    float fraction = -1.0f;
    switch (id) {
      case edit_ids::kSize:
        fraction = shadow_edit::FractionOfSize(s.size);
        break;
      case edit_ids::kOpacity:
        fraction = s.opacity;
        break;
      case edit_ids::kOffsetX:
        fraction = shadow_edit::FractionOfOffset(s.offsetX);
        break;
      case edit_ids::kOffsetY:
        fraction = shadow_edit::FractionOfOffset(s.offsetY);
        break;
      case edit_ids::kColour:
        if (auto* picture = dynamic_cast<CImWidget*>(control->GetWidget())) {
          // An image widget shows its colour only once its image is drawn again.
          (void)picture->SetColour(s.colour | 0xFF000000u, 0);
          (void)picture->RenderImage();
          picture->InvalidateContent(0);
        } else if (auto* face = dynamic_cast<CCoWidget*>(control->GetWidget())) {
          (void)face->SetColour(s.colour | 0xFF000000u, 0);
        }
        break;
      default:
        break;
    }
    if (fraction >= 0.0f)
      (void)control->HandleMessage(control_msg::kValue, reinterpret_cast<uint64_t>(this),
                                   reinterpret_cast<uint64_t>(&fraction), 1);
  }
  CWidget* content = GetContentWidget();
  CWidget* preview = content != nullptr ? content->FindChildById(edit_ids::kPreview) : nullptr;
  auto* effect = preview != nullptr
                     ? dynamic_cast<CWidgetEffectShadow*>(preview->GetEffectBehind(0))
                     : nullptr;
  // With no shadow effect behind the preview, only the controls are updated.
  if (effect != nullptr) {
    // Only the RGB part is replaced: an effect colour of 0x80112233 with a setting of 0xFF445566
    // gives 0x80445566. Opacity is set separately below, where 0.5 becomes 128 of 255.
    effect->SetColour((effect->GetColour() & 0xFF000000u) | (s.colour & 0x00FFFFFFu));
    (void)preview->OnEffectChanged(effect, 0);
    effect->SetRadius(s.size);
    (void)preview->OnEffectChanged(effect, 0);
    (void)effect->SetOpacity(static_cast<uint32_t>(RoundHalfAway(s.opacity * 255.0f)), 0);
    (void)preview->OnEffectChanged(effect, 0);
    (void)effect->SetOffset({s.offsetX, s.offsetY}, 0);
    (void)preview->OnEffectChanged(effect, 0);
  }
  // Callers that refresh several controls pass 0 until the last one, so the root is updated once.
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
}

// Non-finite input is dropped because the clamps would store a NaN. The stored value is then sent
// back to the slider, so offsets snap to whole numbers: 0.734 gives 23.4, is stored as 23 and
// returns as 0.73.
void CKV3ShadowEditPane::OnSliderChanged(uint32_t controlId, float fraction) {
  if (!shadow_ || !std::isfinite(fraction)) return;
  switch (controlId) {
    case edit_ids::kSize:
      shadow_->size = shadow_edit::SizeFromFraction(fraction);
      break;
    case edit_ids::kOpacity:
      shadow_->opacity = std::clamp(fraction, 0.0f, 1.0f);
      break;
    case edit_ids::kOffsetX:
      shadow_->offsetX = shadow_edit::OffsetFromFraction(fraction);
      break;
    case edit_ids::kOffsetY:
      shadow_->offsetY = shadow_edit::OffsetFromFraction(fraction);
      break;
    default:
      return;
  }
  ShowShadow(static_cast<int32_t>(controlId), 1);
}

// Takes a pointer to a CColourValue and packs it at once, so the sender's object need not outlive
// the call.
void CKV3ShadowEditPane::TakeColour(const void* colourValue) {
  if (!shadow_ || colourValue == nullptr) return;
  shadow_->colour = PackColour(*static_cast<const CColourValue*>(colourValue)) | 0xFF000000u;
  ShowShadow(static_cast<int32_t>(edit_ids::kColour), 1);
}

int64_t CKV3ShadowEditPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    // Here a is the control and b points to its new fraction, not to a value in pixels.
    case control_msg::kValueChanged: {
      const auto* control = reinterpret_cast<const CKV2Control*>(a);
      if (control != nullptr && b != 0)
        OnSliderChanged(control->GetControlId(), *reinterpret_cast<const float*>(b));
      return 0;
    }
    case kMsgFloatingColourAnswer:
      // The floating picker answers whoever asked: only this pane's own request is ours.
      if (ParamIsObject(a, static_cast<gCCmdTarget*>(this)))
        TakeColour(reinterpret_cast<const void*>(b));
      return 0;
    case kMsgPreciseColourAnswer:
      TakeColour(reinterpret_cast<const void*>(b));
      return 0;
    default:
      return 0;
  }
}

// A press on the pad runs the whole drag inside this call. Without a press point the drag is
// measured from the origin.
int64_t CKV3ShadowEditPane::OnControlPressed(CKV2Control* control, uint64_t data) {
  if (control == nullptr) return 0;
  if (control->GetControlId() == edit_ids::kPad) {
    const IPoint pressed = data != 0 ? *reinterpret_cast<const IPoint*>(data) : IPoint{};
    return DragOffsets(pressed);
  }
  if (control->GetControlId() == edit_ids::kColour && shadow_) {
    const ColourHold held =
        HoldColourButton(control, HeldPressEntry::kModal, shadow_->colour, this);
    // A quick release returns 0, so the press can end as a click and OnControlChanged opens the
    // precise pane. Other outcomes claim the press.
    return held == ColourHold::kReleased ? 0 : control_msg::kTakeOver;
  }
  return 0;
}

// The chosen colour does not come back from this call; it arrives later in OnPaneMessage as
// kMsgPreciseColourAnswer.
int64_t CKV3ShadowEditPane::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != edit_ids::kColour || !shadow_) return 0;
  CColourValue colour = ColourOfButton(shadow_->colour);
  (void)GetUiHost()->HandleCommand(kCmdShowPreciseColourForItem, &colour, this);
  return 0;
}

int64_t CKV3ShadowEditPane::DragOffsets(IPoint pressed) {
  CKV2Control* pad = FindControl(edit_ids::kPad);
  if (pad == nullptr || pad->GetWidget() == nullptr || !shadow_) return control_msg::kTakeOver;
  // Lives on this stack frame and is reached through a raw pointer, so the step must not run after
  // DragOffsets returns.
  struct Drag {
    CKV3ShadowEditPane* pane;
    CWidget* widget;
    IPoint pressed;
    IPoint last;
    int32_t x0;
    int32_t y0;
  } drag{this, pad->GetWidget(), pressed, pressed, shadow_->offsetX, shadow_->offsetY};
  HeldPress press;
  press.widget = pad->GetWidget();
  press.entry = HeldPressEntry::kModal;
  press.owner = &pad->Life();
  press.context = &drag;
  press.step = [](void* context) {
    auto& d = *static_cast<Drag*>(context);
    const IPoint at = PointerInShadowPane(d.widget);
    if (at.x == d.last.x && at.y == d.last.y) return true;
    d.last = at;
    EditShadow& s = *d.pane->shadow_;
    // Offsets are worked out from the start of the drag, not added up step by step. Starting at 10
    // with the press at 30, a pointer at 45 gives 25 and one at 90 gives 70, clamped to 50; moving
    // back takes effect once the pointer is below 70.
    const int32_t x =
        std::clamp(d.x0 + (at.x - d.pressed.x), -shadow_edit::kMaxOffset, shadow_edit::kMaxOffset);
    const int32_t y =
        std::clamp(d.y0 + (at.y - d.pressed.y), -shadow_edit::kMaxOffset, shadow_edit::kMaxOffset);
    // Movement past the limits changes nothing, so it costs no redraw.
    if (x == s.offsetX && y == s.offsetY) return true;
    s.offsetX = x;
    s.offsetY = y;
    // The first call holds back the redraw, so both offsets appear in one update.
    d.pane->ShowShadow(static_cast<int32_t>(edit_ids::kOffsetX), 0);
    d.pane->ShowShadow(static_cast<int32_t>(edit_ids::kOffsetY), 1);
    return true;
  };
  (void)RunHeldPress(press);
  return control_msg::kTakeOver;
}

// This colour goes to the controls only; the shadow's own colour in shadow_ is not touched.
gCStatus CKV3ShadowEditPane::ApplyValueToControls(uint32_t colour) {
  for (CKV2Control* control : Controls()) (void)control->SetColour(&colour);
  return kStatusOk;
}
