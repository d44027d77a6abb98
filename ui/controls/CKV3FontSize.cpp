/*
 * Combines a numeric text field and a menu button into one control that yields a size in points.
 * Attach builds both as sub-controls owned by this object, then puts its own press, key and
 * message callbacks on the field. A press on the field saves the size and starts an edit, which
 * lasts as long as the field is on top of the capture stack. The button's click arrives in
 * HandleControlMessage and opens the size menu, whose choice returns there as a popup command.
 * Typed and chosen sizes both leave through Report, which must be the last use of the control
 * because the owner may delete it.
 */
#include "ui/controls/CKV3FontSize.h"

#include "framework/core/PointRect.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ControlPopupMenu.h"

namespace {

constexpr uint32_t kEnter = 13;
constexpr uint32_t kEscape = 27;
constexpr int32_t kGap = 5;
constexpr uint32_t kStandardSizes[] = {4, 6, 8, 9, 10, 11, 12, 14, 18, 24, 30, 36, 48, 60, 72};

// Saturating: a script may show any size.
gCString WholeNumber(float points) {
  return gCString::FromInt(RoundToInt32(static_cast<double>(points)));
}

}  // namespace

CKV3FontSize::CKV3FontSize() : CKV3Control(ControlKind::kFontSize) {}

CKV3FontSize::~CKV3FontSize() {
  // A field still in edit mode must not stay on the capture stack after its control. Only the
  // pointer is compared: the tree may be gone already.
  if (editField_ != nullptr && CBackdrop::GetCaptureWidget() == editField_) {
    CBackdrop::PopCapture();
  }
}

CTxEdWidget* CKV3FontSize::Field() const { return edit_ != nullptr ? edit_->Field() : nullptr; }

bool CKV3FontSize::IsEditing() const {
  CTxEdWidget* field = Field();
  // There is no flag for editing: the top of the capture stack is the state, so the answer turns
  // to false as soon as the field is popped or something else lies above it.
  return field != nullptr && CBackdrop::GetCaptureWidget() == field;
}

gCStatus CKV3FontSize::Attach(uint32_t) {
  CWidget* widget = GetWidget();
  CWidget* holder = widget != nullptr ? widget->FindChildById(kHolderId) : nullptr;
  if (holder == nullptr) return kStatusResourceNotFound;
  auto edit = std::make_unique<CKV3TextEdit>();
  edit->SetWidget(holder);
  edit->SetOwner(this);
  edit->SetControlId(holder->GetId());
  // The sub-control is kept in a local pointer until it is attached, so a failure destroys it and
  // leaves edit_ null, which the other methods test for.
  if (edit->Attach(0) != 0) return kStatusCreateFailed;
  edit_ = std::move(edit);
  // The row is laid out from left to right, each part placed from the bounds of the one before it
  // after that one has moved. A label ending at 60 puts the holder at 65; the button then follows
  // the holder, so the order of these steps matters.
  if (CWidget* label = widget->FindChildById(kLabelId)) {
    (void)holder->SetX(label->GetContentBounds().right + kGap, 0);
  }
  if (CTxEdWidget* field = Field()) {
    // Kept apart from Field(), which goes through the sub-control, so that the destructor has an
    // address to compare without asking the tree.
    editField_ = field;
    field->SetNumeric(1, 0);
    field->SetEventMask(widget_event::kLeftButton, 1);
    // These are set after the text edit's own Attach, so that they are the ones in force on the
    // field.
    field->SetLeftDownCallback(OnFieldLeftDown, this);
    field->SetMessageCallback(OnFieldMessage, this);
    field->SetKeyDownCallback(OnFieldKey, this);
  }
  CWidget* buttonWidget = widget->FindChildById(kButtonId);
  if (buttonWidget == nullptr) return kStatusResourceNotFound;
  auto button = std::make_unique<CKV3PushButton>();
  button->SetWidget(buttonWidget);
  button->SetOwner(this);
  button->SetControlId(kButtonId);
  if (button->Attach(kButtonFaceId) != 0) return kStatusCreateFailed;
  button_ = std::move(button);
  (void)buttonWidget->SetX(holder->GetContentBounds().right + kGap, 0);
  if (CWidget* after = widget->FindChildById(kAfterId)) {
    (void)after->SetX(buttonWidget->GetContentBounds().right + kGap, 0);
  }
  // The list is found by a fixed id and shared by all font size controls; a null list is simply
  // skipped.
  FillSizeList(CTextList::Get(kSizeListId, nullptr, nullptr, nullptr));
  return kStatusOk;
}

void CKV3FontSize::FillSizeList(CTextList* list) {
  // The first value tells whether the list was filled before: afterwards it is 4 instead of the
  // placeholder, so a second control leaves the list alone.
  if (list == nullptr || list->Count() == 0 || list->GetValue(0) != kPlaceholderValue) return;
  // Build the sizes aside first: a list left half replaced would lose its placeholder and
  // never be filled again.
  CTextList sizes;
  for (const uint32_t size : kStandardSizes) {
    // Each entry's value is the size itself, so a menu choice needs no lookup. A failure here
    // returns with the shared list untouched.
    if (sizes.AddEntry(gCString::FromInt(static_cast<int32_t>(size)), size) != 0) return;
  }
  if (list->Clear() != 0) return;
  for (int32_t i = 0; i < sizes.Count(); ++i) {
    gCString text;
    sizes.GetEntryText(&text, i);
    if (list->AddEntry(text, sizes.GetValue(i)) != 0) return;
  }
}

