/*
 * Repeats the strokes of the current tool at the symmetric places by running clones of that tool
 * next to it. The settings held here decide how many clones RebuildClones makes and where
 * ForEachCopy maps each pen sample. A stroke must pass through RoutePenDown, RoutePenMove and
 * RoutePenUp in this order: the first makes fresh clones, the second hands on the samples the tool
 * took, the third finishes all of them. HandleMessage reads and sets the properties and keeps the
 * clones in line with changes of tool, canvas and painting.
 */
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"

#include <cmath>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/detail/MessageParam.h"
#include "engine/backbone/detail/SymmetryCanvasHooks.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCMemFile.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/CWidgetWatch.h"

namespace {

// The symmetry property messages; each set is recorded and ends with a script line.
constexpr uint32_t kMsgActive = 0xFF00116Au;
// HandleMessage treats everything from kMsgActive to kMsgControlShown as a property, and its
// default cases stand for kMsgControlShown. The ids must stay consecutive, and a new one between
// them needs cases of its own.
constexpr uint32_t kMsgType = 0xFF00116Bu;
constexpr uint32_t kMsgSegments = 0xFF00116Cu;
constexpr uint32_t kMsgRotation = 0xFF00116Du;
constexpr uint32_t kMsgCentre = 0xFF00116Eu;
constexpr uint32_t kMsgEdit = 0xFF00116Fu;
constexpr uint32_t kMsgControlShown = 0xFF001170u;
// Messages the clones must not see again.
constexpr uint32_t kKeptFromClones[] = {0xFF000015u, 0xFF000016u, 0xFF000026u, 0xFF001071u,
                                        0xFF0010FCu};
// Passed on to the clones whether they ask or set.
constexpr uint32_t kAlwaysPassed[] = {engine_msg::kColourToTool, engine_msg::kToolNotice,
                                      0xFF0010F4u, 0xFF001103u, 0xFF001150u};

constexpr int32_t kMinSegments = 2;
constexpr int32_t kMaxSegments = 100;

// Stands in while no recorder is set, so gRecorder is never null and RecordUndo needs no test.
class NoUndoRecorder final : public SymmetryUndoRecorder {
 public:
  gCStatus RecordSymmetryState() override { return kStatusOk; }
};
NoUndoRecorder gNoRecorder;
SymmetryUndoRecorder* gRecorder = &gNoRecorder;

template <class T>
bool In(const T& list, uint32_t id) {
  for (const uint32_t x : list)
    if (x == id) return true;
  return false;
}

}  // namespace

// Null brings back the recorder that does nothing. The pointer is not owned here, so a recorder
// must be replaced before it is destroyed.
void SetSymmetryUndoRecorder(SymmetryUndoRecorder* recorder) {
  gRecorder = recorder != nullptr ? recorder : &gNoRecorder;
}
SymmetryUndoRecorder* GetSymmetryUndoRecorder() { return gRecorder; }

// Reset already sends a command through GetEngineHost, so the host has to exist before a manager
// is made.
CPaintSymmetryManager::CPaintSymmetryManager(CDWXBackbone* engine)
    : engine_(engine), hooks_(std::make_unique<SymmetryCanvasHooks>(this)) {
  Reset();
}

// The hooks hold a pointer to this object and go first, before the clones. The guide widget is not
// deleted here and may live on, so its callbacks are taken off.
CPaintSymmetryManager::~CPaintSymmetryManager() {
  hooks_.reset();
  DropClones();
  if (CWidget* guide = GetGuideWidget()) {
    guide->SetDrawCallback(nullptr, nullptr);
    guide->SetLeftDownCallback(nullptr, nullptr);
  }
}

// guideWidget_ is a plain pointer that can outlast its widget; the watch tells whether it still
// holds. Ask here for each use instead of reading the field.
CWidget* CPaintSymmetryManager::GetGuideWidget() const {
  return guideWatch_ && guideWatch_->Alive() ? guideWidget_ : nullptr;
}

// Slots may be null after a rebuild that failed, which delete accepts. A copyCount_ of 1 means the
// tool paints alone.
void CPaintSymmetryManager::DropClones() {
  for (int32_t i = 0; i < clones_.Count(); ++i) delete clones_[i];
  (void)clones_.RemoveAll();  // always kStatusOk
  copyCount_ = 1;
  turn_ = 0;
}

