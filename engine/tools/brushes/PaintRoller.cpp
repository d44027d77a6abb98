/*
 * Simulates a roller that carries a row of paint load entries across its width and trades paint
 * with the canvas. ApplyModifiers first fixes the size, thinning and noise frequency for a sample,
 * and ResetPaintLoad fills the entries using that size. ExchangePaint then decides how much each
 * entry gives and what it picks up from a cell, and Dab presses the sampled load into one cell,
 * first squeezing out old paint and then adding thickness and colour. The remaining methods expose
 * and store the settings.
 */
#include "engine/tools/brushes/PaintRoller.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/cells/PaintMixing.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/detail/BrushShared.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/CColourValue.h"
#include "framework/core/FractalNoise.h"
#include "framework/core/gCStream.h"

namespace {

constexpr ToolModifier kRollerPressure[] = {{kPropSize, 0.0f}};
constexpr ToolModifier kRollerWheel[] = {{kPropSize, 0.0f}, {kPropThinning, 1.0f}};

// A full roller over thick wet paint carries more than 16 bits of reserve: it stays full.
uint16_t ReserveOf(int64_t remaining) { return paint::SaturateU16(remaining / 20); }

}  // namespace

CPaintRoller::CPaintRoller() {
  toolId_ = kToolPaintRoller;
  weight_ = 0.25f;
  autoClean_ = 1;
}

CToolBase* CPaintRoller::Make() { return new CPaintRoller(); }

gCStatus CPaintRoller::ResetToDefaults() {
  loading_ = 0.5f;
  thinning_ = 0.5f;
  autoClean_ = 1;
  // The base reset comes before weight_ is set, so the roller's own 0.25 stands whatever the base
  // call leaves there.
  const gCStatus status = CToolBase::ResetToDefaults();
  weight_ = 0.25f;
  return status;
}

gCStatus CPaintRoller::InstallModifiers() {
  gCStatus status = SetModifierList(kModifiersPressure, kRollerPressure, 1);
  if (status == kStatusOk) status = SetModifierList(kModifiersWheel, kRollerWheel, 2);
  return status;
}

float CPaintRoller::PressureSize() {
  const float pm = ClampSetting(
      (currentState_.head.pen.pressure + previousState_.head.pen.pressure) * 0.5f, 0.0f, 1.0f);
  return size_ * paint::Factor(*this, kModifiersPressure, kPropSize, pm);
}

// ResetPaintLoad reads sampleSize_ from here, ExchangePaint and Dab read sampleThinning_, and Dab
// scales its noise by streakFrequency_, so this has to run before them for each sample. A size of
// 0.5 gives a frequency of 355 + 2840 = 3195.
void CPaintRoller::ApplyModifiers() {
  sampleThinning_ = thinning_;
  sampleSize_ = PressureSize();
  streakFrequency_ = sampleSize_ * 710.0f + 2840.0f;
}

// The argument is ignored: the pressure comes from the current and previous head states, which
// must be up to date before the call. A PressureSize of 0.5 gives 3 + 397 * 0.5 = 201.5.
float CPaintRoller::GetSizeForSample(const StrokeSample&) {
  const float low = GetMinSize();
  return low + (GetMaxSize() - low) * PressureSize();
}

void CPaintRoller::SetUpHead() {
  // x climbs from 0 over the first five entries, stays at 1 and falls back to 0 at entry 119.
  // Column 1, the share of the reserve that ExchangePaint offers, is 1 at the outermost entries
  // and about 0.06 in the middle; column 0 runs the other way, from 0 to about 0.96.
  for (int32_t i = 0; i < kPaintLoadEntries; ++i) {
    float x = i < 5 ? static_cast<float>(i) / 5.0f
                    : (i > 115 ? static_cast<float>(119 - i) / 5.0f : 1.0f);
    x *= 0.97f;
    headProfile_[i][1] = 1.0f - 0.94f * x / (1.0f - (1.0f - x) * 0.98989904f);
    headProfile_[i][0] = 0.96f * x / (1.0f - (1.0f - x) * 0.97959185f);
  }
  streakFrequency_ = size_ * 710.0f + 2840.0f;
}

