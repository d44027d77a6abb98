#pragma once
#include <cstdint>

// Layer blend modes as layered image files name them: four characters, first one highest.
// Opening maps every key to one mode (an unknown key to 0, normal); saving maps each mode to
// its key, some modes sharing one (the shared key opens as one of them), others to "norm".
uint32_t PsdKeyToBlendMode(uint32_t key);
uint32_t BlendModeToPsdKey(uint32_t mode);
