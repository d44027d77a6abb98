// The symmetry puck as the started program makes it when a person turns symmetry on: it lies
// in the main window's backdrop, on the symmetry centre over the canvas (and looks so where the
// guides cross), and when the main window goes first it lets go of its widgets, so that the
// panes' shut-down touches none.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "HeadlessAppWorld.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/image/CImage.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/GoldenImage.h"
#include "ui/floating/mover/CKV4SymmetryPuck.h"

namespace puckinprogram {
namespace {

constexpr uint32_t kToggleSymmetry = 0xB2DFA150u;

class PuckInProgram : public appworld::HeadlessAppWorld {
 protected:
  CKV4SymmetryPuck* Puck() {
    return dynamic_cast<CKV4SymmetryPuck*>(
        ui_->GetPanel(static_cast<PaneId>(puck_ids::kPane), nullptr, 0, nullptr));
  }
  // The symmetry centre in the main backdrop's pixels, through the canvas's view.
  FPoint CentreInBackdrop() {
    CCanvas* canvas = engine_->GetCanvas();
    CProjectInfo* painting = nullptr;
    (void)engine_->HandleMessage(puck_ids::kMsgFetchPainting, 0,
                                 reinterpret_cast<uint64_t>(&painting), 0);
    EXPECT_NE(painting, nullptr);
    if (canvas == nullptr || painting == nullptr) return {};
    const FPoint centre = engine_->GetSymmetry().GetCentre();
    const FPoint view =
        canvas->CanvasToView(FPoint{centre.x * static_cast<float>(painting->width),
                                    centre.y * static_cast<float>(painting->height)});
    IPoint p{static_cast<int32_t>(std::lround(view.x)), static_cast<int32_t>(std::lround(view.y))};
    canvas->GetViewWidget()->LocalToRoot(p);
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
  }
};

TEST_F(PuckInProgram, TurnedOnItLiesInTheMainWindowOnTheSymmetryCentre) {
  ui_->SetTransitions(0);  // shown at once, as with the preferences' transitions off
  ASSERT_NE(ui_->HandleCommand(kToggleSymmetry, nullptr, nullptr), 0xFFFFFFFFu);
  CKV4SymmetryPuck* puck = Puck();
  ASSERT_NE(puck, nullptr) << "turning symmetry on made no puck";
  CXFormWidget* transform = puck->GetTransformWidget();
  ASSERT_NE(transform, nullptr);
  ASSERT_EQ(transform->IsVisible(), 1u) << "the puck is not shown";
  EXPECT_EQ(puck->GetPaneWindow(), nullptr) << "the puck has a window of its own";
  CWindowBase* main = GetMainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(transform->GetBackdrop(), dynamic_cast<CBackdrop*>(main->GetRootWidget()));
  const FPoint at = transform->GetCentre();
  const FPoint centre = CentreInBackdrop();
  EXPECT_NEAR(at.x, centre.x, 1.0f);
  EXPECT_NEAR(at.y, centre.y, 1.0f);
  IRect client;
  main->GetClientRect(client);
  EXPECT_TRUE(at.x >= 0.0f && at.y >= 0.0f &&
              at.x < static_cast<float>(client.right - client.left) &&
              at.y < static_cast<float>(client.bottom - client.top))
      << "at " << at.x << ", " << at.y;
}

// What a person sees: the puck over the canvas where the mirror's two guides cross.
TEST_F(PuckInProgram, LooksAsReviewedOnTheGuidesCrossing) {
  ui_->SetTransitions(0);
  ASSERT_NE(ui_->HandleCommand(kToggleSymmetry, nullptr, nullptr), 0xFFFFFFFFu);
  CKV4SymmetryPuck* puck = Puck();
  ASSERT_NE(puck, nullptr);
  auto* root = dynamic_cast<CBackdrop*>(GetMainWindow()->GetRootWidget());
  ASSERT_NE(root, nullptr);
  root->Invalidate(0);
  ASSERT_EQ(root->RenderInvalidArea(), 0u);
  root->ClearInvalidRegion();
  plat::PixelView view;
  ASSERT_TRUE(root->GetWindowImage(view));
  constexpr int32_t kSide = 120;
  const FPoint at = puck->GetTransformWidget()->GetCentre();
  const int32_t left = static_cast<int32_t>(at.x) - kSide / 2;
  const int32_t top = static_cast<int32_t>(at.y) - kSide / 2;
  ASSERT_TRUE(left >= 0 && top >= 0 && left + kSide <= view.width && top + kSide <= view.height);
  CImage shot(kSide, kSide);
  auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
  const int64_t stride = shot.GetStride() / 4;
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x)
      out[y * stride + x] = view.pixels[(top + y) * view.stride + left + x];
  EXPECT_TRUE(
      golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/puck-on-centre.png"));
}

// The main window closed before the interface's shut-down, as a window taken away by the
// system is: the puck's widgets went with its backdrop, and it holds none of them.
TEST_F(PuckInProgram, AMainWindowGoneFirstTakesThePucksWidgetsWithIt) {
  ASSERT_NE(ui_->HandleCommand(kToggleSymmetry, nullptr, nullptr), 0xFFFFFFFFu);
  CKV4SymmetryPuck* puck = Puck();
  ASSERT_NE(puck, nullptr);
  ASSERT_NE(puck->GetTransformWidget(), nullptr);
  CWindowBase* main = GetMainWindow();
  ASSERT_NE(main, nullptr);
  SetMainWindow(nullptr);
  main->Destroy();
  EXPECT_EQ(puck->GetTransformWidget(), nullptr);
  EXPECT_EQ(puck->FindPuckControl(), nullptr);
  // The shut-down that follows (the world's tear-down) tells the puck again and finds nothing.
}

}  // namespace
}  // namespace puckinprogram
