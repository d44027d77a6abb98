// What the pointer does to a pane: frame drags (move, Alt rotates, Ctrl scales, Shift resets),
// the title bar's press and menu, and pop-up mode with its click outside.
#include <algorithm>
#include <cmath>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/FractalNoise.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/panes/PaneRegistry.h"

namespace {

enum class DragMode { kMove, kRotate, kScale };

// What one held drag needs between steps. It lives on the stack of HandleDragAndScale and is valid
// only while RunHeldPress runs there. Only moves advance last.
struct FrameDrag {
  CKV3Pane* pane;
  CXFormWidget* transform;
  DragMode mode;
  IPoint last;
};

// Always asks to go on; the end of the press is left to RunHeldPress.
bool StepFrameDrag(void* context) {
  auto* drag = static_cast<FrameDrag*>(context);
  CAppBase* app = GetApp();
  IPoint now{};
  app->GetPointerPosition(now);
  switch (drag->mode) {
    case DragMode::kMove:
      // Moves by the difference since the last step: from (100, 50) to (104, 47) shifts the centre
      // by (4, -3). A still pointer costs nothing.
      if (now != drag->last) {
        (void)drag->transform->MoveCentreBy(
            {static_cast<float>(now.x - drag->last.x), static_cast<float>(now.y - drag->last.y)}, 1,
            1);
        drag->last = now;
      }
      break;
    case DragMode::kRotate:
    case DragMode::kScale: {
      IPoint local = now;
      // Scaling and rotating take the pointer in the coordinates of the transform's parent, the
      // same ones used for the starting step.
      if (CWidget* parent = drag->transform->GetParent()) parent->WindowToLocal(local);
      (void)drag->transform->ScaleRotateStep(local, 1, drag->mode == DragMode::kScale ? 1 : 0,
                                             drag->mode == DragMode::kRotate ? 1 : 0);
      // A changed scale needs the pods laid out again at each step; rotation does not ask for it.
      if (drag->mode == DragMode::kScale) (void)drag->pane->RelayoutPods();
      break;
    }
  }
  return true;
}

}  // namespace

// Runs the whole drag before it returns, unlike HandleDragEvent, which gets it in phases. The hook
// comes first: 0 lets the drag go on, 2 ends it here but saves the placement, and any other status
// goes straight back to the caller.
gCStatus CKV3Pane::HandleDragAndScale(void* context, CWidget* widget, CWidget*& handledBy,
                                      IPoint point) {
  handledBy = widget;
  auto* pane = static_cast<CKV3Pane*>(context);
  if (pane->draggable == 0 || pane->popup != 0 || pane->transform_ == nullptr) return 0;
  const gCStatus hooked = pane->OnFrameMouseDown(widget, point);
  if (hooked == 2) return pane->SavePlacement();
  if (hooked != 0) return hooked;
  if (pane->window_ == nullptr && pane->fixed != 0) return 0;
  CAppBase* app = GetApp();
  if (app == nullptr) return 0;
  DragMode mode = DragMode::kMove;
  CXFormWidget* t = pane->transform_;
  // The order decides when several keys are held: Alt with Ctrl rotates a rotatable pane, but
  // scales one that is only scalable. A key the pane does not allow falls through to the next
  // test, down to a plain move.
  if (app->IsAltDown() != 0 && pane->rotatable != 0) {
    mode = DragMode::kRotate;
  } else if (app->IsControlDown() != 0 && pane->scalable != 0) {
    mode = DragMode::kScale;
  } else if (app->IsShiftDown() != 0) {
    (void)t->SetScale(pane->defaultScale, 1, 0, 0);
    (void)t->SetRotation(0.0f, 1, 1, 1);
    (void)pane->RelayoutPods();
    return pane->SavePlacement();
  } else if (pane->window_ != nullptr) {
    // A plain move of a pane with its own window is handed to the palette window. Scaling and
    // rotating stay with the held press below, with or without a window.
    gCCmdTarget* out = nullptr;
    return CPaletteWindow::TrackDrag(t, out);
  }
  FrameDrag drag{pane, t, mode, {}};
  app->GetPointerPosition(drag.last);
  // The call with 0 gives the transform its starting point before StepFrameDrag sends the steps
  // with 1.
  if (mode != DragMode::kMove) {
    IPoint local = drag.last;
    if (CWidget* parent = t->GetParent()) parent->WindowToLocal(local);
    (void)t->ScaleRotateStep(local, 0, mode == DragMode::kScale ? 1 : 0,
                             mode == DragMode::kRotate ? 1 : 0);
  }
  // The press holds a pointer to the local drag, which works because RunHeldPress returns only
  // once the press has ended.
  HeldPress press;
  press.widget = t;
  press.entry = HeldPressEntry::kModal;
  press.step = &StepFrameDrag;
  press.context = &drag;
  if (RunHeldPress(press) != HeldPressEnd::kReleased) return 0;  // the pane may be gone
  return pane->SavePlacement();
}

