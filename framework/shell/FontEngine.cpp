/*
 * Owns the process's one FreeType library and two gamma lookup tables for text. The tables do not
 * depend on the library and hold zeros until SetTextGamma first runs.
 */
#include "framework/shell/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace {
FT_Library gLibrary = nullptr;
uint8_t gGamma[256];
uint8_t gInverseGamma[256];

// The clamp must precede the cast: a negative exponent makes entry 0 infinite, which becomes 255.
uint8_t GammaEntry(int i, double exponent) {
  const double v = std::round(255.0 * std::pow(i / 255.0, exponent));
  return static_cast<uint8_t>(v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v));
}
}  // namespace

gCStatus InitFontEngine() {
  if (gLibrary != nullptr) return 0;
  FT_Library library = nullptr;
  const FT_Error error = FT_Init_FreeType(&library);
  if (error == FT_Err_Out_Of_Memory) return kStatusNoMemory;
  if (error != 0 || library == nullptr) return kStatusCreateFailed;
  gLibrary = library;
  return 0;
}

// FreeType also destroys the faces created from the library, so their handles end here.
// InitFontEngine may be called again afterwards.
void ShutdownFontEngine() {
  if (gLibrary == nullptr) return;
  FT_Done_FreeType(gLibrary);
  gLibrary = nullptr;
}

FT_LibraryRec_* GetFontLibrary() { return gLibrary; }

void SetTextGamma(float gamma) {
  // No curve comes out of NaN; the tables keep the last good one.
  if (std::isnan(gamma)) return;
  const double g = gamma;
  for (int i = 0; i < 256; ++i) {
    gGamma[i] = GammaEntry(i, g);
    gInverseGamma[i] = GammaEntry(i, 1.0 / g);
  }
}

const uint8_t* GetTextGammaTable() { return gGamma; }
const uint8_t* GetTextInverseGammaTable() { return gInverseGamma; }
