#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "framework/core/gCArray.h"
#include "framework/image/CImage.h"

inline constexpr uint32_t kPropSprayTiltLimit = 3000000057u;
inline constexpr uint32_t kPropSprayFade = 3000000058u;
inline constexpr uint32_t kPropSprayBuildUp = 3000000059u;
inline constexpr uint32_t kPropSprayHardness = 3000000111u;
inline constexpr uint32_t kPropSpraySpatter = 3000000093u;
inline constexpr uint32_t kPropStrokeOpacity = 3000000101u;

inline constexpr int32_t kSprayProfileSize = 40000;
inline constexpr int32_t kSprayAcceptSize = 200;
inline constexpr int32_t kSprayDropletCount = 8;
inline constexpr int32_t kSprayDropletSide = 18;

// The spray's precomputed tables, shared by every airbrush and clone brush of one engine and
// their symmetry clones. Those step one after another on the main thread, so the tables are
// written there only, and merely read while mist bands run.
struct SprayTables final : ToolSharedScratch {
  CImage16 droplets[kSprayDropletCount];
  float profile[kSprayProfileSize] = {};
  float floor = 0.0f;
  float accept[kSprayAcceptSize] = {};
  float builtHardness = -1000.0f;
  float builtSpatter = -1000.0f;
  uint32_t builtBy = 0;
  // Moves on whenever the profile or its floor change, so what was derived from them is redone.
  uint32_t generation = 1;
  // The profile above its floor through the hardness curve of `hardenedFor`, for the pixels the
  // lean leaves unbiased; current while `hardenedGeneration` is the generation.
  float hardened[kSprayProfileSize] = {};
  uint32_t hardenedGeneration = 0;
  float hardenedFor = -1.0f;

  // As before the first build: the next step rebuilds everything.
  void Reset() {
    builtHardness = builtSpatter = -1000.0f;
    builtBy = 0;
    floor = 0.0f;
    ++generation;
  }
  bool HardenedFor(float hardness) const {
    return hardenedGeneration == generation && hardenedFor == hardness;
  }
  static ToolSharedScratch* Make() { return new (std::nothrow) SprayTables(); }
};

// The current engine's spray tables; null only when they cannot be made.
SprayTables* GetSprayTables();

// One band of rows of a mist step.
struct SprayJob {
  StrokeTarget* target = nullptr;
  IRect rect;
  int32_t firstRow = 0;  // from rect.top
  int32_t endRow = 0;    // exclusive
  float radius = 0.0f;
  float sine = 0.0f;
  float cosine = 0.0f;
  float tilt = 1.0f;
  float amount = 0.0f;
};

// The airbrush: no dabs, it adds coverage to the layer's stroke coverage, which the stroke's
// finish lays in the current colour. A smooth mist follows the pen's lean; droplets stamped at
// random from a few pre-rendered blobs give spatter. It builds up under a resting pen.
class CAirBrushNew : public CToolBase {
 public:
  CAirBrushNew();
  ~CAirBrushNew() override;
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  gCStatus InstallModifiers() override;
  void ApplyModifiers() override;
  float GetSizeForSample(const StrokeSample& sample) override;
  void ResetPaintLoad() override {}
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  float GetHeadAngle() override;
  float GetTilt(const StrokeSample& sample) override;
  void SetUpHead() override {}
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 150.0f; }
  float GetDabSpacing(float size) override;
  uint32_t PaintsWhenStill() override { return 1; }
  uint32_t SuppressStillSteps() override { return noBuildUp_; }
  gCStatus StepSegmentStart(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegment(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegmentEnd(StrokeTarget* target, IRect* dirty) override;
  void Dab(PaintCell*, int32_t, const float*, float, int32_t) override {}
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;

  // Rebuilds what the working hardness and spatter (or another tool's build) left stale.
  virtual void PrepareSprayTables();
  // The eight droplet blobs for the working hardness, drawn from the tool's generator.
  gCStatus BuildSprayStamps(SprayTables* tables);

  // The head's normal.
  FPoint GetCrossAxis() const { return {currentState_.normal[0], currentState_.normal[1]}; }
  float GetWorkingHardness() const { return workingHardness_; }
  float GetWorkingSpatter() const { return workingSpatter_; }
  float GetLastSize() const { return lastSize_; }
  static uint32_t RunSprayJob(void* tool, uint64_t job);

 protected:
  // One mist band.
  void SprayMist(const SprayJob& job);
  // Droplets over the segment rectangle, on the main thread.
  void SprayDroplets(StrokeTarget* target, const IRect& rect, float r, float s, float c, float t,
                     float amount);
  // The hardened profile for the working hardness, once `pixels` more have gone through the
  // curve one by one since it went stale: enough to pay for building it.
  void PrepareHardenedProfile(int64_t pixels);
  // A draw in [0, 1).
  float Draw();
  // The tilt rule on a raw first orientation value.
  float ShapeTilt(float t);

  float fadeDistance_ = 0.0f;
  float tiltLimit_ = 0.0f;
  uint32_t noBuildUp_ = 0;
  float hardness_ = 0.0f;
  float spatter_ = 0.0f;
  float lastSize_ = 0.0f;
  gCArray<SprayJob> sprayJobs_;
  float workingHardness_ = 0.0f;
  float workingSpatter_ = 0.0f;
  SprayTables* tables_ = nullptr;
  int64_t hardenPending_ = 0;
};
