/*
 * Keeps the settings of the selection tool and carries them between the property panel, the
 * settings stream and the shared display state. The brush flag and the combine mode are mirrored
 * into that display state for drawing, except by silent clones, which must not disturb what the
 * user sees. Nudge messages move the selection or, in brush mode, adjust the brush's weight and
 * size. The canvas is looked up when needed and may be null.
 */
#include "content/stickers/selection/SelectionTool.h"

#include <cmath>
#include <iterator>

#include "content/stickers/selection/SelectionInteraction.h"
#include "content/stickers/selection/SelectionMask.h"
#include "content/stickers/selection/SelectionOffset.h"
#include "content/stickers/selection/SelectionState.h"
#include "content/stickers/selection/SelectionToolHosts.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "framework/core/gCStream.h"
#include "framework/widgets/CWidget.h"

namespace {

// Size follows the pressure; the hardness does not until the user says so.
constexpr ToolModifier kSelectionPressure[] = {{kPropSize, 1.0f}, {kPropSelectionHardness, 0.0f}};

constexpr uint32_t kTextListModes = 105000u;
constexpr uint32_t kImageListModes = 105005u;
constexpr uint32_t kTextListCombine = 105015u;
constexpr uint32_t kImageListCombine = 105016u;

uint32_t RoundedChoice(float value, uint32_t highest) {
  if (!(value > 0.0f)) return 0;
  const float r = std::round(value);
  return r >= static_cast<float>(highest) ? highest : static_cast<uint32_t>(r);
}

// A value read from a settings file: held to its range, and one that is no finite number takes
// the tool's default (the overlay and brush round it x 256, which NaN would make undefined).
float ReadRange(float value, float fallback) {
  if (!std::isfinite(value)) return fallback;
  return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// How pressure p changes a value by a modifier amount a.
float Modified(float value, float a, float p) {
  // A positive amount scales by the pressure: value 0.8, p 0.5 and a 1 give 0.4. A negative one
  // above kNoModifier takes a share away: a = -0.5 gives 0.8 x 0.75 = 0.6. An amount of 0 changes
  // nothing, whichever line it reaches.
  if (a > 0.0f) return value * p * a;
  if (a > kNoModifier) return value * (1.0f + p * a);
  return value;
}

float SelectionToolClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

SelectionEditHolder::~SelectionEditHolder() {
  // Clears the watching pointer only while it still points to this holder, so one that has since
  // been set to another holder is left alone.
  if (watcher != nullptr && *watcher == this) *watcher = nullptr;
}

void SelectionEditHolder::Finish() { FinishSelectionEdit(this); }

CSelectionTool::CSelectionTool() {
  toolId_ = kToolSelection;
  lastClickPoint_ = FPoint{0.0f, 0.0f};
}

CSelectionTool::~CSelectionTool() = default;

CToolBase* CSelectionTool::Make() { return new CSelectionTool(); }

void RegisterSelectionTool() { (void)RegisterTool(kToolSelection, &CSelectionTool::Make); }

// Assigns the mode directly, without the outline clearing and panel notice of SetMode; the
// display's brush flag is therefore reset by hand below. The combine mode goes through its setter,
// which does the mirroring.
gCStatus CSelectionTool::ResetToDefaults() {
  mode_ = kSelectRectangle;
  SetCombineMode(kCombineReplace);
  feather_ = 0.0f;
  tolerance_ = 0.1f;
  softEdges_ = 1;
  sampleCurrentLayerOnly_ = 0;
  skipStillSamples_ = 0;
  hardness_ = 0.5f;
  brushSize_ = 0.0f;
  const gCStatus status = CToolBase::ResetToDefaults();  // weight 0.5, opacity 1, modifiers
  strokeOpacity_ = 1.0f;
  if (!IsSilentClone()) GetSelectionDisplayState().brushMode = 0;
  return status;
}

gCStatus CSelectionTool::InstallModifiers() {
  return SetModifierList(kModifiersPressure, kSelectionPressure,
                         static_cast<int32_t>(std::size(kSelectionPressure)));
}

// Uses the mean pressure of the current and previous samples: 0.4 and 0.6 give 0.5. The result
// goes to brushHardness_ and the user's hardness_ stays untouched, so repeated calls do not build
// up.
void CSelectionTool::ApplyModifiers() {
  const float a = GetModifierAmount(kModifiersPressure, kPropSelectionHardness);
  const float p = SelectionToolClamp01(
      (currentState_.head.pen.pressure + previousState_.head.pen.pressure) * 0.5f);
  brushHardness_ = Modified(hardness_, a, p);
}

// Outside brush mode a fixed small size is returned and brushSize_ is left alone. For the brush,
// brushSize_ keeps the computed size while the returned one is at least 3: a computed 2 is stored
// as 2 and returned as 3.
float CSelectionTool::GetSizeForSample(const StrokeSample& sample) {
  if (mode_ != kSelectBrush) return 0.1f;
  const float a = GetModifierAmount(kModifiersPressure, kPropSize);
  const float s = Modified(size_, a, sample.pen.pressure);
  brushSize_ = GetMinSize() + (GetMaxSize() - GetMinSize()) * s;
  return brushSize_ > 3.0f ? brushSize_ : 3.0f;
}

void CSelectionTool::SetMode(uint32_t mode) {
  if (mode > kSelectBrush) mode = kSelectBrush;
  if (mode == mode_) return;
  // Tested against the old mode, so it must come before the assignment: points gathered for a
  // polygon or lasso would otherwise outlive the mode they belong to.
  if (mode_ == kSelectPolygon || mode_ == kSelectLasso) GetSelectionOutlineHost()->ClearOutline(1);
  const bool brushBefore = mode_ == kSelectBrush;
  mode_ = mode;
  // A silent clone has its new mode by now, but changes no shared display state and sends no
  // notices.
  if (IsSilentClone()) return;
  GetSelectionDisplayState().brushMode = mode_ == kSelectBrush ? 1u : 0u;
  GetSelectionDisplayState().brushCombineMode = combineMode_;
  // The settings panel rebuilds its list, keeping the mode's control.
  (void)ForwardToUI(kMsgPropertyListChanged, reinterpret_cast<uintptr_t>(this), kPropSelectionMode);
  // Only a change into or out of brush mode swaps the way the selection is drawn, so a change
  // between two shape modes needs no repaint here.
  if (brushBefore != (mode_ == kSelectBrush)) {
    CCanvas* canvas = FindCanvas();
    if (CWidget* view = canvas != nullptr ? canvas->GetViewWidget() : nullptr)
      view->InvalidateContent(1);  // the ants and the tint swap
  }
}

// Takes the mode unchecked; SetProperty and ReadOwnSettings limit it first. CommitShape also calls
// this twice for each commit, so the mirrored mode follows the temporary one and back.
void CSelectionTool::SetCombineMode(uint32_t mode) {
  combineMode_ = mode;
  if (!IsSilentClone()) GetSelectionDisplayState().brushCombineMode = mode;
}

// A home canvas wins over the engine's answer. The receiver writes its answer through the address
// passed as data, and the result stays null when nobody does, so callers have to test it.
CCanvas* CSelectionTool::FindCanvas() {
  if (homeCanvas_ != nullptr) return homeCanvas_;
  CCanvas* canvas = nullptr;
  (void)ForwardToEngineNoFlag(kMsgGetCanvas, 0, reinterpret_cast<uintptr_t>(&canvas));
  return canvas;
}

gCStatus CSelectionTool::GetPropertyList(gCArray<CToolProperty*>* list) {
  if (list == nullptr) return kStatusBadParameter;
  CToolProperty modeRow{kPropSelectionMode, kPropertyImageChoice, 6, kTextListModes,
                        kImageListModes};
  CToolProperty combineRow{kPropSelectionCombine, kPropertyChoice, 5, kTextListCombine,
                           kImageListCombine};
  gCStatus status = AppendToolProperties(list, &modeRow, 1);
  if (status == 0) status = AppendToolProperties(list, &combineRow, 1);
  const bool brush = mode_ == kSelectBrush, wand = mode_ == kSelectMagicWand;
  // `rows` and `shown` are matched by index, so a row added or moved in one needs the same change
  // in the other. The wand, for instance, gets the feather, its three own rows, deselect and
  // invert.
  const CToolProperty rows[] = {
      {kPropSelectionFeather, kPropertySlider},
      {kPropWandTolerance, kPropertySlider},
      {kPropWandSoftEdges, kPropertyFlag},
      {kPropWandLayerOnly, kPropertyFlag},
      {kPropWeight, kPropertySlider},
      {kPropSelectionOpacity, kPropertySlider},
      {kPropSelectionHardness, kPropertySlider},
      {kPropSelectionStillSamples, kPropertyFlag},
      {kPropSelectionDeselect, kPropertyAction},
      {kPropSelectionInvert, kPropertyAction},
      {kPropSize, kPropertySize},
  };
  const bool shown[] = {!brush, wand, wand, wand, brush, brush, brush, brush, true, true, brush};
  for (size_t i = 0; i < std::size(rows) && status == 0; ++i)
    if (shown[i]) status = AppendToolProperties(list, &rows[i], 1);
  return status;
}

// Choices arrive as floats and are rounded to a valid index. Deselect and invert are actions: they
// run at once on the canvas and return its status, while an unknown id is ignored with kStatusOk.
gCStatus CSelectionTool::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropSelectionMode:
      SetMode(RoundedChoice(value, kSelectBrush));
      break;
    case kPropSelectionCombine:
      SetCombineMode(RoundedChoice(value, kCombineIntersect));
      break;
    case kPropSelectionFeather:
      feather_ = value;
      break;
    case kPropWandTolerance:
      tolerance_ = value;
      break;
    case kPropWandSoftEdges:
      softEdges_ = value != 0.0f ? 1u : 0u;
      break;
    case kPropWandLayerOnly:
      sampleCurrentLayerOnly_ = value != 0.0f ? 1u : 0u;
      break;
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropSelectionOpacity:
      strokeOpacity_ = value;
      break;
    case kPropSelectionHardness:
      hardness_ = value;
      break;
    case kPropSelectionStillSamples:
      // The property has the opposite sense of the member: exactly 1 clears skipStillSamples_ and
      // anything else sets it. GetProperty turns it round again.
      skipStillSamples_ = value == 1.0f ? 0u : 1u;
      break;
    case kPropSelectionDeselect:
      return SelectionDeselectAll(FindCanvas());
    case kPropSelectionInvert:
      return InvertSelection(FindCanvas());
    case kPropSize:
      SetSize(value);
      break;
    default:
      break;
  }
  return kStatusOk;
}

