// The sticker creator's building, opening, events, keys and menu.
#include <cmath>

#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4SliderCreator.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/stickers/CKV3StickerCreatorDialog.h"
#include "ui/floating/stickers/StickerCreatorIds.h"
#include "ui/panes/ItemNames.h"

namespace {

namespace sci = sticker_creator_ids;

// Message parameters are plain 64-bit integers, so pointers travel through them in this form and
// the receiver casts them back.
uint64_t CreatorPtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The slot label's own layout text stays when the table has none for it.
bool KeepsLayoutText(const gCString& text) {
  // Text that is empty or starts with two percent signs counts as none: "%%7" keeps the layout's
  // label, while "%7" replaces it.
  return text.IsEmpty() ||
         (text.GetLength() >= 2 && text.CharAt(0) == u'%' && text.CharAt(1) == u'%');
}

}  // namespace

CKV3StickerCreatorDialog::CKV3StickerCreatorDialog() {
  paneId = sci::kPane;
  titleTextId = sci::kTitle;
  modal = 1;
  destroyWhenClosed = 1;
}

// The dialog owns the controls of both lists and the slot images through raw pointers, so they are
// freed here. Anything added to these lists must not be deleted elsewhere.
CKV3StickerCreatorDialog::~CKV3StickerCreatorDialog() {
  for (CKV2Control* control : controls_) delete control;
  (void)controls_.RemoveAll();
  for (CKV2Control* control : slotControls_) delete control;
  (void)slotControls_.RemoveAll();
  for (CImageBase*& image : images_) {
    delete image;
    image = nullptr;
  }
}

// Gives the first control with the id. The thumbnail, load and clear buttons have the same ids in
// each slot, so for those use FindSlotControl, which tells the slots apart.
CKV2Control* CKV3StickerCreatorDialog::FindControl(uint32_t id) const {
  for (CKV2Control* control : controls_)
    if (control->GetControlId() == id) return control;
  return nullptr;
}

// Finds the child widget inside the slot first, then the control that sits on that very widget.
// This is needed because the ids of slot buttons repeat from slot to slot.
CKV2Control* CKV3StickerCreatorDialog::FindSlotControl(int32_t slot, uint32_t id) const {
  CWidget* widget = SlotWidget(slot);
  CWidget* child = widget != nullptr ? widget->FindChildById(id) : nullptr;
  for (CKV2Control* control : controls_)
    if (child != nullptr && control->GetWidget() == child) return control;
  return nullptr;
}

// Takes slot numbers out of range, such as the -1 that SlotOfWidget gives for a widget outside the
// slots, and returns null for them.
CImageBase* CKV3StickerCreatorDialog::GetSlotImage(int32_t slot) const {
  return slot >= 0 && slot < kSlotCount ? images_[slot] : nullptr;
}

// Takes ownership of the control in every case: on success it joins controls_, otherwise it is
// deleted and null comes back. Callers must use the returned pointer and not the one they passed.
// A widget absent from the layout therefore just drops its control.
CKV2Control* CKV3StickerCreatorDialog::Adopt(CKV2Control* control, CWidget* widget,
                                             uint32_t controlId, uint32_t attachArgument) {
  if (control == nullptr) return nullptr;
  control->SetWidget(widget);
  control->SetOwner(this);
  control->SetControlId(controlId);
  // Attaching comes before adding, so controls_ holds no control whose attaching failed.
  if (widget == nullptr || control->Attach(attachArgument) != kStatusOk ||
      controls_.Add(control) != kStatusOk) {
    delete control;
    return nullptr;
  }
  return control;
}

