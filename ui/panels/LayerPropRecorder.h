#pragma once
#include <cstdint>

// Where the layer panel writes a layer command with its value into the script being recorded
// (the opacity a dial drag ends at). The UI manager keeps the script, above this folder: the
// application installs its answer at start-up. Until then, and in tests that install none,
// nothing is recorded. Main thread only.
using LayerPropRecorder = void (*)(uint32_t command, int32_t layer, float value);
void SetLayerPropRecorder(LayerPropRecorder recorder);
LayerPropRecorder GetLayerPropRecorder();
