// Which tools presets can be made of: every tool the factory makes, but the three view tools.
#include <gtest/gtest.h>

#include <memory>

#include "ToolTestSupport.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/utility/ViewTools.h"

namespace toolpresetsallowed {

TEST(ToolPresetsAllowed, EveryMadeToolButTheViewToolsAllowsPresets) {
  tooltest::ToolFakes fakes;
  RegisterBrushTools();
  int made = 0;
  for (uint32_t id = kFirstToolId; id <= kLastToolId; ++id) {
    CToolBase* tool = nullptr;
    if (MakeTool(id, &tool) != kStatusOk || tool == nullptr) continue;
    std::unique_ptr<CToolBase> owned(tool);
    const bool view = id == kToolMove || id == kToolRotate || id == kToolZoom;
    EXPECT_EQ(owned->AllowsPresets(), view ? 0u : 1u) << id;
    ++made;
  }
  EXPECT_GE(made, 10) << "the painting tools are registered";
}

}  // namespace toolpresetsallowed
