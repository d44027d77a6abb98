#include "app/cursor/CursorInstall.h"

#include <new>

#include "app/AppCursorHooks.h"
#include "app/CKV3UIManager.h"
#include "app/cursor/CKV2CursorManager.h"
#include "app/cursor/detail/CursorInputs.h"
#include "content/stickers/selection/SelectionToolHosts.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr uint32_t kUsePrecise = 0xB2DFA125u, kUseOutline = 0xB2DFA126u, kUseTool = 0xB2DFA127u;
constexpr uint32_t kToggleFade = 0xB2DFA128u, kToggleMagnify = 0xB2DFA129u;
constexpr uint32_t kScriptCursorStyle = 0xB2DFA1BBu, kScriptFade = 0xB2DFA1BCu;
constexpr uint32_t kScriptMagnify = 0xB2DFA1BDu;

CKV2CursorManager* gLive = nullptr;

uint64_t CursorInstallPtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

// The main window's pointer widget, none while the pointer is over another window.
CWidget* PointerWidget() {
  CBackdrop* root = cursor_inputs::MainBackdrop();
  if (root == nullptr || root->GetWidgetUnderPointerElsewhereIfActive() != nullptr) return nullptr;
  return root->GetWidgetUnderPointerIfActive();
}

// The selection's points are root pixels; the outline keeps the view's.
FPoint ViewOrigin() {
  CKV2CursorManager* m = gLive;
  CWidget* view =
      m != nullptr && m->GetCanvas() != nullptr ? m->GetCanvas()->GetViewWidget() : nullptr;
  IPoint o{0, 0};
  if (view != nullptr) view->LocalToRoot(o);
  return FPoint{static_cast<float>(o.x), static_cast<float>(o.y)};
}
FPoint RootToView(FPoint p) { return FPointSubtract(p, ViewOrigin()); }
FPoint ViewToRoot(FPoint p) { return FPointAdd(p, ViewOrigin()); }

class ManagerCursorHooks final : public AppCursorHooks {
 public:
  void UpdateCursor(CWidget* widget, CImage* target, uint32_t redraw) override {
    if (gLive != nullptr) gLive->UpdateCursor(widget, target, redraw);
  }
  void ApplySystemCursor() override {
    if (gLive != nullptr)
      gLive->ApplySystemCursor();
    else
      DefaultAppCursorHooks()->ApplySystemCursor();
  }
  void UpdateToolCursor(CToolBase*, const PenState& sample, uint32_t) override {
    // While the outline shows, it follows the tool's own samples.
    if (gLive != nullptr && gLive->GetCurrentCursor() == cursor_id::kOutline)
      (void)gLive->RefreshOutline(&sample, 1);
  }
  bool HasOutlinePoints() override {
    return gLive != nullptr && gLive->GetOutlinePoints().Count() > 0;
  }
  void CloseOutline() override {
    if (gLive == nullptr || gLive->GetOutlinePoints().Count() < 2) return;
    gLive->AddOutlinePoint(gLive->GetOutlinePoints()[0], 1);
  }
  bool IsEntryChecked(uint32_t entry) override {
    if (gLive == nullptr) return false;
    switch (entry) {
      case kUsePrecise:
      case kUseOutline:
      case kUseTool:
        return gLive->GetCursorStyle() == entry - kUsePrecise;
      case kToggleFade:
        return gLive->GetFade() != 0;
      case kToggleMagnify:
        return gLive->GetMagnify() != 0;
      default:
        return false;
    }
  }
  void SetCursorStyle(uint32_t style) override {
    if (gLive != nullptr) gLive->SetCursorStyle(style);
  }
  void SetFadeToolCursors(uint32_t on) override {
    if (gLive != nullptr) gLive->SetFade(on);
  }
  void SetMagnifyPreciseCursors(uint32_t on) override {
    if (gLive != nullptr) gLive->SetMagnify(on);
  }
  void SetPreciseCursorOpacity(int32_t opacity) override {
    if (gLive != nullptr) (void)gLive->SetPreciseCursorOpacity(opacity);
  }
  uint32_t CursorStyle() const override {
    return gLive != nullptr ? gLive->GetCursorStyle() : DefaultAppCursorHooks()->CursorStyle();
  }
  uint32_t MagnifyPreciseCursors() const override {
    return gLive != nullptr ? gLive->GetMagnify()
                            : DefaultAppCursorHooks()->MagnifyPreciseCursors();
  }
  uint32_t PreciseCursorOpacity() const override {
    return gLive != nullptr ? static_cast<uint32_t>(gLive->GetPreciseOpacity())
                            : DefaultAppCursorHooks()->PreciseCursorOpacity();
  }
};

