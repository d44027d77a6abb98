#pragma once
#include <algorithm>
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/detail/AlphaCellMix.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCArray.h"

class CImNav;
class CImNav16;
class CImage;
class CImage16;
struct SmudgeScratchImages;

enum SmudgeMode : uint32_t {
  kSmudgeBlade = 0,
  kSmudgeBladeEdge = 1,
  kSmudgeSmear = 2,
  kSmudgeBlur = 3,
  kSmudgeScatter = 4,
};

// A carried cell not loaded since the stroke began: replaced by the canvas at the next pickup,
// never laid down. Odd enough that no real paint holds it.
inline constexpr PaintCell kSmudgeFreshCell{0x003476EFu, 0xFFFFu, 0x4Fu, 0x21u};
inline bool IsSmudgeFresh(const PaintCell& cell) {
  return PaintCellBits(cell) == PaintCellBits(kSmudgeFreshCell);
}

// The blur's radius for the mean strength s, the smudge size and the working blur amount: it
// grows with all three, and stays above what would blur nothing.
inline float SmudgeBlurRadius(float s, float smudgeSize, float blurAmount) {
  return std::max(0.25f, (s * smudgeSize / 20.0f) * (blurAmount + 0.1f));
}

// One band of rows of a smear pass, reused from sub-step to sub-step.
struct SmearBandJob {
  StrokeTarget* target = nullptr;
  IRect box;        // canvas cells of the sub-step
  IRect tile;       // the same cells in the carried tile
  FPoint position;  // the sub-step's head centre
  float radius = 0.0f;
  int32_t firstRow = 0;
  int32_t endRow = 0;
};

// What the blur's split bands found under the head, merged under the tool lock.
struct BlurPlaneFlags {
  uint32_t anyTranslucent = 0;
  uint32_t anyPaint = 0;
  uint32_t amountVaries = 0;
  uint32_t surfaceVaries = 0;
  uint32_t metallicVaries = 0;
  uint32_t firstAmount = 0xFFFFFFFFu;  // 0xFFFFFFFF: none seen yet
  uint32_t firstSurface = 0xFFFFFFFFu;
  uint32_t firstMetallic = 0xFFFFFFFFu;
};

// One band of rows of a blur pass.
struct BlurBandJob {
  StrokeTarget* target = nullptr;
  IRect box;    // canvas cells under the head
  IRect plane;  // the same cells in the planes, from the origin
  BlurPlaneFlags* flags = nullptr;
  CImNav* planes[3] = {};
  CImNav16* metallic = nullptr;
  FPoint position;
  float radius = 0.0f;
  int32_t firstRow = 0;
  int32_t endRow = 0;
};

// One band of rows of a scatter blob's pickup or deposit.
struct ScatterBandJob {
  StrokeTarget* target = nullptr;
  IRect source;       // canvas cells the blob is lifted from
  IRect destination;  // where it lands, cell for cell
  FPoint sourceCentre;
  FPoint landing;
  float sine = 0.0f;  // of the angle the blob turns by as it lands
  float cosine = 1.0f;
  PaintCell* blob = nullptr;  // side x side cells
  int32_t side = 0;
  const CImNav16* stamp = nullptr;
  int32_t firstRow = 0;
  int32_t endRow = 0;
};

// The tool that moves wet paint already on the layer instead of laying new paint. Its kernels
// replace the dab pipeline in the middle of a stroke; the palette knife is the only tool made
// from it and computes the working values the kernels read.
class CSmudgeNew : public CToolBase {
 public:
  CSmudgeNew();
  ~CSmudgeNew() override = default;

