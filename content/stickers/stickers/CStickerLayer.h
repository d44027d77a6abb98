#pragma once
#include <cstdint>
#include <mutex>

#include "content/stickers/stickers/PlacedSticker.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/gCArray.h"

class CCanvas;
class CRegion;
class CStickerSheet;
struct CellTransform;
struct XFormParams;
class CStickerLayer;
class gCProgress;

// What message 0xFF0010F7 reads or applies of one placed sticker.
struct StickerProperties {
  int32_t layerIndex = -1;
  int32_t index = -1;
  FPoint position;
  float scale = 1.0f;
  float rotation = 0.0f;
  float hueShift = 0.0f;
  float lightnessShift = 0.0f;
  float saturationShift = 0.0f;
  float opacity = 1.0f;
  uint32_t shadowColour = 0;
  float shadowBlur = 0.0f;
  IPoint shadowOffset;
  int32_t newIndex = -1;  // where the sticker is to stand in the list
  IRect bounds;           // filled by a read
  CStickerSheet* sheet = nullptr;
  int32_t stickerIndex = 0;
};

inline constexpr uint32_t kMsgStickerProperties = 0xFF0010F7;
inline constexpr uint32_t kMsgDeleteSticker = 0xFF0010F8;
inline constexpr uint32_t kMsgSheetReplaced = 0xFF0010FE;

// One band of a sticker's render, kept in the layer between renders.
struct StickerRenderJob {
  CStickerLayer* layer = nullptr;
  PlacedSticker* record = nullptr;
  IRect clip;
  IRect* changed = nullptr;
  int32_t firstRow = 0;  // from clip's top
  int32_t endRow = 0;
};

// A layer whose content is a list of placed stickers, bottom first. Each sticker's built image
// is painted into the layer's cells (colour words only), so the canvas composites the layer like
// paint while the stickers stay editable; the painting file keeps them as records. The layer
// owns its records and their images; sheets belong to the sticker manager. Main thread, with
// render bands on the worker pool.
class CStickerLayer : public CLayer {
 public:
  CStickerLayer();
  ~CStickerLayer() override;

  uint32_t GetRecordTag() const override { return kStickerLayerRecordTag; }
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus Clear() override;
  // Another sticker layer's size, settings and placed stickers, through its stored records
  // (so that no image is ever owned twice); kStatusBadParameter for any other layer.
  gCStatus CopyFrom(CLayerBase* other) override;

  int32_t GetStickerCount() const { return stickers_.Count(); }
  PlacedSticker* GetPlacedSticker(int32_t index) const {
    return index >= 0 && index < stickers_.Count() ? stickers_[index] : nullptr;
  }

  // The topmost sticker whose drawn pixel under the rounded point is visible; -1 for none.
  int32_t HitTestSticker(FPoint point) const;
  // A new sticker of the state at 0..count, drawn and painted over the layer. kStatusOk without
  // effect for an index outside, no sheet or no such sticker on it.
  gCStatus InsertSticker(const PlacedStickerState& state, int32_t index, IRect* changed,
                         uint32_t recordUndo);
  // Takes the sticker off and clears its cells; the caller repaints what lay beneath.
  gCStatus RemoveSticker(int32_t index, IRect* bounds, uint32_t recordUndo);
  // A new state for the sticker; its old and new bounds go into the region.
  gCStatus SetStickerState(const PlacedStickerState& state, int32_t index, CRegion* changed);

  // Reads (apply 0) or applies the properties of the sticker at props.index; the layer index
  // is the caller's to have checked. Applying records the change (a move in the list as type
  // 30, else 29), rebuilds the image and repaints the old and new bounds.
  gCStatus AccessStickerProperties(StickerProperties& props, uint32_t apply);
  // Deletes one sticker as one undo step of type 28 and repaints beneath it.
  gCStatus DeleteSticker(int32_t index);
  // Records on the old sheet move to the new one, or go when it has too few stickers; the
  // cells are repainted to match.
  gCStatus ReplaceSheet(const CStickerSheet* old, CStickerSheet* replacement);

  // The record at `from` stands at `to` afterwards, the others closing up; the cells are the
  // caller's to repaint.
  gCStatus MoveStickerInList(int32_t from, int32_t to);

