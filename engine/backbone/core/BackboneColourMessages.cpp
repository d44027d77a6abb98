// The colour rows of the dispatcher: the colour state, the first and second colour and the
// metallic value.
#include <cmath>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/detail/MessageParam.h"

using namespace engine_msg;

namespace {

// A value that is no number passes every clamp and every rounding below: such a set is
// refused and the colour kept.
bool AllNumbers(const float* values, int32_t count) {
  // Stops at the first NaN. Infinities are let through, since only isnan is tested.
  for (int32_t i = 0; i < count; ++i)
    if (std::isnan(values[i])) return false;
  return true;
}

// Clamps to 0..1: 1.7 gives 1.0 and -0.2 gives 0.0. Both callers test for NaN before they get
// here.
float Unit(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

// The order of this array is the layout of a colour in the messages, and FloatsToColour reads by
// the same positions, so the two must change together. The buffer needs room for seven floats.
void ColourToFloats(const CColourValue& colour, float* out) {
  const float values[7] = {colour.red,       colour.green,      colour.blue, colour.hue,
                           colour.lightness, colour.saturation, colour.alpha};
  for (int32_t i = 0; i < 7; ++i) out[i] = values[i];
}

// All seven values are taken as given, so the RGB and HLS parts of the array have to agree with
// each other already.
CColourValue FloatsToColour(const float* in) {
  return {in[0], in[1], in[2], in[3], in[4], in[5], in[6]};
}

}  // namespace

// Sends the address of the live colour state, so a setter must store its new colour before it
// calls this. The result becomes the setter's answer.
int64_t CDWXBackbone::AnnounceColours(uint64_t a) {
  return ForwardToEngine(kColourAnnounce, a, reinterpret_cast<uint64_t>(&colours_));
}

CDWXBackbone::Row CDWXBackbone::ColourMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  const bool set = flag != 0;
  // Tested ahead of the id range below. Reads and sets are both passed on, and a NaN is dropped
  // without an error, where the colour rows answer kStatusBadParameter.
  if (id == kMetallic) {
    if (b == 0) return Row::NotHandled();
    float* value = Param<float>(b);
    if (!set)
      *value = colours_.metallic;
    else if (!std::isnan(*value))
      colours_.metallic = Unit(*value);
    return Row::PassOn();
  }
  if (id < kColourState || id > kSecondPacked) return Row::NotHandled();
  if (b == 0) return Row::NotHandled();
  // Relies on the order of the ids: those from kSecondColour up to kSecondPacked belong to the
  // second colour, the ones below to the first.
  const bool second = id >= kSecondColour;
  CColourValue& colour = second ? colours_.second : colours_.first;
  switch (id) {
    case kColourState: {
      // Fifteen floats: the first colour, the second colour and the metallic value.
      float* values = Param<float>(b);
      if (!set) {
        ColourToFloats(colours_.first, values);
        ColourToFloats(colours_.second, values + 7);
        values[14] = colours_.metallic;
        return Row::Answer(0);
      }
      // All fifteen are tested before one is stored, so a refused set leaves both colours and the
      // metallic value as they were.
      if (!AllNumbers(values, 15)) return Row::Answer(kStatusBadParameter);
      const float metallicBefore = colours_.metallic;
      colours_.first = FloatsToColour(values);
      colours_.second = FloatsToColour(values + 7);
      colours_.metallic = values[14];
      const int64_t announced = AnnounceColours(a);
      // The interface hears of the metallic value separately, and only when this set changed it.
      if (colours_.metallic != metallicBefore)
        (void)ForwardToUI(kMetallic, Self(), reinterpret_cast<uint64_t>(&colours_.metallic));
      return Row::Answer(announced);
    }
    case kFirstColour:
    case kSecondColour: {
      float* values = Param<float>(b);
      if (!set) {
        ColourToFloats(colour, values);
        return Row::Answer(0);
      }
      if (!AllNumbers(values, 7)) return Row::Answer(kStatusBadParameter);
      colour = FloatsToColour(values);
      return Row::Answer(AnnounceColours(a));
    }
    case kFirstRgb:
    case kSecondRgb:
    case kFirstHls:
    case kSecondHls: {
      float* values = Param<float>(b);
      const bool hls = id == kFirstHls || id == kSecondHls;
      if (!set) {
        values[0] = hls ? colour.hue : colour.red;
        values[1] = hls ? colour.lightness : colour.green;
        values[2] = hls ? colour.saturation : colour.blue;
        return Row::Answer(0);
      }
      if (!AllNumbers(values, 3)) return Row::Answer(kStatusBadParameter);
      if (hls)
        colour.SetHLS(values[0], values[1], values[2]);
      else
        colour.SetRGB(values[0], values[1], values[2]);
      return Row::Answer(AnnounceColours(a));
    }
    case kFirstAlpha:
    case kSecondAlpha: {
      float* value = Param<float>(b);
      if (!set) {
        *value = colour.alpha;
        return Row::Answer(0);
      }
      if (std::isnan(*value)) return Row::Answer(kStatusBadParameter);
      colour.alpha = Unit(*value);
      return Row::Answer(AnnounceColours(a));
    }
    case kFirstPacked:
    case kSecondPacked:
      // The packed form can only be read. The OR forces the top byte to 0xFF whatever PackColour
      // put there: 0x40112233 goes out as 0xFF112233.
      if (set) return Row::NotHandled();
      *Param<uint32_t>(b) = PackColour(colour) | 0xFF000000u;
      return Row::Answer(0);
    default:
      return Row::NotHandled();
  }
}
