/*
 * Keeps the fill tool's settings, shows them to the property pane, stores them in a stream and
 * starts the fill when a stroke is stepped. PenDown and EndStroke record the two ends of the drag,
 * which FillRegion reads; a colour fill takes its seed from the current head position instead.
 * Both segment steps lead to StepSegment, which picks FillColour or FillRegion by mode. The
 * gradient and the texture belong to the engine host and not to the tool, so resetting, reading
 * and writing them goes through it. Copies with a non-zero cloneIndex_ share the stroke calls but
 * do not fill.
 */
#include "engine/tools/brushes/FillTool.h"

#include <cmath>
#include <memory>

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/BlendModeProperty.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/base/ToolUiHooks.h"
#include "engine/tools/brushes/FillFlood.h"
#include "engine/tools/detail/TransitStamp.h"
#include "framework/core/gCStream.h"
#include "framework/shell/gCProgress.h"

namespace {

constexpr uint32_t kPropertyTypeOpacity = kPropertySlider;
// Records after the fixed fields: tag (u32) and size (u64).
constexpr uint64_t kSubRecordHeader = 12;

// Halves go away from zero, so 1.5 becomes 2 and -1.5 becomes -2; used for list positions and for
// cell coordinates.
int32_t FillToolRoundAway(float v) { return static_cast<int32_t>(v > 0.0f ? v + 0.5f : v - 0.5f); }

uint32_t Flag(uint32_t v) { return v != 0 ? 1u : 0u; }

PenState DefaultFillSample() {
  PenState pen;
  pen.pressure = 1.0f;
  return pen;
}

// What is left of the block from the stream's position; -1 when the stream cannot tell.
int64_t BlockLeft(gCStream* stream, int64_t blockEnd) {
  // Being exactly at the end gives 0 and being past it gives -1; the callers treat both as nothing
  // left to read.
  const int64_t at = stream->Tell();
  return at < 0 || at > blockEnd ? -1 : blockEnd - at;
}

}  // namespace

CFillTool::CFillTool() {
  toolId_ = kToolFill;
  start_ = DefaultFillSample();
  end_ = DefaultFillSample();
}

// Nothing here keeps the pointer, so releasing the tool is up to the caller.
CToolBase* CFillTool::Make() { return new CFillTool(); }

gCStatus CFillTool::ResetToDefaults() {
  mode_ = kModeColour;
  tolerance_ = 0.1f;
  softEdges_ = 1;
  layerOnly_ = 0;
  gradientShape_ = 0;
  gradientReversed_ = 0;
  // The gradient is held by the host, so this resets it there, beyond this tool's own fields.
  GetToolEngineHost()->ResetFillGradient();
  flipX_ = 0;
  flipY_ = 0;
  fixedScale_ = 1;
  textureScale_ = 0.21052632f;
  // With both marks cleared, WriteOwnSettings leaves out the gradient and texture records until a
  // mode or a read sets them again.
  gradientInUse_ = 0;
  textureInUse_ = 0;
  return CToolBase::ResetToDefaults();
}

// Lists three rows common to all modes, then those of the current mode. Whatever is neither colour
// nor gradient gets the texture rows, which holds because SetProperty and ReadOwnSettings keep
// mode_ within 0..2.
gCStatus CFillTool::GetPropertyList(gCArray<CToolProperty*>* list) {
  const CToolProperty always[] = {{kPropMode, kPropertyImageChoice, 3, 150100u, 150101u},
                                  {kPropStrokeBlendMode, kPropertyChoice, kBlendModeChoices,
                                   kBlendModeListId, kBlendModeIconListId},
                                  {kPropOpacity, kPropertyTypeOpacity}};
  gCStatus status = AppendToolProperties(list, always, 3);
  if (status != kStatusOk) return status;
  if (mode_ == kModeColour) {
    const CToolProperty rows[] = {{kPropTolerance, kPropertySlider},
                                  {kPropSoftEdges, kPropertyFlag},
                                  {kPropLayerOnly, kPropertyFlag}};
    return AppendToolProperties(list, rows, 3);
  }
  if (mode_ == kModeGradient) {
    const CToolProperty rows[] = {{kPropGradient, kPropertyGradient},
                                  {kPropGradientShape, kPropertyChoice, 5, 150110u, 150111u},
                                  {kPropGradientValue, kPropertySlider},
                                  {kPropGradientReversed, kPropertyFlag}};
    return AppendToolProperties(list, rows, 4);
  }
  const CToolProperty rows[] = {{kPropTextureMenu, kPropertyPattern},
                                {kPropTextureFixedScale, kPropertyFlag},
                                {kPropTextureScale, kPropertySlider},
                                {kPropTextureFlipX, kPropertyFlag},
                                {kPropTextureFlipY, kPropertyFlag}};
  return AppendToolProperties(list, rows, 5);
}

