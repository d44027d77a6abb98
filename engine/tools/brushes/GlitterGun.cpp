/*
 * Sprays paint as many small flakes, each a tilted plate, a disc or a dome that changes both the
 * colour and the height of the paint cells under it. StepSegment scatters candidate points over
 * the spray's footprint and passes those that survive a random test to LayFlake, which places,
 * colours and clips one flake, saves undo tiles and then paints it. ApplyModifiers has to run
 * before a step, since the step reads the working values it leaves. The shared random generator
 * ties the flakes together, so the number and order of draws decide where later ones land.
 */
#include "engine/tools/brushes/GlitterGun.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

#include "engine/cells/GaussianFalloffTable.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/AirBrush.h"
#include "engine/tools/dabs/GrainSampler.h"
#include "engine/tools/detail/TransitStamp.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/FractalNoise.h"
#include "framework/core/SinCosTable.h"
#include "framework/core/gCStream.h"
#include "framework/image/RealToInt.h"

namespace {

// Pairs of property and starting amount. InstallModifiers passes the row count as a literal 4, so
// a row added here needs that number changed too.
constexpr ToolModifier kGlitterPressure[] = {
    {kPropWeight, 1.0f}, {kPropSize, 0.0f}, {kPropFlakeSize, 0.0f}, {kPropColourVariation, 0.0f}};
constexpr ToolModifier kGlitterWheel[] = {
    {kPropWeight, 0.0f}, {kPropSize, 1.0f}, {kPropFlakeSize, 0.0f}, {kPropColourVariation, 0.0f}};

constexpr double kGlitterTwoPi = 6.283185307179586;
// Highest corner above the paper's lift beyond which a flake is not laid.
constexpr int64_t kFlakeHeightLimit = 63535;
// A flake's half-side beyond any the settings can give (6.8, times a load scale of 20): a
// size set past its range would otherwise make boxes without bound.
constexpr float kFlakeHalfSideLimit = 160.0f;

float GlitterClamp01(float v) { return ClampSetting(v, 0.0f, 1.0f); }

// a + (b - a) x w / 256, rounded on the magnitude with the sign put back.
int64_t Lerp8(int64_t a, int64_t b, int64_t w) {
  // Working on the magnitude makes a fall the mirror of an equal rise: halfway (w = 128) from 100
  // to 110 the step is (10 x 128 + 127) >> 8 = 5, giving 105, and from 100 to 90 it gives 95. A
  // weight of 256 reaches b exactly; 255 stops a little short over long distances.
  const int64_t d = b - a;
  const int64_t step = ((d < 0 ? -d : d) * w + 127) >> 8;
  return d < 0 ? a - step : a + step;
}

int32_t ByteOf(float unit) {
  return std::clamp(RoundToInt32(static_cast<double>(unit) * 255.0), 0, 255);
}

}  // namespace

// What one step holds for its flakes.
struct CGlitterGun::StepFrame {
  StrokeTarget* target = nullptr;
  CPaintCellMap* map = nullptr;
  const CImNav16* mask = nullptr;
  // Right and bottom are exclusive. LayFlake clips each flake to this rectangle, and the rough
  // dome measures its noise positions from its corner.
  IRect work;        // the cells the step may touch
  int32_t left = 0;  // the footprint box's corner: flake positions are relative to it
  int32_t top = 0;
  int32_t width = 0;  // the canvas
  int32_t height = 0;
  float half = 0.0f;  // the flakes' half-side
  uint32_t metal = 0;
  bool locked = false;
  GrainSampler grain;  // the paper under the corners
  bool grained = false;
  // Signed: a negative strength turns the paper's relief over for shapes other than the square.
  int32_t strength = 0;
  // The union of the flakes' grown boxes, right and bottom exclusive. Zero width or height means
  // that no flake has reached the cells yet.
  IRect dirty{0, 0, 0, 0};
};

CGlitterGun::CGlitterGun() { toolId_ = kToolGlitter; }

CGlitterGun::~CGlitterGun() = default;

CToolBase* CGlitterGun::Make() { return new CGlitterGun(); }

gCStatus CGlitterGun::ResetToDefaults() {
  // Gives a half-side of 0.25 x 5.2 + 1.6 = 2.9 cells in StepSegment, before pressure modulates
  // it.
  flakeSize_ = 0.25f;
  colourVariation_ = 0.0f;
  reservedValue_ = 0.0f;
  flakeShape_ = kFlakeSquare;
  return CToolBase::ResetToDefaults();
}

// The wheel list is set only once the pressure list has been accepted, and the first failure is
// returned.
gCStatus CGlitterGun::InstallModifiers() {
  gCStatus status = SetModifierList(kModifiersPressure, kGlitterPressure, 4);
  if (status == kStatusOk) status = SetModifierList(kModifiersWheel, kGlitterWheel, 4);
  return status;
}

