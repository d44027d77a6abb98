#include "engine/backbone/core/EngineMembers.h"

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/detail/MessageParam.h"

int64_t EngineTransformOverlay::HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) {
  if (id != engine_msg::kSnapMovesToCells || b == 0) return 0;
  auto* value = Param<uint32_t>(b);
  if (flag != 0)
    snapOffset_ = *value;
  else
    *value = snapOffset_;
  return 0;
}
