/*
 * Turns a typed name and a chosen category into the path of a new item. CreateControls builds the
 * controls, OnOpening copies the caller's request into setup_ and fills the list, and
 * CheckAndAccept is reached both from Dismiss on OK and from Enter in the name field. A path that
 * needs no question closes the dialog at once; a path that does waits in result_ while
 * pendingQuestion_ remembers the question, and OnPaneMessage takes the answer. OnButton hands
 * setup_ and result_ to the owner, so result_ has to be set before an accepting Close.
 */
#include "ui/panes/CKV4AddToCategoryDialog.h"

#include <cmath>

#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/ItemNames.h"

namespace category_ids = add_category_ids;

namespace {

// Folds ASCII capitals only: 'A' (65) becomes 'a' (97), while an accented capital stays as it is
// and differs from its small form.
char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameNoCase(const gCString& a, const gCString& b) {
  // Equal lengths are settled first, so the loop may index both strings with one counter.
  if (a.GetLength() != b.GetLength()) return false;
  for (int64_t i = 0; i < a.GetLength(); ++i)
    if (Folded(a.CharAt(i)) != Folded(b.CharAt(i))) return false;
  return true;
}

}  // namespace

CKV4AddToCategoryDialog::CKV4AddToCategoryDialog() {
  contentId = category_ids::kPane;
  titleTextId = category_ids::kPane;
  modal = 1;
  destroyWhenClosed = 1;
  titleBarMenu = 0;
}

CKV4AddToCategoryDialog::~CKV4AddToCategoryDialog() = default;

gCStatus CKV4AddToCategoryDialog::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kStatusCreateFailed;
  // Backdrops are optional: an id that the content lacks is passed over.
  for (uint32_t id : {category_ids::kBackdrop, category_ids::kLowerBackdrop})
    if (CWidget* widget = content->FindChildById(id))
      (void)AddShadedBackdrop(nullptr, nullptr, 0, widget);
  // Binds a new control to its widget and adds it to the pane. A control that has no widget, fails
  // to attach or cannot be added is deleted here, so callers do not free it; after success they
  // reach it through FindControl.
  const auto adopt = [&](CKV2Control* control, uint32_t id, uint32_t argument) -> bool {
    CWidget* widget = content->FindChildById(id);
    if (control == nullptr) return false;
    control->SetWidget(widget);
    control->SetOwner(this);
    control->SetControlId(id);
    // The short circuit keeps Attach from running without a widget, and AddControl from listing a
    // control that failed to attach and is about to be deleted.
    if (widget == nullptr || control->Attach(argument) != 0 || AddControl(control) != 0) {
      delete control;
      return false;
    }
    return true;
  };
  // A popup that cannot be made does not stop the dialog: list_ stays null, and the methods that
  // use the list test for that. The menu button and the name field are required.
  if (adopt(new CKV3PopupListControl(), category_ids::kCategory, category_ids::kCategoryList))
    list_ = static_cast<CKV3PopupListControl*>(FindControl(category_ids::kCategory))->GetList();
  if (!adopt(new CKV3PushButton(), category_ids::kMenuButton, category_ids::kMenuButtonSkin))
    return kStatusCreateFailed;
  if (!adopt(new CKV3TextEdit(), category_ids::kName, 0)) return kStatusCreateFailed;
  auto* name = static_cast<CKV3TextEdit*>(FindControl(category_ids::kName));
  if (name->Field() == nullptr) return kStatusCreateFailed;
  // The static OnNameKey gets this dialog as its context and casts it back.
  name->Field()->SetKeyDownCallback(&CKV4AddToCategoryDialog::OnNameKey, this);
  return kStatusOk;
}

