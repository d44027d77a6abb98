#pragma once
#include <cstdint>

class CImWidget;

// The mark a drag shows where the dragged cell would land: an image widget of its own, made
// hidden from a copy of the image resource; null when the image is missing or memory runs out.
CImWidget* MakeDropMarker(uint32_t imageId);