// Finds the layout's widgets and puts controls on them. The root, the preview, the grid holder and
// the name field are required, and without one of them building fails. Other widgets may be
// absent, and the code that uses their controls checks for null.
gCStatus CKV3StickerCreatorDialog::BuildContents(uint64_t) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return kStatusCreateFailed;
  tree->SetKeyDownCallback(&CKV3StickerCreatorDialog::OnKey, this);
  if (CWidget* backdrop = tree->FindChildById(sci::kBackdrop)) {
    (void)backdrop->SetPosition(backdrop->GetPosition().x, 30, 0);
    (void)AddShadedBackdrop(nullptr, nullptr, 0, backdrop);
  }
  // RequestCreate stores the path to write here and SaveSheet reads it later, once the dialog has
  // been told to close. Both refuse to go on without it.
  target_ = std::make_unique<gCFRef>();
  // The two entries are added only while the list has exactly two. Afterwards it has four, so a
  // list kept from an earlier opening does not get them twice.
  if (CTextList* menu = CTextList::Get(sci::kMenu, nullptr, nullptr, nullptr);
      menu != nullptr && menu->Count() == 2) {
    gCString text;
    GetAppString(&text, sci::kSeparator, 0);
    (void)menu->AddEntry(text, sci::kSeparator);
    GetAppString(&text, sci::kOpenSheetEntry, 0);
    (void)menu->AddEntry(text, sci::kOpenSheetEntry);
  }
  (void)Adopt(new CKV3PushButton(), tree->FindChildById(sci::kCreate), sci::kCreate,
              sci::kCreateCaption);
  (void)Adopt(new CKV3PushButton(), tree->FindChildById(sci::kCancel), sci::kCancel,
              sci::kCancelCaption);
  (void)Adopt(new CKV3PushButton(), tree->FindChildById(sci::kMenuButton), sci::kMenuButton,
              sci::kMenuImage);
  // Adopt returns the same object it was given, so the static cast back to its class holds. The
  // list is kept because FillCategoryList fills it and SelectedCategory reads it.
  if (auto* categories = static_cast<CKV3PopupListControl*>(
          Adopt(new CKV3PopupListControl(), tree->FindChildById(sci::kCategory), sci::kCategory,
                sci::kCategoryList)))
    categoryList_ = categories->GetList();
  preview_ = dynamic_cast<CImWidget*>(tree->FindChildById(sci::kPreview));
  if (preview_ == nullptr) return kStatusCreateFailed;
  (void)CKV3PushButton::AttachIconWidget(preview_);
  previewRect_ = {0, 0, preview_->GetWidth(), preview_->GetHeight()};
  gridHolder_ = preview_->FindChildById(sci::kGridHolder);
  if (gridHolder_ == nullptr) return kStatusCreateFailed;
  dragImage_ = tree->FindChildById(sci::kDragImage);
  if (dragImage_ != nullptr) dragImage_->SetVisible(0, 0);
  BuildSlots(tree);
  const uint32_t sliders[2][2] = {{sci::kColumns, sci::kColumnsLabel},
                                  {sci::kRows, sci::kRowsLabel}};
  // These sliders attach with a record instead of a number, so they don't go through Adopt. The
  // ownership rule is the same: a slider that fails to attach or to be added is deleted.
  for (const auto& row : sliders) {
    CKV4SliderCreator record(CKV4SliderCreator::kNoText, 0, 1, 1.0f, 50.0f);
    GetAppString(&record.label, row[1], 0);
    record.unitsText = gCString(u" ");
    auto* slider = new CKV4Slider();
    CWidget* widget = tree->FindChildById(row[0]);
    if (slider == nullptr) continue;
    slider->SetWidget(widget);
    slider->SetOwner(this);
    slider->SetControlId(row[0]);
    if (widget == nullptr || slider->Attach(&record) != kStatusOk ||
        controls_.Add(slider) != kStatusOk)
      delete slider;
  }
  auto* columns = dynamic_cast<CKV4Slider*>(FindControl(sci::kColumns));
  auto* rows = dynamic_cast<CKV4Slider*>(FindControl(sci::kRows));
  // With just two sliders, each is both the next and the previous of the other, so they form a
  // ring.
  if (columns != nullptr && rows != nullptr) {
    columns->SetNextSlider(rows);
    columns->SetPreviousSlider(rows);
    rows->SetNextSlider(columns);
    rows->SetPreviousSlider(columns);
  }
  if (CWidget* nameWidget = tree->FindChildById(sci::kName)) {
    // The field takes what is left of the dialog's width. With a width of 400 and the left part's
    // content ending at 100, it becomes 400 - 49 - 100 = 251 wide.
    if (CWidget* left = tree->FindChildById(sci::kNameLeft))
      (void)nameWidget->SetWidth(tree->GetWidth() - 49 - left->GetContentBounds().right, 0);
    auto* name = static_cast<CKV3TextEdit*>(Adopt(new CKV3TextEdit(), nameWidget, sci::kName, 0));
    if (name == nullptr || name->Field() == nullptr) return kStatusCreateFailed;
    // The field gets its own key handler so that Enter and Escape act on the dialog while the name
    // is being typed.
    name->Field()->SetKeyDownCallback(&CKV3StickerCreatorDialog::OnNameKey, this);
  }
  if (auto* toggle = static_cast<CKV4ToggleControl*>(
          Adopt(new CKV4ToggleControl(), tree->FindChildById(sci::kShadowToggleWidget),
                sci::kShadowToggle, 0)))
    (void)toggle->SetLabelSide(0);  // beside its box, which stands on the left
  (void)SetColour(GetUiHost()->GetInterfaceTint(), 0);
  return kStatusOk;
}