void CPaintSymmetryManager::RunControlCommand(uint32_t shown) {
  // The command gets the address of this local, which is valid only until HandleCommand returns.
  uint32_t value = shown;
  // The interface shows its own failure.
  (void)GetEngineHost()->HandleCommand(kCommandSymmetryControlShown,
                                       reinterpret_cast<uintptr_t>(&value), 0);
}

// Changes the widget but not edit_. SetActive and ShowUI can therefore suspend editing with 0 and
// bring the user's choice back later from edit_.
void CPaintSymmetryManager::ApplyEditToWidget(uint32_t edit) {
  CWidget* guide = GetGuideWidget();
  if (guide == nullptr) return;
  if (edit == 0) {
    if (CWidget* backdrop = guide->GetBackdrop()) backdrop->TakeFocus(1);
    guide->SetClickThreshold(256);
  } else {
    guide->SetClickThreshold(0);
  }
}

void CPaintSymmetryManager::RecordUndo() {
  // The journal reports its own failure; the change goes ahead unrecorded.
  (void)gRecorder->RecordSymmetryState();
}

// Sets the defaults and records no undo step. The control is hidden although showControl_ becomes
// 1, because it is shown only while symmetry is active.
void CPaintSymmetryManager::Reset() {
  active_ = 0;
  type_ = kSymmetryMirror;
  centre_ = {0.5f, 0.5f};
  rotation_ = 0.0f;
  segments_ = 4;
  guideOpacity_ = 0.5f;
  guideColour_ = 0xFFB0B070u;
  edit_ = 0;
  showControl_ = 1;
  drag_ = DragState();
  DropClones();
  RunControlCommand(0);
}

void CPaintSymmetryManager::SetActive(uint32_t active, uint32_t update) {
  // Done while the old state still holds, so the area of the guides about to vanish or change gets
  // redrawn. The other setters invalidate before their change for the same reason.
  if (GuidesShowing()) InvalidateGuides();
  active_ = active != 0 ? 1 : 0;
  if (active_ == 0) {
    DropClones();
    RunControlCommand(0);
    ApplyEditToWidget(0);
  } else {
    // Clones that cannot be made leave fewer copies; the main tool still paints.
    (void)RebuildClones(0);
    RunControlCommand(showControl_);
    ApplyEditToWidget(edit_);
  }
  CWidget* guide = GetGuideWidget();
  if (canvas_ == nullptr || guide == nullptr) return;
  if (active_ != 0) InvalidateGuides();
  if (update != 0) guide->Update();
}

// Hides or shows the guide controls without touching active_, showControl_ or edit_; the clones
// stay, so painting remains symmetric while the interface is hidden.
void CPaintSymmetryManager::ShowUI(uint32_t shown, uint32_t update) {
  if (GuidesShowing()) InvalidateGuides();
  if (shown != 0) {
    if (active_ != 0) RunControlCommand(showControl_);
    ApplyEditToWidget(edit_);
  } else {
    if (active_ != 0) RunControlCommand(0);
    ApplyEditToWidget(0);
  }
  RefreshGuides(update);
}

void CPaintSymmetryManager::SetEdit(uint32_t edit) {
  edit_ = edit != 0 ? 1 : 0;
  ApplyEditToWidget(edit_);
}

void CPaintSymmetryManager::SetSegments(int32_t count) {
  if (GuidesShowing()) InvalidateGuides();
  // Out of range counts are moved to the nearest limit and not refused: 1 becomes 2, and 250
  // becomes 100.
  segments_ = count < kMinSegments ? kMinSegments : (count > kMaxSegments ? kMaxSegments : count);
  if (active_ != 0) (void)RebuildClones(0);  // fewer copies on failure, as above
  RefreshGuides(0);
}

void CPaintSymmetryManager::SetCentre(FPoint centre, uint32_t update) {
  // A centre that is no number would reach the integer pixel tests and the mapping.
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return;
  if (GuidesShowing()) InvalidateGuides();
  // The centre is held between 0 and 1 on each axis, with 0.5 as the default: (1.2, -0.1) becomes
  // (1, 0).
  centre_ = {std::fmin(std::fmax(centre.x, 0.0f), 1.0f),
             std::fmin(std::fmax(centre.y, 0.0f), 1.0f)};
  RefreshGuides(update);
}

void CPaintSymmetryManager::SetRotation(float turns) {
  if (!std::isfinite(turns)) return;
  if (GuidesShowing()) InvalidateGuides();
  rotation_ = turns;
  RefreshGuides(0);
}

