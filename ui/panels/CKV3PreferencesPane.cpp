/*
 * Runs the preferences dialog: it finds the scrolled list in its widget tree, fills it with
 * collapsible pages and stacks their frames from top to bottom. CreateControls makes the scroll
 * bar first and then calls BuildEntries, which sizes the pane to its widest page and calls
 * LayoutEntries. Values travel through the pages: OnOpening has each page load its controls, and
 * OnButton has each page apply them when the OK id comes back. Resetting takes two steps, a
 * question from the popup menu and the answer that arrives later in OnPaneMessage.
 */
#include "ui/panels/CKV3PreferencesPane.h"

#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3PreferenceEntry.h"
#include "ui/panels/PrefPages.h"
#include "ui/panels/PrefsIds.h"

namespace {

namespace pi = prefs_ids;

gCString PrefsText(uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}

}  // namespace

CKV3PreferencesPane::CKV3PreferencesPane() {
  contentId = pi::kPane;
  modal = 1;
}

// After a shut-down message the bar pointer is already null and the page array empty, so nothing
// is deleted twice here.
CKV3PreferencesPane::~CKV3PreferencesPane() {
  delete scrollBar_;
  scrollBar_ = nullptr;
  DeleteEntries();
}

// The array holds the owning pointers. It is emptied straight after the deletes so that no later
// loop over the pages meets a dangling one.
void CKV3PreferencesPane::DeleteEntries() {
  for (int32_t i = 0; i < entries_.Count(); ++i) delete entries_.GetAtChecked(i);
  (void)entries_.RemoveAll();
}

// The order of these lines is the order of the pages on screen, and also the order in which they
// load and apply their values. The pages have no widgets yet; BuildEntries calls Create on each.
void CKV3PreferencesPane::MakeEntries(gCArray<CKV3PreferenceEntry*>* out) {
  (void)out->Add(new CKV3PrefStyleEntry());
  (void)out->Add(new CKV4PrefAdvancedEntry());
  (void)out->Add(new CKV3PrefTabletEntry());
  (void)out->Add(new CKV3PrefCursorEntry());
  (void)out->Add(new CKV3PrefFiltersEntry());
  (void)out->Add(new CKV3PrefPanelEntry());
}

gCStatus CKV3PreferencesPane::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kStatusCreateFailed;
  if (CWidget* area = content->FindChildById(pi::kBackdropArea))
    (void)AddShadedBackdrop(area->GetLayout(), area, 0, nullptr);
  viewport_ = content->FindChildById(pi::kViewport);
  list_ = viewport_ != nullptr ? viewport_->FindChildById(pi::kList) : nullptr;
  // Without the view or the list the user gets an error message and the pane still opens, without
  // pages. Both pointers are cleared together because BuildEntries and LayoutEntries take a null
  // pointer as the sign to do nothing.
  if (viewport_ == nullptr || list_ == nullptr) {
    viewport_ = nullptr;
    list_ = nullptr;
    GetUiHost()->ShowErrorMessage(kStatusCreateFailed, PrefsText(pi::kMissingText));
    return kStatusOk;
  }
  if (CWidget* widget = content->FindChildById(pi::kMenuButton)) {
    auto* button = new CKV3PushButton();
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(pi::kMenuButton);
    // AddControl takes the button over only when it succeeds. After a failure of either call the
    // button still belongs to this method and must be deleted here.
    if (button->Attach(pi::kMenuIcon) != 0 || AddControl(button) != 0) delete button;
  }
  if (CWidget* bar = content->FindChildById(pi::kScrollBar)) {
    auto* scroll = new CKV3ScrollBar();
    scroll->SetWidget(bar);
    scroll->SetOwner(this);
    scroll->SetControlId(pi::kScrollBar);
    CKV3ScrollBarConstruction construction;
    construction.view = viewport_;
    construction.content = list_;
    if (scroll->Attach(&construction) != 0) {
      delete scroll;
      return kStatusCreateFailed;
    }
    // The bar is kept outside the pane's control list, so this class deletes and tints it itself.
    // It must be stored before BuildEntries runs, which reads its width and moves it beside the
    // list.
    scrollBar_ = scroll;
  }
  (void)BuildEntries();
  (void)SetColour(GetUiHost()->GetInterfaceTint(), 0);
  return kStatusOk;
}