// Modes come back as whole floats, which SetProperty rounds to the same index. Actions and unknown
// ids give 0.
float CSelectionTool::GetProperty(uint32_t id) {
  switch (id) {
    case kPropSelectionMode:
      return static_cast<float>(mode_);
    case kPropSelectionCombine:
      return static_cast<float>(combineMode_);
    case kPropSelectionFeather:
      return feather_;
    case kPropWandTolerance:
      return tolerance_;
    case kPropWandSoftEdges:
      return softEdges_ != 0 ? 1.0f : 0.0f;
    case kPropWandLayerOnly:
      return sampleCurrentLayerOnly_ != 0 ? 1.0f : 0.0f;
    case kPropWeight:
      return GetWeight();
    case kPropSelectionOpacity:
      return strokeOpacity_;
    case kPropSelectionHardness:
      return hardness_;
    case kPropSelectionStillSamples:
      return skipStillSamples_ == 0 ? 1.0f : 0.0f;
    case kPropSize:
      return size_;
    default:
      return 0.0f;
  }
}

// The order and width of these fields are the stored format, and ReadOwnSettings must read them in
// the same sequence. Writing stops at the first failure. Size and weight are not among the values
// written here.
gCStatus CSelectionTool::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteUInt32(mode_);
  if (status == 0) status = stream->WriteUInt32(combineMode_);
  if (status == 0) status = stream->WriteFloat(feather_);
  if (status == 0) status = stream->WriteFloat(tolerance_);
  if (status == 0) status = stream->WriteUInt32(softEdges_);
  if (status == 0) status = stream->WriteUInt32(sampleCurrentLayerOnly_);
  if (status == 0) status = stream->WriteUInt32(skipStillSamples_);
  if (status == 0) status = stream->WriteFloat(strokeOpacity_);
  if (status == 0) status = stream->WriteFloat(hardness_);
  return status;
}

