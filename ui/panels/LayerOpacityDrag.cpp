// The opacity drag on a layer row's dial: a held press that starts past 4 pixels of vertical
// movement and then changes the opacity by a hundredth a pixel, up raising it.
#include <algorithm>

#include "engine/layers/commands/LayerMessages.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/HeldPress.h"
#include "ui/controls/CKV2Button.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panels/LayerPropRecorder.h"
#include "ui/panels/PanelIds.h"

namespace {

namespace lod = layer_pane_ids;

constexpr uint32_t kMsgLayerLockedNotice = 0xFF0010CFu;
// The distance must be exceeded: 4 pixels up or down still count as a plain press, 5 start the
// drag.
constexpr int32_t kDragStart = 4;

LayerPropRecorder gLayerPropRecorder = nullptr;

uint64_t DragPtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

// Lives on the stack of OnControlPressed for as long as the press is held, and reaches each step
// through the context pointer. lastY means nothing until started is set.
struct OpacityDrag {
  CKV3LayerPane* pane;
  int32_t index;
  float opacity;
  IPoint start;
  int32_t lastY;
  bool started;
};

bool StepOpacityDrag(void* context) {
  auto* d = static_cast<OpacityDrag*>(context);
  CAppBase* app = GetApp();
  if (app == nullptr) return false;
  IPoint now{};
  app->GetPointerPosition(now);
  if (!d->started) {
    if (std::abs(now.y - d->start.y) <= kDragStart) return true;
    // The movement that starts the drag changes nothing.
    d->started = true;
    d->lastY = now.y;
    return true;
  }
  const int32_t dy = now.y - d->lastY;
  d->lastY = now.y;
  if (dy == 0) return true;
  // Screen y grows downwards, so moving from 200 to 190 gives a dy of -10 and takes 0.5 to 0.6.
  // Clamping at every step drops movement past either end, so turning back takes effect at once.
  d->opacity = std::clamp(d->opacity - 0.01f * static_cast<float>(dy), 0.0f, 1.0f);
  d->pane->UpdateOpacityDial(d->index, d->opacity, 1, nullptr);
  return true;
}

}  // namespace

void SetLayerPropRecorder(LayerPropRecorder recorder) { gLayerPropRecorder = recorder; }
LayerPropRecorder GetLayerPropRecorder() { return gLayerPropRecorder; }

int64_t CKV3LayerPane::OnControlPressed(CKV2Control* control, uint64_t) {
  CWidget* widget = control != nullptr ? control->GetWidget() : nullptr;
  CWidget* box = widget != nullptr ? widget->GetParent() : nullptr;
  if (widget != nullptr && widget->GetId() == lod::kGroupRow) return DragGroupRow(control);
  if (widget == nullptr || widget->GetId() != lod::kBoxButton || box == nullptr ||
      box->GetId() != lod::kOpacityBox)
    return 0;
  // The control's id is the index of the layer whose dial was pressed.
  const auto index = static_cast<int32_t>(control->GetControlId());
  const auto locked = [&](uint32_t message) {
    LayerProp prop;
    prop.index = index;
    (void)ForwardToEngineNoFlag(message, DragPtr(this), DragPtr(&prop));
    // An answer in either field counts as locked.
    return prop.number != 0.0f || prop.value != 0;
  };
  if (locked(kMsgLockAll) || locked(kMsgPaintLock)) {
    (void)ForwardToUI(kMsgLayerLockedNotice, DragPtr(this), 0);
    return 2;
  }
  OpacityDrag drag{this, index, AskLayerNumber(kMsgLayerOpacity, index, 1.0f), {}, 0, false};
  CAppBase* app = GetApp();
  if (app == nullptr) return 0;
  app->GetPointerPosition(drag.start);
  HeldPress press;
  press.widget = widget;
  press.owner = &control->Life();
  press.step = &StepOpacityDrag;
  press.context = &drag;
  (void)control->SetPressed(1, 1, 1);
  const HeldPressEnd end = RunHeldPress(press);
  // After these two ends the control may be gone, so it must not be touched again. The drag is
  // then neither sent nor recorded.
  if (end == HeldPressEnd::kGone || end == HeldPressEnd::kQuit) return 2;
  (void)control->SetPressed(0, 1, 1);
  // The steps only moved the dial. The engine gets the opacity once, at the release, and only if
  // the drag started.
  if (drag.started) {
    LayerProp prop;
    prop.index = index;
    prop.number = drag.opacity;
    (void)ForwardToEngine(kMsgLayerOpacity, DragPtr(this), DragPtr(&prop));
  }
  // Every press is recorded, moved or not, so that playback ends at the same opacity.
  if (LayerPropRecorder record = GetLayerPropRecorder())
    record(lod::kCmdSetOpacity, index, drag.opacity);
  // A press that never became a drag answers 0, the same as a press on some other control.
  return drag.started ? 2 : 0;
}
