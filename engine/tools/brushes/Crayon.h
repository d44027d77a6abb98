#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"

struct CrayonQuad;
struct CrayonTerm;

// The crayon: colour broken up by the paper grain, strongest on the grain's peaks, scraping
// down paint already laid. Chalk is the same tool with its chalk flag (property 4903): it
// picks up nothing and gives every cell a random surface.
class CCrayonNew : public CToolBase {
 public:
  static constexpr uint32_t kPropGrainContrast = 3000000055u;
  static constexpr uint32_t kPropChalk = 4903u;
  static constexpr uint32_t kChalkImages = 150130u;

  CCrayonNew();
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  gCStatus InstallModifiers() override;
  void ApplyModifiers() override;
  float GetSizeForSample(const StrokeSample& sample) override;
  void ResetPaintLoad() override;
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  // The head follows the pressure-modified size, built by ApplyModifiers.
  void SetUpHead() override {}
  float GetMinSize() override { return 2.5f; }
  float GetMaxSize() override { return 75.0f; }
  float GetDabSpacing(float size) override { return size * 0.125f + 1.6f; }
  float GetEndSegmentFactor() override { return 2.0f; }
  float GetStartSegmentFactor() override { return 2.0f; }
  uint32_t UsesPickup() override { return chalk_ != 0 ? 0u : 1u; }
  void ExchangePaint(PaintCell* cell, PaintLoadEntry* entry, int32_t index) override;
  void PickUpPaint(StrokeTarget* target) override;
  // Every entry's ExchangePaint with the cell sampled at its place (none where `onCanvas` is
  // false), in the pickup's order.
  void ExchangeLoad(const PaintCell* sampled, const bool* onCanvas);
  gCStatus LayDabs(StrokeTarget* target, IRect* dirty) override;
  // A direct call has no place: it draws chalk's number as the layer's origin would.
  void Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
           int32_t coverage) override;
  void DabAt(PaintCell* cell, int32_t x, int32_t y, int32_t grain, const float* alongAcross,
             float width, int32_t coverage) override;
  void DabRow(const DabRun& run) override;
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;

  uint32_t GetChalk() const { return chalk_; }
  float GetSampleContrast() const { return sampleContrast_; }
  // The seed the chalk cells of the quad being laid draw from.
  uint32_t GetQuadSeed() const { return quadSeed_; }

 private:
  void BuildHead(float size);
  // The pressures, grain ranges and contrast the quad's cells share.
  CrayonQuad Quad() const;
  // One cell's dab from the paint sampled for it and its terms.
  void LayCrayon(PaintCell* cell, int32_t x, int32_t y, const PaintCell& held, const CrayonTerm& t);
  // The colour of alpha laid into the cell (mixed, or composited as chalk).
  void LayCrayonColour(PaintCell* cell, int32_t x, int32_t y, const PaintCell& held, int32_t alpha);

  float grainContrast_ = 0.5f;
  float sampleContrast_ = 0.5f;
  float headSize_ = -1.0f;
  uint32_t chalk_ = 0;
  uint32_t quadSeed_ = 0;
};

// Chalk's number for a cell: one step of the tool's generator from the quad's seed and the
// cell's place, 0 to 65535.
uint32_t ChalkDraw(uint32_t quadSeed, int32_t x, int32_t y);
