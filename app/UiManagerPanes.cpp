// The pane factory: one listed pane per id, made from its library's maker with the options of
// the factory table, shown, toggled, retired and deleted on the backdrop's heartbeat.
#include <algorithm>
#include <vector>

#include "app/CKV3UIManager.h"
#include "app/PaneFactoryTable.h"
#include "app/detail/UiManagerParts.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/panes/PaneRegistry.h"
#include "ui/panes/script/CKV3SpotlightAnnotationEditor.h"

namespace {

using uim::AppText;
using uim::IsShownPane;
using uim::kMsgModifiedFlag;
using uim::Ptr;

// Text ids such as this one are looked up with AppText when an error box is shown.
// ShowPanelWithParameter uses this one for a pane that exists but whose Open or Close failed,
// while kStatusPaneNotCreated covers a pane that could not be made.
constexpr uint32_t kPaneNotOpened = 3000000216u;
// The new-painting dialog and the save prompt in front of it, opened with pending action 2.
constexpr PaneId kNewFilePane = 2000;
constexpr PaneId kSavePromptPane = 1000;
constexpr PaneId kStickerSheetPane = 119200;
// Goes to the save prompt as its open parameter, so the prompt knows which action waits behind it.
// PlayScript opens the same prompt with 5 instead.
constexpr uint64_t kPendingNewFile = 2;
constexpr uint32_t kCommandFileNew = 0xB2DFA042u;

// Runs between the maker and Create, so the options stand before the pane is built. Three of them
// are written only when the row sets them: noFrame 0 leaves the title bar, a title id of
// 0xFFFFFFFF leaves the pane's own title and stateTag 0 leaves its own state id.
void ApplyRow(CKV3Pane* pane, const PaneFactoryRow& row) {
  pane->modal = row.modal;
  pane->destroyWhenClosed = row.deleteWhenClosed;
  if (row.noFrame != 0) pane->titleBar = 0;
  pane->fixed = row.fixed;
  if (row.titleTextId != 0xFFFFFFFFu) pane->titleTextId = row.titleTextId;
  if (row.stateTag != 0) pane->panelStateId = row.stateTag;
}

}  // namespace

// The first pane listed under the id wins, whether it is shown or closed. Owner and parent matter
// only when a pane has to be made; for a listed one they are ignored.
CKV3UIBaseObject* CKV3UIManager::GetPanel(PaneId id, gCCmdTarget* owner, uint32_t create,
                                          CWidget* parent) {
  for (const ListedPane& listed : panes_)
    if (listed.id == id) return listed.pane;
  return create != 0 ? CreatePanel(id, owner, 0, parent) : nullptr;
}

// The creation parameter reaches only a pane made by this call. A pane already listed is returned
// as it stands, whatever parameter it was made with.
CKV3UIBaseObject* CKV3UIManager::GetPanelWithParameter(PaneId id, gCCmdTarget* owner,
                                                       uint32_t create,
                                                       uint64_t creationParameter) {
  if (CKV3UIBaseObject* listed = GetPanel(id, owner, 0, nullptr)) return listed;
  return create != 0 ? CreatePanel(id, owner, creationParameter, nullptr) : nullptr;
}

// Answers null unless the id has both a table row and a maker. On success panes_ holds the pane,
// and it stays there until it is retired, forgotten or deleted; the caller gets a pointer it must
// not delete.
CKV3UIBaseObject* CKV3UIManager::CreatePanel(PaneId id, gCCmdTarget* owner,
                                             uint64_t creationParameter, CWidget* parent) {
  // Looked up again here because CreatePanel can also be called directly; without it a second pane
  // could be listed under the same id.
  if (CKV3UIBaseObject* listed = GetPanel(id, owner, 0, nullptr)) return listed;
  const PaneFactoryRow* row = FindPaneFactoryRow(id);
  const PaneMaker maker = FindPaneMaker(id);
  if (row == nullptr || maker == nullptr) return nullptr;
  CKV3UIBaseObject* made = maker(id);
  auto* pane = dynamic_cast<CKV3Pane*>(made);
  if (pane == nullptr) {
    delete made;  // a maker that answers no pane makes nothing
    return nullptr;
  }
  ApplyRow(pane, *row);
  // They capture the backdrop's image, which a window of their own would cover.
  if (IsBackdropEmbeddedPane(id)) pane->embedded = 1;
  // A pane that keeps to the backdrop (the symmetry puck, placed by the canvas's points) is made
  // in it: a window of its own would take those points as its own and stand far off the canvas.
  if (pane->embedded != 0 && parent == nullptr) parent = GetBackdrop();
  // The pane gets an owner of its own only when another target than the manager asks and a
  // creation parameter is given. Create receives the owner in either case.
  if (owner != nullptr && owner != this && creationParameter != 0) pane->SetPaneOwner(owner);
  // The pane is listed only after Create succeeds. If either step fails it is deleted here, so the
  // list never holds a pane that was not fully created.
  if (pane->Create(owner, parent, creationParameter) != kStatusOk ||
      panes_.Add(ListedPane{pane, id}) != kStatusOk) {
    delete pane;
    return nullptr;
  }
  return pane;
}

