/*
 * Runs a check box whose state can be flipped by a press on the control's own widget or on the box
 * embedded in it. The first arrives in OnLeftDown, the second as a click message naming the box,
 * and both end in Toggle. Toggle sends the new state through HandleControlMessage, which has
 * SetChecked store and show it, and then notifies the owner. Attach wires these paths and places
 * the label; without a box the state still works but has no mark to show.
 */
#include "ui/controls/CKV4ToggleControl.h"

#include "framework/image/gCImageList.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CaptionFit.h"
#include "ui/controls/ControlMessages.h"

CKV4ToggleControl::CKV4ToggleControl() : CKV3Control(ControlKind::kToggle) {}

CKV4ToggleControl::~CKV4ToggleControl() { delete box_; }

// A label found here implies a widget, which is why FitLabel and SetLabelSide use GetWidget()
// without a test of their own.
CTxWidget* CKV4ToggleControl::Label() const {
  CWidget* widget = GetWidget();
  return widget != nullptr ? dynamic_cast<CTxWidget*>(widget->FindChildById(kLabelId)) : nullptr;
}

void CKV4ToggleControl::FitLabel(int32_t margin) {
  CTxWidget* label = Label();
  if (label == nullptr || !ShrinkCaptionToFit(label, GetWidget()->GetWidth() - margin)) return;
  // The smaller the shrunk type, the lower the label is set: 12.4 points rounds to 12 and gives y
  // 9, while 10 points gives y 11. Other sizes keep their place.
  switch (RoundHalfAway(label->GetPointSize())) {
    case 9:
    case 10:
      (void)label->SetY(11, 0);  // placing a label cannot fail
      break;
    case 11:
      (void)label->SetY(10, 0);
      break;
    case 12:
    case 13:
      (void)label->SetY(9, 0);
      break;
    default:
      break;
  }
}

gCStatus CKV4ToggleControl::Attach(uint32_t) {
  CWidget* widget = GetWidget();
  if (widget == nullptr) return kStatusOk;
  widget->SetLeftDownCallback(OnLeftDown, this);
  if (CTxWidget* label = Label()) {
    gCString text;
    GetAppString(&text, GetControlId(), 0);
    if (!IsMissingText(text.Text()))
      (void)label->SetText(text, 1, 1);  // a failed render shows none
    // This has to come before FitLabel, which sets an absolute y when it shrinks the text and so
    // replaces the offset.
    if (const int32_t offset = CaptionLanguageOffset()) {
      (void)label->SetY(label->GetPosition().y + offset, 0);
    }
    // The side comes last because the right-hand place depends on the label's width: a control 200
    // wide with a label of 80 puts it at x 86, ending at 166.
    FitLabel(44);
    (void)SetLabelSide(side_);
  }
  if (CWidget* boxWidget = widget->FindChildById(kBoxId)) {
    auto* box = new CKV3PushButton();
    if (box != nullptr) {
      box->SetWidget(boxWidget);
      box->SetOwner(this);
      box->SetControlId(kBoxId);
      // box_ is set just for a box that attached, so the null tests elsewhere also cover a box
      // that failed and was deleted here.
      if (box->Attach(130070) == 0) {
        box_ = box;
        auto* mark = dynamic_cast<CMaskWidget*>(boxWidget->FindChildById(kMarkId));
        gCImageList8* marks = gCImageList8::GetFromRes(150305, nullptr, nullptr);
        // The box's own attach hid a mark without an icon of its own; the marks show it again.
        if (mark != nullptr && marks != nullptr && mark->SetImageList(marks) == 0) {
          (void)mark->ShowFrame(0, 0, 0);  // the list has its off frame
          mark->SetVisible(1, 0);
        }
      } else {
        delete box;
      }
    }
  }
  return kStatusOk;
}

gCStatus CKV4ToggleControl::SetLabelSide(uint32_t side) {
  CTxWidget* label = Label();
  if (label == nullptr) return kStatusOk;
  // The side is stored before a place is chosen, so GetLabelSide also returns a value that moves
  // nothing. Without a label nothing is stored.
  side_ = side;
  if (side == 0) {
    (void)label->SetX(34, 0);
  } else if (side == 1) {
    (void)label->SetX(GetWidget()->GetWidth() - 34 - label->GetWidth(), 0);
  }
  return kStatusOk;
}

gCStatus CKV4ToggleControl::SetLabel(const gCString& text, uint32_t, int32_t side) {
  const uint32_t chosen = side == -1 ? side_ : static_cast<uint32_t>(side);
  if (CTxWidget* label = Label()) {
    (void)label->SetText(text, 1, 1);  // a failed render shows no text
    FitLabel(54);
  }
  return SetLabelSide(chosen);
}

