#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/cells/CloneSource.h"
#include "engine/layers/hosts/CanvasCloneSource.h"
#include "engine/tools/brushes/AirBrush.h"
#include "framework/shell/CTimeStep.h"

class CKV2Reference;
class CKV3Renderer;
class CWidget;

inline constexpr uint32_t kPropCloneAligned = 150162u;
inline constexpr uint32_t kPropCloneCells = 3000000068u;
inline constexpr uint32_t kPropCloneIncludePaper = 150163u;
inline constexpr uint32_t kPropCloneAllLayers = 150164u;
// A source going away; the object named is the sender.
inline constexpr uint32_t kMsgCloneSourceGone = 0xFF0010B5u;
inline constexpr int64_t kCloneUnset = -1000000;
// The marker's container in the main window, and the marker (an image widget resource).
inline constexpr uint32_t kCloneMarkerParentId = 100912u;
inline constexpr uint32_t kCloneMarkerId = 150600u;

// The clone brush: sprays the airbrush's mist as coverage, and the stroke's finish fills that
// coverage with paint read from a source (a canvas, or a reference pane's image or canvas) at
// the clone offset. A stroke with Alt held (or the first one) picks the source where it ends, a
// reference pane or a script may pick it too; pen down anchors the offset, once while aligned,
// at every stroke otherwise. A marker on the canvas view shows where the source is read.
class CCloneBrush final : public CAirBrushNew, public CCloneSource, public CanvasCloneSource {
 public:
  CCloneBrush();
  ~CCloneBrush() override;
  static CToolBase* Make();

  uint32_t GetToolId() const override { return toolId_; }
  gCStatus ResetToDefaults() override;
  // Hides the marker.
  gCStatus Deactivate() override;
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
  // Places the marker over where the source is read and fades it; 0 without a main window or
  // its marker container, kStatusCreateFailed when the marker cannot be made.
  gCStatus OnTick() override;

  // A source picked on a reference pane, at a point in its image's pixels; the change is
  // recorded into a script being recorded (that status). kStatusBadParameter without a pane.
  gCStatus SetSource(CKV2Reference* pane, const IPoint& point);
  // Playback of a recorded source change: the pane, or without one the engine's current canvas,
  // becomes the source. With neither, or with a source point that is not a finite number, the
  // clone state is cleared. Always 0.
  gCStatus SetSourceFromScript(CKV2Reference* pane, float sourceX, float sourceY, int32_t targetX,
                               int32_t targetY);
  // Writes the source and both points into a script being recorded (never from a symmetry
  // clone); the sink's status.
  gCStatus RecordSourceChange();
  // Shows the marker at full strength and fades it out over 3.5 seconds.
  void RefreshMarker();

  // ---- What the stroke's finish and the renderer read ----
  int32_t GetSourceKind() const override;
  IPoint GetCloneOffset() const override;
  gCStatus ReadSourceRow(int32_t x, int32_t y, int32_t count, PaintCell* cells) override;
  CCanvas* GetCloneCanvas() override;
  CImage* GetCloneImage() override;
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
  // Exactly one is set while there is a source.
  CCanvas* SourceCanvas() const { return sourceCanvas_; }
  CKV2Reference* SourcePane() const { return sourcePane_; }
  uint32_t SourceIsReference() const { return sourcePane_ != nullptr ? 1u : 0u; }
  CWidget* Marker() const { return marker_; }

  // No source and no target: a new painting starts without them.
  void ClearSource();

 private:
  bool HasSource() const { return sourceCanvas_ != nullptr || sourcePane_ != nullptr; }
  // The marker's container, and the marker when it is still in it; null when either is gone.
  CWidget* MarkerParent();
  // Where the marker's centre goes, in the container's frame; false when it cannot be placed.
  bool MarkerCentre(CCanvas* canvas, CWidget* parent, IPoint* centre);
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
  CKV2Reference* sourcePane_ = nullptr;
  // Owned by the widget tree.
  CWidget* marker_ = nullptr;
  // Runs from 0 toward 1 until the first refresh, so a new marker stays hidden.
  std::optional<CTimeStep> markerFade_;
  std::unique_ptr<CKV3Renderer> reader_;
};
