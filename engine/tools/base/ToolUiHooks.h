#pragma once
#include <cstdint>

#include "framework/shell/PenState.h"

class CToolBase;

// What the tools ask of the cursor manager, which sits in ui/: the brush outline follows the
// pen after every move. ui/ installs its hooks when the cursor manager is made; until then
// nothing is drawn, as in a program without a brush cursor.
class ToolUiHooks {
 public:
  virtual ~ToolUiHooks() = default;

  // Redraws the tool's outline at the sample; `painted` is non-zero when the move laid paint.
  virtual void UpdateCursor(CToolBase* tool, const PenState& sample, uint32_t painted) = 0;
};

ToolUiHooks* DefaultToolUiHooks();
// Main thread only. Null puts the default back.
void SetToolUiHooks(ToolUiHooks* hooks);
// Never null.
ToolUiHooks* GetToolUiHooks();