// The same gestures delivered in phases: 0 starts, 1 moves and any other value ends and saves.
// Between calls only dragLast_ is kept here, and the modifier keys are read afresh each time.
gCStatus CKV3Pane::HandleDragEvent(void* context, CWidget* widget, CWidget*& handledBy,
                                   IPoint point, uint32_t phase) {
  handledBy = widget;
  auto* pane = static_cast<CKV3Pane*>(context);
  if (pane->popup != 0 || pane->transform_ == nullptr) return 0;
  if (phase == 0) {
    const gCStatus hooked = pane->OnFrameMouseDown(widget, point);
    if (hooked == 2) return pane->SavePlacement();
    if (hooked != 0) return hooked;
  }
  if (pane->window_ == nullptr && pane->fixed != 0) return 0;
  CAppBase* app = GetApp();
  CXFormWidget* t = pane->transform_;
  const bool alt = app != nullptr && app->IsAltDown() != 0;
  const bool ctrl = app != nullptr && app->IsControlDown() != 0;
  const bool shift = app != nullptr && app->IsShiftDown() != 0;
  // Shift alone resets once, on the press; the later phases return here so that the reset pane
  // does not follow the pointer.
  if (!alt && !ctrl && shift) {
    if (phase == 0) {
      (void)t->SetScale(pane->defaultScale, 1, 0, 0);
      (void)t->SetRotation(0.0f, 1, 1, 1);
      (void)pane->RelayoutPods();
      (void)pane->SavePlacement();
    }
    return 0;
  }
  if (!alt && !ctrl && pane->window_ != nullptr) {
    gCCmdTarget* out = nullptr;
    return CPaletteWindow::DragStep(t, out, point, phase);
  }
  IPoint at = point;
  // Window coordinates do not shift along with the pane, so the difference from dragLast_ measures
  // the pointer's movement alone.
  widget->LocalToWindow(at);
  if (phase == 0) {
    pane->dragLast_ = at;
    if (alt || ctrl) {
      IPoint local = at;
      if (CWidget* parent = t->GetParent()) parent->WindowToLocal(local);
      (void)t->ScaleRotateStep(local, 0, ctrl && !alt ? 1 : 0, alt ? 1 : 0);
    }
  } else if (phase == 1) {
    if (alt || ctrl) {
      IPoint local = at;
      if (CWidget* parent = t->GetParent()) parent->WindowToLocal(local);
      (void)t->ScaleRotateStep(local, 1, ctrl && !alt ? 1 : 0, alt ? 1 : 0);
    } else if (at != pane->dragLast_) {
      (void)t->MoveCentreBy({static_cast<float>(at.x - pane->dragLast_.x),
                             static_cast<float>(at.y - pane->dragLast_.y)},
                            1, 1);
      pane->dragLast_ = at;
    }
  } else {
    // Here the pods are laid out once, at the end of a scaling drag, not at each step as in
    // StepFrameDrag.
    if (ctrl && !alt) (void)pane->RelayoutPods();
    (void)pane->SavePlacement();
  }
  return 0;
}

// Passes the frame in place of the title bar when there is one, so the drag hook and handledBy
// both get the frame.
gCStatus CKV3Pane::OnTitleLeftDown(void* context, CWidget* widget, CWidget*& handledBy,
                                   IPoint point) {
  auto* pane = static_cast<CKV3Pane*>(context);
  return HandleDragAndScale(context, pane->frame_ != nullptr ? pane->frame_ : widget, handledBy,
                            point);
}

namespace {

// Needs no null test: OnTitleRightDown has checked the application before it starts the press.
bool WaitSecondary(void*) { return GetApp()->IsSecondaryDown() != 0; }

}  // namespace

