#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"

class CKV3ScrollBar;
class CWidget;

// Both stylus panes stack their rows alike: from `from` (or the first) down, each 2 pixels below
// the one above; the contents as tall as the last bottom + 1 (0 without rows); the scroll bar's
// thumb worked out again; with `redraw`, `root` updated.
void LayoutStylusRows(const gCArray<CWidget*>& rows, CWidget* contents, CKV3ScrollBar* scroll,
                      CWidget* from, CWidget* root, uint32_t redraw);
