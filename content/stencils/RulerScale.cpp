/*
 * Works out a ruler's graduation for the current zoom: a round tick unit, the tick count and step,
 * and the numbers with their tick indices. Lengths go from screen pixels into the chosen unit to
 * pick the tick, then back into screen pixels for the step. Numbers are thinned out where ticks
 * are close or texts long.
 */
#include "content/stencils/RulerScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/image/RealToInt.h"

namespace {

// Must stay ascending, as the first entry large enough is taken.
constexpr double kTickUnits[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.25, 0.5, 1,  2,
                                 4,     5,     10,    20,   25,   40,   50,  100, 200,  250, 500};

// "%g" without the locale: LC_NUMERIC stays "C".
std::string Format(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

bool IsLong(const std::string& text) {
  return text.size() >= 5 || (text.size() == 4 && text.find('.') == std::string::npos);
}

}  // namespace

RulerScale ComputeRulerScale(uint32_t units, float zoom, float scale, float rulerLength,
                             double resolution, bool withNumbers) {
  RulerScale out;
  if (!(zoom > 0) || !(scale > 0) || !std::isfinite(rulerLength)) return out;
  if (!(resolution > 0)) resolution = 75;
  const double z = zoom;
  const double graduated = std::max(10.0, (static_cast<double>(rulerLength) - 40) * scale * z);
  // Twenty screen pixels in document units: in inches at zoom 2 and resolution 300 that is 10 /
  // 300 = 0.033, so the tick unit becomes 0.05.
  double d = 20 / z;
  double t = graduated / z;
  if (units >= 1 && units <= 3) {
    const double factor = units == 1 ? 1.0 : units == 2 ? 25.4 : 2.54;
    d = d / resolution * factor;
    t = t / resolution * factor;
  }
  out.perTwenty = d;
  out.length = t;
  out.tickUnit = 1000;
  for (double u : kTickUnits) {
    if (u >= d) {
      out.tickUnit = u;
      break;
    }
  }
  const double perUnit = graduated / (t / out.tickUnit);  // screen pixels per tick unit
  out.ticks = std::clamp(TruncToInt32(t / out.tickUnit), 0, 100000);
  out.halfStep = perUnit / 2;
  if (!withNumbers) return out;
  const bool sparse = perUnit < 30;
  bool lastDrawnLong = false;
  for (int32_t i = 0; i <= 2 * out.ticks; i += 2) {
    // Indices count half ticks, so a step of 4 numbers every second major tick.
    if (sparse && i % 4 != 0) {
      lastDrawnLong = false;  // a tick passed over ends a run of long numbers
      continue;
    }
    std::string text = Format(i / 2 * out.tickUnit);
    const bool isLong = IsLong(text);
    if (isLong && lastDrawnLong) {
      lastDrawnLong = false;
      continue;
    }
    lastDrawnLong = isLong;
    out.numbers.push_back({i, std::move(text)});
  }
  return out;
}
