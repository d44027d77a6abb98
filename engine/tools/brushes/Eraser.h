#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"

struct EraserQuad;

// The eraser: takes paint away cell by cell, first the thickness and then, once that is gone,
// the alpha, surface and metallic values, with a strength of the weight scaled by pressure. On
// a sticker layer each step removes the placed stickers under the pen instead.
class CEraserNew : public CToolBase {
 public:
  static constexpr uint32_t kPropSoftness = 3000000055u;

  CEraserNew();
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  gCStatus InstallModifiers() override;
  void ApplyModifiers() override;
  float GetSizeForSample(const StrokeSample& sample) override;
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  // The head follows the pressure-modified softness, built by ApplyModifiers.
  void SetUpHead() override {}
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 100.0f; }
  float GetDabSpacing(float size) override { return size / 12.0f + 1.0f; }
  gCStatus StepSegmentStart(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegment(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegmentEnd(StrokeTarget* target, IRect* dirty) override;
  void Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
           int32_t coverage) override;
  void DabRow(const DabRun& run) override;
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;

  float GetSampleStrength() const { return sampleStrength_; }
  float GetSampleSoftness() const { return sampleSoftness_; }

 private:
  // The pressures and strength the quad's cells share.
  EraserQuad Quad() const;
  // SampleHeadProfile's first value at a place across and a width, kept per thread for the
  // profile's present build.
  float ProfileAt(float across, float width);
  // One step on a sticker layer: the stickers under the pen go; 2, which the stepping takes as
  // painted.
  gCStatus EraseStickers(StrokeTarget* target, IRect* dirty);

  float softness_ = 0.5f;
  float sampleSoftness_ = -1.0f;
  float sampleStrength_ = 0.5f;
  // Which build of the head profile is in headProfile_: unique among every eraser's builds.
  uint64_t profileBuild_ = 0;
};
