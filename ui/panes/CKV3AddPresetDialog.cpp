/*
 * Collects a name, category, icon and three switches for the current tool and hands them to the
 * preset manager as a new preset. BuildContents makes the controls; OnOpening then loads them with
 * the current tool's values, with toolCommand_ set first because the category list, icon and name
 * are derived from it. OK and Enter go through Validate, which either closes with kOk or asks a
 * question whose answer comes back to OnWidgetEvent and may close with kOk there. OnButton does
 * the writing, and only for that result. controls_ owns the controls, while list_ is borrowed from
 * the category popup and must be dropped when the controls are deleted.
 */
#include "ui/panes/CKV3AddPresetDialog.h"

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/ToolPresetHost.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/ItemNames.h"
#include "ui/panes/detail/DialogSupport.h"

namespace preset_ids = add_preset_ids;

CKV3AddPresetDialog::CKV3AddPresetDialog() {
  paneId = preset_ids::kPane;
  titleTextId = preset_ids::kPane;
  modal = 1;
  destroyWhenClosed = 1;
}

CKV3AddPresetDialog::~CKV3AddPresetDialog() { dialogs::DeleteControls(controls_); }

// Null is a normal answer, since a control that could not be set up is left out of controls_.
// Callers test for it.
CKV2Control* CKV3AddPresetDialog::FindControl(uint32_t id) const {
  for (CKV2Control* control : controls_)
    if (control->GetControlId() == id) return control;
  return nullptr;
}

// The menu button and the name field are required and their absence fails the build. The category
// popup, the icon and the switches may be missing, and the other methods cope with that.
gCStatus CKV3AddPresetDialog::BuildContents(uint64_t) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return kStatusCreateFailed;
  if (CXFormWidget* transform = GetTransformWidget())
    transform->SetKeyDownCallback(&CKV3AddPresetDialog::OnKeyDown, this);
  if (CWidget* widget = tree->FindChildById(preset_ids::kBackdrop))
    (void)AddShadedBackdrop(nullptr, nullptr, 1, widget);
  if (CWidget* widget = tree->FindChildById(preset_ids::kLowerBackdrop))
    (void)AddShadedBackdrop(nullptr, nullptr, 0, widget);
  (void)dialogs::AddPushButton(tree, preset_ids::kOk, preset_ids::kOkCaption, this, controls_);
  (void)dialogs::AddPushButton(tree, preset_ids::kCancel, preset_ids::kCancelCaption, this,
                               controls_);
  // Takes ownership of the new control. On success controls_ owns it; on failure it is already
  // deleted and the result is null, so callers have nothing to clean up. widgetId finds the widget
  // in the tree, while controlId is what FindControl and the click handling look for. The two
  // differ only for the category popup, 128210 against 112161.
  const auto adopt = [&](CKV2Control* control, uint32_t widgetId, uint32_t controlId,
                         auto attach) -> CKV2Control* {
    CWidget* widget = tree->FindChildById(widgetId);
    if (control == nullptr) return nullptr;
    control->SetWidget(widget);
    control->SetOwner(this);
    control->SetControlId(controlId);
    // The order of the tests matters: nothing is attached without a widget, and a control joins
    // controls_ last, so the delete below can never hit one that the list already holds.
    if (widget == nullptr || attach(control) != 0 || controls_.Add(control) != 0) {
      delete control;
      return nullptr;
    }
    return control;
  };
  // If the popup cannot be made, list_ stays null, and FillCategories and SelectedCategory then
  // return early.
  if (auto* categoryPopup = static_cast<CKV3PopupListControl*>(
          adopt(new CKV3PopupListControl(), preset_ids::kCategory, preset_ids::kCategoryControl,
                [](CKV2Control* c) { return c->Attach(preset_ids::kCategoryList); })))
    list_ = categoryPopup->GetList();
  if (adopt(new CKV3PushButton(), preset_ids::kMenuButton, preset_ids::kMenuButton,
            [](CKV2Control* c) { return c->Attach(preset_ids::kMenuButtonSkin); }) == nullptr)
    return kStatusCreateFailed;
  if (auto* icon = new CKV3PushButton()) {
    // The button shows the icon itself, not a skin.
    icon->SetBuildSkin(0);
    if (CKV2Control* made = adopt(icon, preset_ids::kIcon, preset_ids::kIcon,
                                  [](CKV2Control* c) { return c->Attach(0); }))
      made->SetTextID(preset_ids::kIconLabel);
  }
  CWidget* nameWidget = tree->FindChildById(preset_ids::kName);
  if (nameWidget == nullptr) return kStatusCreateFailed;
  // The label takes its room from the name field, with a gap of 5: a field 200 wide beside a label
  // of 60 becomes 135. The width is settled before the text control is attached to the widget.
  if (CWidget* label = tree->FindChildById(preset_ids::kNameLabel))
    (void)nameWidget->SetWidth(nameWidget->GetWidth() - label->GetWidth() - 5, 0);
  auto* name =
      static_cast<CKV3TextEdit*>(adopt(new CKV3TextEdit(), preset_ids::kName, preset_ids::kName,
                                       [](CKV2Control* c) { return c->Attach(0); }));
  if (name == nullptr || name->Field() == nullptr) return kStatusCreateFailed;
  // The inner field gets its own callback so that Enter and Escape still reach the dialog while
  // the user is typing in it.
  name->Field()->SetKeyDownCallback(&CKV3AddPresetDialog::OnNameKeyDown, this);
  for (uint32_t id :
       {preset_ids::kSizeToggle, preset_ids::kColourToggle, preset_ids::kToolboxToggle})
    if (auto* toggle = static_cast<CKV4ToggleControl*>(
            adopt(new CKV4ToggleControl(), id, id, [](CKV2Control* c) { return c->Attach(0); })))
      (void)toggle->SetLabelSide(0);  // beside its box, which stands on the left
  return kStatusOk;
}

