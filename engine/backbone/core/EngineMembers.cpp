/*
 * Holds the default behaviour of two engine members: a transform overlay that just stores its snap
 * switch, and a script manager whose field readers fail.
 */
#include "engine/backbone/core/EngineMembers.h"

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/detail/MessageParam.h"
#include "framework/core/gCString.h"

int64_t EngineTransformOverlay::HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) {
  if (id != engine_msg::kSnapMovesToCells || b == 0) return 0;
  auto* value = Param<uint32_t>(b);
  // A non-zero flag copies the caller's value in; zero copies the stored one out, 1 until
  // something is written.
  if (flag != 0)
    snapOffset_ = *value;
  else
    *value = snapOffset_;
  return 0;
}

gCString EngineScriptManager::CommandEventPrefix() { return gCString(); }

// All four readers leave their outputs unwritten, so callers must check the status.
gCStatus EngineScriptManager::ReadUIntField(const gCString&, int64_t, uint32_t*) {
  return kStatusReadWrite;
}
gCStatus EngineScriptManager::ReadFlagField(const gCString&, int64_t, uint32_t*) {
  return kStatusReadWrite;
}
gCStatus EngineScriptManager::ReadRealField(const gCString&, int64_t, float*) {
  return kStatusReadWrite;
}
gCStatus EngineScriptManager::ReadRealPoint2D(const gCString&, int64_t, float*, float*) {
  return kStatusReadWrite;
}
