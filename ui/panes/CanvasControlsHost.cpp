/*
 * Holds the installed canvas controls host and supplies a do-nothing fallback when none is set.
 */
#include "ui/panes/CanvasControlsHost.h"

namespace {
CanvasControlsHost* host = nullptr;
}  // namespace

void SetCanvasControlsHost(CanvasControlsHost* h) { host = h; }

CanvasControlsHost* GetCanvasControlsHost() {
  static CanvasControlsHost fallback;
  return host != nullptr ? host : &fallback;
}
