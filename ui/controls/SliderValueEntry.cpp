// Typed entry in a slider's value field. Entry mode is the field's text widget held on the
// capture stack as an edit capture: a press elsewhere reaches it as a pressed-outside message
// and commits. Enter, Tab and Shift+Tab commit too (the Tabs move on along the pane's links),
// Escape abandons. The owner hears the committed value while screen updates are suspended, so
// its reaction and the slider's redraw reach the screen as one update.
#include "framework/shell/CAppBase.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CLifeAnchor.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/ControlMessages.h"

namespace {

constexpr uint32_t kSliderValueEntryTab = 9;
constexpr uint32_t kSliderValueEntryEnter = 13;
constexpr uint32_t kSliderValueEntryEscape = 27;

CBackdrop* BackdropOf(CWidget* widget) {
  return widget != nullptr ? dynamic_cast<CBackdrop*>(widget->GetBackdrop()) : nullptr;
}

// Suspends a backdrop's screen updates for a scope; the backdrop is looked up again at the end,
// as the commit may take the widget out of its window.
class SuspendedUpdates {
 public:
  explicit SuspendedUpdates(CBackdrop* backdrop) : backdrop_(backdrop) {
    if (backdrop_ != nullptr) backdrop_->SuspendUpdate(1);
  }
  ~SuspendedUpdates() {
    if (backdrop_ != nullptr) backdrop_->SuspendUpdate(0);
  }
  SuspendedUpdates(const SuspendedUpdates&) = delete;
  SuspendedUpdates& operator=(const SuspendedUpdates&) = delete;

 private:
  CBackdrop* backdrop_;
};

}  // namespace

bool CKV4Slider::IsInValueEntry() const {
  CTxEdWidget* edit = ValueEdit();
  return edit != nullptr && CBackdrop::GetCaptureWidget() == edit && CBackdrop::IsEditCapture();
}

void CKV4Slider::BeginValueEntry(CKV4Slider* slider) {
  CTxEdWidget* edit = slider != nullptr ? slider->ValueEdit() : nullptr;
  if (edit == nullptr || slider->record_ == nullptr) return;
  edit->SetNumeric(1, slider->record_->integer == 0 ? 1 : 0);
  (void)edit->SetText(slider->ValueText(false), 1, 0);  // a value's own text is a valid number
  edit->TakeFocus(1);
  (void)edit->SelectAll(1);
  (void)CBackdrop::PushEditCapture(edit);  // a full stack leaves the field without a capture
}

void CKV4Slider::EndValueEntry(CKV4Slider* slider, uint32_t redraw) {
  CTxEdWidget* edit = slider != nullptr ? slider->ValueEdit() : nullptr;
  if (edit == nullptr || slider->record_ == nullptr) return;
  if (CBackdrop::GetCaptureWidget() == edit) CBackdrop::PopCapture();
  edit->SetNumeric(0, 0);
  (void)edit->SetText(slider->ValueText(true), 1, 0);  // not numeric: always taken
  (void)edit->Deselect(0);
  if (redraw != 0 && slider->GetWidget() != nullptr) slider->GetWidget()->Update();
}

gCStatus CKV4Slider::OnValuePressed(void* context, CWidget* widget, CWidget*& handledBy, IPoint) {
  handledBy = widget;
  BeginValueEntry(static_cast<CKV4Slider*>(context));
  return kStatusOk;
}

bool CKV4Slider::CommitTyped(CTxEdWidget* edit) {
  const CLifeToken alive(&Life());
  const SuspendedUpdates suspended(BackdropOf(edit));
  gCString typed;
  (void)edit->GetText(typed);
  SetPosition(PositionFromText(typed), 0, nullptr);
  EndValueEntry(this, 0);
  (void)Notify(control_msg::kValueChanged, reinterpret_cast<uintptr_t>(&position_));
  return alive.Alive();
}

gCStatus CKV4Slider::OnValueFieldKey(void* context, CWidget* widget, CWidget*& handledBy,
                                     uint32_t key) {
  auto* self = static_cast<CKV4Slider*>(context);
  CTxEdWidget* edit = self->ValueEdit();
  if (edit == nullptr || widget != edit) return widget->OnKeyDown(handledBy, key);
  switch (key) {
    case kSliderValueEntryTab: {
      handledBy = widget;
      if (CBackdrop::GetCaptureWidget() == edit) CBackdrop::PopCapture();
      // The links are read before the owner hears of the value: it may delete this slider.
      const bool back = GetApp() != nullptr && GetApp()->IsShiftDown() != 0;
      CKV4Slider* target = back ? self->previous_ : self->next_;
      const CLifeToken targetAlive(target != nullptr ? &target->Life() : nullptr);
      if (!self->CommitTyped(edit)) return kStatusOk;
      if (target == nullptr || !targetAlive.Alive()) {
        if (self->GetWidget() != nullptr) self->GetWidget()->Update();
        return kStatusOk;
      }
      BeginValueEntry(target);
      widget->InvalidateContent(1);
      return widget->OnKeyDown(handledBy, key);
    }
    case kSliderValueEntryEnter:
      if (!self->CommitTyped(edit)) {
        handledBy = widget;
        return kStatusOk;
      }
      [[fallthrough]];
    case kSliderValueEntryEscape:
      handledBy = widget;
      if (CBackdrop* backdrop = BackdropOf(self->GetWidget())) backdrop->TakeFocus(0);
      EndValueEntry(self, 1);
      return kStatusOk;
    default:
      return widget->OnKeyDown(handledBy, key);
  }
}

uint32_t CKV4Slider::OnValueFieldMessage(void* context, CWidget* widget, uint32_t message, uint64_t,
                                         uint64_t) {
  if (message != pressed_outside::kLeft && message != pressed_outside::kMiddle &&
      message != pressed_outside::kRight) {
    return 0;
  }
  auto* self = static_cast<CKV4Slider*>(context);
  CTxEdWidget* edit = self->ValueEdit();
  if (edit == nullptr || widget != edit || CBackdrop::GetCaptureWidget() != edit) return 0;
  const CLifeToken alive(&self->Life());
  {
    const SuspendedUpdates suspended(BackdropOf(edit));
    gCString typed;
    (void)edit->GetText(typed);
    self->SetPosition(self->PositionFromText(typed), 0, nullptr);
    (void)self->Notify(control_msg::kValueChanged, reinterpret_cast<uintptr_t>(&self->position_));
  }
  if (!alive.Alive()) return 0;
  if (CBackdrop::GetCaptureWidget() == edit) CBackdrop::PopCapture();
  if (CBackdrop* backdrop = BackdropOf(self->GetWidget())) backdrop->TakeFocus(0);
  EndValueEntry(self, 1);
  // The press goes on to wherever it was aimed.
  return 0;
}
