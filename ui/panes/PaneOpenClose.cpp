// Opening and closing a pane: the hooks in order, the transition inside the main window, the
// fade of a palette window, the modal stacks, the modal-pane count and the cursor scope.
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/classes/CTimeTrack.h"
#include "framework/widgets/classes/CTransitionWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Backend.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/panes/PaneRegistry.h"

namespace {

CKV3PanelStateManager* PaneOpenClosePanelStates() { return GetUiDataManagers().GetPanelStates(); }

CWidget* MainRoot() {
  CWindowBase* main = GetMainWindow();
  return main != nullptr ? dynamic_cast<CWidget*>(main->GetRootWidget()) : nullptr;
}

void BringMainToTop() {
  if (CWindowBase* main = GetMainWindow()) main->BringToTop();
}

// While a modal pane's entry stands its window stays above the program's others: the entry
// takes the input, which must never go to a prompt that a pane opened later covers.
void MarkWindowModal(CPaletteWindow* window, bool modal) {
  plat::Backend* backend = plat::ActiveBackend();
  if (window != nullptr && window->GetHandle() != 0 && backend != nullptr)
    (void)backend->SetWindowModal(window->GetHandle(), modal);
}

TransitionRenderFunction RenderOfStyle(uint32_t style) {
  switch (style) {
    case 0:
      return &TransitionSpin;
    case 1:
      return &TransitionNoiseWarp;
    case 2:
      return &TransitionFade;
    default:
      return nullptr;
  }
}

// Clears the pop-up flag on every way out of Close.
struct PopupReset {
  uint32_t& flag;
  ~PopupReset() { flag = 0; }
};

}  // namespace

void CKV3Pane::PushModalEntry(CWidget* widget) {
  if (widget == nullptr) return;
  widget->SetModalHeartbeat(modalLive != 0 || (popup != 0 && modal == 0) ? 1 : 0);
  (void)ModalWidgets().Add(widget);  // without memory the pane is only not exclusive
  if (modal != 0) MarkWindowModal(window_, true);
}

void CKV3Pane::PopModalEntriesTo(CWidget* widget) {
  // Only the pane's own entries go: another pane's entry above them stays where it is.
  gCArray<gCCmdTarget*>& stack = ModalWidgets();
  for (int32_t i = stack.Count() - 1; i >= 0; --i) {
    if (stack[i] == static_cast<gCCmdTarget*>(widget)) stack.RemoveAt(i);
  }
  if (modal != 0) MarkWindowModal(window_, false);
}

void CKV3Pane::TakeModalCount() {
  if (!holdsCursorScope_) {
    BeginModalCursorScope();
    holdsCursorScope_ = true;
  }
  if (!holdsCount_) {
    AddModalPane();
    holdsCount_ = true;
  }
}

void CKV3Pane::GiveBackModal() {
  if (holdsCursorScope_) {
    EndModalCursorScope();
    holdsCursorScope_ = false;
  }
  if (holdsCount_) {
    RemoveModalPane();
    holdsCount_ = false;
  }
}

void CKV3Pane::BeginSuspendedState() {
  if (holdsSuspended_) return;
  SuspendAppState(suspended_);
  holdsSuspended_ = true;
}

void CKV3Pane::EndSuspendedState() {
  if (!holdsSuspended_) return;
  holdsSuspended_ = false;
  ResumeAppState(suspended_);
}

void CKV3Pane::ShowRefusal(gCStatus status) {
  if (status != 0 && status != 2) GetUiHost()->ShowErrorMessage(status, gCString());
}

void CKV3Pane::FadeTo(float opacity, uint32_t immediately) { FadeTo(opacity, -1, immediately); }

void CKV3Pane::FadeTo(float target, int32_t state, uint32_t immediate) {
  fadeState_ = state;
  if (!std::isfinite(target)) target = 1.0f;
  target = std::clamp(target, 0.0f, 1.0f);
  if (window_ == nullptr) {
    // A pane inside the main window dims through its transform widget, at once.
    if (transform_ != nullptr)
      transform_->SetOpacity(static_cast<uint32_t>(std::lround(target * 255.0f)), 1);
    if (fadeStep_ != nullptr) fadeStep_->SetNow(target);
    fadeState_ = -1;
    return;
  }
  if (fadeStep_ == nullptr) {
    (void)window_->SetOpacity(target);
    return;
  }
  if (immediate != 0) {
    fadeStep_->SetNow(target);
    // Nothing is left to finish: a pending state would fire a second time later.
    fadeState_ = -1;
    if (window_ != nullptr) (void)window_->SetOpacity(target);
    return;
  }
  fadeStep_->AnimateTo(target);
}

