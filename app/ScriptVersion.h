#pragma once

#include "framework/core/gCString.h"

// Whether a script asks for a newer program than this one: a format version above 1.0 says so at
// once; otherwise the version of the program that recorded it is compared with ours part by
// part (split at "."), as integers, for as many parts as both have. Blanks, tabs and line ends
// around either text do not count.
bool IsNewerScript(const gCString& formatVersion, const gCString& recorderVersion,
                   const gCString& programVersion);
