/*
 * Paints by copying: the airbrush's mist is laid as coverage, and paint is read from a source
 * canvas or pane at a fixed offset, target minus source. A stroke without a source point, or with
 * Alt held, lays nothing on a document or scrap canvas and sets the source where it ends. The next
 * PenDown sets the target, which fixes the offset, and StepSegment then sprays. Canvas and pane
 * exclude each other, and a point at kCloneUnset on both axes counts as missing. ReadSourceRow and
 * the getters serve the code that fills the coverage.
 */
#include "engine/tools/brushes/CloneBrush.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/base/BlendModeProperty.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/base/ToolContentHooks.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "framework/core/gCStream.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/CAppBase.h"

namespace {

// The lengths of these three lists are repeated as literals in InstallModifiers, so a row added
// here needs its count raised there.
constexpr ToolModifier kClonePressure[] = {
    {kPropWeight, 1.0f}, {kPropSize, 0.0f}, {kPropSprayHardness, 0.0f}};
constexpr ToolModifier kCloneWheel[] = {
    {kPropWeight, 0.0f}, {kPropSize, 0.0f}, {kPropSprayHardness, 0.0f}};
constexpr ToolModifier kCloneTilt[] = {{kPropSprayTiltLimit, 1.0f}};

// Points far enough inside 32 bits that their difference never wraps.
constexpr int64_t kCloneReach = int64_t{1} << 30;

int32_t HoldPoint(int64_t v) {
  return static_cast<int32_t>(std::clamp(v, -kCloneReach, kCloneReach));
}

}  // namespace

CCloneBrush::CCloneBrush() {
  toolId_ = kToolCloneBrush;
  markerFade_.emplace(0.0f, 1.0f, 40.0f, 0.1f, 1u);
}

CCloneBrush::~CCloneBrush() = default;

CToolBase* CCloneBrush::Make() { return new CCloneBrush(); }

// Returns the brush to the state before any pick, so the next stroke on a document or scrap canvas
// chooses a source instead of painting. The settings stay, and nothing is recorded into a script.
void CCloneBrush::ClearSource() {
  sourceCanvas_ = nullptr;
  sourcePane_ = nullptr;
  sourceX_ = sourceY_ = targetX_ = targetY_ = kCloneUnset;
}

gCStatus CCloneBrush::ResetToDefaults() {
  aligned_ = 1, cloneCells_ = 0, sampleAllLayers_ = 1, includePaper_ = 1;
  ClearSource();
  return CAirBrushNew::ResetToDefaults();
}

gCStatus CCloneBrush::InstallModifiers() {
  gCStatus status = SetModifierList(kModifiersPressure, kClonePressure, 3);
  if (status == kStatusOk) status = SetModifierList(kModifiersWheel, kCloneWheel, 3);
  if (status == kStatusOk) status = SetModifierList(kModifiersTilt, kCloneTilt, 1);
  return status;
}

void CCloneBrush::ApplyModifiers() {
  // The base runs first, so that whatever spatter it works out is overwritten by the zero below.
  CAirBrushNew::ApplyModifiers();
  // The clone lays mist only.
  workingSpatter_ = 0.0f;
}

// The sender carries the address of the object going away. Only a source that depends on that
// object is cleared; otherwise later strokes would read through a dangling pointer.
int64_t CCloneBrush::HandleToolMessage(uint32_t id, uint64_t sender, uint64_t data, int32_t isSet) {
  if (id != kMsgCloneSourceGone) return CAirBrushNew::HandleToolMessage(id, sender, data, isSet);
  if (isSet == 0 || !HasSource()) return 0;
  const void* named = reinterpret_cast<const void*>(static_cast<uintptr_t>(sender));
  ToolContentHooks* hooks = GetToolContentHooks();
  bool gone;
  if (!named) {
    // With no object named, a pane source is given up and a canvas source is kept.
    gone = sourcePane_ != nullptr;
  } else {
    const void* source = sourcePane_ ? static_cast<const void*>(sourcePane_)
                                     : static_cast<const void*>(sourceCanvas_);
    // A scrap pane going away takes its scrap canvas with it.
    gone = named == source ||
           (sourceCanvas_ && hooks->ReferenceKind(named) == 1 &&
            hooks->ReferenceCanvas(static_cast<CKV2Reference*>(const_cast<void*>(named))) ==
                sourceCanvas_);
  }
  if (gone) ClearSource();
  return 0;
}