gCStatus CKV3AddPresetDialog::SetColour(uint32_t colour, uint32_t redraw) {
  dialogs::TintControls(controls_, colour, redraw, GetRootWidget());
  return kStatusOk;
}

// The collection is asked for where it is needed and not kept in a member. Null comes back when
// there is no preset manager.
CKV3ResourceCollection* CKV3AddPresetDialog::ToolCollection(uint32_t toolCommand) {
  CKV3PresetManager* presets = GetUiDataManagers().GetPresets();
  return presets != nullptr ? presets->GetToolCollection(toolCommand, 1) : nullptr;
}

gCStatus CKV3AddPresetDialog::WritePreset(CKV4CreatePresetData* data, gCFPath* written) {
  CKV3PresetManager* presets = GetUiDataManagers().GetPresets();
  return presets != nullptr ? presets->CreatePreset(data, written) : kStatusCreateFailed;
}

gCStatus CKV3AddPresetDialog::AskForPicture(gCFPath* path) {
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (locations == nullptr) return kStatusCreateFailed;
  return locations->ShowFileDialog(preset_ids::kPictureLocation, 1, path, gCString(), 0);
}

// Prepares the dialog for the tool in use. Nothing is redrawn on the way, hence the zero redraw
// arguments.
gCStatus CKV3AddPresetDialog::OnOpening(uint32_t, uint32_t, uint64_t) {
  dialogs::ResetControls(controls_);
  (void)SetColour(dialogs::TintColour(), 0);
  uint32_t tool = 0xFFFFFFFFu;
  (void)ForwardToEngineNoFlag(engine_msg::kCurrentToolId, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&tool));
  // This has to precede the steps below: the categories, the category query, the default icon and
  // the suggested name all read toolCommand_.
  toolCommand_ = ToolIdToCommand(tool);
  (void)ToolCollection(toolCommand_);
  FillCategories(0xFFFFFFFFu, 0);
  // The query carries the tool out and brings the category's name back. A name left empty keeps
  // the first entry selected.
  PresetCategoryQuery query;
  query.tool = toolCommand_;
  (void)ForwardToUINoFlag(kMsgPresetCategory, reinterpret_cast<uint64_t>(this),
                          reinterpret_cast<uint64_t>(&query));
  // The tool's current category when the UI names one; else the first, so that OK has one.
  float first = 0.0f;
  // The popup takes its selection as a float index. The same message with a last argument of 1
  // sets the value and with 0 reads it, as SelectedCategory does.
  if (CKV2Control* categoryPopup = FindControl(preset_ids::kCategoryControl);
      categoryPopup != nullptr && list_ != nullptr && list_->Count() > 0)
    (void)categoryPopup->HandleMessage(control_msg::kValue, reinterpret_cast<uint64_t>(this),
                                       reinterpret_cast<uint64_t>(&first), 1);
  if (!query.name.IsEmpty() && list_ != nullptr) {
    // The category is known only by its text here, so its position has to be searched for. If the
    // third entry matches, 2.0 is sent; if none does, the first entry stays selected.
    for (int32_t i = 0; i < list_->Count(); ++i) {
      gCString text;
      list_->GetEntryText(&text, i);
      if (!(text == query.name)) continue;
      float index = static_cast<float>(i);
      if (CKV2Control* categoryPopup = FindControl(preset_ids::kCategoryControl))
        (void)categoryPopup->HandleMessage(control_msg::kValue, reinterpret_cast<uint64_t>(this),
                                           reinterpret_cast<uint64_t>(&index), 1);
      break;
    }
  }
  // Also clears customIcon_, so a picture chosen earlier is not saved with this preset.
  SetDefaultIcon(0);
  // The tool's own name is the suggestion. OnOpened selects the whole text, so the first key typed
  // replaces it.
  if (auto* name = dynamic_cast<CKV3TextEdit*>(FindControl(preset_ids::kName)))
    if (CTxEdWidget* field = name->Field())
      (void)field->SetText(GetCommandName(toolCommand_), 1, 0);
  dialogs::CentreInMainWindow(*this, 0);
  // Pairs of switch id and starting state: only the size switch begins checked.
  const uint32_t states[3][2] = {{preset_ids::kSizeToggle, 1},
                                 {preset_ids::kColourToggle, 0},
                                 {preset_ids::kToolboxToggle, 0}};
  for (const auto& state : states)
    if (auto* toggle = dynamic_cast<CKV4ToggleControl*>(FindControl(state[0])))
      (void)toggle->SetChecked(state[1], 0);
  dialogs::PlaySound(*this, 2);
  // Forget a question from before, so that a late answer to it cannot close the dialog.
  pending_.reset();
  pendingQuestion_ = 0;
  return kStatusOk;
}

