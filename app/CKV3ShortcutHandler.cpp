#include "app/CKV3ShortcutHandler.h"

#include "app/CKV3ShortcutManager.h"
#include "content/stickers/selection/SelectionTool.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/ShortcutKeyTaker.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr uint32_t kMsgOverlayActive = 0xFF001139u;    // get: b u32
constexpr uint32_t kMsgOverlayShortcut = 0xFF001141u;  // b: the command id
constexpr uint32_t kSelectionToolId = 4922u;

uint64_t ShortcutHandlerPtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

bool IsArrow(int32_t key) { return key >= kKeyCodeLeft && key <= kKeyCodeDown; }

}  // namespace

uint32_t CKV3ShortcutHandler::OnKey(int32_t key, uint32_t shift, uint32_t ctrl, uint32_t alt) {
  if (manager_ == nullptr) return 0;
  UiHost* host = GetUiHost();
  // The assign-shortcut dialog keeps the key it is learning.
  if (GetOfferWhileCaptured() != 0 && host != nullptr) {
    CKV3UIBaseObject* dialog = host->GetPanel(kAssignShortcutPane, nullptr, 0, nullptr);
    CWidget* root = dialog != nullptr ? dialog->GetRootWidget() : nullptr;
    auto* taker = dynamic_cast<ShortcutKeyTaker*>(dialog);
    if (root != nullptr && root->IsVisible() && taker != nullptr &&
        taker->TakeShortcutKey(key, shift, ctrl, alt) == 2)
      return 2;
  }
  // A stroke or a drag of the view under way keeps every key from running a command.
  CCanvas* canvas = nullptr;
  (void)ForwardToEngineNoFlag(kMsgGetCanvas, ShortcutHandlerPtr(this), ShortcutHandlerPtr(&canvas));
  if (canvas != nullptr && (canvas->GetStrokeActive() != 0 || canvas->GetViewDragging() != 0))
    return 0;
  int32_t editing = 0;
  (void)ForwardToEngineNoFlag(kMsgTextEditing, ShortcutHandlerPtr(this),
                              ShortcutHandlerPtr(&editing));
  if (editing != 0) return 0;  // the key types into the text
  // The overlay lives in the engine, which answers whether it holds the keys.
  uint32_t overlay = 0;
  (void)ForwardToEngineNoFlag(kMsgOverlayActive, ShortcutHandlerPtr(this),
                              ShortcutHandlerPtr(&overlay));
  if (overlay != 0) {
    CShortcutKeyData probe;
    probe.key = key;
    probe.shift = shift;
    probe.ctrl = ctrl;
    probe.alt = alt;
    const uint32_t command = manager_->FindCommandForKey(probe);
    // The overlay runs the view commands among them; the key still reaches the window.
    if (command != kNoShortcutCommand)
      (void)ForwardToEngine(kMsgOverlayShortcut, ShortcutHandlerPtr(this), command);
    return 0;
  }
  if (IsArrow(key)) {
    uint32_t tool = 0;
    uint32_t selection = 0;
    (void)ForwardToEngineNoFlag(engine_msg::kCurrentToolId, ShortcutHandlerPtr(this),
                                ShortcutHandlerPtr(&tool));
    if (tool == kSelectionToolId) {
      (void)ForwardToEngineNoFlag(kMsgSelectionOn, ShortcutHandlerPtr(this),
                                  ShortcutHandlerPtr(&selection));
      if (selection != 0) {
        const float step = shift != 0 ? 10.0f : 1.0f;
        float offset[2] = {0.0f, 0.0f};
        if (key == kKeyCodeLeft) offset[0] = -step;
        if (key == kKeyCodeRight) offset[0] = step;
        if (key == kKeyCodeUp) offset[1] = -step;
        if (key == kKeyCodeDown) offset[1] = step;
        (void)ForwardToEngine(kMsgSelectionNudge, ShortcutHandlerPtr(this),
                              ShortcutHandlerPtr(offset));
        return 2;
      }
    }
  }
  CShortcutKeyData probe;
  probe.key = key;
  probe.shift = shift;
  probe.ctrl = ctrl;
  probe.alt = alt;
  probe.caseless = IsCaselessChar(key);
  return manager_->RunShortcut(probe);
}
