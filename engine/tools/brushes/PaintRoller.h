#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"

// The paint roller: a wide, square-edged roller of wet paint with a short footprint along the
// stroke. Its reserve empties along the stroke, it gives less paint the harder it is pressed,
// and its squeeze flattens the paint under it and strips cells whose thickness runs out.
class CPaintRoller : public CToolBase {
 public:
  CPaintRoller();
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  gCStatus InstallModifiers() override;
  void ApplyModifiers() override;
  float GetSizeForSample(const StrokeSample& sample) override;
  void ResetPaintLoad() override;
  uint32_t SupportsAutoClean() override { return 1; }
  float GetTapLengthFactor() override { return 0.2f; }
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  void SetUpHead() override;
  float GetMinSize() override { return 3.0f; }
  float GetMaxSize() override { return 400.0f; }
  float GetDabSpacing(float size) override { return size * 0.125f + 1.0f; }
  float GetSegmentFactor() override { return 0.4f; }
  float GetStartSegmentFactor() override { return 0.4f; }
  uint32_t UsesPickup() override { return 1; }
  void ExchangePaint(PaintCell* cell, PaintLoadEntry* entry, int32_t index) override;
  void Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
           int32_t coverage) override;
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;

  float GetLoading() const { return loading_; }
  float GetThinning() const { return thinning_; }

 private:
  // The size after the pressure modifier, from the mean pressure of the two head samples.
  float PressureSize();

  float loading_ = 0.5f;
  float thinning_ = 0.5f;
  float streakFrequency_ = 0.0f;
  float sampleSize_ = 0.5f;
  float sampleThinning_ = 0.5f;
};
