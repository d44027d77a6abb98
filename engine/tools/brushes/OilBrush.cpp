/*
 * Lays oil paint from a row of load entries that runs across the brush head, and lets that row
 * trade paint with the canvas. ApplyModifiers settles the sample's angle and thinning, SetUpHead
 * builds from them the two profiles across the head, and ResetPaintLoad fills the entries.
 * ExchangePaint then decides what an entry releases and picks up, using the streak noise, and
 * DabRow or Dab samples the load and lays it on cells through LayDab. LayGroups is the same laying
 * in groups of 4, 8 or 16 cells, falling back to LayDab where a group is refused.
 */
#include "engine/tools/brushes/OilBrush.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMath.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/detail/BrushShared.h"
#include "engine/tools/detail/DabStarts.h"
#include "engine/tools/detail/OilExchangeSteps.h"
#include "engine/tools/detail/OilLayEight.h"
#include "engine/tools/detail/OilLayFour.h"
#include "engine/tools/detail/OilLayLanes.h"
#include "engine/tools/detail/OilLaySixteen.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/CColourValue.h"
#include "framework/core/FractalNoise.h"
#include "framework/core/gCStream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr float kOilBrushTwoPi = 6.28318530718f;

constexpr ToolModifier kOilPressure[] = {{kPropSize, 1.0f}};
constexpr ToolModifier kOilWheel[] = {
    {kPropSize, 0.0f}, {kPropHeadAspect, 0.0f}, {kPropHeadAngle, 0.0f}, {kPropThinning, 1.0f}};
constexpr ToolModifier kOilTwist[] = {{kPropHeadAngle, 1.0f}};

// A head angle eased towards the previous one by a tenth, through the nearer side of the turn.
float EaseTurn(float previous, float a) {
  // A difference over half a turn means the short way crosses 0, so the new angle is moved by a
  // whole turn first: from 0.95 to 0.05 it counts as 1.05, and the result is 0.855 + 0.105 = 0.96.
  if (std::fabs(a - previous) > 0.5f) a = a >= previous ? a - 1.0f : a + 1.0f;
  return paint::Wrap01(previous / 10.0f * 9.0f + a / 10.0f);
}

int32_t OilBrushAlpha(uint32_t colour) { return static_cast<int32_t>(colour >> 24); }

// std::fmin in line, not through the library: the lesser, the other where one is not a
// number, the first of two equal values.
float Least(float a, float b) { return b < a || a != a ? b : a; }

// The switches nest in DabRow: sixteen cells also need the eight and four switches on, eight also
// need four. With four off, runs are laid cell by cell.
std::atomic<bool> gFourCellLays{true};
std::atomic<bool> gEightCellLays{true};
std::atomic<bool> gSixteenCellLays{true};

}  // namespace

// Like the two below, returns the former setting, so that a caller can put it back.
bool oillay::SetFourCellLays(bool on) { return gFourCellLays.exchange(on); }
bool oillay::SetEightCellLays(bool on) { return gEightCellLays.exchange(on); }
bool oillay::SetSixteenCellLays(bool on) { return gSixteenCellLays.exchange(on); }

COilPaintNew::COilPaintNew() { toolId_ = kToolOilPaint; }

CToolBase* COilPaintNew::Make() { return new COilPaintNew(); }

gCStatus COilPaintNew::ResetToDefaults() {
  loading_ = 0.5f;
  thinning_ = 0.25f;
  dryPaint_ = 0;
  blunt_ = 0;
  headAspect_ = 1.0f;
  streakMix_ = 0.5f;
  previousAngle_ = 0.0f;
  // Differs from the thinning set above, so the next ApplyModifiers builds the profiles.
  builtThinning_ = -2.0f;
  sizeAngle_ = 0.0f;
  directionFactor_ = 0.0f;
  directionSegment_ = 0;
  autoClean_ = 1;
  headAngle_ = 0.0f;
  return CToolBase::ResetToDefaults();
}

// The counts must match the lengths of the lists. The first failure skips the lists after it.
gCStatus COilPaintNew::InstallModifiers() {
  gCStatus status = SetModifierList(kModifiersPressure, kOilPressure, 1);
  if (status == 0) status = SetModifierList(kModifiersWheel, kOilWheel, 4);
  if (status == 0) status = SetModifierList(kModifiersTwist, kOilTwist, 1);
  return status;
}

float COilPaintNew::TwistTurn(float twist) const {
  if (GetModifierAmount(kModifiersTwist, kPropHeadAngle) == kNoModifier) return 0.0f;
  return paint::Factor(*this, kModifiersTwist, kPropHeadAngle, twist);
}

void COilPaintNew::ApplyModifiers() {
  sampleAspect_ = headAspect_;
  // Must be set before the SetUpHead call below, which builds the profiles from sampleThinning_.
  sampleThinning_ = thinning_;
  float a = paint::Wrap01(GetMirroredValue() - TwistTurn(currentState_.head.pen.twist));
  // The stroke's first segment takes its angle as it is, because there is no earlier angle of this
  // stroke to ease from.
  if (segmentCount_ > 0) a = EaseTurn(previousAngle_, a);
  sampleAngle_ = a;
  if (builtThinning_ != thinning_) SetUpHead();
  previousAngle_ = a;
  builtThinning_ = sampleThinning_;
}

