#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/core/EngineMembers.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/shell/PenState.h"

struct BlendContext;
class CCanvas;
class CDWXBackbone;
class CImage;
class CToolBase;
class CWidget;
class CWidgetWatch;
class SymmetryCanvasHooks;
class gCStream;
struct StrokeTarget;

// Kinds of symmetry; values are stored in painting files and undo records.
enum SymmetryType : uint32_t {
  kSymmetryMirrorH = 0,
  kSymmetryMirrorV = 1,
  kSymmetryMirrorHV = 2,
  kSymmetryRotate = 3,
  kSymmetryMirror = 4,
};

// Tags of the symmetry records: a container and the seven values inside it.
enum SymmetryRecordTag : uint32_t {
  kSymmetryContainerTag = 0xFF004300u,
  kSymmetryActiveTag = 0xFF004301u,
  kSymmetryTypeTag = 0xFF004302u,
  kSymmetrySegmentsTag = 0xFF004303u,
  kSymmetryRotationTag = 0xFF004304u,
  kSymmetryCentreTag = 0xFF004305u,
  kSymmetryEditTag = 0xFF004306u,
  kSymmetryShowControlTag = 0xFF004307u,
};

// The interface command that shows (1) or hides (0) the floating symmetry control.
inline constexpr uint32_t kCommandSymmetryControlShown = 0xB2DFA1CEu;
// Cursor codes of the on-canvas control.
inline constexpr uint32_t kSymmetryCursorCentre = 35;
inline constexpr uint32_t kSymmetryCursorAxis = 40;

// Where a symmetry change is recorded before it happens (undo record type 32, holding the inner
// records of WriteState). The undo journal installs it; until then nothing is recorded.
class SymmetryUndoRecorder {
 public:
  virtual ~SymmetryUndoRecorder() = default;
  virtual gCStatus RecordSymmetryState() = 0;
};
// Null puts the default back (records nothing). Main thread only.
void SetSymmetryUndoRecorder(SymmetryUndoRecorder* recorder);
SymmetryUndoRecorder* GetSymmetryUndoRecorder();

// Symmetry painting: while on, every stroke paints copies of itself mirrored across axes through
// a centre or turned about it. Each extra copy is a clone of the painting tool, filled from its
// settings record; the canvas drives the tool and calls the routers, which hand each clone its
// mapped sample. It also draws the guides over the view, runs the on-canvas control, and keeps
// its state in painting files, undo records and script lines. It claims no message, so every
// message it sees travels on. Main thread only.
class CPaintSymmetryManager final : public EngineSymmetry {
 public:
  explicit CPaintSymmetryManager(CDWXBackbone* engine);
  ~CPaintSymmetryManager() override;
  CPaintSymmetryManager(const CPaintSymmetryManager&) = delete;
  CPaintSymmetryManager& operator=(const CPaintSymmetryManager&) = delete;

  // ---- What the engine and the tools ask ----
  int64_t HandleMessage(uint32_t id, uint64_t sender, uint64_t param, int32_t set) override;
  void ApplyLiveValue(float value) override;
  int32_t CopyCount() override { return copyCount_; }
  int32_t Type() override { return static_cast<int32_t>(type_); }
  float MapAngle(uint32_t cloneIndex, float angle) override;
  FPoint GetCentre() override { return centre_; }
  void SetCentre(FPoint centre) override { SetCentre(centre, 0); }
  int32_t GetTurn() override { return turn_; }
  void SetTurn(int32_t turn) override { turn_ = turn; }
  gCStatus WriteState(gCStream* stream, uint32_t nested) override;
  gCStatus ReadState(gCStream* stream, int64_t size) override;

  // ---- State ----
  void Reset();
  void SetActive(uint32_t active, uint32_t update);
  void ShowUI(uint32_t shown, uint32_t update);
  void SetEdit(uint32_t edit);
  void SetSegments(int32_t count);
  // Each coordinate held to 0..1; a coordinate that is no finite number changes nothing.
  void SetCentre(FPoint centre, uint32_t update);
  // A rotation that is no finite number changes nothing.
  void SetRotation(float turns);
  void SetGuideOpacity(float opacity);
  uint32_t IsActive() const { return active_; }
  uint32_t GetType() const { return type_; }
  int32_t GetSegments() const { return segments_; }
  float GetRotation() const { return rotation_; }
  uint32_t GetEdit() const { return edit_; }
  uint32_t GetShowControl() const { return showControl_; }
  float GetGuideOpacity() const { return guideOpacity_; }
  CCanvas* GetCanvas() const { return canvas_; }
  CWidget* GetGuideWidget() const;
  const gCArray<CToolBase*>& GetClones() const { return clones_; }