void CPaintSymmetryManager::SetGuideOpacity(float opacity) {
  if (GuidesShowing()) InvalidateGuides();
  guideOpacity_ = opacity;
  RefreshGuides(0);
}

// Replaces all clones by new ones that carry the source tool's settings, passed on through a file
// in memory. On a failure the clones finished so far stay and copyCount_ remains 1; callers accept
// fewer copies. Without a canvas nothing changes, and when symmetry is off the old clones are just
// dropped.
gCStatus CPaintSymmetryManager::RebuildClones(uint32_t fromCanvasTool) {
  if (canvas_ == nullptr) return kStatusOk;
  DropClones();
  if (active_ == 0) return kStatusOk;
  // A stroke copies the tool the canvas is painting with, which need not be the engine's current
  // tool. The cast gives null for a tool of another kind, and then there are no clones.
  CToolBase* source = fromCanvasTool != 0 ? dynamic_cast<CToolBase*>(canvas_->GetStrokeTool())
                                          : engine_->GetCurrentTool();
  if (source == nullptr) return kStatusOk;
  const uint32_t id = source->GetToolId();
  gCMemFile settings;
  gCStatus status = source->WriteSettings(&settings);
  if (status != kStatusOk) return status;
  // Counts the tool itself, so 4 copies mean 3 clones, with clone indices 1 to 3.
  const int32_t n = ComputeCopyCount();
  if (n < 2) return kStatusBadParameter;
  // All slots are made first, empty. Storing a new clone then cannot fail, and each one is owned
  // by clones_ as soon as it exists.
  for (int32_t i = 0; i < n - 1; ++i)
    if (clones_.Add(nullptr) != kStatusOk) return kStatusNoMemory;
  for (int32_t i = 0; i < n - 1; ++i) {
    CToolBase* clone = engine_->CreateTool(static_cast<int32_t>(id));
    if (clone == nullptr) return kStatusNoMemory;
    clones_[i] = clone;
    // Writing, and each clone's reading, leave the position further on, so every clone has to
    // start from the beginning again.
    status = settings.Rewind();
    if (status == kStatusOk) status = clone->ReadSettings(&settings, 1);
    if (status != kStatusOk) return status;
    clone->SetCloneIndex(static_cast<uint32_t>(i + 1));
  }
  copyCount_ = n;
  return kStatusOk;
}

// ---- Routers ----

template <class Step>
void CPaintSymmetryManager::ForEachCopy(const PenState& pen, Step step) {
  // Counted from the settings and not from the clones present. If some are missing, the others
  // still land on their proper places and do not spread out over the gap.
  const int32_t n = ComputeCopyCount();
  const FPoint c = CentreInCanvas();
  for (int32_t i = 0; i < clones_.Count(); ++i) {
    if (clones_[i] == nullptr) continue;
    // Each clone gets a sample of its own, so whatever it changes there reaches neither the tool's
    // sample nor the next clone.
    PenState copy;
    MapSample(pen, &copy, i, n, AxisAngle(), c);
    step(clones_[i], &copy);
  }
}

// Pen events from any canvas other than canvas_ are ignored, here and in RoutePenDown and
// RoutePenMove.
void CPaintSymmetryManager::RouteHover(CCanvas* canvas, PenState* pen) {
  if (canvas == nullptr || canvas != canvas_ || pen == nullptr) return;
  ForEachCopy(*pen, [canvas](CToolBase* clone, PenState* copy) {
    (void)clone->Hover(canvas, copy);  // a copy's hover changes nothing to report
  });
}

// With symmetry off the rebuild leaves no clones, and the loop below does nothing.
void CPaintSymmetryManager::RoutePenDown(CCanvas* canvas, StrokeTarget* target, PenState* pen) {
  if (canvas == nullptr || canvas != canvas_ || pen == nullptr) return;
  // Each stroke paints with clones of the tool it is painted with, as the settings stand now.
  (void)RebuildClones(1);  // fewer copies on failure; the stroke itself still paints
  turn_ = 0;
  ForEachCopy(*pen, [canvas, target](CToolBase* clone, PenState* copy) {
    (void)clone->PenDown(canvas, target, copy);  // a refused copy leaves the others
  });
}