  gCStatus ResetToDefaults() override;
  float GetSizeForSample(const StrokeSample& sample) override;
  void ResetPaintLoad() override {}
  void SetUpHead() override {}
  float GetMinSize() override { return 3.0f; }
  float GetMaxSize() override { return 150.0f; }
  float GetDabSpacing(float size) override {
    return static_cast<float>(static_cast<int32_t>(size / 16.0f + 1.0f));
  }
  uint32_t PaintsWhenStill() override { return 1; }
  uint32_t SuppressStillSteps() override { return mode_ == kSmudgeSmear ? 1u : 0u; }
  gCStatus StepSegmentStart(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegment(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegmentEnd(StrokeTarget* target, IRect* dirty) override {
    return StepSegment(target, dirty);
  }
  void Dab(PaintCell*, int32_t, const float*, float, int32_t) override {}
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;
  gCStatus FinishStroke(CCanvas* canvas, StrokeTarget* target) override;

  uint32_t GetMode() override { return mode_; }
  float GetSmudgeSize() const { return smudgeSize_; }
  float GetStrength() const { return strength_; }
  float GetPreviousStrength() const { return previousStrength_; }
  // The carried tile's size and one of its cells (the empty cell outside it).
  int32_t CarriedWidth() const { return carriedWidth_; }
  int32_t CarriedHeight() const { return carriedHeight_; }
  PaintCell CarriedCell(int32_t x, int32_t y) const;

  // The smear of one segment, one sub-step per unit of travel; 0, or the first failure.
  gCStatus SmearSegment(StrokeTarget* target, IRect* dirty);
  void SmearPickUpBand(const SmearBandJob& job);
  void SmearDepositBand(const SmearBandJob& job);
  static uint32_t SmearPickUpJob(void* tool, uint64_t job);
  static uint32_t SmearDepositJob(void* tool, uint64_t job);
  // Both passes over a band at once, each row picked up and then laid; with
  // SmearBandBoundary run for every band first, on this thread. Only where SmearRowByRow.
  void SmearBand(const SmearBandJob& job);
  void SmearBandBoundary(const SmearBandJob& job);
  static uint32_t SmearJob(void* tool, uint64_t job);
  // Whether the rows of a smear may go four cells at a time and both passes at once: plain
  // blending, no mask, no locked alpha.
  bool SmearRowByRow(const StrokeTarget& target) const;
  // The same passes one cell at a time: what the bands above give, cell for cell.
  void SmearPickUpCellwise(const SmearBandJob& job);
  void SmearDepositCellwise(const SmearBandJob& job);
  // The smear deposit's weight per unit of falloff: it falls as the head grows.
  float SmearDepositScale() const {
    return smudgeSize_ > 0.0f
               ? (previousStrength_ + strength_) / 2.0f * 80.0f / smudgeSize_ * 150.0f / 255.0f
               : 0.0f;
  }

  // The blur of the paint under the head; 0, or the first failure (5 when a blur fails).
  gCStatus BlurSegment(StrokeTarget* target, IRect* dirty);
  void BlurSplitBand(const BlurBandJob& job);
  void BlurMergeBand(const BlurBandJob& job);
  static uint32_t BlurSplitJob(void* tool, uint64_t job);
  static uint32_t BlurMergeJob(void* tool, uint64_t job);
  // The scatter of blobs inside the head; 2 when it ran, else the failure.
  gCStatus ScatterSegment(StrokeTarget* target, IRect* dirty);
  gCStatus ScatterBlobs(StrokeTarget* target, int32_t count);
  gCStatus ScatterBlobsDirect(StrokeTarget* target, const IRect& rect);
  void ScatterPickUpBand(const ScatterBandJob& job);
  void ScatterDepositBand(const ScatterBandJob& job);
  static uint32_t ScatterPickUpJob(void* tool, uint64_t job);
  static uint32_t ScatterDepositJob(void* tool, uint64_t job);
  // The 50 x 50 blob stamp for the working blob shape and softness, rebuilt only when they
  // change; 5 without memory.
  gCStatus BuildBlobStamp();
  void FreeBlobTiles();
  // Where a blob lifted at s lands on its way to `aim`, by the working blob travel.
  FPoint BlobLanding(const FPoint& s, const FPoint& aim) const;
  // One blob of the direct scatter, lifted at s into job's destination box in place.
  void MoveBlobDirect(StrokeTarget* target, const ScatterBandJob& job, const FPoint& s);
  // The weight a blob lands with at a destination cell: the stamp turned by the landing angle,
  // the strength and the head's soft edge; 0 where nothing lands.
  float ScatterWeight(const ScatterBandJob& job, int32_t x, int32_t y) const;
  // The blur planes and blob stamp this tool shares with its symmetry copies; null without
  // memory.
  SmudgeScratchImages* Scratch();

 protected:
  // The worker's entry into band `job` of a pass whose records lie in `Jobs`.
  template <auto Jobs, auto Band>
  static uint32_t BandThunk(void* tool, uint64_t job) {
    auto* self = static_cast<CSmudgeNew*>(tool);
    (self->*Band)((self->*Jobs)[static_cast<int32_t>(job)]);
    return 0;
  }
  // Runs `job` over the rows [0, height) of a pass: inline when threading is off, workers are
  // few or the rows fewer than 12, else in bands of at least `minRows` rows queued on the pool.
  // kStatusNoMemory when the job records cannot grow.
  // `prepare`, when given, runs on this thread for every band before any band is queued.
  template <typename Job>
  gCStatus RunBands(gCArray<Job>* jobs, const Job& model, int32_t height, int32_t minRows,
                    uint32_t (*thunk)(void*, uint64_t),
                    void (CSmudgeNew::*prepare)(const Job&) = nullptr);
  // The before-paint map keeps every tile under `rect` that a partial mask pixel touches.
  gCStatus PrepareProtection(StrokeTarget* target, const IRect& rect);
  // A row's written columns [lo, hi].
  struct RowSpan {
    int32_t y, lo, hi;
  };
  // Widens the canvas's dirty spans by the rows' written columns, under one hold of the lock.
  void MarkDirtyRowSpans(const RowSpan* spans, int32_t count);
  void MarkDirtyRows(int32_t first, int32_t last);
  // The columns a band wrote in its current row and the rows it wrote, handed to the dirty
  // spans a few rows at a time and at the band's end: the bands then meet at the lock seldom.
  class WrittenSpans {
   public:
    explicit WrittenSpans(CSmudgeNew* tool) : tool_(tool) {}
    ~WrittenSpans() {
      tool_->MarkDirtyRowSpans(rows_, count_);
      tool_->MarkDirtyRows(first_, last_);
    }
    WrittenSpans(const WrittenSpans&) = delete;
    WrittenSpans& operator=(const WrittenSpans&) = delete;
    void Column(int32_t x) {
      lo_ = std::min(lo_, x);
      hi_ = std::max(hi_, x);
    }
    void EndRow(int32_t y) {
      if (hi_ < 0) return;
      if (count_ == kRows) {
        tool_->MarkDirtyRowSpans(rows_, count_);
        count_ = 0;
      }
      rows_[count_++] = {y, lo_, hi_};
      first_ = first_ < 0 ? y : std::min(first_, y);  // rows may come upward
      last_ = std::max(last_, y);
      lo_ = 0x7FFFFFFF;
      hi_ = -1;
    }

   private:
    static constexpr int32_t kRows = 32;
    CSmudgeNew* tool_;
    int32_t lo_ = 0x7FFFFFFF, hi_ = -1, first_ = -1, last_ = -1;
    RowSpan rows_[kRows];
    int32_t count_ = 0;
  };
  // `src` mixed into the cell by `mix` with weight w, held to the old alpha on a locked layer;
  // true when the cell changed.
  bool MixInto(PaintCell* cell, const PaintCell& src, float w,
               void (*mix)(PaintCell*, const PaintCell&, float), bool locked,
               uint32_t paper) const {
    const PaintCell before = *cell;
    mix(cell, src, w);
    LockTransparency(cell, before, locked, paper);
    // Field by field: the mix has just stored them so, and a whole-cell load of them would
    // wait for the stores to reach the cache.
    return cell->colour != before.colour || cell->amount != before.amount ||
           cell->surface != before.surface || cell->metallic != before.metallic;
  }
  // MixInto by MixPaintCellsWithAlpha, worked inline; `real` is the real-blending switch.
  bool MixAlphaInto(PaintCell* cell, const PaintCell& src, float w, bool real, bool locked,
                    uint32_t paper) const {
    const PaintCell before = *cell;
    PaintCell mixed = cellmix::MixedWithAlpha(before, src, cellmix::AlphaMixWeight(w), real);
    LockTransparency(&mixed, before, locked, paper);
    if (PaintCellBits(mixed) == PaintCellBits(before)) return false;
    *cell = mixed;
    return true;
  }
  // The paint mixed into a cell that had `before`, held to the old alpha on a locked layer.
  void LockTransparency(PaintCell* cell, const PaintCell& before, bool locked,
                        uint32_t paper) const;
  // The segment's box around the head: a union of the boxes at both ends of the segment.
  static IRect BoxAround(const FPoint& p, float r);

  // Smear sub-steps of fewer cells run on this thread: two hand-overs to the pool per sub-step
  // cost more than their passes. The bands give the same cells either way.
  int64_t smearPooledCells_ = 100 * 100;
  class SmearRows;
  // The smear's passes one cell at a time, for the tests that hold the fast passes to them.
  bool smearCellwise_ = false;
  // Eight cells at a time where the processor allows; off, the four-cell steps alone run.
  bool smearWide_ = true;
  // Sixteen at a time where the processor allows, with smearWide_; off, eight at most.
  bool smearWidest_ = true;
  uint32_t mode_ = kSmudgeBlade;
  float smudgeSize_ = 0.0f;
  uint32_t fresh_ = 1;
  CMemBlockT<PaintCell> carried_;
  int32_t carriedWidth_ = 0;
  int32_t carriedHeight_ = 0;
  float blurAmount_ = 0.1f;
  float smearCarry_ = 0.2f;
  float edgeSoftness_ = 1.0f;
  float blobSize_ = 0.5f;
  float blobShape_ = 0.0f;
  float blobSoftness_ = 0.5f;
  float blobTravel_ = 0.5f;
  gCArray<SmearBandJob> smearJobs_;
  gCArray<BlurBandJob> blurJobs_;
  gCArray<ScatterBandJob> scatterJobs_;
  CMemBlockT<PaintCell> blobCells_;  // one side x side tile per blob of the segment
  // The scatter's head, radius, blob radius and mixing strength of the segment under way.
  FPoint scatterHead_;
  float scatterRadius_ = 0.0f;
  float blobRadius_ = 0.0f;
  float scatterStrength_ = 0.0f;
  float workingEdgeSoftness_ = 1.0f;
  float workingBlobSize_ = 0.5f;
  float workingBlobShape_ = 0.0f;
  float workingBlobSoftness_ = 0.5f;
  float workingBlobTravel_ = 0.5f;
  float sizeCopy_ = 0.5f;
  float strength_ = 1.0f;
  float workingBlurAmount_ = 0.1f;
  float workingSmearCarry_ = 0.2f;
  float previousStrength_ = 1.0f;
  // The segment's ends, kept by the segment steps.
  FPoint segmentFrom_;
  FPoint segmentTo_;
  float segmentLength_ = 0.0f;
};

template <typename Job>
gCStatus CSmudgeNew::RunBands(gCArray<Job>* jobs, const Job& model, int32_t height, int32_t minRows,
                              uint32_t (*thunk)(void*, uint64_t),
                              void (CSmudgeNew::*prepare)(const Job&)) {
  if (height <= 0) return kStatusOk;
  const int32_t bands = static_cast<int32_t>(WorkerJob::BandCount());
  const bool inline_ =
      WorkerJob::Threading() == 0 || WorkerJob::WorkerCount() < 2 || height < 12 || bands < 2;
  int32_t per = height;
  int32_t count = 1;
  if (!inline_) {
    per = height / (bands - 1) + 1;
    if (per < minRows) per = minRows;
    count = (height + per - 1) / per;
  }
  if (jobs->Reserve(count) != 0) return kStatusNoMemory;
  jobs->RemoveAt(0, jobs->Count());  // keeps the room
  for (int32_t k = 0; k < count; ++k) {
    Job job = model;
    job.firstRow = k * per;
    job.endRow = std::min(height, (k + 1) * per);
    (void)jobs->Add(job);  // within the reserved room: cannot fail
  }
  if (prepare) {
    for (int32_t k = 0; k < count; ++k) (this->*prepare)((*jobs)[k]);
  }
  if (count == 1) {
    (void)thunk(this, 0);  // the band's own answer carries no failure
    return kStatusOk;
  }
  WorkerJob group;
  group.Init();
  for (int32_t k = 0; k < count; ++k)
    if (group.Queue(thunk, this, static_cast<uint64_t>(k)) != 0)
      (void)thunk(this, static_cast<uint64_t>(k));  // a refused band runs here
  group.Wait();
  group.Destroy();
  return kStatusOk;
}
