#pragma once
#include <algorithm>
#include <cstdint>
#include <mutex>

#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCArray.h"
#include "framework/image/CImNav.h"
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
// A pen lying flat would make a spray's reach and ellipse unbounded.
inline constexpr float kSprayTiltFloor = 0.01f;

// The radius of the droplets of a spray of radius r: a thirtieth of it, at least a pixel.
inline float SprayDropletRadius(float r) { return std::max(r * 2.0f / 60.0f, 1.0f); }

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

// A setting v under a modifier amount m for an input x (0 to 1): unchanged without an entry,
// scaled by x m for a positive amount, by 1 + x m otherwise.
float ModulateSpray(float v, float m, float x);
// Whether a step of `rows` runs on the calling thread rather than in bands.
bool SprayRunsInline(int32_t rows);
// Cells of mist a band must hold to pay for handing it to a worker. Measured on a loaded
// machine: a 256 x 256 mist took 330 us in one band, 186 us in two, 390 us in five; waking and
// joining a worker there costs about as much as spraying this many cells (some 100 us).
inline constexpr int64_t kMistBandCells = 32768;
// How many bands a mist of rows x columns runs in: 1, on the calling thread, when threading is
// off, fewer than 2 workers exist or no two bands would hold kMistBandCells each.
int32_t MistBandCount(int32_t rows, int32_t columns);
// The rows of `job` in at most 8 bands of at least 4 rows (`bands` of them, or for 0 as many
// as the workers take), their records kept in `jobs`; `band` runs record k, the calling thread
// the first. Waits for all of them. kStatusNoMemory, with nothing laid, when the records cannot
// be had.
gCStatus RunSprayBands(gCArray<SprayJob>* jobs, SprayJob job, WorkerJob::ObjectFunction band,
                       void* tool, int32_t bands = 0);
// The spray's aim in radians: along the pen's azimuth (turns) while it leans, along the stroke
// (half a turn on after each corner) while it stands nearly upright.
double SprayAim(float tilt, float azimuth, const float* direction, uint32_t alternate);
// The head angle of the spray tools, in radians 0 to 2 pi against the view.
float SprayHeadAngle(FPoint normal, float tilt, uint32_t alternate, double rotation);
// The bounds (left, top, right, bottom) of a footprint that reaches -r..r across the aim and
// `back`..`front` along it, around the head.
void SprayFootprint(FPoint head, float r, float back, float front, float sine, float cosine,
                    double bounds[4]);

// The mist's hardness curve for a working hardness: a lift toward the centre, then a gain that
// steepens the edge; all or nothing at full hardness.
struct MistHardness {
  explicit MistHardness(float hardness)
      : lift(1.0f / (hardness * 0.99f * 0.5f + 0.5f) - 2.0f),
        gain(1.0f / (0.5f - hardness * 0.99f * 0.5f) - 2.0f),
        full(hardness == 1.0f) {}
  float Apply(float q) const {
    q = q / (lift * (1.0f - q) + 1.0f);
    const float g = (1.0f - 2.0f * q) * gain;
    q = q < 0.5f ? q / (g + 1.0f) : (g - q) / (g - 1.0f);
    if (full) q = q >= 0.5f ? 1.0f : 0.0f;
    return q;
  }
  float lift, gain;
  bool full;
};

// What every row of one mist step shares.
struct MistRowContext {
  CPaintCellMap* map = nullptr;
  const float* profile = nullptr;
  float floor = 0.0f;
  // The profile through the hardness curve, or null while it is stale.
  const float* hardened = nullptr;
  float hardness = 0.0f;  // working hardness; 0 or below leaves the profile soft
  float k = 0.0f;         // profile steps per pixel: sqrt(39999) / r
  float tilt = 1.0f, sine = 0.0f, cosine = 1.0f;
  float headX = 0.0f, headY = 0.0f;
  float amount = 0.0f;
  // The clone brush's rows widen over every pixel the spray reaches, changed or not.
  bool widenAll = false;
  // Partly masked pixels keep their layer tile first; null without a mask.
  const CImNav16* mask = nullptr;
  const StrokeTarget* target = nullptr;
  std::mutex* lock = nullptr;
};

// One row of mist over columns left..right (exclusive), one pixel at a time: the measure the
// fast row is held to, and the row a mask limits. Widens [*xlo, *xhi] to the changed columns.
void MistRowReference(const MistRowContext& m, int32_t y, int32_t left, int32_t right, int32_t* xlo,
                      int32_t* xhi);
// The same row four pixels at a time, only over the columns the spray can reach; the same
// values to the last bit. Unmasked rows only.
void MistRowFast(const MistRowContext& m, int32_t y, int32_t left, int32_t right, int32_t* xlo,
                 int32_t* xhi);

// The cells a mist step covers: the footprint of a spray of radius r and tilt t (reaching
// r / sqrt(t) behind the head), grown by `grow` and held to the canvas (the layer when there is
// none); empty without cells.
IRect SprayStepRect(StrokeTarget* target, ToolCanvas* canvas, FPoint head, float r, float t,
                    float s, float c, int32_t grow);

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
