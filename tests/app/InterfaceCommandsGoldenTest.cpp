// What the interface commands change in the main window: "Set Background Colour" repaints the
// backdrop in the engine's current colour. The pictures are compared with reviewed goldens.
#include "InterfaceCommandsWorld.h"
#include "WindowGolden.h"

namespace ifcmdgolden {

class InterfaceGoldens : public ifcmd::InterfaceCommandsWorld {
 protected:
  void SetUp() override {
    InterfaceCommandsWorld::SetUp();
    root->SetBackgroundColour(0xFF3A4252u);
    root->SetReady();
  }
  ::testing::AssertionResult Matches(const char* file) {
    return uimworld::MatchesWindowGolden(root, kWidth, kHeight, file);
  }
};

TEST_F(InterfaceGoldens, TheBackdropTakesTheCurrentColour) {
  root->Invalidate(0);
  EXPECT_TRUE(Matches("backdrop-before-colour.png"));
  engine.AnswerWord(0xFF001178u, 0xFFB0703Cu);
  // The command marks the backdrop for drawing itself: nothing else is invalidated here.
  EXPECT_EQ(Run(0xB2DFA09Bu), 0u);
  EXPECT_TRUE(Matches("backdrop-current-colour.png"));
}

}  // namespace ifcmdgolden
