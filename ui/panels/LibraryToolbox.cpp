/*
 * Holds one program-wide toolbox pointer, null until set and never deleted here.
 */
#include "ui/panels/LibraryToolbox.h"

namespace {
LibraryToolbox* gLibraryToolbox = nullptr;
}  // namespace

void SetLibraryToolbox(LibraryToolbox* toolbox) { gLibraryToolbox = toolbox; }
LibraryToolbox* GetLibraryToolbox() { return gLibraryToolbox; }
