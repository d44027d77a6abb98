#pragma once
#include <cstdint>

#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/PointRect.h"

struct BlendContext;
class CanvasTool;

// Messages of the proxy canvas.
inline constexpr uint32_t kMsgSetUpProject = 0xFF000002;    // b: CProjectInfo*
inline constexpr uint32_t kMsgToolDeselected = 0xFF000035;  // the current tool goes
inline constexpr uint32_t kMsgPreviewPainted = 0xFF0010CA;  // to the UI; b: 1 when timed out
// The properties a preview reads of its tool.
inline constexpr uint32_t kKnifeShapeProperty = 3000000096u;
inline constexpr uint32_t kPreviewSizeProperty = 3000000100u;

// A small canvas that paints previews outside the document: the paper panes' swatches and the
// current tool's sample stroke. It shares the engine's renderer, tools and colour, keeps no undo,
// and draws itself through its view widget's own image as a mask.
class CProxyCanvas : public CCanvas {
 public:
  CProxyCanvas();
  ~CProxyCanvas() override;

  // Answers only the set-up, the two tool notices and the re-render; nothing is passed on.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  // Sets the proxy up at the view's size and draws into it; kStatusBadParameter without a view.
  gCStatus AttachView(CWidget* view) override;
  // The paper settings, with the renderer's lighting kept as it was.
  gCStatus LayerManagerCall(PaperSettings* record, int32_t set) override;
  gCStatus UndoSaveTilesInRect(CLayer*, const IRect&) override { return kStatusOk; }
  gCStatus UndoRecordSticker27(CLayerBase*, uint32_t, const void*) override { return kStatusOk; }
  gCStatus UndoRecordStickerState(CLayerBase*, uint32_t, const void*) override { return kStatusOk; }
  gCStatus UndoRecordSticker29(CLayerBase*, uint32_t, const void*) override { return kStatusOk; }

  // Layer 0 emptied and given the ground the current tool's preview paints on; always 0.
  virtual gCStatus SetUpProject();
  // The current tool's sample stroke from the upper right toward the lower left, within a
  // second; the tool, the engine's colour and the lighting are put back on every path.
  virtual gCStatus PaintPreview(uint32_t update);
  // The swatch stroke of a crayon of its own in `colour`, from `start`.
  virtual gCStatus PaintPreviewAlt(const FPoint* start, const uint32_t* colour);
  // The swatch stroke, then the picture copied into `out`.
  virtual gCStatus CopyImage(const FPoint* start, CImage* out, const uint32_t* colour);
  // Renders the dirty rows and repaints the rectangle, widened by one to the right and below
  // (in place); always 0.
  virtual gCStatus Invalidate(IRect* rect);

  static gCStatus DrawCallback(void* context, CWidget* widget, const IRect& clip, CImage* target,
                               uint32_t opacity, BlendContext& blend);

  uint32_t GetPreviewColour() const { return previewColour_; }
  void SetPreviewColour(uint32_t colour) { previewColour_ = colour; }

 private:
  // Every row rendered anew (whole 1) or only the dirty ones; kStatusOk without a renderer.
  gCStatus RenderRows(uint32_t whole);

  uint32_t previewColour_ = 0xFF6070A0u;
};
