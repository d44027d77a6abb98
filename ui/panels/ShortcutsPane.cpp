/*
 * Shows the commands in sorted groups with their shortcut keys and edits a working copy of the
 * bindings. BuildShortcutList fills bindings_ from the store and makes one row widget for each
 * listed command or group header; key slots point into bindings_, and rows_ keeps the display
 * order. Presses arrive in OnControlChanged, which folds groups or starts an assignment or
 * removal. UpdateRowKeys then matches a row's slots to its bindings, and LayoutRows stacks the
 * visible rows and refreshes the scroll bar. The store receives the copy in OnCleanup, and only
 * when the pane closes with OK.
 */
#include "ui/panels/ShortcutsPane.h"

#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/ShortcutPaneIds.h"
#include "ui/panels/ShortcutStore.h"

namespace {

namespace si = shortcut_ids;

// The row widgets keep their button in a slot of their own: slot 0 may hold a button's hover
// look.
constexpr uint32_t kButtonSlot = 1;

// Records that can never have a shortcut: their groups or the commands themselves.
constexpr const char16_t* kUnlistedNames[] = {
    u">EasterEgg Commands",
    u">Language Commands",
    u">Pod Visibility Commands",
    u">Photoshop Brush Import Commands",
    u">Pattern Commands",
    u">Gradient Commands",
    u"Chalk",
    u"Rotate",
    u"Scale",
    u"Add Canvas Preset Category",
    u"Add Paper Grain Category",
    u"Add Canvas Preset",
    u"File Print Preferences",
    u"Show Kolvane News",
    u"Add Custom Picker Category",
    u"Import Global Swatches",
    u"Import Local Swatches",
    u"Append Global Swatches",
    u"Append Local Swatches",
    u"Import Swatch From Collection",
    u"Import Local Swatch From Collection",
    u"Add Swatch From Collection",
    u"Add Local Swatch From Collection",
    u"Add Swatch Category",
    u"Add Global Swatches To Collection",
    u"Add Local Swatches To Collection",
    u"Add Stencil Category",
    u"Add Sticker Category",
    u"Add Preset Category",
    u"Pemzo Feet",
    u"Auto-Detect Lanugage",
    u"Toggle Fade Tool Cursors",
    u"Toggle Stickers Pod",
    u"Toggle Stencils Pod",
    u"Toggle Settings Pod",
    u"Toggle Presets Pod",
    u"Toggle Samples Pod",
    u"Toggle Refs Pod",
    u"Toggle Tracing Pod",
    u"Toggle Layers Pod",
    u"Import PS Brush",
    u"Add Trace to Toolbox",
    u"Add Preset to Toolbox",
    u"Add Layer to Toolbox",
    u"Add Pattern Category",
    u"Add Gradient Category",
};

// Compares whole names, so the group entries in the table need their leading ">" to match.
bool IsUnlisted(const gCString& name) {
  for (const char16_t* unlisted : kUnlistedNames)
    if (name == gCString(unlisted)) return true;
  return false;
}

// Plain ASCII folding: u'K' becomes u'k', while accented letters pass unchanged and sort by their
// code.
char16_t FoldAz(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Negative, 0 or positive as `a` sorts before, with or after `b`, the letters A to Z folded.
int CompareFoldingAz(const gCString& a, const gCString& b) {
  const char16_t* x = a.Text();
  const char16_t* y = b.Text();
  for (;; ++x, ++y) {
    const char16_t fx = FoldAz(*x);
    const char16_t fy = FoldAz(*y);
    // The closing zero takes part in the comparison, so a prefix sorts first: "Edit" against
    // "Editor" compares 0 with 'o' and gives -1.
    if (fx != fy) return fx < fy ? -1 : 1;
    if (fx == 0) return 0;
  }
}

// BuildShortcutList treats a text that starts this way like an empty one and leaves the command
// out.
bool BeginsWithPercents(const gCString& text) { return text.Left(2) == u"%%"; }

gCString ShortcutText(uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}

void ReportShortcutFailure(gCStatus code, uint32_t text) {
  if (UiHost* host = GetUiHost()) host->ShowErrorMessage(code, ShortcutText(text));
}

bool IsHeaderRow(const CWidget* row) { return row != nullptr && row->GetId() == si::kHeaderRow; }

// On success the button sits in the holder's attachment slot and goes with that widget. On failure
// it is deleted here and null is returned, while the widget stays with the caller.
CKV2Button* AttachRowButton(CWidget* widget, gCCmdTarget* owner, uint32_t controlId,
                            CWidget* holder) {
  if (widget == nullptr || holder == nullptr) return nullptr;
  auto* button = new CKV2Button();
  button->SetWidget(widget);
  button->SetOwner(owner);
  button->SetControlId(controlId);
  // Attach comes first so that a button that failed to attach never gets into the slot.
  if (button->Attach(0) != kStatusOk || holder->SetAttachment(kButtonSlot, button) == 0) {
    delete button;
    return nullptr;
  }
  return button;
}

}  // namespace

CKV3KeyboardShortcutsPane::CKV3KeyboardShortcutsPane() {
  contentId = si::kPane;
  modal = 1;
}

// Bindings and scroll bar belong to the pane and are deleted. The entries of rows_ are widgets of
// the content tree, so the array is only emptied.
CKV3KeyboardShortcutsPane::~CKV3KeyboardShortcutsPane() {
  ClearBindings();
  delete scrollBar_;
  scrollBar_ = nullptr;
  (void)rows_.RemoveAll();
}

gCStatus CKV3KeyboardShortcutsPane::CreateControls(uint64_t) {
  CWidget* root = GetContentWidget();
  if (root == nullptr) return kStatusCreateFailed;
  if (CWidget* area = root->FindChildById(si::kBackdropArea))
    (void)AddShadedBackdrop(area->GetLayout(), area, 0, nullptr);
  viewport_ = root->FindChildById(si::kViewport);
  content_ = viewport_ != nullptr ? viewport_->FindChildById(si::kList) : nullptr;
  // Without viewport or list the pane still opens, after an error message. Both pointers are
  // cleared together, and the list code takes a null content_ as the sign to do nothing.
  if (viewport_ == nullptr || content_ == nullptr) {
    viewport_ = nullptr;
    content_ = nullptr;
    ReportShortcutFailure(kStatusCreateFailed, si::kMissingText);
    return kStatusOk;
  }
  if (CWidget* widget = root->FindChildById(si::kMenuButton)) {
    auto* button = new CKV3PushButton();
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(si::kMenuButton);
    // The pane's controls have the button once AddControl returns 0; until then it must be deleted
    // here.
    if (button->Attach(si::kMenuIcon) != 0 || AddControl(button) != 0) delete button;
  }
  CWidget* bar = root->FindChildById(si::kScrollBar);
  auto* scroll = bar != nullptr ? new CKV3ScrollBar() : nullptr;
  // Unlike the list or the menu button, the scroll bar is required: without it the creation fails.
  if (scroll == nullptr) return kStatusCreateFailed;
  scroll->SetWidget(bar);
  scroll->SetOwner(this);
  scroll->SetControlId(si::kScrollBar);
  CKV3ScrollBarConstruction construction;
  construction.view = viewport_;
  construction.content = content_;
  if (scroll->Attach(&construction) != 0) {
    delete scroll;
    return kStatusCreateFailed;
  }
  scrollBar_ = scroll;
  (void)SetColour(GetUiHost()->GetInterfaceTint(), 0);
  return kStatusOk;
}

gCStatus CKV3KeyboardShortcutsPane::OnOpening(uint32_t zero, uint32_t update,
                                              uint64_t openParameter) {
  const gCStatus base = CKV3ControlPane::OnOpening(zero, update, openParameter);
  if (base != 0) return base;
  (void)BuildShortcutList();
  // Placed after BuildShortcutList, which settles the pane's width, so that the centring works
  // with the final size.
  if (CXFormWidget* transform = GetTransformWidget()) {
    (void)transform->SetScale(1.0f, 0, 0, 0);
    WidgetLayout layout{};
    layout.centreX = 1;
    layout.centreY = 1;
    (void)transform->SetPlacement(layout, 4, 0);
    (void)transform->ApplyPlacement(0);
  }
  return kStatusOk;
}

gCStatus CKV3KeyboardShortcutsPane::Dismiss(uint32_t result) { return Close(0, 1, result); }

// Hands bindings_ to the store only on OK, so it has to run before OnClose empties them. The
// base's status is returned even if storing fails.
gCStatus CKV3KeyboardShortcutsPane::OnCleanup(uint32_t animate, uint32_t update, uint64_t result) {
  const gCStatus base = CKV3ControlPane::OnCleanup(animate, update, result);
  if (result == kControlPaneOkId) {
    ShortcutStore& store = GetShortcutStore();
    // SaveUserShortcuts writes what the store holds, so it makes sense only after the store has
    // taken the new bindings.
    if (store.SetShortcuts(bindings_) == kStatusOk) (void)store.SaveUserShortcuts();
  }
  return base;
}

// The pane can be opened again, since viewport, list and scroll bar stay; only the rows and
// bindings go. rows_ is emptied before the widgets it refers to are deleted.
gCStatus CKV3KeyboardShortcutsPane::OnClose() {
  ClearBindings();
  (void)rows_.RemoveAll();
  if (content_ != nullptr) (void)content_->DeleteAllChildren(0);
  return kStatusOk;
}

void CKV3KeyboardShortcutsPane::DestroyContents() {
  // The rows' buttons go with their widgets; the tree itself goes after this message.
  ClearBindings();
  (void)rows_.RemoveAll();
  delete scrollBar_;
  scrollBar_ = nullptr;
  // With content_ null, later calls to LayoutRows and BuildShortcutList return at once instead of
  // reaching into the tree.
  content_ = nullptr;
  viewport_ = nullptr;
}

gCStatus CKV3KeyboardShortcutsPane::ApplyValueToControls(uint32_t colour) {
  if (scrollBar_ != nullptr) (void)scrollBar_->SetColour(&colour);
  return kStatusOk;
}

// Deletes the records that the key slots point to in user data 3. After this the rows must be
// rebuilt or their keys refreshed before a slot's pointer is used.
void CKV3KeyboardShortcutsPane::ClearBindings() {
  for (int32_t i = 0; i < bindings_.Count(); ++i) delete bindings_.GetAtChecked(i);
  (void)bindings_.RemoveAll();
}

// Works in two passes: the first creates the rows and measures the widest text, the second sets
// widths and columns, which need that measure. A command that fails is skipped and noted in
// `incomplete`, so one bad entry does not cost the user the list.
gCStatus CKV3KeyboardShortcutsPane::BuildShortcutList() {
  if (content_ == nullptr) return kStatusResourceNotFound;
  ClearBindings();
  (void)rows_.RemoveAll();
  (void)content_->DeleteAllChildren(0);
  ShortcutStore& store = GetShortcutStore();
  bool incomplete = false;
  int32_t widest = 0;
  uint32_t group = 0;
  int32_t insertAt = 0;
  for (uint32_t id = si::kFirstListed + 1; id < si::kPastListed; ++id) {
    const gCString name = GetCommandName(id);
    // These are left out on purpose, so they do not set `incomplete`, unlike a command whose text
    // cannot be shown.
    if (name.IsEmpty() || name == gCString(u"-") || IsUnlisted(name)) continue;
    const gCString text = GetUiHost()->GetCommandText(id);
    if (text.IsEmpty() || BeginsWithPercents(text)) {
      incomplete = true;
      continue;
    }
    const bool header = name.Left(1) == u">";
    // Headers have no bindings and the store is not asked for them. The bindings land in bindings_
    // before the row exists, so a command whose row fails below still has them stored on OK.
    if (!header && store.GetShortcutsForCommand(id, &bindings_) != kStatusOk) {
      incomplete = true;
      continue;
    }
    CWidget* row = LoadWidget(header ? si::kHeaderRow : si::kCommandRow);
    auto* label = row != nullptr ? dynamic_cast<CTxWidget*>(row->FindChildById(
                                       header ? si::kHeaderText : si::kCommandText))
                                 : nullptr;
    // The row is not yet in the tree, so it is deleted directly.
    if (label == nullptr) {
      delete row;
      incomplete = true;
      continue;
    }
    (void)label->SetText(text, 1, 0);
    if (label->GetPosition().x + label->GetWidth() > widest)
      widest = label->GetPosition().x + label->GetWidth();
    if (header) {
      row->Name() = text;
      if (AttachRowButton(row, this, si::kHeaderRow, row) == nullptr ||
          content_->AddChild(row, 0) != kStatusOk) {
        delete row;
        incomplete = true;
        // Commands that follow get group 0, which is no header's id, and so do not open and close
        // with the previous header.
        group = 0;
        continue;
      }
      (void)row->SetUserData(0, id);
      (void)row->SetUserData(1, id);
      (void)row->SetUserData(2, 0);
      // Groups start open. A header keeps its own id in user data 0 and 1 and its closed flag in
      // 2; frame 1 of the arrow goes with open, frame 0 with closed.
      if (auto* arrow = dynamic_cast<CImWidget*>(row->FindChildById(si::kHeaderArrow)))
        (void)arrow->ShowFrame(1, 0, 0);
      insertAt = rows_.Count();
      // A new header goes before the first header that sorts after it, and its commands follow at
      // insertAt. With File, New, Open in place, Edit goes to 0 and its Undo to 1, giving Edit,
      // Undo, File, New, Open.
      for (int32_t i = 0; i < rows_.Count(); ++i) {
        CWidget* other = rows_.GetAtChecked(i);
        if (!other->Name().IsEmpty() && CompareFoldingAz(other->Name(), text) > 0) {
          insertAt = i;
          break;
        }
      }
      (void)rows_.InsertAt(insertAt, row);
      ++insertAt;
      group = id;
      continue;
    }
    // Only headers have names: the sorting of the groups reads them.
    row->Name() = gCString();
    if (content_->AddChild(row, 0) != kStatusOk) {
      delete row;
      incomplete = true;
      continue;
    }
    (void)row->SetUserData(0, group);
    (void)row->SetUserData(1, id);
    if (insertAt > rows_.Count()) insertAt = rows_.Count();
    // The tree holds the row by now, so a failure removes it through content_ and not with delete.
    if (rows_.InsertAt(insertAt, row) != kStatusOk) {
      (void)content_->DeleteChild(row, 0);
      incomplete = true;
      continue;
    }
    ++insertAt;
    // A row without its button or keys stays in the list; only the closing message tells of it.
    if (AttachRowButton(row->FindChildById(si::kAddButton), this, si::kAddButton, row) == nullptr ||
        UpdateRowKeys(id, 0, row) != kStatusOk)
      incomplete = true;
  }
  // The key columns stand beside the widest text, the scroll bar beside the list.
  const int32_t listWidth = widest + si::kKeyColumns;
  for (int32_t i = 0; i < rows_.Count(); ++i) {
    CWidget* row = rows_.GetAtChecked(i);
    (void)row->SetWidth(listWidth, 0);
    // With a widest text of 200 the list is 461 wide and the keys start at 206; an add button 24
    // wide then stands at 431, which leaves 6 at the right edge.
    if (CWidget* keys = row->FindChildById(si::kKeyList)) (void)keys->SetX(widest + 6, 0);
    if (CWidget* add = row->FindChildById(si::kAddButton))
      (void)add->SetX(listWidth - add->GetWidth() - 6, 0);
  }
  CWidget* bar = scrollBar_ != nullptr ? scrollBar_->GetWidget() : nullptr;
  const int32_t barWidth = bar != nullptr ? bar->GetWidth() : 0;
  for (CWidget* widget : {viewport_, content_}) (void)widget->SetWidth(listWidth, 0);
  if (CWidget* root = GetContentWidget()) {
    // The backdrop's shade keeps the size it was made with: its area in the resource is wider
    // than any list, and the pane clips it.
    if (bar != nullptr) (void)bar->SetX(listWidth, 0);
    (void)root->SetWidth(listWidth + barWidth, 0);
    (void)SetWidth(listWidth + barWidth);
    // The tree's height, not the content's: it also holds the handle and the OK bar, which the
    // content's would cut off.
    if (CWidget* tree = GetRootWidget()) (void)Resize(listWidth + barWidth, tree->GetHeight(), 0);
  }
  // Shown once after the loop, however many commands were skipped.
  if (incomplete) (void)ShowMessageBox(ShortcutText(si::kIncompleteText).Text(), u"Message");
  LayoutRows(0, 1);
  return kStatusOk;
}

// Headers are passed over because they too keep an id in user data 1. Null means the command has
// no row.
CWidget* CKV3KeyboardShortcutsPane::FindRow(uint32_t command) const {
  for (int32_t i = 0; i < rows_.Count(); ++i) {
    CWidget* row = rows_.GetAtChecked(i);
    if (!IsHeaderRow(row) && row->GetUserData(1) == command) return row;
  }
  return nullptr;
}

// Lends pointers that bindings_ still owns, so the caller must not delete them. Their order is
// that of bindings_, which is how UpdateRowKeys pairs binding and slot.
void CKV3KeyboardShortcutsPane::BindingsForCommand(uint32_t command,
                                                   gCArray<CShortcutKeyData*>* out) const {
  for (int32_t i = 0; i < bindings_.Count(); ++i)
    if (CShortcutKeyData* binding = bindings_.GetAtChecked(i); binding->command == command)
      (void)out->Add(binding);
}

// Brings the row's slots to the number of its bindings, stacks them, sets the heights and then
// fills in the texts. A null row is looked up by command; with `relayout` 0 the caller must lay
// the rows out itself.
gCStatus CKV3KeyboardShortcutsPane::UpdateRowKeys(uint32_t command, uint32_t relayout,
                                                  CWidget* row) {
  if (row == nullptr) row = FindRow(command);
  if (row == nullptr) return kStatusResourceNotFound;
  CWidget* keys = row->FindChildById(si::kKeyList);
  if (keys == nullptr) return kStatusResourceNotFound;
  gCArray<CShortcutKeyData*> mine;
  BindingsForCommand(command, &mine);
  while (keys->GetChildCount() > mine.Count()) (void)keys->DeleteChildAt(0, 0);
  // Existing slots are reused and refilled below, so it does not matter which ones were dropped or
  // kept.
  while (keys->GetChildCount() < mine.Count()) {
    CWidget* slot = LoadWidget(si::kKeySlot);
    if (slot == nullptr) return kStatusCreateFailed;
    if (keys->InsertChild(slot, keys->GetChildCount(), 0) != kStatusOk) {
      delete slot;
      return kStatusCreateFailed;
    }
    (void)AttachRowButton(slot->FindChildById(si::kKeyButton), this, si::kKeyButton, slot);
  }
  int32_t y = 0;
  for (int32_t i = 0; i < keys->GetChildCount(); ++i) {
    CWidget* slot = keys->GetChild(i);
    (void)slot->SetPosition(slot->GetPosition().x, y, 0);
    (void)slot->SetUserData(0, static_cast<uint64_t>(i));
    y += slot->GetHeight();
  }
  (void)keys->SetHeight(y, 0);
  // Two slots of 24 in a key list at y 3 end at 51, and so does the row; without keys the end is 3
  // and the minimum of 30 applies.
  const int32_t bottom = keys->GetPosition().y + y;
  (void)row->SetHeight(bottom > si::kMinRowHeight ? bottom : si::kMinRowHeight, 0);
  if (relayout != 0) {
    // Rows above this one do not move, so the layout starts at its index.
    for (int32_t i = 0; i < rows_.Count(); ++i)
      if (rows_.GetAtChecked(i) == row) LayoutRows(i, 0);
  }
  for (int32_t i = 0; i < keys->GetChildCount(); ++i) {
    CWidget* slot = keys->GetChild(i);
    // Slots and bindings are equal in number here, so the index is good for both. The slot only
    // borrows the record, for OnControlChanged to find on a press.
    CShortcutKeyData* binding = mine.GetAtChecked(i);
    (void)slot->SetUserData(3, reinterpret_cast<uintptr_t>(binding));
    if (auto* text = dynamic_cast<CTxWidget*>(slot->FindChildById(si::kKeyText)))
      (void)text->SetText(GetShortcutStore().KeyName(*binding), 1, 0);
  }
  if (relayout != 0 && content_ != nullptr) content_->Invalidate(1);
  return kStatusOk;
}

// Each row is updated without a layout of its own, and a single LayoutRows at the end replaces one
// per row. With `redraw` 0 that step is left to the caller.
void CKV3KeyboardShortcutsPane::RefreshAllRowKeys(uint32_t redraw) {
  for (int32_t i = 0; i < rows_.Count(); ++i) {
    CWidget* row = rows_.GetAtChecked(i);
    if (!IsHeaderRow(row)) (void)UpdateRowKeys(static_cast<uint32_t>(row->GetUserData(1)), 0, row);
  }
  if (redraw != 0) LayoutRows(0, 1);
}

// Stacks the visible rows from `first` down, with a gap of one between them, and gives the list
// the resulting height.
void CKV3KeyboardShortcutsPane::LayoutRows(int32_t first, uint32_t redraw) {
  if (content_ == nullptr) return;
  const int32_t last = rows_.Count() - 1;
  // An empty list makes `last` -1; `first` then ends at 0 and neither loop runs.
  if (first > last) first = last;
  if (first < 0) first = 0;
  int32_t y = 0;
  // The start comes from the nearest visible row above, since rows of closed groups keep old
  // positions that must not count.
  for (int32_t i = first - 1; i >= 0; --i) {
    CWidget* before = rows_.GetAtChecked(i);
    if (before->IsVisible() == 0) continue;
    y = before->GetContentBounds().bottom + 1;
    break;
  }
  // Three rows of 30 stand at 0, 31 and 62, end at 92 and give a height of 93. With no visible row
  // at all this stays -1 and the height becomes 0.
  int32_t bottom = y - 1;
  for (int32_t i = first; i <= last; ++i) {
    CWidget* row = rows_.GetAtChecked(i);
    if (row->IsVisible() == 0) continue;
    (void)row->SetPosition(row->GetPosition().x, y, 0);
    bottom = y + row->GetHeight();
    y = bottom + 1;
  }
  (void)content_->SetHeight(bottom + 1 > 0 ? bottom + 1 : 0, 0);
  // The scroll bar is updated after the list has its new height, which its range depends on.
  if (scrollBar_ != nullptr) {
    scrollBar_->UpdateRange();
    scrollBar_->UpdateThumbSize();
    scrollBar_->UpdateThumbPosition(0);
  }
  if (redraw != 0) content_->Invalidate(1);
}

// Opens or closes the group of one header, or all groups when `header` is 0xFFFFFFFF. Rows are
// hidden, not deleted, so their keys and buttons survive.
void CKV3KeyboardShortcutsPane::SetGroupsOpen(uint32_t header, uint32_t opened) {
  int32_t from = 0;
  for (int32_t i = 0; i < rows_.Count(); ++i) {
    CWidget* row = rows_.GetAtChecked(i);
    const auto group = static_cast<uint32_t>(row->GetUserData(0));
    // A header carries its own id as its group, so this one test picks the header and its commands
    // alike.
    if (header != 0xFFFFFFFFu && group != header) continue;
    if (IsHeaderRow(row)) {
      if (header != 0xFFFFFFFFu) from = i;
      (void)row->SetUserData(2, opened != 0 ? 0u : 1u);
      if (auto* arrow = dynamic_cast<CImWidget*>(row->FindChildById(si::kHeaderArrow)))
        (void)arrow->ShowFrame(opened != 0 ? 1 : 0, 0, 0);
    } else {
      row->SetVisible(opened != 0 ? 1 : 0, 0);
    }
  }
  // Folding or unfolding everything returns the list to the top, as the old scroll position may
  // lie beyond its new height.
  if (header == 0xFFFFFFFFu && content_ != nullptr) (void)content_->SetY(0, 0);
  LayoutRows(from, 1);
}

// Returns 2 for a press on one of the pane's own controls, even if nothing came of it, and 0 for a
// control it does not know.
int64_t CKV3KeyboardShortcutsPane::OnControlChanged(CKV2Control* control, uint64_t data) {
  if (control == nullptr) return 0;
  CWidget* widget = control->GetWidget();
  switch (control->GetControlId()) {
    case si::kMenuButton:
      if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) {
        CKV3MenuInfo info;
        info.menuId = si::kMenu;
        info.anchor = widget;
        (void)menus->ShowMenu(&info, this);
      }
      return 2;
    case si::kHeaderRow: {
      const auto header = static_cast<uint32_t>(widget->GetUserData(0));
      // User data 2 is the closed flag, so a nonzero value means that this press opens the group.
      SetGroupsOpen(header, widget->GetUserData(2) != 0 ? 1 : 0);
      return 2;
    }
    case si::kAddButton: {
      CWidget* row = widget->GetParent();
      if (row != nullptr)
        AssignShortcut(static_cast<uint32_t>(row->GetUserData(1)), nullptr, nullptr);
      return 2;
    }
    case si::kKeyButton: {
      // The way up is fixed by the templates: key button, slot, key list, row. The slot knows the
      // binding and the row the command.
      CWidget* slot = widget->GetParent();
      CWidget* keys = slot != nullptr ? slot->GetParent() : nullptr;
      CWidget* row = keys != nullptr ? keys->GetParent() : nullptr;
      auto* binding =
          slot != nullptr
              ? reinterpret_cast<CShortcutKeyData*>(static_cast<uintptr_t>(slot->GetUserData(3)))
              : nullptr;
      const auto* at = reinterpret_cast<const IPoint*>(data);
      // The slot's pointer is checked against the pane's bindings before it is handed on for
      // editing or removal.
      if (row == nullptr || binding == nullptr || at == nullptr || !HoldsBinding(binding)) return 2;
      const auto command = static_cast<uint32_t>(row->GetUserData(1));
      const auto inside = [at, widget](uint32_t id) {
        CWidget* area = widget->FindChildById(id);
        if (area == nullptr) return false;
        const IRect& r = area->GetContentBounds();
        // Right and bottom edges are outside, so areas that touch never both claim a press: from
        // 10 to 20, x 19 is in and 20 is not.
        return at->x >= r.left && at->x < r.right && at->y >= r.top && at->y < r.bottom;
      };
      // Editing passes the present binding, where the add button passes null. A press outside both
      // areas does nothing.
      if (inside(si::kKeyEditArea))
        AssignShortcut(command, nullptr, binding);
      else if (inside(si::kKeyRemoveArea))
        RemoveBinding(command, binding, 1);
      return 2;
    }
    default:
      return 0;
  }
}