// Modulates the settings by the mean pressure of the step's two ends. The results go to separate
// working fields, so the stored settings don't drift from step to step. StepSegment reads the size
// and density, FlakeColour the variation.
void CGlitterGun::ApplyModifiers() {
  const float p =
      GlitterClamp01((currentState_.head.pen.pressure + previousState_.head.pen.pressure) * 0.5f);
  workingFlakeSize_ =
      ModulateSpray(flakeSize_, GetModifierAmount(kModifiersPressure, kPropFlakeSize), p);
  workingColourVariation_ = ModulateSpray(
      colourVariation_, GetModifierAmount(kModifiersPressure, kPropColourVariation), p);
  workingDensity_ =
      ModulateSpray(GetWeight(), GetModifierAmount(kModifiersPressure, kPropWeight), p);
}

float CGlitterGun::GetSizeForSample(const StrokeSample& sample) {
  const float p = sample.pen.pressure;
  const float held = GlitterClamp01(p);  // beyond 1 the curve has no root
  // A quarter circle, flat at light pressure and steep near full. Pressure 0.6 gives c = 1 - 0.8 =
  // 0.2, so the size factor below is (0.2 x 20 + 30) / 50 = 0.68; it runs from 0.6 at no pressure
  // to 1 at full.
  const float c = 1.0f - std::sqrt(1.0f - held * held);
  const float s = ModulateSpray(size_, GetModifierAmount(kModifiersPressure, kPropSize), p);
  const float low = GetMinSize();
  return low + (GetMaxSize() - low) * (c * 20.0f + 30.0f) * s / 50.0f;
}

// Uses the same alternate_ flag that StepSegment flips at corners, so the shown head turns with
// the spray. Without a canvas the rotation counts as 0.
float CGlitterGun::GetHeadAngle() {
  return SprayHeadAngle({currentState_.normal[0], currentState_.normal[1]},
                        currentState_.head.pen.tilt, alternate_,
                        canvas_ ? canvas_->GetRotation() : 0.0);
}

// Lays nothing. Both centres are put at the pen, so that the first StepSegment measures its
// distance from this stroke's start and not from where an earlier one ended.
gCStatus CGlitterGun::StepSegmentStart(StrokeTarget*, IRect* dirty) {
  if (dirty) *dirty = {0, 0, 0, 0};
  previousHeadCentre_ = headCentre_ = {currentState_.head.pen.x, currentState_.head.pen.y};
  return kStatusOk;
}

gCStatus CGlitterGun::StepSegmentEnd(StrokeTarget*, IRect* dirty) {
  if (dirty) *dirty = {0, 0, 0, 0};
  return kStatusOk;
}

