// What the user does to a pod: a press held past 250 ms runs the pod's context action, a
// horizontal drag on the tool pod sizes the tool, a click opens the pod's panel or pop-up or
// runs its command, and a right click runs the context action.
#include <cmath>
#include <cstdlib>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/CColourValue.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimer.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/HeldPress.h"
#include "platform/Backend.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodHost.h"
#include "ui/pods/PodIds.h"
#include "ui/pods/PodKinds.h"

namespace {

// Names the pods whose long press runs the context action. The tool pod is absent because its
// press also drags a size and is handled apart; a pod not named here gets no hold.
bool IsPanelPod(uint32_t id) {
  switch (id) {
    case pod_id::kStencils:
    case pod_id::kStickers:
    case pod_id::kSettings:
    case pod_id::kPresets:
    case pod_id::kLayer:
    case pod_id::kTrace:
    case pod_id::kRefs:
    case pod_id::kSamples:
    case pod_id::kColour:
    case pod_id::kMenu:
      return true;
    default:
      return false;
  }
}

// A NaN fails both comparisons and passes through unchanged, which is why ReadToolSize tests for a
// finite value first.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Without an application object the point stays at its initial zero, so the answer is 0.
int32_t PointerX() {
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  return at.x;
}

// Where the button went down while it is still down: on a busy machine the press is handled
// after the pointer has moved on, and a drag measured from the pointer by then comes up short.
int32_t PressX() {
  int x = 0, y = 0;
  plat::Backend* backend = plat::ActiveBackend();
  // The press position is used only while no release is on record; after that the live pointer is
  // the fallback.
  if (backend != nullptr && !backend->PrimaryReleasePosition(x, y) &&
      backend->PrimaryPressPosition(x, y))
    return x;
  return PointerX();
}

// Where the button went up once it has, for the same reason: the pointer may have moved on
// before the loop sees the release.
int32_t HeldX() {
  int x = 0, y = 0;
  plat::Backend* backend = plat::ActiveBackend();
  if (backend != nullptr && backend->PrimaryReleasePosition(x, y)) return x;
  return PointerX();
}

// The held press of a panel pod: it ends once the hold passes the limit.
struct HoldWatch {
  uint32_t start;
};
bool HoldStep(void* context) {
  const auto* watch = static_cast<const HoldWatch*>(context);
  // The unsigned difference stays right when the millisecond counter wraps: a start of 4294967290
  // and a now of 10 give 16. A hold of exactly the limit still goes on.
  return GetMilliseconds() - watch->start <= CKV3PodManager::kHoldMs;
}

}  // namespace

// The tool pod's held press, its drag and the size it sends.
struct PodPressSteps {
  CKV3PodManager* manager;
  uint32_t start;
  // Stays fixed, since the drag threshold is measured from it.
  int32_t startX;
  // The x that the size already accounts for; it moves with each change.
  int32_t lastX;
  float size;
  bool dragging = false;
  // Set only when the engine refuses a size, which lets the caller tell that stop from a hold that
  // ran out.
  gCStatus failure = kStatusOk;

