// The tool settings panel as the program draws it from its packed resources: the sticker
// spray's rows and the fill tool's in its colour mode, under the interface's green tint.
#include <gtest/gtest.h>

#include "ToolSettingsWorld.h"

namespace toolsettingstest {
namespace {

TEST_F(SettingsWorld, TheSpraysAndTheFillToolsRowsAsDrawn) {
  const struct {
    uint32_t tool;
    const char* file;
  } cases[] = {{4920, "tool-settings-spray.png"}, {4921, "tool-settings-fill.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Select(c.tool);
    ASSERT_NE(OpenPane(), nullptr);
    EXPECT_TRUE(Matches(c.file));
    DropPane();
  }
}

}  // namespace
}  // namespace toolsettingstest
