#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class gCStream;

// The reference panes sit above the engine: the painting file counts them through the UI
// (0xFF0010B4; 0x10000 or more counts as none), finds each by position (0xFF0010B7) and writes
// each container through this hook, which ui/floating answers and the application installs.
// Before it is installed the painting keeps no references. The reader hands each container
// (0xFF003500, 0xFF003580, 0xFF0035D0) to the UI as 0xFF0010B8, 0xFF0010BE or 0xFF0010BF with
// the stream at the payload.
using ReferenceContainerWriter = gCStatus (*)(void* pane, gCStream* stream);
void SetReferenceContainerWriter(ReferenceContainerWriter writer);
ReferenceContainerWriter GetReferenceContainerWriter();

// The lookup of 0xFF0010B7: `result` stays as it was when no pane is at the index.
struct ReferenceLookup {
  int32_t index = 0;
  void** result = nullptr;
};
