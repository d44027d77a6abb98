#pragma once
#include <cstdint>

#include "engine/layers/hosts/CanvasRenderer.h"

class CDynamicRenderer;

// The installed renderer's live transform; null without a renderer or a live view.
inline CDynamicRenderer* InstalledLiveView() {
  CanvasRenderer* renderer = GetCanvasRenderer();
  return renderer ? renderer->GetLiveView() : nullptr;
}

// A pointer as a message parameter.
inline uint64_t PointerParam(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}
