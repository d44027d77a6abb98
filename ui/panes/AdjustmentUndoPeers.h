#pragma once
#include <cstdint>

#include "engine/backbone/undo/UndoRecordPeers.h"
#include "framework/image/CImage.h"
#include "ui/panes/AdjustmentApply.h"
#include "ui/panes/AdjustmentRecord.h"

class CCanvas;

// Where a redone adjustment goes: the dialogs' apply path without a new undo step.
class AdjustmentReplayTarget {
 public:
  virtual ~AdjustmentReplayTarget() = default;
  virtual gCStatus ApplyRecord(const AdjustmentRecord& record) = 0;
  // The noise dialog's seed, for records that do not carry one.
  virtual uint32_t DialogSeed() = 0;
};

// The painting's canvas as a replay target: the layer rendered alone for the blur and the
// flatten option, then the apply path of AdjustmentApply.h.
class CanvasAdjustmentTarget final : public AdjustmentReplayTarget {
 public:
  using CanvasGetter = CCanvas* (*)();
  explicit CanvasAdjustmentTarget(CanvasGetter canvas) : canvas_(canvas) {}
  gCStatus ApplyRecord(const AdjustmentRecord& record) override;
  uint32_t DialogSeed() override { return seed; }
  uint32_t seed = 0;

 private:
  CanvasGetter canvas_;
  CImage render_;
  CImage scratch_;
  AdjustmentWorkArea area_;
};

// The layer rendered alone into `render` (made at the canvas's size) through the installed
// canvas renderer, and `scratch` made at least as large. kStatusNoMemory when an image cannot be
// had; the renderer's failure is passed on.
gCStatus PrepareAdjustmentImages(CCanvas* canvas, int32_t layerIndex, CImage* render,
                                 CImage* scratch);

// The adjustment part of the journal's peers: the three apply messages are replayed on redo
// through the target; stickers, stencils, the symmetry state and the transform blocks go on
// to the peers that stood before. Installs itself on construction and puts them back when it
// goes (only when it is still the one installed).
class AdjustmentUndoPeers final : public UndoRecordPeers {
 public:
  explicit AdjustmentUndoPeers(AdjustmentReplayTarget* target);
  ~AdjustmentUndoPeers() override;
  AdjustmentUndoPeers(const AdjustmentUndoPeers&) = delete;
  AdjustmentUndoPeers& operator=(const AdjustmentUndoPeers&) = delete;

  gCStatus GetStickerPlacement(CLayerBase* layer, int32_t index, uint8_t* placement) override;
  gCStatus SetStickerPlacement(CLayerBase* layer, int32_t index, const uint8_t* placement,
                               IRect* changed) override;
  gCStatus InsertSticker(CLayerBase* layer, int32_t index, const uint8_t* placement,
                         IRect* changed) override;
  gCStatus RemoveSticker(CLayerBase* layer, int32_t index, IRect* changed) override;
  gCStatus MoveSticker(CLayerBase* layer, int32_t from, int32_t to, IRect* changed) override;
  void RenderStickers(CLayerBase* layer, const IRect& area) override;
  int32_t GetStencilCount() override;
  uint32_t GetStencilId(int32_t index) override;
  gCStatus WriteStencil(uint32_t id, gCStream* stream, uint32_t flag) override;
  gCStatus ReadStencil(uint32_t id, gCStream* stream, int64_t size) override;
  gCStatus CreateStencil(gCStream* stream, int64_t size, uint32_t id) override;
  gCStatus CreateStencilFromValue(uint32_t value, uint32_t id) override;
  gCStatus RemoveStencil(uint32_t id) override;
  void StencilsChanged() override;
  gCStatus WriteSymmetryState(gCStream* stream) override;
  gCStatus ReadSymmetryState(gCStream* stream, int64_t size) override;
  gCStatus ApplyAdjustment(CLayerBase* layer, const uint8_t* block, IPoint size,
                           uint32_t mode) override;
  bool IsReplayableMessage(uint32_t id) override;
  gCStatus ReplayMessage(uint32_t id, const uint8_t* block, uint32_t length) override;

 private:
  AdjustmentReplayTarget* target_;
  UndoRecordPeers* before_;
};

// The painting's canvas as the engine gives it (0xFF001135); null without an engine.
CCanvas* EngineCanvas();

// At start-up, with the panes: the adjustment peers over whatever peers stand, replaying into
// the engine's canvas. The engine lays its own part over them when it starts. Once only.
void InstallAdjustmentUndoPeers();
