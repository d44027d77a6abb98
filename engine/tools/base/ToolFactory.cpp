/*
 * Keeps one maker function per tool id in a table and builds tools through it; an id's maker must
 * be registered before MakeTool is asked for it, and a tool is handed out only once its Initialise
 * has succeeded.
 */
#include "engine/tools/base/ToolFactory.h"

#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"

namespace {

ToolMaker gMakers[kLastToolId - kFirstToolId + 1] = {};

bool MakesATool(uint32_t toolId) {
  return toolId >= kFirstToolId && toolId <= kLastToolId && toolId != kToolChalkEntry &&
         toolId != kToolUnused4907;
}

}  // namespace

gCStatus RegisterTool(uint32_t toolId, ToolMaker maker) {
  if (!MakesATool(toolId)) return kStatusBadParameter;
  // A second registration replaces the first, and a null maker leaves the id unregistered.
  gMakers[toolId - kFirstToolId] = maker;
  return 0;
}

bool IsToolRegistered(uint32_t toolId) {
  return MakesATool(toolId) && gMakers[toolId - kFirstToolId] != nullptr;
}

gCStatus MakeTool(uint32_t toolId, CToolBase** tool) {
  if (!tool) return kStatusBadParameter;
  *tool = nullptr;
  if (!IsToolRegistered(toolId)) return kStatusBadParameter;
  CToolBase* made = gMakers[toolId - kFirstToolId]();
  if (!made) return kStatusNoMemory;
  const gCStatus status = made->Initialise();
  if (status != 0) {
    delete made;
    return status;
  }
  *tool = made;
  return 0;
}