gCStatus CKV3PreferencesPane::BuildEntries() {
  if (list_ == nullptr) return kStatusResourceNotFound;
  // The old pages go before the list's children, because their controls refer to widgets inside
  // those children.
  DeleteEntries();
  (void)list_->DeleteAllChildren(0);
  gCArray<CKV3PreferenceEntry*> made;
  MakeEntries(&made);
  int32_t widest = 0;
  for (int32_t i = 0; i < made.Count(); ++i) {
    CKV3PreferenceEntry* entry = made.GetAtChecked(i);
    if (entry == nullptr) continue;
    // A page that fails to build, or that the array cannot store, is dropped and the others carry
    // on. Its frame may already hang in the list, so it is taken out before the page is deleted;
    // otherwise an empty frame would stay behind.
    if (entry->Create(list_, this) != 0 || entries_.Add(entry) != 0) {
      if (CWidget* frame = entry->GetFrame())
        if (frame->GetParent() == list_) (void)list_->RemoveChild(frame, 0);
      delete entry;
      continue;
    }
    if (CWidget* page = entry->GetPageWidget())
      if (page->GetWidth() > widest) widest = page->GetWidth();
  }
  const int32_t barWidth = scrollBar_ != nullptr && scrollBar_->GetWidget() != nullptr
                               ? scrollBar_->GetWidget()->GetWidth()
                               : 0;
  // The list takes the widest page, the scroll bar stands beside it.
  for (CWidget* widget : {viewport_, list_}) (void)widget->SetSize(widest, widget->GetHeight(), 0);
  // The pane becomes as wide as the widest page plus the bar. With pages of 280 and 300 and a bar
  // of 16, the list is 300 wide, the bar stands at x 300 and the pane is 316 wide.
  if (CWidget* content = GetContentWidget()) {
    if (CWidget* area = content->FindChildById(pi::kBackdropArea))
      (void)area->SetSize(widest, area->GetHeight(), 0);
    if (scrollBar_ != nullptr && scrollBar_->GetWidget() != nullptr)
      (void)scrollBar_->GetWidget()->SetPosition(widest, scrollBar_->GetWidget()->GetPosition().y,
                                                 0);
    (void)content->SetSize(widest + barWidth, content->GetHeight(), 0);
    (void)SetWidth(widest + barWidth);
    (void)Resize(widest + barWidth, content->GetHeight(), 0);
  }
  LayoutEntries(0, 0, 0);
  return kStatusOk;
}

int32_t CKV3PreferencesPane::IndexOfEntry(uint32_t pageId) const {
  for (int32_t i = 0; i < entries_.Count(); ++i)
    if (entries_.GetAtChecked(i)->GetPageId() == pageId) return i;
  return -1;
}

