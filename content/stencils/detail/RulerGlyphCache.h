#pragma once
#include <cstdint>

class CImage8;

// The glyph cache shared by every ruler: digits 0-9, ".", then the four unit labels.
inline constexpr int32_t kRulerGlyphEntries = 15;
inline constexpr int32_t kRulerDotGlyph = 10;
inline constexpr int32_t kRulerFirstLabelGlyph = 11;

int32_t RulerGlyphCount();
// Null past the entries built.
CImage8* RulerGlyph(int32_t entry);
