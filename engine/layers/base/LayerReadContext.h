#pragma once
#include <cstdint>

class gCProgress;

// What the painting reader knows while a layer's records are read: the file's version, the
// index of the layer in the file and the scale the painting loads at. Clipboard and undo reads
// pass none and get the defaults: no painting file, no index, scale 1.
struct LayerReadContext {
  uint32_t fileVersion = 0;
  int32_t layerIndex = -1;
  float loadScale = 1.0f;
  // A later part of a layer already read (its property container): what the first part set
  // stays.
  bool continuing = false;
};

// Painting files of this version or later carry the canvas paper apart from layer 0.
inline constexpr uint32_t kPaintingVersionOwnPaper = 0x30000;

// Where one record's reader stands: the context, the end of the innermost record around it
// (nothing may be read past it) and the progress to report to (may be null).
struct LayerReadScope {
  const LayerReadContext* context = nullptr;
  uint64_t enclosingEnd = 0;
  gCProgress* progress = nullptr;
};