// Each slot gets a bare control in slotControls_, which records its widget and number, while the
// buttons inside it go to controls_ through Adopt. A slot absent from the layout is skipped, and
// the others keep their numbers.
void CKV3StickerCreatorDialog::BuildSlots(CWidget* tree) {
  for (int32_t i = 0; i < kSlotCount; ++i) {
    CWidget* slot = tree->FindChildById(sci::kFirstSlot + static_cast<uint32_t>(i));
    if (slot == nullptr) continue;
    // This control is never attached here. It exists so that SlotOfWidget and SlotWidget can
    // translate between a slot's widget and its number.
    auto* control = new CKV2Control();
    if (control == nullptr) continue;
    control->SetWidget(slot);
    control->SetOwner(this);
    control->SetControlId(sci::kFirstSlot + static_cast<uint32_t>(i));
    if (slotControls_.Add(control) != kStatusOk) {
      delete control;
      continue;
    }
    if (CWidget* thumb = slot->FindChildById(sci::kThumbButton)) {
      (void)CKV3PushButton::AttachIconWidget(thumb);
      (void)Adopt(new CKV2Button(), thumb, sci::kThumbButton, 0);
    }
    if (auto* label = dynamic_cast<CTxWidget*>(slot->FindChildById(sci::kSlotLabel))) {
      gCString text;
      // The labels repeat after four slots: slots 1 and 5 both use kFirstSlotLabel + 1.
      GetAppString(&text, sci::kFirstSlotLabel + static_cast<uint32_t>(i % 4), 0);
      if (!KeepsLayoutText(text)) (void)label->SetText(text, 1, 0);
    }
    (void)Adopt(new CKV2Button(), slot->FindChildById(sci::kLoadButton), sci::kLoadButton, 1);
    (void)Adopt(new CKV2Button(), slot->FindChildById(sci::kClearButton), sci::kClearButton, 2);
    if (CWidget* highlight = slot->FindChildById(sci::kHighlight)) highlight->SetVisible(0, 0);
  }
}

// Reaches only the controls already in controls_, so BuildContents calls it after the last one is
// adopted. The slots' own controls are not in that list.
gCStatus CKV3StickerCreatorDialog::SetColour(uint32_t colour, uint32_t redraw) {
  for (CKV2Control* control : controls_) (void)control->SetColour(&colour);
  if (redraw != 0)
    if (CWidget* tree = GetRootWidget()) tree->Update();
  return kStatusOk;
}

