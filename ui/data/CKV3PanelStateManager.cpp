/*
 * Keeps a state record per panel tag and carries out the changes that touch many panels at once:
 * scale, rotation, clearing the canvas, showing one pane alone and dimming stacked modal panes.
 * Scale and rotation go into the records first, then to the panes by message, and the pods are
 * laid out while the main window's updates are suspended. The two hiding modes note which panes
 * they hid, so that only those come back. These lists hold plain pointers, so ForgetPane has to
 * hear of a pane before it is deleted. While one pane is shown alone, SetPanelsHidden does
 * nothing.
 */
#include "ui/data/CKV3PanelStateManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "ui/data/PanelPane.h"

namespace {

// Pairs a panel's settings tag with its pane id, as GetPaneIdForTag looks it up.
struct TagPane {
  uint32_t tag;
  uint32_t paneId;
};
constexpr TagPane kTagPanes[] = {
    {0xFF003E84u, 112160}, {0xFF003E85u, 122300}, {0xFF003E86u, 150200}, {0xFF003E87u, 109200},
    {0xFF003E8Bu, 109100}, {0xFF003E8Eu, 118601}, {0xFF003E8Fu, 124200}, {0xFF003E91u, 124400},
    {0xFF003E92u, 113001}, {0xFF003E93u, 119001}, {0xFF003E94u, 124000}, {0xFF003E95u, 124100},
    {0xFF003E96u, 124300}, {0xFF003E98u, 124600}, {0xFF003E9Au, 128000}, {0xFF003E9Bu, 128800},
    {0xFF003E9Cu, 129700}, {0xFF003E9Du, 129850}, {0xFF003E9Eu, 140250}, {0xFF003EA1u, 150550},
    {0xFF003EA2u, 150850}, {0xFF003EA3u, 151150}, {0xFF003EA4u, 151400},
};
// The panels that always have a record.
constexpr uint32_t kStandingTags[] = {
    0xFF003E84u, 0xFF003E85u, 0xFF003E86u, 0xFF003E87u, 0xFF003E8Bu, 0xFF003E8Eu, 0xFF003E8Fu,
    0xFF003E91u, 0xFF003E92u, 0xFF003E93u, 0xFF003E94u, 0xFF003E95u, 0xFF003E96u, 0xFF003E98u,
    0xFF003E9Au, 0xFF003E9Eu, 0xFF003EA2u, 0xFF003EA3u, 0xFF003EA4u,
};
// Panels that are open in a new user's interface.
constexpr uint32_t kOpenAtFirst[] = {0xFF003E85u, 0xFF003E87u, 0xFF003E8Bu};
// Panes the clear-canvas mode leaves as they are.
constexpr PaneId kNeverHidden[] = {129700, 129850, 140000, 140100, 151250};
// Pod layouts after a scale or rotation, and of the corner panels.
constexpr uint32_t kPodLayoutTransform = 7;
constexpr uint32_t kPodLayoutCorners = 6;

// Messages carry their arguments as 64-bit integers. The receiver gets an address, so the object
// must live until the call returns.
template <class T>
uint64_t PanelStateManagerPtr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

CWindowBase* MainWindow() { return GetMainWindow(); }

// Null when there is no main window, and also when its root is not a CWidget.
CWidget* MainRoot() {
  CWindowBase* window = MainWindow();
  return window != nullptr ? dynamic_cast<CWidget*>(window->GetRootWidget()) : nullptr;
}

// A null root, or one that is no CBackdrop, is passed over, so callers need not check. Each call
// with 1 has to be followed by one with 0.
void SuspendMainUpdates(CWidget* root, uint32_t suspend) {
  if (auto* backdrop = dynamic_cast<CBackdrop*>(root)) backdrop->SuspendUpdate(suspend);
}

// Touching edges do not count: a rectangle from 0 to 100 and one from 100 to 200 lie side by side
// without overlapping.
bool Overlaps(const IRect& a, const IRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool IsVisibleRoot(CWidget* root) { return root != nullptr && root->IsVisible() != 0; }

// Runs backwards so that RemoveAt does not shift entries still to be visited.
void RemoveAll(gCArray<PanelPane*>& list, const CKV3UIBaseObject* pane) {
  for (int32_t i = list.Count() - 1; i >= 0; --i)
    if (static_cast<const CKV3UIBaseObject*>(list[i]) == pane) list.RemoveAt(i);
}

bool Contains(const gCArray<PanelPane*>& list, const PanelPane* pane) {
  for (const PanelPane* entry : list)
    if (entry == pane) return true;
  return false;
}

// The panes of the UI manager that are panel panes.
template <class Visit>
void ForEachPanelPane(Visit visit) {
  GetUiHost()->ForEachPane([&visit](CKV3UIBaseObject* object) {
    if (auto* pane = dynamic_cast<PanelPane*>(object)) visit(pane);
  });
}

}  // namespace

bool IsSlateMode() { return false; }

CKV3PanelStateManager::CKV3PanelStateManager() = default;

// Only the state records are deleted. The four lists merely refer to panes, so just their storage
// is freed.
CKV3PanelStateManager::~CKV3PanelStateManager() {
  (void)ClearStates();
  (void)hiddenPanes_.Free();  // only frees
  (void)outsidePanes_.Free();
  (void)modalStack_.Free();
  (void)soloHiddenPanes_.Free();
}

// The settings are read first so that GetPanelState finds the records they brought. Standing
// panels still without one then get a record with the default open state.
gCStatus CKV3PanelStateManager::Init() {
  (void)ReadSettings();  // a damaged block leaves what was read and the defaults
  if (slateScaling != 0 && IsSlateMode()) SetSlateScale(1);
  for (uint32_t tag : kStandingTags) (void)GetPanelState(tag);
  return kStatusOk;
}

uint32_t CKV3PanelStateManager::GetPaneIdForTag(uint32_t tag) {
  for (const TagPane& entry : kTagPanes)
    if (entry.tag == tag) return entry.paneId;
  return 0xFFFFFFFFu;
}

// A new record takes the current scale and rotation, so a panel first met after a change matches
// the others. states_ owns it from then on; null is returned when it cannot be added.
CKV3PanelState* CKV3PanelStateManager::MakeState(uint32_t tag) {
  auto* state = new CKV3PanelState();
  if (state == nullptr) return nullptr;
  state->tag = tag;
  state->scale = panelScale_;
  state->rotation = panelRotation_;
  // Tag 0xFF003E85 is in the list and starts with 1, 0xFF003E84 is not and starts with 0.
  state->visible =
      std::find(std::begin(kOpenAtFirst), std::end(kOpenAtFirst), tag) != std::end(kOpenAtFirst)
          ? 1u
          : 0u;
  if (states_.Add(state) != kStatusOk) {
    delete state;
    return nullptr;
  }
  return state;
}

// Asking for an unknown tag adds a record for it, so the result is null only for tag 0 or when a
// record cannot be made. The manager keeps ownership; the pointer holds until ClearStates.
CKV3PanelState* CKV3PanelStateManager::GetPanelState(uint32_t tag) {
  if (tag == 0) return nullptr;
  for (CKV3PanelState* state : states_)
    if (state != nullptr && state->tag == tag) return state;
  return MakeState(tag);
}

gCStatus CKV3PanelStateManager::ClearStates() {
  for (CKV3PanelState* state : states_) delete state;
  (void)states_.Free();  // only frees
  return kStatusOk;
}

// Members and records are set before the screen is touched, so the scale holds even without a main
// root. userScale_ and savedScale are overwritten as well, which SetSlateScale has to undo.
void CKV3PanelStateManager::ApplyScale(float scale) {
  panelScale_ = scale;
  userScale_ = scale;
  for (CKV3PanelState* state : states_) {
    state->scale = scale;
    state->savedScale = scale;
  }
  CWidget* root = MainRoot();
  if (root == nullptr) return;
  // Panes and pods change size one after the other; suspending the updates keeps the steps in
  // between off the screen.
  SuspendMainUpdates(root, 1);
  // The panes get the address of a copy, so a receiver that writes to it cannot change
  // panelScale_.
  float told = scale;
  (void)ForwardToUI(kMsgPanelScale, PanelStateManagerPtr(this),
                    PanelStateManagerPtr(&told));  // each pane rescales itself
  GetUiHost()->LayoutPods(kPodLayoutTransform);
  SuspendMainUpdates(root, 0);
  root->Invalidate(1);
}

gCStatus CKV3PanelStateManager::SetPanelScale(float scale) {
  // NaN fails every comparison and would pass through the clamp unchanged. Infinity is turned away
  // too, not clamped to the limit.
  if (!std::isfinite(scale)) return kStatusOk;  // no scale to show panes at
  ApplyScale(std::clamp(scale, kMinPanelScale, kMaxPanelScale));
  return kStatusOk;
}

gCStatus CKV3PanelStateManager::SetPanelRotation(float rotation) {
  if (!std::isfinite(rotation)) return kStatusOk;
  // The range is 0 to 1: 1.4 is stored as 1 and -0.2 as 0.
  panelRotation_ = std::clamp(rotation, 0.0f, 1.0f);
  for (CKV3PanelState* state : states_) state->rotation = panelRotation_;
  CWidget* root = MainRoot();
  // The root may be null here, which SuspendMainUpdates allows; the panes are told either way.
  SuspendMainUpdates(root, 1);
  float told = panelRotation_;
  (void)ForwardToUI(kMsgPanelRotation, PanelStateManagerPtr(this), PanelStateManagerPtr(&told));
  GetUiHost()->LayoutPods(kPodLayoutTransform);
  SuspendMainUpdates(root, 0);
  return kStatusOk;
}

// The slate scale is a lower bound: a panel scale that already reaches it stays. Turning slate off
// goes back to the user's own scale.
void CKV3PanelStateManager::SetSlateScale(uint32_t slate) {
  if (slateScaling == 0) return;
  if (slate != 0) {
    if (panelScale_ >= kSlatePanelScale) return;
    // Taken before ApplyScale, which overwrites userScale_ and every savedScale; both are put back
    // below.
    const float user = userScale_;
    ApplyScale(kSlatePanelScale);
    // The settings keep the user's own scale.
    userScale_ = user;
    for (CKV3PanelState* state : states_) state->savedScale = user;
    return;
  }
  // The comparison spares the panes a new layout when the user's scale is already in effect.
  if (panelScale_ != userScale_) ApplyScale(userScale_);
}

// Any non-zero value counts as 1, so that the comparison with the current state works. Nothing
// happens while one pane is shown alone, without a main root, or when the state would not change.
gCStatus CKV3PanelStateManager::SetPanelsHidden(uint32_t hidden) {
  const uint32_t wanted = hidden != 0 ? 1u : 0u;
  CWindowBase* main = MainWindow();
  CWidget* surface = MainRoot();
  if (soloPane_ != nullptr || surface == nullptr || wanted == panelsHidden_) return kStatusOk;
  panelsHidden_ = wanted;
  IRect client{};
  main->GetClientRect(client);
  UiHost* host = GetUiHost();
  if (wanted != 0) {
    ForEachPanelPane([this, &client](PanelPane* pane) {
      CWidget* root = pane->GetRootWidget();
      if (!IsVisibleRoot(root)) return;
      if (std::find(std::begin(kNeverHidden), std::end(kNeverHidden), pane->GetPaneId()) !=
          std::end(kNeverHidden))
        return;
      CWindowBase* window = pane->GetPaneWindow();
      // A pane without a window of its own sits in the main window, so hiding its root is enough.
      if (window == nullptr) {
        root->SetVisible(0, 1);
        (void)hiddenPanes_.Add(pane);  // a pane not noted stays hidden until reopened
        return;
      }
      IRect area{};
      window->GetClientRect(area);
      // Separate windows over the main window's client area are hidden, root and window both. One
      // that lies clear of it, such as on a second screen, stays visible and is only noted.
      if (Overlaps(area, client)) {
        root->SetVisible(0, 1);
        (void)window->Show(0);
        (void)hiddenPanes_.Add(pane);
      } else {
        (void)outsidePanes_.Add(pane);
      }
    });
    host->ShowPodPanel(0);
  } else {
    // Reopening may make or delete panes: copies are walked, and only panes still listed are
    // touched.
    gCArray<PanelPane*> wereHidden;
    (void)wereHidden.Copy(hiddenPanes_);  // without memory for the copy the panes stay hidden
    for (PanelPane* pane : wereHidden) {
      if (!Contains(hiddenPanes_, pane)) continue;
      CWidget* root = pane->GetRootWidget();
      // A pane that has become visible in the meantime is left as it is.
      if (root == nullptr || root->IsVisible() != 0) continue;
      (void)pane->RefreshContents();
      root->SetVisible(1, 1);
      if (CWindowBase* window = pane->GetPaneWindow()) (void)window->Show(1);
    }
    gCArray<PanelPane*> outside;
    (void)outside.Copy(outsidePanes_);
    for (PanelPane* pane : outside) {
      if (!Contains(outsidePanes_, pane)) continue;
      // These panes were not hidden by this mode, so one that is still visible needs nothing; one
      // that has vanished since is opened again.
      if (!IsVisibleRoot(pane->GetRootWidget())) (void)pane->Open();
    }
    (void)hiddenPanes_.RemoveAll();
    (void)outsidePanes_.RemoveAll();
    host->ShowPodPanel(1);
    host->LayoutPods(kPodLayoutCorners);
  }
  host->ShowWorkbench(wanted, workbenchFlag);
  if (CWidget* root = MainRoot()) root->Invalidate(1);
  return kStatusOk;
}

// A filled list means that panes are already hidden for another one. A second call is then
// ignored, as it would replace the pane that may end the mode.
gCStatus CKV3PanelStateManager::HideOtherPanels(PanelPane* pane, uint32_t redraw) {
  if (soloHiddenPanes_.Count() > 0) return kStatusOk;
  soloPane_ = pane;
  ForEachPanelPane([this, pane](PanelPane* other) {
    if (other == pane) return;
    CWidget* root = other->GetRootWidget();
    if (!IsVisibleRoot(root)) return;
    root->SetVisible(0, 1);
    (void)soloHiddenPanes_.Add(other);
  });
  GetUiHost()->ShowPodPanel(0);
  if (redraw != 0)
    if (CWidget* root = MainRoot()) root->Invalidate(1);
  return kStatusOk;
}

// Only the pane for which the others were hidden can end the mode; calls for any other pane change
// nothing.
gCStatus CKV3PanelStateManager::RestoreHiddenPanels(PanelPane* pane, uint32_t redraw) {
  if (pane == nullptr || pane != soloPane_) return kStatusOk;
  for (PanelPane* hidden : soloHiddenPanes_) {
    CWidget* root = hidden->GetRootWidget();
    // Panes that became visible again on their own are skipped.
    if (root != nullptr && root->IsVisible() == 0) root->SetVisible(1, 1);
  }
  (void)soloHiddenPanes_.RemoveAll();
  // When the panels had been hidden by SetPanelsHidden before, the pod panel must stay hidden
  // until that mode ends too.
  if (panelsHidden_ == 0) {
    GetUiHost()->ShowPodPanel(1);
    GetUiHost()->LayoutPods(kPodLayoutCorners);
  }
  soloPane_ = nullptr;
  if (redraw != 0)
    if (CWidget* root = MainRoot()) root->Invalidate(1);
  return kStatusOk;
}

// Only the previous top is dimmed, as those below it already are: after A, B and C are pushed, A
// and B are dimmed and C is not. A pane already stacked keeps its place.
gCStatus CKV3PanelStateManager::PushModalPane(PanelPane* pane) {
  if (pane == nullptr || Contains(modalStack_, pane)) return kStatusOk;
  if (modalStack_.Count() > 0) {
    PanelPane* top = modalStack_[modalStack_.Count() - 1];
    if (top != nullptr) top->FadeTo(kModalDimming, 1);
  }
  (void)modalStack_.Add(pane);  // a pane not stacked is simply never dimmed
  return kStatusOk;
}

// Takes off the pane with everything above it, then brightens the new top. With A, B, C stacked,
// popping B removes C and B and brings A back to full. For null or a pane that is not stacked, the
// whole stack is emptied.
gCStatus CKV3PanelStateManager::PopModalPane(PanelPane* pane) {
  const bool stacked = pane != nullptr && Contains(modalStack_, pane);
  while (modalStack_.Count() > 0) {
    const int32_t top = modalStack_.Count() - 1;
    PanelPane* entry = modalStack_[top];
    if (entry == nullptr) {
      modalStack_.RemoveAt(top);
      continue;
    }
    // A pane below the top was dimmed when the next one was pushed, so each gets its full strength
    // back as it leaves.
    entry->FadeTo(1.0f, 1);
    modalStack_.RemoveAt(top);
    if (stacked && entry == pane) {
      // Looks for the nearest entry below that is not null; only that one is brightened, and the
      // panes beneath it stay dimmed.
      for (int32_t below = modalStack_.Count() - 1; below >= 0; --below) {
        if (modalStack_[below] == nullptr) continue;
        modalStack_[below]->FadeTo(1.0f, 1);
        break;
      }
      break;
    }
  }
  return kStatusOk;
}

// Taken off this list, the pane is left as it stands when SetPanelsHidden brings the panels back.
void CKV3PanelStateManager::ForgetPaneOnOpenClose(const CKV3UIBaseObject* pane) {
  RemoveAll(hiddenPanes_, pane);
}

// Taken off this list, the pane is not reopened when the hiding ends.
void CKV3PanelStateManager::ForgetPaneOnDrag(const CKV3UIBaseObject* pane) {
  RemoveAll(outsidePanes_, pane);
}

// Call this before the pane is deleted. It leaves all four lists first, so that the restore at the
// end does not touch it while it walks soloHiddenPanes_.
void CKV3PanelStateManager::ForgetPane(const CKV3UIBaseObject* pane) {
  if (pane == nullptr) return;
  RemoveAll(hiddenPanes_, pane);
  RemoveAll(outsidePanes_, pane);
  RemoveAll(modalStack_, pane);
  RemoveAll(soloHiddenPanes_, pane);
  // Without its solo pane nobody could end the solo mode: the other panels come back.
  if (soloPane_ != nullptr && static_cast<const CKV3UIBaseObject*>(soloPane_) == pane)
    (void)RestoreHiddenPanels(soloPane_, 0);
}