// Values arrive as floats for every kind of property: choices are rounded and clamped, flags
// become 0 or 1. Unknown ids are ignored, and the result is kStatusOk in each case.
gCStatus CFillTool::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropMode: {
      const int32_t mode = FillToolRoundAway(value);
      // Clamped while still signed: -1 becomes 0, where a direct cast to unsigned would have
      // turned it into 2. A value of 7 also ends at 2.
      mode_ = mode < 0 ? 0u : (mode > 2 ? 2u : static_cast<uint32_t>(mode));
      // The pane rebuilds its rows: each mode lists its own.
      (void)ForwardToUI(kMsgPropertyListChanged, reinterpret_cast<uintptr_t>(this), kPropMode);
      // These marks are set on entering a mode and not cleared on leaving it, so a gradient or
      // texture chosen once is still saved after switching back to colour.
      if (mode_ == kModeGradient) gradientInUse_ = 1;
      if (mode_ == kModeTexture) textureInUse_ = 1;
      break;
    }
    case kPropStrokeBlendMode:
      // A position that names no mode leaves the mode as it was.
      (void)BlendModeFromListPosition(value, &strokeBlendMode_);
      break;
    case kPropOpacity:
      strokeOpacity_ = value;
      break;
    case kPropTolerance:
      tolerance_ = value;
      break;
    case kPropSoftEdges:
      softEdges_ = Flag(value != 0.0f);
      break;
    case kPropLayerOnly:
      layerOnly_ = Flag(value != 0.0f);
      break;
    case kPropGradientShape: {
      const int32_t shape = FillToolRoundAway(value);
      gradientShape_ = shape < 0 ? 0u : (shape > 4 ? 4u : static_cast<uint32_t>(shape));
      break;
    }
    case kPropGradientValue:
      // Stored by the host, and GetProperty reads it back from there.
      GetToolEngineHost()->SetFillGradientValue(ClampSetting(value, 0.0f, 1.0f));
      break;
    case kPropGradientReversed:
      gradientReversed_ = Flag(value != 0.0f);
      GetToolEngineHost()->AnnounceFillGradient();
      break;
    case kPropTextureMenu:
      // The pane hands the picker's press on as a signed 32-bit integer in a float, which
      // holds it exactly.
      if (cloneIndex_ == 0 &&
          value == static_cast<float>(static_cast<int32_t>(kMsgPickerPressed))) {
        // A menu that cannot open leaves the settings as they are.
        (void)GetToolUiHooks()->ShowMenu(kTextureMenuList, this);
      }
      break;
    case kPropTextureFixedScale:
      fixedScale_ = Flag(value != 0.0f);
      break;
    case kPropTextureScale:
      textureScale_ = ClampSetting(value, 0.0f, 1.0f);
      break;
    case kPropTextureFlipX:
      flipX_ = Flag(value != 0.0f);
      break;
    case kPropTextureFlipY:
      flipY_ = Flag(value != 0.0f);
      break;
    default:
      break;
  }
  return kStatusOk;
}

// Ids with no single number to show, such as the gradient itself and the texture menu, fall to the
// default 0.
float CFillTool::GetProperty(uint32_t id) {
  switch (id) {
    case kPropMode:
      return static_cast<float>(mode_);
    case kPropStrokeBlendMode:
      return BlendModeListPosition(strokeBlendMode_);
    case kPropOpacity:
      return strokeOpacity_;
    case kPropTolerance:
      return tolerance_;
    case kPropSoftEdges:
      return softEdges_ != 0 ? 1.0f : 0.0f;
    case kPropLayerOnly:
      return layerOnly_ != 0 ? 1.0f : 0.0f;
    case kPropGradientShape:
      return static_cast<float>(gradientShape_);
    case kPropGradientValue:
      return GetToolEngineHost()->GetFillGradientValue();
    case kPropGradientReversed:
      return gradientReversed_ != 0 ? 1.0f : 0.0f;
    case kPropTextureFixedScale:
      return fixedScale_ != 0 ? 1.0f : 0.0f;
    case kPropTextureScale:
      return ClampSetting(textureScale_, 0.0f, 1.0f);
    case kPropTextureFlipX:
      return flipX_ != 0 ? 1.0f : 0.0f;
    case kPropTextureFlipY:
      return flipY_ != 0 ? 1.0f : 0.0f;
    default:
      return 0.0f;
  }
}