// Draws evenly spread candidates in the footprint's box and keeps each with a chance taken from
// the falloff, so the flakes thin out towards the rim. Without a cell map, or with an empty work
// area, no flake is laid, but the centres and the stroke length still advance.
gCStatus CGlitterGun::StepSegment(StrokeTarget* target, IRect* dirty) {
  lastCounts_ = {};
  const StrokeSample& h = currentState_.head;
  const StrokeSample& hp = previousState_.head;
  headCentre_ = {h.pen.x, h.pen.y};
  centreStep_ = StampDistance(headCentre_, previousHeadCentre_);
  segmentPhase_ = kPhaseMiddle;

  const float pm = (h.pen.pressure + hp.pen.pressure) * 0.5f;
  float t = (h.pen.tilt + hp.pen.tilt) * 0.5f;
  StrokeSample held = h;
  // The size is asked for at the mean pressure of the step, clamped to 0..1, and halved into a
  // radius.
  held.pen.pressure = GlitterClamp01(pm);
  const float r = GetSizeForSample(held) * 0.5f;
  if (h.corner != 0) alternate_ ^= 1u;
  // Exactly 0 is a pen that reports no tilt. A pen nearly flat would stretch the footprint
  // (and with it the candidate count) without bound.
  if (t == 0.0f) t = 1.0f;
  t = std::max(t, kSprayTiltFloor);
  const double theta = SprayAim(t, h.pen.azimuth, currentState_.direction, alternate_);
  const float sn = static_cast<float>(std::sin(theta)), cs = static_cast<float>(std::cos(theta));
  // Candidates per cell of the box, before the falloff rejects any. Weight 0 still gives 0.02 / 50
  // = 0.0004, or 4 in a box of 100 by 100; weight 1 gives 0.0204, or 204.
  const float density = (workingDensity_ * workingDensity_ + 0.02f) / 50.0f;

  StepFrame frame;
  frame.target = target;
  frame.map = target && target->cells ? target->cells->GetMap() : nullptr;
  frame.half = std::clamp(workingFlakeSize_ * 5.2f + 1.6f, 0.0f, kFlakeHalfSideLimit);
  const IRect bounds = frame.map ? frame.map->GetBounds() : IRect{0, 0, 0, 0};
  // Without a canvas the map's own extent serves as the limit for flakes and for the dirty
  // rectangle.
  frame.width = canvas_ ? canvas_->GetWidth() : bounds.right;
  frame.height = canvas_ ? canvas_->GetHeight() : bounds.bottom;

  double box[4];
  SprayFootprint(headCentre_, r, -r / std::sqrt(t), r * t, sn, cs, box);
  const int32_t left = RoundToInt32(box[0]), top = RoundToInt32(box[1]);
  const int32_t right = RoundToInt32(box[2]), bottom = RoundToInt32(box[3]);
  // Room for a flake centred on the box's rim: a turned square reaches about 1.42 half-sides from
  // its centre, and the 3 covers rounding and the soft edge. A half-side of 2.9 gives 7 cells,
  // against a corner at 4.1.
  const int32_t margin = RoundToInt32(1.5 * frame.half + 3.0);
  frame.left = left, frame.top = top;
  frame.work = {std::max({left - margin, 0, bounds.left}), std::max({top - margin, 0, bounds.top}),
                std::min({right + margin, frame.width, bounds.right}),
                std::min({bottom + margin, frame.height, bounds.bottom})};

  gCStatus status = kStatusOk;
  // A modifier list from a file may shrink the spray to nothing: then there is no footprint.
  if (frame.map && r > 0.0f && frame.work.left < frame.work.right &&
      frame.work.top < frame.work.bottom) {
    // Holds the map resident while the flakes read and write it.
    CPaintCellNav resident(frame.map, &frame.work);
    frame.mask = StampMask(*target);
    frame.locked = target->layer && target->layer->GetLocked() != 0;
    frame.strength = target->paperStrength;
    frame.grained = frame.grain.Init(*target, frame.width, frame.height, 1);
    frame.metal = static_cast<uint32_t>(ByteOf(GetColourValue()));

    // Scales distances so that the radius is 100 units. The falloff table is indexed by squared
    // distance, so on an upright spray a point at the radius lands at 100 x 100 = 10000.
    const float k = 100.0f / r;
    // Positions are drawn over the whole footprint box: 64-bit products, as a long box times
    // a 16-bit draw outgrows 32 bits.
    const int64_t spanX = int64_t{right} - left, spanY = int64_t{bottom} - top;
    const int64_t count =
        RoundToInt64(static_cast<double>(spanX) * density * static_cast<double>(spanY));
    lastCounts_.candidates = count;
    const float cx0 = h.pen.x - static_cast<float>(left);
    const float cy0 = h.pen.y - static_cast<float>(top);
    const float* gauss = GaussianFalloffTable();
    for (int64_t n = 0; n < count && status == kStatusOk; ++n) {
      // Positions are relative to the box's corner and run from 0 to span - 1. The order of draws
      // is x, y, then the acceptance test, which is drawn only for points inside the falloff.
      // Changing it moves every later flake of the stroke.
      const float x = static_cast<float>(static_cast<int64_t>(Rand16()) * (spanX - 1)) / 65535.0f;
      const float y = static_cast<float>(static_cast<int64_t>(Rand16()) * (spanY - 1)) / 65535.0f;
      const float dx = (cx0 - x) * k, dy = (cy0 - y) * k;
      const float u = dy * cs + dx * sn, v = dx * cs - dy * sn;
      // The tilt factor shrinks the part along u: at t = 0.25, u = 200 counts as much as v = 100,
      // so the spray reaches twice as far along that axis.
      const int64_t e = RoundToInt64(static_cast<double>(u) * u * t + static_cast<double>(v) * v);
      // Has to come before the table lookup below, which has no bounds test of its own.
      if (e >= kGaussianFalloffSize) continue;
      // The bias towards one side, 0.5 being neutral. At t = 0.5 and u = 0 it is 0.5 x 0.25 =
      // 0.125, and a falloff of 0.5 then becomes a chance of 0.5 / (6 x 0.5 + 1) = 0.125.
      const float b = std::max((0.5f - u / 200.0f) * t * t + u / 200.0f, 0.0f);
      const float f = gauss[e];
      // Tilted, the side the spray leans to is denser; an upright spray keeps f.
      const float chance = b > 0.0f ? f / ((1.0f / b - 2.0f) * (1.0f - f) + 1.0f) : 0.0f;
      // The chance on the scale of a 16-bit draw. The cap of 2 gives at most 131070, which accepts
      // any draw and keeps a huge quotient from reaching the rounding.
      const int64_t threshold =
          chance > 0.0f ? RoundToInt64(std::min(static_cast<double>(chance), 2.0) * 65535.0) : 0;
      if (static_cast<int64_t>(Rand16()) >= threshold) continue;
      status = LayFlake(frame, x, y);
    }
  }

  if (frame.dirty.left < frame.dirty.right && frame.dirty.top < frame.dirty.bottom) {
    IRect& d = frame.dirty;
    d = {std::max(d.left, 0), std::max(d.top, 0), std::min(d.right, frame.width),
         std::min(d.bottom, frame.height)};
    // AddDirtyRect is given the last column and row included, hence the - 1, while the caller's
    // rectangle keeps them exclusive. The clip is needed because LayFlake grows each flake's box
    // past the canvas edge.
    if (d.left < d.right && d.top < d.bottom)
      AddDirtyRect({d.left, d.top, d.right - 1, d.bottom - 1});
    else
      d = {0, 0, 0, 0};
  }
  if (dirty) *dirty = frame.dirty;
  // Advanced even when a flake failed, so that a following step measures from this point.
  strokeLength_ += centreStep_;
  previousHeadCentre_ = headCentre_;
  if (status != kStatusOk) return status;
  // Returned for each step that did not fail, including one that laid nothing.
  return 2;
}