gCStatus CKV4ToggleControl::SetChecked(uint32_t checked, uint32_t redraw) {
  // Reduced to 0 or 1 because it serves as the frame number of the box and the mark as well as the
  // stored state.
  const uint32_t on = checked != 0 ? 1 : 0;
  if (box_ != nullptr) {
    CWidget* boxWidget = box_->GetWidget();
    if (auto* box = dynamic_cast<CImWidget*>(boxWidget)) (void)box->ShowFrame(on, 0, 0);
    if (auto* mark = dynamic_cast<CMaskWidget*>(boxWidget->FindChildById(kMarkId)))
      (void)mark->ShowFrame(on, 0, 0);  // a mark without frames shows what it has
    if (auto* shadow = dynamic_cast<CWidgetEffectShadow*>(boxWidget->GetEffectBehind(0))) {
      // Pressed in when checked, raised when not.
      (void)shadow->SetOffset(on != 0 ? IPoint{0, 0} : IPoint{2, 2}, 0);
      shadow->SetRadius(on != 0 ? 1.0f : 3.0f);
      (void)boxWidget->OnEffectChanged(shadow, 0);
    }
    if (on != 0) {
      (void)box_->SetPressed(1, 1, 0);
    } else {
      (void)box_->ClearPressed();
    }
  }
  checked_ = on;
  if (redraw != 0 && GetWidget() != nullptr) GetWidget()->Update();
  return kStatusOk;
}

void CKV4ToggleControl::Toggle() {
  float value = checked_ != 0 ? 0.0f : 1.0f;
  // The value message may end the control's life, so the token is asked before Notify touches it.
  // The owner gets a pointer to a local and has to read the value during the call.
  const CLifeToken alive(&Life());
  (void)HandleControlMessage(control_msg::kValue, reinterpret_cast<uintptr_t>(this),
                             reinterpret_cast<uintptr_t>(&value), 1);
  if (alive.Alive()) (void)Notify(control_msg::kValueChanged, reinterpret_cast<uintptr_t>(&value));
}

gCStatus CKV4ToggleControl::OnLeftDown(void* context, CWidget* widget, CWidget*& handledBy,
                                       IPoint) {
  auto* self = static_cast<CKV4ToggleControl*>(context);
  handledBy = widget;
  // A widget that already has the capture is in the middle of a press; a second one must not start
  // another loop and flip twice.
  if (CBackdrop::GetCaptureWidget() == widget) return kStatusOk;
  HeldPress press;
  press.widget = widget;
  press.entry = HeldPressEntry::kCapture;
  press.owner = &self->Life();
  // Any end other than a release returns without touching self, which may be gone by then. A
  // release away from the control does not flip it, so the user can drag off to cancel.
  if (RunHeldPress(press) != HeldPressEnd::kReleased) return kStatusOk;
  if (self->IsHovered()) self->Toggle();
  return kStatusOk;
}

int64_t CKV4ToggleControl::HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  const auto* sender =
      a != 0 ? dynamic_cast<CKV2Control*>(reinterpret_cast<gCCmdTarget*>(a)) : nullptr;
  if (id == control_msg::kClick && sender != nullptr && sender->GetControlId() == kBoxId) {
    Toggle();
    return 0;
  }
  if (id == control_msg::kValue && b != 0) {
    auto* value = reinterpret_cast<float*>(b);
    // Flag 0 reads the state into the caller's float and other flags write it. Writing does not
    // notify the owner, which is why Toggle can use this path and report once.
    if (flag == 0) {
      *value = checked_ != 0 ? 1.0f : 0.0f;
    } else {
      (void)SetChecked(*value != 0.0f ? 1 : 0, 1);
    }
    return 0;
  }
  return 0;
}

gCStatus CKV4ToggleControl::ResetState() {
  return box_ != nullptr ? box_->ResetState() : kStatusOk;
}

gCStatus CKV4ToggleControl::SetColour(const uint32_t* colour) {
  if (box_ == nullptr || colour == nullptr) return kStatusOk;
  const uint32_t copy = *colour;
  return box_->SetColour(&copy);
}

gCStatus CKV4ToggleControl::SetEnabled(uint32_t enabled, uint32_t, uint32_t redraw) {
  CWidget* widget = GetWidget();
  const uint32_t on = enabled != 0 ? 1 : 0;
  // Asking for the state the control already has returns at once, without a repaint.
  if (widget == nullptr || on == IsEnabled()) return kStatusOk;
  widget->SetActive(on);
  widget->SetOpacity(on != 0 ? 255 : 128, 0);
  if (redraw != 0) widget->Update();
  return kStatusOk;
}