void CPaintRoller::ResetPaintLoad() {
  CColourValue value;
  const uint32_t colour = paint::ScaleAlpha(PackColour(*GetPaintColour(&value)), 50);
  const uint32_t metal = static_cast<uint32_t>(
      ClampSetting(static_cast<float>(paint::Round(GetColourValue() * 255.0f)), 0.0f, 255.0f));
  // Larger rollers hold less per entry, and loading counts squared. Size 0.5 and loading 0.5 give
  // (9550 - 3342.5) * 0.25, about 1552. The size is cut at 1 so the bracket stays positive.
  const uint16_t amount = static_cast<uint16_t>(
      paint::Round((9550.0f - std::fmin(sampleSize_, 1.0f) * 6685.0f) * loading_ * loading_));
  for (PaintLoadEntry& e : currentState_.load) {
    // The new colour is mixed into what the entry already holds, not written over it, so earlier
    // paint can still tint a refilled roller.
    e.colour = MixPaintColours(e.colour, colour);
    const uint32_t step = random_.Next();
    e.metallic = metal;
    e.value = 250;
    e.reserve = amount;
    e.amount = static_cast<uint16_t>(step & 3u);
  }
}

void CPaintRoller::ExchangePaint(PaintCell* cell, PaintLoadEntry* entry, int32_t index) {
  if (!entry || index < 0 || index >= kPaintLoadEntries) return;
  const float p = currentState_.head.pen.pressure;
  const float t = sampleThinning_;
  // The most an entry may give in one exchange. At thinning 0.5 it is 70 with no pressure and 10
  // at full pressure; the added 10 keeps some paint flowing however hard the roller is pressed.
  const float cap = std::fmax((60.0f - 60.0f * p * p * p) * (1.5f - t), 0.0f) + 10.0f;
  // The stored reserve counts units of 20, which ReserveOf divides out again, dropping any
  // remainder.
  const int64_t reserve = int64_t{entry->reserve} * 20;
  const float f2 = headProfile_[index][1];
  const float rel = static_cast<float>(reserve) * f2;

  if (!cell) {
    const int64_t d = paint::Round(std::fmin(rel * 30.0f, cap));
    const int64_t rem = std::max<int64_t>(reserve - d, 0);
    entry->reserve = ReserveOf(rem);
    entry->amount = static_cast<uint16_t>(d);
    // With no cell to pick up from, an entry that has both reserve and some colour turns opaque;
    // an entry with zero alpha stays empty.
    if (rem >= 1 && (entry->colour >> 24) != 0) entry->colour |= 0xFF000000u;
    return;
  }

  // Only wet paint can be picked up. A wet cell of amount 30 counts as 2560; dry paint counts as
  // 0.
  const int64_t wet = (cell->surface & kPaintCellWet) != 0 ? int64_t{cell->amount} * 256 / 3 : 0;
  const int64_t d = paint::Round(std::fmin(segmentPhase_ == kPhaseTap ? rel * 30.0f : rel, cap));
  // The pickup is added as the gift is taken off. With a stored reserve of 1552, wet 2560 and d
  // 70, this is 31040 + 2560 - 70 = 33530, stored as 1676. The cell itself is not changed here;
  // Dab does that.
  entry->reserve = ReserveOf(std::max<int64_t>(wet - d + reserve, 0));
  entry->amount = static_cast<uint16_t>(d);

  const int64_t aC = paint::Round(static_cast<float>(cell->colour >> 24) * f2);
  const uint32_t e0 = entry->colour;
  uint32_t n = e0;
  if (wet > 0 && aC > 0) {
    int64_t j = 0;
    if (reserve < wet) {
      // When the cell holds more than the entry, its colour weighs more: aC 100, reserve 1000 and
      // wet 3000 give 100 + 116 / 2 = 158. Metallic and surface value are carried over only in
      // this case.
      j = std::min<int64_t>(aC + ((255 - aC) * wet / (reserve + wet)) / 2, 255);
      // Stretches 0..255 to 0..256 so that full alpha becomes a full weight: 255 gives 256.
      const int32_t jw = static_cast<int32_t>((static_cast<uint64_t>(j) * 0x810101u) >> 23);
      entry->metallic = static_cast<uint32_t>(
          paint::Lerp8(cell->metallic, static_cast<int32_t>(entry->metallic), jw));
      entry->value = static_cast<uint32_t>(
          paint::Lerp8(cell->surface & kPaintSurfaceMask, static_cast<int32_t>(entry->value), jw));
    } else {
      // When the entry holds at least as much, the pickup is weakened instead: aC 100, reserve
      // 3000 and wet 1000 give 100 - 25 / 2 = 88.
      j = aC - (aC * wet / (reserve + wet)) / 2;
      if (j > 254) j = 255;
    }
    n = MixPaintColours(e0, paint::WithAlpha(cell->colour, static_cast<uint32_t>(j)));
  }
  if (d < 1) {
    // An entry with nothing left to give fades a tenth of the way towards a weaker cell: alpha 200
    // against 100 becomes 190. An entry that still gives paint is made opaque below.
    if (aC < static_cast<int64_t>(e0 >> 24)) {
      const int32_t alpha =
          paint::Round(static_cast<float>(e0 >> 24) * 0.9f + static_cast<float>(aC) * 0.1f);
      n = paint::WithAlpha(n, static_cast<uint32_t>(std::min(alpha, 255)));
    }
  } else {
    n |= 0xFF000000u;
  }
  entry->colour = n;
}