// The position is a fraction of the slider's travel from 0 to 1, not a count. The control gets the
// address of the value, and the last argument 1 writes it, where ReadToggle passes 0 to read.
void CKV3StickerCreatorDialog::SetSliderPosition(uint32_t id, float position) {
  if (CKV2Control* slider = FindControl(id))
    (void)slider->HandleMessage(control_msg::kValue, CreatorPtr(this), CreatorPtr(&position), 1);
}

void CKV3StickerCreatorDialog::SetToggle(float value) {
  if (CKV2Control* toggle = FindControl(sci::kShadowToggle))
    (void)toggle->HandleMessage(control_msg::kValue, CreatorPtr(this), CreatorPtr(&value), 1);
}

float CKV3StickerCreatorDialog::ReadToggle() {
  CKV2Control* toggle = FindControl(sci::kShadowToggle);
  if (toggle == nullptr) return 1.0f;  // no toggle: shadows on
  // Starts at 0, so a control that leaves the value alone reads as off. SaveSheet turns the shadow
  // on only for exactly 1.
  float value = 0.0f;
  (void)toggle->HandleMessage(control_msg::kValue, CreatorPtr(this), CreatorPtr(&value), 0);
  return value;
}

// Puts the dialog in its starting state: a grid of one by one, the default name and shadows on.
// The open parameter is the id of the category to preselect, and an id not in the list selects the
// first entry.
gCStatus CKV3StickerCreatorDialog::OnOpening(uint32_t, uint32_t, uint64_t openParameter) {
  for (CKV2Control* control : controls_) (void)control->ResetState();
  columns_ = rows_ = 1;
  DrawGridOverlay(0);
  // Position 0 means a count of 1, which matches the columns_ and rows_ set above.
  SetSliderPosition(sci::kColumns, 0.0f);
  SetSliderPosition(sci::kRows, 0.0f);
  if (auto* name = dynamic_cast<CKV3TextEdit*>(FindControl(sci::kName)))
    if (CTxEdWidget* field = name->Field()) {
      gCString text;
      GetAppString(&text, sci::kDefaultName, 0);
      (void)field->SetText(text, 1, 0);
    }
  UpdateClearButtons(-1);
  UpdateThumbnails(-1);
  ShowSlotInPreview(-1);
  (void)FillCategoryList(static_cast<uint32_t>(openParameter), 0);
  if (CXFormWidget* transform = GetTransformWidget()) {
    WidgetLayout layout{};
    layout.centreX = 1;
    layout.centreY = 1;
    (void)transform->SetPlacement(layout, 4, 0);
    (void)transform->ApplyPlacement(0);
  }
  (void)ForwardToUI(sci::kMsgInterfaceSound, CreatorPtr(this), 2);
  // Has to come after the ResetState calls at the top, so that the reset can't undo it. It agrees
  // with ReadToggle, which also reports shadows on when there is no toggle.
  SetToggle(1.0f);
  return kStatusOk;
}

// Focuses the name and selects all of it, so that typing replaces the default name.
gCStatus CKV3StickerCreatorDialog::OnOpened() {
  if (auto* name = dynamic_cast<CKV3TextEdit*>(FindControl(sci::kName)))
    if (CTxEdWidget* field = name->Field()) {
      field->SetFocus(1);
      (void)field->SelectAll(1);
    }
  return kStatusOk;
}

// The sheet is saved here and not in RequestCreate, which only checks, asks and closes with
// kCreate as the result. Other results, such as Cancel's, write nothing.
gCStatus CKV3StickerCreatorDialog::OnButton(uint64_t result) {
  if (result == sci::kCreate) SaveSheet();
  return kStatusOk;
}