// The order must match ReadOwnSettings field for field. Each write is skipped once one has failed,
// so the first error is what the caller gets. The fixed part is twelve 4-byte fields, 48 bytes,
// and the reader accepts a block that ends after 20 or 32 of them; a field put in between would
// shift the ones behind it.
gCStatus CFillTool::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteFloat(tolerance_);
  if (status == kStatusOk) status = stream->WriteUInt32(softEdges_);
  if (status == kStatusOk) status = stream->WriteUInt32(layerOnly_);
  if (status == kStatusOk) status = stream->WriteInt32(static_cast<int32_t>(strokeBlendMode_));
  if (status == kStatusOk) status = stream->WriteFloat(strokeOpacity_);
  if (status == kStatusOk) status = stream->WriteUInt32(mode_);
  if (status == kStatusOk) status = stream->WriteUInt32(gradientShape_);
  if (status == kStatusOk) status = stream->WriteUInt32(gradientReversed_);
  if (status == kStatusOk) status = stream->WriteUInt32(fixedScale_);
  if (status == kStatusOk) status = stream->WriteFloat(textureScale_);
  if (status == kStatusOk) status = stream->WriteUInt32(flipX_);
  if (status == kStatusOk) status = stream->WriteUInt32(flipY_);
  // Optional records follow the fixed fields; the reader recognises them by tag.
  if (status == kStatusOk && gradientInUse_ != 0)
    status = GetToolEngineHost()->WriteFillGradient(stream);
  if (status == kStatusOk && textureInUse_ != 0)
    status = GetToolEngineHost()->WriteFillTexture(stream);
  return status;
}

// Reads the fixed fields in three groups, then tagged records up to the end of the block. Each
// group goes into locals first and is applied only when all of it has been read, so a failed read
// leaves that group's settings as they were. Values are clamped on the way in, since the stream
// may hold anything.
gCStatus CFillTool::ReadOwnSettings(gCStream* stream, uint32_t length) {
  const int64_t blockAt = stream->Tell();
  if (blockAt < 0) return kStatusReadWrite;
  const int64_t blockEnd = blockAt + static_cast<int64_t>(length);
  float tolerance = 0.0f, opacity = 0.0f, scale = 0.0f;
  uint32_t soft = 0, layerOnly = 0, mode = 0, shape = 0, reversed = 0, fixed = 0, fx = 0, fy = 0;
  int32_t blend = 0;
  gCStatus status = stream->ReadFloat(&tolerance);
  if (status == kStatusOk) status = stream->ReadUInt32(&soft);
  if (status == kStatusOk) status = stream->ReadUInt32(&layerOnly);
  if (status == kStatusOk) status = stream->ReadInt32(&blend);
  if (status == kStatusOk) status = stream->ReadFloat(&opacity);
  if (status != kStatusOk) return status;
  tolerance_ = ClampSetting(tolerance, 0.0f, 1.0f);
  softEdges_ = Flag(soft);
  layerOnly_ = Flag(layerOnly);
  // An index outside the known modes falls back to 0, where SetProperty would keep the previous
  // mode.
  strokeBlendMode_ = blend < 0 || blend >= static_cast<int32_t>(kStrokeBlendModeCount)
                         ? 0u
                         : static_cast<uint32_t>(blend);
  strokeOpacity_ = ClampSetting(opacity, 0.0f, 1.0f);
  // Older blocks end here, or after the gradient fields: what they lack stays as it was.
  if (BlockLeft(stream, blockEnd) <= 0) return kStatusOk;
  status = stream->ReadUInt32(&mode);
  if (status == kStatusOk) status = stream->ReadUInt32(&shape);
  if (status == kStatusOk) status = stream->ReadUInt32(&reversed);
  if (status != kStatusOk) return status;
  mode_ = mode > 2 ? 2u : mode;
  // Set here as in SetProperty, so settings loaded in this mode are written out again with their
  // record.
  if (mode_ == kModeGradient) gradientInUse_ = 1;
  if (mode_ == kModeTexture) textureInUse_ = 1;
  gradientShape_ = shape > 4 ? 4u : shape;
  gradientReversed_ = Flag(reversed);
  if (BlockLeft(stream, blockEnd) <= 0) return kStatusOk;
  status = stream->ReadUInt32(&fixed);
  if (status == kStatusOk) status = stream->ReadFloat(&scale);
  if (status == kStatusOk) status = stream->ReadUInt32(&fx);
  if (status == kStatusOk) status = stream->ReadUInt32(&fy);
  if (status != kStatusOk) return status;
  fixedScale_ = Flag(fixed);
  textureScale_ = ClampSetting(scale, 0.0f, 1.0f);
  flipX_ = Flag(fx);
  flipY_ = Flag(fy);
  // A record must fit in what is left of the block: a size that does not (a damaged or hostile
  // one, which would move the reader backward or past the block) ends the walk unread.
  for (;;) {
    const int64_t left = BlockLeft(stream, blockEnd);
    // Also ends the loop on -1, and makes the subtraction below safe from wrapping under zero.
    if (left < static_cast<int64_t>(kSubRecordHeader)) break;
    uint32_t tag = 0;
    uint64_t size = 0;
    status = stream->ReadUInt32(&tag);
    if (status == kStatusOk) status = stream->ReadUInt64(&size);
    if (status != kStatusOk) return status;
    // Remembered so that the seek below lands on the next record however much of this one was
    // consumed.
    const int64_t payloadAt = stream->Tell();
    if (payloadAt < 0) return kStatusReadWrite;
    // The header is taken off what is left, not added to size, as a huge size could overflow. With
    // 100 bytes left, a payload of 88 fits and 89 does not.
    if (size > static_cast<uint64_t>(left) - kSubRecordHeader) break;
    ReadSubRecord(stream, tag, size);
    status = stream->Seek(static_cast<uint64_t>(payloadAt) + size);
    if (status != kStatusOk) return status;
  }
  // Skips trailing bytes or a refused record, so whoever reads next starts right after the block.
  return stream->Seek(static_cast<uint64_t>(blockEnd));
}

