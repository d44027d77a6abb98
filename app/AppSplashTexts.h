#pragma once
#include "framework/core/gCString.h"

// The splash's texts from the string table's whole entries.

// " <part 1> <part 0>" of the build's name (each part only with two characters or more and not
// missing), then " - " and this build's part of the build kinds (the 64-bit build's part 1,
// the 32-bit build's part 0) when there is one.
gCString SplashTitle(const gCString& buildName, const gCString& buildKind);
// The notice without its last character, each "_" a line break.
gCString SplashNotice(const gCString& text);