// The menu comes on release, not on press: the button is waited for first, and then the place
// where it was let go decides.
gCStatus CKV3Pane::OnTitleRightDown(void* context, CWidget* widget, CWidget*& handledBy, IPoint) {
  handledBy = widget;
  auto* pane = static_cast<CKV3Pane*>(context);
  CAppBase* app = GetApp();
  if (app == nullptr) return 0;
  HeldPress press;
  press.widget = widget;
  press.entry = HeldPressEntry::kCapture;
  press.step = &WaitSecondary;
  if (app->IsSecondaryDown() != 0) {
    const HeldPressEnd end = RunHeldPress(press);
    // After either of these ends the pane may no longer exist, so nothing of it is read again.
    if (end == HeldPressEnd::kGone || end == HeldPressEnd::kQuit) return 0;
  }
  CWidget* root = nullptr;
  if (CWindowBase* window = pane->window_ != nullptr ? pane->window_ : GetMainWindow())
    root = dynamic_cast<CWidget*>(window->GetRootWidget());
  if (auto* backdrop = dynamic_cast<CBackdrop*>(root)) {
    CWidget* hover = backdrop->GetHoverWidget();
    // Letting go over a foreign widget cancels the menu. The title bar, anything inside it, or no
    // hover widget at all still opens it.
    if (hover != nullptr && hover != widget && hover->HasAncestor(widget) == 0) return 0;
  }
  PaneMenuShower shower = GetPaneMenuShower();
  if (shower == nullptr || pane->transform_ == nullptr) return 0;
  const uint32_t reset = 3000000391u;
  // Both values must equal the defaults exactly; then the reset item's id is passed as a list of
  // one, otherwise null with a count of 0.
  const bool atDefault = pane->transform_->GetScale() == pane->defaultScale &&
                         pane->transform_->GetRotation() == pane->defaultRotation;
  shower(kPaneTitleMenu, atDefault ? &reset : nullptr, atDefault ? 1 : 0, pane);
  return 0;
}

// Commands of other menus go on to OnMenuCommand. For the title menus, a command that is carried
// out ends with SavePlacement, while an unknown item leaves before it.
int64_t CKV3Pane::OnTitleMenuCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId != kPaneTitleMenu && menuId != kPaneTitleMenuDocked)
    return OnMenuCommand(menuId, itemId);
  if (transform_ == nullptr) return 2;
  // Indexed by the item's distance from 3000000392, so 3000000395 gives index 3, a scale of 1.5.
  // The table must keep one entry for each id in the range tested below.
  static constexpr float kScales[] = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f};
  if (itemId == 3000000391u) {
    (void)transform_->SetScale(defaultScale, 1, 0, 0);
    (void)transform_->SetRotation(defaultRotation, 1, 1, 1);
    (void)RelayoutPods();
    (void)KeepOnScreen(1);
  } else if (itemId >= 3000000392u && itemId <= 3000000396u) {
    (void)transform_->SetScale(kScales[itemId - 3000000392u], 1, 1, 1);
    (void)RelayoutPods();
    (void)KeepOnScreen(1);
  } else if (itemId == 3000000397u) {
    // The clock is scrambled and its upper 16 bits scaled to 0 to 1. The result is squeezed
    // towards both ends of the range: 0.4 gives 0.04 and 0.8 gives 0.98, so the tilt stays within
    // 0.05 of either 0 or 1.
    uint32_t x = GetMilliseconds();
    x = x * 214013u + 2654435769u;
    const float r = static_cast<float>(x >> 16) / 65535.0f;
    const float tilt = r <= 0.5f ? r / 10.0f : 1.0f - (1.0f - r) / 10.0f;
    (void)transform_->SetRotation(tilt, 1, 1, 1);
  } else if (itemId == 3000000398u) {
    // A pane already in its own window has nothing to detach, and its placement is not saved
    // again.
    if (window_ != nullptr) return 0;
    (void)DetachToWindow();
  } else if (itemId == 3000000399u) {
    if (window_ == nullptr) return 0;
    // The pod area answers when the pods land; until then the host has no dock to offer.
    CKV3UIBaseObject* pods = GetUiHost()->GetPanel(109100, nullptr, 0, nullptr);
    // Without a pod area the pane stays in its window, and the placement is still saved.
    if (pods != nullptr) (void)AttachToOwner(pods, pods->GetRootWidget(), 1);
  } else {
    return 2;
  }
  (void)SavePlacement();
  return 2;
}

// ---- Pop-up mode ----

