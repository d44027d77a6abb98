// The two-shaped marks: the oil brush's blunt head and the ink pen's rectangular nib turn the
// outline from the ellipse to the rectangle, and the knife's edge modes to the ring alone.
#include <gtest/gtest.h>

#include "CursorTestWorld.h"
#include "app/cursor/CursorOutline.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/brushes/PaletteKnife.h"

namespace cursorvariant {
namespace {

using CursorVariant = cursortest::CursorWorld;

TEST_F(CursorVariant, EachToolsFlagChoosesItsSecondShape) {
  struct Row {
    const char* what;
    uint32_t tool;
    uint32_t property;
    float value;
    int32_t variant;
  };
  const Row rows[] = {
      {"oil brush, round", kToolOilPaint, kPropBlunt, 0.0f, -1},
      {"oil brush, blunt", kToolOilPaint, kPropBlunt, 1.0f, 1},
      {"ink pen, elliptical nib", kToolInkPen, kPropBlunt, 0.0f, -1},
      {"ink pen, rectangular nib", kToolInkPen, kPropBlunt, 1.0f, 1},
      {"knife, blade mode", kToolPaletteKnife, kPropKnifeMode, 1.0f, -1},
      {"knife, edge mode", kToolPaletteKnife, kPropKnifeMode, 2.0f, 1},
      // The flag means nothing to a ring tool.
      {"crayon", kToolCrayon, kPropBlunt, 1.0f, -1},
  };
  manager->SetCursorStyle(1);
  float x = 200.0f;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CToolBase* tool = UseTool(row.tool);
    ASSERT_NE(tool, nullptr);
    tool->SetSize(0.5f);
    (void)tool->SetProperty(row.property, row.value);
    // A new place each time, so every refresh works its record out afresh.
    x += 7.0f;
    PointerAtView(FPoint{x, 150.0f});
    ASSERT_EQ(manager->RefreshOutline(nullptr, 0), 0);
    EXPECT_EQ(manager->GetRecord().toolId, static_cast<int32_t>(row.tool));
    EXPECT_EQ(manager->GetRecord().variant, row.variant);
    (void)tool->SetProperty(row.property, 0.0f);
  }
}

}  // namespace
}  // namespace cursorvariant
