#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"

// Squeezes a ribbon of thick paint: a half-round bead with arc ridges along the stroke, rounded
// caps, a noisy dollop for a tap, and wet paint under the ribbon pushed aside. It carries no
// load: every cell takes the current colour.
class CTubeNew : public CToolBase {
 public:
  CTubeNew();
  static CToolBase* Make();

  gCStatus InstallModifiers() override;
  float GetSizeForSample(const StrokeSample& sample) override;
  void SetUpHead() override;
  float GetMinSize() override { return 4.0f; }
  float GetMaxSize() override;
  float GetDabSpacing(float size) override { return size * 0.125f + 1.6f; }
  // The colour and metallic value of the quad, read once on the painting thread.
  void BeforeDab(StrokeTarget* target) override;
  void Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
           int32_t coverage) override;

  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;

  float RidgeAt(int32_t place) const { return ridgeProfile_[place]; }
  float HeadProfileAt(int32_t place, int32_t row) const { return headProfile_[place][row]; }

 private:
  // The thickness scale K after the phase's shaping; `edge` (the head's first value) and the
  // removal fraction `pushed` are changed by it.
  int32_t ShapeByPhase(float u, float v, float width, int32_t coverage, float b, float p,
                       float* edge, float* pushed) const;
  // The ridges and value-noise texture added to K (every phase but the tap).
  int32_t AddRidges(int32_t k, float u, float v, float width, float p) const;

  float ridgeProfile_[120] = {};
  uint32_t colour_ = 0xFF000000u;
  uint32_t metal_ = 0;
};
