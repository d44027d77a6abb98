#include "engine/backbone/document/PsdBlendKeys.h"

namespace {

constexpr uint32_t Key(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

struct KeyMode {
  uint32_t key;
  uint32_t mode;
};

// Each key opens as its mode; saving takes the first row of a mode.
constexpr KeyMode kKeys[] = {
    {Key("dark"), 1},  {Key("lite"), 2},  {Key("hue "), 3},  {Key("sat "), 4},  {Key("colr"), 5},
    {Key("lum "), 6},  {Key("diss"), 9},  {Key("over"), 10}, {Key("hLit"), 11}, {Key("sLit"), 12},
    {Key("diff"), 13}, {Key("smud"), 14}, {Key("div "), 15}, {Key("idiv"), 16}, {Key("lddg"), 18},
    {Key("vLit"), 19}, {Key("lLit"), 20}, {Key("pLit"), 21}, {Key("hMix"), 22}, {Key("scrn"), 23},
    {Key("lbrn"), 24}, {Key("mul "), 25}, {Key("pass"), 26},
};

// The modes without a key of their own.
constexpr KeyMode kSharedKeys[] = {{Key("mul "), 7}, {Key("scrn"), 8}, {Key("lbrn"), 17}};

}  // namespace

uint32_t PsdKeyToBlendMode(uint32_t key) {
  for (const KeyMode& row : kKeys)
    if (row.key == key) return row.mode;
  return 0;
}

uint32_t BlendModeToPsdKey(uint32_t mode) {
  for (const KeyMode& row : kKeys)
    if (row.mode == mode) return row.key;
  for (const KeyMode& row : kSharedKeys)
    if (row.mode == mode) return row.key;
  return Key("norm");
}