void CPaintRoller::Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
                       int32_t coverage) {
  const float u = alongAcross[0], v = alongAcross[1];
  const uint32_t* noise = &random_.a;
  float across = alternate_ != 0 ? 1.0f - v : v;
  if (segmentPhase_ == kPhaseTap) {
    const int32_t jitter = ValueNoise2D(
        noise,
        static_cast<int32_t>(travelDistance_ + static_cast<uint32_t>(paint::Round(u * 500000.0f))),
        paint::NoiseCoord(static_cast<double>(v) * 100000.0));
    across = ClampSetting(across + static_cast<float>(jitter - 32768) / 524287.0f, 0.0f, 1.0f);
  }
  PaintCell held{};
  float s = 0.0f;
  SamplePaintLoad(&held, &s, u, across, width);

  // Middle segments keep the sampled strength. The others compare a noisy level with lo and hi to
  // get a ragged edge: at or below lo nothing is laid, from hi on the strength is unchanged, and
  // between them it ramps, so 0.615 between 0.5 and 0.73 halves s.
  if (segmentPhase_ != kPhaseMiddle) {
    float level = 0.0f, lo = 0.5f, hi = 0.73f;
    if (segmentPhase_ == kPhaseTap) {
      const uint32_t x =
          travelDistance_ + static_cast<uint32_t>(paint::Round(u * (width * 0.8f + 40.0f)));
      const float n =
          static_cast<float>(ValueNoise2D(
              noise, static_cast<int32_t>(x),
              paint::NoiseCoord(static_cast<double>(streakFrequency_) * v * width * 2.0))) /
          65535.0f;
      // A fuller roller lowers the threshold, so its tap print has fewer gaps: lo is 0.25 at
      // loading 0.5 and 0.1 at loading 1.
      lo = (1.0f - loading_) * 0.3f + 0.1f;
      hi = lo + 0.23f;
      const float e = std::fmin(paint::Bump(3.5f, u - 0.5f), sampleThinning_ * 0.7f + 0.3f);
      level = lo * n + e - 0.2f;
    } else {
      const uint32_t x = travelDistance_ + static_cast<uint32_t>(paint::Round(u * 40.0f));
      const float n = static_cast<float>(ValueNoise2D(
                          noise, static_cast<int32_t>(x),
                          paint::NoiseCoord(static_cast<double>(streakFrequency_) * v * width))) /
                      65535.0f;
      // Mirroring u for an opening segment makes its end at u = 1 use the same shape value as a
      // closing segment's beginning at u = 0.
      const bool opening = segmentPhase_ == kPhaseStart || segmentPhase_ == kPhaseCornerOpen;
      level = paint::Bump(3.5f, opening ? 1.0f - u : u) + n * 0.5f * 0.95f;
    }
    if (level <= lo)
      s = 0.0f;
    else if (level < hi)
      s = s * (level - lo) / (hi - lo);
  }

  int32_t a =
      paint::Round(static_cast<float>(held.colour >> 24) * static_cast<float>(coverage) * s) >> 8;
  const float pPrev = previousState_.head.pen.pressure;
  const float ppl = pPrev + (currentState_.head.pen.pressure - pPrev) * u;
  const int32_t su = paint::Round(u * 256.0f);
  const brush::GrainWindow window = brush::GrainAt(*this, su, grain);
  const int32_t glo = window.lo, ghi = window.hi, g = window.g;
  const int32_t k = (cell->surface & kPaintCellWet) != 0 ? 256 : 0;
  // Dry paint raises the ground by half its thickness, so 100 adds 50; wet paint adds nothing
  // because it can be squeezed away.
  const int32_t g2 = g + (((256 - k) * cell->amount) >> 9);
  // Thinner paint and harder pressure both leave less thickness; at full pressure this is 0 and
  // only the squeeze and the colour act.
  const int64_t bigA = paint::Round((1.0f - sampleThinning_ * 0.5f) *
                                    static_cast<float>(held.amount) * std::fmax(1.0f - ppl, 0.0f));
  const int64_t target = std::clamp<int64_t>(((bigA * a) >> 8) - g2 + glo, 0, 65535);

  // The squeeze takes thickness first; where it runs out, the rest strips the cell.
  int64_t q = paint::Round(((ppl * ppl * s * static_cast<float>(coverage)) / 240.0f + 1.0f) *
                           static_cast<float>(a) / 255.0f *
                           static_cast<float>(cell->amount + 2 * (ghi - g)));
  if (q < 0) q = 0;
  const int64_t taken = std::min<int64_t>(q, cell->amount);
  const int64_t rest = q - taken;
  cell->amount = static_cast<uint16_t>(cell->amount - taken);
  // With amount 100 and q 130, 30 is left over: alpha and metallic each lose up to 30 and the
  // surface value up to 60. Each loss is limited to what is there, so the unsigned fields cannot
  // wrap.
  if (cell->amount == 0) {
    const uint32_t alpha = cell->colour >> 24;
    cell->colour = paint::WithAlpha(cell->colour,
                                    alpha - static_cast<uint32_t>(std::min<int64_t>(rest, alpha)));
    const int64_t surface = cell->surface & kPaintSurfaceMask;
    cell->surface = static_cast<uint8_t>((cell->surface - std::min<int64_t>(surface, 2 * rest)) &
                                         kPaintSurfaceMask);
    cell->metallic = static_cast<uint8_t>(cell->metallic - std::min<int64_t>(rest, cell->metallic));
  }
  const int64_t added = (target * paint::Round(static_cast<float>(coverage) * s) + 127) >> 8;
  cell->amount = static_cast<uint16_t>(std::min<int64_t>(cell->amount + added, 65535));
  if (bigA > 10) cell->surface = static_cast<uint8_t>(cell->surface | kPaintCellWet);

  // A thin film takes colour according to the grain height. At bigA 32, b is 256 and a is
  // unchanged, so the join with thicker paint is smooth. At bigA 0, an a of 128 with gr 0.5 drops
  // to 32.
  if (bigA <= 32) {
    const float f = static_cast<float>(bigA) / 32.0f;
    const float b = static_cast<float>(256 - a) * f + static_cast<float>(a);
    const float gr = ghi == glo ? 1.0f - ppl * 0.5f
                                : static_cast<float>(g2 - glo) /
                                      static_cast<float>(std::max(std::max(ghi, g2) - glo, 1));
    a = paint::Round((gr * b * (1.0f - f) + b * f) * static_cast<float>(a)) >> 8;
  }
  if (a > 0)
    MixColourIntoPaintCell(cell,
                           paint::WithAlpha(held.colour, static_cast<uint32_t>(std::min(a, 255))),
                           held.surface & kPaintSurfaceMask, held.metallic);
}