gCStatus CKV3AddPresetDialog::OnOpened() {
  if (auto* name = dynamic_cast<CKV3TextEdit*>(FindControl(preset_ids::kName)))
    if (CTxEdWidget* field = name->Field()) {
      field->SetFocus(1);
      (void)field->SelectAll(1);
    }
  return kStatusOk;
}

// Rebuilds the popup's list with one entry per category. Each entry carries the category's id as
// its value, which is how SelectedCategory finds its way back from a list position.
void CKV3AddPresetDialog::FillCategories(uint32_t select, uint32_t redraw) {
  if (list_ == nullptr) return;
  (void)list_->Clear();
  // The list has been cleared by now, so a tool without a collection shows no categories instead
  // of those of the tool before.
  CKV3ResourceCollection* collection = ToolCollection(toolCommand_);
  if (collection == nullptr) return;
  float index = -1.0f;
  // The collection ends at the first null category, so no count is needed.
  for (int32_t i = 0; CKV3ResourceCategory* category = collection->GetCategoryAt(i); ++i) {
    // The position in the collection serves as the position in the list. With the ids 7, 9 and 12,
    // a select of 9 gives 1.0; an id that is not found leaves -1 and selects nothing.
    if (category->GetId() == select) index = static_cast<float>(i);
    (void)list_->AddEntry(category->GetName(), category->GetId());
  }
  if (select != 0xFFFFFFFFu && select != 0xFFFFFFFEu && index >= 0.0f)
    if (CKV2Control* categoryPopup = FindControl(preset_ids::kCategoryControl))
      (void)categoryPopup->HandleMessage(control_msg::kValue, reinterpret_cast<uint64_t>(this),
                                         reinterpret_cast<uint64_t>(&index), 1);
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
}