// Gives -1 for nothing to copy, 0 for an image, and 1 or 2 for a canvas. A pane is asked again at
// each call, so one that has lost its content counts as no source even though sourcePane_ is still
// set. GetCloneCanvas and GetCloneImage build on this, so at most one of them returns an object.
int32_t CCloneBrush::GetSourceKind() const {
  if (sourceCanvas_) return 1;
  if (!sourcePane_) return -1;
  ToolContentHooks* hooks = GetToolContentHooks();
  const int32_t kind = hooks->ReferenceKind(sourcePane_);
  if (kind == 0) return hooks->ReferenceImage(sourcePane_) ? 0 : -1;
  if (kind == 1 || kind == 2) return hooks->ReferenceCanvas(sourcePane_) ? kind : -1;
  return -1;  // a pane of a kind that holds nothing to copy
}

CCanvas* CCloneBrush::GetCloneCanvas() {
  if (sourceCanvas_) return sourceCanvas_;
  const int32_t kind = GetSourceKind();
  return kind == 1 || kind == 2 ? GetToolContentHooks()->ReferenceCanvas(sourcePane_) : nullptr;
}

CImage* CCloneBrush::GetCloneImage() {
  return GetSourceKind() == 0 ? GetToolContentHooks()->ReferenceImage(sourcePane_) : nullptr;
}

CCanvas* CCloneBrush::StrokeCanvas() const {
  const auto* view = dynamic_cast<const CanvasToolView*>(canvas_);
  return view ? view->Canvas() : nullptr;
}

// An unknown canvas counts as the document, so the source rules of the stroke steps still apply.
// PenDown instead takes a null canvas for a preview and sets no target.
uint32_t CCloneBrush::StrokeCanvasKind() const {
  const CCanvas* canvas = StrokeCanvas();
  return canvas ? canvas->GetCanvasKind() : kCanvasDocument;
}

bool CCloneBrush::AltHeld() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsAltDown() != 0;
}

// Fixes the offset before the base starts the stroke. With the source at (100, 50) and a first pen
// down at (300, 200), the offset is (200, 150). A second stroke at (340, 200) reads from (140, 50)
// while aligned, because the target is already set; unaligned, it sets the target anew and reads
// from (100, 50) again. Alt is not looked at here: an Alt stroke's target is dropped again by
// StepSegmentEnd.
gCStatus CCloneBrush::PenDown(CCanvas* canvas, StrokeTarget* target, PenState* pen) {
  const uint32_t kind = canvas ? canvas->GetCanvasKind() : kCanvasPreview;
  if ((kind == kCanvasDocument || kind == kCanvasScrap) && HasSourcePoint() && HasSource() &&
      (!HasTargetPoint() || aligned_ == 0) && pen && std::isfinite(pen->x) &&
      std::isfinite(pen->y)) {
    targetX_ = RoundToInt64(pen->x);
    targetY_ = RoundToInt64(pen->y);
    // Recording reads the target just stored, so it has to follow the two assignments. A failure
    // ends the pen down before the base sees it.
    const gCStatus recorded = RecordSourceChange();
    if (recorded != kStatusOk) return recorded;
  }
  return CAirBrushNew::PenDown(canvas, target, pen);
}

gCStatus CCloneBrush::StepSegmentStart(StrokeTarget* target, IRect* dirty) {
  // Done at each segment start because the tables are shared and another tool may have filled them
  // since.
  PrepareSprayTables();
  if (dirty) *dirty = {0, 0, 0, 0};
  if (AltHeld()) return kStatusOk;
  return CAirBrushNew::StepSegmentStart(target, dirty);
}