// Each value takes effect as soon as it is read, so a stream that ends early leaves the first
// settings new and the rest as they were.
gCStatus CSelectionTool::ReadOwnSettings(gCStream* stream, uint32_t) {
  uint32_t u = 0;
  float f = 0.0f;
  gCStatus status = stream->ReadUInt32(&u);
  if (status != 0) return status;
  // A mode above the known range becomes the brush. It is set without SetMode, so loading sends no
  // panel notice and clears no outline; the brush flag is mirrored on the next line instead.
  mode_ = u > kSelectBrush ? kSelectBrush : u;
  if (!IsSilentClone()) GetSelectionDisplayState().brushMode = mode_ == kSelectBrush ? 1u : 0u;
  if ((status = stream->ReadUInt32(&u)) != 0) return status;
  SetCombineMode(u > kCombineIntersect ? kCombineIntersect : u);
  if ((status = stream->ReadFloat(&f)) != 0) return status;
  feather_ = ReadRange(f, 0.0f);
  if ((status = stream->ReadFloat(&f)) != 0) return status;
  tolerance_ = ReadRange(f, 0.1f);
  if ((status = stream->ReadUInt32(&u)) != 0) return status;
  softEdges_ = u != 0 ? 1u : 0u;
  if ((status = stream->ReadUInt32(&u)) != 0) return status;
  sampleCurrentLayerOnly_ = u != 0 ? 1u : 0u;
  if ((status = stream->ReadUInt32(&u)) != 0) return status;
  skipStillSamples_ = u != 0 ? 1u : 0u;
  if ((status = stream->ReadFloat(&f)) != 0) return status;
  strokeOpacity_ = ReadRange(f, 1.0f);
  if ((status = stream->ReadFloat(&f)) != 0) return status;
  hardness_ = ReadRange(f, 0.5f);
  return kStatusOk;
}

