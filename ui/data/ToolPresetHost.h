#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CKV4CreatePresetData;
class gCMemFile;

// What the tool presets ask of the subsystems above them: the script recorder, which writes an
// applied preset into the script being recorded, and the toolbox, which pins a preset. The
// application installs its own once the script recorder's preset record and the toolbox land;
// tests install recording ones.
class ToolPresetHost {
 public:
  virtual ~ToolPresetHost() = default;
  // The script manager's state; the default records nothing (0).
  virtual uint32_t GetScriptState() { return 0; }
  // Writes the preset's settings into the script (state 1 only); its status is Apply's.
  virtual gCStatus RecordToolPreset(uint32_t toolId, const gCString& toolName,
                                    gCMemFile& settings) {
    (void)toolId;
    (void)toolName;
    (void)settings;
    return kStatusOk;
  }
  // Pins the preset of a tool command to the toolbox; kStatusCreateFailed when the toolbox item
  // cannot be made. The default pins nothing.
  virtual gCStatus PinToToolbox(const CKV4CreatePresetData& preset, uint32_t toolCommand) {
    (void)preset;
    (void)toolCommand;
    return kStatusOk;
  }
};

// Main thread only. Null puts the default back.
void SetToolPresetHost(ToolPresetHost* host);
// Never null.
ToolPresetHost* GetToolPresetHost();