// A tool that is no CToolBase keeps no list of taken samples, so in that case the clones get the
// pen's sample directly.
void CPaintSymmetryManager::RoutePenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen) {
  if (canvas == nullptr || canvas != canvas_ || pen == nullptr) return;
  auto* tool = dynamic_cast<CToolBase*>(canvas->GetStrokeTool());
  if (tool == nullptr) {
    ForEachCopy(*pen, [canvas, target](CToolBase* clone, PenState* copy) {
      (void)clone->PenMove(canvas, target, copy, 0);  // as PenDown
    });
    return;
  }
  HandOnTakenSamples(tool, canvas, target);
}

// The copies take what the tool took, not every sample the pen gave: the tool thins a fast pen
// to one sample in 18 ms, and copies drawn from more samples would be no mirror images of its
// stroke, nor could a script, which keeps the tool's samples, play them back. They step one
// move behind the tool, live and played alike.
void CPaintSymmetryManager::HandOnTakenSamples(CToolBase* tool, CCanvas* canvas,
                                               StrokeTarget* target) {
  // A reference into the tool's own list, so the list may be emptied only after the loop.
  const gCArray<PenState>& taken = tool->GetSamplesForCopies();
  for (int32_t k = 0; k < taken.Count(); ++k)
    ForEachCopy(taken[k], [canvas, target](CToolBase* clone, PenState* copy) {
      (void)clone->FollowSample(canvas, target, copy);  // as PenDown
    });
  // Without this the next move would hand the same samples to the clones a second time.
  tool->ForgetSamplesForCopies();
}

// With symmetry off, or for another canvas, the tool ends its stroke alone through PenUp.
// Otherwise the end is split in two: first every clone and the tool end their stroke, then all of
// them finish it.
gCStatus CPaintSymmetryManager::RoutePenUp(CToolBase* tool, CCanvas* canvas, StrokeTarget* target,
                                           PenState* pen) {
  if (tool == nullptr) return kStatusBadParameter;
  if (active_ == 0 || canvas == nullptr || canvas != canvas_ || pen == nullptr)
    return tool->PenUp(canvas, target, pen);
  gCStatus first = kStatusOk;
  // Keeps the first failure and lets the work go on: after ok, no memory and bad parameter, the
  // caller gets no memory.
  auto keep = [&first](gCStatus status) {
    if (first == kStatusOk) first = status;
  };
  // The clones run behind the tool, so samples still waiting must reach them before their stroke
  // ends, or the copies would stop short.
  HandOnTakenSamples(tool, canvas, target);
  ForEachCopy(*pen, [&](CToolBase* clone, PenState* copy) {
    keep(clone->EndStroke(canvas, target, copy));
  });
  keep(tool->EndStroke(canvas, target, pen));
  // Every copy finishes even after a failure: unfinished coverage would paint into the next
  // stroke.
  for (int32_t i = 0; i < clones_.Count(); ++i)
    if (clones_[i] != nullptr) keep(clones_[i]->FinishStroke(canvas, target));
  keep(tool->FinishStroke(canvas, target));
  return first;
}

void CPaintSymmetryManager::ApplyLiveValue(float value) {
  if (active_ == 0) return;
  for (int32_t i = 0; i < clones_.Count(); ++i)
    if (clones_[i] != nullptr) clones_[i]->ApplyLivePenValue(value);
}

// ---- Messages ----

void CPaintSymmetryManager::SendToClones(uint32_t id, uint64_t sender, uint64_t param,
                                         int32_t set) {
  for (int32_t i = 0; i < clones_.Count(); ++i)
    if (clones_[i] != nullptr) (void)clones_[i]->HandleMessage(id, sender, param, set);
}

