#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"

// The felt pen: translucent ink that only darkens (light colours become a half-lightness ink of
// lower alpha, and each cell keeps the darker of ink and paint, channel by channel), or opaque
// ink that covers. It picks up a little colour, scrapes down wet paint and fades lines thinner
// than 2.5 instead of drawing them thinner.
class CPenNew : public CToolBase {
 public:
  static constexpr uint32_t kPropPressureWidth = 3000000055u;
  static constexpr uint32_t kPropInkFlow = 3000000056u;
  static constexpr uint32_t kPropOpaqueInk = 3000000067u;

  CPenNew();
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  gCStatus InstallModifiers() override;
  void ApplyModifiers() override;
  float GetSizeForSample(const StrokeSample& sample) override;
  void ResetPaintLoad() override;
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  void SetUpHead() override;
  float GetMinSize() override { return 0.0f; }
  float GetMaxSize() override { return 50.0f; }
  float GetDabSpacing(float size) override { return size * 0.125f + 1.0f; }
  float GetEndSegmentFactor() override { return 2.0f; }
  float GetStartSegmentFactor() override { return 2.0f; }
  uint32_t UsesPickup() override { return 1; }
  void ExchangePaint(PaintCell* cell, PaintLoadEntry* entry, int32_t index) override;
  void Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
           int32_t coverage) override;
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;

  uint32_t GetInkColour() const { return inkColour_; }
  const float (&HeadProfile() const)[120][2] { return headProfile_; }

 private:
  uint32_t inkColour_ = 0;
  float inkFlow_ = 0.5f;
  float pressureWidth_ = 0.5f;
  uint32_t opaqueInk_ = 0;
  float lastSize_ = 0.0f;
  float samplePressureWidth_ = 0.5f;
  float sampleInkFlow_ = 0.5f;
  // The engine's metallic value as 0..255, taken at pen down with the ink: the dab kernels run
  // on workers and do not call the engine.
  uint32_t inkMetallic_ = 0;
};