// Positions run from `first` down; the pages above it keep their places. `keepVisible` has an
// effect only when `first` is neither the first nor the last page, since a change of the last page
// scrolls to the end of the list anyway.
void CKV3PreferencesPane::LayoutEntries(int32_t first, uint32_t redraw, uint32_t keepVisible) {
  if (list_ == nullptr || viewport_ == nullptr) return;
  const int32_t count = entries_.Count();
  const int32_t last = count - 1;
  // With no pages `last` is -1, so `first` drops to -1 here and the next line brings it back to 0.
  if (first > last) first = last;
  if (first < 0) first = 0;
  const int32_t viewHeight = viewport_->GetHeight();
  // Keeps the list's bottom from rising above the view's while the list is taller than it.
  const auto settle = [&](int32_t listHeight) {
    (void)list_->SetSize(list_->GetWidth(), listHeight, 0);
    // The list's y is 0 at the top and negative when scrolled. With a view of 400, a list of 1000
    // and y at -700, the list would end at 300, so y is set to -600.
    if (listHeight > viewHeight) {
      if (list_->GetPosition().y + listHeight < viewHeight)
        (void)list_->SetY(viewHeight - listHeight, 0);
    } else {
      (void)list_->SetY(0, 0);
    }
  };
  if (count == 0) {
    settle(0);
  } else if (first == last && count > 1) {
    // Only the last page changed: its predecessors stand, and so does its own place.
    CWidget* frame = entries_.GetAtChecked(last)->GetFrame();
    const int32_t listHeight = frame->GetContentBounds().bottom + 1;
    (void)list_->SetSize(list_->GetWidth(), listHeight, 0);
    (void)list_->SetY(listHeight > viewHeight ? viewHeight - listHeight : 0, 0);
    if (scrollBar_ != nullptr) {
      scrollBar_->UpdateThumbSize();
      scrollBar_->UpdateThumbPosition(0);
    }
    if (redraw != 0) list_->Invalidate(1);
    return;
  } else {
    // One unit is left between frames. Two pages of heights 100 and 30 stand at 0 and 101,
    // `bottom` ends at 131 and the list becomes 132 high.
    int32_t y = 0;
    if (first > 0) y = entries_.GetAtChecked(first - 1)->GetFrame()->GetContentBounds().bottom + 1;
    int32_t bottom = y;
    for (int32_t i = first; i < count; ++i) {
      CWidget* frame = entries_.GetAtChecked(i)->GetFrame();
      // A hidden frame takes no room: the next visible one moves up into its place.
      if (frame == nullptr || frame->IsVisible() == 0) continue;
      (void)frame->SetPosition(frame->GetPosition().x, y, 0);
      bottom = y + frame->GetHeight();
      y = bottom + 1;
    }
    settle(bottom + 1);
    // This comes after settle, which may have moved the list. A page taller than the view is
    // aligned with the view's top; a shorter one that sticks out below moves the list up by the
    // excess. In a view of 400, a page at 350 with height 120 moves it by 70.
    if (keepVisible != 0 && first != 0) {
      CWidget* frame = entries_.GetAtChecked(first)->GetFrame();
      const int32_t top = frame->GetPosition().y + list_->GetPosition().y;
      const int32_t height = frame->GetHeight();
      if (height > viewHeight)
        (void)list_->SetY(-frame->GetPosition().y, 0);
      else if (top + height > viewHeight)
        (void)list_->SetY(list_->GetPosition().y - (top + height - viewHeight), 0);
    }
  }
  if (scrollBar_ != nullptr) {
    scrollBar_->UpdateRange();
    scrollBar_->UpdateThumbSize();
    scrollBar_->UpdateThumbPosition(0);
  }
  if (redraw != 0) list_->Invalidate(1);
}

// The argument is the reverse of SetCollapsed's: 1 here passes 0 there. Each page is told not to
// lay out again, so the stacking is done once at the end instead of once per page.
void CKV3PreferencesPane::SetAllCollapsed(uint32_t expand) {
  for (int32_t i = 0; i < entries_.Count(); ++i)
    (void)entries_.GetAtChecked(i)->SetCollapsed(expand != 0 ? 0 : 1, 0);
  if (list_ != nullptr) (void)list_->SetY(0, 0);
  LayoutEntries(0, 1, 0);
}

