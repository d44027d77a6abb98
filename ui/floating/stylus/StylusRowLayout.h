#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"

class CKV3ScrollBar;
class CWidget;
class gCCmdTarget;

// Both stylus panes stack their rows alike: from `from` (or the first) down, each 2 pixels below
// the one above; the contents as tall as the last bottom + 1 (0 without rows); the scroll bar's
// thumb worked out again; with `redraw`, `root` updated.
void LayoutStylusRows(const gCArray<CWidget*>& rows, CWidget* contents, CKV3ScrollBar* scroll,
                      CWidget* from, CWidget* root, uint32_t redraw);

// The scroll bar on `bar` bound to the list's view and contents, owned by the caller; null when
// it cannot be attached.
CKV3ScrollBar* MakeStylusScrollBar(gCCmdTarget* owner, CWidget* bar, uint32_t id, CWidget* view,
                                   CWidget* contents);
