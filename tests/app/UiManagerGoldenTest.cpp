// What the UI manager's panes look like in the main window: a panel under the pen gets out of
// its way while the other stays, and both come back when the pen lifts. The pictures are
// compared with reviewed goldens.
#include <gtest/gtest.h>

#include <string>

#include "framework/image/CImage.h"
#include "support/GoldenImage.h"
#include "support/TestPaths.h"
#include "tests/app/UiManagerTestWorld.h"
#include "tests/app/WindowGolden.h"

namespace uimgoldentest {

using uimworld::FakePane;
using uimworld::Ptr;

class UiManagerGoldens : public uimworld::UiManagerWorld {
 protected:
  void SetUp() override {
    UiManagerWorld::SetUp();
    root->SetBackgroundColour(0xFF3A4252u);
    root->SetReady();
  }
  ::testing::AssertionResult Matches(const char* file) {
    root->Invalidate(0);
    return uimworld::MatchesWindowGolden(root, kWidth, kHeight, file);
  }
  // A panel made by the factory inside the main window, centred at (x, y), opened, with the
  // hide record of its own rectangle.
  FakePane* Panel(PaneId id, float x, float y) {
    auto* pane = dynamic_cast<FakePane*>(manager->GetPanel(id, nullptr, 1, root));
    EXPECT_NE(pane, nullptr);
    if (pane == nullptr) return nullptr;
    EXPECT_EQ(pane->GetTransformWidget()->SetCentre({x, y}, 1, 0), 0u);
    EXPECT_EQ(pane->Open(0, 1, 0, nullptr), kStatusOk);
    EXPECT_EQ(manager->AddHideRecord(
                  new CKV3PanelHideData{pane, pane->GetTransformWidget()->GetContentBounds()}),
              kStatusOk);
    return pane;
  }
};

TEST_F(UiManagerGoldens, APanelUnderThePenGetsOutOfItsWayAndComesBack) {
  Register({113001, 119001});
  FakePane* layers = Panel(113001, 200, 200);
  FakePane* swatches = Panel(119001, 560, 380);
  ASSERT_NE(layers, nullptr);
  ASSERT_NE(swatches, nullptr);
  EXPECT_TRUE(Matches("panels-shown.png"));

  const float pen[2] = {205.4f, 196.6f};
  EXPECT_EQ(manager->HandleMessage(0xFF00000Fu, 0, Ptr(pen), 1), 0);
  EXPECT_FALSE(layers->Shown());
  EXPECT_TRUE(swatches->Shown());
  EXPECT_TRUE(Matches("panel-out-of-the-way.png"));

  EXPECT_EQ(manager->HandleMessage(0xFF000011u, 0, 0, 1), 0);
  EXPECT_TRUE(layers->Shown());
  EXPECT_TRUE(Matches("panels-shown.png")) << "as before the stroke";
}

}  // namespace uimgoldentest
