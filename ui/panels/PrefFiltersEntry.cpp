/*
 * Runs the preferences page that lists the folders searched for filter plug-ins. folders_ is the
 * working copy: LoadValues fills it from the engine, AddFolder and RemoveFolder edit it, and
 * ApplyValues sends it back if it differs. The rows on the page are rebuilt from folders_ after
 * each edit and hold no state of their own. The row buttons and the scroll bar belong to this
 * class, while the row widgets belong to the widget tree.
 */
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/gCFileDlg.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "plugins/CPSFilterPluginManager.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3PreferencesPane.h"
#include "ui/panels/PrefPages.h"
#include "ui/panels/PrefsIds.h"

namespace {

constexpr uint32_t kNote = 126031u;
constexpr uint32_t kAddButton = 126032u;
constexpr uint32_t kMenuButton = 126033u;
constexpr uint32_t kHint = 126034u;
constexpr uint32_t kViewport = 126035u;
constexpr uint32_t kContent = 126036u;
constexpr uint32_t kScrollBarId = 126037u;
constexpr uint32_t kRow = 126040u;
constexpr uint32_t kRowText = 126041u;
constexpr uint32_t kRowRemove = 126042u;
constexpr uint32_t kMenu = 100037u;
constexpr uint32_t kAddIcon = 130057u;
constexpr uint32_t kChooserFailed = 3000000240u;
constexpr uint32_t kDuplicate = 3000000235u;

uint64_t FiltersPtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

gCString PathOf(const gCBasePath& path) {
  gCString text;
  path.GetPath(&text);
  return text;
}

void ReportFilters(gCStatus code, uint32_t textId) {
  gCString text;
  GetAppString(&text, textId, 0);
  GetUiHost()->ShowErrorMessage(code, text);
}

}  // namespace

CKV3PrefFiltersEntry::CKV3PrefFiltersEntry() : CKV3PreferenceEntry(prefs_ids::kFiltersPage) {}

// Deletes only what this object owns. ClearRows would be wrong here, since it also reaches into
// listContent_.
CKV3PrefFiltersEntry::~CKV3PrefFiltersEntry() {
  // The rows' widgets belong to the tree, which may already be gone.
  for (int32_t i = 0; i < rowButtons_.Count(); ++i) delete rowButtons_.GetAtChecked(i);
  delete listScrollBar_;
  ClearFolders();
}

// folders_ holds owning pointers, so the objects are deleted before the array is emptied.
void CKV3PrefFiltersEntry::ClearFolders() {
  for (int32_t i = 0; i < folders_.Count(); ++i) delete folders_.GetAtChecked(i);
  (void)folders_.RemoveAll();
}

// The note and the two buttons are required, while the hint, the list and its scroll bar may be
// missing from the page. A viewport without its content widget is an error.
gCStatus CKV3PrefFiltersEntry::BuildControls() {
  CWidget* page = GetPageWidget();
  if (page == nullptr) return kStatusCreateFailed;
  CWidget* note = page->FindChildById(kNote);
  if (note == nullptr || page->FindChildById(kAddButton) == nullptr ||
      page->FindChildById(kMenuButton) == nullptr)
    return kStatusCreateFailed;
  listViewport_ = page->FindChildById(kViewport);
  listContent_ = listViewport_ != nullptr ? listViewport_->FindChildById(kContent) : nullptr;
  if (listViewport_ != nullptr && listContent_ == nullptr) return kStatusCreateFailed;
  CKV2Control* add = AttachControl(new CKV3PushButton(), kAddButton, kAddIcon);
  CKV2Control* menu = AttachControl(new CKV3PushButton(), kMenuButton, prefs_ids::kMenuIcon);
  if (add == nullptr || menu == nullptr) return kStatusCreateFailed;
  // Everything below hangs on the note's bottom edge. If the note ends at 100, the buttons go to
  // 105 and the hint to 116, and the list starts 10 below the menu button.
  const int32_t below = note->GetContentBounds().bottom;
  if (CWidget* hint = page->FindChildById(kHint))
    (void)hint->SetPosition(hint->GetPosition().x, below + 16, 0);
  for (CKV2Control* button : {add, menu})
    (void)button->GetWidget()->SetPosition(button->GetWidget()->GetPosition().x, below + 5, 0);
  if (listViewport_ != nullptr) {
    const int32_t top = menu->GetWidget()->GetContentBounds().bottom + 10;
    (void)listViewport_->SetPosition(listViewport_->GetPosition().x, top, 0);
    (void)CKV3PushButton::AttachIconWidget(listViewport_);
    if (CWidget* bar = page->FindChildById(kScrollBarId)) {
      (void)bar->SetPosition(bar->GetPosition().x, top, 0);
      listScrollBar_ = MakeListScrollBar(bar, listViewport_, listContent_);
      if (listScrollBar_ == nullptr) return kStatusCreateFailed;
    }
    (void)page->SetSize(page->GetWidth(), listViewport_->GetContentBounds().bottom + 10, 0);
  }
  return kStatusOk;
}

