#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"
#include "engine/tools/brushes/AirBrush.h"
#include "framework/core/gCArray.h"

inline constexpr uint32_t kPropEnvelopeRise = 3000000077u;
inline constexpr uint32_t kPropEnvelopeHold = 3000000078u;
inline constexpr uint32_t kPropEnvelopeFall = 3000000079u;
inline constexpr uint32_t kPropEnvelopeFloor = 3000000080u;

// The gloop pen: thick, glossy blobs that flow into each other. Like the airbrush it only adds
// soft, tilt-shaped coverage to the layer's stroke coverage while the stroke runs; its blobs
// merge because the finish lays that coverage through the envelope (nothing below a threshold,
// then a steep rise), so overlapping dabs share one crisp outline.
class CGloopPen : public CToolBase {
 public:
  CGloopPen();
  ~CGloopPen() override;
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  gCStatus InstallModifiers() override;
  void ApplyModifiers() override;
  float GetSizeForSample(const StrokeSample& sample) override;
  void ResetPaintLoad() override {}
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  void SetUpHead() override {}
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 150.0f; }
  float GetDabSpacing(float size) override { return size * 0.0625f + 1.0f; }
  uint32_t PaintsWhenStill() override { return 1; }
  gCStatus StepSegmentStart(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegment(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegmentEnd(StrokeTarget* target, IRect* dirty) override;
  void Dab(PaintCell*, int32_t, const float*, float, int32_t) override {}
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;

  float GetWorkingFlow() const { return workingFlow_; }
  float GetLastSize() const { return lastSize_; }
  static uint32_t RunDepositJob(void* tool, uint64_t job);

 protected:
  // Coverage for the rows of one band.
  void DepositRows(const SprayJob& job);
  // The grain range under the step's rectangle, in the fixed bands; kStatusNoMemory when the
  // band records cannot be had.
  gCStatus MeasureGrain(StrokeTarget* target, const IRect& rect, float size);

 private:
  // The envelope and blend mode that make the blobs.
  void ApplyGloopDefaults();

  float lastSize_ = 0.0f;
  gCArray<SprayJob> gloopJobs_;
  float workingFlow_ = 0.0f;
};
