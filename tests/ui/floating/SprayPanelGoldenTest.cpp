// The spray variant panel as the program draws it from its packed resources, over the real
// spray tool's default variants: the read-out beside a pip near the left edge (boxes on the
// right) and one near the right edge (boxes on the left).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PackedFloatingWorld.h"
#include "SprayPanelSupport.h"
#include "framework/widgets/xform/CXFormWidget.h"

namespace sprayvariant {
namespace {

class SprayPanelGoldenTest : public floatingpacked::PackedFloatingWorld {
 public:
  void SetUp() override {
    PackedFloatingWorld::SetUp();
    tool_ = std::make_unique<CStickerGun>();
    ASSERT_EQ(tool_->ResetSettings(0), 0u);
    engine_.tool = tool_.get();
    SetEngineCommandTarget(&engine_);
  }
  void TearDown() override {
    SetEngineCommandTarget(nullptr);
    tool_.reset();
    PackedFloatingWorld::TearDown();
  }

  SprayEngine engine_;
  std::unique_ptr<CStickerGun> tool_;
};

TEST_F(SprayPanelGoldenTest, MixedValuesWithTheReadoutOnEitherSide) {
  // Values of every kind: full, partial, negative and none.
  tool_->SetVariantValue(-0.6f, 2, 1);
  tool_->SetVariantValue(0.25f, 3, 4);
  tool_->SetVariantValue(-1.0f, 5, 15);
  tool_->SetVariantValue(0.8f, 8, 14);
  auto panel = std::make_unique<CKV3SprayVariantPanel>();
  panel->destroyWhenClosed = 0;
  ASSERT_EQ(panel->Create(&owner_, root_, 0), 0u);
  ASSERT_NE(panel->GetGrid(), nullptr);
  EXPECT_EQ(panel->GetGrid()->GetChildCount(), kSprayRows * kSprayColumns);
  ASSERT_NE(panel->GetShadingMask(), nullptr);
  ASSERT_EQ(panel->Open(0, 1, 0, &owner_), 0u);
  // Where a first opening over this root puts it: a placement an earlier case of the program
  // left behind must not move the picture.
  ASSERT_EQ(panel->GetTransformWidget()->SetCentre({400.0f, 300.0f}, 1, 0), 0u);
  ASSERT_EQ(panel->ShowReadout(2, 1), 0u);
  EXPECT_EQ(panel->GetReadoutSide(), 0);
  EXPECT_TRUE(Matches("spray_variants_readout_right.png"));
  ASSERT_EQ(panel->ShowReadout(5, 15), 0u);
  EXPECT_EQ(panel->GetReadoutSide(), 1);
  EXPECT_TRUE(Matches("spray_variants_readout_left.png"));
}

}  // namespace
}  // namespace sprayvariant