// The buttons go first because they refer to widgets inside the rows.
void CKV3PrefFiltersEntry::ClearRows() {
  for (int32_t i = 0; i < rowButtons_.Count(); ++i) delete rowButtons_.GetAtChecked(i);
  (void)rowButtons_.RemoveAll();
  if (listContent_ == nullptr) return;
  // Runs backwards because deleting a child moves the later ones down by one. Children with
  // another id are kept.
  for (int32_t i = listContent_->GetChildCount() - 1; i >= 0; --i)
    if (CWidget* row = listContent_->GetChild(i); row != nullptr && row->GetId() == kRow)
      (void)listContent_->DeleteChildAt(i, 0);
}

// Throws all rows away and makes one for each entry of folders_. Without a list or a pane it does
// nothing, and folders_ is still valid for ApplyValues.
void CKV3PrefFiltersEntry::RebuildRows(uint32_t redraw) {
  if (listContent_ == nullptr || GetPane() == nullptr) return;
  ClearRows();
  int32_t y = 0;
  int32_t bottom = 0;
  for (int32_t i = 0; i < folders_.Count(); ++i) {
    CWidget* row = GetPane()->LoadPageWidget(kRow);
    if (row == nullptr) continue;
    (void)row->SetUserData(0, static_cast<uint64_t>(i));
    // The row must show the full path, because OnControlClicked reads this text back to find the
    // folder to remove. A shortened path would match no entry.
    if (auto* text = dynamic_cast<CTxWidget*>(row->FindChildById(kRowText))) {
      (void)text->SetText(PathOf(*folders_.GetAtChecked(i)), 1, 0);
      // A tree not yet in a parent has no width of its own: the list's is the row's.
      (void)row->SetSize(listContent_->GetWidth(), text->GetContentBounds().bottom + 7, 0);
    }
    if (CWidget* remove = row->FindChildById(kRowRemove)) {
      auto* button = new CKV2Button();
      button->SetWidget(remove);
      button->SetOwner(this);
      button->SetControlId(kRowRemove);
      // A button that cannot be attached or stored is deleted, and its row still appears, without
      // a working remove button.
      if (button->Attach(0) != 0 || rowButtons_.Add(button) != 0) delete button;
    }
    (void)row->SetPosition(0, y, 0);
    // A row that cannot be added is deleted before y moves on, so it leaves no gap.
    if (listContent_->AddChild(row, 0) != 0) {
      delete row;
      continue;
    }
    bottom = row->GetContentBounds().bottom;
    // Leaves one unit between rows: with rows 30 high the first covers 0 to 30, the second starts
    // at 31, and the content becomes 61 high.
    y = bottom + 1;
  }
  (void)listContent_->SetSize(listContent_->GetWidth(), bottom, 0);
  // The scroll bar has to follow the new content height, so this comes after SetSize.
  if (listScrollBar_ != nullptr) {
    listScrollBar_->UpdateRange();
    listScrollBar_->UpdateThumbSize();
    listScrollBar_->UpdateThumbPosition(0);
  }
  if (redraw != 0) RedrawPage();
}

gCStatus CKV3PrefFiltersEntry::LoadValues() {
  // Edits that were not applied are dropped here, and the list starts again from the engine's
  // state.
  ClearFolders();
  uint32_t count = 0;
  if (!QueryEngine(kMsgFilterFolderCount, &count)) count = 0;
  for (uint32_t i = 0; i < count; ++i) {
    FilterFolderPathRecord record;
    record.index = static_cast<int32_t>(i);
    if (ForwardToEngineNoFlag(kMsgFilterFolderPath, FiltersPtr(this), FiltersPtr(&record)) != 0)
      continue;
    auto* folder = new gCFolderRef();
    (void)folder->SetPath(PathOf(record.path));
    if (folders_.Add(folder) != 0) delete folder;
  }
  RebuildRows(0);
  return kStatusOk;
}

