/*
 * Holds one shared toolbox pointer, null until set and not deleted here.
 */
#include "ui/panels/ToolPresetsToolbox.h"

namespace {
PresetToolbox* gPresetToolbox = nullptr;
}  // namespace

void SetPresetToolbox(PresetToolbox* toolbox) { gPresetToolbox = toolbox; }

PresetToolbox* GetPresetToolbox() { return gPresetToolbox; }
