#pragma once
#include <cstdint>

#include "engine/cells/ColourVec.h"
#include "engine/cells/PaintCell.h"
#include "framework/core/gCStatus.h"

class gCStream;

// How paint colours mix when paint meets paint. With real blending off (the start-up state) two
// colours average by alpha in YCbCr; with it on, near hues mix along the colour wheel and far
// ones toward the reference mix of their two sectors (yellow and blue make green), pulled darker
// the way pigments are.
//
// The mixing functions run on dab-kernel threads and read the palette; the palette and the
// switch change only on the main thread while no kernel runs.

inline constexpr uint32_t kReferenceColourCount = 9;
inline constexpr uint32_t kDefaultReferenceColours[kReferenceColourCount] = {
    0xFF807010u,  // red + green
    0xFF00F0A0u,  // green + blue
    0xFFB010A0u,  // red + blue
    0xFF2020C0u,  // cyan + magenta
    0xFFC02020u,  // yellow + magenta
    0xFF00F000u,  // yellow + cyan
    0xFF606060u,  // red + cyan
    0xFF608050u,  // green + magenta
    0xFF00F020u,  // yellow + blue
};

struct PaintMixPalette {
  uint32_t ReferenceColours[kReferenceColourCount];
  // Per hue sector (red, yellow, green, cyan, blue, magenta): the reference mixes with the
  // sectors 2, 3 and 4 further on, then the sector's pure colour.
  ColourVec HueBlocks[6][4];
};

const PaintMixPalette& GetPaintMixPalette();
// Fills the palette with the default table and switches real blending off.
void InitPaintMixPalette();
// Stores the nine reference colours and rebuilds the hue blocks.
void SetPaintMixPalette(const uint32_t* referenceColours);
uint32_t GetRealBlending();
void SetRealBlending(uint32_t on);

// The brush colour `b` arriving on the canvas colour `a`.
uint32_t MixPaintColours(uint32_t a, uint32_t b);
// `w` is b's share, 0 to 1 (outside values are held to it, NaN counts as 0).
uint32_t MixColoursWeighted(uint32_t a, uint32_t b, float w);
// Deposits a brush colour on a cell; `surface` has bit 0 clear. The amount never changes.
void MixColourIntoPaintCell(PaintCell* cell, uint32_t colour, uint32_t surface, uint32_t metallic);

// What depositing a brush colour works out from its red, green and blue alone, kept for the
// cells after it, with the last cell colour it mixed with and the result: a brush lays one colour
// on many cells, often of one colour, at alphas that change from cell to cell. Start from
// `PreparedPaintColour{}`; a change of colour, palette or switch is seen at the next deposit,
// which prepares again. One per thread.
struct PreparedPaintColour {
  uint32_t rgb;
  uint32_t generation;         // of the palette and switch; 0 before the first deposit
  alignas(16) float lanes[4];  // the colour's YCbCr
  bool hasMixed;
  uint32_t mixedCell, mixedColour, mixed;
};
// MixColourIntoPaintCell(cell, colour, surface, metallic) to the byte. The copies are inline:
// most cells under a brush take the whole colour.
void MixPreparedColour(PaintCell* cell, PreparedPaintColour* prepared, uint32_t colour,
                       uint32_t surface, uint32_t metallic);
inline void MixColourIntoPaintCell(PaintCell* cell, PreparedPaintColour* prepared, uint32_t colour,
                                   uint32_t surface, uint32_t metallic) {
  const uint32_t alphaB = colour >> 24;
  if (alphaB == 0) return;
  if (alphaB == 255 || (cell->colour >> 24) == 0) {
    cell->colour = colour;
    cell->surface =
        static_cast<uint8_t>((surface & kPaintSurfaceMask) | (cell->surface & kPaintCellWet));
    cell->metallic = static_cast<uint8_t>(metallic);
    return;
  }
  MixPreparedColour(cell, prepared, colour, surface, metallic);
}
// Mixes a cell into another by their coverage (the smudge and the watercolour).
void MixPaintCellsWithAlpha(PaintCell* dst, const PaintCell& src, float w);
// The smudge mix, where thick paint wins over thin.
void MixPaintCells(PaintCell* dst, const PaintCell& src, float w);
// Paint composited on a background, then moved toward a target by w (the watercolour).
uint32_t MixCompositeTowards(uint32_t background, uint32_t paint, uint32_t target, float w);

// The palette's messages as the tool base answers them: 0xFF001133 reads (flag 0) or replaces
// the nine reference colours in `data`, 0xFF001134 reads or sets the switch in data[0]. False
// for any other message or a null buffer.
inline constexpr uint32_t kMsgPaintMixPalette = 0xFF001133u;
inline constexpr uint32_t kMsgRealBlending = 0xFF001134u;
bool HandlePaintMixMessage(uint32_t message, uint32_t* data, int32_t flag);

// The switch as painting and settings files store it: a record of this tag holding a 32-bit
// integer.
inline constexpr uint32_t kRealBlendingRecord = 0xFF004000u;
gCStatus WriteRealBlendingRecord(gCStream* stream);
// The payload of such a record at the stream's position: kStatusInvalidFile unless `size` is 4,
// else the read's status.
gCStatus ReadRealBlendingRecord(gCStream* stream, int64_t size, uint32_t* value);
