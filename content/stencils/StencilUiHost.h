#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"

class CFrisketWidget;

// What the stencils ask of the interface above them: the stencil's popup menu shown at the
// pointer with its ticked and greyed items. The interface's menus live in ui/data, above this
// folder, so it installs a host at start-up; tests install a recording one. The choice comes
// back to the owner as 0xFF001126 (its HandleMenuCommand).
class StencilUiHost {
 public:
  virtual ~StencilUiHost() = default;
  // The text list `menuId` (with its sub-menus) at `at` (window pixels); kStatusCreateFailed
  // when a list is missing.
  virtual gCStatus ShowMenu(uint32_t menuId, const gCArray<uint32_t>& checked,
                            const gCArray<uint32_t>& disabled, CFrisketWidget* owner, IPoint at) {
    (void)menuId;
    (void)checked;
    (void)disabled;
    (void)owner;
    (void)at;
    return kStatusCreateFailed;
  }
};

// Main thread only. Null puts the default back: no menu can be shown (kStatusCreateFailed).
void SetStencilUiHost(StencilUiHost* host);
// Never null.
StencilUiHost* GetStencilUiHost();
