#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CPaintCellMap;

// Settings of the colour adjustment, each held in -1..1 by the record readers.
struct ColourAdjustSettings {
  float contrast = 0.0f;
  float brightness = 0.0f;
  float saturation = 0.0f;
  float hueShift = 0.0f;
  uint32_t flatten = 0;
  uint32_t colourize = 0;
  float colourizeHue = 0.0f;  // 0..1, the current colour's hue
};

// One 0xAARRGGBB colour through brightness, hue and saturation, then contrast; alpha stays.
uint32_t AdjustColour(uint32_t colour, const ColourAdjustSettings& settings);

// The source's cells over the rectangle into the destination (which may be the source). Without
// flatten each painted cell gets the adjusted colour and keeps its second word; with flatten
// `render` (0xAARRGGBB rows of the map's size, `stride` pixels apart) gives the colours and the
// cells become flat paint. kStatusBadParameter for flatten without a render.
gCStatus ApplyColourAdjustToCells(CPaintCellMap* destination, CPaintCellMap* source,
                                  const IRect& rect, const ColourAdjustSettings& settings,
                                  const uint32_t* render, int32_t stride);
