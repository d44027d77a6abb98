/*
 * Converts between the numbers a view holds, the text a user types and the whole values shown, and
 * derives the dial's colours. The functions keep no shared state, and the conversions clamp or
 * wrap their results into range. Rounding to whole numbers goes through one helper, so percent,
 * degrees and snapping treat halves alike. The colour functions work in integers on packed
 * channels with alpha in the top byte.
 */
#include "ui/floating/mover/MoverValues.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "framework/core/ColourSpace.h"

namespace {

// Plain comparisons depend on no locale and accept negative char values, which isdigit does not.
bool MoverIsDigit(char c) { return c >= '0' && c <= '9'; }

uint32_t MoverChannel(uint32_t colour, int shift) { return colour >> shift & 0xFFu; }

}  // namespace

double ReadDecimalNumber(const gCString& text) {
  const gCByteString ansi = text.ToAnsi();
  const char* s = ansi.CStr();
  if (s == nullptr) return 0.0;
  size_t i = 0;
  while (s[i] == ' ' || s[i] == '\t') ++i;
  std::string number;
  if (s[i] == '+' || s[i] == '-') number += s[i++];
  // Counts digits on both sides of the point, so "5." and ".5" are numbers while "-" or "." alone
  // gives 0.
  size_t digits = 0;
  while (MoverIsDigit(s[i])) {
    number += s[i++];
    ++digits;
  }
  if (s[i] == '.') {
    number += s[i++];
    while (MoverIsDigit(s[i])) {
      number += s[i++];
      ++digits;
    }
  }
  if (digits == 0) return 0.0;
  if (s[i] == 'e' || s[i] == 'E') {
    // Looks ahead before taking the exponent: without a digit after it the "e" is left out, so
    // "3em" reads as 3.
    size_t j = i + 1;
    if (s[j] == '+' || s[j] == '-') ++j;
    if (MoverIsDigit(s[j])) {
      number.append(s + i, j - i);
      while (MoverIsDigit(s[j])) number += s[j++];
    }
  }
  // Only the characters above reach strtod, and LC_NUMERIC stays "C": no locale's point,
  // hexadecimal form or word can be read.
  return std::strtod(number.c_str(), nullptr);
}

int32_t RoundAway(double value) {
  const double r = value >= 0.0 ? std::floor(value + 0.5) : -std::floor(-value + 0.5);
  // Clamped while still a double, because converting an out-of-range value to int32_t is
  // undefined.
  return static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

int32_t ZoomPercent(float zoom) {
  const float held = std::clamp(zoom, 0.05f, 8.0f);
  return RoundAway(static_cast<double>(held * 100.0f));
}

float ReduceTurns(float turns) {
  // fmod keeps the sign of its input, so -0.25 stays negative here and the next line makes it
  // 0.75.
  float r = std::fmod(turns, 1.0f);
  if (r < 0.0f) r += 1.0f;
  return r;
}

int32_t RotationDegrees(float turns) {
  const int32_t degrees = RoundAway(static_cast<double>(ReduceTurns(turns) * 360.0f));
  // 359.5 degrees and above round up to 360, which is shown as 0.
  return degrees >= 360 ? 0 : degrees;
}

float TypedZoom(double percent) {
  // The clamp also holds an infinity, which a huge typed exponent can produce.
  return static_cast<float>(std::clamp(percent / 100.0, 0.05, 8.0));
}

float TypedTurns(double degrees) {
  // Typed degrees are held, not wrapped: 450 gives a full turn and -90 gives 0.
  return static_cast<float>(std::clamp(degrees / 360.0, 0.0, 1.0));
}

float SnapTurns(float turns) {
  // Steps of 15 degrees: 0.05 turns is 1.2 steps, which snaps to 1/24.
  return static_cast<float>(RoundAway(static_cast<double>(turns) * 24.0)) / 24.0f;
}

uint32_t DialTint(uint32_t colour) {
  const uint32_t alpha = MoverChannel(colour, 24);
  uint32_t out = 0xFF000000u;
  for (int shift = 16; shift >= 0; shift -= 8) {
    // A channel of 0 at alpha 128 gives 235 + floor(-117.5) = 117.
    auto c = static_cast<int32_t>(MoverChannel(colour, shift) * 235u / 256u);
    if (alpha < 255u)
      c = 235 + static_cast<int32_t>(std::floor(
                    static_cast<double>((c - 235) * static_cast<int32_t>(alpha)) / 256.0));
    out |= static_cast<uint32_t>(std::clamp(c, 0, 255)) << shift;
  }
  return out;
}

uint32_t BlendDialColour(uint32_t tint, uint32_t amount) {
  if ((tint & 0xFFFFFFu) == 0xEBEBEBu) return 0xFFEBEBEBu;
  const uint32_t u = std::min(amount, 255u);
  // Stretches 0..255 to 0..256 without a division, so that amount 255 gives k = 256 and returns
  // the tint's channels exactly. The product still fits in 32 unsigned bits at 255.
  const auto k = static_cast<int32_t>(u * 0x810101u >> 23);
  uint32_t out = 0xFF000000u;
  for (int shift = 16; shift >= 0; shift -= 8) {
    // Division truncates towards zero: the step rounds towards 235.
    const int32_t c = 235 + (static_cast<int32_t>(MoverChannel(tint, shift)) - 235) * k / 256;
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}

uint32_t TickColour(uint32_t dial) {
  const uint32_t a = MoverChannel(dial, 24);
  const bool black = (dial & 0xFFFFFFu) == 0;
  // Moves alpha 70/256 of the way to 255, with rounding for black only: from alpha 0, black
  // reaches 70 and other colours 69.
  const uint32_t alpha = black ? a + ((255u - a) * 70u + 127u) / 256u : a + (255u - a) * 70u / 256u;
  uint32_t out = alpha << 24;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const uint32_t c = MoverChannel(dial, shift);
    out |= (c - c * 70u / 256u) << shift;
  }
  return out;
}

bool IsPlainColour(uint32_t colour) {
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(static_cast<float>(MoverChannel(colour, 16)) / 255.0f,
           static_cast<float>(MoverChannel(colour, 8)) / 255.0f,
           static_cast<float>(MoverChannel(colour, 0)) / 255.0f, h, l, s);
  return l <= 0.2f || s <= 0.2f;
}
