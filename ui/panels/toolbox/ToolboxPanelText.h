#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

class CTxWidget;

// The section title of a kind, in upper case; empty for kinds above 7.
gCString ToolboxSectionTitle(uint32_t kind);
// Titles compared with ASCII letters folded; negative, 0 or positive.
int32_t CompareToolboxTitles(const gCString& a, const gCString& b);
// Shrinks a text wider than `room` by a point at a time while it is at least 10 points, at most
// six times; true when it shrank. The size after it, rounded, is given in `points`.
bool ShrinkToolboxText(CTxWidget* text, int32_t room, int32_t* points);