gCStatus CKV4AddToCategoryDialog::OnOpening(uint32_t, uint32_t, uint64_t parameter) {
  const auto* setup = reinterpret_cast<const CKV4AddToCategorySetup*>(parameter);
  if (setup == nullptr) return kStatusCreateFailed;
  // A copy of its own: the caller's block may live on its stack.
  setup_.collection = setup->collection;
  setup_.value = setup->value;
  setup_.title = setup->title;
  setup_.prompt = setup->prompt;
  setup_.extension = setup->extension;
  setup_.category = setup->category;
  setup_.flag = setup->flag;
  (void)setup_.excludedCategories.RemoveAll();
  // Both arrays are emptied before they are filled, so a second opening does not add to the ids
  // and texts of the first.
  for (uint32_t id : setup->excludedCategories) (void)setup_.excludedCategories.Add(id);
  (void)setup_.texts.RemoveAll();
  for (const gCString& text : setup->texts) (void)setup_.texts.Add(text);
  // A path or a question left from an earlier opening must not count for this request.
  result_.reset();
  pendingQuestion_ = 0;
  if (setup_.collection == nullptr) return kStatusCreateFailed;
  if (setup_.prompt.IsEmpty()) setup_.prompt = AppStringPart(category_ids::kDefaultName, 0);
  (void)SetTitle(setup_.title, 0);
  // The list is filled before the search below, which compares its entry texts. Nothing is
  // selected by id here because the starting category is known only by name.
  FillCategories(0xFFFFFFFFu, 0);
  gCString category = setup_.category;
  if (category.IsEmpty()) category = setup_.collection->GetCurrentCategoryName();
  // Zero is also the fallback: when the name matches no entry, for instance because its category
  // is excluded, the popup starts at the first one.
  float index = 0.0f;
  if (list_ != nullptr)
    for (int32_t i = 0; i < list_->Count(); ++i) {
      gCString text;
      list_->GetEntryText(&text, i);
      if (!SameNoCase(text, category)) continue;
      index = static_cast<float>(i);
      break;
    }
  // With a last argument of 1 this message sets the value from the float at the address;
  // SelectedCategory sends it with 0 to read the value back.
  if (CKV2Control* categoryPopup = FindControl(category_ids::kCategory))
    (void)categoryPopup->HandleMessage(control_msg::kValue, reinterpret_cast<uint64_t>(this),
                                       reinterpret_cast<uint64_t>(&index), 1);
  if (auto* name = dynamic_cast<CKV3TextEdit*>(FindControl(category_ids::kName)))
    if (CTxEdWidget* field = name->Field()) (void)field->SetText(setup_.prompt, 1, 0);
  return kStatusOk;
}

gCStatus CKV4AddToCategoryDialog::OnOpened() {
  if (auto* name = dynamic_cast<CKV3TextEdit*>(FindControl(category_ids::kName)))
    if (CTxEdWidget* field = name->Field()) {
      field->SetFocus(1);
      (void)field->SelectAll(1);
    }
  return kStatusOk;
}

// Rebuilds the list from the collection without the excluded ids. Each entry carries its
// category's id as its value, which is how SelectedCategory gets back from a list position to a
// category.
void CKV4AddToCategoryDialog::FillCategories(uint32_t select, uint32_t redraw) {
  CKV3ResourceCollection* collection = setup_.collection;
  if (list_ == nullptr || collection == nullptr) return;
  (void)list_->Clear();
  float index = -1.0f;
  // The walk ends at the first position for which GetCategoryAt gives null.
  for (int32_t i = 0; CKV3ResourceCategory* category = collection->GetCategoryAt(i); ++i) {
    const uint32_t id = category->GetId();
    bool excluded = false;
    for (uint32_t out : setup_.excludedCategories) excluded |= out == id;
    if (excluded) continue;
    // The position is counted in the list, not in the collection, since excluded categories take
    // no place. With ids 5, 7 and 9, and 7 excluded, selecting 9 finds one entry already added and
    // gives 1.
    if (id == select) index = static_cast<float>(list_->Count());
    (void)list_->AddEntry(category->GetName(), id);
  }
  if (index >= 0.0f)
    if (CKV2Control* categoryPopup = FindControl(category_ids::kCategory))
      (void)categoryPopup->HandleMessage(control_msg::kValue, reinterpret_cast<uint64_t>(this),
                                         reinterpret_cast<uint64_t>(&index), 1);
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
}