// Empties the panes that live inside the given backdrop, before that backdrop goes. Panes with a
// window of their own, without a transform widget or on another backdrop are left alone.
void CKV3UIManager::ReleasePanesIn(const CWidget* backdrop) {
  if (backdrop == nullptr) return;
  for (const ListedPane& listed : panes_) {
    auto* pane = dynamic_cast<CKV3Pane*>(listed.pane);
    CXFormWidget* transform = pane != nullptr ? pane->GetTransformWidget() : nullptr;
    if (transform == nullptr || pane->GetPaneWindow() != nullptr ||
        transform->GetBackdrop() != backdrop)
      continue;
    (void)pane->HandleMessage(kMsgPaneShutDown, 0, 0, 1);  // a notice
    // Only the contents go. The pane object stays listed, so GetPanel still finds it.
    pane->DestroyContents();
  }
}

gCStatus CKV3UIManager::ShowPanel(PaneId id, uint64_t openParameter, gCCmdTarget* owner,
                                  uint32_t toggle) {
  return ShowPanelWithParameter(id, openParameter, owner, toggle, 0);
}

// Looks the pane up without creating it, so asking never makes a pane.
bool CKV3UIManager::IsPanelShown(PaneId id) {
  return IsShownPane(GetPanel(id, nullptr, 0, nullptr));
}

// Failures are shown to the user in an error box and the answer is kStatusOk in every case, so
// callers cannot learn from it whether the pane opened.
gCStatus CKV3UIManager::ShowPanelWithParameter(PaneId id, uint64_t openParameter,
                                               gCCmdTarget* owner, uint32_t toggle,
                                               uint64_t creationParameter) {
  ClosePopupPanel();
  auto* pane = dynamic_cast<CKV3Pane*>(GetPanelWithParameter(id, owner, 1, creationParameter));
  if (pane != nullptr && pane->IsClosing() && pane->destroyWhenClosed != 0) {
    // Still fading out from its last close: that close ends, and a new pane opens.
    (void)pane->FinishClosing();
    // Looked up afresh, because ending the close may take the old pane off the list and the
    // earlier pointer must not be used again. Creation is on, so a new pane is made if none is
    // listed.
    pane = dynamic_cast<CKV3Pane*>(GetPanelWithParameter(id, owner, 1, creationParameter));
  }
  if (pane == nullptr) {
    ShowErrorMessage(kStatusCreateFailed, AppText(kStatusPaneNotCreated));
    return kStatusOk;
  }
  gCStatus status = kStatusOk;
  // The pane's own Open and Close leave the transition out while the setting is off.
  if (IsShownPane(pane)) {
    // A pane already shown is left as it is and openParameter is dropped. With toggle 1 the same
    // call closes it instead.
    if (toggle == 0) return kStatusOk;
    status = pane->Close(1, 1, 1);
  } else {
    status = pane->Open(1, 1, openParameter, owner != nullptr ? owner : this);
  }
  if (status != kStatusOk) ShowErrorMessage(kStatusCreateFailed, AppText(kPaneNotOpened));
  return kStatusOk;
}

// Lists a pane made elsewhere. Only the pointer is checked for duplicates, not the id, so several
// panes may share one id, as the note boxes do; GetPanel then finds the first of them. If the list
// cannot grow, the caller still owns the pane and must delete it.
gCStatus CKV3UIManager::AddListedPane(CKV3UIBaseObject* pane, PaneId id) {
  if (pane == nullptr) return kStatusBadParameter;
  for (const ListedPane& listed : panes_)
    if (listed.pane == pane) return kStatusOk;
  return panes_.Add(ListedPane{pane, id});
}

