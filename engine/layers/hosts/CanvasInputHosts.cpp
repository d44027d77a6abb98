#include "engine/layers/hosts/CanvasInputHosts.h"

namespace {

// No text or sticker layers can exist without their code, and no selection tool: nothing
// takes a press, nothing lies under a point.
class NoContent final : public CanvasContentHost {
 public:
  bool IsSelectionOutlineAnimated() override { return false; }
  gCStatus RunSelectionDrag(CCanvas*, CanvasTool*, CWidget*, CWidget*&, IPoint) override {
    return kStatusOk;
  }
  gCStatus SelectionHover(CCanvas*, CanvasTool*, IPoint) override { return kStatusOk; }
  void BeginSelectionEdit(CanvasTool*) override {}
  void FinishSelectionEdit(CanvasTool*) override {}
  gCStatus StickerPress(CCanvas*, CLayerBase*, CWidget*, CWidget*&, FPoint) override {
    return kStatusOk;
  }
  int32_t StickerAt(CLayerBase*, FPoint) override { return -1; }
  void SelectSticker(CLayerBase*, int32_t) override {}
  bool TextAreaContains(CLayerBase*, FPoint) override { return false; }
  gCStatus TextClick(CLayerBase*, CWidget*, CWidget*&, FPoint) override { return kStatusOk; }
  gCStatus PlaceText(CLayerBase*, FPoint) override { return kStatusOk; }
  void StartTextEditing(CLayerBase*) override {}
};

// No cursor manager, menu or command table: drags keep the cursor they have, the context menu
// stays shut and commands are not run.
class NoInterface final : public CanvasInterfaceHost {
 public:
  void UpdateCursorForDrag(CWidget*) override {}
  bool HasOutlinePoints() override { return false; }
  void CloseOutline() override {}
  void ShowCanvasMenu(CWidget*, IPoint) override {}
  gCStatus RunCommand(uint32_t, void*) override { return kStatusOk; }
};

// Without the layer commands the view tools only ever work on the view.
class ViewOnly final : public CanvasLayerTransformHost {
 public:
  int32_t GetMoveTarget() override { return kMoveTargetView; }
  gCStatus BeginLayerTransformAt(CCanvas*, FPoint, uint32_t) override { return kStatusHandled; }
  bool IsTransformActive() override { return false; }
  FPoint GetTransformPivot() override { return FPoint{}; }
  LiveTransformStart GetLiveTransform(int32_t) override { return LiveTransformStart{}; }
  gCStatus LiveMove(CCanvas*, int32_t, FPoint, FPoint) override { return kStatusOk; }
  gCStatus LiveScale(CCanvas*, int32_t, float, float, FPoint) override { return kStatusOk; }
  gCStatus LiveRotate(CCanvas*, int32_t, float) override { return kStatusOk; }
};

NoContent gNoContent;
NoInterface gNoInterface;
ViewOnly gViewOnly;
CanvasContentHost* gContent = &gNoContent;
CanvasInterfaceHost* gInterface = &gNoInterface;
CanvasLayerTransformHost* gTransform = &gViewOnly;

}  // namespace

CanvasContentHost* DefaultCanvasContentHost() { return &gNoContent; }
void SetCanvasContentHost(CanvasContentHost* host) {
  gContent = host != nullptr ? host : &gNoContent;
}
CanvasContentHost* GetCanvasContentHost() { return gContent; }

CanvasInterfaceHost* DefaultCanvasInterfaceHost() { return &gNoInterface; }
void SetCanvasInterfaceHost(CanvasInterfaceHost* host) {
  gInterface = host != nullptr ? host : &gNoInterface;
}
CanvasInterfaceHost* GetCanvasInterfaceHost() { return gInterface; }

CanvasLayerTransformHost* DefaultCanvasLayerTransformHost() { return &gViewOnly; }
void SetCanvasLayerTransformHost(CanvasLayerTransformHost* host) {
  gTransform = host != nullptr ? host : &gViewOnly;
}
CanvasLayerTransformHost* GetCanvasLayerTransformHost() { return gTransform; }