// Finds where the flake's four corners rest and makes one plane of them. Needs the position, sine
// and cosine already set; fills in the heights, the greatest paper lift and the bounding box. A
// corner's height is the paint there plus the paper's lift plus a random rise that grows with the
// flake's size. False means the flake would stand too high and must not be painted.
bool CGlitterGun::PlaceFlake(const StepFrame& frame, Flake* flake) {
  const float h = frame.half;
  const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  int64_t highest = -1000000;
  int32_t highestAt = -1;
  for (int32_t k = 0; k < 4; ++k) {
    const float cx = flake->x + corners[k][0] * flake->cosine - corners[k][1] * flake->sine;
    const float cy = flake->y + corners[k][0] * flake->sine + corners[k][1] * flake->cosine;
    x0 = std::min(x0, cx), x1 = std::max(x1, cx), y0 = std::min(y0, cy), y1 = std::max(y1, cy);
    const int32_t px = RoundToInt32(static_cast<double>(frame.left) + cx);
    const int32_t py = RoundToInt32(static_cast<double>(frame.top) + cy);
    // A corner off the canvas stands at 0 and draws nothing.
    if (px < 0 || py < 0 || px >= frame.width || py >= frame.height) continue;
    const IRect b = frame.map->GetBounds();
    const PaintCell* cell = px < b.right && py < b.bottom ? frame.map->PeekCell(px, py) : nullptr;
    const int64_t amount = cell ? cell->amount : 0;
    const int64_t lift =
        frame.grained ? frame.grain.Value(frame.grain.PhaseU(px), frame.grain.PhaseV(py)) : 0;
    flake->heights[k] =
        RoundToInt64(static_cast<double>(Rand28()) * h * 55.0 + static_cast<double>(amount)) + lift;
    flake->topLift = std::max(flake->topLift, lift);
    if (flake->heights[k] > highest) highest = flake->heights[k], highestAt = k;
  }
  // The paper's lift is taken off first, so that rough paper alone doesn't use up the height
  // allowed.
  if (highest - flake->topLift > kFlakeHeightLimit) return false;
  // Without a corner on the canvas the plate lies flat at 0.
  if (highestAt >= 0) {
    int64_t* H = flake->heights;
    const int32_t i = highestAt;
    // The highest corner and its opposite keep their heights, and the other two are set evenly
    // about their middle, which puts all four in one plane. With heights 200, 120, 100, 140 and a
    // half-side of 2.9, the middle is 150 and `most` is 5. The larger deviation, -30 at the second
    // corner, is cut to -5, giving 200, 145, 100, 155.
    const int64_t mid = (H[i] + H[(i + 2) % 4]) / 2;
    const int64_t da = H[(i + 3) % 4] - mid, db = H[(i + 1) % 4] - mid;
    // The plate tilts across the other diagonal by at most `most` either way: a corner far
    // below (paint ending under it, or off the canvas) would otherwise lift its opposite above
    // the corner the plate rests on.
    const int64_t most = RoundToInt64(1.4 * h) + 1;
    if ((db < 0 ? -db : db) < (da < 0 ? -da : da)) {
      const int64_t dev = std::clamp(da, -most, most);
      H[(i + 1) % 4] = mid - dev, H[(i + 3) % 4] = mid + dev;
    } else {
      const int64_t dev = std::clamp(db, -most, most);
      H[(i + 3) % 4] = mid - dev, H[(i + 1) % 4] = mid + dev;
    }
  }
  // Back from box-relative to canvas positions, with right and bottom exclusive. It isn't clipped
  // here: FlakeColour needs the middle of the whole flake.
  flake->rect = {frame.left + RoundToInt32(x0 - 0.5), frame.top + RoundToInt32(y0 - 0.5),
                 frame.left + RoundToInt32(x1 + 0.5), frame.top + RoundToInt32(y1 + 0.5)};
  return true;
}