// Sheet panes share one id, so each is asked whether it shows the sheet with this 16-byte id.
// GetPanel alone would answer the first one, whichever sheet it shows.
CKV3UIBaseObject* CKV3UIManager::FindStickerSheetPane(const uint8_t sheetId[16]) {
  for (const ListedPane& listed : panes_) {
    if (listed.id != kStickerSheetPane) continue;
    const auto* view = dynamic_cast<const StickerSheetView*>(listed.pane);
    if (view != nullptr && view->ShowsSheet(sheetId)) return listed.pane;
  }
  return nullptr;
}

void CKV3UIManager::ClosePopupPanel() {
  if (CKV3Pane* popup = GetOpenPopupPane()) (void)popup->Close(1, 1, 0);
}

// Moves a pane from the list to retired_ without deleting it; the object lives until
// DeleteRetiredPanes runs, so code still running inside the pane can finish.
gCStatus CKV3UIManager::RetirePane(CKV3UIBaseObject* pane) {
  bool listed = false;
  // Runs from the end, so a removal does not shift entries still to be checked.
  for (int32_t i = panes_.Count() - 1; i >= 0; --i) {
    if (panes_[i].pane != pane) continue;
    panes_.RemoveAt(i);
    listed = true;
  }
  DropHideRecords(pane);
  // A second call for the same pane ends here, which keeps it from entering retired_ twice and
  // being deleted twice.
  if (!listed) return kStatusOk;
  return retired_.Add(pane);
}

gCStatus CKV3UIManager::RetireUnlistedPane(CKV3UIBaseObject* pane) {
  if (pane == nullptr) return kStatusBadParameter;
  DropHideRecords(pane);
  // No list membership guards these panes, so retired_ itself is searched to prevent a double
  // delete.
  if (std::find(retired_.begin(), retired_.end(), pane) != retired_.end()) return kStatusOk;
  return retired_.Add(pane);
}

gCStatus CKV3UIManager::ReleasePane(CKV3UIBaseObject* pane) {
  // A pane the factory never listed (a reference pane, the tool tip) goes all the same.
  const bool listed = std::any_of(panes_.begin(), panes_.end(),
                                  [pane](const ListedPane& l) { return l.pane == pane; });
  return listed ? RetirePane(pane) : RetireUnlistedPane(pane);
}

gCStatus CKV3UIManager::DeleteRetiredPanes() {
  // A pane's destructor may retire others: take the list before deleting.
  while (retired_.Count() > 0) {
    // Taken off before the delete, so a destructor that changes retired_ finds no entry for the
    // dying pane. The count is read anew on each pass, so panes retired meanwhile go too.
    CKV3UIBaseObject* pane = retired_[retired_.Count() - 1];
    retired_.RemoveAt(retired_.Count() - 1);
    // With the pointer cleared, the next ShowToolTip makes a new tip.
    if (pane == toolTip_) toolTip_ = nullptr;
    delete pane;
  }
  // The editor that DeleteHighlightEditor set aside is deleted here as well.
  delete spentHighlightEditor_;
  spentHighlightEditor_ = nullptr;
  return kStatusOk;
}

// Visits a copy of the list, so the visitor may list or retire panes. Panes added meanwhile are
// not visited. The visitor must not delete a pane outright, since the copy may still hold its
// pointer.
void CKV3UIManager::ForEachPane(const std::function<void(CKV3UIBaseObject*)>& visit) {
  if (!visit) return;
  std::vector<CKV3UIBaseObject*> panes;
  for (const ListedPane& listed : panes_) panes.push_back(listed.pane);
  for (CKV3UIBaseObject* pane : panes) visit(pane);
}

// Removes the pointer wherever the manager keeps it and deletes nothing, for a pane whose object
// ends by other means.
void CKV3UIManager::ForgetPane(const CKV3UIBaseObject* pane) {
  for (int32_t i = panes_.Count() - 1; i >= 0; --i)
    if (panes_[i].pane == pane) panes_.RemoveAt(i);
  for (int32_t i = retired_.Count() - 1; i >= 0; --i)
    if (retired_[i] == pane) retired_.RemoveAt(i);
  for (int32_t i = hiddenPanes_.Count() - 1; i >= 0; --i)
    if (hiddenPanes_[i] == pane) hiddenPanes_.RemoveAt(i);
  DropHideRecords(pane);
  if (toolTip_ == pane) toolTip_ = nullptr;
}

