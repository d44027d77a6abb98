#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CKV3CanvasPreset;
class CKV3CanvasPresetManager;
class gCCmdTarget;
class gCFPath;

// Steps of the canvas controls' preset menu and pickers that work on presets and the painting.

// The first part of string `id`.
gCString CanvasControlsPresetText(uint32_t id);
// `out` made from the painting's paper and pattern as the engine reports them to `asker`.
gCStatus CopyPaintingPaper(gCCmdTarget* asker, CKV3CanvasPreset* out);
// The manager lets go of its copied preset, so paste and forget are offered no more.
void ForgetCopiedCanvasPreset(CKV3CanvasPresetManager* presets);
// The local preset written as a preset file at `file`, in place at once; the category is
// scanned again and the interface told. Failures are shown.
gCStatus StoreLocalPreset(CKV3CanvasPreset* preset, uint32_t category, const gCFPath& file);
// The pattern taken off the painting (live, `local` null) or off the local preset.
void RemovePattern(gCCmdTarget* asker, CKV3CanvasPreset* local);
// Whether `sender` is the pane of `paneId` that the UI manager holds.
bool IsPaneOf(uint64_t sender, uint32_t paneId);