gCStatus CKV3Pane::OpenAsPopup(IPoint point, uint32_t side) {
  if (transform_ == nullptr) return 2;
  (void)ForwardToEngine(kMsgPanePopupOpened, reinterpret_cast<uint64_t>(this), 1);
  // Set before Open runs, which then leaves out the open message and gives even a pane that is not
  // modal a modal entry.
  popup = 1;
  // The callback in place is saved before it is replaced: OnPopupMessage passes other messages on
  // to it and EndPopup puts it back.
  const WidgetEventCallback& message = transform_->CallbackPair(WidgetCallbackKind::kMessage);
  savedMessage_ = reinterpret_cast<WidgetMessageCallback>(message.function);
  savedMessageContext_ = message.context;
  transform_->SetMessageCallback(&CKV3Pane::OnPopupMessage, this);
  // A key handler already there is kept. The flag lets EndPopup remove only the one installed
  // here.
  if (transform_->CallbackPair(WidgetCallbackKind::kKeyDown).function == nullptr) {
    transform_->SetKeyDownCallback(&CKV3Pane::OnPopupKeyDown, this);
    popupKeyInstalled_ = true;
  }
  // The sides treat the point as the pane's centre and shift it by half the size. At 300 high, hh
  // is 150: side 1 moves the centre down 119, leaving the top edge 31 above the point, and side 2
  // moves it up 137, leaving the bottom edge 13 below. Sides 3 and 4 use side 1's height and put
  // the left edge 21 to the left or the right edge 13 to the right.
  const int32_t hw = transform_->GetWidth() / 2, hh = transform_->GetHeight() / 2;
  switch (side) {
    case 1:
      point.y += hh - 31;
      break;
    case 2:
      point.y += 13 - hh;
      break;
    case 3:
      point.y += hh - 31;
      point.x += hw - 21;
      break;
    case 4:
      point.y += hh - 31;
      point.x += 13 - hw;
      break;
    default:
      break;
  }
  WidgetLayout layout{};
  layout.x = static_cast<float>(point.x);
  layout.y = static_cast<float>(point.y);
  (void)transform_->SetPlacement(layout, 0, 0);
  (void)DrawFrameImage();
  if (titleBar_ != nullptr) titleBar_->SetVisible(0, 0);
  SetOpenPopupPane(this);
  (void)OnEnterPopup();
  (void)CBackdrop::PushCapture(transform_);
  popupCaptured_ = true;
  return Open(1, 1, 0, nullptr);
}

// Undoes OpenAsPopup as part of closing. The capture and the key handler go only if their flags
// say the pane set them, and the open pop-up is cleared only if it is still this pane.
void CKV3Pane::EndPopup() {
  if (popupCaptured_) {
    popupCaptured_ = false;
    // Only the pane's own capture goes; a capture pushed above it stays.
    if (CBackdrop::GetCaptureWidget() == transform_) CBackdrop::PopCapture();
  }
  if (GetOpenPopupPane() == this) SetOpenPopupPane(nullptr);
  if (transform_ != nullptr) {
    if (popupKeyInstalled_) transform_->SetKeyDownCallback(nullptr, nullptr);
    // Must come before the saved pair is cleared below, or the widget would lose its former
    // callback.
    transform_->SetMessageCallback(savedMessage_, savedMessageContext_);
  }
  popupKeyInstalled_ = false;
  savedMessage_ = nullptr;
  savedMessageContext_ = nullptr;
  if (titleBar_ != nullptr) titleBar_->SetVisible(1, 0);
  const bool restore =
      panelStateId != 0 && window_ != nullptr && dockHost_ == nullptr && GetPanelState() != nullptr;
  // Cleared before the placement, the frame image and the leave hook, so that these already find
  // an ordinary pane.
  popup = 0;
  if (restore) ApplyDefaultPlacement(0);
  (void)DrawFrameImage();
  (void)OnLeavePopup();
}

gCStatus CKV3Pane::OnPopupKeyDown(void* context, CWidget* widget, CWidget*& handledBy,
                                  uint32_t key) {
  handledBy = widget;
  // Both keys close with the same result, 0, so OnCleanup and OnButton cannot tell them apart by
  // it. Close turns the animation off for a pop-up, whatever is asked here.
  if (key == 13 || key == 27) return static_cast<CKV3Pane*>(context)->Close(1, 1, 0);
  return 0;
}

uint32_t CKV3Pane::OnPopupMessage(void* context, CWidget* widget, uint32_t message, uint64_t param,
                                  uint64_t value) {
  // After Close the pane may have destroyed itself, so the branch below returns without reading it
  // again.
  auto* pane = static_cast<CKV3Pane*>(context);
  // 0xF0000005 to 7: a press the capture did not claim, outside the pop-up.
  if (message >= 0xF0000005u && message <= 0xF0000007u) {
    (void)pane->Close(0, 1, 0);
    return 1;
  }
  if (pane->savedMessage_ != nullptr)
    return pane->savedMessage_(pane->savedMessageContext_, widget, message, param, value);
  // With no earlier callback, 0 reports the message as not handled here.
  return 0;
}