  // Rendering into the cells.
  gCStatus RenderRegion(const CRegion& region, gCProgress* progress);
  gCStatus RenderAllStickers(gCProgress* progress);
  gCStatus RenderSticker(int32_t index, const IRect& clip, IRect* changed);
  gCStatus RenderStickerRows(PlacedSticker* record, const IRect& clip, IRect* changed,
                             int32_t firstRow, int32_t endRow);
  static uint32_t RenderStickerRowsJob(void* job, uint64_t);
  gCStatus EraseStickerCells(int32_t index, uint32_t remove);

  // A layer of exactly one drawn sticker shows that sticker's image, fitted and centred, in its
  // display image; any other layer renders its cells as a paint layer does.
  gCStatus RenderThumbnail(const IRect& rect, FPoint size, CImage16* mask, CLayer* other) override;

  // A painting's quarter and half turns and resizes: the records turn about the layer's centre,
  // scale from it or move by the offset (those moved off the layer go) with the cells, which
  // are then painted again from them.
  gCStatus TakeReshape(const LayerReshape& reshape, CPaintCellMap* built) override;

  // The stored records (0xFF003C81 and the placed stickers inside).
  gCStatus WriteExtraRecords(gCStream* stream, CImage16* mask) override;
  gCStatus ReadProperties(gCStream* stream, uint32_t tag, int64_t& size,
                          const LayerReadScope& scope) override;
  gCStatus ReadStickerRecord(gCStream* stream, int64_t size, float loadScale);

  // ---- Editing ----
  // The move (4910), rotate (4911) or zoom (4912) view tool dragged from the pen's press over
  // the topmost sticker under it until the pen lifts; no undo element, no script line.
  gCStatus DragSticker(uint32_t toolId);
  // Where the system's pointer is, in the canvas's pixels.
  static FPoint PointerOnCanvas(CCanvas* canvas);
  // A screen point on the canvas, in canvas units.
  static FPoint ScreenOnCanvas(CCanvas* canvas, int x, int y);
  // The transform overlay on the topmost sticker under a canvas point; kStatusHandled when
  // locked or none is there.
  gCStatus BeginTransformAt(FPoint point) override;
  // The overlay on one sticker: kStatusBadParameter for an index outside the list, kStatusOk
  // without effect without a viewed canvas or without the sticker on its sheet.
  gCStatus BeginStickerXForm(int32_t index);
  // The overlay's callback: each gesture records one type-29 element at most, a cancel takes
  // it back, a commit tells the engine and the script.
  static gCStatus OnStickerTransform(void* target, int32_t index, XFormParams* params,
                                     int32_t phase);
  // A played-back "StickerXForm": recorded, applied and repainted like an overlay gesture.
  gCStatus ApplyScriptTransform(int32_t index, const XFormParams& params);
  // The whole layer moved, turned, scaled, mirrored or distorted: every record follows and
  // the cells are painted again from them.
  gCStatus Transform(const CellTransform& transform, IPoint size, uint32_t whole) override;
  // The eraser at a canvas point: whole stickers under the pen go, topmost first, as many as
  // the strength allows; `changed` gets what was painted again.
  gCStatus EraseStickersAt(FPoint point, float radius, float strength, IRect* changed);

  // Bands painted by the last render (tests check the split).
  int32_t LastBandCount() const { return lastBands_; }

 private:
  friend struct StickerBandAccess;
  // 0xFF0010CF to the interface; its answer is the refused call's.
  gCStatus LockedNotice();
  // The records' part of a resize from `oldSize` to the layer's size now.
  gCStatus ResizeRecords(const CellResizeRequest& request, IPoint oldSize);
  void DeleteAll();
  // One record takes a new state: its cells cleared, its image rebuilt, old and new areas
  // painted again.
  gCStatus RestateSticker(int32_t index, const PlacedStickerState& state);
  gCStatus RepaintChangedSticker(const IRect& old, const IRect& now);
  gCStatus ApplyStickerParams(int32_t index, const XFormParams& params);
  // 0xFF000011 (canvas, layer index) to the engine.
  gCStatus SendLayerChanged();
  // The canvas whose dirty rows a render widens; null without one.
  void WidenDirty(int32_t row, int32_t left, int32_t right);
  void WidenDirtyBounds(const IRect& rect);

  gCArray<PlacedSticker*> stickers_;
  gCArray<StickerRenderJob> renderJobs_;
  std::mutex cellLock_;
  int32_t lastBands_ = 0;
};

// A sticker pixel laid over a cell colour, through the paint's gamma tables.
uint32_t BlendStickerPixel(uint32_t pixel, uint32_t cell);