gCStatus CPaintRoller::GetPropertyList(gCArray<CToolProperty*>* list) {
  const CToolProperty rows[] = {{kPropWeight, kPropertySlider},
                                {kPropThinning, kPropertySlider},
                                {kPropLoading, kPropertySlider},
                                {kPropAutoClean, kPropertyFlag},
                                {kPropSize, kPropertySize}};
  return AppendToolProperties(list, rows, static_cast<int32_t>(std::size(rows)));
}

// No head rebuild is needed here: SetUpHead's profile uses constants only, and ApplyModifiers
// recomputes the frequency from the size.
gCStatus CPaintRoller::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropThinning:
      thinning_ = value;
      break;
    case kPropLoading:
      loading_ = value;
      break;
    case kPropAutoClean:
      SetAutoClean(value != 0.0f ? 1u : 0u);
      break;
    case kPropSize:
      SetSize(value);
      break;
    default:
      break;
  }
  return kStatusOk;
}

float CPaintRoller::GetProperty(uint32_t id) {
  switch (id) {
    case kPropWeight:
      return GetWeight();
    case kPropThinning:
      return thinning_;
    case kPropLoading:
      return loading_;
    case kPropAutoClean:
      return autoClean_ != 0 ? 1.0f : 0.0f;
    case kPropSize:
      return size_;
    default:
      return 0.0f;
  }
}

gCStatus CPaintRoller::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteFloat(thinning_);
  if (status == kStatusOk) status = stream->WriteFloat(loading_);
  return status;
}

// The block must hold at least the first float, thinning. Both values are clamped to 0..1 before
// they are stored, and a failed read leaves its own field as it was.
gCStatus CPaintRoller::ReadOwnSettings(gCStream* stream, uint32_t length) {
  float value = 0.0f;
  gCStatus status = stream->ReadFloat(&value);
  if (status != kStatusOk) return status;
  thinning_ = ClampSetting(value, 0.0f, 1.0f);
  // A short block from an older writer keeps the loading; the next record's bytes are not it.
  if (length > 4) {
    status = stream->ReadFloat(&value);
    if (status != kStatusOk) return status;
    loading_ = ClampSetting(value, 0.0f, 1.0f);
  }
  return kStatusOk;
}