// The canvas view's last overlays: the outline cursor, and the polyline while the record
// shows something else. The text frame and the selection's own outline stay with the host
// installed before.
class CursorOverlayHost final : public CanvasViewOverlayHost {
 public:
  // The host that draws the rest; never this one, installed again.
  void SetBefore(CanvasViewOverlayHost* before) {
    if (before != this) before_ = before;
  }
  void DrawTextLayerFrame(CLayerBase* layer, CCanvas* canvas, const IRect& rect,
                          CImage* viewImage) override {
    before_->DrawTextLayerFrame(layer, canvas, rect, viewImage);
  }
  void DrawSelectionOutline(CCanvas* canvas, CBackdrop* backdrop, const IRect& rect,
                            CImage* viewImage) override {
    before_->DrawSelectionOutline(canvas, backdrop, rect, viewImage);
  }
  void DrawSelectionPolyline(const IRect&, CImage*) override {
    // The polyline is the record's "lpxy" outline, drawn with the cursor below.
  }
  void DrawCursor(const IRect& rect, CImage* viewImage) override {
    if (gLive != nullptr) (void)gLive->DrawCursorOverlay(rect, viewImage);
  }

 private:
  CanvasViewOverlayHost* before_ = DefaultCanvasViewOverlayHost();
};

class CursorSelectionOutline final : public SelectionOutlineHost {
 public:
  int32_t OutlinePointCount() override {
    return gLive != nullptr ? gLive->GetOutlinePoints().Count() : 0;
  }
  FPoint GetOutlinePoint(int32_t index) override {
    const int32_t n = OutlinePointCount();
    if (n == 0) return FPoint{};
    const int32_t i = index < 0 ? 0 : (index >= n ? n - 1 : index);
    return ViewToRoot(gLive->GetOutlinePoints()[i]);
  }
  void AppendOutlinePoint(const FPoint& point, uint32_t update) override {
    if (gLive != nullptr) gLive->AddOutlinePoint(RootToView(point), update);
  }
  void SetLastOutlinePoint(const FPoint& point) override {
    if (gLive != nullptr) gLive->MoveOutlineEnd(RootToView(point));
  }
  void SetOutlineEllipse(const FPoint& a, const FPoint& b) override {
    if (gLive == nullptr) return;
    corners_[0] = RootToView(a);
    corners_[1] = RootToView(b);
    gLive->UpdateEllipseOutline(corners_[0], corners_[1]);
  }
  void FinishOutlineEllipse() override {
    if (gLive != nullptr) gLive->ClearEllipseOutline(corners_[0], corners_[1]);
  }
  void ClearOutline(uint32_t update) override {
    if (gLive != nullptr) gLive->ClearOutline(update);
  }
  void UpdateCursor() override {
    if (gLive != nullptr) gLive->UpdateCursor(PointerWidget(), nullptr, 1);
  }

 private:
  FPoint corners_[2] = {};
};

CKV3UIBaseObject* MakeCursorManager(CKV3UIManager& manager) {
  CCanvas* canvas = nullptr;
  (void)manager.ForwardToEngineNoFlag(kMsgGetCanvas, CursorInstallPtr(&manager),
                                      CursorInstallPtr(&canvas));  // null without a painting
  auto* cursors = new CKV2CursorManager(canvas);
  if (cursors == nullptr) return nullptr;
  if (cursors->Init(manager.GetSettingsRecords()) != kStatusOk) {
    delete cursors;
    return nullptr;
  }
  gLive = cursors;
  return cursors;
}

// "Use ... Cursors": the script command with the style as its parameter.
uint32_t StyleCase(CKV3UIManager& m, uint32_t id, gCCmdTarget*) {
  auto* style = reinterpret_cast<void*>(static_cast<uintptr_t>(id - kUsePrecise));
  return m.HandleScriptCommand(kScriptCursorStyle, style, &m);
}

// The toggles: the inverted flag's address to the script command; nothing without a manager.
uint32_t ToggleCase(CKV3UIManager& m, uint32_t id, gCCmdTarget*) {
  if (gLive == nullptr) return 0;
  const bool fade = id == kToggleFade;
  uint32_t flag = (fade ? gLive->GetFade() : gLive->GetMagnify()) == 0 ? 1u : 0u;
  return m.HandleScriptCommand(fade ? kScriptFade : kScriptMagnify, &flag, &m);
}

}  // namespace

CKV2CursorManager* LiveCursorManager() { return gLive; }

void SetLiveCursorManager(CKV2CursorManager* manager) { gLive = manager; }

void ForgetCursorManager(CKV2CursorManager* gone) {
  if (gLive == gone) gLive = nullptr;
}

void InstallCursorManager() {
  static ManagerCursorHooks hooks;
  static CursorSelectionOutline outline;
  static CursorOverlayHost overlay;
  overlay.SetBefore(GetCanvasViewOverlayHost());
  SetUiManagerMaker(UiManagerSlot::kCursor, MakeCursorManager);
  for (uint32_t id = kUsePrecise; id <= kUseTool; ++id)
    (void)SetUserCommandCase(id, {StyleCase, UserCommandEnd::kReturnsResult});
  (void)SetUserCommandCase(kToggleFade, {ToggleCase, UserCommandEnd::kReturnsResult});
  (void)SetUserCommandCase(kToggleMagnify, {ToggleCase, UserCommandEnd::kReturnsResult});
  SetAppCursorHooks(&hooks);
  SetSelectionOutlineHost(&outline);
  SetCanvasViewOverlayHost(&overlay);
}