// A preview canvas skips every source check and paints like the airbrush. Elsewhere a segment
// without a source, or with Alt held, reports an empty dirty rectangle and success, so the stroke
// runs on to StepSegmentEnd, where the pick happens.
gCStatus CCloneBrush::StepSegment(StrokeTarget* target, IRect* dirty) {
  const uint32_t kind = StrokeCanvasKind();
  if (kind != kCanvasPreview) {
    const bool own = kind == kCanvasDocument || kind == kCanvasScrap;
    if ((own && !HasSourcePoint()) || !HasSource() || AltHeld()) {
      if (dirty) *dirty = {0, 0, 0, 0};
      return kStatusOk;
    }
    // The marker is only shown; it never stops the paint.
    (void)OnTick();
  }
  return CAirBrushNew::StepSegment(target, dirty);
}

// Either picks the source or, for a painting stroke, lays the last segment like any other. A pick
// is not recorded here; the PenDown that sets the next target records both points together.
gCStatus CCloneBrush::StepSegmentEnd(StrokeTarget* target, IRect* dirty) {
  const uint32_t kind = StrokeCanvasKind();
  if ((kind == kCanvasDocument || kind == kCanvasScrap) && (!HasSourcePoint() || AltHeld())) {
    if (dirty) *dirty = {0, 0, 0, 0};
    const PenState& head = currentState_.head.pen;
    // A head position that cannot be rounded leaves the earlier source as it was.
    if (!std::isfinite(head.x) || !std::isfinite(head.y)) return kStatusOk;
    sourceX_ = RoundToInt64(head.x);
    sourceY_ = RoundToInt64(head.y);
    // The old offset belongs to the old source. Clearing the target makes the next PenDown set a
    // new one even while aligned.
    targetX_ = targetY_ = kCloneUnset;
    CCanvas* canvas = StrokeCanvas();
    // A scrap canvas is copied through the pane that owns it; one that no pane owns is still a
    // canvas to copy from.
    sourcePane_ =
        kind == kCanvasScrap && canvas ? GetToolContentHooks()->ScrapCanvasPane(canvas) : nullptr;
    sourceCanvas_ = sourcePane_ ? nullptr : canvas;
    return kStatusOk;
  }
  return StepSegment(target, dirty);
}

void CCloneBrush::PrepareSprayTables() {
  tables_ = GetSprayTables();
  SprayTables* tables = tables_;
  // The tables name the tool that built them last, so the loop below runs only when that was not
  // this brush.
  if (!tables || tables->builtBy == kToolCloneBrush) return;
  const float k = std::sqrt(39999.0f);
  float lowest = 1000.0f;
  for (int32_t i = 0; i < kSprayProfileSize; ++i) {
    // The index is a squared distance, so its root gives the radius, scaled to end at 3.5. The
    // bell curve then runs from 1 at i = 0 through about 0.216 at i = 10000 to about 0.002 at i =
    // 39999. That last value is the floor, and subtracting it brings the rim to 0.
    const float x = std::sqrt(static_cast<float>(i)) * 3.5f / k;
    const float p = static_cast<float>(std::exp(-static_cast<double>(x) * x / 2.0));
    tables->profile[i] = p;
    lowest = std::min(lowest, p);
  }
  tables->floor = lowest;
  tables->builtBy = kToolCloneBrush;
  ++tables->generation;
}

// A null pane is refused before anything changes. The target is left unset, so the next PenDown
// fixes the offset.
gCStatus CCloneBrush::SetSource(CKV2Reference* pane, const IPoint& point) {
  if (!pane) return kStatusBadParameter;
  sourceCanvas_ = nullptr;
  sourcePane_ = pane;
  sourceX_ = point.x;
  sourceY_ = point.y;
  targetX_ = targetY_ = kCloneUnset;
  return RecordSourceChange();
}