  // Moves the size with the pointer once the drag has started; false when the engine refused it.
  bool Follow(int32_t x, bool direct) {
    // The flag stays set, so coming back near the start does not end the drag. Since lastX has not
    // moved before this point, the first change covers the whole way: from a press at 100 to a
    // first x past the threshold of 120, it counts 20 pixels.
    if (!dragging && std::abs(x - startX) > CKV3PodManager::kDragThreshold) dragging = true;
    if (!dragging || x == lastX) return true;
    // Clamping at each step forgets any overshoot. From 0.9, a step of +0.3 gives 1.0, and a step
    // of -0.3 then gives 0.7, so turning back takes effect at once.
    size = Clamp01(size + static_cast<float>(x - lastX) * CKV3PodManager::kSizePerPixel);
    lastX = x;
    ToolPropertyRecord record{kToolSizeProperty, size};
    const auto self = reinterpret_cast<uintptr_t>(manager);
    const auto value = reinterpret_cast<uintptr_t>(&record);
    // Drag events take this path: the size goes out as a notice whose answer is ignored, so it
    // cannot fail. The held press sends the property first and passes the size to the manager only
    // after the engine accepts it.
    if (direct) {
      (void)manager->ForwardToEngine(pod_msg::kToolSize, self,
                                     reinterpret_cast<uintptr_t>(&size));  // a notice
      return true;
    }
    const int64_t sent = manager->ForwardToEngine(pod_msg::kToolProperty, self, value);
    if (sent != 0) {
      failure = static_cast<gCStatus>(static_cast<uint32_t>(sent));
      return false;
    }
    (void)manager->HandleMessage(pod_msg::kToolSize, self, reinterpret_cast<uintptr_t>(&size), 1);
    return true;
  }
  // Runs during the held press; false ends it. The time limit applies only before a drag starts,
  // so a drag may last as long as the button is down. The limit is tested before the move, so a
  // move first seen too late does not start a drag.
  static bool Step(void* context) {
    auto* steps = static_cast<PodPressSteps*>(context);
    if (!steps->dragging && GetMilliseconds() - steps->start > CKV3PodManager::kHoldMs)
      return false;
    return steps->Follow(HeldX(), false);
  }
};

namespace {
// Asks the engine for the size the drag starts from. The record begins at 0, so an engine that
// writes nothing gives 0, as does a value that is not finite.
float ReadToolSize(CKV3PodManager* manager) {
  ToolPropertyRecord record{kToolSizeProperty, 0.0f};
  (void)manager->ForwardToEngineNoFlag(pod_msg::kToolSize, reinterpret_cast<uintptr_t>(manager),
                                       reinterpret_cast<uintptr_t>(&record));
  return std::isfinite(record.value) ? Clamp01(record.value) : 0.0f;
}
}  // namespace

// Answers 0 when the press was neither a hold nor a drag, and 2 when it was used up or the held
// press broke off. A size the engine refused gives its status instead.
int64_t CKV3PodManager::OnPodPressed(CKV3Pod* pod, IPoint) {
  const uint32_t id = pod->GetControlId();
  CWidget* widget = pod->GetWidget();
  if (widget == nullptr) return 0;
  if (id == pod_id::kTool) {
    PodPressSteps steps{this, GetMilliseconds(), PressX(), 0, ReadToolSize(this)};
    // Both start at the same x; with lastX left at 0 the first change would count the full
    // coordinate as movement.
    steps.lastX = steps.startX;
    HeldPress press;
    press.widget = widget;
    // Ties the held press to the pod's life, because the pod may go away while the press runs.
    press.owner = &pod->Life();
    press.step = &PodPressSteps::Step;
    press.context = &steps;
    const HeldPressEnd end = RunHeldPress(press);
    // The pod may no longer exist here, so nothing below that uses it may run.
    if (end == HeldPressEnd::kGone || end == HeldPressEnd::kQuit) return 2;
    // The last moves may come with the release in one tick, after the last step.
    if (end == HeldPressEnd::kReleased) (void)steps.Follow(HeldX(), false);
    // A refusal happens only during a drag, so it has to be tested first or the 2 for dragging
    // would hide it. Dragging in turn comes before the menu, which is for a hold without movement.
    if (steps.failure != kStatusOk) return steps.failure;
    if (steps.dragging) return 2;
    if (end == HeldPressEnd::kStopped) {
      (void)ShowPodMenu(pod, pod_id::kToolMenu);
      return 2;
    }
    return 0;
  }
  if (!IsPanelPod(id)) return 0;
  HoldWatch watch{GetMilliseconds()};
  HeldPress press;
  press.widget = widget;
  press.owner = &pod->Life();
  press.step = &HoldStep;
  press.context = &watch;
  const HeldPressEnd end = RunHeldPress(press);
  if (end == HeldPressEnd::kReleased) return 0;
  if (end == HeldPressEnd::kStopped) (void)OnPodContextAction(pod);
  return 2;
}