// Pressure and size together cover up to 0.8 of the way from the least to the greatest size: a
// size_ of 0.5 at a pressure factor of 1 gives 0.4 of it.
float COilPaintNew::GetSampleSize(const StrokeSample& sample) {
  const float low = GetMinSize();
  return low + (GetMaxSize() - low) *
                   paint::Factor(*this, kModifiersPressure, kPropSize, sample.pen.pressure) * 0.8f *
                   size_;
}

float COilPaintNew::GetNominalSize(const StrokeSample&) {
  const float low = GetMinSize();
  return low + (GetMaxSize() - low) * 0.8f * size_;
}

// Tapers a loaded, pointed brush over the stroke's first 50 units, then narrows a flat head by its
// direction of travel. With size_ = 0.5 the taper at the very start is log(1.09) / log(20), about
// 0.03, so a size of 30 falls to the floor of 1.5; at length 10 it is about 0.54.
float COilPaintNew::GetSizeForSample(const StrokeSample& sample) {
  float size = GetSampleSize(sample);
  if (strokeLength_ < 50.0f && loading_ > 0.0f && blunt_ == 0) {
    // Past a size of 55 (a large record at a high load scale) the log's argument turns
    // negative at the stroke's start; floored, the taper starts at its least size instead.
    float arg = 1.1f - size_ / 50.0f + strokeLength_ / 2.5f;
    if (!(arg >= 1e-6f)) arg = 1e-6f;
    const float tapered = size * ToolLog(arg) / ToolLog(20.0f);
    size = tapered < 1.5f ? 1.5f : tapered;
  }
  sampleAspect_ = headAspect_;
  if (headAspect_ < 1.0f) {
    float a = paint::Wrap01(sample.pen.azimuth + GetMirroredValue() -
                            TwistTurn(currentState_.head.pen.twist));
    // Eased from sizeAngle_, which is kept apart from the previousAngle_ of ApplyModifiers, so the
    // two methods do not ease each other's angle.
    if (segmentCount_ > 0) a = EaseTurn(sizeAngle_, a);
    sizeAngle_ = a;
    const float theta = ToolAtan2(currentState_.direction[0], currentState_.direction[1]);
    // Doubling the angle makes a half turn of the head count as no turn. c runs from 0 to 1.
    float c = ToolCos((theta + a * kOilBrushTwoPi) * 2.0f) * 0.5f + 0.5f;
    if (segmentCount_ > 0) {
      const int32_t segments = static_cast<int32_t>(segmentCount_);
      // A second call within one segment gets the stored factor back, so the size does not drift
      // with the number of calls. A new segment moves a tenth of the way: from 1 with c = 0 it
      // becomes 0.9.
      c = segments == directionSegment_ ? directionFactor_ : directionFactor_ * 0.9f + c * 0.1f;
      directionFactor_ = c;
      directionSegment_ = segments;
    }
    // At c = 1 the size shrinks to aspect * 0.9 + 0.1 of itself, 0.55 for an aspect of 0.5; at c =
    // 0 it stays whole.
    size = size + ((sampleAspect_ * 0.9f + 0.1f) * size - size) * c;
  }
  return size;
}

// Adds and wraps in whole turns, and turns the result into radians at the end.
float COilPaintNew::HeadAngleOf(const StrokeSample& sample) {
  float a = 1.0f - GetMirroredValue();
  if (GetModifierAmount(kModifiersTwist, kPropHeadAngle) != kNoModifier)
    a += paint::Factor(*this, kModifiersTwist, kPropHeadAngle, sample.pen.twist);
  return paint::Wrap01(a + 0.25f - sample.pen.azimuth) * kOilBrushTwoPi;
}

// Fills both columns of headProfile_: [1] scales what an entry gives up and [0] serves the alphas
// that depend on the deposit. k is above 0 for a thinning over 0.5, and then both columns are
// flattened towards a fixed level.
void COilPaintNew::SetUpHead() {
  const float k = (sampleThinning_ - 0.5f) * 2.0f;
  // The release profile: little in the middle, all at the edges.
  for (int32_t i = 0; i < kPaintLoadEntries; ++i) {
    const float t = static_cast<float>(i - 60) / 60.0f * 0.95f;
    const float w = 0.9025f - t * t;
    // Entry 0 has w = 0 and gets 1; entry 60 has w = 0.9025 and gets about 0.05. At full thinning
    // these become 0.64 and about 0.55.
    float f2 = 1.0f - 0.95f * w / (1.0f - (1.0f - w) * 0.9690722f);
    if (k > 0.0f) f2 += (0.6f - f2) * k * 0.9f;
    headProfile_[i][1] = f2;
  }
  // The deposit profile: ramps F places wide at both edges.
  const float f = 120.0f / ((size_ < 1.0f ? size_ : 1.0f) * 8.0f + 2.0f);
  for (int32_t i = 0; i < kPaintLoadEntries; ++i) {
    float v = static_cast<float>(i < 60 ? i : 119 - i) / f;
    if (v > 1.0f) v = 1.0f;
    // Bends the ramp so that it rises early: v = 0.5 already gives 0.95. The divisor is at least
    // 0.05, reached at v = 0.
    float f1 = v / (1.0f - (1.0f - v) * 0.9473684f);
    if (k > 0.0f) f1 += (0.8f - f1) * k * 0.9f;
    headProfile_[i][0] = f1;
  }
  streakFrequency_ = size_ * 7100.0f + 28400.0f;
}