// Tags it does not know are ignored; the caller's seek steps over them.
void CFillTool::ReadSubRecord(gCStream* stream, uint32_t tag, uint64_t size) {
  if (tag == kRecordGradient) {
    // A gradient that cannot be read leaves the engine's as it was; the choice stays.
    (void)GetToolEngineHost()->ReadFillGradient(stream, size);
    gradientInUse_ = 1;
  } else if (tag == kRecordTexture) {
    // Unlike the gradient, a texture that fails to load is not marked as in use.
    if (GetToolEngineHost()->ReadFillTexture(stream, size) == kStatusOk) textureInUse_ = 1;
  }
}

gCStatus CFillTool::PenDown(CCanvas* canvas, StrokeTarget* target, PenState* pen) {
  if (cloneIndex_ == 0 && pen) start_ = *pen;
  // Kept for copies too. FillRegion takes the selection bounds from this canvas and FillColour the
  // layer stack. It is set before the base call, so steps run from there see this stroke's canvas.
  canvasForFill_ = canvas;
  return CToolBase::PenDown(canvas, target, pen);
}

gCStatus CFillTool::EndStroke(CCanvas* canvas, StrokeTarget* target, PenState* pen) {
  // Stored before the base call, so that a region fill started from there uses the new end.
  if (cloneIndex_ == 0 && pen) end_ = *pen;
  return CToolBase::EndStroke(canvas, target, pen);
}

gCStatus CFillTool::StepSegmentStart(StrokeTarget* target, IRect* dirty) {
  return StepSegment(target, dirty);
}

gCStatus CFillTool::StepSegmentEnd(StrokeTarget* target, IRect* dirty) {
  if (cloneIndex_ != 0) return kStatusOk;
  // Lives until the return, so it spans the whole fill.
  gCProgress progress(100, gCString(), 0);
  return StepSegment(target, dirty);
}

// Measures how far the head moved since the last completed fill, then dispatches by mode.
// strokeLength_ and previousHeadCentre_ are advanced by the fill methods and not here, so a fill
// that returns early does not count towards the stroke.
gCStatus CFillTool::StepSegment(StrokeTarget* target, IRect* dirty) {
  if (cloneIndex_ != 0) return kStatusOk;
  const StrokeSample& head = currentState_.head;
  headCentre_ = FPoint{head.pen.x, head.pen.y};
  const float dx = headCentre_.x - previousHeadCentre_.x,
              dy = headCentre_.y - previousHeadCentre_.y;
  centreStep_ = static_cast<float>(std::hypot(static_cast<double>(dx), static_cast<double>(dy)));
  if (head.corner != 0) alternate_ ^= 1u;
  segmentPhase_ = kPhaseMiddle;
  if (mode_ != kModeColour) return FillRegion(target, dirty);
  return FillColour(target, dirty);
}

