#pragma once
// The engine the spray variant panel's tests stand it before: the real sticker spray tool.
#include <cstdint>
#include <vector>

#include "content/stickers/stickers/StickerGun.h"
#include "engine/tools/base/ToolMessages.h"
#include "framework/core/gCCmdTarget.h"
#include "ui/floating/spray/CKV3SprayVariantPanel.h"

namespace sprayvariant {

// The engine as the panel reaches it: the current tool's id, and every other message to the
// real spray tool while it is current; the tool's announcements are counted.
class SprayEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == spray_panel_ids::kMsgCurrentTool) {
      if (b != 0) *reinterpret_cast<uint32_t*>(b) = currentTool;
      return 0;
    }
    if (id == kMsgToolSettingsChanged) {
      ++announced;
      return 0;
    }
    if (id == spray_panel_ids::kMsgVariantValue && flag != 0 && b != 0)
      writes.push_back(*reinterpret_cast<const SprayVariantValue*>(b));
    if (currentTool == spray_panel_ids::kSprayTool && tool != nullptr)
      return tool->HandleMessage(id, a, b, flag);
    return 0;
  }
  CStickerGun* tool = nullptr;
  uint32_t currentTool = spray_panel_ids::kSprayTool;
  int announced = 0;
  std::vector<SprayVariantValue> writes;
};

}  // namespace sprayvariant