void COilPaintNew::ResetPaintLoad() {
  CColourValue value;
  uint32_t c = PackColour(*GetPaintColour(&value));
  // Thinning over 0.5 makes the paint more transparent: 0.75 scales alpha by 134 of 255, and 1 by
  // 13.
  if (sampleThinning_ > 0.5f) {
    c = paint::ScaleAlpha(c, static_cast<uint32_t>(paint::Round(
                                 (1.0f - (2.0f * sampleThinning_ - 1.0f) * 0.95f) * 255.0f)));
  }
  const uint32_t metal = static_cast<uint32_t>(paint::Round(GetColourValue() * 255.0f));
  // The square gives fine steps at low loadings: 0.5 loads 13750 and 1 loads 55000, which still
  // fits 16 bits. The entries' amount starts at 0, since nothing is released before ExchangePaint
  // runs.
  const uint16_t amount = paint::SaturateU16(paint::Round(loading_ * loading_ * 55000.0f));
  for (PaintLoadEntry& e : currentState_.load) {
    brush::RefillLoadColour(&e, c, loading_ != 0.0f, autoClean_, headDirty_);
    e.reserve = amount;
    e.amount = 0;
    e.value = 250;
    e.metallic = metal;
  }
}

// Noise from 0 to 1 for one place across the head. A whole row is worked out at once and reused
// while the travel, streak settings and random state stay the same. An index outside the row is
// worked out by itself and leaves the stored row alone.
float COilPaintNew::StreakNoiseAt(int32_t i) {
  uint32_t mix, frequency;
  // The settings are compared by their bits, so the stored row is used again only for the very
  // same values.
  std::memcpy(&mix, &streakMix_, sizeof mix);
  std::memcpy(&frequency, &streakFrequency_, sizeof frequency);
  StreakNoise& n = streakNoise_;
  const bool same = n.valid && n.travel == travelDistance_ && n.mix == mix &&
                    n.frequency == frequency && n.a == random_.a && n.b == random_.b;
  if (same && i >= 0 && i < kPaintLoadEntries) return n.r[i];
  // The noise changes less along the stroke as streakMix_ grows: the factor is 256 at 0.5 and 0 at
  // 1, where the streaks stay the same for the whole stroke.
  const int32_t streak = paint::Round((1.0f - streakMix_) * 512.0f);
  const int32_t column =
      paint::NoiseCoord(static_cast<double>(travelDistance_) * static_cast<double>(streak));
  auto noise = [&](int32_t k) {
    const int32_t row =
        paint::NoiseCoord(static_cast<double>(k) * static_cast<double>(streakFrequency_));
    return static_cast<float>(ValueNoise2D(&random_.a, column, row)) / 65535.0f;
  };
  if (i < 0 || i >= kPaintLoadEntries) return noise(i);
  n = {true, travelDistance_, mix, frequency, random_.a, random_.b, {}};
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) n.r[k] = noise(k);
  return n.r[i];
}

