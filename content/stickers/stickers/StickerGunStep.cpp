// The spray's segment step: the sheet at a stroke's first step, the travel, the sources, every
// value of the next sticker, the distance-or-time decision and the placing of it and of its
// symmetry copies.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerGun.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "framework/core/CColourValue.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/SinCosTable.h"
#include "platform/Clock.h"

namespace {

constexpr double kSprayTwoPi = 6.283185307179586;

bool SprayIdIsZero(const uint8_t* id) {
  for (int i = 0; i < 16; ++i)
    if (id[i] != 0) return false;
  return true;
}

// The negated test turns NaN into 0 as well; a plain v <= 0 test would let it through.
float SprayUnit(float v) { return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

gCStatus CStickerGun::StepSegmentStart(StrokeTarget* target, IRect* dirty) {
  return StepSegment(target, dirty);
}

gCStatus CStickerGun::StepSegmentEnd(StrokeTarget* target, IRect* dirty) {
  return StepSegment(target, dirty);
}

// The colour under the pen from the tracing source wins when sampling succeeds and finds something
// not fully transparent. Otherwise the tool's paint colour is packed and used.
uint32_t CStickerGun::PenColour(const PenState& pen) {
  uint32_t traced = 0;
  if (GetToolEngineHost()->SampleTracingColour(pen.x, pen.y, &traced) && (traced >> 24) != 0)
    return traced;
  CColourValue colour;
  GetPaintColour(&colour);
  return PackColour(colour);
}

// Fills the inputs that the evaluators multiply by a row's weights. It reads the previous pen
// state and the stroke direction, so it must run after currentState_ is up to date and before
// PickSticker.
void CStickerGun::FillSources(const PenState& pen, float size) {
  (void)size;
  const PenState& before = previousState_.head.pen;
  float* s = sources_;
  // Clearing first gives a defined 0 to whatever is skipped below: hue, lightness and saturation
  // for a transparent colour, and the position sources when there is no canvas.
  std::memset(sources_, 0, sizeof(sources_));
  const uint32_t colour = PenColour(pen);
  if ((colour >> 24) != 0) {
    float h = 0.0f, l = 0.0f, sat = 0.0f;
    RgbToHsl(static_cast<float>(colour >> 16 & 0xFF) / 255.0f,
             static_cast<float>(colour >> 8 & 0xFF) / 255.0f,
             static_cast<float>(colour & 0xFF) / 255.0f, h, l, sat);
    s[kSourceHue] = h;
    s[kSourceLightness] = l;
    s[kSourceSaturation] = sat;
  }
  s[kSourceAlpha] = static_cast<float>(colour >> 24) / 255.0f;
  // At count 0 the pressure stands alone; later it is the mean with the previous sample, so 0.4
  // then 0.6 gives 0.5. Negative values and NaN become 0, but nothing caps the top here.
  float pressure = segmentCount_ == 0 ? pen.pressure : (pen.pressure + before.pressure) * 0.5f;
  s[kSourcePressure] = pressure > 0.0f ? pressure : 0.0f;
  s[kSourceTilt] = (pen.tilt + before.tilt) * 0.5f;
  // Travel direction as a fraction of a turn, from -0.5 to 0.5; a direction of (0, 1) gives 0.25.
  const double turns =
      std::atan2(static_cast<double>(currentState_.direction[1]), currentState_.direction[0]) /
      kSprayTwoPi;
  // Above a tilt of 0.95 the azimuth is not used and the direction of travel stands in for it.
  const double bearing = pen.tilt > 0.95f ? turns : static_cast<double>(pen.azimuth);
  s[kSourceBearing] = static_cast<float>(0.5 - bearing);
  // The negated direction brought into one positive turn: turns of 0.25 becomes -0.25 and then
  // 0.75.
  double against = -turns - std::trunc(-turns);
  if (against < 0.0) against += 1.0;
  s[kSourceDirection] = static_cast<float>(against);
  const int32_t w = canvas_ ? canvas_->GetWidth() : 0, hgt = canvas_ ? canvas_->GetHeight() : 0;
  if (w > 0) s[kSourceX] = SprayUnit(pen.x / static_cast<float>(w));
  if (hgt > 0) s[kSourceY] = SprayUnit(pen.y / static_cast<float>(hgt));
  const double cx = static_cast<double>(pen.x) - (w / 2),
               cy = static_cast<double>(pen.y) - (hgt / 2);
  // Half the diagonal scales the distance, so a corner gives 1. On a 400 by 300 canvas, half is
  // 250, and a pen at (400, 300) is 200 and 150 from the centre, also 250 away.
  const double half = std::sqrt(static_cast<double>(w) * w + static_cast<double>(hgt) * hgt) / 2.0;
  if (half > 0.0)
    s[kSourceCentreDistance] = SprayUnit(static_cast<float>(std::sqrt(cx * cx + cy * cy) / half));
  s[kSourceTangentPressure] = pen.tangentPressure;
  s[kSourceTwist] = pen.twist;
}

// Chooses a base sticker by row and column, then moves on from it by the step row's value. The
// sheet must hold at least one sticker because of the remainder below; StepSegment clears
// currentSheet_ for an empty sheet before coming here.
int32_t CStickerGun::PickSticker(uint32_t k) {
  CStickerSheet* sheet = currentSheet_;
  const int32_t count = sheet->GetStickerCount();
  const IPoint grid = sheet->GetGrid();
  int32_t base = 0;
  if (grid.x >= 1 && grid.y >= 1) {
    const int32_t a =
        EvaluateVariantIndex(grid.y - 1, variantTable_[kTargetSheetRow], sources_, k, spray_, 1);
    const int32_t b =
        EvaluateVariantIndex(grid.x - 1, variantTable_[kTargetSheetColumn], sources_, k, spray_, 1);
    // Row by row numbering: in a grid 4 wide, row 2 and column 1 give sticker 9.
    base = a * grid.x + b;
  } else {
    // Without a grid, the two rows choose a pixel of the sheet instead. It is scaled to 0..1 on
    // each axis and the nearest sticker is taken; a side of one pixel gives 0 and avoids dividing
    // by zero.
    const IPoint size = sheet->GetSheetSize();
    const int32_t a =
        EvaluateVariantIndex(size.y - 1, variantTable_[kTargetSheetRow], sources_, k, spray_, 0);
    const int32_t b =
        EvaluateVariantIndex(size.x - 1, variantTable_[kTargetSheetColumn], sources_, k, spray_, 0);
    const float fx = size.x > 1 ? static_cast<float>(b) / static_cast<float>(size.x - 1) : 0.0f;
    const float fy = size.y > 1 ? static_cast<float>(a) / static_cast<float>(size.y - 1) : 0.0f;
    base = sheet->FindNearestSticker({fx, fy});
    if (base < 0) base = 0;
  }
  const int32_t step =
      EvaluateVariantIndex(count - 1, variantTable_[kTargetStickerStep], sources_, k, spray_, 1);
  // Wraps past the end of the sheet: with 10 stickers, base 8 and step 5 give 13, so sticker 3.
  int32_t index = (base + step) % count;
  if (index < 0) index += count;
  return index;
}

// Each call places at most one sticker, with its symmetry copies, at the pen's present position;
// long travel in one step is not filled in. Ok means there was no sheet to spray from, Handled
// that the step was dealt with, whether or not a sticker was due.
gCStatus CStickerGun::StepSegment(StrokeTarget* target, IRect* dirty) {
  const uint32_t k = segmentCount_;
  CStickerSheet* placing = nullptr;  // the sheet the layer's records name
  if (k == 0) {
    // The sheet is found again at each stroke's start: a rescan or a new painting may have
    // dropped the one the tool held.
    CStickerSheet* sheet = nullptr;
    // The tool's own sheet is matched by id first, and the engine is asked only when it does not
    // match. The answer comes back in request.sheet, so the message's return value is ignored.
    if (ownSheet_ && std::memcmp(ownSheet_->GetId(), sheetId_, 16) == 0) {
      sheet = ownSheet_;
    } else {
      if (SprayIdIsZero(sheetId_)) return kStatusBadParameter;
      StickerSheetRequest request;
      std::memcpy(request.id, sheetId_, 16);
      (void)ForwardToEngine(stickermsg::kSheetRequest, 0, reinterpret_cast<uintptr_t>(&request));
      sheet = request.sheet;
      if (!sheet) return kStatusBadParameter;
    }
    currentSheet_ = sheet;
    const auto* view = dynamic_cast<CanvasToolView*>(canvas_);
    const bool painting =
        view && view->Canvas() && view->Canvas() == GetLayerEngineHost()->GetDocumentCanvas();
    // The sheet is made known to the painting only when spraying on the document's canvas in this
    // mode, not on another view's canvas.
    if (paintMode_ == 0 && painting) {
      if (sheet != ownSheet_) {
        (void)ForwardToEngine(stickermsg::kAddUsedSheet, 0, reinterpret_cast<uintptr_t>(sheet));
      } else {
        // The own sheet is looked up by id first, so later strokes with it do not add another
        // copy. A clone is handed over because the tool keeps its own object; a return of 0 means
        // the manager now holds the clone.
        StickerSheetRequest known;
        std::memcpy(known.id, sheet->GetId(), 16);
        (void)ForwardToEngine(stickermsg::kSheetRequest, 0, reinterpret_cast<uintptr_t>(&known));
        if (!known.sheet) {
          CStickerSheet* copy = sheet->Clone();
          if (copy &&
              ForwardToEngine(stickermsg::kAddUsedSheet, 0, reinterpret_cast<uintptr_t>(copy)) != 0)
            delete copy;  // the manager did not take it
        }
      }
    }
    nextSpacing_ = 0.0f;
    lastPositionSet_ = false;
    // Clearing currentSheet_ makes the rest of the stroke's steps return early, and keeps
    // PickSticker from dividing by a count of zero.
    if (sheet->GetStickerCount() == 0) {
      currentSheet_ = nullptr;
      return kStatusOk;
    }
  }
  if (!currentSheet_) return kStatusOk;
  placing = currentSheet_;
  if (paintMode_ == 0 && placing == ownSheet_) {
    // Placed stickers name the painting's copy of the own sheet, which outlives the tool's.
    StickerSheetRequest known;
    std::memcpy(known.id, placing->GetId(), 16);
    (void)ForwardToEngine(stickermsg::kSheetRequest, 0, reinterpret_cast<uintptr_t>(&known));
    if (known.sheet) placing = known.sheet;
  }

  // Travel.
  const PenState& pen = currentState_.head.pen;
  const FPoint here{pen.x, pen.y};
  bool first = k == 0;
  // The stroke's first position has nothing to measure from, so its travel is 0 and the step is
  // forced to be due.
  if (!lastPositionSet_) {
    lastPosition_ = here;
    lastPositionSet_ = true;
    distanceSinceSticker_ = 0.0f;
    first = true;
  }
  const double dx = static_cast<double>(here.x) - lastPosition_.x;
  const double dy = static_cast<double>(here.y) - lastPosition_.y;
  const float travelled = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  distanceSinceSticker_ += travelled;
  strokeLength_ += travelled;
  lastPosition_ = here;

  // Only the copy used for the size has its pressure limited to 0..1; FillSources gets the pen as
  // it came.
  StrokeSample sized = currentState_.head;
  sized.pen.pressure = SprayUnit(sized.pen.pressure);
  const float size = GetSizeForSample(sized);
  FillSources(pen, size);

  // All values are worked out before the step is known to be due, so steps that place nothing
  // advance the random generator too. Reordering these calls changes which draw feeds which value.
  PlacedStickerState state;
  state.sheet = placing;
  state.stickerIndex = PickSticker(k);
  float sine = 0.0f, cosine = 1.0f;
  SinCosTable::Get().Lookup(static_cast<float>(kSprayTwoPi * Draw(spray_)), sine, cosine);
  float scatter = 0.0f;
  // The first sticker lands exactly on the pen. Later ones move off at the random angle by up to
  // one size: a variant of 0.5, a draw of 0.5 and a size of 40 give 10 pixels.
  if (k != 0) {
    const double r2 = Draw(spray_);
    scatter = static_cast<float>(
        EvaluateVariant(variantTable_[kTargetScatter], sources_, k, spray_, false, false) * r2 *
        size);
  }
  state.position = {pen.x + scatter * sine, pen.y + scatter * cosine};
  state.scale = EvaluateVariant(variantTable_[kTargetScale], sources_, k, spray_, false, true);
  // Rotation and hue are circular, so they wrap at 1, while scale and opacity stop at the ends of
  // 0..1.
  state.rotation =
      EvaluateVariant(variantTable_[kTargetRotation], sources_, k, spray_, true, false);
  state.hueShift = EvaluateVariant(variantTable_[kTargetHue], sources_, k, spray_, true, false);
  state.lightnessShift =
      EvaluateVariantBipolar(variantTable_[kTargetLightness], sources_, k, spray_);
  state.saturationShift =
      EvaluateVariantBipolar(variantTable_[kTargetSaturation], sources_, k, spray_);
  state.opacity = EvaluateVariant(variantTable_[kTargetOpacity], sources_, k, spray_, false, false);
  state.baseSize = size;
  state.mirrorV = 0;
  state.mirrorH = 0;
  // With the shadow off, alpha is 0 but the colour bits stay. An opacity of 0.5 rounds from 127.5
  // to 128.
  const uint32_t alpha =
      shadowOn_ ? static_cast<uint32_t>(std::lround(SprayUnit(shadowOpacity_) * 255.0f)) : 0u;
  state.shadowColour = alpha << 24 | (shadowColour_ & 0xFFFFFFu);
  state.shadowBlur = shadowBlur_;
  state.shadowOffset = shadowOffset_;
  // Due by distance, on the first step, or by time while the pen stands still.
  bool due = first || distanceSinceSticker_ >= nextSpacing_;
  if (!due && stillSprayOff_ == 0) {
    // The wait shrinks as density grows: 200 at density 0, 40 at 0.5 and 0 at 1, in the clock's
    // milliseconds.
    const uint32_t interval = static_cast<uint32_t>(
        std::lround(200.0 * (1.0 - density_) / (1.0 + 3.0 * static_cast<double>(density_))));
    due = plat::MilliClock() - lastStickerTime_ >= interval;
  }
  if (!due) {
    // This cannot go below zero, since a step with k at 0 is always due.
    --segmentCount_;  // k counts the stickers of the stroke
    return kStatusHandled;
  }
  // This sticker's size and scale set the gap to the next one: density 0.75, size 40 and scale 0.5
  // give 5 pixels. The floor of 1 keeps full density from making a pen at rest due by distance.
  // Any travel beyond the gap is dropped, not carried over.
  const float spacing = (1.0f - density_) * size * state.scale;
  nextSpacing_ = spacing > 1.0f ? spacing : 1.0f;
  distanceSinceSticker_ = 0.0f;
  if (pen.button != 0) buttonToggle_ ^= 1u;
  const gCStatus placed = PlaceCopies(target, dirty, state);
  return placed != kStatusOk ? placed : kStatusHandled;
}

// Stamps the sticker once, or once for each symmetry copy, and reports one rectangle around all
// that changed.
gCStatus CStickerGun::PlaceCopies(StrokeTarget* target, IRect* dirty,
                                  const PlacedStickerState& state) {
  ToolEngineHost* host = GetToolEngineHost();
  const int32_t copies = host->SymmetryCopyCount();
  if (copies < 2 || ownSymmetry_ == 0) return StampSticker(target, dirty, state);
  // The primary tool places every copy; its clones place nothing of their own.
  if (GetCloneIndex() != 0) return kStatusOk;
  const int32_t type = host->SymmetryType();
  IRect joined;
  bool any = false;
  for (int32_t i = 0; i < copies; ++i) {
    // The last copy goes first and the others follow in order: with four copies, 3, 0, 1, 2.
    const int32_t copy = i == 0 ? copies - 1 : i - 1;
    // Each copy starts from the unmapped state, because MapSymmetryPoint changes the rotation and
    // position in place.
    PlacedStickerState one = state;
    host->MapSymmetryPoint(static_cast<uint32_t>(copy), &one.rotation, &one.position);
    // In every type but the radial one, odd copies are reflections, so their image is mirrored as
    // well as moved.
    if (type != kSymmetryRadial && (copy & 1) != 0) one.mirrorH = 1;
    IRect changed;
    const gCStatus status = StampSticker(target, &changed, one);
    if (status != kStatusOk) return status;
    // Empty rectangles are left out, and the first real one replaces joined, so its starting value
    // never stretches the result.
    if (changed.right > changed.left && changed.bottom > changed.top) {
      if (!any) {
        joined = changed;
        any = true;
      } else {
        joined = {std::min(joined.left, changed.left), std::min(joined.top, changed.top),
                  std::max(joined.right, changed.right), std::max(joined.bottom, changed.bottom)};
      }
    }
  }
  if (dirty) *dirty = joined;
  return kStatusOk;
}