gCStatus CKV3Pane::OnFadeTick(void* context, CWidget*) {
  auto* pane = static_cast<CKV3Pane*>(context);
  if (pane->window_ == nullptr || pane->fadeStep_ == nullptr) return 0;
  const float value =
      pane->fadeStep_->IsRunning() != 0 ? pane->fadeStep_->Update() : pane->fadeStep_->GetCurrent();
  if (value != pane->window_->GetOpacity()) {
    (void)pane->window_->SetOpacity(value);
    if (value == pane->fadeStep_->GetTarget() && pane->fadeState_ != -1)
      return pane->OnFadeFinished();
  }
  return 0;
}

gCStatus CKV3Pane::OnFadeFinished() {
  const int32_t state = fadeState_;
  fadeState_ = -1;
  gCStatus status = 0;
  if (state == 0) {
    if (window_ != nullptr) window_->BringToTop();
    if (modal != 0) TakeModalCount();
  } else if (state == 1) {
    if (transform_ != nullptr) transform_->SetVisible(0, 1);
    (void)SavePlacement();
    if (popup != 0) EndPopup();
    (void)OnClose();
    if (destroyWhenClosed != 0) return DestroySelf();
  }
  BringMainToTop();
  return status;
}

gCStatus CKV3Pane::FinishOpenShown(uint32_t update) {
  transform_->SetVisible(1, update);
  FadeTo(1.0f, 0, 1);
  KeepInPlace(0);
  (void)SavePlacement();
  if (modal != 0 || popup != 0) {
    PushModalEntry(transform_);
    TakeModalCount();
  }
  BringMainToTop();
  return OnOpened();
}

void CKV3Pane::DeleteSpentTransition() {
  delete spentTransition_;
  spentTransition_ = nullptr;
}

gCStatus CKV3Pane::StartTransition(bool opening) {
  DeleteSpentTransition();
  CWidget* root = MainRoot();
  CWidget* parent = transform_->GetParent();
  if (root == nullptr || parent == nullptr) return kStatusBadParameter;
  auto* t = new CTransitionWidget();
  if (t == nullptr) return kStatusNoMemory;
  t->SetKeyDownCallback(&CKV3Pane::OnTransitionKeyDown, this);
  if (root->AddChild(t, 0) != 0) {
    delete t;
    return kStatusNoMemory;
  }
  IRect area = transform_->GetOuterBounds();
  area = {area.left - 30, area.top - 30, area.right + 30, area.bottom + 30};
  if (parent != root) {
    parent->LocalToRootRect(area);
    root->RootToLocalRect(area);
  }
  (void)t->SetPosition(area.left, area.top, 0);
  (void)t->SetSize(area.right - area.left, area.bottom - area.top, 0);
  t->SetRenderFunction(RenderOfStyle(opening ? transitionStyle : 2), nullptr);
  const uint32_t wasVisible = transform_->IsVisible();
  transform_->SetVisible(1, 0);
  const gCStatus captured = t->Capture(transform_, 0);
  transform_->SetVisible(wasVisible, 0);
  auto* track = captured == 0
                    ? new CTimeTrack(opening ? 1.0f : 0.0f, opening ? 0.0f : 1.0f,
                                     (opening ? openDuration : closeDuration) * 1000.0f, 0.0f, 0, 1)
                    : nullptr;
  if (track == nullptr) {
    (void)t->DetachFromParent(0);
    delete t;
    return captured != 0 ? captured : kStatusNoMemory;
  }
  (void)t->SetAttachment(0, track);
  (void)t->SetPhase(opening ? 1.0f : 0.0f, 0);
  t->SetVisible(1, 0);
  (void)t->SetUserData(0, opening ? 1 : 0);
  transition_ = t;
  transitionOpening_ = opening;
  if (modal != 0 || popup != 0) {
    t->SetModalHeartbeat(opening ? (modalLive != 0 ? 1 : 0) : 1);
    (void)ModalWidgets().Add(t);
  }
  t->SetHeartbeatCallback(&CKV3Pane::OnTransitionTick, this);
  t->SetEventMask(0x4, 1);
  return 0;
}