// Starts from the paint colour, or the tracing image's colour under the flake's centre, and shifts
// hue, saturation and lightness by one random draw each. The alpha of the starting colour is kept.
uint32_t CGlitterGun::FlakeColour(const Flake& flake) {
  CColourValue value;
  uint32_t colour = PackColour(*GetPaintColour(&value));
  const IPoint centre = RectCenter(flake.rect);
  uint32_t traced = 0;
  // A transparent sample of the tracing image leaves the flake in the paint colour.
  if (GetToolEngineHost()->SampleTracingColour(static_cast<float>(centre.x),
                                               static_cast<float>(centre.y), &traced) &&
      (traced >> 24) != 0)
    colour = traced;
  float hue = 0.0f, lightness = 0.0f, saturation = 0.0f;
  RgbToHsl(static_cast<float>((colour >> 16) & 255u) / 255.0f,
           static_cast<float>((colour >> 8) & 255u) / 255.0f,
           static_cast<float>(colour & 255u) / 255.0f, hue, lightness, saturation);
  const float v = workingColourVariation_;
  // Hue is a circle, so it wraps where the other two are clamped: 0.95 with variation 0.4 and a
  // draw of 0.75 becomes 1.05, then 0.05.
  hue += (Rand28() - 0.5f) * v;
  if (hue < 0.0f)
    hue += 1.0f;
  else if (hue >= 1.0f)
    hue -= 1.0f;
  // Centred on 0.3 instead of 0.5, so draws above 0.3 make the flake more vivid and only lower
  // ones dull it.
  saturation = GlitterClamp01(saturation + (Rand28() - 0.3f) * v * 1.4f);
  lightness = GlitterClamp01(lightness + (Rand28() - 0.5f) * v);
  uint32_t rgb;
  // A grey has no hue, so the lightness byte is copied into the three channels: 128 becomes
  // 0x808080.
  if (saturation == 0.0f) {
    rgb = static_cast<uint32_t>(ByteOf(lightness)) * 0x010101u;
  } else {
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    HslToRgb(hue, lightness, saturation, red, green, blue);
    rgb = static_cast<uint32_t>(ByteOf(red)) << 16 | static_cast<uint32_t>(ByteOf(green)) << 8 |
          static_cast<uint32_t>(ByteOf(blue));
  }
  return (colour & 0xFF000000u) | rgb;
}

// Takes a position relative to the footprint box's corner. Rejected and fully clipped flakes
// return kStatusOk; only a failed undo save returns an error, which ends the step's loop.
gCStatus CGlitterGun::LayFlake(StepFrame& frame, float x, float y) {
  Flake flake;
  flake.x = x, flake.y = y;
  const float phi = static_cast<float>(static_cast<double>(Rand16()) * kGlitterTwoPi / 65535.0);
  SinCosTable::Get().Lookup(phi, flake.sine, flake.cosine);
  if (!PlaceFlake(frame, &flake)) return kStatusOk;
  // Counts flakes that were placed, including those later clipped away entirely or not painted.
  ++lastCounts_.flakes;

  // Taken after the angle and corner draws, which therefore stay part of the sequence that places
  // later flakes. What is drawn from here on is dropped when the state is put back below.
  const ToolRandom saved = random_;
  // Must precede the clip below, which would shift the centre where the tracing image is sampled.
  flake.colour = FlakeColour(flake);
  IRect& area = flake.rect;
  area = {std::max(area.left, frame.work.left), std::max(area.top, frame.work.top),
          std::min(area.right, frame.work.right), std::min(area.bottom, frame.work.bottom)};
  gCStatus status = kStatusOk;
  if (area.left < area.right && area.top < area.bottom) {
    // The same grown rectangle goes to undo and to the dirty area. It joins the dirty area before
    // the save, so a flake whose save fails still has its area reported.
    const IRect grown{area.left - 6, area.top - 6, area.right + 6, area.bottom + 6};
    IRect& d = frame.dirty;
    if (d.right == d.left || d.bottom == d.top)
      d = grown;
    else
      d = {std::min(d.left, grown.left), std::min(d.top, grown.top), std::max(d.right, grown.right),
           std::max(d.bottom, grown.bottom)};
    if (canvas_) status = canvas_->UndoSaveTilesInRect(frame.target->layer, grown);
    // A flake that undo could not take back is not laid.
    if (status == kStatusOk) {
      int32_t shape = flakeShape_;
      // The top two bits of a 16-bit draw, 0 to 3: a draw of 40000 gives 2.
      if (shape == kFlakeAnyShape) shape = static_cast<int32_t>(Rand16() >> 14);
      // SetProperty stores the shape without a range check, so a value outside the known shapes is
      // stopped here and paints nothing.
      if (shape >= kFlakeSquare && shape <= kFlakeRoughDome) PaintFlake(frame, flake, shape);
    }
  }
  // The words swapped: the next candidates do not depend on this flake's colour, shape or
  // noise draws.
  random_.a = saved.b;
  random_.b = saved.a;
  return status;
}

