// The painting file's shared state and the small helpers its reader and writer share.
#include <cmath>

#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/layers/manager/CLayerManager.h"
#include "framework/core/CColourValue.h"

namespace {

ProjectReadState gProjectRead;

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

void SetColourFromPacked(CColourValue* colour, uint32_t packed) { colour->SetFromPacked(packed); }

void SetColourHls(CColourValue* colour, float hue, float lightness, float saturation) {
  // The same values again leave the colour alone: recomputed red, green and blue could round
  // to another packed colour, and a painting would drift a little with every save.
  if (colour->hue == hue && colour->lightness == lightness && colour->saturation == saturation)
    return;
  colour->SetHLS(hue, lightness, saturation);
}
