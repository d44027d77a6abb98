#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/layers/hosts/CanvasTool.h"
#include "engine/tools/base/CToolProperty.h"
#include "engine/tools/base/StrokeSample.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/stroke/SegmentPhase.h"
#include "framework/core/CColourValue.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/shell/CTimer.h"

class CCanvas;
class CPaintCellMap;
class GrainMemo;
class GrainSampler;
class gCStream;
struct CStrokeRecord;
struct PaintCell;
struct StrokeStartState;
struct StrokeTarget;

// One band of the grain probe under the head, queued on the worker pool.
struct GrainProbeJob {
  StrokeTarget* target = nullptr;
  IRect head;
  float diameter = 0.0f;
  int32_t firstRow = 0;  // from the head rectangle's top
  int32_t rowCount = 0;
  int32_t shift = 1;
};

// One band of rows of a swept quad, queued on the worker pool.
struct SegmentRowsJob {
  StrokeTarget* target = nullptr;
  int32_t foldMode = -1;  // -1 not folded; 5 and 6 the two halves of a fold
  FPoint fold;
  int32_t firstRow = 0;
  int32_t endRow = 0;      // exclusive
  bool ownThread = false;  // on the tool's own thread, where the grain memo may be read
};

// Consecutive covered cells of one row of a quad, all in one tile, with what Dab takes for
// each: the grain, where the cell lies (along, across: two floats a cell), the head's width
// there and the edge coverage.
struct DabRun {
  PaintCell* cells = nullptr;
  int32_t x = 0;  // the first cell's column
  int32_t y = 0;
  int32_t count = 0;
  const int32_t* grain = nullptr;
  const float* alongAcross = nullptr;
  const float* width = nullptr;
  const int32_t* coverage = nullptr;
};

// A setting read from a file or sent by a script, held to its range; NaN takes the low end.
inline float ClampSetting(float value, float low, float high) {
  if (!(value >= low)) return low;
  return value > high ? high : value;
}

// Base of every painting and view tool: its identity and common settings, the state of the
// stroke under way, the stroke counter and random generator, the modifier lists and the lock
// its dab kernels share. The engine makes one of each tool (MakeTool); symmetry makes clones
// of the current tool from its settings record. The canvas drives it through CanvasTool.
class CToolBase : public CanvasTool {
 public:
  CToolBase();
  ~CToolBase() override;
  CToolBase(const CToolBase&) = delete;
  CToolBase& operator=(const CToolBase&) = delete;

  // Property, size, reset, palette and modifier messages; the rest goes to HandleToolMessage.
  // `data` points to the message's value; isSet 0 asks for it.
  int64_t HandleMessage(uint32_t id, uint64_t sender, uint64_t data, int32_t isSet) override;
  virtual int64_t HandleToolMessage(uint32_t id, uint64_t sender, uint64_t data, int32_t isSet);

  // Weight, stroke blending and envelope back to their defaults, then the default modifier
  // lists and the head. Size, auto-clean, stroke count and travel distance stay.
  virtual gCStatus ResetToDefaults();
  virtual void ResetStrokeCount() { strokeCount_ = 0; }
  // Called by the factory right after construction.
  virtual gCStatus Initialise();
  void InvalidateHead() override;
  // The engine switches to another tool; non-zero refuses the switch.
  virtual gCStatus Deactivate() { return 0; }
  gCStatus InstallModifiers() override { return 0; }
  virtual void ApplyModifiers() {}
  // The head angle in turns as this copy paints it: mirrored on odd clones unless radial.
  virtual float GetMirroredValue();

  uint32_t GetToolId() const override { return toolId_; }
  uint32_t GetCloneIndex() const { return cloneIndex_; }
  // Flipped by a tool when a sample carries the pen's button flag; what it toggles is the
  // tool's own choice.
  uint32_t GetButtonToggle() const { return buttonToggle_; }
  void SetCloneIndex(uint32_t index) { cloneIndex_ = index; }
  // Whether presets can be made of the tool: every painting tool, never a view tool.
  uint32_t AllowsPresets() const { return allowsPresets_; }