// Returns the image that the icon button itself displays, not a copy. ShowIcon draws into it and
// OnButton passes it on as the preset's icon.
CImage* CKV3AddPresetDialog::GetIconImage() const {
  CKV2Control* icon = FindControl(preset_ids::kIcon);
  auto* face = icon != nullptr ? dynamic_cast<CImWidget*>(icon->GetWidget()) : nullptr;
  if (face == nullptr) return nullptr;
  // The widget may not have its image yet. Preparing it can still leave none, so callers must be
  // ready for null.
  if (face->GetImage() == nullptr) (void)face->PrepareImage();
  return face->GetImage();
}

// Draws the picture into the button's own image, scaled to that image's size, and keeps no pointer
// to the source. SetCustomIcon relies on this when it passes a local image. Null fills the button
// with white.
void CKV3AddPresetDialog::ShowIcon(const CImage* image) {
  CImage* target = GetIconImage();
  if (target == nullptr) return;
  if (image == nullptr) {
    // Pixels are written only while the lock is held. Each one is overwritten, so nothing of the
    // previous icon shows through.
    CImNav to(target);
    if (to.IsLocked())
      for (int32_t y = 0; y < target->GetHeight(); ++y) {
        uint32_t* row = to.Row(y);
        for (int32_t x = 0; x < target->GetWidth(); ++x) row[x] = 0xFFFFFFFFu;
      }
  } else {
    // CImNav takes a non-const image, hence the cast. The image is used here only as the source of
    // the resampling.
    CImNav from(const_cast<CImage*>(image));
    CImNav to(target);
    if (from.IsLocked() && to.IsLocked()) (void)ResampleImage(&to, &from, false);
  }
  // FindControl cannot return null here, because GetIconImage got the target through this same
  // control.
  if (auto* face = dynamic_cast<CImWidget*>(FindControl(preset_ids::kIcon)->GetWidget()))
    face->InvalidateContent(0);
}

// Both 0 and kNoCommand mean that the tool has no image. The null image then makes ShowIcon paint
// the button white.
void CKV3AddPresetDialog::SetDefaultIcon(uint32_t redraw) {
  const uint32_t imageId = GetCommandValue(toolCommand_);
  const CImage* image =
      imageId != 0 && imageId != kNoCommand ? CImage::Get(imageId, nullptr, nullptr) : nullptr;
  ShowIcon(image);
  if (redraw != 0)
    if (CKV2Control* icon = FindControl(preset_ids::kIcon))
      if (icon->GetWidget() != nullptr) icon->GetWidget()->Update();
  // With this at 0, OnButton leaves the icon out of the data for the preset manager.
  customIcon_ = 0;
}

// Works in two modes. With an image it shows it and marks the icon as custom. With null it asks
// for a file, loads it and calls itself once with the result, which ends in the first mode.
// Failures are reported here and the status is always kStatusOk, so callers have nothing left to
// show.
gCStatus CKV3AddPresetDialog::SetCustomIcon(const CImage* image) {
  if (image != nullptr) {
    ShowIcon(image);
    if (CKV2Control* icon = FindControl(preset_ids::kIcon))
      if (icon->GetWidget() != nullptr) icon->GetWidget()->Update();
    customIcon_ = 1;
    return kStatusOk;
  }
  gCFRef path;
  const gCStatus asked = AskForPicture(&path);
  if (asked == kStatusHandled) return kStatusOk;  // cancelled
  if (asked != kStatusOk) {
    GetUiHost()->ShowErrorMessage(asked, AppStringPart(preset_ids::kPictureFailed, 0));
    return kStatusOk;
  }
  gCFile file;
  // A path that does not exist becomes an ordinary failure status and is reported below with the
  // same text as a file that cannot be opened or read.
  gCStatus status = path.Exists() ? file.OpenExisting(&path, FileAccessMode::kRead)
                                  : static_cast<gCStatus>(kStatusFileNotFound);
  // Checked before decoding so that an unknown format gets its own message.
  if (status == kStatusOk && !IsKnownImageFormat(&file)) {
    GetUiHost()->ShowErrorMessage(kStatusOpenFailed, AppStringPart(preset_ids::kUnknownPicture, 0));
    return kStatusOk;
  }
  CImage picture;
  if (status == kStatusOk) status = LoadImageFromStream(&file, &picture);
  if (status != kStatusOk) {
    GetUiHost()->ShowErrorMessage(status, AppStringPart(preset_ids::kPictureFailed, 0));
    return kStatusOk;
  }
  // The local picture may die after this call, since its pixels are in the button's image by then.
  // The failures above return earlier and leave the current icon and customIcon_ as they were.
  return SetCustomIcon(&picture);
}