gCStatus CKV3PreferencesPane::OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) {
  const gCStatus base = CKV3ControlPane::OnOpening(zero, update, openParameter);
  if (base != 0) return base;
  // Cleared at each opening so that a request from an earlier session does not bring up the notice
  // after this OK.
  restartNotice = 0;
  for (int32_t i = 0; i < entries_.Count(); ++i) (void)entries_.GetAtChecked(i)->LoadValues();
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

gCStatus CKV3PreferencesPane::Dismiss(uint32_t result) { return Close(0, 1, result); }

gCStatus CKV3PreferencesPane::OnButton(uint64_t result) {
  if (result != kControlPaneOkId) return kStatusOk;
  // Pages may call AskForRestart while they apply, so the flag is tested only after the loop.
  // However many pages ask, one notice appears.
  for (int32_t i = 0; i < entries_.Count(); ++i) (void)entries_.GetAtChecked(i)->ApplyValues();
  if (restartNotice != 0) ShowRestartNotice();
  return kStatusOk;
}

void CKV3PreferencesPane::ShowRestartNotice() {
  // The dialog is marked with kRestartDialog under the same key that the reset question uses. Its
  // answer therefore fails the test for kResetDialog in OnPaneMessage and changes nothing.
  CKV3YesNoDialogSetup notice;
  notice.questionId = pi::kRestartDialog;
  notice.questionText = PrefsText(pi::kRestartText);
  notice.buttonTextIds[0] = pi::kOkText;
  notice.oneButton = 1;
  (void)AddCustomData(&notice.customItems, pi::kDialogKey, pi::kRestartDialog);
  (void)GetUiHost()->HandleCommand(pi::kCmdShowYesNo, &notice, this);
}

void CKV3PreferencesPane::ResetAllPreferences() {
  if (CKV3PersistencyManager* persistency = GetUiDataManagers().GetPersistency())
    (void)persistency->ResetPreferences();
}

int64_t CKV3PreferencesPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case kMsgPaneShutDown:
      // The pages' controls and rows go while their widgets stand; the tree goes next.
      DeleteEntries();
      delete scrollBar_;
      scrollBar_ = nullptr;
      list_ = nullptr;
      viewport_ = nullptr;
      return 0;
    // Here `a` is the dialog that was answered and `b` the answer. Preferences are reset only if
    // the dialog carries the reset mark and the answer is 1; the return value is 3 in every case.
    case kMsgPaneAnswer: {
      const auto* dialog = dynamic_cast<CKV3Pane*>(reinterpret_cast<gCCmdTarget*>(a));
      const CKV4DialogCustomData* asked =
          dialog != nullptr ? dialog->FindCommandParam(pi::kDialogKey) : nullptr;
      if (asked != nullptr && static_cast<uint32_t>(asked->value) == pi::kResetDialog &&
          static_cast<int64_t>(b) == 1)
        ResetAllPreferences();
      return 3;
    }
    default:
      return CKV3ControlPane::OnPaneMessage(id, a, b, flag);
  }
}

int64_t CKV3PreferencesPane::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != pi::kMenuButton) return 0;
  if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) {
    CKV3MenuInfo info;
    info.menuId = pi::kMenu;
    info.anchor = control->GetWidget();
    (void)menus->ShowMenu(&info, this);
  }
  return 2;
}

// Returns 0 for a menu that is not this pane's, and 2 for its own menu even when the item is
// unknown.
int64_t CKV3PreferencesPane::OnPopupCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId != pi::kMenu) return 0;
  switch (itemId) {
    case pi::kOpenAllText:
      SetAllCollapsed(1);
      break;
    case pi::kCollapseAllText:
      SetAllCollapsed(0);
      break;
    // Nothing is reset yet: this only asks, and the mark added to the dialog lets OnPaneMessage
    // recognise the answer.
    case pi::kResetAllText: {
      CKV3YesNoDialogSetup ask;
      ask.questionId = pi::kResetDialog;
      ask.questionText = PrefsText(pi::kResetQuestion);
      // The text carries its line breaks as '@', so "one@two" is shown on two lines.
      ask.questionText.ReplaceChar(u'@', u'\n');
      ask.buttonTextIds[0] = pi::kResetAnswer;
      ask.buttonTextIds[1] = pi::kCancelText;
      (void)AddCustomData(&ask.customItems, pi::kDialogKey, pi::kResetDialog);
      (void)GetUiHost()->HandleCommand(pi::kCmdShowYesNo, &ask, this);
      break;
    }
    default:
      break;
  }
  return 2;
}

gCStatus CKV3PreferencesPane::ApplyValueToControls(uint32_t colour) {
  for (int32_t i = 0; i < entries_.Count(); ++i) entries_.GetAtChecked(i)->ApplyColour(colour);
  if (scrollBar_ != nullptr) (void)scrollBar_->SetColour(&colour);
  return kStatusOk;
}
