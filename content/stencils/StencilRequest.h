#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

class CFrisketWidget;
class gCStream;

// The parameter of the stencil loading and ruler commands. The library runs the stream load
// itself, so the block is this folder's; the commands' handlers read it above.
struct StencilRequest {
  gCStream* stream = nullptr;  // the image to read; null asks the user for a file
  uint32_t kind = 0;           // the new stencil's mode: 0 mask, 1 mask and ruler edge, 2 edge
  // The view position of the new stencil: (-1, -1) a random point near the middle of the view,
  // (-2, -2) the pointer's.
  int32_t x = -1;
  int32_t y = -1;
  CFrisketWidget* widget = nullptr;  // out: the stencil made
  gCString name;
};