namespace {

// How much of a square plate's edge covers a cell at z along one of its axes.
float PlateEdge(float z, float h) {
  // The edge fades over one cell inside the half-side. With h = 2.9, z = 1.9 is fully covered, z =
  // 2.5 gives 0.4 and z = 2.9 gives 0.
  if (z <= -h) return 0.0f;
  if (z < 1.0f - h) return z + h;
  if (z <= h - 1.0f) return 1.0f;
  if (z < h) return h - z;
  return 0.0f;
}

}  // namespace

// For each cell, finds the coverage, skips masked cells, works out the height the flake wants
// there, then composites the colour and moves the cell's amount towards that height. Plates and
// discs take the height from the corner plane, domes from a paraboloid. The flake's rectangle must
// already be clipped to the work area, since cells are indexed here without further bounds tests.
void CGlitterGun::PaintFlake(StepFrame& frame, const Flake& flake, int32_t shape) {
  CPaintCellMap* map = frame.map;
  const float h = frame.half, h2 = h * h, inner = (h - 1.0f) * (h - 1.0f);
  const IRect& area = flake.rect;
  const float s = flake.sine, c = flake.cosine;
  const int64_t* H = flake.heights;
  const bool dome = shape == kFlakeDome || shape == kFlakeRoughDome;
  int64_t top = 0;
  uint32_t noiseSeed[2] = {0, 0};
  int64_t noiseA = 0, noiseB = 0;
  if (dome) {
    const IPoint centre = RectCenter(area);
    const PaintCell* middle = map->PeekCell(centre.x, centre.y);
    const int64_t base = (middle ? middle->amount : 0) + flake.topLift;
    // Sinks the dome's foot below the paint at its centre, but not below 0. With h = 2.9 the sink
    // is 8.41 x 11 = 93 and the apex rises 8.41 x 15 = 126 above the foot: on paint of 200 the
    // foot is at 107 and the apex at 233, before the paper's grain.
    top = base - std::min<int64_t>(base, RoundToInt64(static_cast<double>(h2) * 11.0));
    if (shape == kFlakeRoughDome) {
      // These extra draws are made for this shape alone; LayFlake's restore keeps them from moving
      // the flakes that follow.
      noiseA = Rand16();
      noiseB = Rand16();
      noiseSeed[0] = random_.a, noiseSeed[1] = random_.b;
    }
  }
  // The paper's own texels, without the view's origin or scale.
  const CImNav8* paper = frame.target->paper && frame.target->paper->IsLocked() &&
                                 frame.target->paper->GetWidth() > 0 &&
                                 frame.target->paper->GetHeight() > 0
                             ? frame.target->paper
                             : nullptr;
  const int64_t g = frame.strength;
  const uint32_t colour = flake.colour;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const uint16_t* maskRow =
        frame.mask && y < frame.mask->GetHeight() ? frame.mask->Row(y) : nullptr;
    const uint8_t* paperRow = paper ? paper->Row(y % paper->GetHeight()) : nullptr;
    const float dy = static_cast<float>(y - frame.top) - flake.y;
    CPaintCellMap::CPaintCellTile* tile = nullptr;
    int32_t tileIndex = -1;
    for (int32_t x = area.left; x < area.right; ++x) {
      float dx = static_cast<float>(x - frame.left) - flake.x;
      // Undoes the turn made in PlaceFlake, so the corners fall at u and v of plus or minus h, in
      // the order of the heights array.
      const float u = dx * c + dy * s, v = dy * c - dx * s;
      float cov = 0.0f, d2 = 0.0f;
      // True when the cell must be left alone. A partial weight doesn't lower the coverage here;
      // it only calls KeepBeforePaintTile, which is why this runs before the cell is written.
      // Cells beyond the mask's size count as unmasked.
      auto masked = [&] {
        if (!maskRow || x >= frame.mask->GetWidth()) return false;
        const uint32_t weight = StampMaskWeight(maskRow[x]);
        if (weight == 0) return true;
        if (weight != 255) KeepBeforePaintTile(*frame.target, map->TileIndexOf(x, y), toolLock_);
        return false;
      };
      if (shape == kFlakeSquare) {
        if (masked()) continue;
        cov = PlateEdge(u, h) * PlateEdge(v, h);
        if (!(cov > 0.0f)) continue;
      } else {
        float ddx = dx, ddy = dy;
        if (shape == kFlakeRoughDome) {
          const auto xr = static_cast<uint32_t>(x - frame.work.left);
          const auto yr = static_cast<uint32_t>(y - frame.work.top);
          // 16.16 positions that wrap as 32-bit integers.
          const auto n1 = static_cast<int32_t>(FractalNoiseLinear(
              noiseSeed, static_cast<int32_t>((static_cast<uint32_t>(noiseA) + yr) * 200000u),
              static_cast<int32_t>((static_cast<uint32_t>(noiseB) + xr) * 200000u)));
          const auto n2 = static_cast<int32_t>(FractalNoiseLinear(
              noiseSeed, static_cast<int32_t>((static_cast<uint32_t>(noiseB) + yr) * 200000u),
              static_cast<int32_t>((static_cast<uint32_t>(noiseA) + xr) * 200000u)));
          // Noise moves the point at which the dome is sampled, which makes its outline ragged. A
          // value of 32786 moves nothing; 27786 moves it by 5000 x 0.0002 = 1 cell. The two noise
          // fields differ because their offsets are swapped.
          ddy = dy + static_cast<float>(32786 - n1) * 0.0002f;
          ddx = dx + static_cast<float>(32786 - n2) * 0.0002f;
          d2 = ddx * ddx + ddy * ddy;
        } else {
          d2 = u * u + v * v;
        }
        if (!(d2 < h2)) continue;
        // The root is needed only in the outer one-cell rim: at h = 2.9 a distance of 2.5 gives a
        // coverage of 0.4.
        cov = d2 < inner ? 1.0f : GlitterClamp01(h - std::sqrt(d2));
        // Tested after the distance, so cells outside the disc don't cause a tile to be kept.
        if (masked()) continue;
      }
      int64_t p = paperRow ? paperRow[x % paper->GetWidth()] : 0;
      // With strength -128 a paper value of 200 becomes 55, and the grain term is -7040 >> 8 =
      // -28. Subtracting it below raises the flake by 28, where a positive strength would cut into
      // it.
      if (shape != kFlakeSquare && g < 0) p = 255 - p;
      const int64_t gt = (p * g) >> 8;

      const int32_t index = map->TileIndexOf(x, y);
      // The tile is looked up only when the row crosses into another one.
      if (index != tileIndex) tileIndex = index, tile = map->GetTile(index, 0);
      if (!tile) continue;  // a tile that cannot be made stays bare
      PaintCell* cell =
          &tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)];
      int64_t amount = cell->amount;
      int64_t target;
      if (!dome) {
        // Maps -h..h to a weight of 0..255: u = h / 2 gives 1.5 x 127.5, rounded to 191.
        const int64_t au = std::clamp(RoundToInt64((static_cast<double>(u) / h + 1.0) * 127.5),
                                      int64_t{0}, int64_t{255});
        const int64_t av = std::clamp(RoundToInt64((static_cast<double>(v) / h + 1.0) * 127.5),
                                      int64_t{0}, int64_t{255});
        // Corners 0 and 1 lie along v = -h, and 3 and 2 along v = h. The second pair is reversed
        // because the corners run round the plate; swapping it would twist the plane.
        const int64_t plane = Lerp8(Lerp8(H[0], H[1], au), Lerp8(H[3], H[2], au), av);
        target = std::max<int64_t>(plane - gt, 0);
      } else {
        target = RoundToInt64(static_cast<double>(h2 - d2) * 15.0) - gt + top;
        if (target < 0) target = 0;
        // The dome sinks into the paint under it a little, and stands only where it rises out.
        amount -= std::min<int64_t>(amount, 40);
        if (target < amount) continue;
        // Fades the dome out where it barely clears the paint: a rise of 20 keeps a quarter of the
        // coverage. Bare cells are left out, so a dome on bare canvas keeps its full edge.
        if (target - amount < 80 && amount != 0)
          cov = cov * static_cast<float>(target - amount) / 80.0f;
      }
      const uint32_t a = static_cast<uint32_t>(RoundToInt32(static_cast<double>(cov) * 255.0));
      // The flake's alpha scaled by coverage: alpha 255 with a = 127 gives 255 x 128 / 256 = 127.
      const uint32_t laid = (colour & 0x00FFFFFFu) | (((colour >> 8) * (a + 1)) >> 24) << 24;
      uint32_t w = a;
      if (frame.locked) {
        // On a locked layer the cell's alpha is read before compositing and put back after. It
        // also scales the height change, so a fully transparent cell gains no height.
        const uint32_t alpha = cell->colour >> 24;
        CompositeColourOntoPaintCell(cell, laid, 255, frame.metal);
        cell->colour = (cell->colour & 0x00FFFFFFu) | alpha << 24;
        w = (alpha * (a + 1)) >> 8;
      } else {
        CompositeColourOntoPaintCell(cell, laid, 255, frame.metal);
      }
      cell->surface = static_cast<uint8_t>(cell->surface & ~kPaintCellWet);
      // Stretches 0..255 to 0..256, because Lerp8 needs 256 to arrive: 255 becomes 256, 128
      // becomes 129 and 0 stays 0. Full coverage thus sets the cell to exactly the wanted height.
      const int64_t k = (int64_t{w} * 0x40807F) >> 22;
      cell->amount = static_cast<uint16_t>(Lerp8(amount, std::min<int64_t>(target, 65535), k));
    }
  }
}