// Goes from the popup's float position to the id stored in the list and from there to the
// collection's category. A missing part or a position outside the list gives null.
CKV3ResourceCategory* CKV4AddToCategoryDialog::SelectedCategory() const {
  auto* self = const_cast<CKV4AddToCategoryDialog*>(this);
  CKV2Control* categoryPopup = self->FindControl(category_ids::kCategory);
  if (categoryPopup == nullptr || list_ == nullptr || setup_.collection == nullptr) return nullptr;
  // Starts at -1 so that a popup that writes nothing leads to the null return below, not to the
  // first entry.
  float value = -1.0f;
  (void)categoryPopup->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uint64_t>(&value), 0);
  const int32_t index = RoundHalfAway(value);
  if (index < 0 || index >= list_->Count()) return nullptr;
  return setup_.collection->GetCategoryById(list_->GetValue(index));
}

void CKV4AddToCategoryDialog::Report(gCStatus code, const gCString& text) {
  GetUiHost()->ShowErrorMessage(code, text);
}

// Refusals return kStatusOk too, so the status does not tell a caller whether the name was
// accepted.
gCStatus CKV4AddToCategoryDialog::CheckAndAccept() {
  auto* name = dynamic_cast<CKV3TextEdit*>(FindControl(category_ids::kName));
  CKV3ResourceCollection* collection = setup_.collection;
  if (name == nullptr || collection == nullptr) {
    Report(kStatusResourceNotFound, AppStringPart(category_ids::kBrokenText, 0));
    return kStatusOk;
  }
  CKV2Control* categoryPopup = FindControl(category_ids::kCategory);
  float value = -1.0f;
  if (categoryPopup != nullptr)
    (void)categoryPopup->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uint64_t>(&value),
                                       0);
  const int32_t index = RoundHalfAway(value);
  // A position past the end of the list ends the check without a message; a negative one goes on
  // to the null category and its report.
  if (categoryPopup != nullptr && list_ != nullptr && index >= list_->Count()) return kStatusOk;
  CKV3ResourceCategory* category = SelectedCategory();
  if (category == nullptr) {
    Report(kStatusResourceNotFound, AppStringPart(category_ids::kBrokenText, 0));
    return kStatusOk;
  }
  gCString typed;
  // From here on the cleaned name counts, not the typed one: it is tested, quoted in the message
  // and joined to the folder.
  const gCString cleaned = CleanItemName(name->GetText(typed));
  if (!IsUsableItemName(cleaned, setup_.extension)) {
    Report(kStatusBadParameter, BadItemNameMessage(cleaned));
    return kStatusOk;
  }
  gCFolderRef* folder = category->GetUserFolder(1);
  gCFPath joined;
  // The extension is joined only now: the name "Oak" with the extension ".x" is appended to the
  // folder as "Oak.x".
  if (folder == nullptr || folder->Append(cleaned.Concat(setup_.extension), &joined) != 0 ||
      !joined.IsSet()) {
    Report(kStatusResourceNotFound, AppStringPart(category_ids::kBrokenText, 0));
    return kStatusOk;
  }
  gCString joinedText;
  joined.GetPath(&joinedText);
  auto path = std::make_unique<gCFRef>(joinedText);
  // A path the category does not list is accepted at once. For a listed one, an existing item is
  // refused when setup_.flag is 0 and otherwise leads to the replace question, and an item that no
  // longer exists leads to a question of its own.
  const gCFRef* listed = FindListedPath(category, *path);
  if (listed == nullptr) {
    // Stored before Close because OnButton sends nothing while result_ is empty.
    result_ = std::move(path);
    return Close(1, 1, category_ids::kAccepted);
  }
  *path = *listed;
  if (path->Exists() && setup_.flag == 0) {
    // Only told: nothing is kept, the user picks another name.
    result_.reset();
    Ask(category_ids::kExistsTitle, AppStringPart(category_ids::kExistsText, 0),
        category_ids::kOkAnswer, 0xFFFFFFFFu, true);
    return kStatusOk;
  }
  if (path->Exists()) {
    // The text is taken first, since the move below leaves path null.
    gCString full;
    path->GetPath(&full);
    result_ = std::move(path);
    Ask(category_ids::kReplaceTitle,
        AppStringPart(category_ids::kReplaceText, 0)
            .Concat(full)
            .Concat(AppStringPart(category_ids::kReplaceText, 1)),
        category_ids::kReplaceAnswer, category_ids::kCancelAnswer, false);
    return kStatusOk;
  }
  result_ = std::move(path);
  Ask(category_ids::kGoneTitle, AppStringPart(category_ids::kGoneText, 0), category_ids::kYesAnswer,
      category_ids::kCancelAnswer, false);
  return kStatusOk;
}

