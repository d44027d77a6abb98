/*
 * Draws felt pen strokes, in translucent ink that darkens what it covers or in opaque ink.
 * ResetPaintLoad fixes the ink colour and fills the load with it; ApplyModifiers copies the
 * settings into their per-step values and has SetUpHead rebuild the two-column head profile when
 * needed. ExchangePaint uses the second column to decide how fast picked-up colour gives way to
 * clean ink, and Dab lays the load's colour into a cell. GetSizeForSample leaves the true size in
 * lastSize_, from which Dab fades thin lines.
 */
#include "engine/tools/brushes/FeltPen.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/cells/PaintMixing.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/detail/BrushShared.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/CColourValue.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/gCStream.h"

namespace {

constexpr ToolModifier kPenPressure[] = {{CPenNew::kPropInkFlow, 0.0f}};
constexpr ToolModifier kPenWheel[] = {
    {kPropSize, 1.0f}, {CPenNew::kPropPressureWidth, 0.0f}, {CPenNew::kPropInkFlow, 0.0f}};

uint32_t Channel(uint32_t colour, int32_t shift) { return (colour >> shift) & 255u; }

uint32_t ToByte(float unit) {
  const int32_t v = paint::Round(unit * 255.0f);
  return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

CPenNew::CPenNew() { toolId_ = kToolPen; }

CToolBase* CPenNew::Make() { return new CPenNew(); }

gCStatus CPenNew::ResetToDefaults() {
  inkFlow_ = 0.5f;
  pressureWidth_ = 0.5f;
  opaqueInk_ = 0;
  return CToolBase::ResetToDefaults();
}

gCStatus CPenNew::InstallModifiers() {
  gCStatus status = SetModifierList(kModifiersPressure, kPenPressure, 1);
  if (status == kStatusOk) status = SetModifierList(kModifiersWheel, kPenWheel, 3);
  return status;
}

void CPenNew::ApplyModifiers() {
  const float pm = ClampSetting(
      (currentState_.head.pen.pressure + previousState_.head.pen.pressure) * 0.5f, 0.0f, 1.0f);
  const float width = pressureWidth_;
  const float flow = inkFlow_ * paint::Factor(*this, kModifiersPressure, kPropInkFlow, pm);
  // Size feeds the opaque head's profile, so with a wheel modifier on size a moved wheel forces a
  // rebuild even when width and flow are unchanged.
  const bool wheelSize =
      GetModifierAmount(kModifiersWheel, kPropSize) != kNoModifier &&
      currentState_.head.pen.tangentPressure != previousState_.head.pen.tangentPressure;
  const bool changed = width != samplePressureWidth_ || flow != sampleInkFlow_;
  // Stored before SetUpHead runs, as it reads sampleInkFlow_.
  samplePressureWidth_ = width;
  sampleInkFlow_ = flow;
  if (changed || wheelSize) SetUpHead();
}

float CPenNew::GetSizeForSample(const StrokeSample& sample) {
  const float p = sample.pen.pressure;
  const float s = size_ * paint::Factor(*this, kModifiersPressure, kPropSize, p);
  // Follows a quarter circle, so width grows fastest near full pressure. At p = 0.6, r is 0.8, and
  // a pressure width of 0.5 leaves 60% of the size; at p = 1 all of it is left. The fmax keeps the
  // root real for a pressure above 1.
  const float r = std::sqrt(std::fmax(1.0f - p * p, 0.0f));
  const float low = GetMinSize(), high = GetMaxSize();
  const float size = low + (high - low) * (s + 0.01f) * (1.0f - r * samplePressureWidth_);
  // The size is kept before the floor of 2.5, so that Dab can tell how much thinner the line
  // should have been.
  lastSize_ = size;
  return std::fmax(size, 2.5f);
}

void CPenNew::ResetPaintLoad() {
  CColourValue value;
  inkColour_ = PackColour(*GetPaintColour(&value));
  inkMetallic_ = static_cast<uint32_t>(
      ClampSetting(static_cast<float>(paint::Round(GetColourValue() * 255.0f)), 0.0f, 255.0f));
  if (opaqueInk_ == 0) {
    float h = 0.0f, l = 0.0f, s = 0.0f;
    RgbToHsl(static_cast<float>(Channel(inkColour_, 16)) / 255.0f,
             static_cast<float>(Channel(inkColour_, 8)) / 255.0f,
             static_cast<float>(Channel(inkColour_, 0)) / 255.0f, h, l, s);
    if (l > 0.5f) {
      // Light colours become a half-lightness ink that is thinner the lighter they were.
      const float f = 1.0f - (l - 0.5f) * 2.0f;
      // A lightness of 0.75 gives f = 0.5, and an alpha of 255 becomes 127.5 / 1.667, about 76.
      // White gives f = 0 and so an alpha of 0.
      const uint32_t alpha = static_cast<uint32_t>(paint::Round(
          static_cast<float>(inkColour_ >> 24) * f / ((1.0f - f) * 1.3333333f + 1.0f)));
      // Without saturation the hue means nothing, so greys take mid grey directly.
      uint32_t rgb = 0x808080u;
      if (s != 0.0f) {
        float r = 0.0f, g = 0.0f, b = 0.0f;
        HslToRgb(h, 0.5f, s, r, g, b);
        rgb = ToByte(r) << 16 | ToByte(g) << 8 | ToByte(b);
      }
      inkColour_ = alpha << 24 | rgb;
    }
  }
  for (PaintLoadEntry& e : currentState_.load) e = {inkColour_, 0, 0, 0, 0};
}

void CPenNew::SetUpHead() {
  // More flow makes k1 more negative and the head fuller: where w is 0.5, a flow of 0 gives 0.6
  // and a flow of 1 gives 0.8.
  const float k1 = 1.0f / (sampleInkFlow_ * 0.2f + 0.6f) - 2.0f;
  // The opaque head's release row takes the size only up to 1: beyond 1.33 the divisor below
  // would cross 0 and the row blow up.
  const float k2 = 1.0f / (std::fmin(size_, 1.0f) * 0.12f + 0.84f) - 2.0f;
  for (int32_t i = 0; i < kPaintLoadEntries; ++i) {
    float x = (static_cast<float>(i) - 59.5f) / 59.5f, w = 0.0f;
    if (opaqueInk_ == 0) {
      w = 1.0f - x * x;
      // Runs from 0.05 at the centre to 1 at the edges. ExchangePaint reads it as the share of
      // clean ink, so the edges clear picked-up colour soonest.
      headProfile_[i][1] = 1.0f - 0.95f * w / (1.0f - (1.0f - w) * 0.75f);
    } else {
      x *= 0.97f;
      // 0.9409 is 0.97 squared, so w still reaches 0 at both ends after x is scaled.
      w = 0.9409f - x * x;
      headProfile_[i][1] = 1.0f - 0.95f * w / (k2 * (1.0f - w) + 1.0f);
    }
    headProfile_[i][0] = w / (k1 * (1.0f - w) + 1.0f);
  }
}

// Updates one load entry from the cell under it: first some of the cell's colour goes in, then
// clean ink over that. The cell itself is not changed.
void CPenNew::ExchangePaint(PaintCell* cell, PaintLoadEntry* entry, int32_t index) {
  if (!cell || !entry || index < 0 || index >= kPaintLoadEntries) return;
  // Wet paint is picked up more strongly than dry. At a flow of 0.5 the squared flow is 0.25, so f
  // is 30 on a wet cell, and 10 for opaque or 5 for translucent ink on a dry one.
  const float n = cell->amount != 0 ? 120.0f : (opaqueInk_ != 0 ? 40.0f : 20.0f);
  const uint32_t f =
      static_cast<uint32_t>(std::max(paint::Round(n * sampleInkFlow_ * sampleInkFlow_), 0));
  const uint32_t m1 = MixPaintColours(entry->colour, paint::ScaleAlpha(cell->colour, f));
  const uint32_t j =
      static_cast<uint32_t>(std::max(paint::Round(headProfile_[index][1] * 100.0f), 5));
  uint32_t m2 = MixPaintColours(m1, paint::ScaleAlpha(inkColour_, j));
  if (opaqueInk_ == 0) {
    // Pulls the alpha an eleventh of the way back to the ink's, so pickup cannot keep building up
    // translucent ink. An ink alpha of 76 and a mixed one of 120 give 1276 / 11 = 116.
    const uint32_t alpha = ((inkColour_ >> 24) + 10u * (m2 >> 24)) / 11u;
    m2 = (m2 & 0xFFFFFFu) | alpha << 24;
  }
  entry->colour = m2;
}

void CPenNew::Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
                  int32_t coverage) {
  const float u = alongAcross[0], v = alongAcross[1];
  PaintCell held{};
  float s = 0.0f;
  SamplePaintLoad(&held, &s, u, alternate_ != 0 ? 1.0f - v : v, width);

  s = brush::ShapeDryStrength(segmentPhase_, u, v, s);

  const float inkAlpha = static_cast<float>(held.colour >> 24);
  float base = inkAlpha * static_cast<float>(coverage) * s / 256.0f;
  // The head is never narrower than 2.5, so a true size of 1 is shown by 40% of the ink instead.
  if (lastSize_ < 2.5f) base = base * lastSize_ / 2.5f;
  const int32_t su = paint::Round(u * 256.0f);
  const brush::GrainWindow window = brush::GrainAt(*this, su, grain);
  const int32_t glo = window.lo, ghi = window.hi, g = window.g;
  const float gr = static_cast<float>(g - glo) / static_cast<float>(std::max(ghi - glo, 1));
  const float pPrev = previousState_.head.pen.pressure;
  const float pl = std::fmax(pPrev + (currentState_.head.pen.pressure - pPrev) * u, 0.0f);
  // Light pressure counts for more than its share: pp is 0.6 at a pressure of 0.25 and reaches 1
  // near 0.69.
  const float pp = std::fmin(1.2f * std::sqrt(pl), 1.0f);
  float t = opaqueInk_ != 0 ? static_cast<float>(coverage) * s
                            : inkAlpha * static_cast<float>(coverage) * s / 255.0f;
  t = std::fmin(t, 210.0f);
  const float d = pp * 0.3f + 0.7f;
  // Grain, pressure and head strength together decide how much ink catches. With pp = 1, s = 0.2
  // and gr = 0.1, q is 0.6 and its square keeps 36% of the base; with pp = 0 and gr = 0 nothing
  // catches.
  const float q = std::fmax(d - (0.7f - gr - pp * s), 0.0f) / d;
  float a = std::fmin(q * q * base * std::fmax(pp, 0.2f), 210.0f);
  // Flow blends from the grainy amount to the even one: at a flow of 1, grain and pressure no
  // longer affect a.
  a = a + (t - a) * sampleInkFlow_;
  const float sum = static_cast<float>(Channel(held.colour, 16) + Channel(held.colour, 8) +
                                       Channel(held.colour, 0));
  if (opaqueInk_ != 0)
    a *= 1.2142857f;
  else if (sum > 384.0f)
    a *= 1.0f - (sum - 384.0f) / 384.0f;

  const int32_t scrape = paint::Round(
      std::fmax((pp - 0.5f) * static_cast<float>(cell->amount) * 0.8f * s + 0.5f, 0.0f));
  // The scrape is limited to the amount present, as the unsigned subtraction would wrap otherwise.
  cell->amount = static_cast<uint16_t>(cell->amount - std::min<int32_t>(scrape, cell->amount));
  int32_t alpha = paint::Round(a);
  alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
  // The cell's colour as it looks on white, taken before the fade below so that the darkening
  // compares against the paint as it stood.
  const uint32_t seen = MixPaintColours(0xFFFFFFFFu, cell->colour);
  if (cell->amount == 0) {
    if (alpha > 0) cell->surface = static_cast<uint8_t>(cell->surface & kPaintSurfaceMask);
    if (opaqueInk_ == 0) {
      // Strong ink on dry paint lightens it first: with s = 1 and a flow of 0.5, fade is 35 and
      // the alpha is scaled by 220.
      const int32_t fade = paint::Round(s / ((1.0f - s) * 2.0f + 1.0f) * sampleInkFlow_ * 70.0f);
      cell->colour =
          paint::ScaleAlpha(cell->colour, static_cast<uint32_t>(std::clamp(255 - fade, 0, 255)));
    }
  }
  if (alpha > 0) {
    const int32_t toward = 256 - paint::Round(sampleInkFlow_ * 128.0f);
    uint32_t rgb = 0;
    for (const int32_t shift : {16, 8, 0}) {
      // The darker value wins in each channel: paint at 200 under ink at 120 gives 120, while
      // paint at 100 stays 100. Opaque ink then moves from there towards its own colour, by a
      // weight of 256 at no flow and 128 at full flow.
      uint32_t c = std::min(Channel(seen, shift), Channel(held.colour, shift));
      if (opaqueInk_ != 0)
        c = static_cast<uint32_t>(paint::Lerp8(
            static_cast<int32_t>(c), static_cast<int32_t>(Channel(held.colour, shift)), toward));
      rgb |= c << shift;
    }
    MixColourIntoPaintCell(cell, rgb | static_cast<uint32_t>(alpha) << 24, 128u, inkMetallic_);
  }
}

gCStatus CPenNew::GetPropertyList(gCArray<CToolProperty*>* list) {
  const CToolProperty rows[] = {{kPropWeight, kPropertySlider},
                                {kPropPressureWidth, kPropertySlider},
                                {kPropInkFlow, kPropertySlider},
                                {kPropOpaqueInk, kPropertyFlag},
                                {kPropSize, kPropertySize}};
  return AppendToolProperties(list, rows, static_cast<int32_t>(std::size(rows)));
}

gCStatus CPenNew::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropSize:
      SetSize(value);
      return kStatusOk;
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropPressureWidth:
      pressureWidth_ = value;
      break;
    case kPropInkFlow:
      // SetUpHead reads sampleInkFlow_, so a new flow reaches the profile once ApplyModifiers has
      // copied it.
      inkFlow_ = value;
      break;
    case kPropOpaqueInk:
      opaqueInk_ = value != 0.0f ? 1u : 0u;
      break;
    default:
      break;
  }
  SetUpHead();
  return kStatusOk;
}

