#pragma once
// The palette knife pickup's exchanges of many places at once: the answers they leave per
// place, and the 256-bit forms that work out eight places, or smooth two entries, at a time.
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/tools/base/StrokeSample.h"

// The 256-bit forms are built where the compiler can target AVX2 for them alone.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KV_KNIFE_WIDE 1
#endif

// The exchange's answers for the places, one lane per place: the words stored, the share of
// the cell's alpha, the colour taken and the entry's metallic and value after it; and which
// places the lanes serve.
struct KnifeLanes {
  alignas(16) int32_t reserveWord[kPaintLoadEntries], amountWord[kPaintLoadEntries];
  alignas(16) int32_t aC[kPaintLoadEntries], taken[kPaintLoadEntries];
  alignas(16) int32_t metalOut[kPaintLoadEntries], valueOut[kPaintLoadEntries];
  uint32_t served[(kPaintLoadEntries + 31) / 32];
  // Places whose entries the lanes already wrote whole.
  uint32_t finished[(kPaintLoadEntries + 31) / 32];
};
static_assert(kPaintLoadEntries % 8 == 0, "the places go eight at a time");

// What the pickup's lanes read: the places' sampled cells and whether each lies on the canvas,
// the load (run backwards from its last entry where `backwards`), the head's release shares,
// and the strength k inside 0..1.
struct KnifePickupPlaces {
  const PaintCell* sampled;
  const bool* onCanvas;
  PaintLoadEntry* load;
  const float (*profile)[2];
  bool backwards, realBlending;
  float k;
};

namespace knifewide {

// Every place's exchange eight at a time, compiled for AVX2 alone: the four-place lanes'
// answers and entries to the bit. Entered only where knifemix::PickupEncodedWide().
void ExchangeEights(const KnifePickupPlaces& w, KnifeLanes* lanes);

// Whether every entry of the load holds the first one's alpha, and that is not 0.
bool OneAlphaLoad(const PaintLoadEntry* load);

// The load's smoothing where every entry holds one alpha above 0, two entries at a time;
// as the one-entry step leaves them. Entered only where knifemix::PickupEncodedWide().
void SmoothEvenLoad(PaintLoadEntry* load);

}  // namespace knifewide
