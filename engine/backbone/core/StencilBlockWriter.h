#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CFrisketWidget;
class gCStream;

// The stencils sit above the engine: the painting file finds them through the UI (the count
// with 0xFF0010A6, each by position with 0xFF0010A7) and writes each block through this hook,
// which content/stencils answers and the application installs. Before it is installed the
// painting keeps no stencils: none is counted and none is written.
using StencilBlockWriter = gCStatus (*)(CFrisketWidget* stencil, gCStream* stream);
void SetStencilBlockWriter(StencilBlockWriter writer);
StencilBlockWriter GetStencilBlockWriter();

// The lookup of 0xFF0010A7 (by position) and 0xFF0010A8 (by id): the answer is null when no
// stencil is there.
struct FrisketLookup {
  int32_t index = 0;
  CFrisketWidget* stencil = nullptr;
};
