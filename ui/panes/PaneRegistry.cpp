/*
 * Holds the program-wide pane state in plain file-level variables: the live panes, the modal and
 * cursor-scope counts, the open pop-up and the menu function. Taking a pane off the list also
 * clears it from the other panes and from the pop-up slot, so a single UnregisterLivePane call
 * drops the references kept here.
 */
#include "ui/panes/PaneRegistry.h"

#include <cstdio>

#include "framework/core/gCArray.h"
#include "framework/shell/CAppBase.h"
#include "ui/panes/CKV3Pane.h"

namespace {

// The list is built on first use, so a registration cannot come before its construction.
gCArray<CKV3Pane*>& LivePanes() {
  static gCArray<CKV3Pane*> panes;
  return panes;
}

int32_t gModalPanes = 0;
int32_t gCursorScopes = 0;
CKV3Pane* gOpenPopup = nullptr;

}  // namespace

void RegisterLivePane(CKV3Pane* pane) {
  // Without memory the pane is not listed: it only misses the owner's going.
  (void)LivePanes().Add(pane);
}

void UnregisterLivePane(CKV3Pane* pane) {
  gCArray<CKV3Pane*>& panes = LivePanes();
  // Going from the end keeps the indexes still to visit valid after a removal, and takes out a
  // pane listed twice.
  for (int32_t i = panes.Count() - 1; i >= 0; --i)
    if (panes[i] == pane) panes.RemoveAt(i);
  // A pane can itself be the owner or dock host of others; by now only those others are still
  // listed.
  ForgetPaneOwner(pane);
  if (gOpenPopup == pane) gOpenPopup = nullptr;
}

void ForgetPaneOwner(const gCCmdTarget* gone) {
  if (gone == nullptr) return;
  for (CKV3Pane* pane : LivePanes()) {
    if (pane->GetPaneOwner() == gone) pane->SetPaneOwner(nullptr);
    if (pane->GetDockHost() == gone) pane->ForgetDockHost();
  }
}

int32_t LivePaneCount() { return LivePanes().Count(); }

CKV3Pane* LivePaneAt(int32_t index) {
  return index >= 0 && index < LivePanes().Count() ? LivePanes()[index] : nullptr;
}

int32_t GetModalPaneCount() { return gModalPanes; }
void AddModalPane() { ++gModalPanes; }
void RemoveModalPane() {
  if (gModalPanes > 0) --gModalPanes;
}

void BeginModalCursorScope() {
  if (gCursorScopes++ == 0)
    if (CAppBase* app = GetApp()) app->EnterModal();
}

void EndModalCursorScope() {
  // An end without a begin is ignored, so the count never goes below 0.
  if (gCursorScopes == 0) return;
  if (--gCursorScopes == 0)
    if (CAppBase* app = GetApp()) app->LeaveModal();
}

int32_t GetModalCursorScopes() { return gCursorScopes; }

namespace {
int32_t gPlacementNotes = 0;
PaneMenuShower gMenuShower = nullptr;
}  // namespace

int32_t NoteWindowPlacementUnavailable() {
  if (gPlacementNotes++ == 0)
    std::fprintf(stderr,
                 "Kolvane: this window system places the program's windows itself; floating "
                 "panes open where it puts them and are not moved by the program.\n");
  return gPlacementNotes;
}

void SetPaneMenuShower(PaneMenuShower shower) { gMenuShower = shower; }
PaneMenuShower GetPaneMenuShower() { return gMenuShower; }

void SetOpenPopupPane(CKV3Pane* pane) { gOpenPopup = pane; }
CKV3Pane* GetOpenPopupPane() { return gOpenPopup; }
