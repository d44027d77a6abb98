/*
 * Lays a thick ribbon of paint as if squeezed from a tube, always in the current colour and
 * without reading any colour back from the canvas. SetUpHead prepares the cross-section tables,
 * and BeforeDab caches the colour and metallic value that Dab uses. For each cell, Dab samples the
 * tables, lets ShapeByPhase choose height, edge and displacement for the stroke phase, and adds
 * ridges except on a tap. It then updates thickness before compositing the colour.
 */
#include "engine/tools/brushes/PaintTube.h"

#include <cmath>
#include <iterator>

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMath.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/CColourValue.h"
#include "framework/core/FractalNoise.h"
#include "framework/core/SinCosTable.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTubeMaxSize = 75.0f;

constexpr ToolModifier kTubeWheel[] = {{kPropSize, 1.0f}};

// Bends 0..1 while keeping both ends fixed, with b as the result at x = 0.5. b must stay above 0
// and below 1: at b = 1, x = 0 would divide zero by zero. Dab passes 0.95 to 0.995.
float Bias(float x, float b) { return x / ((1.0f / b - 2.0f) * (1.0f - x) + 1.0f); }

}  // namespace

CTubeNew::CTubeNew() { toolId_ = kToolTube; }

CToolBase* CTubeNew::Make() { return new CTubeNew(); }

float CTubeNew::GetMaxSize() { return kTubeMaxSize; }

gCStatus CTubeNew::InstallModifiers() { return SetModifierList(kModifiersWheel, kTubeWheel, 1); }

// The size grows along a quarter circle with pressure. With size_ at 1, no pressure gives 20/50 of
// the range above the minimum, 0.6 gives 26/50 and full pressure gives all of it.
float CTubeNew::GetSizeForSample(const StrokeSample& sample) {
  // Held to 0..1: a pressure past 1 would take the root of a negative number.
  const float p = paint::Clamp01(sample.pen.pressure);
  const float low = GetMinSize();
  return low +
         (GetMaxSize() - low) * ((1.0f - std::sqrt(1.0f - p * p)) * 30.0f + 20.0f) * size_ / 50.0f;
}

void CTubeNew::SetUpHead() {
  // Column 1 is a half-circle section: 0 at entry 0, 1 at entry 60 and about 0.18 at entry 119.
  // The root needs d to stay within -60..60.
  for (int32_t i = 0; i < kPaintLoadEntries; ++i) {
    const float d = static_cast<float>(i - 60);
    headProfile_[i][1] = std::sqrt(3600.0f - d * d) / 60.0f;
  }
  StrokeSample full;
  full.pen = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0u, 0.0f, 1.0f};
  float s = GetSizeForSample(full);
  if (s > 110.0f) s = 110.0f;
  // The number of entries that fade at each end grows with the square of the size: 75 gives 4.69,
  // rounded to 5, and so ramps of 0, 0.2, 0.4, 0.6 and 0.8. A result of 0 skips the loop, so n is
  // never a zero divisor.
  const int32_t n = paint::Round(s / 120.0f * (s / 10.0f));
  for (int32_t i = 0; i < kPaintLoadEntries; ++i) headProfile_[i][0] = 1.0f;
  for (int32_t i = 0; i < n && i < 60; ++i) {
    const float ramp = static_cast<float>(i) / static_cast<float>(n);
    headProfile_[i][0] = headProfile_[119 - i][0] = ramp;
  }
  // One raised cosine across the width: 0 at entries 0 and 119 and close to 1 in the middle.
  for (int32_t i = 0; i < kPaintLoadEntries; ++i) {
    ridgeProfile_[i] = 1.0f - (ToolCos(static_cast<float>(i) * 2.0f * kPi / 119.0f) * 0.5f + 0.5f);
  }
}

// Has to run before Dab, which reads colour_ and metal_ for each cell instead of packing the
// colour again.
void CTubeNew::BeforeDab(StrokeTarget*) {
  CColourValue value;
  colour_ = PackColour(*GetPaintColour(&value));
  metal_ = static_cast<uint32_t>(paint::Round(GetColourValue() * 255.0f));
}

