#pragma once
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// The two base folders of the program's relative paths: base 0 the program folder, base 1 the
// support folder. The application fills them at start; tests set them directly.
struct gCCoreFolders {
  gCString programFolder;
  gCString supportFolder;
};

gCCoreFolders& CoreFolders();

// Copy the folder into `out` (an empty folder empties it). kStatusOk, or kStatusNoMemory with
// `out` unchanged when the copy cannot be allocated.
gCStatus GetProgramFolder(gCString& out);
gCStatus GetSecondBaseFolder(gCString& out);