// Does the same work as OnPodPressed when the drag comes as separate events. Phase 0 starts it,
// phase 1 moves it and the release settles it; drag_ carries the state from one event to the next.
int64_t CKV3PodManager::OnPodDragEvent(CKV3Pod* pod, int32_t x, int32_t, uint32_t phase) {
  const uint32_t id = pod->GetControlId();
  const bool toolPod = id == pod_id::kTool;
  if (phase == 0) {
    drag_ = DragState{};
    drag_.pod = pod;
    drag_.started = GetMilliseconds();
    drag_.startX = drag_.lastX = x;
    if (toolPod) drag_.size = ReadToolSize(this);
    if (pod->GetWidget() != nullptr) (void)CBackdrop::PushCapture(pod->GetWidget());
    return 0;
  }
  // Drops moves and releases for a pod that did not start the current drag.
  if (drag_.pod != pod) return 0;
  if (phase == 1) {
    if (!toolPod) return 0;
    // Each move rebuilds the steps from drag_ and copies back what Follow changes. The start time
    // and startX stay, so the threshold is still measured from the first event.
    PodPressSteps steps{this, drag_.started, drag_.startX, drag_.lastX, drag_.size};
    steps.dragging = drag_.dragging;
    (void)steps.Follow(x, true);
    drag_.lastX = steps.lastX;
    drag_.size = steps.size;
    drag_.dragging = steps.dragging;
    return drag_.dragging ? 2 : 0;
  }
  // Phase 2: the release.
  CBackdrop::PopCapture();
  // The outcome is read out before drag_ is cleared, so the state is already reset when a menu is
  // shown below.
  const bool dragged = drag_.dragging;
  const uint32_t held = GetMilliseconds() - drag_.started;
  drag_ = DragState{};
  if (dragged) return 2;
  // A release at 250 ms still answers 0; from 251 ms on it counts as a hold.
  if (held <= kHoldMs) return 0;
  if (toolPod) {
    (void)ShowPodMenu(pod, pod_id::kToolMenu);
    return 2;
  }
  if (!IsPanelPod(id)) return 0;
  (void)OnPodContextAction(pod);
  return 2;
}

int64_t CKV3PodManager::RunCommand(uint32_t command) {
  return GetUiHost()->HandleCommand(command, nullptr, this);
}

// Only opens, never closes. A pane that cannot be made is reported to the user here, and the click
// then answers 0, not an error.
int64_t CKV3PodManager::OpenPopupFromPod(uint32_t paneId) {
  CKV3Pane* pane = GetPane(paneId, 1);
  if (pane == nullptr) {
    GetUiHost()->ShowErrorMessage(kStatusCreateFailed,
                                  GetUiHost()->GetUiString(pod_id::kPopupFailedText, 0));
    return 0;
  }
  return pane->Open(0, 1, 0, this);
}

int64_t CKV3PodManager::OnPodClicked(CKV3Pod* pod) {
  switch (pod->GetControlId()) {
    case pod_id::kStencils:
      return RunCommand(pod_cmd::kToggleStencilPanel);
    case pod_id::kStickers:
      return RunCommand(pod_cmd::kToggleStickerPanel);
    case pod_id::kSettings:
      return RunCommand(pod_cmd::kToggleSettingsPanel);
    case pod_id::kPresets:
      return RunCommand(pod_cmd::kTogglePresetsPanel);
    case pod_id::kTool:
      return OpenPopupFromPod(pod_id::kToolPickerPane);
    case pod_id::kLayer:
      return RunCommand(pod_cmd::kToggleLayerPanel);
    case pod_id::kTrace: {
      CImage* tracing = nullptr;
      (void)ForwardToEngineNoFlag(pod_msg::kTracingImage, reinterpret_cast<uintptr_t>(this),
                                  reinterpret_cast<uintptr_t>(&tracing));
      // Only with no image and the panel closed does the click go to loading one. If either is
      // there, it toggles the panel.
      if (tracing == nullptr && IsPanelOpen(pod_id::kTracingPanel) == 0)
        return GetUiHost()->HandleCommand(pod_cmd::kLoadTracingImage, nullptr, nullptr);
      return RunCommand(pod_cmd::kToggleTracePanel);
    }
    case pod_id::kRefs:
      return RunCommand(pod_cmd::kToggleRefsPanel);
    case pod_id::kSamples:
      return RunCommand(pod_cmd::kToggleSwatchPanel);
    case pod_id::kColour:
      return OpenPopupFromPod(pod_id::kColourPickerPane);
    case pod_id::kMenu:
      return OpenPopupFromPod(pod_id::kMenuBarPane);
    case pod_id::kGlass:
      return RunCommand(pod_cmd::kCleanBrush);
    default:
      return 0;
  }
}

