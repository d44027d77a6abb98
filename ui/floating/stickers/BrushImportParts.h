#pragma once
#include <cstdint>
#include <vector>

#include "content/stickers/stickers/PSBrushImport.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCFolderRef;
class gCFPath;
class gCFRef;
class gCStream;

// What the brush import pane does apart from its widgets: reading a brush file by its version,
// the preset file each picked brush becomes, and how a click changes the picked rows.
namespace brush_import {

// The readers by the file's big-endian version word: 1 and 2 the old layout, 6 the sampled
// brushes; any other version 17. Brushes left without a name after a read of at least one take
// `baseName` (NamePSBrushes). The list keeps whatever was read before a failure.
gCStatus ReadBrushStream(gCStream* stream, PSBrushList* brushes, const gCString& baseName);
// The file at the path, opened for reading only: the brushes of a file the user may only read
// import all the same, and nothing is ever written to it. A missing file is an empty list and
// kStatusOk; a file that cannot be opened its status.
gCStatus ReadBrushFile(const gCFRef& path, PSBrushList* brushes);

// A brush name as a preset file name: every \ / : removed, then / ? . % | < > : and the double
// quote trimmed from both ends.
gCString CleanPresetName(const gCString& brushName);
// The first free file of the cleaned name in the folder: "<name><extension>", then
// "<name> 1<extension>" up to " 499". kStatusTargetExists when all are taken,
// kStatusBadParameter for an empty name.
gCStatus PickPresetFile(const gCFolderRef& folder, const gCString& name, const gCString& extension,
                        gCFPath* out);

// A click on row `clicked` of the list: Ctrl toggles it; Shift selects from the nearest selected
// row above it (else the nearest below) to it, and nothing else; a plain click selects it alone.
void ClickRow(std::vector<bool>* selected, int32_t clicked, bool ctrl, bool shift);

}  // namespace brush_import