// Returns the paint height k, narrows *edge in place and sets *pushed, the fraction of old paint
// to displace. *edge must already hold the sampled head profile, because the middle phase leaves
// it alone and others scale it.
int32_t CTubeNew::ShapeByPhase(float u, float v, float width, int32_t coverage, float b, float p,
                               float* edge, float* pushed) const {
  const float k0 = static_cast<float>(paint::Round((size_ < 1.0f ? size_ : 1.0f) * 20000.0f));
  const float cover = static_cast<float>(coverage);
  auto cushion = [](float x) { return paint::Cushion(x, 0.75f); };
  int32_t k = static_cast<int32_t>(k0);
  switch (segmentPhase_) {
    case kPhaseMiddle:
      *pushed = std::fmin(b / ((1.0f - b) * 0.22222233f + 1.0f) * cover / 285.0f, 1.0f);
      return k;
    case kPhaseStart:
    case kPhaseCornerOpen:
    case kPhaseCornerClose: {
      // The shape is mirrored along the segment, so a closing corner at u = 0 matches an opening
      // one at u = 1. A g of 0.2 halves the edge, and from 0.3 on it is unchanged.
      const float along = segmentPhase_ == kPhaseCornerClose ? u : 1.0f - u;
      const float g = paint::Bump(3.5f, v - 0.5f) * paint::Bump(7.0f, along);
      if (g <= 0.1f) {
        *edge = 0.0f;
      } else if (g < 0.3f) {
        *edge = *edge * (g - 0.1f) / 0.20000002f;
      }
      *pushed = std::fmin(cushion(*edge) * cover / 255.0f, 1.0f);
      return k;
    }
    default:
      break;
  }
  // The end and the tap are shaped by distance from the centre of the dab, with r = 1 at the
  // middle of each side.
  const float x = 2.0f * (u - 0.5f), y = 2.0f * (v - 0.5f);
  const float r = std::sqrt(x * x + y * y);
  // Shifts the noise by the stroke count, so that successive strokes do not repeat the same
  // outline.
  const double strokes = static_cast<double>(strokeCount_) * 200.0;
  const int32_t n1 = static_cast<int32_t>(FractalNoise(
      &random_.a,
      paint::NoiseCoord(strokes + static_cast<double>(u) * static_cast<double>(width) * 10000.0),
      paint::NoiseCoord(static_cast<double>(v) * static_cast<double>(width) * 10000.0)));
  const float wobble = static_cast<float>(n1 - 32768) / 196608.0f;
  if (segmentPhase_ == kPhaseEnd) {
    const float rp = r + wobble;
    if (rp <= 0.9f) {
      // A blob of extra paint where the ribbon stops.
      const float t = rp / 0.9f;
      k += paint::Round((1.0f - t / (1.0f - (1.0f - t) * 0.6666666f)) * k0 * 4.0f);
    } else if (x > 0.0f) {
      *edge = rp <= 1.0f ? 1.0f - (rp - 0.9f) * 10.0f : 0.0f;
    }
    *pushed = std::fmin(cushion(*edge) * cover / 255.0f, 1.0f);
    return k;
  }
  // The tap: a round dollop with a wobbly outline.
  const float angle = ToolAtan2(x, y);
  const float wm = width < kTubeMaxSize ? width : kTubeMaxSize;
  const int32_t n2 = ValueNoise1D(
      &random_.a, paint::NoiseCoord((static_cast<double>(100.0f - wm) * 50000.0 + 500000.0) *
                                        static_cast<double>(angle) +
                                    strokes));
  const float rp = r + static_cast<float>(n2 - 32768) * r / 1572864.0f + wobble;
  if (rp <= 0.9f) {
    const float t = rp / 0.9f, q = 1.0f - t;
    // Replaces the height, where the end blob adds to it: the tap is about 4 * k0 at its centre
    // and falls to 0 at rp 0.9.
    int32_t kt = paint::Round((1.0f - t / (1.0f - q * 0.6666666f)) * k0 * 4.0f);
    // The ring's factor 2p - 1 starts at 0 for p = 0.5, so it grows in without a jump as pressure
    // rises.
    if (p > 0.5f) {
      // A raised ring between the centre and the rim under a firm press.
      kt += paint::Round((1.0f - t / (q * 10.5f + 1.0f)) * (t / (q * 6.333334f + 1.0f)) * 4.0f *
                         k0 * (2.0f * p - 1.0f));
    }
    k = kt;
  } else {
    k = 0;
    *edge = rp <= 1.0f ? 1.0f - (rp - 0.9f) * 10.0f : 0.0f;
  }
  // Displacement follows a cosine from 1 at the centre to 0 at the rim, not the edge value, so old
  // paint at the outline stays in place.
  const float e = (ToolCos((rp < 1.0f ? rp : 1.0f) * kPi) + 1.0f) / 2.0000009f;
  *pushed = std::fmin(cushion(e) * cover / 255.0f, 1.0f);
  return k;
}

