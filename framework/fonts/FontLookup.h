#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class ResourceIndex;
class gCFont;
class gCStream;
class gCString;

// Turning a face name into an open face, each font kept in the application's font pool (pool 5)
// under the name it was asked by, so later requests cost one pool look-up.

// The application's font pool first, then a 'font' resource of that name in the application's
// resource file, then an installed font (FindSystemFontFile). 0 with *font set; 24 without the
// font engine or when the font found is not pooled after all; 22 when a resource loaded but is
// not in the pool; otherwise FindSystemFontFile's status.
gCStatus FindOrLoadFont(gCFont** font, const gCString& face);

// Loads a 'font' resource by name and adds it to the font pool. 0; 5 when no font can be made;
// the load's status; the pool's status when it refuses the font, 24 without a pool. A failure
// deletes the font.
gCStatus LoadFontResource(const gCString& face, gCStream* file, ResourceIndex* index);

// Opens the installed font the face name stands for (SystemFontSource::FindFaceFile) and pools
// it with that id under the face name, so the next request finds it without asking again.
// 0; 24 without the font engine, when the file cannot be opened or the pool refuses the font;
// 11 when there is no installed font at all; 5.
gCStatus FindSystemFontFile(const gCString& face, uint32_t id);