  // 0.01 to 10; a value that is not a number changes nothing.
  virtual void SetSize(float size);
  virtual void SetScaledSize(float size, float scale);
  float GetScaledSize() override { return size_; }
  virtual float GetSizeForSample(const StrokeSample& sample);
  virtual float GetNominalSize(const StrokeSample& sample) { return GetSizeForSample(sample); }
  virtual float GetSampleSize(const StrokeSample& sample) { return GetSizeForSample(sample); }
  virtual float GetTapSize(const StrokeSample& sample) { return GetSizeForSample(sample); }
  virtual float GetMinSize() = 0;
  virtual float GetMaxSize() = 0;
  virtual float GetDabSpacing(float size) = 0;
  virtual void SetUpHead() = 0;

  // Also the bias of the simulated mouse pressure.
  float GetWeight() override { return weight_; }
  // Held to 0..1 as the panels send it; a value that is not a number changes nothing.
  virtual void SetWeight(float weight);
  virtual uint32_t SupportsAutoClean() { return 0; }
  virtual uint32_t GetAutoClean() { return autoClean_; }
  virtual void SetAutoClean(uint32_t value);

  virtual uint32_t GetStateFlag() { return stateFlag_; }
  virtual gCStatus SetStrokeCount(int32_t count) {
    strokeCount_ = count;
    return 0;
  }
  virtual int32_t GetStrokeCount() { return strokeCount_; }
  virtual int32_t GetSegmentCount() { return static_cast<int32_t>(segmentCount_); }
  virtual uint32_t GetAlternate() { return alternate_; }
  virtual void SetAlternate(uint32_t value) { alternate_ = value; }
  virtual void SetTravelDistance(uint32_t distance) { travelDistance_ = distance; }
  virtual uint32_t GetTravelDistance() { return travelDistance_; }

  // The settings record. ReadSettings reads up to `end` (the stream's length when negative):
  // every length in the record is held to the bytes before it.
  virtual gCStatus WriteSettings(gCStream* stream);
  virtual gCStatus ReadSettings(gCStream* stream, uint32_t applySize, int64_t end = -1);
  virtual gCStatus WriteOwnSettings(gCStream*) { return 0; }
  virtual gCStatus ReadOwnSettings(gCStream*, uint32_t) { return 0; }

  // Radians 0 to 2 pi: the head's cross axis against the view.
  virtual float GetHeadAngle();
  virtual float GetTilt(const StrokeSample& sample) { return sample.pen.tilt; }
  // Radians, not reduced: the pen's azimuth, or the stroke direction while the pen is upright.
  virtual float GetDabAngle(const StrokeSample& sample);
  // ---- What the outline cursor asks; each answer leaves the stroke as it was ----
  // The mark's diameter for a sample, in canvas units.
  virtual float GetOutlineSize(const StrokeSample& sample) { return GetSampleSize(sample); }
  // Radians: the mark's angle.
  virtual float GetOutlineAngle(const StrokeSample& sample) { return GetDabAngle(sample); }
  // The mark's second radius over its radius.
  virtual float GetOutlineAspect() { return 1.0f; }
  // Non-zero when the mark takes the tool's second shape (a square-ended head, not the
  // ellipse); the tools with two shapes answer it.
  virtual uint32_t GetOutlineVariantFlag() { return 0; }
  // The outline's nominal pressure: the simulated mouse pressure's weight.
  float GetValue20() { return GetWeight(); }
  // The pen sample the tool carries: its newest.
  PenState GetCarryOverRecord() const { return newestSample_.pen; }
  // The outline's size is asked as if far into a stroke, then the length goes back.
  void SetStrokeLength(float length) { strokeLength_ = length; }
  virtual gCStatus OnTick() { return 0; }
  virtual float GetTapLengthFactor() { return 1.0f; }
  virtual uint32_t PaintsWhenStill() { return 0; }
  // Set while someone else feeds the samples (a stroke through a view beside the canvas): the
  // pen move then reads no newer samples of its own, as the canvas's pointer is not the pen's.
  void SetExternalSample(uint32_t on) { externalSample_ = on; }
  uint32_t GetExternalSample() const { return externalSample_; }
  virtual uint32_t SuppressStillSteps() { return 0; }
  virtual float GetSegmentFactor() { return 1.0f; }
  virtual float GetEndSegmentFactor() { return 1.0f; }
  virtual float GetStartSegmentFactor() { return 1.0f; }
  virtual float GetDirectionInertia() { return 3.0f; }
  virtual CColourValue* GetPaintColour(CColourValue* colour);
  // The engine's current metallic value, 0 to 1.
  virtual float GetColourValue();
  virtual uint32_t UsesPickup() { return 0; }
  // Mixes the cell sampled under a load entry (null where none) into it.
  virtual void ExchangePaint(PaintCell*, PaintLoadEntry*, int32_t) {}

