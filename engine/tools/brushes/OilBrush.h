#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"

namespace paint {
struct DabStart;
}

// The wet-paint bristle brush: a load refilled at every pen down, paint exchanged with the
// canvas at each place across the head (so it carries wet colour along), thickness built
// against the paper grain, noise streaks, a tapered start and a flat head whose width follows
// the stroke direction.
class COilPaintNew : public CToolBase {
 public:
  COilPaintNew();
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  gCStatus InstallModifiers() override;
  void ApplyModifiers() override;
  // Keeps the flat head's smoothing: the stroke pipeline alone calls it, once where it needs
  // the head's size. Panels and cursors ask GetNominalSize and GetSampleSize, which are pure.
  float GetSizeForSample(const StrokeSample& sample) override;
  float GetNominalSize(const StrokeSample& sample) override;
  float GetSampleSize(const StrokeSample& sample) override;
  float GetTapSize(const StrokeSample& sample) override { return GetSampleSize(sample); }
  void ResetPaintLoad() override;
  uint32_t SupportsAutoClean() override { return 1; }
  float GetTapLengthFactor() override { return headAspect_; }
  // The flat head's width over its length.
  float GetOutlineAspect() override { return headAspect_; }
  // A blunt head's mark is the rectangle of its squarer end.
  uint32_t GetOutlineVariantFlag() override { return blunt_; }
  float GetEndSegmentFactor() override { return 2.0f * headAspect_ + (blunt_ ? 0.3f : 0.0f); }
  uint32_t KeepsStrokeEndWidth() override { return blunt_; }
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  float GetHeadAngle() override { return HeadAngleOf(currentState_.head); }
  float GetDabAngle(const StrokeSample& sample) override { return HeadAngleOf(sample); }
  void SetUpHead() override;
  float GetMinSize() override { return 1.6f; }
  float GetMaxSize() override { return 120.0f; }
  float GetDabSpacing(float size) override { return size / 10.0f + 0.6f; }
  uint32_t UsesPickup() override { return 1; }
  void PickUpPaint(StrokeTarget* target) override;
  void ExchangePaint(PaintCell* cell, PaintLoadEntry* entry, int32_t index) override;
  // Every entry's ExchangePaint with the cell sampled at its place (none where `onCanvas` is
  // false), in the pickup's order; the same loads in one pass.
  void ExchangeLoad(const PaintCell* sampled, const bool* onCanvas);
  void Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
           int32_t coverage) override;
  void DabRow(const DabRun& run) override;

  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;

  float GetStreakFrequency() const { return streakFrequency_; }
  float GetSampleAngle() const { return sampleAngle_; }
  float GetDirectionFactor() const { return directionFactor_; }
  float HeadProfileAt(int32_t place, int32_t row) const { return headProfile_[place][row]; }

 protected:
  // Radians: the head's angle for a sample, also the angle of its dabs.
  float HeadAngleOf(const StrokeSample& sample);
  // The twist's share of the head angle, or 0 when list 2 does not turn the head.
  float TwistTurn(float twist) const;
  // The shaping of a dab's strength in the stroke's start, end, corners and tap.
  float ShapeStrength(float s, float u, float v, float width, PaintCell* paint) const;

 private:
  // The streak noise at place i of the head, 0 to 1.
  float StreakNoiseAt(int32_t i);
  // The rest of a dab, from what it worked out of its sampled paint.
  void LayDab(PaintCell* cell, int32_t grain, const PaintCell& paint, float s, int32_t coverage,
              const paint::DabStart& start);
  // A middle run laid four cells at a time, or up to kWide (8 with AVX2, 16 with AVX-512), from
  // its sampled paint; defined beside DabRow.
  template <int32_t kWide, typename Lanes>
  void LayGroups(const DabRun& run, const PaintCell* paint, const float* strength,
                 const Lanes& lanes, float thickness);
  template <typename Lanes>
  void LayGroupsOfEight(const DabRun& run, const PaintCell* paint, const float* strength,
                        const Lanes& lanes, float thickness);
  template <typename Lanes>
  void LayGroupsOfSixteen(const DabRun& run, const PaintCell* paint, const float* strength,
                          const Lanes& lanes, float thickness);

 protected:
  float loading_ = 0.5f;
  float thinning_ = 0.25f;
  float streakFrequency_ = 0.0f;
  uint32_t dryPaint_ = 0;
  uint32_t blunt_ = 0;
  float headAspect_ = 1.0f;
  float streakMix_ = 0.5f;
  float sampleAspect_ = 1.0f;
  float sampleAngle_ = 0.0f;
  float sampleThinning_ = 0.25f;
  float previousAngle_ = 0.0f;
  float builtThinning_ = -2.0f;
  float sizeAngle_ = 0.0f;
  float directionFactor_ = 0.0f;
  int32_t directionSegment_ = 0;
  // The streak noise of every place, worked out together at a pickup's first place: the places
  // share one noise column, and their divisions then overlap instead of lying on each place's
  // path. Kept for the travel, streak mix, frequency and random state it was worked for.
  struct StreakNoise {
    bool valid = false;
    uint32_t travel = 0;
    uint32_t mix = 0, frequency = 0;  // bit for bit
    uint32_t a = 0, b = 0;
    float r[kPaintLoadEntries] = {};
  };
  StreakNoise streakNoise_;
};
