// The canvas mover as the program draws it from its packed resources over the real canvas: the
// dial at rest in light grey and turned, and at full highlight in the interface tint.
#include <gtest/gtest.h>

#include "MoverWorld.h"
#include "framework/widgets/CImWidget.h"
#include "ui/floating/mover/CKV4SymmetryPuck.h"

namespace moverworld {
namespace {

class CanvasMoverGoldenTest : public MoverWorld {};

TEST_F(CanvasMoverGoldenTest, TheDialAtRestAndTurnedInGreyAndTint) {
  CImWidget* dial = pane_->GetDial();
  ASSERT_NE(dial, nullptr);
  struct Shot {
    float turns;
    uint32_t amount;
    const char* file;
  };
  ui_.tint = 0xFF3F7FC8u;
  ASSERT_EQ(pane_->SetColour(ui_.tint, 0), 0u);
  for (const Shot& s :
       {Shot{0.0f, 0, "mover-rotation-0-grey.png"}, Shot{0.3f, 0, "mover-rotation-03-grey.png"},
        Shot{0.0f, 255, "mover-rotation-0-tinted.png"},
        Shot{0.3f, 255, "mover-rotation-03-tinted.png"}}) {
    float zoom = s.turns == 0.0f ? 1.0f : 0.75f;
    (void)pane_->HandleMessage(mover_ids::kMsgZoom, 0, reinterpret_cast<uint64_t>(&zoom), 1);
    (void)dial->SetUserData(0, s.amount);
    ASSERT_EQ(pane_->ShowRotation(s.turns, 1), 0u);
    EXPECT_TRUE(Matches(s.file)) << s.file;
  }
}

TEST_F(CanvasMoverGoldenTest, ThePuckRadialAndMirrored) {
  ASSERT_EQ(pane_->Close(0, 1, 0), 0u);
  auto* symmetry = symmetryHost_.symmetry;
  symmetry->SetActive(1, 0);
  symmetry->SetCentre({0.3f, 0.6f}, 0);
  auto puck = std::make_unique<CKV4SymmetryPuck>();
  ASSERT_EQ(puck->Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(puck->Open(0, 1, 0, &owner_), 0u);
  struct Shot {
    int32_t type;
    const char* file;
  };
  for (const Shot& s : {Shot{3, "puck-radial.png"}, Shot{4, "puck-mirror.png"}}) {
    (void)puck->HandleMessage(puck_ids::kMsgType, 0, reinterpret_cast<uint64_t>(&s.type), 1);
    // The icon's change fades through: the picture is taken once it has come to rest.
    for (int i = 0; i < 20 && puck->IsIconFading(); ++i) {
      Advance(20);
      (void)CKV4SymmetryPuck::OnPuckHeartbeat(puck.get(), nullptr);
    }
    EXPECT_TRUE(Matches(s.file)) << s.file;
  }
}

}  // namespace
}  // namespace moverworld