float CPenNew::GetProperty(uint32_t id) {
  switch (id) {
    case kPropWeight:
      return GetWeight();
    case kPropPressureWidth:
      return pressureWidth_;
    case kPropInkFlow:
      return inkFlow_;
    case kPropOpaqueInk:
      return opaqueInk_ != 0 ? 1.0f : 0.0f;
    case kPropSize:
      return size_;
    default:
      return 0.0f;
  }
}

// ReadOwnSettings relies on this order and on four bytes for each value.
gCStatus CPenNew::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteFloat(pressureWidth_);
  if (status == kStatusOk) status = stream->WriteFloat(inkFlow_);
  if (status == kStatusOk) status = stream->WriteUInt32(opaqueInk_);
  return status;
}

gCStatus CPenNew::ReadOwnSettings(gCStream* stream, uint32_t length) {
  float width = 0.0f, flow = 0.0f;
  gCStatus status = stream->ReadFloat(&width);
  if (status != kStatusOk) return status;
  pressureWidth_ = ClampSetting(width, 0.0f, 1.0f);
  // A record may end after any value, and settings it lacks keep their present values: a length of
  // 4 brings the width alone, 8 the width and flow.
  if (length > 4) {
    status = stream->ReadFloat(&flow);
    if (status != kStatusOk) return status;
    inkFlow_ = ClampSetting(flow, 0.0f, 1.0f);
  }
  if (length > 8) {
    uint32_t opaque = 0;
    status = stream->ReadUInt32(&opaque);
    if (status != kStatusOk) return status;
    opaqueInk_ = opaque != 0 ? 1u : 0u;
  }
  SetUpHead();
  return kStatusOk;
}
