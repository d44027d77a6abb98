// The gradient editor in the real window: a press at the X server on the colour bar adds a
// point, a drag takes its marker past its neighbour, and OK makes the edited gradient current.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/backbone/gradients/CGradientDef.h"
#include "framework/core/gCCmdTarget.h"
#include "ui/floating/gradients/CKV4GradientPane.h"
#include "ui/floating/gradients/CKV4GradientPoint.h"
#include "ui/floating/gradients/GradientIds.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace gradientgui {
namespace {

namespace gi = gradient_ids;

// The gradient manager as the editor reaches it: the current gradient through 0xFF00117F.
class GuiGradientEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id != gi::kMsgCurrentGradient || b == 0) return 0;
    auto** slot = reinterpret_cast<CGradientDef**>(b);
    if (flag == 0) {
      *slot = &current;
      return 0;
    }
    ++sets;
    return *slot != nullptr ? current.CopyFrom(**slot) : kStatusBadParameter;
  }
  CGradientDef current;
  int sets = 0;
};

class GradientEditorGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    for (float p : {0.0f, 0.5f, 1.0f}) {
      KVGradientPoint point;
      point.position = p;
      point.red = p;
      point.blue = 1.0f - p;
      ASSERT_EQ(engine_.current.ColourPoints().AddKey(point), 0u);
    }
    SetEngineCommandTarget(&engine_);
  }
  void RemoveTargets() override {
    pane_.reset();
    SetEngineCommandTarget(nullptr);
  }
  // The screen point at bar x `x`, in the bar's middle row.
  IPoint OnBar(CWidget* bar, int32_t x) {
    const IPoint middle = ScreenPoint(*pane_, bar);
    return {middle.x - bar->GetWidth() / 2 + x, middle.y};
  }

  GuiGradientEngine engine_;
  std::unique_ptr<CKV4GradientPane> pane_;
};

TEST_F(GradientEditorGui, AClickAddsAPointADragTakesItPastItsNeighbourAndOkKeepsIt) {
  pane_ = std::make_unique<CKV4GradientPane>();
  pane_->destroyWhenClosed = 0;
  ASSERT_EQ(pane_->Create(&engine_, root_, 0), 0u);
  ASSERT_EQ(pane_->Open(0, 1, 0, &engine_), 0u);
  ASSERT_TRUE(Shown(*pane_));
  CWidget* bar = pane_->GetColourBar();
  const int32_t span = bar->GetWidth() - 20;
  // A quarter of the way along.
  Click(OnBar(bar, 10 + span / 4));
  ASSERT_TRUE(PumpUntil([&] { return pane_->GetWorkingGradient()->ColourPoints().Count() == 4; }))
      << "the click added no point";
  CKV4GradientPoint* added = pane_->GetSelection();
  ASSERT_NE(added, nullptr);
  const uint32_t id = added->GetPointId();
  ASSERT_EQ(pane_->GetWorkingGradient()->FindColourPointIndex(id), 1);
  // Press on the new marker, let it settle, then drag to three quarters, past the middle point.
  const IPoint from = ScreenPoint(*pane_, added->GetWidget());
  const IPoint to = OnBar(bar, 10 + span * 3 / 4);
  x_.MoveTo(from.x, from.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  int step = 0;
  app_->onTick = [&](int) {
    ++step;
    if (step < 10) return;  // the press settles first
    const int k = step - 10;
    if (k <= 20) {
      x_.MoveTo(from.x + (to.x - from.x) * k / 20, from.y);
    } else if (k == 30) {
      x_.Button(1, false);
    }
  };
  x_.Button(1, true);
  const bool moved = PumpUntil(
      [&] { return pane_->GetWorkingGradient()->FindColourPointIndex(id) == 2 && step >= 40; },
      10'000'000);
  app_->onTick = nullptr;
  x_.Button(1, false);
  ASSERT_TRUE(moved) << "the drag did not take the point past its neighbour: points "
                     << pane_->GetWorkingGradient()->ColourPoints().Count() << " index "
                     << pane_->GetWorkingGradient()->FindColourPointIndex(id) << " steps " << step
                     << " from " << from.x << "," << from.y << " to " << to.x;
  EXPECT_EQ(pane_->GetSelection(), added);
  const float position = pane_->GetWorkingGradient()->ColourPoints()[2].position;
  EXPECT_NEAR(position, 0.75f, 0.02f);
  CWidget* ok = pane_->GetRootWidget()->FindChildById(kControlPaneOkId);
  ASSERT_NE(ok, nullptr);
  Click(ScreenPoint(*pane_, ok));
  ASSERT_TRUE(PumpUntil([&] { return engine_.sets == 1; })) << "OK never set the gradient";
  ASSERT_EQ(engine_.current.ColourPoints().Count(), 4);
  EXPECT_FLOAT_EQ(engine_.current.ColourPoints()[2].position, position);
  EXPECT_FLOAT_EQ(engine_.current.ColourPoints()[1].position, 0.5f);
}

}  // namespace
}  // namespace gradientgui