// Settles one entry's release, its remaining reserve and its new colour. cell may be null, and
// then the entry just releases paint from its reserve and keeps its colour. The cell is read, not
// changed. With a loading of exactly 1 the reserve is not drawn down.
void COilPaintNew::ExchangePaint(PaintCell* cell, PaintLoadEntry* e, int32_t i) {
  const float t = sampleThinning_;
  const float tc = t * 2.0f < 1.0f ? t * 2.0f : 1.0f;
  const float p = currentState_.head.pen.pressure;
  const float f1 = headProfile_[i][0], f2 = headProfile_[i][1];

  const float r = StreakNoiseAt(i);
  // Thinning lifts the low streaks, so thin paint runs more evenly, and metallic paint then pulls
  // q up to halfway towards 1.
  float q = (1.0f - r) * t * 0.8f + r;
  const float m = static_cast<float>(e->metallic) / 255.0f * 0.5f;
  q = q * (1.0f - m) + m;
  const int64_t reserve = int64_t{e->reserve} * 20;
  // A thinning of 0.25 at full pressure caps the release at (1.3 - 0.5) * 2000 = 1600 units. From
  // a thinning of 0.5 up the factor stays at 0.3.
  const float cap = (1.3f - tc) * p * 2000.0f;
  const float release = q * p + 0.5f;
  // The paint the place releases from `from` units, held to the cap.
  auto deposit = [&](int64_t from) {
    const float held = Least(static_cast<float>(from) * f2, cap);
    return static_cast<int64_t>(paint::Round(Least(release * held * q, cap)));
  };

  int64_t d = 0, rem = 0, wet = 0;
  int32_t aA = 0, aB = 0;
  float w = 0.0f;
  if (!cell) {
    d = deposit(reserve);
    rem = reserve - d > 0 ? reserve - d : 0;
  } else {
    // Dry cells, and every cell under a brush set to dry paint, count as holding no wet paint, so
    // k = 0 leaves wet at 0. For wet ones amount * 256 / 3 is in the same unit as reserve * 20.
    const int64_t k = dryPaint_ == 0 && (cell->surface & kPaintCellWet) != 0 ? 256 : 0;
    wet = int64_t{cell->amount} * k / 3;
    w = q * 0.8f + 0.2f;
    aA = paint::Round(static_cast<float>(OilBrushAlpha(cell->colour)) * f2 * w);
    aB = paint::Round(static_cast<float>(OilBrushAlpha(cell->colour)) * f1 * w);
    // Thinning over 0.5 takes extra paint away, more where the streak noise is high.
    const int64_t lift = t > 0.5f ? paint::Round((2.0f * t - 1.0f) * r * p * 500.0f) : 0;
    // A reserve above the wet paint releases from the difference and pays for it. Otherwise both
    // are pooled, the wet paint pays first and what is left of it joins the reserve: wet 2560,
    // reserve 2000 and d = 1344 without lift leave 1216 + 2000 = 3216.
    if (wet < reserve) {
      d = deposit(reserve - wet);
      rem = reserve - lift - d;
      if (rem < 1) rem = 0;
    } else {
      d = deposit(wet + reserve);
      int64_t left = wet - lift - d;
      if (left < 1) left = 0;
      rem = left + reserve;
    }
  }
  if (streakMix_ > 0.5f) {
    // Weakens the release where the noise is low, by up to r to the fourth power: at a streakMix_
    // of 1 and r = 0.5, 1600 units become 100. rem is already settled, so the reserve does not get
    // the difference back.
    const float s = (streakMix_ - 0.5f) * 2.0f;
    const float df = static_cast<float>(d);
    d = paint::Round(s / (1.0f - (1.0f - s) * 0.92473114f) * (df * r * r * r * r - df) + df);
  }
  e->amount = paint::SaturateU16(d);
  // A thick wet cell lifts millions of units: a wrap would leave a full brush nearly empty.
  if (loading_ != 1.0f) e->reserve = paint::SaturateU16(rem / 20);
  if (!cell) return;

  const uint32_t e0 = e->colour;
  const uint32_t cellValue = cell->surface & 0xFEu;
  // An empty brush on a cell without wet paint: it drags the dry colour along instead of trading
  // thickness.
  const bool dryPickup = loading_ == 0.0f && wet == 0;
  uint32_t taken = cell->colour;  // C'
  uint32_t n = e0;
  // Stays -1 where nothing is picked up; the mix and the surface step below are then skipped.
  int32_t j = -1;
  if (dryPickup && aA > 0) {
    j = paint::Round(static_cast<float>(aA) * t);
    taken = paint::ScaleAlpha(cell->colour, static_cast<uint32_t>(255 - j));
  } else if (wet > 0 && aA > 0) {
    const int64_t a = aA;
    // Takes between half and all of a. With a = 100, wet = 2560 and reserve = 2000 it is 100 - 78
    // / 2 = 61. wet is above 0 here, so neither divisor can be zero.
    j = static_cast<int32_t>(wet > reserve ? a - (a * reserve / wet) / 2
                                           : a - (a * wet / (wet + reserve)) / 2);
    if (j > 254) j = 255;
    taken = paint::WithAlpha(cell->colour, static_cast<uint32_t>(j));
  }
  if (j >= 0) {
    // The surface step gets e0, the colour from before this mix.
    n = MixPaintColours(e0, taken);
    oilexchange::TakeCellSurface(e, e0, *cell, cellValue, j);
  }

  const int32_t na = OilBrushAlpha(n);
  // Without a release, or with a fully transparent mix, KeptColour alone decides the colour, and
  // the thinning steps below are skipped.
  if (d < 1 || na == 0) {
    e->colour = oilexchange::KeptColour(e0, n, aA, aB, t, cell->colour);
    return;
  }
  if (dryPickup && rem == 0) {
    const int32_t a = paint::Round(static_cast<float>(OilBrushAlpha(cell->colour)) * f1 * w);
    e->colour = paint::WithAlpha(n, static_cast<uint32_t>(a < 0 ? 0 : a));
    return;
  }
  // Thin paint whose mix is no stronger than aB takes a little more of the picked-up colour, then
  // some of the brush's own colour if it has a loading. At t = 1 and aB = 100 the first weight is
  // 20 / 255.
  if (t > 0.5f && na <= aB) {
    n = MixColoursWeighted(n, taken, (2.0f * t - 1.0f) * static_cast<float>(aB) / 5.0f / 255.0f);
    if (loading_ > 0.0f) {
      CColourValue value;
      const uint32_t own = paint::ScaleAlpha(
          PackColour(*GetPaintColour(&value)),
          static_cast<uint32_t>(paint::Round((1.0f - (2.0f * t - 1.0f) * 0.9f) * 255.0f)));
      n = MixColoursWeighted(n, own, 40.0f / 255.0f);
    }
  }
  e->colour = n;
}