// Four fields of 4 bytes, in the order ReadOwnSettings expects. A new field can only go at the
// end, since a shorter block is read as lacking its last fields.
gCStatus CGlitterGun::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteFloat(reservedValue_);
  if (status == kStatusOk) status = stream->WriteFloat(flakeSize_);
  if (status == kStatusOk) status = stream->WriteFloat(colourVariation_);
  if (status == kStatusOk) status = stream->WriteInt32(flakeShape_);
  return status;
}

gCStatus CGlitterGun::ReadOwnSettings(gCStream* stream, uint32_t length) {
  const int64_t start = stream->Tell();
  // Older, shorter blocks leave the later fields as they are.
  auto fits = [&] { return stream->Tell() - start + 4 <= static_cast<int64_t>(length); };
  // Clamps before scaling, so a scaled flake size may pass 1: a stored 0.8 at a load scale of 2
  // becomes 1.6. A failed read leaves the field as it was.
  auto readUnit = [&](float* field, float scale) {
    float value = 0.0f;
    const gCStatus status = stream->ReadFloat(&value);
    if (status == kStatusOk) *field = ClampSetting(value, 0.0f, 1.0f) * scale;
    return status;
  };
  gCStatus status = kStatusOk;
  if (fits()) status = readUnit(&reservedValue_, 1.0f);
  if (status == kStatusOk && fits())
    status = readUnit(&flakeSize_, GetToolEngineHost()->PaintingLoadScale());
  if (status == kStatusOk && fits()) status = readUnit(&colourVariation_, 1.0f);
  if (status == kStatusOk && fits()) {
    int32_t shape = 0;
    status = stream->ReadInt32(&shape);
    if (status == kStatusOk)
      flakeShape_ = std::clamp(shape, 0, static_cast<int32_t>(kFlakeAnyShape));
  }
  return status;
}

