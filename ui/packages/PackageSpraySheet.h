#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

class gCStream;

// The select command of the sticker spray: its presets bring the sheet they spray with.
inline constexpr uint32_t kSprayToolCommand = 0xB2DFA07Bu;

// Reads, from the settings block of a sticker-spray preset, the id of the sheet the spray holds
// as its current one; false when the settings name none. The spray tool owns the layout of its
// settings, so the tool answers (ReadSpraySettingsSheetId, installed in app's InstallHooks); before
// one is installed no spray preset brings a sheet with it.
using SpraySheetReader = bool (*)(gCStream& settings, uint8_t sheetId[16]);
void SetSpraySheetReader(SpraySheetReader reader);
SpraySheetReader GetSpraySheetReader();

// The file of the library sheet with that id, through the engine's sticker manager (message
// 0xFF0010F9); empty when there is no manager, no such sheet, or the sheet is one a tool holds
// of its own rather than one of the library.
gCString FindLibrarySheetPath(const uint8_t sheetId[16]);

// The sheet file a sticker-spray preset at `presetPath` uses, or empty: the preset must read in
// full and be the spray's, the reader must name a sheet and the sheet must be a library one.
gCString SpraySheetOfPreset(const gCString& presetPath,
                            gCString (*locate)(const uint8_t sheetId[16]));