// Fades the strength at the ends of a stroke, at corners and in a tap, and leaves middle segments
// as they are. In a tap it also replaces paint->amount with a ridged thickness, so it must run
// between sampling the load and laying the dab.
float COilPaintNew::ShapeStrength(float s, float u, float v, float width, PaintCell* paint) const {
  const SegmentPhase phase = segmentPhase_;
  if (phase == kPhaseMiddle) return s;
  const float tc = sampleThinning_ * 2.0f < 1.0f ? sampleThinning_ * 2.0f : 1.0f;
  const double travel = static_cast<double>(travelDistance_);
  float level = 0.0f, lo = 0.5f, hi = 0.73f;
  if (phase == kPhaseTap) {
    const float l2 = loading_ * loading_;
    const float fu = streakFrequency_ * u * width, fv = streakFrequency_ * v * width;
    const float noiseA =
        static_cast<float>(ValueNoise2D(
            &random_.a, paint::NoiseCoord(travel + paint::Round(u * (width * 0.8f + 40.0f))),
            paint::NoiseCoord(static_cast<double>((2.0f - tc * 1.5f * l2) * fv)))) /
        65535.0f;
    // A fuller brush marks more of the tap: a loading of 0.5 sets the threshold at 0.325, full
    // loading at 0.1.
    lo = (1.0f - l2) * 0.3f + 0.1f;
    hi = lo + 0.23f;
    float vb = v;
    // A blunt head pushes v towards the middle on both sides alike: 0.25 becomes 0.4 and 0.75
    // becomes 0.6, which widens the tap across the head.
    if (blunt_ != 0) {
      if (v < 0.5f) {
        vb = v / (1.0f - (1.0f - 2.0f * v) * 0.75f);
      } else {
        const float c = 0.75f * (2.0f * v - 1.0f);
        vb = (c - v) / (c - 1.0f);
      }
    }
    const float g = paint::Bump(3.5f, u - 0.5f) * paint::Bump(3.5f, vb - 0.5f);
    level = std::fmin(tc * 0.5f + noiseA, 1.0f) * lo + g - 0.2f;
    // Seeded with the tool's random state like every other noise of the stroke, so that a
    // replayed tap draws the same ridges and two strokes do not.
    int64_t noiseB = FractalNoise(&random_.a, paint::NoiseCoord(static_cast<double>(fu) * 1.5),
                                  paint::NoiseCoord(static_cast<double>(fv) * 4.0));
    const int64_t noiseC =
        FractalNoise(&random_.a, paint::NoiseCoord(static_cast<double>(fu) * 5.0),
                     paint::NoiseCoord(static_cast<double>(fv) * 10.0));
    // Folds the noise into a ridge: 32768 gives the crest of 16384, and both 0 and 65535 give 0.
    auto ridgeOf = [](int64_t b) {
      const int64_t off = b - 32768;
      return (32768 - (off < 0 ? -off : off)) >> 1;
    };
    int64_t ridge = 0;
    if (streakMix_ > 0.5f) {
      const int64_t gap = noiseC - noiseB;
      const int64_t weight = paint::Round((streakMix_ - 0.5f) * 2.0f * 65535.0f);
      // Moves noiseB towards noiseC by the streak weight. The rounding is done on the distance
      // without its sign, so steps up and down are alike.
      const int64_t step = ((gap < 0 ? -gap : gap) * weight + 32767) >> 16;
      noiseB += gap < 0 ? -step : step;
      ridge = ridgeOf(noiseB);
      if (level > lo)
        level += static_cast<float>(ridge) / 8192.0f * (streakMix_ - 0.5f) * (lo - level);
    } else {
      ridge = ridgeOf(noiseB);
    }
    // Ridges up to 4096 come to nothing, since 4096 squared >> 15 is 512; the crest of 16384 gives
    // 8192 - 512 = 7680.
    int64_t r2 = ((ridge * ridge) >> 15) - 512;
    if (r2 < 0) r2 = 0;
    const float amount = (1.0f - tc * 0.8f) * static_cast<float>(r2) * l2 + 60.0f -
                         static_cast<float>(noiseC) / 256.0f;
    // An amount below zero thins the strength before it is held to 0 for the cell: -50 takes 0.5
    // off s.
    if (amount < 0.0f) s = std::fmax(s + amount / 100.0f, 0.0f);
    const int32_t rounded = paint::Round(amount);
    paint->amount = paint::SaturateU16(rounded < 0 ? 0 : rounded);
  } else {
    const float n =
        static_cast<float>(ValueNoise2D(
            &random_.a, paint::NoiseCoord(travel + paint::Round(u * 40.0f)),
            paint::NoiseCoord(static_cast<double>(streakFrequency_) * v * width * 3.0))) /
        65535.0f;
    // Start and opening corner count u from the other end, so a stroke's two ends mirror each
    // other.
    const float along = (phase == kPhaseStart || phase == kPhaseCornerOpen) ? 1.0f - u : u;
    level = n * 0.5f * 0.95f + paint::Bump(3.5f, along);
  }
  // Nothing below lo, a straight ramp up to hi, full strength above: with 0.5 and 0.73, a level of
  // 0.615 gives half of s.
  if (level <= lo) return 0.0f;
  if (level < hi) return s * (level - lo) / (hi - lo);
  return s;
}

