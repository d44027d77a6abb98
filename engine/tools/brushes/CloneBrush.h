#pragma once
#include <cstdint>
#include <memory>

#include "engine/cells/CloneSource.h"
#include "engine/layers/hosts/CanvasCloneSource.h"
#include "engine/tools/brushes/AirBrush.h"

class CKV3Renderer;

inline constexpr uint32_t kPropCloneAligned = 150162u;
inline constexpr uint32_t kPropCloneCells = 3000000068u;
inline constexpr uint32_t kPropCloneIncludePaper = 150163u;
inline constexpr uint32_t kPropCloneAllLayers = 150164u;
// A source going away; the object named is the sender.
inline constexpr uint32_t kMsgCloneSourceGone = 0xFF0010B5u;
inline constexpr int64_t kCloneUnset = -1000000;

// The clone brush: sprays the airbrush's mist as coverage, and the stroke's finish fills that
// coverage with paint read from a source canvas at the clone offset. A stroke with Alt held (or
// the first one) picks the source where it ends; pen down anchors the offset, once while
// aligned, at every stroke otherwise.
class CCloneBrush final : public CAirBrushNew, public CCloneSource, public CanvasCloneSource {
 public:
  CCloneBrush();
  ~CCloneBrush() override;
  static CToolBase* Make();

  uint32_t GetToolId() const override { return toolId_; }
  gCStatus ResetToDefaults() override;
  gCStatus InstallModifiers() override;
  void ApplyModifiers() override;
  int64_t HandleToolMessage(uint32_t id, uint64_t sender, uint64_t data, int32_t isSet) override;
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  gCStatus PenDown(CCanvas* canvas, StrokeTarget* target, PenState* pen) override;
  gCStatus StepSegmentStart(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegment(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegmentEnd(StrokeTarget* target, IRect* dirty) override;
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;
  void PrepareSprayTables() override;

  // Playback of a recorded source change: the engine's current canvas becomes the source.
  // Without a canvas, or with a source point that is not a finite number, the clone state is
  // cleared. Always 0.
  gCStatus SetSourceFromScript(float sourceX, float sourceY, int32_t targetX, int32_t targetY);

  // ---- What the stroke's finish and the renderer read ----
  int32_t GetSourceKind() const override { return sourceCanvas_ ? 1 : -1; }
  IPoint GetCloneOffset() const override;
  gCStatus ReadSourceRow(int32_t x, int32_t y, int32_t count, PaintCell* cells) override;
  CCanvas* GetCloneCanvas() override { return sourceCanvas_; }
  CImage* GetCloneImage() override { return nullptr; }
  uint32_t GetCurrentLayerOnly() override { return cloneCells_; }
  uint32_t GetKeepOwnLayer() override { return sampleAllLayers_; }
  uint32_t GetIncludePaper() override { return includePaper_; }
  IPoint GetDestinationPoint() override;
  IPoint GetSourcePoint() override;

  bool HasSourcePoint() const { return sourceX_ != kCloneUnset || sourceY_ != kCloneUnset; }
  bool HasTargetPoint() const { return targetX_ != kCloneUnset || targetY_ != kCloneUnset; }
  int64_t SourceX() const { return sourceX_; }
  int64_t SourceY() const { return sourceY_; }
  int64_t TargetX() const { return targetX_; }
  int64_t TargetY() const { return targetY_; }
  // No source and no target: a new painting starts without them.
  void ClearSource();

 private:
  // The kind of the canvas the stroke paints on; the painting's when unknown.
  uint32_t StrokeCanvasKind() const;
  CCanvas* StrokeCanvas() const;
  static bool AltHeld();

  uint32_t aligned_ = 1;
  uint32_t cloneCells_ = 0;
  uint32_t sampleAllLayers_ = 1;
  uint32_t includePaper_ = 0;
  // Held in 64 bits: script points are rounded from floats, and their difference must not wrap.
  int64_t sourceX_ = kCloneUnset, sourceY_ = kCloneUnset;
  int64_t targetX_ = kCloneUnset, targetY_ = kCloneUnset;
  CCanvas* sourceCanvas_ = nullptr;
  std::unique_ptr<CKV3Renderer> reader_;
};
