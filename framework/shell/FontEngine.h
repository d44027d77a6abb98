#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

struct FT_LibraryRec_;

// The process-wide FreeType library. Creating it again while it exists is no failure.
// kStatusOk, kStatusNoMemory when memory runs out, kStatusCreateFailed when FreeType fails.
gCStatus InitFontEngine();
void ShutdownFontEngine();
// Null while the engine is not running.
FT_LibraryRec_* GetFontLibrary();

// Fills the text renderer's two tables: round(255 (i/255)^g) and round(255 (i/255)^(1/g)),
// halves away from zero. Gamma 1 makes both the identity.
void SetTextGamma(float gamma);
const uint8_t* GetTextGammaTable();
const uint8_t* GetTextInverseGammaTable();