int64_t CSelectionTool::HandleToolMessage(uint32_t id, uint64_t sender, uint64_t data,
                                          int32_t isSet) {
  if (id == kMsgSelectionViewChanged && isSet != 0) {
    SelectionOutlineHost* outline = GetSelectionOutlineHost();
    // The gathered points are in view pixels and are converted only when the shape is committed,
    // so after a change of view they would land elsewhere on the canvas.
    if ((mode_ == kSelectPolygon || mode_ == kSelectLasso) && outline->OutlinePointCount() > 0)
      outline->ClearOutline(1);
    // The answer is 1 whether or not there was anything to clear, and the sender may pass no
    // address for it.
    if (uint32_t* answer = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(data))) *answer = 1;
    return 0;
  }
  // A nudge without data goes to the base class like any message not handled here, so `step` below
  // is never null.
  if (id != kMsgSelectionNudge || isSet == 0 || data == 0)
    return CToolBase::HandleToolMessage(id, sender, data, isSet);
  const float* step = reinterpret_cast<const float*>(static_cast<uintptr_t>(data));
  const float dx = step[0], dy = step[1];
  // NaN or infinity is refused before anything is changed, since it would spoil the offset or the
  // sums for weight and size.
  if (!std::isfinite(dx) || !std::isfinite(dy)) return kStatusBadParameter;
  // For the shape modes and the wand a nudge moves the selection itself; for the brush it falls
  // through to the weight and size below.
  if (mode_ != kSelectBrush) {
    // The tool sends itself the view-changed message to drop an unfinished polygon or lasso before
    // the selection moves.
    uint32_t answer = 0;
    (void)HandleToolMessage(kMsgSelectionViewChanged, 0, reinterpret_cast<uintptr_t>(&answer), 1);
    (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice
    CCanvas* canvas = FindCanvas();
    if (canvas == nullptr) return kStatusBadParameter;
    const gCStatus moved = OffsetSelection(canvas, FPoint{dx, dy}, 1);
    ContentScriptRecorder* recorder = GetContentScriptRecorder();
    if (recorder->State() == 1) recorder->RecordSelectionPan(FPoint{dx, dy});
    return moved;
  }
  gCStatus status = kStatusOk;
  if (dy != 0.0f) {
    ToolPropertyValue value{kPropWeight, 0.0f};
    (void)ForwardToEngineNoFlag(kMsgPropertyNotify, 0, reinterpret_cast<uintptr_t>(&value));
    // Reads the current weight through the engine, then sends the changed one back. A step of 1 is
    // a hundredth, and negative dy raises it: dy = -5 takes 0.5 to 0.55. The clamp stops it at 0
    // and 1.
    value.value = SelectionToolClamp01(value.value - dy / 100.0f);
    (void)ForwardToEngine(kMsgPropertyNotify, 0, reinterpret_cast<uintptr_t>(&value));
    status = static_cast<uint32_t>(ForwardToUI(kMsgToolSettingsChanged, 0, 0));
  }
  if (dx != 0.0f) {
    float size = 1.0f;
    (void)ForwardToEngineNoFlag(kMsgToolSize, 0, reinterpret_cast<uintptr_t>(&size));
    // Size follows the same read, change and send, with positive dx making it larger: dx = 10
    // takes 0.45 to 0.55. The returned status comes from the weight branch alone and stays
    // kStatusOk for a purely horizontal nudge.
    size = SelectionToolClamp01(size + dx / 100.0f);
    (void)ForwardToEngine(kMsgToolSize, 0, reinterpret_cast<uintptr_t>(&size));
  }
  return status;
}
