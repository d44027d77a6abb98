#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCArray.h"
#include "framework/shell/PenState.h"

class gCProgress;

// One band of rows of a nib stamp, queued on the worker pool.
struct InkNibJob {
  StrokeTarget* target = nullptr;
  IRect rect;            // the stamp, right and bottom exclusive
  int32_t firstRow = 0;  // from the rectangle's top
  int32_t endRow = 0;    // exclusive
  float r = 0.0f;        // half extent across the nib
  float s = 0.0f;        // sine and cosine of the nib's turn
  float c = 0.0f;
  float peak = 0.0f;   // coverage of a fully covered pixel
  float theta = 0.0f;  // the nib's angle, radians
  int32_t measureOnly = 0;
};

// The ink pen: a flat, angled nib (an ellipse, or a rectangle) stamped along the stroke into the
// layer's stroke coverage, which keeps each pixel's largest value, so stamps never build up.
// Pressure sizes the nib, the head angle and the barrel's twist turn it, and a quickly turning
// nib widens toward round. At pen up the stroke is smoothed, tapered and made dense, and stamped
// again in place of the live stamps.
class CInkPen : public CToolBase {
 public:
  CInkPen();
  ~CInkPen() override;
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  gCStatus InstallModifiers() override;
  void ApplyModifiers() override;
  float GetSizeForSample(const StrokeSample& sample) override;
  void ResetPaintLoad() override {}
  float GetTapLengthFactor() override { return widthRatio_; }
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  // The nib outline's angle for the cursor, radians.
  float GetHeadAngle() override;
  void SetUpHead() override {}
  float GetMinSize() override { return 0.5f; }
  float GetMaxSize() override { return 150.0f; }
  float GetDabSpacing(float size) override;
  uint32_t PaintsWhenStill() override { return 1; }
  uint32_t SuppressStillSteps() override { return 1; }
  gCStatus StepSegmentStart(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegment(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegmentEnd(StrokeTarget* target, IRect* dirty) override;
  void Dab(PaintCell*, int32_t, const float*, float, int32_t) override {}
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;
  // The replay at pen up, then the base's finish. kStatusNoMemory when the samples cannot be
  // copied: the live stamps are laid as they are.
  gCStatus FinishStroke(CCanvas* canvas, StrokeTarget* target) override;

  // One nib at the head into the stroke coverage, in row bands; measuring only marks what it
  // covers for refresh. kStatusHandled, or the undo save's status when it fails (nothing
  // stamped then).
  virtual gCStatus StampNib(StrokeTarget* target, IRect* rect, uint32_t measureOnly,
                            uint32_t saveUndo);
  // Rows [firstRow, endRow) of a stamp.
  void StampNibRows(const InkNibJob& job);
  static uint32_t RunNibJob(void* tool, uint64_t job);
  // Smoothing, taper and densifying of the recorded samples before the replay.
  void SmoothSamples();

  bool IsRectangular() const { return rectangular_ != 0; }
  uint32_t GetOutlineVariantFlag() override { return rectangular_; }
  float GetWorkingWidthRatio() const { return workingWidthRatio_; }
  float GetWorkingNibAngle() const { return workingNibAngle_; }
  float GetRawSize() const { return rawSize_; }
  const gCArray<PenState>& RecordedSamples() const { return samples_; }
  gCArray<PenState>& RecordedSamples() { return samples_; }
  // How many bands the last stamp queued on the pool (0 when it ran inline).
  int32_t GetQueuedNibBands() const { return queuedNibBands_; }

 private:
  // The taper's weight at u (0 to 1) along the stroke.
  float TaperAt(float u) const;
  void Densify();

  float widthRatio_ = 1.0f;
  uint32_t rectangular_ = 0;
  float smoothing_ = 0.1f;
  uint32_t softEdges_ = 1;
  float taper_ = 0.0f;
  float taperPeak_ = 0.5f;
  float rawSize_ = 0.0f;
  uint32_t recordingSuppressed_ = 0;
  gCArray<PenState> samples_;
  gCArray<InkNibJob> nibJobs_;
  float workingWidthRatio_ = 1.0f;
  float workingNibAngle_ = 0.0f;
  float previousNibAngle_ = 0.0f;
  // The wheel value this tool last saw; the wheel at rest (1) before any, so a pen without
  // one never sets the size.
  float lastWheel_;
  int32_t queuedNibBands_ = 0;
  // Merged by the bands of one stamp under the tool lock.
  int32_t columnLo_ = 0;
  int32_t columnHi_ = -1;
};
