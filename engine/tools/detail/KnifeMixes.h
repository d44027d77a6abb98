#pragma once
#include <cstdint>

#include "engine/cells/PaintCell.h"

// The colour mixes of the knife's blade, many at once. Each answers what the cells' own mix
// answers for the same colours, to the bit: the same float steps in the same order, four
// colours side by side.
namespace knifemix {

// Whether MixPaintColours(a, b) takes the plain YCbCr average, the mix OverMany works out.
inline bool TakesYCbCrOver(uint32_t a, uint32_t b, bool realBlending) {
  const uint32_t alphaA = a >> 24, alphaB = b >> 24;
  return !realBlending && ((a ^ b) & 0xFFFFFFu) != 0 && alphaB != 0 && alphaB != 255 && alphaA != 0;
}

// out[i] = MixPaintColours(a[i], b[i]) for pairs that TakesYCbCrOver.
void OverMany(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t count);

// Whether MixColourIntoPaintCell lays `colour` on an opaque cell of colour `cell` by the
// YCbCr blend LerpOpaqueMany works out.
inline bool TakesYCbCrLerp(uint32_t cell, uint32_t colour, bool realBlending) {
  const uint32_t alpha = colour >> 24;
  return !realBlending && (cell >> 24) == 255 && alpha != 0 && alpha != 255 &&
         ((cell ^ colour) & 0xFFFFFFu) != 0;
}

// out[i] = the colour MixColourIntoPaintCell leaves on an opaque cell of colour cell[i] for
// paint[i], for pairs that TakesYCbCrLerp.
void LerpOpaqueMany(const uint32_t* cell, const uint32_t* paint, uint32_t* out, int32_t count);

// Whether MixColourIntoPaintCell lays `colour` on an opaque cell of the same colour: the
// colour stays, and surface and metallic move by the paint's alpha over an alpha union of
// exactly 65535, so the division is by a constant (LaySameOpaque).
inline bool TakesSameOpaque(uint32_t cell, uint32_t colour) {
  const uint32_t alpha = colour >> 24;
  return (cell >> 24) == 255 && alpha != 0 && alpha != 255 && ((cell ^ colour) & 0xFFFFFFu) == 0;
}

// MixColourIntoPaintCell(cell, colour, surface, metallic) for pairs that TakesSameOpaque; the
// cell's own quotients are exact, so these are too.
inline void LaySameOpaque(PaintCell* cell, uint32_t colour, uint32_t surface, uint32_t metallic) {
  const uint32_t aB = (colour >> 24) * 257u;
  const uint32_t wA = ((0xFFFFu - aB) * 0xFFFFu) >> 16;
  const uint32_t q = ((cell->surface & 0xFEu) * wA + aB * (surface & 255u)) / 0xFFFFu;
  cell->surface = static_cast<uint8_t>((q & 0xFEu) | (cell->surface & kPaintCellWet));
  cell->metallic = static_cast<uint8_t>((cell->metallic * wA + aB * (metallic & 255u)) / 0xFFFFu);
}

// Test switch: the one-at-a-time path only.
void SetPlainOnly(bool on);

}  // namespace knifemix