// Goes from the popup's index to the list entry, from there to the category id it holds, and looks
// that id up. By using the id rather than the index, a collection whose order has changed since
// the list was filled does not yield a neighbouring category.
CKV3ResourceCategory* CKV3AddPresetDialog::SelectedCategory() {
  CKV3ResourceCollection* collection = ToolCollection(toolCommand_);
  CKV2Control* categoryPopup = FindControl(preset_ids::kCategoryControl);
  if (collection == nullptr || categoryPopup == nullptr || list_ == nullptr) return nullptr;
  // Stays at -1 if the popup does not answer, and the range test below then rejects it.
  float value = -1.0f;
  (void)categoryPopup->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uint64_t>(&value), 0);
  // Rounding guards against a float just below its whole number: 1.9999 is entry 2, where
  // truncation would give entry 1.
  const int32_t index = RoundHalfAway(value);
  if (index < 0 || index >= list_->Count()) return nullptr;
  return collection->GetCategoryById(list_->GetValue(index));
}

// Validate checks this name and OnButton saves it. Both take it from here, so they work with the
// same cleaned text. A missing name control gives an empty string.
gCString CKV3AddPresetDialog::CleanedName() const {
  auto* name = dynamic_cast<CKV3TextEdit*>(FindControl(preset_ids::kName));
  gCString typed;
  return name != nullptr ? CleanItemName(name->GetText(typed)) : gCString();
}

// Falls back to the collection's first category when none is selected. Validate insists on a
// selection before it calls this, so the fallback serves other callers.
gCStatus CKV3AddPresetDialog::BuildPresetPath(const gCString& name, gCFPath* path) {
  CKV3ResourceCategory* category = SelectedCategory();
  if (category == nullptr)
    if (CKV3ResourceCollection* collection = ToolCollection(toolCommand_))
      category = collection->GetCategoryAt(0);
  if (category == nullptr || path == nullptr) return kStatusBadParameter;
  gCFolderRef* folder = category->GetUserFolder(1);
  const gCString file = name.Concat(AppStringPart(preset_ids::kPresetExtension, 0));
  // Any failure clears the path, so a caller cannot go on with one that is only partly built.
  if (folder == nullptr || folder->Append(file, path) != 0 || !path->IsSet()) {
    if (path != nullptr) (void)path->SetPath(gCString());
    return kStatusBadParameter;
  }
  return kStatusOk;
}

void CKV3AddPresetDialog::Ask(uint32_t titleId, const gCString& question, uint32_t first) {
  CKV3YesNoDialogSetup ask;
  ask.questionId = titleId;
  ask.questionText = WithLineBreaks(question);
  ask.buttonTextIds[0] = first;
  ask.buttonTextIds[1] = preset_ids::kCancelCaption;
  ask.owner = this;
  // Set before the command runs, so that an answer arriving during the call already finds the
  // question it belongs to.
  pendingQuestion_ = titleId;
  (void)GetUiHost()->HandleCommand(preset_ids::kCmdShowYesNo, &ask, this);
}