gCStatus CKV3FontSize::ResetState() {
  return button_ != nullptr ? button_->ResetState() : kStatusOk;
}

gCStatus CKV3FontSize::SetColour(const uint32_t* colour) {
  if (button_ == nullptr || colour == nullptr) return kStatusOk;
  const uint32_t copy = *colour;
  return button_->SetColour(&copy);
}

// Does not tell the owner; a caller whose change is the user's doing calls Report as well.
void CKV3FontSize::SetValue(float points, uint32_t redraw) {
  if (CTxEdWidget* field = Field()) (void)field->SetText(WholeNumber(points), 1, redraw);
}

// The field's text is the only store of the size, so a fraction given to SetValue is lost: 11.6 is
// shown and read back as 12.
int32_t CKV3FontSize::GetTypedValue() const {
  if (edit_ == nullptr) return 0;
  gCString text;
  return edit_->GetText(text).ToInt();
}

void CKV3FontSize::Report(float points) {
  // The owner gets the address of this local, which is valid only during the call.
  float value = points;
  (void)Notify(control_msg::kValueChanged, reinterpret_cast<uintptr_t>(&value));
}

void CKV3FontSize::EndEdit() {
  CTxEdWidget* field = Field();
  if (field == nullptr) return;
  // Pops only when the field is on top; otherwise the entry of some other widget would be removed.
  if (CBackdrop::GetCaptureWidget() == field) CBackdrop::PopCapture();
  if (CBackdrop* backdrop = Backdrop()) backdrop->TakeFocus(0);
  (void)field->Deselect(1);
}

gCStatus CKV3FontSize::OnFieldLeftDown(void* context, CWidget* widget, CWidget*& handledBy,
                                       IPoint point) {
  auto* self = static_cast<CKV3FontSize*>(context);
  CTxEdWidget* field = self->Field();
  if (field == nullptr || widget != field) return widget->OnLeftButtonDown(handledBy, point);
  // A further press during an edit goes to the field and leaves saved_ alone. If 12 was shown and
  // 3 has been typed, saving again would make Escape restore 3 instead of 12.
  if (self->IsEditing()) return field->OnLeftButtonDown(handledBy, point);
  handledBy = widget;
  self->saved_ = static_cast<float>(self->GetTypedValue());
  field->TakeFocus(1);
  (void)field->SelectAll(1);
  (void)CBackdrop::PushEditCapture(field);  // a full stack leaves the field without a capture
  return kStatusOk;
}

gCStatus CKV3FontSize::OnFieldKey(void* context, CWidget* widget, CWidget*& handledBy,
                                  uint32_t key) {
  auto* self = static_cast<CKV3FontSize*>(context);
  CTxEdWidget* field = self->Field();
  if (field == nullptr || widget != field || (key != kEnter && key != kEscape)) {
    return widget->OnKeyDown(handledBy, key);
  }
  handledBy = widget;
  // The owner is not told, since it never heard of the typed text that is being dropped.
  if (key == kEscape) {
    self->SetValue(self->saved_, 1);
    self->EndEdit();
    return kStatusOk;
  }
  // The edit ends first because after Report the control may be gone.
  self->EndEdit();
  self->Report(static_cast<float>(self->GetTypedValue()));  // may delete this control
  return kStatusOk;
}

uint32_t CKV3FontSize::OnFieldMessage(void* context, CWidget* widget, uint32_t message, uint64_t,
                                      uint64_t) {
  if (message != pressed_outside::kLeft && message != pressed_outside::kMiddle &&
      message != pressed_outside::kRight) {
    return 0;
  }
  auto* self = static_cast<CKV3FontSize*>(context);
  // Presses outside the field matter only during an edit; otherwise each of them would report a
  // size nobody typed.
  if (widget != self->Field() || !self->IsEditing()) return 0;
  self->EndEdit();
  self->Report(static_cast<float>(self->GetTypedValue()));
  // The press goes on to wherever it was aimed.
  return 0;
}

int64_t CKV3FontSize::HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  if (id == control_msg::kClick) {
    // The text edit has this control as its owner too, so the sender is compared to make sure that
    // the click is the button's.
    if (button_ == nullptr ||
        a != reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(button_.get()))) {
      return 0;
    }
    CTextList* list = CTextList::Get(kSizeListId, nullptr, nullptr, nullptr);
    if (list == nullptr) return 0;
    ControlMenuRequest request;
    request.list = list;
    request.menuId = kSizeListId;
    // Entry values are sizes, so a field showing 12 matches the entry 12, while 13 matches none of
    // the standard ones.
    request.checkedValue = static_cast<uint32_t>(GetTypedValue());
    request.owner = this;
    (void)GetControlMenuShower()->ShowMenu(request);  // a menu that cannot open shows nothing
    return 0;
  }
  if (id == control_msg::kValue) {
    if (b == 0) return 0;
    auto* value = reinterpret_cast<float*>(b);
    if (flag == 0) {
      *value = static_cast<float>(GetTypedValue());
    } else {
      // The sender set this value itself, so it is not reported back.
      SetValue(*value, 0);
    }
    return 0;
  }
  if (id == control_msg::kPopupCommand) {
    if (a == kSizeListId) {
      // Here b is the value of the chosen entry, which is the size in points.
      const auto points = static_cast<float>(static_cast<uint32_t>(b));
      SetValue(points, 1);
      Report(points);
    }
    // Answered for other menus too: 2 ends the message in CKV3Control::HandleMessage, which
    // returns 0 to the sender.
    return 2;
  }
  return 0;
}