// Compares the new path with the listed ones and refuses a duplicate with a message of its own, so
// the click handler need not look at the result. On success the list holds its own copy of the
// folder.
gCStatus CKV3PrefFiltersEntry::AddFolder(const gCFolderRef& folder, uint32_t redraw) {
  const gCString path = PathOf(folder);
  for (int32_t i = 0; i < folders_.Count(); ++i)
    if (SamePrefsPath(PathOf(*folders_.GetAtChecked(i)), path)) {
      ReportFilters(kStatusTargetExists, kDuplicate);
      return kStatusTargetExists;
    }
  auto* copy = new gCFolderRef(folder);
  if (folders_.Add(copy) != 0) {
    delete copy;
    return kStatusNoMemory;
  }
  RebuildRows(redraw);
  return kStatusOk;
}

void CKV3PrefFiltersEntry::RemoveFolder(const gCString& path, uint32_t redraw) {
  // Runs backwards so that RemoveAt does not make the loop skip an entry. It goes on after a match
  // and so removes every entry with that path.
  for (int32_t i = folders_.Count() - 1; i >= 0; --i)
    if (SamePrefsPath(PathOf(*folders_.GetAtChecked(i)), path)) {
      delete folders_.GetAtChecked(i);
      folders_.RemoveAt(i);
    }
  RebuildRows(redraw);
}

gCStatus CKV3PrefFiltersEntry::ApplyValues() {
  uint32_t count = 0;
  if (!QueryEngine(kMsgFilterFolderCount, &count)) count = 0;
  // The lists are the same only if count, paths and order agree: A, B against B, A counts as a
  // change.
  bool same = count == static_cast<uint32_t>(folders_.Count());
  for (uint32_t i = 0; same && i < count; ++i) {
    FilterFolderPathRecord record;
    record.index = static_cast<int32_t>(i);
    // A folder the engine cannot tell counts as unchanged.
    if (ForwardToEngineNoFlag(kMsgFilterFolderPath, FiltersPtr(this), FiltersPtr(&record)) != 0)
      continue;
    same =
        SamePrefsPath(PathOf(record.path), PathOf(*folders_.GetAtChecked(static_cast<int32_t>(i))));
  }
  // An unchanged list ends here, so the user is not asked to restart for nothing.
  if (same) return kStatusOk;
  (void)ForwardToEngine(kMsgFilterFolderRemove, FiltersPtr(this), static_cast<uint64_t>(-1));
  // After the removal message the whole list is sent in the order of folders_, not just the
  // differences.
  for (int32_t i = 0; i < folders_.Count(); ++i)
    (void)ForwardToEngine(kMsgFilterFolderAdd, FiltersPtr(this),
                          FiltersPtr(folders_.GetAtChecked(i)));
  if (GetPane() != nullptr) GetPane()->AskForRestart();
  return kStatusOk;
}

int64_t CKV3PrefFiltersEntry::OnControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case kAddButton: {
      gCFolderRef picked;
      const gCStatus status = BrowseForFolder(picked);
      // kStatusHandled ends the click without a message; other failures of the chooser are
      // reported to the user.
      if (status == kStatusHandled) return 2;
      if (status != 0) {
        ReportFilters(status, kChooserFailed);
        return 2;
      }
      (void)AddFolder(picked, 1);
      return 2;
    }
    case kMenuButton:
      if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) {
        CKV3MenuInfo info;
        info.menuId = kMenu;
        info.anchor = control->GetWidget();
        (void)menus->ShowMenu(&info, this);
      }
      return 2;
    case kRowRemove: {
      // The row is taken to be the direct parent of the remove button's widget. Wrapping that
      // button in another widget would break the search for the row text.
      CWidget* row = control->GetWidget() != nullptr ? control->GetWidget()->GetParent() : nullptr;
      auto* text =
          row != nullptr ? dynamic_cast<CTxWidget*>(row->FindChildById(kRowText)) : nullptr;
      if (text == nullptr) return 2;
      // The path is copied out before the removal, because rebuilding the rows deletes the text
      // widget and the clicked button itself. Do not use control, row or text after RemoveFolder.
      gCString path;
      text->GetText(path);
      RemoveFolder(path, 1);
      return 2;
    }
    default:
      return 0;
  }
}

// Only the scroll bar takes the colour. Without one the call does nothing and still returns
// kStatusOk.
gCStatus CKV3PrefFiltersEntry::SetListColour(uint32_t colour) {
  if (listScrollBar_ != nullptr) (void)listScrollBar_->SetColour(&colour);
  return kStatusOk;
}
