#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCArray.h"
#include "framework/shell/PenState.h"

// The pencil: graphite laid by the dab pipeline, deposited by where the paper grain lies in the
// range under the head and shaped across the stroke by the lead's cross-section, which a tilted
// pen turns to shading with the side of the lead. Graphite scrapes wet paint. In smooth-line
// mode it stamps soft discs into the layer's stroke coverage instead, and at pen up stamps the
// stroke again from smoothed samples.
class CPencilNew : public CToolBase {
 public:
  CPencilNew();
  ~CPencilNew() override;
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  gCStatus InstallModifiers() override;
  void ApplyModifiers() override;
  float GetSizeForSample(const StrokeSample& sample) override;
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  void SetUpHead() override {}
  float GetMinSize() override { return 2.0f; }
  float GetMaxSize() override { return 8.0f; }
  float GetDabSpacing(float size) override;
  uint32_t PaintsWhenStill() override { return smoothLine_; }
  uint32_t SuppressStillSteps() override { return 1; }
  float GetEndSegmentFactor() override { return 0.6f; }
  float GetStartSegmentFactor() override { return 0.6f; }
  gCStatus StepSegmentStart(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegment(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegmentEnd(StrokeTarget* target, IRect* dirty) override;
  void BeforeDab(StrokeTarget* target) override;
  void Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
           int32_t coverage) override;
  void DabRow(const DabRun& run) override;
  void QuietAcross(float* below, float* above) const override;
  gCStatus RasteriseSegment(StrokeTarget* target, int32_t foldMode, FPoint fold, int32_t firstRow,
                            int32_t endRow) override;
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;
  // The smooth-line replay, then the base's finish. kStatusNoMemory when the samples cannot be
  // copied: the live stamps are laid as they are.
  gCStatus FinishStroke(CCanvas* canvas, StrokeTarget* target) override;

  // One smooth-line disc at the head into the stroke coverage. Measuring only marks what it
  // covers for refresh. The undo save's status when it fails (nothing stamped), else 0.
  virtual gCStatus StampSample(StrokeTarget* target, IRect* rect, uint32_t measureOnly,
                               uint32_t saveUndo);

  // The lead's weight at (along, across) of the segment: 0, or 0.2 to 1.
  float GetLeadProfile(float u, float v) const;
  // Smooths the recorded samples' positions and pen values by the smoothing setting.
  void SmoothSamples();
  // The multi-stride filter with `amount` standing for 20 x smoothing; nothing for fewer than
  // three samples or an amount below 0.9.
  static void SmoothPenSamples(gCArray<PenState>* samples, float amount);

  float GetWorkingSide() const { return workingSide_; }
  float GetWorkingSoftness() const { return workingSoftness_; }
  uint32_t GetSideModeLatched() const { return sideLatched_; }
  float GetRawStampSize() const { return rawStampSize_; }
  const gCArray<PenState>& RecordedSamples() const { return samples_; }

 private:
  struct DabTerms;
  DabTerms TermsForDabs() const;
  static void LayRun(DabTerms& terms, const DabRun& run);
  // Side mode, decided before each base step and latched for the rest of the stroke.
  bool InSideMode();
  // The base step of the phase with the cross axes held still in side mode.
  gCStatus RunBaseStep(int32_t which, StrokeTarget* target, IRect* dirty);

  float side_ = 0.0f;
  float softness_ = 0.5f;
  uint32_t smoothLine_ = 0;
  float smoothing_ = 0.3f;
  float rawStampSize_ = 0.0f;
  uint32_t sideLatched_ = 0;
  uint32_t recordingSuppressed_ = 0;
  gCArray<PenState> samples_;
  float workingSoftness_ = 0.0f;
  float workingSide_ = 0.0f;

  // Per quad, for the dabs on the workers.
  uint32_t dabColour_ = 0;
  uint32_t dabMetal_ = 0;
  float azimuth_ = 0.0f;
  float travelFrom_ = 0.0f;        // the stroke angle at the previous head
  float travelTo_ = 0.0f;          // and at the current one
  DabTerms* quadTerms_ = nullptr;  // while one walk lays the whole quad on this thread
};