// Expects a param that is not null, which HandleMessage has checked. The undo step is recorded
// before the change, since it has to hold the old state.
int64_t CPaintSymmetryManager::SetByMessage(uint32_t id, uint64_t sender, uint64_t param) {
  switch (id) {
    case kMsgActive:
      RecordUndo();
      SetActive(*Param<uint32_t>(param), 1);
      break;
    case kMsgType: {
      RecordUndo();
      if (GuidesShowing()) InvalidateGuides();
      // Only five kinds exist; a larger value would name none in the script line.
      const uint32_t type = *Param<uint32_t>(param);
      // kSymmetryMirror is the highest kind, so anything above it becomes a mirror.
      type_ = type > kSymmetryMirror ? kSymmetryMirror : type;
      if (CWidget* guide = GetGuideWidget(); guide != nullptr && canvas_ != nullptr) {
        if (GuidesShowing()) InvalidateGuides();
        guide->Update();
      }
      break;
    }
    case kMsgSegments:
      RecordUndo();
      SetSegments(*Param<int32_t>(param));
      break;
    case kMsgRotation: {
      const float turns = *Param<float>(param);
      // SetRotation ignores a value that is not finite, and an undo step for it would undo
      // nothing. The centre is handled the same way.
      if (std::isfinite(turns)) RecordUndo();
      SetRotation(turns);
      break;
    }
    case kMsgCentre: {
      // The parameter points to two floats in a row, x then y; the query in HandleMessage writes
      // them in the same order.
      const float* xy = Param<float>(param);
      const FPoint centre{xy[0], xy[1]};
      if (std::isfinite(centre.x) && std::isfinite(centre.y)) RecordUndo();
      SetCentre(centre, 1);
      break;
    }
    case kMsgEdit:
      RecordUndo();
      SetEdit(*Param<uint32_t>(param));
      break;
    default:  // kMsgControlShown
      // Showing the control is a matter of the interface and gets no undo step. While symmetry is
      // off the choice is just stored, and SetActive applies it later.
      showControl_ = *Param<uint32_t>(param) != 0 ? 1 : 0;
      if (active_ != 0) RunControlCommand(showControl_);
      break;
  }
  // Written after the change, so the script line can hold the new values, such as a segment count
  // already limited.
  WriteScriptCommand();
  SendToClones(id, sender, param, 1);
  return 0;
}

// A set of 0 asks for a value, which is written to where param points; any other set changes it.
// The answer is 0 in every case, so it tells nothing about success.
int64_t CPaintSymmetryManager::HandleMessage(uint32_t id, uint64_t sender, uint64_t param,
                                             int32_t set) {
  using namespace engine_msg;
  if (id >= kMsgActive && id <= kMsgControlShown) {
    if (param == 0) return 0;
    if (set != 0) return SetByMessage(id, sender, param);
    switch (id) {
      case kMsgActive:
        *Param<uint32_t>(param) = active_;
        break;
      case kMsgType:
        *Param<uint32_t>(param) = type_;
        break;
      case kMsgSegments:
        *Param<int32_t>(param) = segments_;
        break;
      case kMsgRotation:
        *Param<float>(param) = rotation_;
        break;
      case kMsgCentre:
        Param<float>(param)[0] = centre_.x;
        Param<float>(param)[1] = centre_.y;
        break;
      case kMsgEdit:
        *Param<uint32_t>(param) = edit_;
        break;
      default:
        *Param<uint32_t>(param) = showControl_;
        break;
    }
    return 0;
  }
  switch (id) {
    case kNewPainting:
      Reset();
      if (set != 0) SendToClones(id, sender, param, set);
      return 0;
    case kContentChanged:
      // The stroke is over: clones that clean themselves take the colour afresh.
      for (int32_t i = 0; i < clones_.Count(); ++i)
        if (clones_[i] != nullptr && clones_[i]->GetAutoClean() != 0)
          (void)clones_[i]->HandleMessage(kColourToTool, reinterpret_cast<uintptr_t>(this), 0, 1);
      return 0;
    case kAutoClean:
      if (set != 0 && param != 0)
        for (int32_t i = 0; i < clones_.Count(); ++i)
          if (clones_[i] != nullptr) clones_[i]->SetAutoClean(*Param<uint32_t>(param));
      return 0;
    case kToolWeight:
      if (set != 0 && param != 0)
        for (int32_t i = 0; i < clones_.Count(); ++i)
          if (clones_[i] != nullptr) clones_[i]->SetWeight(*Param<float>(param));
      return 0;
    case kSelectTool:
    case kToolSettingsRestored:
      // The clones carry a copy of the tool's settings, so another tool or restored settings make
      // them out of date.
      if (active_ != 0) (void)RebuildClones(0);  // fewer copies on failure
      return 0;
    case kNoTool:
      DropClones();
      return 0;
    case kCanvasChanged:
      // Here param is the canvas pointer itself, not the address of a value. The canvas is not
      // owned, and the routers compare against it from now on.
      canvas_ = Param<CCanvas>(param);
      if (set != 0) SendToClones(id, sender, param, set);
      return 0;
    default:
      break;
  }
  // Tested before the check of set below, because these ids go to the clones even as questions.
  // Other ids reach them only when they set something and are not in kKeptFromClones.
  if (In(kAlwaysPassed, id)) {
    SendToClones(id, sender, param, set);
    return 0;
  }
  if (In(kKeptFromClones, id) || set == 0) return 0;
  SendToClones(id, sender, param, set);
  return 0;
}
