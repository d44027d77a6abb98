// What the interface commands change in the main window: "Set Background Colour" repaints the
// backdrop in the engine's current colour. The pictures are compared with reviewed goldens.
#include "InterfaceCommandsWorld.h"
#include "framework/image/CImage.h"
#include "support/GoldenImage.h"
#include "support/TestPaths.h"

namespace ifcmdgolden {

class InterfaceGoldens : public ifcmd::InterfaceCommandsWorld {
 protected:
  void SetUp() override {
    InterfaceCommandsWorld::SetUp();
    root->SetBackgroundColour(0xFF3A4252u);
    root->SetReady();
  }
  ::testing::AssertionResult Matches(const char* file) {
    if (root->RenderInvalidArea() != 0) return ::testing::AssertionFailure() << "not drawn";
    root->ClearInvalidRegion();
    plat::PixelView view;
    if (!root->GetWindowImage(view)) return ::testing::AssertionFailure() << "no image";
    CImage shot(kWidth, kHeight);
    auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
    const int64_t stride = shot.GetStride() / 4;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) out[y * stride + x] = view.pixels[y * view.stride + x];
    return golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/" + file);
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
