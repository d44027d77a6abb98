#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CKV4CreatePresetData;

// What the tool presets panel asks of the toolbox: the object that pins a preset (found by the
// tool's command, the category's name and the preset's path), removing it, renaming it, and
// pinning a preset. The toolbox installs its answer through InstallHooks() when it lands; before
// that (and in tests that install none) nothing is pinned and pinning does nothing.
class PresetToolbox {
 public:
  virtual ~PresetToolbox() = default;
  // The pinning object's id; 0 when none pins the preset.
  virtual uint32_t FindPresetObject(uint32_t toolCommand, const gCString& category,
                                    const gCString& path) = 0;
  // Removes the object and announces it.
  virtual gCStatus RemoveObject(uint32_t objectId) = 0;
  // Gives the object the category's and the preset's new names (an empty text empties one).
  virtual gCStatus SetNames(uint32_t objectId, const gCString& category, const gCString& name) = 0;
  // Pins the preset; an equal object already there is left alone. kStatusCreateFailed when the
  // object cannot be made.
  virtual gCStatus AddPreset(const CKV4CreatePresetData& preset, uint32_t toolCommand) = 0;
};

void SetPresetToolbox(PresetToolbox* toolbox);
PresetToolbox* GetPresetToolbox();
