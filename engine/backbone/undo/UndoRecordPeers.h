#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CLayerBase;
class gCStream;

// Bytes of a placed sticker's record that the journal keeps: its placement part.
inline constexpr uint32_t kStickerPlacementOffset = 24;
inline constexpr uint32_t kStickerPlacementSize = 72;

// The owners of what the journal stores as opaque bytes: placed stickers, stencils, the symmetry
// settings, layer adjustments and the adjustment dialogs' messages. They live above the journal
// (content/, ui/), so they install one host at start-up. Until then the default has none of
// them: their records are written without data where the owner gives it, and applying them
// changes nothing. Main thread only.
class UndoRecordPeers {
 public:
  virtual ~UndoRecordPeers() = default;

  // Placed stickers of a sticker layer, by index; `placement` is kStickerPlacementSize bytes.
  // `changed` (canvas pixels) grows by what the change touches.
  virtual gCStatus GetStickerPlacement(CLayerBase* layer, int32_t index, uint8_t* placement) = 0;
  virtual gCStatus SetStickerPlacement(CLayerBase* layer, int32_t index, const uint8_t* placement,
                                       IRect* changed) = 0;
  virtual gCStatus InsertSticker(CLayerBase* layer, int32_t index, const uint8_t* placement,
                                 IRect* changed) = 0;
  virtual gCStatus RemoveSticker(CLayerBase* layer, int32_t index, IRect* changed) = 0;
  virtual gCStatus MoveSticker(CLayerBase* layer, int32_t from, int32_t to, IRect* changed) = 0;
  virtual void RenderStickers(CLayerBase* layer, const IRect& area) = 0;

  // Stencils by their ids. A stencil chunk's size and payload as the stencil's writer makes them.
  virtual int32_t GetStencilCount() = 0;
  virtual uint32_t GetStencilId(int32_t index) = 0;
  virtual gCStatus WriteStencil(uint32_t id, gCStream* stream, uint32_t flag) = 0;
  // Reads `size` bytes of the chunk's payload into the stencil of that id.
  virtual gCStatus ReadStencil(uint32_t id, gCStream* stream, int64_t size) = 0;
  virtual gCStatus CreateStencil(gCStream* stream, int64_t size, uint32_t id) = 0;
  virtual gCStatus CreateStencilFromValue(uint32_t value, uint32_t id) = 0;
  virtual gCStatus RemoveStencil(uint32_t id) = 0;
  virtual void StencilsChanged() = 0;

  // The symmetry manager's settings.
  virtual gCStatus WriteSymmetryState(gCStream* stream) = 0;
  virtual gCStatus ReadSymmetryState(gCStream* stream, int64_t size) = 0;

  // A layer adjustment's block applied to a layer of a canvas of `size`.
  virtual gCStatus ApplyAdjustment(CLayerBase* layer, const uint8_t* block, IPoint size,
                                   uint32_t mode) = 0;
  // Only the messages the adjustment dialogs registered are replayed on redo.
  virtual bool IsReplayableMessage(uint32_t id) = 0;
  virtual gCStatus ReplayMessage(uint32_t id, const uint8_t* block, uint32_t length) = 0;
};

// Main thread only. Null puts the default back.
void SetUndoRecordPeers(UndoRecordPeers* peers);
// Never null.
UndoRecordPeers* GetUndoRecordPeers();