  // ---- Paint load ----
  // Every entry the current colour with amount 5; the previous load is left alone.
  virtual void ResetPaintLoad();
  // Before each quad: the tool's preparation, then pickup and smoothing for tools that pick up.
  virtual void ApplyDab(StrokeTarget* target);
  virtual void BeforeDab(StrokeTarget*) {}
  // Samples the wet paint under the current edge into the load, one cell per entry.
  virtual void PickUpPaint(StrokeTarget* target);
  // The cell under each entry's place along the current edge; onCanvas[k] false where none
  // (off the canvas or under a locked selection). False, with nothing sampled, for an edge
  // under a cell long or a target without cells.
  bool SamplePickupPlaces(StrokeTarget* target, PaintCell* sampled, bool* onCanvas);
  // Lets the paint run sideways between neighbouring entries: a [1, 2, 1] / 4 pass.
  virtual void UpdatePaintLoad();
  PaintLoadEntry* PaintLoad() { return currentState_.load; }
  PaintLoadEntry* PreviousPaintLoad() { return previousState_.load; }

  // ---- Head sampling, at x (0 to 1 across the head) of a head w canvas units wide ----
  // Narrow heads average the entries under one unit, wide ones interpolate. On the averaging
  // path the two outputs are added to (callers clear them) and the answer means nothing.
  uint8_t SampleHeadProfile(float* first, float* second, float x, float w);
  // The previous load (mix 0) blended into the current one (mix 1), and the profile's first
  // value into `value` (added to on the averaging path).
  void SamplePaintLoad(PaintCell* out, float* value, float mix, float x, float w);
  // SamplePaintLoad of each cell of a run from an empty cell and a value of 0, mixed by the
  // place along, across at the place across (mirrored on an alternate quad).
  void SampleRunLoads(const DabRun& run, PaintCell* out, float* value);
  float SampleTable(const float* table, float x, float w);

