#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// The naming rules of the tool presets panel: a typed name trimmed and checked before a preset
// file takes it, and the free name a copy gets when its name is taken (a duplicate, or a preset
// added to a category that holds one of the same name, which would otherwise be overwritten).

// Blanks (tab, space, line feed, carriage return) off both ends, then the characters a file name
// cannot hold (\ / : * ? < > " |).
gCString TrimPresetName(const gCString& typed);
// A trimmed name may replace `current`: not empty, not the same, nothing left inside it that a
// file name cannot hold.
bool IsUsablePresetName(const gCString& trimmed, const gCString& current);

// Answers whether a file of the path exists.
using PresetFileExists = bool (*)(void* context, const gCString& path);

// The first free path `folder` + `stem` + `extension`, then with " 2" to " 999" after the stem.
// kStatusReadWrite when every one is taken; `out` is left as it was then.
gCStatus FreePresetPath(const gCString& folder, const gCString& stem, const gCString& extension,
                        PresetFileExists exists, void* context, gCString* out);