// Without a menu manager no menu is shown, and the answer is still success.
gCStatus CKV3PodManager::ShowPodMenu(CKV3Pod* pod, uint32_t menuId) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return kStatusOk;
  CKV3MenuInfo info;
  info.menuId = menuId;
  info.anchor = pod != nullptr ? pod->GetWidget() : nullptr;
  info.placement = pod_id::kMenuPlacement;
  return menus->ShowMenu(&info, this);
}

// Shared by the right click and the long press. For the menus the host shows, the result is
// dropped and the answer is 0.
int64_t CKV3PodManager::OnPodContextAction(CKV3Pod* pod) {
  PodHost* host = GetPodHost();
  CWidget* anchor = pod->GetWidget();
  switch (pod->GetControlId()) {
    case pod_id::kStencils:
      (void)host->ShowStencilLibraryMenu(anchor, this);
      return 0;
    case pod_id::kStickers:
      (void)host->ShowStickerMenu(anchor, this);
      return 0;
    case pod_id::kSettings:
      return ShowPodMenu(pod, pod_id::kSettingsMenu);
    case pod_id::kPresets:
      (void)host->ShowPresetToolMenu(anchor, this);
      return 0;
    case pod_id::kTool:
      return ShowPodMenu(pod, pod_id::kToolMenu);
    case pod_id::kLayer: {
      CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
      if (menus == nullptr) return 0;
      // This value goes into the menu if the engine writes nothing.
      uint32_t value = 0xFFFFFFFFu;
      (void)ForwardToEngineNoFlag(pod_msg::kLayerMenuValue, reinterpret_cast<uintptr_t>(this),
                                  reinterpret_cast<uintptr_t>(&value));
      CKV3MenuInfo info;
      info.menuId = pod_id::kLayerMenu;
      // The menu is not shown without its value. Unlike in ShowPodMenu, no anchor or placement is
      // set for it.
      if (info.customData.Add(CKV3MenuCustomData(pod_cmd::kLayerMenuEntry, value)) != kStatusOk)
        return 0;
      return menus->ShowMenu(&info, this);
    }
    case pod_id::kTrace:
      return ShowPodMenu(pod, pod_id::kTraceMenu);
    case pod_id::kRefs:
      return ShowPodMenu(pod, pod_id::kRefsMenu);
    case pod_id::kSamples:
      return ShowPodMenu(pod, pod_id::kSamplesMenu);
    case pod_id::kColour: {
      CImage* tracing = nullptr;
      (void)ForwardToEngineNoFlag(pod_msg::kTracingImage, reinterpret_cast<uintptr_t>(this),
                                  reinterpret_cast<uintptr_t>(&tracing));
      uint32_t autoTrace = 0;
      (void)ForwardToEngineNoFlag(pod_msg::kAutoTrace, reinterpret_cast<uintptr_t>(this),
                                  reinterpret_cast<uintptr_t>(&autoTrace));
      // The pod's menu needs both an image and auto trace; in any other case the current colour is
      // sent with the floating colour command.
      if (tracing != nullptr && autoTrace != 0) return ShowPodMenu(pod, pod_id::kColourMenu);
      CColourValue colour;
      (void)ForwardToEngineNoFlag(pod_msg::kColourRecord, reinterpret_cast<uintptr_t>(this),
                                  reinterpret_cast<uintptr_t>(&colour));
      // The colour goes out opaque, whatever alpha the engine wrote.
      colour.alpha = 1.0f;
      return GetUiHost()->HandleCommand(pod_cmd::kTriggerFloatingColour, &colour, this);
    }
    case pod_id::kMenu:
      return ShowPodMenu(pod, pod_id::kMenuTitles);
    default:
      return 0;
  }
}
