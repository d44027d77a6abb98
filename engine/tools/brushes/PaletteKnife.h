#pragma once
#include <cstdint>

#include "engine/tools/brushes/Smudge.h"
#include "engine/tools/detail/DabStarts.h"

// Property ids of the knife's panel rows.
inline constexpr uint32_t kPropKnifeMode = 3000000096u;
inline constexpr uint32_t kPropBlurAmount = 3000000055u;
inline constexpr uint32_t kPropFixedHeadAngle = 3000000637u;
inline constexpr uint32_t kPropEdgeSoftness = 3000000090u;
inline constexpr uint32_t kPropBlobSize = 3000000091u;
inline constexpr uint32_t kPropBlobShape = 3000000092u;
inline constexpr uint32_t kPropBlobSoftness = 3000000093u;
inline constexpr uint32_t kPropBlobTravel = 3000000094u;
inline constexpr uint32_t kPropSmearCarry = 3000000097u;

// The palette knife. In its blade modes (0, 1) it is a loaded-head brush of the dab pipeline
// that scrapes wet paint off, carries some of it and lays it where its face presses; in modes
// 2 to 4 it smears, blurs or scatters the paint through the smudge kernels.
class CPaletteKnifeNew : public CSmudgeNew {
 public:
  CPaletteKnifeNew();
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  gCStatus InstallModifiers() override;
  void ApplyModifiers() override;
  // Stateful in the blade modes: each call moves the smoothed angle a fifth of the way.
  float GetMirroredValue() override;
  float GetSizeForSample(const StrokeSample& sample) override;
  void ResetPaintLoad() override;
  uint32_t SupportsAutoClean() override { return Blade() ? 1u : 0u; }
  float GetTapLengthFactor() override { return Blade() ? 0.05f : 1.0f; }
  int64_t HandleToolMessage(uint32_t id, uint64_t sender, uint64_t data, int32_t isSet) override;
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  void SetUpHead() override;
  float GetMinSize() override { return Blade() ? 4.0f : 3.0f; }
  float GetMaxSize() override { return Blade() ? 120.0f : 150.0f; }
  float GetDabSpacing(float size) override {
    return Blade() ? size / 50.0f + 2.0f : CSmudgeNew::GetDabSpacing(size);
  }
  uint32_t PaintsWhenStill() override { return Blade() ? 0u : 1u; }
  uint32_t SuppressStillSteps() override { return mode_ == kSmudgeSmear ? 1u : 0u; }
  float GetSegmentFactor() override { return Blade() ? 0.1f : 1.0f; }
  float GetEndSegmentFactor() override { return Blade() ? 0.1f : 1.0f; }
  float GetStartSegmentFactor() override { return Blade() ? 0.1f : 1.0f; }
  float GetDabAngle(const StrokeSample&) override { return GetHeadAngle(); }
  uint32_t UsesPickup() override { return Blade() ? 1u : 0u; }
  void ExchangePaint(PaintCell* cell, PaintLoadEntry* entry, int32_t index) override;
  // The places' colour mixes are gathered and worked out together after the exchanges.
  void PickUpPaint(StrokeTarget* target) override;
  void UpdatePaintLoad() override;
  gCStatus StepSegmentStart(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegment(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegmentEnd(StrokeTarget* target, IRect* dirty) override;
  void Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
           int32_t coverage) override;
  void DabRow(const DabRun& run) override;
  gCStatus RunDabJobs(StrokeTarget* target, int32_t foldMode, FPoint fold) override;
  float GetDirectionInertia() override { return Blade() ? 5.0f : 3.0f; }
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;

  float GetPaintAmount() const { return paintAmount_; }
  float GetSmoothedAngle() const { return smoothedAngle_; }
  uint32_t GetRebuildPending() const { return rebuildPending_; }
  float HeadProfileAt(int32_t place, int32_t row) const { return headProfile_[place][row]; }

 protected:
  bool Blade() const { return mode_ <= kSmudgeBladeEdge; }
  // Modifier list `list` applied to v with input x; v unchanged where the list has no entry.
  float Modulate(uint32_t list, uint32_t id, float v, float x) const;
  // The dome's release values across the head, centred on `centre`.
  void BuildDomeRelease(float centre);
  // The rest of a blade's dab, from what it worked out of its sampled paint.
  // With a batch, colours laid on opaque paint are blended when the batch finishes.
  struct LayBatch;
  void LayDab(PaintCell* cell, int32_t grain, const PaintCell& paint, float s, float u,
              int32_t coverage, const paint::DabStart& start, LayBatch* batch = nullptr);
  // The dab's colour at share a laid on the cell.
  void LayColour(PaintCell* cell, const PaintCell& paint, int32_t a, LayBatch* batch);

  // SamplePickupPlaces' cells, each 2 x 2 block's steps worked out once for the places on it;
  // places off the canvas read as empty cells.
  bool SampleBladePlaces(StrokeTarget* target, PaintCell* sampled, bool* onCanvas);
  // The pickup's walk, its exchanges four places at a time where their cells allow.
  void PickUpPlaces(StrokeTarget* target);
  // The colour, value and metallic an entry takes from `cell` after the amounts are stored.
  void TakeColour(const PaintCell& cell, PaintLoadEntry* e, int32_t aC, int64_t j, int32_t wet,
                  bool released);
  // An entry's colour after the mix n of its colour e0 with the paint taken.
  static uint32_t FinishedColour(uint32_t n, uint32_t e0, int32_t aC, int32_t wet, bool released);

  struct PendingMix {
    PaintLoadEntry* entry;
    int32_t aC, wet;
    bool released;
  };
  bool deferMixes_ = false;
  bool realBlending_ = false;
  int32_t pendingCount_ = 0;
  uint32_t pendingFrom_[kPaintLoadEntries] = {};
  uint32_t pendingTaken_[kPaintLoadEntries] = {};
  PendingMix pending_[kPaintLoadEntries] = {};

  float paintAmount_ = 0.0f;
  float builtSize_ = -1.0f;
  uint32_t builtMode_ = 0;
  float smoothedAngle_ = 0.0f;
  uint32_t rebuildPending_ = 0;
  // The grain ranges (before, then now) the runs' shared start terms were built from.
  int32_t startRanges_[4] = {};
#if defined(__SSE2__)
  paint::StartLanes startLanes_;
#endif
  // The blade walk's places' steps along the edge, and the edge's extent they were made for
  // (not a number: none yet).
  double edgeExtent_[2] = {__builtin_nan(""), __builtin_nan("")};
  double edgeSteps_[2 * kPaintLoadEntries] = {};
  // Whether the runs lay their quads in VEX encoding; set once a dab.
  bool wideLay_ = false;
};