// Decides whether the dialog may close with kOk; it writes nothing itself. Each problem is shown
// to the user here and kStatusOk returned, which leaves the dialog open for a correction.
gCStatus CKV3AddPresetDialog::Validate() {
  if (ToolCollection(toolCommand_) == nullptr || FindControl(preset_ids::kName) == nullptr) {
    GetUiHost()->ShowErrorMessage(kStatusResourceNotFound,
                                  AppStringPart(preset_ids::kBrokenText, 0));
    return kStatusOk;
  }
  CKV3ResourceCategory* category = SelectedCategory();
  // Without a selected category OK does nothing and the dialog stays open.
  if (category == nullptr) return kStatusOk;
  const gCString name = CleanedName();
  // The name becomes a file in the category's folder and must stay one.
  if (!IsUsableItemName(name, AppStringPart(preset_ids::kPresetExtension, 0))) {
    GetUiHost()->ShowErrorMessage(kStatusBadParameter, BadItemNameMessage(name));
    return kStatusOk;
  }
  gCFPath built;
  if (BuildPresetPath(name, &built) != kStatusOk) {
    GetUiHost()->ShowErrorMessage(kStatusResourceNotFound,
                                  AppStringPart(preset_ids::kBrokenText, 0));
    return kStatusOk;
  }
  gCString text;
  built.GetPath(&text);
  auto path = std::make_unique<gCFRef>(text);
  const gCFRef* listed = FindListedPath(category, *path);
  // A path that the category does not list needs no question, so the dialog closes at once.
  if (listed == nullptr) return Close(1, 1, preset_ids::kOk);
  *path = *listed;
  // A listed preset may have lost its file. That decides between the question about replacing it
  // and the one saying it is gone.
  const bool exists = path->Exists();
  path->GetPath(&text);
  pending_ = std::move(path);
  if (exists) {
    // The message has two parts with the path placed between them: part 0, the path, part 1.
    Ask(preset_ids::kExistsTitle,
        AppStringPart(preset_ids::kExistsText, 0)
            .Concat(text)
            .Concat(AppStringPart(preset_ids::kExistsText, 1)),
        preset_ids::kReplaceAnswer);
  } else {
    Ask(preset_ids::kGoneTitle, AppStringPart(preset_ids::kGoneText, 0), preset_ids::kYesAnswer);
  }
  return kStatusOk;
}

// Reads the name and category again from the controls instead of taking them from Validate.
// Results other than kOk, such as the 0 from Escape, save nothing.
gCStatus CKV3AddPresetDialog::OnButton(uint64_t result) {
  if (result != preset_ids::kOk) return kStatusOk;
  const gCString name = CleanedName();
  if (name.IsEmpty()) return kStatusOk;
  CKV3ResourceCategory* category = SelectedCategory();
  if (category == nullptr) return kStatusOk;
  CKV4CreatePresetData data(name, category->GetName());
  // Only a custom icon is handed over; the tool's own picture on the button is not.
  if (customIcon_ != 0) data.icon = GetIconImage();
  // A switch that could not be made counts as off.
  const auto state = [this](uint32_t id) {
    auto* toggle = dynamic_cast<CKV4ToggleControl*>(FindControl(id));
    return toggle != nullptr ? toggle->IsChecked() : 0u;
  };
  data.sizeFlag = state(preset_ids::kSizeToggle);
  data.colourFlag = state(preset_ids::kColourToggle);
  gCFPath written;
  (void)WritePreset(&data, &written);
  // The preset manager shows its own failures; a preset it did not write has no toolbox entry.
  if (state(preset_ids::kToolboxToggle) == 0 || !written.IsSet()) return kStatusOk;
  gCString path;
  written.GetPath(&path);
  // The toolbox entry is given the path of the written file where the first record held the bare
  // name. The icon and both flags are the same.
  CKV4CreatePresetData pin(path, category->GetName());
  pin.icon = data.icon;
  pin.sizeFlag = data.sizeFlag;
  pin.colourFlag = data.colourFlag;
  if (GetToolPresetHost()->PinToToolbox(pin, toolCommand_) == kStatusCreateFailed)
    GetUiHost()->ShowErrorMessage(kStatusCreateFailed,
                                  AppStringPart(preset_ids::kToolboxFailed, 0));
  return kStatusOk;
}

// The choice comes back through OnWidgetEvent as kMsgPaneMenuCommand, with the menu's id in a and
// the entry in b.
void CKV3AddPresetDialog::ShowMenu(uint32_t menuId, CWidget* anchor) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return;
  CKV3MenuInfo menu;
  menu.menuId = menuId;
  menu.anchor = anchor;
  menu.placement = 6;
  (void)menus->ShowMenu(&menu, this);
}