int32_t CTubeNew::AddRidges(int32_t k, float u, float v, float width, float p) const {
  // Measures distance along the whole stroke, not within the segment, so the ridge pattern does
  // not restart at every segment.
  const double d = static_cast<double>(centreStep_) * u + static_cast<double>(strokeLength_);
  const float z = size_ < 1.0f ? size_ : 1.0f;
  const int32_t n3 =
      ValueNoise1D(&random_.a, paint::NoiseCoord((5000.0 - static_cast<double>(z) * 3500.0) * d));
  float w = (v - 0.5f) * 1.4f;
  // Brings the angle, which runs from -0.7 to 0.7, into 0..2 pi before the table lookup.
  if (w < 0.0f) w += 2.0f * kPi;
  float sw = 0.0f, cw = 0.0f;
  SinCosTable::Get().Lookup(w, sw, cw);
  // The ridge phase advances with the distance and bends across the ribbon.
  const double x = (static_cast<double>(cw) + n3 / 300000.0) * static_cast<double>(width) + d;
  const int32_t n4 =
      ValueNoise1D(&random_.a, paint::NoiseCoord(x * 8000.0 - static_cast<double>(z) * 3000.0));
  // The divisor grows with size from 0.5 to 4, which spaces the ridges wider on a larger tube.
  const float sv =
      std::fabs(static_cast<float>(std::sin(x / (static_cast<double>(z) * 3.5 + 0.5))));
  const float ridge = (3.0f - 2.0f * sv) * sv * sv * static_cast<float>(n4) / 65536.0f;
  const int32_t n5 = ValueNoise2D(
      &random_.a, paint::NoiseCoord(d * 300.0),
      paint::NoiseCoord((static_cast<double>(v) - 0.5) * 20000.0 * static_cast<double>(width)));
  float extra = paint::Cushion(static_cast<float>(n5) / 65535.0f, 0.75f) * 512.0f;
  // Ridges appear only above half pressure and add at most an eighth of the height: k 20000 at
  // full pressure gains up to 2500. The fine noise before it applies at any pressure.
  if (p > 0.5f) extra += static_cast<float>(k) * ridge * 0.25f * (p - 0.5f);
  const int32_t add = paint::Round(extra);
  return add + k < 0 ? 0 : k + add;
}