gCStatus CGlitterGun::GetPropertyList(gCArray<CToolProperty*>* list) {
  if (!list) return kStatusOk;
  const CToolProperty rows[] = {{kPropFlakeShape, kPropertyImageChoice, 5, 50100, 50105},
                                {kPropWeight, kPropertySlider},
                                {kPropFlakeSize, kPropertySlider},
                                {kPropColourVariation, kPropertySlider},
                                {kPropSize, kPropertySize}};
  return AppendToolProperties(list, rows, static_cast<int32_t>(std::size(rows)));
}

// Stores values as given, without the clamping done on load; the shape is rounded, so 2.4 becomes
// 2. An unknown id changes nothing and still returns kStatusOk.
gCStatus CGlitterGun::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropFlakeShape:
      flakeShape_ = RoundToInt32(static_cast<double>(value));
      break;
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropFlakeSize:
      flakeSize_ = value;
      break;
    case kPropColourVariation:
      colourVariation_ = value;
      break;
    case kPropSize:
      SetSize(value);
      break;
    default:
      break;
  }
  return kStatusOk;
}

// Returns the stored settings, not the pressure-modulated ones. An unknown id gives 0, which can't
// be told from a setting of 0.
float CGlitterGun::GetProperty(uint32_t id) {
  switch (id) {
    case kPropFlakeShape:
      return static_cast<float>(flakeShape_);
    case kPropWeight:
      return GetWeight();
    case kPropFlakeSize:
      return flakeSize_;
    case kPropColourVariation:
      return colourVariation_;
    case kPropSize:
      return size_;
    default:
      return 0.0f;
  }
}