void CKV3Pane::EndTransition() {
  if (transition_ == nullptr) return;
  CTransitionWidget* t = transition_;
  t->SetRenderFunction(nullptr, nullptr);
  t->SetHeartbeatCallback(nullptr, nullptr);
  gCArray<gCCmdTarget*>& stack = ModalWidgets();
  for (int32_t i = stack.Count() - 1; i >= 0; --i)
    if (stack[i] == static_cast<gCCmdTarget*>(t)) stack.RemoveAt(i);
  t->SetVisible(0, 1);
  (void)t->DetachFromParent(1);
  transition_ = nullptr;
  // It may be inside its own heartbeat: deleted at the next start or with the pane.
  DeleteSpentTransition();
  spentTransition_ = t;
}

gCStatus CKV3Pane::OnTransitionKeyDown(void*, CWidget* widget, CWidget*& handledBy, uint32_t) {
  handledBy = widget;
  return 0;
}

gCStatus CKV3Pane::OnTransitionTick(void* context, CWidget*) {
  auto* pane = static_cast<CKV3Pane*>(context);
  CTransitionWidget* t = pane->transition_;
  if (t == nullptr) return 0;
  auto* track = dynamic_cast<CTimeTrack*>(t->GetAttachment(0));
  if (track == nullptr) return 0;
  float value = track->GetCurrentValue();
  if (track->running == 0) value = track->GetEnd();
  (void)t->SetPhase(value, 1);
  if (pane->transitionOpening_ && value <= 0.0f) {
    pane->EndTransition();
    pane->transform_->SetVisible(1, 1);
    if (pane->modal != 0 || pane->popup != 0) pane->PushModalEntry(pane->transform_);
    (void)pane->SavePlacement();
    return pane->OnOpened();
  }
  if (!pane->transitionOpening_ && value >= 1.0f) {
    pane->EndTransition();
    pane->transform_->SetVisible(0, 1);
    (void)pane->SavePlacement();
    if (pane->popup != 0) pane->EndPopup();
    (void)pane->OnClose();
    if (pane->destroyWhenClosed != 0) return pane->DestroySelf();
  }
  return 0;
}

bool CKV3Pane::IsClosing() const {
  return open == 0 && (fadeState_ == 1 || (transition_ != nullptr && !transitionOpening_));
}

gCStatus CKV3Pane::FinishClosing() {
  if (!IsClosing()) return 0;
  if (fadeState_ == 1) {
    if (fadeStep_ != nullptr) fadeStep_->SetNow(0.0f);
    if (window_ != nullptr) (void)window_->SetOpacity(0.0f);
    return OnFadeFinished();
  }
  EndTransition();
  transform_->SetVisible(0, 1);
  return HideAndFinishClose(1);
}

