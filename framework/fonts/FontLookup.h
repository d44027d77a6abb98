#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class ResourceIndex;
class gCFont;
class gCStream;
#include "framework/core/gCString.h"

// Turning a face name into an open face, each font kept in the application's font pool (pool 5)
// under the name it was asked by, so later requests cost one pool look-up.

// The application's font pool first, then a 'font' resource of that name in the application's
// resource file, then an installed font (FindSystemFontFile). kStatusOk with *font set;
// kStatusCreateFailed without the font engine or when the font found is not pooled after all;
// kStatusResourceNotFound when a resource loaded but is not in the pool; otherwise
// FindSystemFontFile's status.
gCStatus FindOrLoadFont(gCFont** font, const gCString& face);

// Loads a 'font' resource by name and adds it to the font pool. kStatusOk; kStatusNoMemory when
// no font can be made; the load's status; the pool's status when it refuses the font,
// kStatusCreateFailed without a pool. A failure deletes the font.
gCStatus LoadFontResource(const gCString& face, gCStream* file, ResourceIndex* index);

// Opens the installed font the face name stands for (SystemFontSource::FindFaceFile) and pools
// it with that id under the face name, so the next request finds it without asking again.
// kStatusOk; kStatusCreateFailed without the font engine, when the file cannot be opened or the
// pool refuses the font; kStatusPreference when there is no installed font at all;
// kStatusNoMemory.
gCStatus FindSystemFontFile(const gCString& face, uint32_t id);

// The face name of the 'font' resource `id`: the pooled font's, else the resource loaded from
// the application's resource file into the font pool on first use, else `fallback` (a font
// the resources do not hold, or one that has no name).
gCString FontResourceFace(uint32_t id, const char16_t* fallback);