  // ---- Dab jobs ----
  // Paints the quad from the previous edge to the current edge, calling Dab for every covered
  // cell, and writes the quad's dirty rectangle. kStatusNoMemory when the job records cannot
  // grow (nothing painted); the canvas's undo status when it cannot save the tiles.
  virtual gCStatus LayDabs(StrokeTarget* target, IRect* dirty);
  // Scan-converts the quad in row bands (one inline band for small quads or no threading).
  virtual gCStatus RunDabJobs(StrokeTarget* target, int32_t foldMode, FPoint fold);
  // Rows [firstRow, endRow) of the quad; kStatusNoMemory without cells or grain.
  virtual gCStatus RasteriseSegment(StrokeTarget* target, int32_t foldMode, FPoint fold,
                                    int32_t firstRow, int32_t endRow);
  // The soft extremes of the grain under the head over some of its rows, merged into the
  // grain range.
  void ProbeGrainRange(StrokeTarget* target, const IRect& head, float diameter, int32_t firstRow,
                       int32_t rowCount, int32_t shift);
  // Bands of `per` rows, `count` of them, probed one after another on this thread; the
  // tool's own thread may read the grain memo.
  void ProbeGrainBands(StrokeTarget* target, const IRect& head, float diameter, int32_t per,
                       int32_t count, int32_t shift, bool ownThread = false);
  static uint32_t RunGrainProbeJob(void* tool, uint64_t job);
  static uint32_t RunSegmentJob(void* tool, uint64_t job);
  // The tool's paint, per covered cell: grain value, where the cell lies (along, across; 0 to
  // 1), the head's width there and the edge coverage (0 to 256).
  virtual void Dab(PaintCell*, int32_t, const float*, float, int32_t) {}
  // What the rasteriser calls, with the cell's place on the layer: a tool whose paint draws
  // random numbers keys them to the place, so no split into row bands changes a cell.
  virtual void DabAt(PaintCell* cell, int32_t /*x*/, int32_t /*y*/, int32_t grain,
                     const float* alongAcross, float width, int32_t coverage) {
    Dab(cell, grain, alongAcross, width, coverage);
  }
  // A run of a row's cells, left to right, as DabAt would take them one by one. A brush whose
  // dab has work shared by every cell of a quad overrides it to do that work once.
  virtual void DabRow(const DabRun& run);
  // Where across the quad its dabs leave every cell as it was: at across <= *below or >=
  // *above. The row walk passes over rows that lie wholly there. Nowhere by default.
  virtual void QuietAcross(float* below, float* above) const {
    *below = -1.0f;
    *above = 2.0f;
  }
  // On: every cell is laid through DabAt one at a time, as under a selection mask. The
  // reference the run path is held to; off by default.
  void SetCellByCellDabs(bool on) { cellByCellDabs_ = on; }