void CTubeNew::Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
                   int32_t coverage) {
  const float u = alongAcross[0], v = alongAcross[1];
  // Mirrors only the table lookups; the shape and the noise still use v, so the outline does not
  // flip.
  const float across = alternate_ != 0 ? 1.0f - v : v;
  float edge = 0.0f, b = 0.0f;
  (void)SampleHeadProfile(&edge, &b, across, width);  // the fraction is only for the load
  const float ridgeRow = SampleTable(ridgeProfile_, across, width);
  const float hp = previousState_.head.pen.pressure, hc = currentState_.head.pen.pressure;
  const float p = paint::Clamp01(hp + (hc - hp) * u);
  const float bw = (width < kTubeMaxSize ? width : kTubeMaxSize) * 0.045f / kTubeMaxSize + 0.95f;
  const float rb = Bias(ridgeRow, bw);
  const bool tap = segmentPhase_ == kPhaseTap;

  float pushed = 0.0f;
  // Must come before a is computed, since it may reduce edge, which scales the alpha.
  int32_t k = ShapeByPhase(u, v, width, coverage, b, p, &edge, &pushed);
  // The old paint is pushed aside.
  int32_t amount = cell->amount;
  amount -= paint::Round(static_cast<float>(amount) * pushed);
  int32_t a =
      paint::Round(static_cast<float>(colour_ >> 24) * static_cast<float>(coverage) * edge) >> 8;
  if (!tap) k = AddRidges(k, u, v, width, p);

  const int32_t wet = cell->surface & kPaintCellWet;
  const int32_t su = paint::Round(u * 256.0f);
  const int32_t glo = paint::Lerp8(previousState_.grainRange[0], currentState_.grainRange[0], su);
  const int32_t ghi = paint::Lerp8(previousState_.grainRange[1], currentState_.grainRange[1], su);
  int32_t g = grain < glo ? glo : (grain > ghi ? ghi : grain);
  if (glo > ghi) g = glo;
  // Dry paint counts as ground at half its thickness: 100 raises g by 50. Wet paint leaves g as it
  // is and enters the target through w.
  g += ((256 - 256 * wet) * amount) >> 9;
  const int32_t w = wet != 0 ? amount : 0;
  if (!tap) {
    amount -= static_cast<int32_t>(static_cast<float>(w) * static_cast<float>(a) * rb / 255.0f);
  }
  const float bh = tap ? 1.0f : b;
  int64_t target =
      int64_t{paint::Round(static_cast<float>(k) * static_cast<float>(a) * bh / 1760.0f)} - g + w +
      glo;
  target = target < 0 ? 0 : (target > 65535 ? 65535 : target);
  // Displaced wet paint can leave the target below what was there: the thickness stops at 0
  // instead of wrapping to a towering u16.
  const int64_t step = target - w;
  // A lowering is rounded away from zero: step -1 with a 100 still removes 1. With a at 0 neither
  // branch moves anything.
  const int64_t moved = step >= 0 ? step * a / 256 : -((-step * a + 255) / 256);
  cell->amount = paint::SaturateU16(amount + moved);
  if (a * coverage != 0) cell->surface = static_cast<uint8_t>(cell->surface | kPaintCellWet);

  if (k <= 32) {
    // Thin paint catches only on the grain's peaks.
    const float fk = static_cast<float>(k) / 32.0f;
    // At k = 32, b2 is 256 and a is unchanged, so the switch to thicker paint leaves no visible
    // step. The divisor is kept at 1 or more for a flat grain range.
    const float b2 = static_cast<float>(256 - a) * fk + static_cast<float>(a);
    const int32_t top = (ghi > g ? ghi : g) - glo;
    const float rise = static_cast<float>(g - glo) / static_cast<float>(top > 1 ? top : 1);
    a = paint::Round((rise * b2 * (1.0f - fk) + b2 * fk) * static_cast<float>(a)) >> 8;
  }
  if (a != 0) {
    CompositeColourOntoPaintCell(cell, paint::WithAlpha(colour_, static_cast<uint32_t>(a)), 0xFCu,
                                 metal_);
  }
}

gCStatus CTubeNew::GetPropertyList(gCArray<CToolProperty*>* list) {
  const CToolProperty rows[] = {{kPropWeight, kPropertySlider}, {kPropSize, kPropertySize}};
  return AppendToolProperties(list, rows, static_cast<int32_t>(std::size(rows)));
}

// Ids other than weight and size are ignored, and the call still reports 0.
gCStatus CTubeNew::SetProperty(uint32_t id, float value) {
  if (id == kPropWeight) SetWeight(value);
  if (id == kPropSize) SetSize(value);
  return 0;
}

float CTubeNew::GetProperty(uint32_t id) {
  if (id == kPropWeight) return GetWeight();
  if (id == kPropSize) return size_;
  return 0.0f;
}