// Climbs from the widget through its parents until it meets a slot's widget, so it works for
// buttons at any depth. The slot number is the distance from kFirstSlot, and -1 means the widget
// lies outside the slots.
int32_t CKV3StickerCreatorDialog::SlotOfWidget(const CWidget* widget) const {
  for (const CWidget* at = widget; at != nullptr; at = at->GetParent())
    for (CKV2Control* slot : slotControls_)
      if (slot->GetWidget() == at)
        return static_cast<int32_t>(slot->GetControlId() - sci::kFirstSlot);
  return -1;
}

// The reverse of SlotOfWidget. A slot of -1 asks for the id just below kFirstSlot, which no slot
// control has, so it gives null.
CWidget* CKV3StickerCreatorDialog::SlotWidget(int32_t slot) const {
  for (CKV2Control* control : slotControls_)
    if (control->GetControlId() == sci::kFirstSlot + static_cast<uint32_t>(slot))
      return control->GetWidget();
  return nullptr;
}

// Receives pane answers, prompt texts and control messages. What a and b hold depends on the
// message id, so the id must be checked before either is cast. Returns 0 for what it does not
// handle.
int64_t CKV3StickerCreatorDialog::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  if (id == kMsgPaneAnswer) {
    // The question this dialog asked answers first; any other closed pane (the file dialog of
    // another sheet, a prompt) forgets the sheet opened for editing.
    const uint32_t asked = pendingQuestion_;
    // Cleared before the answer is acted on, so that the closing of a later pane is not taken for
    // an answer to this question.
    pendingQuestion_ = 0;
    if (asked == sci::kReplaceQuestion || asked == sci::kEmptySheetQuestion) {
      // Only an answer of 1 goes on to create. Any other leaves the dialog open with the opened
      // sheet still remembered.
      if (static_cast<int64_t>(b) == 1) (void)Close(1, 1, sci::kCreate);
      return 1;
    }
    ForgetOpenedSheet();
    return 1;
  }
  if (id == sci::kMsgPromptText) {
    const auto* text = reinterpret_cast<const gCString*>(b);
    if (text != nullptr) AddCategory(*text);
    return 1;
  }
  // Only the controls' own messages carry a control; any other message's parameter is not one.
  if (id != control_msg::kPress && id != control_msg::kClick && id != control_msg::kValueChanged)
    return 0;
  auto* control = reinterpret_cast<CKV2Control*>(a);
  if (control == nullptr) return 0;
  const uint32_t controlId = control->GetControlId();
  // The range covers the buttons, the category popup, the name and the sliders. The shadow
  // toggle's control id lies far above it, so its changes are not handled here; SaveSheet reads
  // its state when it needs it.
  if (controlId < sci::kCreate || controlId > sci::kClearButton) return 0;
  const int32_t slot = SlotOfWidget(control->GetWidget());
  switch (id) {
    case control_msg::kPress:
      if (controlId == sci::kThumbButton) return ThumbnailDrag(control);
      return 0;
    case control_msg::kClick:
      switch (controlId) {
        case sci::kCreate:
          RequestCreate();
          return 1;
        case sci::kCancel:
          (void)Close(1, 1, sci::kCancel);
          return 1;
        case sci::kMenuButton: {
          CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
          if (menus == nullptr) return 1;
          CKV3MenuInfo menu;
          menu.menuId = sci::kMenu;
          menu.anchor = control->GetWidget();
          menu.placement = 6;
          (void)menus->ShowMenu(&menu, this);
          return 1;
        }
        case sci::kThumbButton:
          // A click on a filled slot selects it, and a click on an empty one asks for an image, as
          // the load button does.
          if (GetSlotImage(slot) != nullptr)
            SelectSlot(slot, 1);
          else
            LoadSlotImage(slot);
          return 1;
        case sci::kLoadButton:
          LoadSlotImage(slot);
          return 1;
        case sci::kClearButton:
          ClearSlot(slot, 1);
          return 1;
        default:
          return 0;
      }
    case control_msg::kValueChanged: {
      if (controlId != sci::kColumns && controlId != sci::kRows) return 0;
      const float value = b != 0 ? *reinterpret_cast<const float*>(b) : 0.0f;
      // Maps the slider's fraction to a count from 1 to 50 before the clamp: 0 gives 1, 1 gives
      // 50, and 0.5 gives 24.5, rounded to 25, so 26. LoadSheet uses the reverse formula, and the
      // two must change together.
      const int32_t count = std::clamp(RoundHalfAway(value * 49.0f) + 1, 1, sticker_cut::kMaxGrid);
      (controlId == sci::kColumns ? columns_ : rows_) = count;
      DrawGridOverlay(1);
      return 1;
    }
    default:
      return 0;
  }
}

