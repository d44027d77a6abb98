/*
 * Finds a tool by id with a linear scan that skips null slots.
 */
#include "engine/layers/hosts/CanvasTool.h"

CanvasTool* FindToolById(CanvasTool* const* tools, int32_t count, uint32_t id) {
  if (!tools) return nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (tools[i] && tools[i]->GetToolId() == id) return tools[i];
  return nullptr;
}