  // ---- Copies ----
  // n: 2 for the two mirrors, 4 for both axes, the segments for turns, else the segments made
  // even.
  int32_t ComputeCopyCount() const;
  // The segments in use: the stored count for turns (radial), else made even by rounding down.
  int32_t GetEffectiveSegments() const;
  // In turns.
  float AxisAngle() const;
  gCStatus RebuildClones(uint32_t fromCanvasTool);
  // `base` is the axis angle minus the canvas's view rotation; `centre` in canvas units.
  void TransformSample(const PenState& source, PenState* target, int32_t cloneSlot, int32_t n,
                       float base, FPoint centre) const;
  void MapPoint(uint32_t cloneIndex, float* angle, FPoint* point) const override;

  // ---- Routers: the canvas drives the tool itself after each ----
  void RouteHover(CCanvas* canvas, PenState* pen);
  void RoutePenDown(CCanvas* canvas, StrokeTarget* target, PenState* pen);
  // The clones step the samples the canvas's stroke tool took since the last move (each sample
  // the pen gave, mapped, when that tool is none of ours).
  void RoutePenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen);
  // The tool's last samples to the clones, every EndStroke (clones, then the tool), then every
  // FinishStroke; the first failure.
  gCStatus RoutePenUp(CToolBase* tool, CCanvas* canvas, StrokeTarget* target, PenState* pen);

  // ---- Guides and the on-canvas control ----
  // The overlay widget over the canvas view on which the guides are drawn.
  void AttachBackdrop(CWidget* guideWidget);
  static gCStatus DrawGuides(void* context, CWidget* widget, const IRect& clip, CImage* image,
                             uint32_t opacity, BlendContext& blend);
  void InvalidateGuides();
  void RefreshGuides(uint32_t update);
  bool GuidesShowing() const;
  // The guides' colours at the current opacity: the line, then the gap.
  uint32_t GuideLineColour() const;
  uint32_t GuideGapColour() const;
  uint32_t HitTestControl();
  static gCStatus OnControlButtonDown(void* context, CWidget* widget, CWidget*& handledBy,
                                      IPoint point);
  // One drag step, `point` in the guide widget's root frame; phase 0 grabs, 1 moves, 2
  // releases. 2 while the drag is the control's, else 0.
  uint32_t DragControl(IPoint point, uint32_t phase);

  // ---- Records and script lines ----
  // One inner record's payload of `size` bytes; a payload too short for its value is refused.
  gCStatus ReadStateChunk(gCStream* stream, uint32_t tag, int64_t size);
  // The line as it would be recorded, without the command-event prefix.
  gCString ScriptCommandFields(EngineScriptManager& script) const;
  void WriteScriptCommand();
  gCStatus ReadScriptCommand(const gCString& text);

 private:
  struct DragState {
    uint32_t hit = 0;
    FPoint centre;  // canvas units, at the grab
    float rotation = 0.0f;
    float angle = 0.0f;
    IPoint last;
    bool changed = false;
  };

  // Copy i of a sample under axis angle phi, centre in canvas units.
  void MapSample(const PenState& source, PenState* target, int32_t cloneSlot, int32_t n, float phi,
                 FPoint centre) const;
  FPoint CentreInCanvas() const;
  // `step` (clone, its copy of the sample) for each clone in order.
  template <class Step>
  void ForEachCopy(const PenState& pen, Step step);
  // The samples the tool took since the last hand-on, each to every copy.
  void HandOnTakenSamples(CToolBase* tool, CCanvas* canvas, StrokeTarget* target);
  // The centre in the guide widget's frame.
  FPoint CentreInView() const;
  // The view's rotation in turns; 0 without a canvas.
  float ViewRotation() const;
  void DropClones();
  void RunControlCommand(uint32_t shown);
  // Edit off (or the control hidden): the backdrop takes the focus back and the guide widget
  // lets every press through.
  void ApplyEditToWidget(uint32_t edit);
  void RecordUndo();
  bool PointerTaken() const;
  void SendToClones(uint32_t id, uint64_t sender, uint64_t param, int32_t set);
  int64_t SetByMessage(uint32_t id, uint64_t sender, uint64_t param);

  CDWXBackbone* engine_;
  uint32_t active_ = 0;
  uint32_t type_ = kSymmetryMirror;
  FPoint centre_{0.5f, 0.5f};
  float rotation_ = 0.0f;
  int32_t segments_ = 4;
  CCanvas* canvas_ = nullptr;
  CWidget* guideWidget_ = nullptr;
  std::unique_ptr<CWidgetWatch> guideWatch_;
  float guideOpacity_ = 0.5f;
  uint32_t guideColour_ = 0xFFB0B070u;
  uint32_t edit_ = 0;
  uint32_t showControl_ = 1;
  gCArray<CToolBase*> clones_;
  int32_t copyCount_ = 1;
  int32_t turn_ = 0;
  DragState drag_;
  std::unique_ptr<SymmetryCanvasHooks> hooks_;
};
