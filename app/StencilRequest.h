#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

class CFrisketWidget;
class gCStream;

// The parameter of the stencil loading and ruler commands.
struct StencilRequest {
  gCStream* stream = nullptr;  // the image to read; null asks the user for a file
  uint32_t kind = 0;           // 0 stencil, 1 ruler, 2 guide
  // The view position of the new stencil: (-1, -1) a random point near the middle of the view,
  // (-2, -2) the pointer's.
  int32_t x = -1;
  int32_t y = -1;
  CFrisketWidget* widget = nullptr;  // out: the stencil made
  gCString name;
};
