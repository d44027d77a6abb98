// The text layer under the transform overlay: the overlay's box is the frame about its centre,
// and each change of the overlay moves, turns or scales the text (never its cells, which are
// rendered again). One transform runs at a time, so its state is kept once for the program.
#include <cmath>

#include "content/stickers/textlayer/CTextLayer.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/manager/CLayerManager.h"

namespace {

// The kind word the overlay is started with for a text frame; its meaning is the overlay's.
constexpr uint32_t kTextXFormKind = 0x87;

struct TextTransformState {
  CRichText copy;
  bool changed = false;
  float startScale = 1.0f;
  bool wasEditing = false;
};

TextTransformState& TransformState() {
  static TextTransformState state;
  return state;
}

}  // namespace

gCStatus CTextLayer::BeginTransformAt(FPoint point) {
  if (IsPositionLocked()) {
    (void)LockedNotice();
    return kStatusHandled;
  }
  CCanvas* canvas = TextLayerCanvas();
  if (!canvas || !canvas->GetViewWidget()) return kStatusHandled;
  const FPoint v = canvas->CanvasToView(point);
  if (!HitTestFrame({RoundHalfAway(v.x), RoundHalfAway(v.y)})) return kStatusHandled;
  return BeginTransform();
}

gCStatus CTextLayer::BeginTransform() {
  if (IsPositionLocked()) return LockedNotice();
  CCanvas* canvas = TextLayerCanvas();
  if (!canvas || !canvas->GetViewWidget()) return kStatusOk;
  const IPoint size = FrameSize();
  XFormParams options;
  options.flags = kTextXFormKind;
  options.rect = {-float(size.x) * 0.5f, -float(size.y) * 0.5f, float(size.x) * 0.5f,
                  float(size.y) * 0.5f};
  options.scaleX = options.scaleY = 1.0f;
  options.rotation = -editor.rotation;
  // The box lies about the origin and the overlay moves it by the offset, as for a sticker: the
  // frame's centre. A centre in the pivot's field drew the frame at the canvas's corner.
  options.offset = FrameCentre();
  options.position = {0.0f, 0.0f};
  const int32_t index = canvas->GetLayerManager().IndexOf(this);
  return GetLayerTransformOverlay()->HandleInput(options, &CTextLayer::TransformCallback, this,
                                                 index);
}

gCStatus CTextLayer::TransformCallback(void* target, int32_t, XFormParams* params, int32_t phase) {
  auto* layer = static_cast<CTextLayer*>(target);
  if (!layer || !params) return kStatusOk;
  TextTransformState& state = TransformState();
  CTextLayerRichTextWidget& editor = layer->editor;
  if (phase == kXFormBegin) {
    state.changed = false;
    state.startScale = params->scaleX;
    state.wasEditing = editor.editing != 0;
    (void)layer->SetEditing(0);
  }
  const FPoint location = FPointSubtract(params->offset, layer->LayerCentre());
  const bool scaleMoved = params->scaleX != state.startScale;
  const bool differs =
      !(location == editor.location) || params->rotation != -editor.rotation || scaleMoved;
  gCStatus status = kStatusOk;
  if (differs) {
    if (!state.changed) {
      state.changed = true;
      (void)layer->ForwardToEngine(kMsgTextEditingBegan, reinterpret_cast<uint64_t>(layer),
                                   reinterpret_cast<uint64_t>(layer));
      (void)state.copy.Assign(editor.GetRichText());
    }
    const FRect before = layer->FrameArea();
    editor.location = location;
    editor.rotation = -params->rotation;
    if (scaleMoved) {
      CRichText scaled;
      (void)scaled.Assign(state.copy);
      (void)scaled.ScaleFontSizes(params->scaleX);
      (void)editor.SetDocument(scaled, 0);
      state.startScale = params->scaleX;
    }
    status = layer->RenderAreas(before, layer->FrameArea(), 1, 1);
  }
  if (phase == kXFormEnd) {
    state.copy.Clear();
    layer->lastBaseline = editor.GetFirstBaseline();
    if (state.wasEditing) (void)layer->SetEditing(1);
  } else if (phase == kXFormConfirm) {
    (void)layer->RecordTextLayerCommand();
  }
  return status;
}
