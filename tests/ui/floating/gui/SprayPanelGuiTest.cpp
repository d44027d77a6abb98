// The spray variant panel in the real window: a pip dragged up with the mouse at the X server
// raises the tool's value one hundredth a pixel past the dead zone, and only that pip's.
#include <gtest/gtest.h>

#include <memory>

#include "ui/floating/SprayPanelSupport.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace sprayvariantgui {
namespace {

class SprayPanelGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    tool_ = std::make_unique<CStickerGun>();
    ASSERT_EQ(tool_->ResetSettings(2), 0u);  // every weight 0
    engine_.tool = tool_.get();
    SetEngineCommandTarget(&engine_);
  }
  void RemoveTargets() override {
    panel_.reset();
    SetEngineCommandTarget(nullptr);
    tool_.reset();
  }

  sprayvariant::SprayEngine engine_;
  std::unique_ptr<CStickerGun> tool_;
  std::unique_ptr<CKV3SprayVariantPanel> panel_;
};

TEST_F(SprayPanelGui, DraggingAPipUpRaisesItsValue) {
  panel_ = std::make_unique<CKV3SprayVariantPanel>();
  panel_->destroyWhenClosed = 0;
  ASSERT_EQ(panel_->Create(&engine_, root_, 0), 0u);
  ASSERT_EQ(panel_->Open(0, 1, 0, &engine_), 0u);
  ASSERT_TRUE(Shown(*panel_));
  CWidget* pip = panel_->FindPip(4, 3);
  ASSERT_NE(pip, nullptr);
  const IPoint from = ScreenPoint(*panel_, pip);
  x_.MoveTo(from.x, from.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  const int start = app_->ticks;
  // 40 pixels up in four steps, then let go.
  app_->onTick = [&, start](int tick) {
    for (int step = 1; step <= 4; ++step)
      if (tick == start + 5 * step) x_.MoveTo(from.x, from.y - 10 * step);
    if (tick == start + 40) x_.Button(1, false);
  };
  x_.Button(1, true);
  ASSERT_TRUE(PumpUntil([&] { return app_->ticks >= start + 40; }));
  (void)PumpUntil([] { return false; }, 200'000);
  app_->onTick = nullptr;
  EXPECT_NEAR(tool_->GetVariantValue(4, 3), 0.4f, 1e-5f);
  EXPECT_EQ(tool_->GetVariantValue(4, 2), 0.0f);
  EXPECT_EQ(tool_->GetVariantValue(3, 3), 0.0f);
  EXPECT_GE(engine_.announced, 1);
}

}  // namespace
}  // namespace sprayvariantgui