// Takes both points as given, so the offset holds at once and an aligned PenDown leaves it alone.
// Unlike SetSource it records nothing, which keeps playback from writing the change a second time.
gCStatus CCloneBrush::SetSourceFromScript(CKV2Reference* pane, float sourceX, float sourceY,
                                          int32_t targetX, int32_t targetY) {
  CCanvas* canvas = nullptr;
  // The engine writes its current canvas, or leaves null without one.
  if (!pane) (void)ForwardToEngine(kMsgGetCanvas, 0, reinterpret_cast<uintptr_t>(&canvas));
  // A point that is not a finite number cannot be rounded into a place to copy from.
  if ((!pane && !canvas) || !std::isfinite(sourceX) || !std::isfinite(sourceY)) {
    ClearSource();
    return kStatusOk;
  }
  sourcePane_ = pane;
  sourceCanvas_ = pane ? nullptr : canvas;
  sourceX_ = RoundToInt64(sourceX);
  sourceY_ = RoundToInt64(sourceY);
  targetX_ = targetX;
  targetY_ = targetY;
  return kStatusOk;
}

gCStatus CCloneBrush::RecordSourceChange() {
  ToolScriptSink* sink = GetToolScriptSink();
  // Symmetry clones stay silent, since otherwise one change would be written once for each of
  // them.
  if (cloneIndex_ != 0 || sink->IsRecording() == 0) return kStatusOk;
  return sink->RecordCloneSourceChange(this, GetSourcePoint(), GetDestinationPoint(), sourceCanvas_,
                                       sourcePane_);
}

// An unset target passes through as -1000000, and SetSourceFromScript given that value on both
// axes leaves the target unset again.
IPoint CCloneBrush::GetDestinationPoint() { return {HoldPoint(targetX_), HoldPoint(targetY_)}; }

IPoint CCloneBrush::GetSourcePoint() { return {HoldPoint(sourceX_), HoldPoint(sourceY_)}; }

IPoint CCloneBrush::GetCloneOffset() const {
  return {HoldPoint(targetX_) - HoldPoint(sourceX_), HoldPoint(targetY_) - HoldPoint(sourceY_)};
}

// Takes source coordinates and shifts them to the painting row that would copy them: with offset
// (200, 150), source column 100 of row 50 is asked for as column 300 of row 200. The renderer is
// created on first use and kept for later rows.
gCStatus CCloneBrush::ReadSourceRow(int32_t x, int32_t y, int32_t count, PaintCell* cells) {
  if (!reader_) {
    reader_ = std::make_unique<CKV3Renderer>();
  }
  // The renderer reads the source under a painting row; this is asked for a source row.
  const IPoint offset = GetCloneOffset();
  return reader_->ReadCloneSourceRow(this, StrokeCanvas(), x + offset.x, y + offset.y, count,
                                     cells);
}

// Eight values in a fixed order that ReadOwnSettings repeats, so a change to one needs the same
// change in the other. The source and its points are not stored.
gCStatus CCloneBrush::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteUInt32(noBuildUp_ != 0 ? 1u : 0u);
  if (status == kStatusOk) status = stream->WriteInt32(static_cast<int32_t>(strokeBlendMode_));
  if (status == kStatusOk) status = stream->WriteFloat(strokeOpacity_);
  if (status == kStatusOk) status = stream->WriteFloat(hardness_);
  for (const uint32_t flag : {aligned_, cloneCells_, sampleAllLayers_, includePaper_})
    if (status == kStatusOk) status = stream->WriteUInt32(flag != 0 ? 1u : 0u);
  return status;
}

// Reading stops at the first failure: fields already read keep their new values, and the failed
// one and those after it keep their old ones.
gCStatus CCloneBrush::ReadOwnSettings(gCStream* stream, uint32_t) {
  auto readFlag = [&](uint32_t* field) {
    uint32_t value = 0;
    const gCStatus status = stream->ReadUInt32(&value);
    if (status == kStatusOk) *field = value != 0 ? 1u : 0u;
    return status;
  };
  auto readUnit = [&](float* field) {
    float value = 0.0f;
    const gCStatus status = stream->ReadFloat(&value);
    if (status == kStatusOk) *field = ClampSetting(value, 0.0f, 1.0f);
    return status;
  };
  gCStatus status = readFlag(&noBuildUp_);
  if (status == kStatusOk) {
    int32_t mode = 0;
    status = stream->ReadInt32(&mode);
    // A mode outside the known range, such as -1 or kStrokeBlendModeCount, falls back to 0.
    if (status == kStatusOk)
      strokeBlendMode_ = mode >= 0 && mode < static_cast<int32_t>(kStrokeBlendModeCount)
                             ? static_cast<uint32_t>(mode)
                             : 0u;
  }
  if (status == kStatusOk) status = readUnit(&strokeOpacity_);
  if (status == kStatusOk) status = readUnit(&hardness_);
  for (uint32_t* flag : {&aligned_, &cloneCells_, &sampleAllLayers_, &includePaper_})
    if (status == kStatusOk) status = readFlag(flag);
  return status;
}

