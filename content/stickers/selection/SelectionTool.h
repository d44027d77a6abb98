#pragma once
#include <cstdint>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/shell/CTimer.h"

class CImage16;
class CImNav16;
class CSelectionTool;

enum SelectionMode : uint32_t {
  kSelectRectangle = 0,
  kSelectEllipse = 1,
  kSelectPolygon = 2,
  kSelectLasso = 3,
  kSelectMagicWand = 4,
  kSelectBrush = 5,
};

enum SelectionCombineMode : uint32_t {
  kCombineReplace = 0,
  kCombineAdd = 1,
  kCombineSubtract = 2,
  kCombineDifference = 3,
  kCombineIntersect = 4,
};

// Property ids of the tool's settings list.
inline constexpr uint32_t kPropSelectionMode = 3000000107u;
inline constexpr uint32_t kPropSelectionCombine = 3000000108u;
inline constexpr uint32_t kPropSelectionFeather = 3000000109u;
inline constexpr uint32_t kPropWandTolerance = 3000000087u;
inline constexpr uint32_t kPropWandSoftEdges = 3000000088u;
inline constexpr uint32_t kPropWandLayerOnly = 3000000068u;
inline constexpr uint32_t kPropSelectionOpacity = 3000000101u;
inline constexpr uint32_t kPropSelectionHardness = 3000000111u;
inline constexpr uint32_t kPropSelectionStillSamples = 3000000059u;
inline constexpr uint32_t kPropSelectionDeselect = 3000000110u;
inline constexpr uint32_t kPropSelectionInvert = 3000000638u;

// Messages the tool takes: a view change (its half-drawn outline goes) and a nudge.
inline constexpr uint32_t kMsgSelectionViewChanged = 0xFF001120u;
inline constexpr uint32_t kMsgSelectionNudge = 0xFF001121u;  // data: two floats dx, dy

// One band of a polygon's rows, queued on the worker pool.
struct PolygonBandJob {
  uint32_t* result = nullptr;  // set to 1 by a band whose rows leave some pixel protected
  int32_t firstRow = 0;
  int32_t endRow = 0;  // exclusive
  const gCArray<FPoint>* points = nullptr;
  CImNav16* target = nullptr;
  uint32_t direct = 0;
  CSelectionTool* tool = nullptr;
  CCanvas* canvas = nullptr;
};

// The canvas's unfinished brush stroke with the stylus turned over: the tool and the combine mode
// it had, put back when the stroke ends or the canvas goes.
class SelectionEditHolder final : public CanvasPendingEdit {
 public:
  ~SelectionEditHolder() override;
  void Finish() override;
  CSelectionTool* tool = nullptr;
  uint32_t savedCombineMode = 0;
  uint32_t begun = 0;
  // The canvas holding the edit frees it when it finishes it (before its own pen work, or as it
  // goes); whoever else keeps a pointer to it names it here and finds it cleared then.
  SelectionEditHolder** watcher = nullptr;
};

// The selection tool: makes the selection (the mask's upper bytes) as a rectangle, ellipse,
// polygon, lasso, magic-wand region or with a brush that paints protection. The shapes are made
// in a held-press interaction and rasterised when released; the brush goes through the stroke
// pipeline and merges its coverage at the stroke's end.
class CSelectionTool final : public CToolBase {
 public:
  CSelectionTool();
  ~CSelectionTool() override;
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  gCStatus InstallModifiers() override;
  void ApplyModifiers() override;
  float GetSizeForSample(const StrokeSample& sample) override;
  void ResetPaintLoad() override {}
  int64_t HandleToolMessage(uint32_t id, uint64_t sender, uint64_t data, int32_t isSet) override;
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  void SetUpHead() override {}
  float GetMinSize() override { return 2.5f; }
  float GetMaxSize() override { return 75.0f; }
  float GetDabSpacing(float size) override { return size * 0.0625f + 1.0f; }
  uint32_t PaintsWhenStill() override { return 1; }
  // The stepping adds no samples while the pen rests when this is non-zero.
  uint32_t SuppressStillSteps() override { return skipStillSamples_; }
  uint32_t SkipsStillSamples() const { return skipStillSamples_; }
  gCStatus StepSegmentStart(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegment(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegmentEnd(StrokeTarget* target, IRect* dirty) override;
  void Dab(PaintCell*, int32_t, const float*, float, int32_t) override {}
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;
  uint32_t GetMode() override { return mode_; }
  // The mode setter of the property: outline cleared, the list's change told, the view repainted
  // on entering or leaving the brush.
  void SetMode(uint32_t mode) override;

  uint32_t GetCombineMode() const { return combineMode_; }
  // The tint shows a stroke under way with the main tool's mode.
  void SetCombineMode(uint32_t mode);
  float GetFeather() const { return feather_; }
  float GetTolerance() const { return tolerance_; }
  uint32_t GetSoftEdges() const { return softEdges_; }
  uint32_t GetSampleCurrentLayerOnly() const { return sampleCurrentLayerOnly_; }
  uint32_t GetSeedColour() const { return seedColour_; }
  void SetSeedColour(uint32_t colour) { seedColour_ = colour; }
  float GetHardness() const { return hardness_; }
  float GetBrushHardness() const { return brushHardness_; }
  float GetBrushSize() const { return brushSize_; }
  float GetOpacity() const { return strokeOpacity_; }
  CTimer& ClickTimer() { return clickTimer_; }
  FPoint GetLastClickPoint() const { return lastClickPoint_; }
  void SetLastClickPoint(const FPoint& p) { lastClickPoint_ = p; }
  gCArray<PolygonBandJob>& PolygonBands() { return polygonBands_; }

  // The canvas the tool works on: its stroke's, else the engine's (0xFF001135); null for none.
  CCanvas* FindCanvas();
  void SetHomeCanvas(CCanvas* canvas) { homeCanvas_ = canvas; }
  // A symmetry clone while two or more copies paint: it neither interacts nor merges.
  bool IsQuietClone() const { return IsSilentClone(); }

 private:
  uint32_t mode_ = kSelectRectangle;
  uint32_t combineMode_ = kCombineReplace;
  float feather_ = 0.0f;
  float tolerance_ = 0.1f;
  uint32_t softEdges_ = 1;
  uint32_t sampleCurrentLayerOnly_ = 0;
  uint32_t seedColour_ = 0;
  uint32_t skipStillSamples_ = 0;
  float hardness_ = 0.5f;
  float brushSize_ = 0.0f;
  CTimer clickTimer_;
  FPoint lastClickPoint_{0.0f, 0.0f};
  float brushHardness_ = 0.5f;
  gCArray<PolygonBandJob> polygonBands_;
  CCanvas* homeCanvas_ = nullptr;
  // The brush stroke's last point, for its length.
  FPoint lastPoint_{0.0f, 0.0f};
};

// Registers the tool's maker (id 4922) with the tool factory.
void RegisterSelectionTool();