// The meaning of a and b depends on the message: a click carries the control in a, while a menu
// command and an icon message carry plain ids or an image pointer.
int64_t CKV3AddPresetDialog::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case control_msg::kClick: {
      auto* control = reinterpret_cast<CKV2Control*>(a);
      if (control == nullptr) return 0;
      switch (control->GetControlId()) {
        case preset_ids::kOk:
          (void)Validate();
          break;
        case preset_ids::kCancel:
          (void)Close(1, 1, preset_ids::kCancel);
          break;
        case preset_ids::kMenuButton:
          ShowMenu(preset_ids::kCategoryMenu, control->GetWidget());
          break;
        case preset_ids::kIcon:
          ShowMenu(preset_ids::kIconMenu, control->GetWidget());
          break;
        default:
          break;
      }
      return 0;
    }
    case kMsgPaneMenuCommand:
      // Choices from the category menu are not acted on here and return 0.
      if (a != preset_ids::kIconMenu) return 0;
      if (b == preset_ids::kToolIconEntry) SetDefaultIcon(1);
      if (b == preset_ids::kPictureEntry) (void)SetCustomIcon(nullptr);
      if (b == preset_ids::kCreatorEntry)
        (void)GetUiHost()->HandleCommand(preset_ids::kCmdGetCustomPresetIcon, nullptr, this);
      return 2;
    case kMsgPaneAnswer: {
      // The question is taken and cleared before anything else, so a second answer finds none
      // pending and is ignored.
      const uint32_t asked = pendingQuestion_;
      pendingQuestion_ = 0;
      if (asked != preset_ids::kExistsTitle && asked != preset_ids::kGoneTitle) return 0;
      // Only 1 counts as consent. With anything else the dialog stays open and keeps what was
      // entered.
      if (static_cast<int64_t>(b) == 1) {
        (void)Close(1, 1, preset_ids::kOk);
      } else {
        pending_.reset();
      }
      return 0;
    }
    // b names the category to select in the rebuilt list. While the dialog is hidden there is
    // nothing to do, as OnOpening fills the list itself.
    case preset_ids::kMsgCategoryScanned:
      if (CWidget* root = GetRootWidget(); root != nullptr && root->IsVisible() != 0)
        FillCategories(static_cast<uint32_t>(b), 1);
      return 0;
    case control_msg::kValueChanged:
      if (CWidget* root = GetRootWidget()) root->Update();
      return 0;
    case preset_ids::kMsgIcon:
      // The null test is essential: SetCustomIcon takes null as a request to open the file dialog.
      if (b != 0) (void)SetCustomIcon(reinterpret_cast<const CImage*>(b));
      return 0;
    case kMsgPaneShutDown:
      dialogs::DeleteControls(controls_);
      // list_ belonged to the popup that was just deleted. Clearing it makes a later
      // FillCategories return at once.
      list_ = nullptr;
      ReleaseContents();
      return 0;
    default:
      return 0;
  }
}

// Key handler for the whole dialog, with the dialog as its context. Enter (13) acts as OK and
// Escape (27) closes with 0.
gCStatus CKV3AddPresetDialog::OnKeyDown(void* context, CWidget* widget, CWidget*& handledBy,
                                        uint32_t key) {
  auto* dialog = static_cast<CKV3AddPresetDialog*>(context);
  if (key == 13) {
    handledBy = widget;
    return dialog->Validate();
  }
  if (key == 27) {
    handledBy = widget;
    return dialog->Close(1, 1, 0);
  }
  // Typing anywhere in the dialog goes into the name.
  auto* name = dynamic_cast<CKV3TextEdit*>(dialog->FindControl(preset_ids::kName));
  CTxEdWidget* field = name != nullptr ? name->Field() : nullptr;
  // A key that comes from the field itself is not sent to it a second time.
  if (field == nullptr || widget == field) return kStatusOk;
  if (field->HasFocus() == 0) field->SetFocus(1);
  // The key that moved the focus is passed on too, so the first letter typed is not lost.
  return field->OnKeyDown(handledBy, key);
}

// Only Enter and Escape are diverted to the dialog. Other keys go to the field's own handling, as
// this callback stands in front of it.
gCStatus CKV3AddPresetDialog::OnNameKeyDown(void* context, CWidget* widget, CWidget*& handledBy,
                                            uint32_t key) {
  if (key == 13 || key == 27) return OnKeyDown(context, widget, handledBy, key);
  return widget->OnKeyDown(handledBy, key);
}
