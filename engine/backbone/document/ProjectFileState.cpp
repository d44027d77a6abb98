// The painting file's shared state and the small helpers its reader and writer share.
#include <cmath>

#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/layers/manager/CLayerManager.h"
#include "framework/core/CColourValue.h"
#include "framework/core/ColourSpace.h"

namespace {

ProjectReadState gProjectRead;

float Clamp01(float v) { return std::isnan(v) ? 0.0f : v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

ProjectReadState& GetProjectReadState() { return gProjectRead; }

DocumentBusyScope::DocumentBusyScope() : previous_(DocumentBusyFlag) { DocumentBusyFlag = 1; }
DocumentBusyScope::~DocumentBusyScope() { DocumentBusyFlag = previous_; }

gCString ProjectCreatorLine(PaintingDocumentEngine& engine) {
  gCString text = engine.GetText(kStringCreatorLine);
  // Not translated: a file written in one language must open in every other.
  if (text.IsEmpty()) (void)text.Assign(gCString(u"Kolvane 2"));  // the short text fits
  return text;
}

gCString PaintingExtension(PaintingDocumentEngine& engine) {
  gCString text = engine.GetText(kStringPaintingExtension);
  if (text.IsEmpty()) (void)text.Assign(gCString(u"ptg"));  // the short text fits
  return text;
}

void SetColourFromPacked(CColourValue* colour, uint32_t packed) {
  colour->red = static_cast<float>((packed >> 16) & 0xFF) / 255.0f;
  colour->green = static_cast<float>((packed >> 8) & 0xFF) / 255.0f;
  colour->blue = static_cast<float>(packed & 0xFF) / 255.0f;
  RgbToHsl(colour->red, colour->green, colour->blue, colour->hue, colour->lightness,
           colour->saturation);
  colour->alpha = Clamp01(static_cast<float>(packed >> 24) / 255.0f);
}

void SetColourHls(CColourValue* colour, float hue, float lightness, float saturation) {
  // The same values again leave the colour alone: recomputed red, green and blue could round
  // to another packed colour, and a painting would drift a little with every save.
  if (colour->hue == hue && colour->lightness == lightness && colour->saturation == saturation)
    return;
  colour->hue = Clamp01(hue);
  colour->lightness = Clamp01(lightness);
  colour->saturation = Clamp01(saturation);
  HslToRgb(colour->hue, colour->lightness, colour->saturation, colour->red, colour->green,
           colour->blue);
}
