/*
 * Recolours paint, one colour value at a time or over a rectangle of cells. AdjustColour splits a
 * colour into bytes and runs brightness, then hue and saturation through HSL, then contrast, each
 * stage reading the bytes the one before it rounded. ApplyColourAdjustToCells walks the source's
 * own cells or, when flattening, reads rendered pixels tile by tile and replaces the destination
 * cells, which stay held resident from the first tile request to the last.
 */
#include "ui/panes/AdjustColour.h"

#include <algorithm>
#include <cmath>

#include "engine/cells/PaintCellMap.h"
#include "framework/core/ColourSpace.h"
#include "ui/panes/detail/AdjustmentCellWalk.h"

namespace {

int32_t RoundHalfAway(float v) { return static_cast<int32_t>(v >= 0.0f ? v + 0.5f : v - 0.5f); }

// The low byte, as the stored channel keeps it; the settings are held so it stays in range.
int32_t ChannelByte(float c) { return RoundHalfAway(c * 255.0f) & 0xFF; }

// Bias curve on 0..1 with the bias `a`.
float Bias(float c, float a) {
  // An input of 0.5 comes out as `a`, while 0 and 1 stay put. With a = 0.8, k is -0.75 and 0.5 /
  // (0.5 * -0.75 + 1) is 0.8; with a = 0.5 the curve is the identity.
  const float k = 1.0f / a - 2.0f;
  return c / ((1.0f - c) * k + 1.0f);
}

float Brighten(float c, float b) {
  float out;
  if (b > 0.0f) {
    out = Bias(c, std::min(0.6f * b + 0.5f, 0.8f));
    // The bias reaches its 0.8 cap at b = 0.5; beyond that the result blends towards 1, so b = 1
    // gives white. The negative branch mirrors this down to black at -1.
    if (b > 0.5f) out = out + (1.0f - out) * (b - 0.5f) * 2.0f;
  } else {
    out = Bias(c, std::max(0.6f * b + 0.5f, 0.19999999f));
    if (b < -0.5f) out = out * ((b + 0.5f) * 2.0f + 1.0f);
  }
  return out;
}

void HueAndSaturation(int32_t rgb[3], const ColourAdjustSettings& s) {
  float h = 0.0f, l = 0.0f, sat = 0.0f;
  RgbToHsl(static_cast<float>(rgb[0]) / 255.0f, static_cast<float>(rgb[1]) / 255.0f,
           static_cast<float>(rgb[2]) / 255.0f, h, l, sat);
  const bool chromatic = l > 0.0f && l < 1.0f && sat > 0.0f;
  float hue = h;
  bool applies = chromatic;
  // Greys have no hue of their own, so colourize lends them one, but only when saturation is being
  // raised. Black and white stay out either way.
  if (!chromatic && s.colourize != 0 && s.saturation > 0.0f) {
    hue = s.colourizeHue;
    applies = l > 0.0f && l < 1.0f;
  }
  if (!applies || (s.saturation == 0.0f && s.hueShift == 0.0f)) return;
  // fmod keeps the sign of its first argument: a sum of -0.2 stays -0.2 and needs the added turn
  // to become 0.8.
  float newHue = std::fmod(s.hueShift + hue, 1.0f);
  if (newHue < 0.0f) newHue += 1.0f;
  if (s.saturation > 0.0f) {
    // A raise closes part of the gap to full saturation, by the square of the setting: 0.5 takes
    // 0.4 to 0.4 + 0.25 * 0.6 = 0.55. A cut scales instead, and -1 gives 0.
    sat = sat + s.saturation * s.saturation * (1.0f - sat);
  } else if (s.saturation < 0.0f) {
    sat = sat + sat * s.saturation;
  }
  if (sat == 0.0f) {
    rgb[0] = rgb[1] = rgb[2] = ChannelByte(l);
    return;
  }
  float r = 0.0f, g = 0.0f, b = 0.0f;
  HslToRgb(newHue, l, sat, r, g, b);
  rgb[0] = ChannelByte(r);
  rgb[1] = ChannelByte(g);
  rgb[2] = ChannelByte(b);
}

void Contrast(int32_t rgb[3], const ColourAdjustSettings& s) {
  const float c = s.contrast;
  if (c <= 0.0f) {
    // Lowered contrast pulls towards a grey that follows brightness: 0 at -1, 128 at 0, 255 at 1.
    const int32_t grey = RoundHalfAway((s.brightness + 1.0f) * 127.5f);
    const int32_t n = RoundHalfAway(-c * 255.0f);
    // Widens 0..255 to 0..256, so full strength lands exactly on the grey after the shift by 8. At
    // contrast -0.5, n is 128 and w is 129; around grey 128, 200 becomes 200 - ((72 * 129) >> 8) =
    // 164.
    const int32_t w = n + ((n * 65793) >> 23);
    if (rgb[0] == grey && rgb[1] == grey && rgb[2] == grey) return;
    for (int i = 0; i < 3; ++i) {
      const int32_t v = rgb[i];
      rgb[i] = v <= grey ? v + (((grey - v) * w) >> 8) : v - (((v - grey) * w) >> 8);
    }
    return;
  }
  // At exactly 1 the divisor 1 - a below would be 0.
  const float k = std::min(c, 0.9999f);
  const float a = k * 0.5f + 0.5f;
  const float g = 1.0f / (1.0f - a) - 2.0f;
  for (int i = 0; i < 3; ++i) {
    const float x = static_cast<float>(rgb[i]) / 255.0f;
    // Raised contrast pivots on 0.5 whatever the brightness. At contrast 0.5, g is 2: 0.25 goes to
    // 0.25 / 2 = 0.125, and 0.75 to -1.75 / -2 = 0.875.
    const float t = (1.0f - 2.0f * x) * g;
    rgb[i] = ChannelByte(x < 0.5f ? x / (t + 1.0f) : (t - x) / (t - 1.0f));
  }
}

}  // namespace