void CKV4AddToCategoryDialog::Ask(uint32_t titleId, const gCString& question, uint32_t first,
                                  uint32_t second, bool oneButton) {
  CKV3YesNoDialogSetup ask;
  ask.questionId = titleId;
  ask.questionText = WithLineBreaks(question);
  ask.buttonTextIds[0] = first;
  ask.buttonTextIds[1] = second;
  ask.oneButton = oneButton ? 1u : 0u;
  ask.owner = this;
  // Set before the command, so that an answer arriving during the call already finds its question.
  // A one-button message leaves 0 here, and OnPaneMessage then ignores its answer.
  pendingQuestion_ = oneButton ? 0u : titleId;
  (void)GetUiHost()->HandleCommand(category_ids::kCmdShowYesNo, &ask, this);
}

// The prompt is tagged with kNewCategoryPrompt under kDialogKeyCommand; OnPaneMessage looks for
// that tag before it takes the text as a category name.
void CKV4AddToCategoryDialog::AskForNewCategory() {
  IPoint at;
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  CKV3StringPromptSetup prompt(category_ids::kNewCategoryPrompt, at,
                               AppStringPart(category_ids::kDefaultName, 0), -1, gCString(), -1);
  (void)AddCustomData(&prompt.customItems, kDialogKeyCommand, category_ids::kNewCategoryPrompt);
  (void)GetUiHost()->HandleCommand(category_ids::kCmdShowStringPrompt, &prompt, this);
}

void CKV4AddToCategoryDialog::TakeNewCategory(const gCString& typed) {
  CKV3ResourceCollection* collection = setup_.collection;
  if (collection == nullptr) return;
  // The text as typed is looked up first; only when it matches no category is the cleaned name
  // tried as a folder under the user root.
  CKV3ResourceCategory* category = collection->GetCategoryByName(typed);
  const gCString name = CleanItemName(typed);
  if (category == nullptr && IsUsableItemName(name, gCString()) &&
      collection->GetUserRoot() != nullptr) {
    // A name that matches none becomes a category of the user's at once, so that it can be
    // picked; the current category still changes only when the dialog is accepted.
    gCFPath sub;
    if (collection->GetUserRoot()->Append(name, &sub) == 0) {
      gCString text;
      sub.GetPath(&text);
      gCFolderRef folder;
      // Each step runs only if the one before it worked. A folder that already exists is used as
      // it is, and the rescan comes before the lookup so that the collection can know the new
      // folder.
      if (folder.SetPath(text) == 0 && (folder.Exists() || folder.Create() == 0) &&
          collection->Rescan() == 0)
        category = collection->GetCategoryByName(name);
    }
  }
  // Runs after a failure as well: the list is refilled and no entry is selected.
  FillCategories(category != nullptr ? category->GetId() : 0xFFFFFFFFu, 1);
}