gCStatus CCloneBrush::GetPropertyList(gCArray<CToolProperty*>* list) {
  const CToolProperty rows[] = {{kPropStrokeBlendMode, kPropertyChoice, kBlendModeChoices,
                                 kBlendModeListId, kBlendModeIconListId},
                                {kPropWeight, kPropertySlider},
                                {kPropStrokeOpacity, kPropertySlider},
                                {kPropSprayHardness, kPropertySlider},
                                {kPropSprayBuildUp, kPropertyFlag},
                                {kPropCloneAligned, kPropertyFlag},
                                {kPropCloneCells, kPropertyFlag},
                                {kPropCloneIncludePaper, kPropertyFlag},
                                {kPropCloneAllLayers, kPropertyFlag},
                                {kPropSize, kPropertySize}};
  // The list is appended in slices of the array, 0 to 6, then 7 and 8, then 9, so moving or adding
  // a row means adjusting these offsets and counts. Size stays last either way.
  gCStatus status = AppendToolProperties(list, rows, 7);
  // Paper and layers mean nothing while the cells themselves are copied.
  if (status == kStatusOk && cloneCells_ == 0) status = AppendToolProperties(list, rows + 7, 2);
  if (status == kStatusOk) status = AppendToolProperties(list, rows + 9, 1);
  return status;
}

gCStatus CCloneBrush::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropCloneAligned:
      aligned_ = value != 0.0f ? 1u : 0u;
      // Setting the flag drops the target even when its value is unchanged, so the next PenDown
      // fixes a new offset.
      targetX_ = targetY_ = kCloneUnset;
      break;
    case kPropCloneCells:
      // Stored before the message goes out, because GetPropertyList reads it to decide which rows
      // to show.
      cloneCells_ = value != 0.0f ? 1u : 0u;
      // The list's rows changed; the panel rebuilds it, its answer changes nothing here.
      (void)ForwardToEngine(kMsgPropertyListChanged, reinterpret_cast<uintptr_t>(this),
                            kPropCloneCells);
      break;
    case kPropCloneIncludePaper:
      includePaper_ = value != 0.0f ? 1u : 0u;
      break;
    case kPropCloneAllLayers:
      sampleAllLayers_ = value != 0.0f ? 1u : 0u;
      break;
    case kPropSpraySpatter:
    case kPropSprayFade:
    case kPropSprayTiltLimit:
      // Accepted without effect, so the base's values stay untouched, and GetProperty answers 0
      // for the same three ids.
      break;  // not the clone's
    default:
      return CAirBrushNew::SetProperty(id, value);
  }
  return kStatusOk;
}

float CCloneBrush::GetProperty(uint32_t id) {
  switch (id) {
    case kPropCloneAligned:
      return aligned_ != 0 ? 1.0f : 0.0f;
    case kPropCloneCells:
      return cloneCells_ != 0 ? 1.0f : 0.0f;
    case kPropCloneIncludePaper:
      return includePaper_ != 0 ? 1.0f : 0.0f;
    case kPropCloneAllLayers:
      return sampleAllLayers_ != 0 ? 1.0f : 0.0f;
    case kPropSpraySpatter:
    case kPropSprayFade:
    case kPropSprayTiltLimit:
      return 0.0f;
    default:
      return CAirBrushNew::GetProperty(id);
  }
}
