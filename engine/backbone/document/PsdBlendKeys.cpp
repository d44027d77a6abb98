/*
 * Translates blend keys to mode numbers and back by searching two constant tables. Opening looks
 * only in the first; saving tries it, then the second, so a mode listed only in the second comes
 * back as a different one.
 */
#include "engine/backbone/document/PsdBlendKeys.h"

#include "framework/image/psd/PsdFields.h"

namespace {

struct KeyMode {
  uint32_t key;
  uint32_t mode;
};

// Each key opens as its mode; saving takes the first row of a mode.
constexpr KeyMode kKeys[] = {
    {PsdKey("dark"), 1},  {PsdKey("lite"), 2},  {PsdKey("hue "), 3},  {PsdKey("sat "), 4},
    {PsdKey("colr"), 5},  {PsdKey("lum "), 6},  {PsdKey("diss"), 9},  {PsdKey("over"), 10},
    {PsdKey("hLit"), 11}, {PsdKey("sLit"), 12}, {PsdKey("diff"), 13}, {PsdKey("smud"), 14},
    {PsdKey("div "), 15}, {PsdKey("idiv"), 16}, {PsdKey("lddg"), 18}, {PsdKey("vLit"), 19},
    {PsdKey("lLit"), 20}, {PsdKey("pLit"), 21}, {PsdKey("hMix"), 22}, {PsdKey("scrn"), 23},
    {PsdKey("lbrn"), 24}, {PsdKey("mul "), 25}, {PsdKey("pass"), 26},
};

// The modes without a key of their own.
constexpr KeyMode kSharedKeys[] = {{PsdKey("mul "), 7}, {PsdKey("scrn"), 8}, {PsdKey("lbrn"), 17}};

}  // namespace

uint32_t PsdKeyToBlendMode(uint32_t key) {
  for (const KeyMode& row : kKeys)
    if (row.key == key) return row.mode;
  // "norm" has no row either, so it lands here with the unknown keys.
  return 0;
}

uint32_t BlendModeToPsdKey(uint32_t mode) {
  for (const KeyMode& row : kKeys)
    if (row.mode == mode) return row.key;
  // Mode 7 is saved as "mul ", which reopens as 25.
  for (const KeyMode& row : kSharedKeys)
    if (row.mode == mode) return row.key;
  // Mode 0 ends here and reopens as 0.
  return PsdKey("norm");
}