int64_t CKV4AddToCategoryDialog::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case control_msg::kValueChanged:
      if (CWidget* root = GetRootWidget()) root->Update();
      return 0;
    case kMsgPaneAnswer: {
      // The question is cleared as it is read, so one answer cannot be used twice.
      const uint32_t asked = pendingQuestion_;
      pendingQuestion_ = 0;
      if (asked != category_ids::kReplaceTitle && asked != category_ids::kGoneTitle) return 0;
      // An answer of 1 goes on with the path held in result_; another answer drops the path and
      // leaves the dialog open for a different name.
      if (static_cast<int64_t>(b) == 1) {
        (void)Close(1, 1, category_ids::kAccepted);
      } else {
        result_.reset();
      }
      return 0;
    }
    case category_ids::kMsgPromptAnswer: {
      auto* prompt = reinterpret_cast<CKV3Pane*>(a);
      const CKV4DialogCustomData* key =
          prompt != nullptr ? prompt->FindCommandParam(kDialogKeyCommand) : nullptr;
      if (key == nullptr || key->value != category_ids::kNewCategoryPrompt || b == 0) return 0;
      TakeNewCategory(*reinterpret_cast<const gCString*>(b));
      return 0;
    }
    default:
      return 0;
  }
}

int64_t CKV4AddToCategoryDialog::OnControlPressed(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != category_ids::kMenuButton) return 0;
  CKV3MenuInfo menu;
  menu.menuId = category_ids::kMenu;
  menu.anchor = control->GetWidget();
  menu.placement = 6;
  if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) (void)menus->ShowMenu(&menu, this);
  return control_msg::kTakeOver;
}

// Gives 2 for each item of the dialog's own menu, even one it does not act on, and 0 for other
// menus.
int64_t CKV4AddToCategoryDialog::OnPopupCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId != category_ids::kMenu) return 0;
  if (itemId == category_ids::kNewCategoryEntry) AskForNewCategory();
  return 2;
}

// OK does not close by itself: the check decides, and closes with kAccepted.
gCStatus CKV4AddToCategoryDialog::Dismiss(uint32_t result) {
  if (result == kControlPaneOkId) return CheckAndAccept();
  return Close(1, 1, result);
}

gCStatus CKV4AddToCategoryDialog::OnButton(uint64_t result) {
  // Both tests are needed. A question left with Escape sends no answer, so result_ can still hold
  // a path when the dialog is cancelled later, and that path must not reach the owner.
  if (!result_ || (result != category_ids::kAccepted && result != kControlPaneOkId))
    return kStatusOk;
  if (CKV3ResourceCategory* category = SelectedCategory())
    setup_.collection->SetCurrentCategory(category->GetName());
  // The owner gets the addresses of setup_ and of the gCFRef in result_. Both still belong to the
  // dialog, so an owner that needs them later has to copy them.
  if (gCCmdTarget* owner = GetPaneOwner())
    (void)owner->HandleMessage(category_ids::kMsgAdded, reinterpret_cast<uint64_t>(&setup_),
                               reinterpret_cast<uint64_t>(result_.get()), 1);
  return kStatusOk;
}

gCStatus CKV4AddToCategoryDialog::OnKeyDown(CWidget*, CWidget*& handledBy, uint32_t key) {
  if (key == 13 || key == 27) return kStatusOk;
  auto* name = dynamic_cast<CKV3TextEdit*>(FindControl(category_ids::kName));
  CTxEdWidget* field = name != nullptr ? name->Field() : nullptr;
  if (field == nullptr) return kStatusOk;
  // Focus moves before the key is passed on, so that the typing that follows goes straight to the
  // field.
  if (field->HasFocus() == 0) field->SetFocus(1);
  // The pane took the key for itself before asking: the field's own handling decides.
  handledBy = nullptr;
  (void)field->OnKeyDown(handledBy, key);
  return kStatusHandled;
}

// Enter and Escape are caught here before the field's own handling sees them; other keys go on to
// the widget.
gCStatus CKV4AddToCategoryDialog::OnNameKey(void* context, CWidget* widget, CWidget*& handledBy,
                                            uint32_t key) {
  auto* dialog = static_cast<CKV4AddToCategoryDialog*>(context);
  if (key == 13) {
    handledBy = widget;
    return dialog->CheckAndAccept();
  }
  if (key == 27) {
    handledBy = widget;
    return dialog->Close(1, 1, 0);
  }
  return widget->OnKeyDown(handledBy, key);
}