// In line in the runs' loop: the brush's settings are then read once a run, not once a cell.
[[gnu::always_inline]] inline void COilPaintNew::LayDab(PaintCell* cell, int32_t grain,
                                                        const PaintCell& paint, float s,
                                                        int32_t coverage,
                                                        const paint::DabStart& start) {
  const float t = sampleThinning_;
  int32_t a = start.a;
  // Read before the wet flag is changed below, so the thickness step uses the cell's state before
  // this dab. A dry cell has k = 0 and raises g by half its amount; a wet one has k = 256 and
  // raises it by nothing.
  const int32_t k = dryPaint_ == 0 && (cell->surface & kPaintCellWet) != 0 ? 256 : 0;
  const int32_t glo = start.glo, ghi = start.ghi;
  // Holds the grain to the range of this dab's start. Where the range is upside down, the low end
  // is used.
  int32_t g = grain < glo ? glo : (grain > ghi ? ghi : grain);
  if (glo > ghi) g = glo;
  // Dry paint already on the cell raises the surface.
  g += ((256 - k) * cell->amount) >> 9;

  const int32_t amountA = start.amountA;
  // Raised spots get less paint: amountA = 1900 with a = 255 gives 255, less 55 where g stands 55
  // above glo, so 200. Low spots fill up first.
  int64_t target = int64_t{amountA} * a / 1900 - g + glo;
  target = target < 0 ? 0 : (target > 65535 ? 65535 : target);
  // On wet paint, old = 100, target = 200 and a = 127 give 100 + (100 * 128 >> 8) = 150, and a =
  // 255 reaches the target itself.
  const int64_t old = cell->amount;
  // On wet paint the thickness moves towards the target; on dry paint it is added, and a sum
  // past the u16 range is held at its top rather than wrapped to a thin film.
  cell->amount = paint::SaturateU16(old + (((target - ((old * k) >> 8)) * (a + 1)) >> 8));

  // A film of 10 or less leaves the flag as it was, so it does not wet a dry cell.
  if (dryPaint_ != 0) {
    cell->surface = static_cast<uint8_t>(cell->surface & ~kPaintCellWet);
  } else if (amountA > 10) {
    cell->surface = static_cast<uint8_t>(cell->surface | kPaintCellWet);
  }

  float f = 0.0f;
  if (amountA <= 32) {
    // Thin paint catches on the grain's peaks.
    f = static_cast<float>(amountA) / 32.0f;
    // With amountA = 16 and a = 128, f is 0.5 and b is 192: the grain's floor gets an alpha of 48
    // and its peak 96. At amountA = 32 the result is a again, so there is no jump where this
    // branch ends. The divisor is held to at least 1 for flat grain.
    const float b = static_cast<float>(256 - a) * f + static_cast<float>(a);
    const int32_t top = (ghi > g ? ghi : g) - glo;
    const float rise = static_cast<float>(g - glo) / static_cast<float>(top > 1 ? top : 1);
    a = paint::Round((rise * b * (1.0f - f) + b * f) * static_cast<float>(a)) >> 8;
  }
  // A thin wash that left no thickness still stains: the cell's alpha moves towards the paint's by
  // the coverage.
  if (cell->amount == 0 && t > 0.5f && dryPaint_ == 0) {
    int32_t stain;
    if (amountA <= 32) {
      stain = paint::Round(static_cast<float>(coverage) * s * (t - 0.5f) * f);
    } else {
      // A transparent cell takes the paint's colour at alpha 0 first; otherwise the rising alpha
      // would bring out whatever colour it still held.
      if (OilBrushAlpha(cell->colour) == 0) cell->colour = paint.colour & 0xFFFFFFu;
      stain = paint::Round(static_cast<float>(coverage) * s * (t - 0.5f));
    }
    const int32_t alpha =
        paint::Lerp8(OilBrushAlpha(cell->colour), OilBrushAlpha(paint.colour), stain);
    cell->colour = paint::WithAlpha(cell->colour, static_cast<uint32_t>(alpha < 0 ? 0 : alpha));
  }
  if (a > 0) {
    MixColourIntoPaintCell(cell, paint::WithAlpha(paint.colour, static_cast<uint32_t>(a)),
                           paint.surface & 0xFEu, paint.metallic);
  }
}

