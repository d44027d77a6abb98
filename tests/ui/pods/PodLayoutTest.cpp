// Where the pods stand in a 1920 x 1080 container: the columns rising from the bottom corners,
// the runs along the bottom edge after the separators, the top row, and the corner pop-ups that
// take their pods' places while docked.
#include "PodWorld.h"

namespace {

using podtest::PodWorld;

// The pod heights and widths of the world: tool and colour 80 x 40, the menu 60 x 30, the
// glass 40 x 40, every other pod 64 x 34.
struct Place {
  uint32_t id;
  IPoint at;
};

class PodLayout : public PodWorld {};

TEST_F(PodLayout, AllPodsVisibleStandInTheirColumnsRunsAndRow) {
  Build();
  const Place expected[] = {
      // Left column from the bottom-left corner: 10 in, 10 between.
      {pod_id::kTool, {10, 1030}},
      {pod_id::kSettings, {10, 986}},
      {pod_id::kStencils, {10, 942}},
      {pod_id::kStickers, {10, 898}},
      // After the separator, the run starts 20 right of the tool pod's width.
      {pod_id::kPresets, {100, 1036}},
      // Right column from the bottom-right corner.
      {pod_id::kColour, {1830, 1030}},
      {pod_id::kRefs, {1846, 986}},
      {pod_id::kTrace, {1846, 942}},
      {pod_id::kLayer, {1846, 898}},
      // The glass is hidden until the engine says it can clean: the samples pod runs first.
      {pod_id::kSamples, {1920 - 100 - 64, 1036}},
      {pod_id::kMenu, {10, 10}},
  };
  for (const Place& p : expected) {
    SCOPED_TRACE(p.id);
    EXPECT_TRUE(Shown(p.id));
    EXPECT_EQ(PodAt(p.id).x, p.at.x);
    EXPECT_EQ(PodAt(p.id).y, p.at.y);
  }
  EXPECT_FALSE(Shown(pod_id::kGlass));
}

TEST_F(PodLayout, TheShownGlassTakesItsPlaceInTheRightRun) {
  Build();
  (void)pods_->HandleMessage(pod_msg::kToolNotice, 0, 0, 1);  // the engine can clean: shown
  ASSERT_TRUE(Shown(pod_id::kGlass));
  EXPECT_EQ(PodAt(pod_id::kGlass).x, 1920 - 100 - 40);
  EXPECT_EQ(PodAt(pod_id::kGlass).y, 1030);
  EXPECT_EQ(PodAt(pod_id::kSamples).x, 1920 - 150 - 64);
}

TEST_F(PodLayout, ADockedToolPickerStandsForTheToolPod) {
  Build();
  CKV3Pane* picker = Pane(pod_id::kToolPickerPane);
  ASSERT_NE(picker, nullptr);
  ASSERT_EQ(picker->Open(0, 1, 0, pods_.get()), 0u);
  const IPoint ext{picker->GetTransformWidget()->GetWidth(),
                   picker->GetTransformWidget()->GetHeight()};
  EXPECT_FALSE(Shown(pod_id::kTool));
  // The column starts above the picker, the run 20 pixels right of its width.
  EXPECT_EQ(PodAt(pod_id::kSettings).y, 1080 - (10 + ext.y + 10) - 34);
  EXPECT_EQ(PodAt(pod_id::kPresets).x, ext.x + 20);
  // The picker itself stands in the bottom-left corner, 10 pixels in.
  const FPoint centre = picker->GetTransformWidget()->GetCentre();
  EXPECT_EQ(centre.x, static_cast<float>(ext.x / 2 + 10));
  EXPECT_EQ(centre.y, static_cast<float>(1080 - (ext.y / 2 + 10)));
  ASSERT_EQ(picker->Close(0, 1, 0), 0u);
  EXPECT_TRUE(Shown(pod_id::kTool));
  EXPECT_EQ(PodAt(pod_id::kPresets).x, 100);
}

TEST_F(PodLayout, ADockedColourPickerStandsForTheColourPodAndTheRightColumnRisesAboveIt) {
  Build();
  CKV3Pane* picker = Pane(pod_id::kColourPickerPane);
  ASSERT_NE(picker, nullptr);
  ASSERT_EQ(picker->Open(0, 1, 0, pods_.get()), 0u);
  const IPoint ext{picker->GetTransformWidget()->GetWidth(),
                   picker->GetTransformWidget()->GetHeight()};
  EXPECT_FALSE(Shown(pod_id::kColour));
  // The column rises above the picker, 10 pixels from the right edge, the run 20 pixels left
  // of the picker's width.
  struct Row {
    uint32_t id;
    int32_t y;
  };
  const int32_t base = 1080 - (10 + ext.y + 10);
  for (const Row r : {Row{pod_id::kRefs, base - 34}, Row{pod_id::kTrace, base - 34 - 44},
                      Row{pod_id::kLayer, base - 34 - 88}}) {
    SCOPED_TRACE(r.id);
    EXPECT_TRUE(Shown(r.id));
    EXPECT_EQ(PodAt(r.id).x, 1920 - 10 - 64);
    EXPECT_EQ(PodAt(r.id).y, r.y);
  }
  EXPECT_TRUE(Shown(pod_id::kSamples));
  EXPECT_EQ(PodAt(pod_id::kSamples).x, 1920 - (ext.x + 20) - 64);
  // The picker itself stands in the bottom-right corner, 10 pixels in.
  const FPoint centre = picker->GetTransformWidget()->GetCentre();
  EXPECT_EQ(centre.x, static_cast<float>(1920 - (ext.x / 2 + 10)));
  EXPECT_EQ(centre.y, static_cast<float>(1080 - (ext.y / 2 + 10)));
  ASSERT_EQ(picker->Close(0, 1, 0), 0u);
  EXPECT_TRUE(Shown(pod_id::kColour));
  EXPECT_EQ(PodAt(pod_id::kRefs).y, 986);
}

TEST_F(PodLayout, AHiddenToolPodWithoutAPickerStartsTheRunAfterTheFirstVisiblePod) {
  struct Case {
    const char* name;
    std::vector<uint32_t> hide;
    int32_t presetsX;
  };
  const Case cases[] = {
      {"tool hidden", {pod_id::kTool}, 64 + 20},
      {"whole column hidden",
       {pod_id::kTool, pod_id::kSettings, pod_id::kStencils, pod_id::kStickers},
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build();
    for (uint32_t id : c.hide) pods_->SetPodHidden(id, 1);
    EXPECT_EQ(PodAt(pod_id::kPresets).x, c.presetsX);
    for (uint32_t id : c.hide) EXPECT_FALSE(Shown(id));
    pods_.reset();
  }
}

TEST_F(PodLayout, AHiddenPodLeavesNoGap) {
  Build();
  const IPoint stencils = PodAt(pod_id::kStencils);
  pods_->SetPodHidden(pod_id::kStencils, 1);
  EXPECT_EQ(PodAt(pod_id::kStickers).y, stencils.y);
  pods_->SetPodHidden(pod_id::kRefs, 1);
  EXPECT_EQ(PodAt(pod_id::kTrace).y, 986);
  EXPECT_EQ(PodAt(pod_id::kLayer).y, 942);
}

TEST_F(PodLayout, FloatingPopupsAreNeitherPlacedNorCounted) {
  Build();
  for (uint32_t id : {pod_id::kToolPickerPane, pod_id::kColourPickerPane, pod_id::kMenuBarPane}) {
    SCOPED_TRACE(id);
    auto pane = std::make_unique<podtest::PodTestPane>(id, 300, 160);
    ASSERT_EQ(pane->Create(pods_.get(), nullptr, 0), 0u);  // in a window of its own
    const FPoint before = pane->GetTransformWidget()->GetCentre();
    host_.panes[id] = std::move(pane);
    CKV3Pane* floating = host_.panes[id].get();
    ASSERT_EQ(floating->Open(0, 1, 0, pods_.get()), 0u);
    pods_->PlaceCornerPanels(pod_id::kLeftGroup | pod_id::kRightGroup);
    EXPECT_EQ(floating->GetTransformWidget()->GetCentre().x, before.x);
    EXPECT_EQ(floating->GetTransformWidget()->GetCentre().y, before.y);
    ASSERT_EQ(floating->Close(0, 1, 0), 0u);
  }
  // Neither its pod is hidden nor its extent counted: the runs stand as with no pop-ups.
  EXPECT_TRUE(Shown(pod_id::kTool));
  EXPECT_TRUE(Shown(pod_id::kColour));
  EXPECT_TRUE(Shown(pod_id::kMenu));
  pods_->SetPodHidden(pod_id::kTool, 1);
  pods_->SetPodHidden(pod_id::kColour, 1);
  EXPECT_EQ(pods_->GetPodExtent(pod_id::kTool).x, 0);
  EXPECT_EQ(pods_->GetPodExtent(pod_id::kColour).x, 0);
  EXPECT_EQ(PodAt(pod_id::kPresets).x, 84);
}

TEST_F(PodLayout, ABuildWithoutContainerOrWithAMissingPodWidgetFails) {
  podtest::CodePodManager none;
  CWidget bare;
  EXPECT_EQ(none.Build(&bare), 6u);
  EXPECT_EQ(none.FindPod(pod_id::kTool), nullptr);
  podtest::CodePodManager broken;
  broken.missing = pod_id::kRefs;
  EXPECT_EQ(broken.Build(root_), 24u);
  // The pods made before stay; none after.
  EXPECT_NE(broken.FindPod(pod_id::kColour), nullptr);
  EXPECT_EQ(broken.FindPod(pod_id::kLayer), nullptr);
}

}  // namespace