// Listed panes go first, since their destructors may retire others, which DeleteRetiredPanes then
// takes. The hide records are owned and deleted one by one; hiddenPanes_ holds bare pointers and
// is just emptied.
void CKV3UIManager::DeleteListedPanes() {
  while (panes_.Count() > 0) {
    CKV3UIBaseObject* pane = panes_[panes_.Count() - 1].pane;
    panes_.RemoveAt(panes_.Count() - 1);
    delete pane;
  }
  (void)DeleteRetiredPanes();
  for (CKV3PanelHideData* record : hideRecords_) delete record;
  (void)hideRecords_.RemoveAll();
  (void)hiddenPanes_.RemoveAll();
}

// skipCheck passes over the question about unsaved changes, but not the refusal in script states 1
// and 2.
gCStatus CKV3UIManager::ShowNewFilePane(uint32_t skipCheck) {
  const uint32_t state = ScriptState();
  if (state == 1 || state == 2) return ShowNotWhileRecording(GetCommandText(kCommandFileNew));
  if (skipCheck == 0) {
    gCStatus status = kStatusOk;
    if (PaintingChanged(&status)) return ShowPanel(kSavePromptPane, kPendingNewFile, nullptr, 0);
    // PaintingChanged answers false both for an unchanged painting and for a failed question; the
    // status tells them apart.
    if (status != kStatusOk) return status;
  }
  ClosePopupPanel();
  auto* pane = dynamic_cast<CKV3Pane*>(GetPanel(kNewFilePane, this, 1, nullptr));
  if (pane == nullptr) {
    ShowErrorMessage(kStatusCreateFailed, AppText(kStatusPaneNotCreated));
    return kStatusOk;
  }
  if (pane->Open(1, 1, 0, this) != kStatusOk)
    ShowErrorMessage(kStatusCreateFailed, AppText(kPaneNotOpened));
  return kStatusOk;
}

// The engine writes its answer through the address passed in the message. True needs both an
// answer of 0 and a set flag; *status is written in every case.
bool CKV3UIManager::PaintingChanged(gCStatus* status) {
  uint32_t changed = 0;
  const int64_t asked = ForwardToEngineNoFlag(kMsgModifiedFlag, Ptr(this), Ptr(&changed));
  *status = static_cast<uint32_t>(asked);
  return asked == 0 && changed != 0;
}

// Without an engine the answer is 0, which the checks for states 1 and 2 let through.
uint32_t CKV3UIManager::ScriptState() {
  return engine_ != nullptr ? engine_->GetScriptManager().GetState() : 0;
}

// The list only marks objects as shared and never deletes them. Adding one twice keeps a single
// entry.
gCStatus CKV3UIManager::AddSharedResource(const void* object) {
  if (object == nullptr) return kStatusBadParameter;
  if (IsSharedResource(object)) return kStatusOk;
  return shared_.Add(SharedResource{object, 0, nullptr});
}

// An object already listed is turned into a paper image in place. After AddSharedResource(image),
// a call with id 7 leaves one entry holding that image and 7.
gCStatus CKV3UIManager::AddSharedPaperImage(uint64_t id, CImage8* image) {
  if (image == nullptr) return kStatusBadParameter;
  for (SharedResource& entry : shared_) {
    if (entry.object != image) continue;
    entry.paperId = id;
    entry.paperImage = image;
    return kStatusOk;
  }
  return shared_.Add(SharedResource{image, id, image});
}

void CKV3UIManager::RemoveSharedResource(const void* object) {
  for (int32_t i = shared_.Count() - 1; i >= 0; --i)
    if (shared_[i].object == object) shared_.RemoveAt(i);
}

bool CKV3UIManager::IsSharedResource(const void* object) const {
  if (object == nullptr) return false;
  for (const SharedResource& entry : shared_)
    if (entry.object == object) return true;
  return false;
}

CImage8* CKV3UIManager::FindPaperImage(uint64_t id) const {
  // Plain shared objects carry paper id 0 and no image, so the image test keeps a search for id 0
  // from stopping at one of them.
  for (const SharedResource& entry : shared_)
    if (entry.paperImage != nullptr && entry.paperId == id) return entry.paperImage;
  return nullptr;
}