#if defined(__SSE2__)
// Lays a run in groups of kWide cells, then in narrower ones for what is left. A lay below zero is
// a refusal, and the cells are then laid again from the start, so a refusing lay must leave them
// untouched. Otherwise it packs 12 bits for each four cells, which FinishGroup reads. last and
// prepared carry over from group to group, so groups must be finished in order.
template <int32_t kWide, typename Lanes>
[[gnu::always_inline]] inline void COilPaintNew::LayGroups(const DabRun& run,
                                                           const PaintCell* paint,
                                                           const float* strength,
                                                           const Lanes& lanes, float thickness) {
  const int32_t n = run.count;
  const float* uv = run.alongAcross;
  const int32_t* before = previousState_.grainRange;
  const int32_t* now = currentState_.grainRange;
  auto layOne = [&](int32_t i) {
    LayDab(run.cells + i, run.grain[i], paint[i], strength[i], run.coverage[i],
           paint::DabStartOf(paint[i], strength[i], uv[2 * i], run.coverage[i], before, now,
                             thickness));
  };
  std::conditional_t<kWide == 16, GroupLaySixteen,
                     std::conditional_t<kWide == 8, GroupLayEight, GroupLay>>
      group;
  LastMix last;
  // Neighbouring cells mostly take one colour onto one colour: its mix is worked out once.
  PreparedPaintColour prepared{};
  // The mixes the lanes leave, in the lanes' order; `valid` drops a padded group's copies.
  auto finish = [&](PaintCell* cells, const PaintCell* p, int32_t lay, int32_t valid, int32_t at) {
    FinishGroup(cells, p, lay, valid, group, at, &prepared, &last);
  };
  auto layFour = [&](int32_t k) {
    const int32_t lay = LayFour(lanes, run.cells + k, paint + k, strength + k, uv + 2 * k,
                                run.coverage + k, run.grain + k, last, &group);
    if (lay < 0) {
      for (int32_t i = k; i < k + 4; ++i) layOne(i);
      return;
    }
    finish(run.cells + k, paint + k, lay, 15, 0);
  };
  int32_t k = 0;
#if defined(__x86_64__)
  if constexpr (kWide == 16) {
    for (; k + 16 <= n; k += 16) {
      const int64_t lay = LaySixteen(lanes, run.cells + k, paint + k, strength + k, uv + 2 * k,
                                     run.coverage + k, run.grain + k, last, &group);
      if (lay >= 0) {
        // Most groups leave nothing to mix.
        for (int32_t q = 0; lay != 0 && q < 4; ++q) {
          // The flag says that this quarter's first cell takes the mix last worked out. It has to
          // be copied here, after the quarter before was finished and before this one changes
          // last.
          if (q > 0 && (lay >> (47 + q) & 1) != 0) run.cells[k + 4 * q].colour = last.mixed;
          finish(run.cells + k + 4 * q, paint + k + 4 * q, static_cast<int32_t>(lay >> (12 * q)),
                 15, 4 * q);
        }
        continue;
      }
      // Inverted, a refusal has a bit for each quarter: set, its cells go one by one; clear, the
      // four-cell lay tries it.
      const int64_t refused = ~lay;
      for (int32_t at = k; at < k + 16; at += 4) {
        if ((refused >> ((at - k) / 4) & 1) != 0) {
          for (int32_t i = at; i < at + 4; ++i) layOne(i);
        } else {
          layFour(at);
        }
      }
    }
    // The run's last cells in one masked pass; where it refuses, the narrower lays below.
    if (k < n) {
      const int32_t left = n - k;
      const int64_t lay =
          LaySixteen<true>(lanes, run.cells + k, paint + k, strength + k, uv + 2 * k,
                           run.coverage + k, run.grain + k, last, &group, left);
      if (lay >= 0) {
        for (int32_t q = 0; 4 * q < left; ++q) {
          if (q > 0 && (lay >> (47 + q) & 1) != 0) run.cells[k + 4 * q].colour = last.mixed;
          finish(run.cells + k + 4 * q, paint + k + 4 * q, static_cast<int32_t>(lay >> (12 * q)),
                 15, 4 * q);
        }
        return;
      }
    }
  }
  if constexpr (kWide >= 8) {
    for (; k + 8 <= n; k += 8) {
      const int32_t lay = LayEight(lanes, run.cells + k, paint + k, strength + k, uv + 2 * k,
                                   run.coverage + k, run.grain + k, last, &group);
      if (lay >= 0) {
        finish(run.cells + k, paint + k, lay, 15, 0);
        if ((lay >> 24) != 0) run.cells[k + 4].colour = last.mixed;
        finish(run.cells + k + 4, paint + k + 4, lay >> 12, 15, 4);
        continue;
      }
      // A half that the four-cell lay would refuse is laid cell by cell straight away.
      const int32_t refused = ~lay;
      for (int32_t at = k; at < k + 8; at += 4) {
        if ((refused >> ((at - k) / 4) & 1) != 0) {
          for (int32_t i = at; i < at + 4; ++i) layOne(i);
        } else {
          layFour(at);
        }
      }
    }
  }
#endif
  for (; k + 4 <= n; k += 4) layFour(k);
  // The group works on copies, because a full group would reach past the run's end. With three
  // cells left the mask is 7, so the fourth lane is not finished and is not copied back. On a
  // refusal the run's own cells are still unchanged.
  if (k < n) {
    // The last cells padded to a group with copies of the last one, whose lanes are dropped.
    const int32_t left = n - k;
    PaintCell cells[4], p[4];
    float s[4], along[8];
    int32_t coverage[4], grain[4];
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t j = k + (i < left ? i : left - 1);
      cells[i] = run.cells[j];
      p[i] = paint[j];
      s[i] = strength[j];
      along[2 * i] = uv[2 * j];
      along[2 * i + 1] = uv[2 * j + 1];
      coverage[i] = run.coverage[j];
      grain[i] = run.grain[j];
    }
    const int32_t lay = LayFour(lanes, cells, p, s, along, coverage, grain, last, &group);
    if (lay < 0) {
      for (; k < n; ++k) layOne(k);
      return;
    }
    finish(cells, p, lay, (1 << left) - 1, 0);
    for (int32_t i = 0; i < left; ++i) run.cells[k + i] = cells[i];
  }
}
#endif

