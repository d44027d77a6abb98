// The layer panel as the program draws it from its packed resources: a painting with a group,
// a hidden, a locked and a blended layer and a dial at 35 %, under a green and a grey tint.
#include <gtest/gtest.h>

#include "LayerPaneWorld.h"

namespace layerpanetest {
namespace {

class LayerPaneGolden : public LayerPaneWorld {
 public:
  void SetUp() override {
    LayerPaneWorld::SetUp();
    NewPainting(400, 300);
    Add(-1);  // 1
    Add(1);   // a group around nothing yet
    SetProp(kMsgLayerOpacity, 1, 0.35f);
    SetProp(kMsgBlendMode, 1, 0.0f, static_cast<int32_t>(3000000194u));
    SetProp(kMsgLayerVisibility, 0, 0.0f);
    SetProp(kMsgLockAll, 1, 1.0f, 1);
    Name(1, u"Sketch");
  }
};

TEST_F(LayerPaneGolden, GroupsBadgesLocksAndADialUnderTwoTints) {
  const struct {
    uint32_t tint;
    const char* file;
  } cases[] = {{0xFF3C8C50u, "layer-panel-green.png"}, {0xFF9A9A9Au, "layer-panel-grey.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    host_.tintColour = c.tint;
    ASSERT_NE(OpenPane(), nullptr);
    EXPECT_TRUE(Matches(c.file));
    pane_.reset();
  }
}

}  // namespace
}  // namespace layerpanetest