gCStatus CKV3Pane::Open(uint32_t animate, uint32_t update, uint64_t openParameter,
                        gCCmdTarget* owner) {
  if (modal != 0 && open != 0) return 0;
  if (transform_ == nullptr) return 2;
  // Opened again while its close still runs: the close ends first, or the fading pane would
  // count as shown and the opening be lost. A pane that goes with its close cannot open again.
  if (IsClosing()) {
    if (destroyWhenClosed != 0) return 2;
    (void)FinishClosing();
  }
  if (transform_->IsVisible() != 0) return 0;
  if (owner != nullptr) owner_ = owner;
  if (GetUiHost()->GetTransitions() == 0) animate = 0;
  CKV3PanelStateManager* states = PaneOpenClosePanelStates();
  if (modal != 0 && states != nullptr) (void)states->PushModalPane(this);
  if (frame_ != nullptr) {
    (void)DrawFrameImage();
    (void)transform_->RedrawContent(0);
  }
  const gCStatus opening = OnOpening(0, update, openParameter);
  if (opening != 0) {
    if (modal != 0 && states != nullptr) (void)states->PopModalPane(this);
    // The window made with the pane is mapped: a pane that stays closed leaves none on screen.
    if (window_ != nullptr) (void)window_->Show(0);
    return opening == 2 ? kStatusOk : opening;
  }
  if (window_ != nullptr && window_->IsVisible() == 0) (void)window_->Show(1);
  transform_->BringToFront(0);
  open = 1;
  if (widgetTree_ != nullptr)
    (void)transform_->ResizeAboutAnchor(widgetTree_->GetWidth(), widgetTree_->GetHeight(), 0);
  if (popup == 0) {
    (void)ForwardToEngine(kMsgPaneOpenClose, reinterpret_cast<uint64_t>(this), 0);
    if (states != nullptr) states->ForgetPaneOnOpenClose(this);
  }
  if (animate == 0) return FinishOpenShown(update);
  if (window_ != nullptr) {
    FadeTo(0.0f, -1, 1);
    transform_->SetVisible(1, update);
    if (modal != 0 || popup != 0) PushModalEntry(transform_);
    FadeTo(1.0f, 0, 0);
    KeepInPlace(0);
    (void)SavePlacement();
    return OnOpened();
  }
  KeepInPlace(0);
  // A transition that cannot run must not cost the pane its hooks: it opens at once.
  if (StartTransition(true) != 0) return FinishOpenShown(update);
  return 0;
}

void CKV3Pane::TearDownOpenState() {
  GiveBackModal();
  EndSuspendedState();
  open = 0;
  // An opening fade still under way must not take the count after the close.
  if (fadeState_ == 0) fadeState_ = -1;
  if (modal != 0)
    if (CKV3PanelStateManager* states = PaneOpenClosePanelStates())
      (void)states->PopModalPane(this);
  if (transform_ != nullptr && (modal != 0 || popup != 0)) PopModalEntriesTo(transform_);
}

gCStatus CKV3Pane::HideAndFinishClose(uint32_t update) {
  (void)update;
  (void)SavePlacement();
  if (popup != 0) EndPopup();
  (void)OnClose();
  if (destroyWhenClosed != 0) return DestroySelf();
  return 0;
}

gCStatus CKV3Pane::Close(uint32_t animate, uint32_t update, uint64_t result) {
  PopupReset reset{popup};
  if (popup != 0) animate = 0;
  if (transform_ == nullptr) {
    TearDownOpenState();
    return 2;
  }
  if (transition_ != nullptr && transitionOpening_) {
    // Closed while still opening: the pane stands as it would at the end of its opening.
    EndTransition();
    transform_->SetVisible(1, 0);
  }
  if (transform_->IsVisible() == 0) {
    TearDownOpenState();
    return HideAndFinishClose(update);
  }
  if (GetUiHost()->GetTransitions() == 0) animate = 0;
  // The hooks may refuse: nothing is taken down until they accept.
  const gCStatus cleanup = OnCleanup(animate, update, result);
  if (cleanup != 0) {
    ShowRefusal(cleanup);
    return cleanup == 2 ? kStatusOk : cleanup;
  }
  const bool fade = animate != 0 && window_ != nullptr;
  bool transition = animate != 0 && window_ == nullptr && StartTransition(false) == 0;
  if (!fade) transform_->SetVisible(0, update);
  const gCStatus button = OnButton(result);
  if (button != 0 && button != 3) {
    // The dialog stays with its settings: shown again, still modal and counted.
    if (transition) EndTransition();
    if (!fade) transform_->SetVisible(1, update);
    ShowRefusal(button);
    return button;
  }
  TearDownOpenState();
  if (popup == 0) {
    (void)ForwardToEngine(kMsgPaneOpenClose, reinterpret_cast<uint64_t>(this), 1);
    if (CKV3PanelStateManager* states = PaneOpenClosePanelStates())
      states->ForgetPaneOnOpenClose(this);
  }
  if (transition) {
    (void)SavePlacement();
    return 0;  // OnTransitionTick completes the close
  }
  if (fade) {
    if (button == 0) {
      FadeTo(0.0f, 1, 0);
    } else {
      transform_->SetVisible(0, update);
    }
    return 0;
  }
  if (button == 3) {
    (void)SavePlacement();
    return 0;
  }
  return HideAndFinishClose(update);
}