// Handles only the creator's own menu. Adding a category can arrive under either of two ids, and
// both open the same prompt.
int64_t CKV3StickerCreatorDialog::OnMenuCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId != sci::kMenu) return 0;
  if (itemId == sci::kOpenSheetEntry) {
    OpenSheetForEditing();
    return 1;
  }
  if (itemId == sci::kCmdAddCategory || itemId == sci::kAddCategoryText) {
    IPoint at{};
    if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
    gCString defaultText;
    GetAppString(&defaultText, sci::kCategoryDefaultText, 0);
    // The prompt only opens here. The typed name comes back later as kMsgPromptText, and
    // OnWidgetEvent passes it to AddCategory.
    CKV3StringPromptSetup setup(sci::kCategoryPromptText, at, defaultText, -1, gCString(), -1);
    (void)GetUiHost()->HandleCommand(sci::kCmdStringPrompt, &setup, this);
    return 1;
  }
  return 0;
}

// A static callback that gets the dialog as its first argument. Enter takes the same path as the
// create button, questions included. Escape closes with a result of 0, so nothing is saved. Other
// keys are left without a handler being named.
gCStatus CKV3StickerCreatorDialog::OnKey(void* dialog, CWidget* widget, CWidget*& handledBy,
                                         uint32_t key) {
  auto* self = static_cast<CKV3StickerCreatorDialog*>(dialog);
  if (key == sci::kKeyEnter) {
    handledBy = widget;
    self->RequestCreate();
    return kStatusOk;
  }
  if (key == sci::kKeyEscape) {
    handledBy = widget;
    return self->Close(1, 1, 0);
  }
  return kStatusOk;
}

gCStatus CKV3StickerCreatorDialog::OnNameKey(void* dialog, CWidget* widget, CWidget*& handledBy,
                                             uint32_t key) {
  if (key == sci::kKeyEnter || key == sci::kKeyEscape) return OnKey(dialog, widget, handledBy, key);
  // This callback stands in front of the field's own key handling, so all other keys must be
  // passed on or typing would not work.
  return widget->OnKeyDown(handledBy, key);
}

void CKV3StickerCreatorDialog::ShowError(gCStatus code, uint32_t textId) {
  GetUiHost()->ShowErrorMessage(code, AppStringPart(textId, 0));
}

// The raw text of the field, or an empty string if there is none. SheetName is the one to use for
// file names, since it cleans the text and falls back to the default.
gCString CKV3StickerCreatorDialog::TypedName() {
  auto* name = dynamic_cast<CKV3TextEdit*>(FindControl(sci::kName));
  gCString typed;
  if (name != nullptr) (void)name->GetText(typed);
  return typed;
}

void CKV3StickerCreatorDialog::AskQuestion(uint32_t questionId, const gCString& text) {
  CKV3YesNoDialogSetup ask;
  ask.questionId = questionId;
  ask.questionText = text;
  ask.buttonTextIds[0] = sci::kYesAnswer;
  ask.buttonTextIds[1] = sci::kCancelCaption;
  ask.owner = this;
  // Recorded before the question is sent, so the answer is recognised even if it arrives during
  // the call. There is room for one question at a time, and a second would overwrite the first.
  pendingQuestion_ = questionId;
  (void)GetUiHost()->HandleCommand(sci::kCmdYesNo, &ask, this);
}