#if defined(__x86_64__)
// Out of line, so that the four-cell lay keeps its registers in DabRow, and built for AVX2, so
// that the eight-cell lay is in line.
template <typename Lanes>
[[gnu::target("avx2"), gnu::noinline]] void COilPaintNew::LayGroupsOfEight(const DabRun& run,
                                                                           const PaintCell* paint,
                                                                           const float* strength,
                                                                           const Lanes& lanes,
                                                                           float thickness) {
  LayGroups<8>(run, paint, strength, lanes, thickness);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// Built for AVX-512, so it may be entered only after HasAvx512 has said yes, as DabRow does.
template <typename Lanes>
[[gnu::target("avx512f,avx512bw"), gnu::noinline]] void COilPaintNew::LayGroupsOfSixteen(
    const DabRun& run, const PaintCell* paint, const float* strength, const Lanes& lanes,
    float thickness) {
  LayGroups<16>(run, paint, strength, lanes, thickness);
}
#pragma GCC diagnostic pop
#endif

// Called straight, so the dabs of a run need no dispatch each and can be laid in line. A
// middle quad's run samples its paint cell by cell, then works out the dabs' starts together.
void COilPaintNew::DabRow(const DabRun& run) {
  // Outside the middle phase ShapeStrength changes strength and amount cell by cell, so those runs
  // go through Dab. So does a run longer than the local arrays below.
  if (segmentPhase_ != kPhaseMiddle || run.count > kPaintTileSide) {
    for (int32_t k = 0; k < run.count; ++k)
      COilPaintNew::Dab(run.cells + k, run.grain[k], run.alongAcross + 2 * k, run.width[k],
                        run.coverage[k]);
    return;
  }
  const int32_t n = run.count;
  const float* uv = run.alongAcross;
  // Left as they are: the run's samples write every cell and strength.
  PaintCell paint[kPaintTileSide];
  float strength[kPaintTileSide];
  SampleRunLoads(run, paint, strength);
  const float t = sampleThinning_;
  const float tc = t * 2.0f < 1.0f ? t * 2.0f : 1.0f;
  // A thinning of 0.25 gives 0.6, and anything from 0.5 up gives 0.2. Dab uses the same formula,
  // and the two must stay alike, or the ends of a stroke would differ in thickness from its
  // middle.
  const float thickness = 1.0f - tc * 0.8f;
  const int32_t* before = previousState_.grainRange;
  const int32_t* now = currentState_.grainRange;
#if defined(__SSE2__)
  const bool dry = dryPaint_ != 0;
  const LayLanes lanes(before, now, thickness, dry, t > 0.5f && !dry);
  if (gFourCellLays.load(std::memory_order_relaxed) && lanes.usable) {
#if defined(__x86_64__)
    // Twelve cells are enough, because the sixteen-cell lay can take a partly filled group in one
    // masked pass.
    if (n >= 12 && gSixteenCellLays.load(std::memory_order_relaxed) &&
        gEightCellLays.load(std::memory_order_relaxed) && HasAvx512()) {
      LayGroupsOfSixteen(run, paint, strength, lanes, thickness);
      return;
    }
    if (n >= 8 && gEightCellLays.load(std::memory_order_relaxed) && HasAvx2()) {
      LayGroupsOfEight(run, paint, strength, lanes, thickness);
      return;
    }
#endif
    LayGroups<4>(run, paint, strength, lanes, thickness);
    return;
  }
#endif
  // Cell by cell: the reference the groups are held to, its starts from the run's lanes.
  paint::DabStart start[kPaintTileSide];
  paint::DabStartsOfRun(paint, strength, uv, run.coverage, n, before, now, thickness, start);
  for (int32_t k = 0; k < n; ++k)
    LayDab(run.cells + k, run.grain[k], paint[k], strength[k], run.coverage[k], start[k]);
}

// One cell from start to finish: sample the load, shape the strength outside the middle phase,
// lay. alternate_ mirrors the head for the sampling alone; ShapeStrength still gets the plain v.
void COilPaintNew::Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
                       int32_t coverage) {
  const float u = alongAcross[0], v = alongAcross[1];
  float across = alternate_ != 0 ? 1.0f - v : v;
  if (segmentPhase_ == kPhaseTap) {
    across = brush::TapAcross(&random_.a, travelDistance_, u, v, across);
  }
  PaintCell paint{};
  float s = 0.0f;
  SamplePaintLoad(&paint, &s, u, across, width);
  if (segmentPhase_ != kPhaseMiddle) s = ShapeStrength(s, u, v, width, &paint);
  const float t = sampleThinning_;
  const float tc = t * 2.0f < 1.0f ? t * 2.0f : 1.0f;
  LayDab(cell, grain, paint, s, coverage,
         paint::DabStartOf(paint, s, u, coverage, previousState_.grainRange,
                           currentState_.grainRange, 1.0f - tc * 0.8f));
}
