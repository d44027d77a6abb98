/*
 * Stores the renderer pointer with no fallback, so callers must check for null.
 */
#include "engine/layers/hosts/CanvasRenderer.h"

namespace {
CanvasRenderer* gRenderer = nullptr;
}  // namespace

void SetCanvasRenderer(CanvasRenderer* renderer) { gRenderer = renderer; }
CanvasRenderer* GetCanvasRenderer() { return gRenderer; }
