#pragma once
#include <cstdint>

class CLayerBase;
struct GammaTables;

// Lays row `row` of a paint-type layer's cells over `count` display pixels (held to the
// layer's width) with the layer's blend mode, its opacity scaled by `factor`. Markers, hidden
// layers, rows outside the layer and fully transparent cells composite nothing. The dissolve
// pattern depends only on the layer's index, the row and the column, so every redraw and
// every band split choose alike.
void CompositeLayerRow(CLayerBase* layer, int32_t layerIndex, int32_t row, int32_t count,
                       uint32_t* out, float factor, const GammaTables* gamma);