// Floods from the cell under the pen. A start off the map, or no map at all, returns kStatusOk
// with nothing done; a start on a protected pixel returns kStatusHandled.
gCStatus CFillTool::FillColour(StrokeTarget* target, IRect* dirty) {
  if (!target || !target->cells || !target->cells->GetMap()) return kStatusOk;
  CPaintCellMap* map = target->cells->GetMap();
  const IRect bounds = map->GetBounds();
  const int32_t ix = FillToolRoundAway(currentState_.head.pen.x),
                iy = FillToolRoundAway(currentState_.head.pen.y);
  if (ix < bounds.left || iy < bounds.top || ix >= bounds.right || iy >= bounds.bottom)
    return kStatusOk;
  const CImNav16* mask = StampMask(*target);
  if (mask && ix < mask->GetWidth() && iy < mask->GetHeight()) {
    const uint16_t pixel = mask->Row(iy)[ix];
    // The same test the flood applies to the cells it reaches. It is needed here because the flood
    // fills its seed without consulting the mask.
    if ((pixel & 0xFFu) == 0xFFu || (pixel >> 8) == 0xFFu) return kStatusHandled;
  }
  // Matching on all layers reads a composite of the whole picture at the layer's size.
  std::unique_ptr<CLayer> composite;
  const CPaintCellMap* sample = map;
  // With a single layer the composite is skipped and the layer's own cells are matched.
  if (layerOnly_ == 0 && canvasForFill_ && canvasForFill_->GetLayerManager().GetLayerCount() > 1) {
    composite.reset(new CLayer());
    if (!composite) return kStatusNoMemory;
    composite->SetType(kLayerPaint);
    // Must equal the map's size, since the flood uses the same coordinates for sample and target.
    gCStatus status = composite->SetSize(bounds.right - bounds.left, bounds.bottom - bounds.top);
    if (status != kStatusOk) return status;
    gCArray<CLayerBase*>& layers = canvasForFill_->GetLayerManager().GetLayerArray();
    gCProgress progress(100, gCString(), 0);
    status = composite->Composite(layers, 0, layers.Count() - 1, &progress);
    if (status != kStatusOk) return status;
    // Points into the composite, which is declared outside this block so that it lives until the
    // flood is done.
    sample = &composite->Cells();
  }
  const PaintCell* seed = sample->PeekCell(ix, iy);
  // An absent cell is seeded as transparent 0, just as the flood reads absent cells, so the two
  // agree.
  seedColour_ = seed ? seed->colour : 0u;
  // Both start at the seed row because the flood only widens them.
  topRow_ = iy;
  bottomRow_ = iy;
  FloodFillRequest request;
  request.sample = sample;
  request.target = map;
  request.mask = mask;
  request.before = mask ? target->scratchCells->GetMap() : nullptr;
  request.lock = &toolLock_;
  request.seed = IPoint{ix, iy};
  request.seedColour = seedColour_;
  request.tolerance = tolerance_;
  request.softEdges = softEdges_ != 0;
  // Without a canvas the flood skips dirty spans and undo.
  request.canvas = canvas_;
  request.layer = target->layer;
  gCStatus status;
  {
    gCProgress progress(100, gCString(), 0);
    status = FloodFillCoverage(request, &topRow_, &bottomRow_);
  }
  // The stroke's length and dirty rows stay as they were after a failure.
  if (status != kStatusOk) return status;
  // Rows are half-open: filled rows 5 to 9 give top 5 and bottom 10. Without a canvas, left and
  // right both stay 0.
  IRect out{0, topRow_, 0, bottomRow_ + 1};
  if (canvas_) {
    CanvasDirtyRows* rows = canvas_->GetDirtyRows();
    // The flood widened the columns and the per-row spans, but the row range is left to be merged
    // here.
    if (topRow_ < rows->firstRow) rows->firstRow = topRow_;
    if (bottomRow_ > rows->lastRow) rows->lastRow = bottomRow_;
    // Taken from the canvas's accumulated columns, so the rectangle can be wider than this fill
    // alone.
    out.left = rows->firstColumn;
    out.right = rows->lastColumn + 1;
  }
  strokeLength_ += centreStep_;
  previousHeadCentre_ = headCentre_;
  if (dirty) *dirty = out;
  return kStatusHandled;
}