  // ---- Pen events ----
  // The canvas calls these while the pen hovers and paints; the symmetry router calls them on
  // the clones (live 0). Samples are in canvas units; a sample with a field that is not a
  // finite number is dropped (PenDown refuses it with kStatusBadParameter).
  gCStatus Hover(CCanvas* canvas, PenState* pen) override;
  // A locked layer is refused through the interface (its answer returned) with the tool as it
  // was.
  gCStatus PenDown(CCanvas* canvas, StrokeTarget* target, PenState* pen) override;
  // Takes the sample and steps the stroke in slices of about 30 ms (60 ms with a backlog);
  // Escape or the stall guard ends a slice early and the next move steps the rest.
  gCStatus PenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen, uint32_t live) override;
  // EndStroke then FinishStroke, the finish also after a failed end (its coverage must not
  // wait for the next stroke's colour); the end's failure is returned first.
  gCStatus PenUp(CCanvas* canvas, StrokeTarget* target, PenState* pen) override;
  // Steps what is pending and lays the last segments; 0 or the failed step's or refresh's
  // status.
  virtual gCStatus EndStroke(CCanvas* canvas, StrokeTarget* target, PenState* pen);
  // Counts the stroke, reseeds the generator and lays the stroke's coverage into the cells
  // once (never from a clone). The merge's failure is returned; the coverage then stays.
  virtual gCStatus FinishStroke(CCanvas* canvas, StrokeTarget* target);
  // Script playback: one recorded move sample, stepped without reading the pen (kStatusCancelled
  // when Escape or the stall guard stopped it), one sample queued without stepping, and the
  // end and finish of a replayed stroke in one call. A played move steps until nothing is
  // left, or `stepLimit` steps when that is not negative: as many as the recorded stroke made
  // before its next sample.
  virtual gCStatus ReplayMove(CCanvas* canvas, StrokeTarget* target, PenState* pen,
                              uint32_t testMove, int32_t stepLimit = -1);
  virtual gCStatus ReplayQueueSample(CCanvas* canvas, StrokeTarget* target, PenState* pen);
  virtual gCStatus ReplayEnd(CCanvas* canvas, StrokeTarget* target, PenState* pen);

  // Under symmetry the copies paint from the samples the tool itself took, so that they are its
  // mirror images and a script, which keeps only those, plays them back. The tool keeps what it
  // took since the symmetry router last handed it on; a copy takes such a sample as it is and
  // steps it (0, kStatusCancelled when Escape or the stall guard stopped it, or a failed step's
  // or refresh's status).
  const gCArray<PenState>& GetSamplesForCopies() const { return samplesForCopies_; }
  void ForgetSamplesForCopies() { (void)samplesForCopies_.RemoveAll(); }  // always kStatusOk
  gCStatus FollowSample(CCanvas* canvas, StrokeTarget* target, PenState* pen);

  // What a preview stroke saves, resets and puts back: the newest sample and its corner mark,
  // the travel distance, the hover smoothing's primed flag, the alternate and stencil-walk
  // flags as the two modes, where the stepping stands, the stroke length, and the stroke and
  // segment counts as the counters. A reset is the state before the first stroke.
  void SaveStrokeState(ToolStrokeState* state) override;
  void RestoreStrokeState(const ToolStrokeState& state) override;
  void ResetStrokeState() override;

  // A stroke record as before any stroke; the snapshot of this tool's stroke start.
  static void ResetStrokeRecord(CStrokeRecord* record);
  void FillStrokeRecord(CStrokeRecord* record, const StrokeSample& down) const;
  // Its inverse for a played stroke: both heads without their paint tables, the newest and
  // previous samples, and the first three samples of the record's step window (the rest of
  // the window left as a fresh stroke has it).
  void RestoreStrokeHeads(const CStrokeRecord& record);
  // The rest of a played stroke's start, before its pen down: what `start` sets (the time since
  // the last step counted back from StrokeClockNow); what it leaves unset stays.
  void RestoreStrokeStart(const StrokeStartState& start);

  // ---- The stroke's own time (StrokeClock.h) ----
  // Milliseconds from the pen down to the newest sample taken, or to the pen up once lifted.
  uint32_t GetStrokeTime() const { return strokeClock_ - downClock_; }
  // The steps made since the newest sample while the stepping after it has not run out (a
  // time slice ended it, or a sample was read inside the slice), or -1 when it ran out.
  int32_t GetUndrainedSteps() const { return stepsDrained_ ? -1 : stepsSinceSample_; }
  static void CopyStrokeState(StrokeState* to, const StrokeState& from) { *to = from; }
  static StrokeState CopyConstructStrokeState(const StrokeState& from) { return from; }

  const StrokeSample& GetNewestSample() const { return newestSample_; }
  const StrokeSample& GetPreviousSample() const { return previousSample_; }
  uint32_t GetPenMoveCount() const { return penMoveCount_; }
  uint32_t GetStrokeActive() const { return strokeActive_; }
  float GetPeakPressure() const { return peakPressure_; }

  // ---- Stroke stepping ----
  // The first sample of a stroke: the pending samples and the step window hold only it.
  // The step timer runs on from the previous stroke.
  void StartStepping(const StrokeSample& first);
  // Appends a pen sample to the walk, taken now (StrokeClockNow). One with a field that is not a
  // finite number would make every later step NaN: it is refused with kStatusBadParameter and
  // nothing changes.
  gCStatus QueueStepSample(const StrokeSample& sample);
  // One step along the spline through the pending samples at the tool's spacing: 1 when it
  // produced one (the first window sample is then the next head position), 0 when it needs
  // more samples. `zoom` is the canvas's zoom factor.
  int32_t StepStroke(float zoom);
  // Moves the head to the step StepStroke produced and paints the quad to it. The segment
  // steps' status; the segment count grows only on 0 or 2.
  gCStatus StepHead(StrokeTarget* target, IRect* dirty);
  // Paint one step into the target; `dirty` receives the union of what they painted. They
  // stop at the first failure of LayDabs and return it; the travel distance then stays.
  virtual gCStatus StepSegmentStart(StrokeTarget* target, IRect* dirty);
  virtual gCStatus StepSegment(StrokeTarget* target, IRect* dirty);
  virtual gCStatus StepSegmentEnd(StrokeTarget* target, IRect* dirty);
  // The oil brush keeps the full width at a moved stroke's end while blunt.
  virtual uint32_t KeepsStrokeEndWidth() { return 0; }
  // Half the size of the sample with its pressure held to 0..1.
  float GetHeadRadius(const StrokeSample& sample);
  SegmentPhase GetSegmentPhase() const { return segmentPhase_; }
  int32_t GetPendingSampleCount() const { return pendingSamples_.Count(); }
  const StrokeSample& GetStepWindow(int32_t index) const {
    return stepWindow_[index < 0 ? 0 : (index > 2 ? 2 : index)];
  }
  float GetStepPosition() const { return stepPosition_; }
  void SetPenMoveCount(uint32_t count) { penMoveCount_ = count; }
  void SetStencilWalk(uint32_t on) { stencilWalk_ = on; }
  void SetPeakPressure(float pressure) { peakPressure_ = pressure; }

  // The stepping state a quad is painted from: E1, E2 are the current state's corners, P1, P2
  // the previous state's.
  StrokeState& CurrentState() { return currentState_; }
  StrokeState& PreviousState() { return previousState_; }
  // The canvas the stroke paints on; the pen-down code sets it.
  void SetCanvas(ToolCanvas* canvas) { canvas_ = canvas; }
  ToolCanvas* GetCanvas() const { return canvas_; }
  float GetStrokeLength() const { return strokeLength_; }
  float GetCentreStep() const { return centreStep_; }
  FPoint GetHeadCentre() const { return headCentre_; }
  // How many row bands the last RunDabJobs planned for its quad (0 when too few rows for a
  // split); a quad too small for the pool runs its planned bands as one walk here.
  int32_t GetQueuedRowBands() const { return queuedRowBands_; }
  // Widens the canvas's dirty spans by an inclusive cell rectangle, held to the canvas.
  virtual void AddDirtyRect(const IRect& rect);

  // Properties: the list (appended to an array that owns the records), one value by id.
  virtual gCStatus GetPropertyList(gCArray<CToolProperty*>* list);
  virtual gCStatus SetProperty(uint32_t id, float value);
  float GetProperty(uint32_t id) override;
  uint32_t HasProperty(uint32_t id) override;
  // Only the text tool has text settings.
  void SetTextProperty(uint32_t, uint64_t) override {}

  // Modifier lists 0 to 3; another index is refused with kStatusBadParameter (lookups answer
  // kNoModifier).
  gCStatus SetModifierList(uint32_t list, const ToolModifier* entries, int32_t count);
  gCStatus SetModifierAmount(uint32_t list, uint32_t id, float amount);
  float GetModifierAmount(uint32_t list, uint32_t id) const;
  const gCArray<ToolModifier>& ModifierList(uint32_t list) const { return modifiers_[list & 3u]; }
  // A new wheel value (0 to 1) applied through list 1.
  void ApplyLivePenValue(float wheel);

  // Counts a finished stroke (a count that would turn negative starts again at 0) and reseeds
  // the random generator with it, so a replayed stroke draws the same numbers.
  void CountFinishedStroke();
  ToolRandom& Random() { return random_; }

  // At pen down: the map lays the finished stroke with this blend mode's function.
  static void SelectStrokeBlend(CPaintCellMap* map, uint32_t mode);

  uint32_t GetHeadDirty() const { return headDirty_; }
  float GetHeadAngleSetting() const { return headAngle_; }
  uint32_t GetStrokeBlendMode() const { return strokeBlendMode_; }
  float GetStrokeOpacity() const { return strokeOpacity_; }
  uint32_t GetEngineChangePending() const { return engineChangePending_; }

 protected:
  // Keeps, in the before-paint map, every layer tile under the rectangle that holds a partly
  // masked pixel, before any band paints.
  gCStatus StoreMaskedTiles(StrokeTarget* target, const IRect& rect);
  // Empties the four modifier lists and installs the tool's own.
  gCStatus RestoreDefaultModifiers();
  // True on a symmetry clone while two or more copies paint: such a copy tells nobody.
  bool IsSilentClone() const;
  // The stepping state of a fresh stroke, for tools that paint their stroke again at pen up:
  // nothing stepped or travelled, no grain measured, the head centre at the head.
  void RestartStepsForReplay();
  // Tells the UI that the user changed this tool's settings, unless a silent clone.
  void NotifyUserChanged();
  // The property set of the messages: refuses values that are not numbers and holds sliders
  // to 0..1 before the tool's SetProperty sees them.
  gCStatus SetPropertyChecked(uint32_t id, float value);

  uint32_t toolId_ = 0;
  float size_ = 0.5f;
  uint32_t alternate_ = 0;
  float weight_ = 0.5f;
  uint32_t autoClean_ = 1;
  uint32_t fixedHeadAngle_ = 0;
  float headAngle_ = 0.0f;
  float headProfile_[120][2] = {};  // pairs across the head
  uint32_t strokeBlendMode_ = 0;
  float strokeOpacity_ = 1.0f;
  uint32_t envelopeOn_ = 0;
  float envelopeThreshold_ = 0.0f;
  float envelopeRise_ = 0.0f;
  float envelopeHold_ = 0.0f;
  float envelopeFall_ = 0.0f;
  float envelopeFloor_ = 0.0f;
  uint32_t segmentCount_ = 0;  // counters that only grow wrap, unsigned
  int32_t strokeCount_ = 0;
  uint32_t hoverPrimed_ = 0;
  uint32_t headDirty_ = 0;
  float peakPressure_ = -10000.0f;
  uint32_t stencilWalk_ = 0;
  uint32_t externalSample_ = 0;
  ToolCanvas* canvas_ = nullptr;
  uint32_t strokeActive_ = 0;
  uint32_t engineChangePending_ = 0;
  StrokeState previousState_;
  StrokeState currentState_;
  StrokeSample newestSample_;
  StrokeSample previousSample_;
  uint32_t penMoveCount_ = 0;
  float stepPosition_ = 0.0f;
  float stepDistance_ = 0.0f;
  float strokeLength_ = 0.0f;
  SegmentPhase segmentPhase_ = kPhaseStart;
  CTimer sampleTimer_;
  // StrokeClockNow when the newest sample was taken (the pen went down, or up), when the pen
  // went down, and at the last step made; the still steps of a resting pen read these, never
  // the clock of the moment, so that a played stroke can be given the times it was made at.
  uint32_t strokeClock_ = 0;
  uint32_t downClock_ = 0;
  uint32_t stepStamp_ = 0;
  // Steps made since the newest sample, and whether StepStroke has since answered 0.
  int32_t stepsSinceSample_ = 0;
  bool stepsDrained_ = true;
  gCArray<StrokeSample> pendingSamples_;
  gCArray<PenState> samplesForCopies_;
  StrokeSample stepWindow_[3];
  CTimer moveTimer_;
  ToolRandom random_;
  uint32_t travelDistance_ = 0;
  float centreStep_ = 0.0f;
  FPoint previousHeadCentre_;
  FPoint headCentre_;
  uint32_t stateFlag_ = 1;
  std::mutex toolLock_;
  uint32_t cloneIndex_ = 0;
  uint32_t buttonToggle_ = 0;
  uint32_t allowsPresets_ = 1;
  gCArray<ToolModifier> modifiers_[kModifierListCount];
  gCArray<GrainProbeJob> probeJobs_;
  gCArray<SegmentRowsJob> segmentJobs_;
  int32_t queuedRowBands_ = 0;
  // Off for a tool whose dabs never read the head's width: the row walk then skips a square
  // root a cell, and its runs carry no widths (DabRun::width null, DabAt given 0).
  bool readsDabWidth_ = true;
  // Off for a tool whose dabs never read the grain: no grain range is probed (it stays 0 to 0)
  // and its runs carry grain 0, as on a paper of no strength.
  bool readsGrain_ = true;
  // The memo bound to `grain` for this stroke, for a walk over `rows` rows and `columns`
  // columns; null without room for it or for a walk too large to keep its blocks. Only the
  // tool's own thread may use it.
  GrainMemo* GrainMemoFor(const GrainSampler& grain, int64_t rows, double columns);

 private:
  bool cellByCellDabs_ = false;
  // The grain of the stroke's cells, read on the tool's own thread only; made at first use.
  std::unique_ptr<GrainMemo> grainMemo_;
  // The cells of a quad's rows; widens the dirty spans of the changed rows and reports the
  // first and last changed row (-1 when none changed).
  void RasteriseRows(const SegmentRowsJob& job, int32_t* firstChanged, int32_t* lastChanged);
  // The dirty spans of the changed rows and their neighbours widened to each other's.
  void WidenChangedRows(int32_t firstChanged, int32_t lastChanged);

  // Moves the step window on by `sample` and turns the head to it.
  void PushStep(const StrokeSample& sample, bool fine);
  // ---- Pen event helpers ----
  // The canvas of the event under way becomes the one the dabs paint on.
  void BindCanvas(CCanvas* canvas);
  // Hover of the tools that keep a queue of hover samples (airbrush, clone brush).
  void HoverQueue(const PenState& pen, float zoom);
  // Peak pressure; before the first segment every held sample rises to it.
  void RaiseToPeak(PenState* pen);
  // Appends an accepted sample with its corner test, records it (`record`) and makes it the
  // newest.
  void TakeSample(const PenState& pen, int32_t pendingBefore, bool record);
  // The move test of a live or made sample: considered (time or distance), then taken.
  void AcceptSample(PenState pen, uint32_t live, float minimumMove);
  // A stencil-edge walk of the sample: every point but the last is fed to `feed` (PenMove or
  // ReplayMove, with `flag`); the last replaces the sample. 0 or the walk's or a point's
  // failure.
  using PointFeed = gCStatus (CToolBase::*)(CCanvas*, StrokeTarget*, PenState*, uint32_t);
  gCStatus WalkStencilEdge(CCanvas* canvas, StrokeTarget* target, PenState* pen, PointFeed feed,
                           uint32_t flag);
  // A point of a played sample's stencil walk, stepped as a played move.
  gCStatus ReplayWalkPoint(CCanvas* canvas, StrokeTarget* target, PenState* pen, uint32_t testMove);
  // One sample read from the pen inside a slice, prepared as the canvas prepares its own.
  void PollPen(CCanvas* canvas, float minimumMove);
  // The long slice lets the application tick with the head shown at the pointer.
  void TickWithPointer(CCanvas* canvas);
  // Directions and normals for the last steps of a stroke, then the head on `next`.
  void TurnForEnd(const StrokeSample& next);
  // Steps what is pending at the end of a stroke (replay: from the first segment, no fade,
  // no abort, refreshing every 250 ms); `fade` carries the oil brush's fading factor.
  gCStatus StepRemaining(StrokeTarget* target, bool replay, float* fade);
  // The tail and end steps; `tail` says whether the tail step runs.
  gCStatus StepLast(StrokeTarget* target, bool tail, float* fade);
  // Refreshes a non-empty rectangle on the canvas and resets its dirty rows.
  gCStatus Refresh(IRect* rect);
  // The stepping of a replayed or followed sample: what is pending is stepped (`stepLimit`
  // steps at most when not negative) and refreshed, whatever the time it takes, so that a
  // slow machine takes the same steps. 0, kStatusCancelled when Escape or the stall guard
  // stopped it, or a failed step's or refresh's status.
  gCStatus StepTakenSample(CCanvas* canvas, StrokeTarget* target, int32_t stepLimit = -1);
  // The oil brush fades its head over the last steps unless its full-end switch is on.
  bool FadesAtEnd();
  // Escape held or the stall guard run out.
  static bool AbortRequested();
  // The clone brush's coverage comes from its source; every other tool's in the colour.
  gCStatus CommitCoverage(StrokeTarget* target);

  // ApplyDab then LayDabs, the rectangle joined into `dirty` (seeded when `first`).
  gCStatus PaintQuad(StrokeTarget* target, IRect* dirty, bool first);

  CanvasToolView eventView_;

  // Merged by the row bands of one quad under the tool lock.
  int32_t changedFirst_ = -1;
  int32_t changedLast_ = -1;
};

// A point of the Catmull-Rom spline through p1 and p2 at t (0 to 1).
FPoint CatmullRomPoint(const FPoint& p0, const FPoint& p1, const FPoint& p2, const FPoint& p3,
                       float t);