uint32_t AdjustColour(uint32_t colour, const ColourAdjustSettings& settings) {
  const uint32_t alpha = colour & 0xFF000000u;
  if (alpha == 0) return 0;
  int32_t rgb[3] = {static_cast<int32_t>((colour >> 16) & 0xFF),
                    static_cast<int32_t>((colour >> 8) & 0xFF),
                    static_cast<int32_t>(colour & 0xFF)};
  if (settings.brightness != 0.0f || settings.saturation != 0.0f || settings.hueShift != 0.0f) {
    if (settings.brightness != 0.0f) {
      for (int32_t& v : rgb) {
        v = ChannelByte(Brighten(static_cast<float>(v) / 255.0f, settings.brightness));
      }
    }
    HueAndSaturation(rgb, settings);
  }
  Contrast(rgb, settings);
  return alpha | (static_cast<uint32_t>(rgb[0] & 0xFF) << 16) |
         (static_cast<uint32_t>(rgb[1] & 0xFF) << 8) | static_cast<uint32_t>(rgb[2] & 0xFF);
}

gCStatus ApplyColourAdjustToCells(CPaintCellMap* destination, CPaintCellMap* source,
                                  const IRect& rect, const ColourAdjustSettings& settings,
                                  const uint32_t* render, int32_t stride) {
  if (settings.flatten == 0) {
    return WalkAdjustedCells(destination, source, rect,
                             [&](int32_t, int32_t, const PaintCell& in, PaintCell* out) {
                               if (IsEmptyPaintCell(in)) return false;
                               *out = in;
                               out->colour = AdjustColour(in.colour, settings);
                               return true;
                             });
  }
  if (render == nullptr || destination == nullptr || source == nullptr) return kStatusBadParameter;
  const IRect bounds = source->GetBounds();
  if (stride < bounds.right) return kStatusBadParameter;
  // Flattened paint comes from the layer's look, also where it has no cells yet: walk a full
  // source of the same map so every pixel of the render is offered.
  const IRect area{std::max(rect.left, 0), std::max(rect.top, 0),
                   std::min(rect.right, bounds.right), std::min(rect.bottom, bounds.bottom)};
  if (area.left >= area.right || area.top >= area.bottom) return kStatusOk;
  // A paged map makes no tiles: held in for the walk.
  gCStatus status = destination->HoldResident();
  // The last tile comes from bottom - 1, since bottom is exclusive. A failed hold skips the loops
  // but still reaches the release.
  for (int32_t ty = area.top >> kPaintTileShift;
       ty <= (area.bottom - 1) >> kPaintTileShift && status == kStatusOk; ++ty) {
    for (int32_t tx = area.left >> kPaintTileShift;
         tx <= (area.right - 1) >> kPaintTileShift && status == kStatusOk; ++tx) {
      const int32_t index = destination->TileIndexOf(tx << kPaintTileShift, ty << kPaintTileShift);
      // Only looks the tile up; a missing one is made below at the first visible pixel, so wholly
      // transparent areas add no tiles.
      CPaintCellMap::CPaintCellTile* out = destination->GetTile(index, 1);
      const int32_t x0 = std::max(area.left, tx << kPaintTileShift);
      const int32_t x1 = std::min(area.right, (tx + 1) << kPaintTileShift);
      const int32_t y0 = std::max(area.top, ty << kPaintTileShift);
      const int32_t y1 = std::min(area.bottom, (ty + 1) << kPaintTileShift);
      for (int32_t y = y0; y < y1 && status == kStatusOk; ++y) {
        const uint32_t* row = render + static_cast<int64_t>(y) * stride;
        for (int32_t x = x0; x < x1; ++x) {
          if ((row[x] >> 24) == 0) continue;
          if (out == nullptr && (out = destination->GetTile(index, 0)) == nullptr) {
            status = kStatusNoMemory;
            break;
          }
          PaintCell& cell =
              out->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)];
          cell = PaintCell{};
          cell.colour = AdjustColour(row[x], settings);
        }
      }
    }
  }
  destination->ReleaseResident();
  return status;
}
