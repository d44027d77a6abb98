// Pods and their panels: a pod hides while its panel is open and comes back when it closes;
// the user's hidden pods; the pods under the pen during a stroke.
#include "PodWorld.h"

namespace {

using podtest::PodWorld;

class PodPanels : public PodWorld {};

TEST_F(PodPanels, EachPanelHidesItsPodWhileOpen) {
  Build();
  struct Row {
    uint32_t pane;
    uint32_t pod;
  };
  const Row rows[] = {
      {pod_id::kMenuBarPane, pod_id::kMenu},           {pod_id::kToolPickerPane, pod_id::kTool},
      {pod_id::kColourPickerPane, pod_id::kColour},    {pod_id::kPresetsPanel, pod_id::kPresets},
      {pod_id::kLayerPanel, pod_id::kLayer},           {pod_id::kTracingPanel, pod_id::kTrace},
      {pod_id::kSwatchPanel, pod_id::kSamples},        {pod_id::kStencilPanel, pod_id::kStencils},
      {pod_id::kStickerPanel, pod_id::kStickers},      {pod_id::kReferencesPanel, pod_id::kRefs},
      {pod_id::kToolSettingsPanel, pod_id::kSettings},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pane);
    EXPECT_EQ(CKV3PodManager::PodIdForPanel(row.pane), row.pod);
    CKV3Pane* pane = Pane(row.pane);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Open(0, 1, 0, pods_.get()), 0u);
    EXPECT_FALSE(Shown(row.pod));
    EXPECT_EQ(pods_->IsPanelOpen(row.pane), 1u);
    ASSERT_EQ(pane->Close(0, 1, 0), 0u);
    EXPECT_TRUE(Shown(row.pod));
    EXPECT_EQ(pods_->IsPanelOpen(row.pane), 0u);
  }
  EXPECT_EQ(CKV3PodManager::PodIdForPanel(5000), 0xFFFFFFFFu);
  // The menu bar opened from its pod stands at the pod's place, 2 pixels higher.
  CKV3Pane* bar = Pane(pod_id::kMenuBarPane);
  ASSERT_EQ(bar->Open(0, 1, 0, pods_.get()), 0u);
  const CXFormWidget* t = bar->GetTransformWidget();
  EXPECT_EQ(t->GetCentre().x, static_cast<float>(10 + t->GetWidth() / 2));
  EXPECT_EQ(t->GetCentre().y, static_cast<float>(8 + t->GetHeight() / 2));
}

TEST_F(PodPanels, AUserHiddenPodStaysHiddenWhenItsPanelCloses) {
  Build();
  CKV3Pane* layers = Pane(pod_id::kLayerPanel);
  ASSERT_EQ(layers->Open(0, 1, 0, pods_.get()), 0u);
  pods_->SetPodHidden(pod_id::kLayer, 1);
  ASSERT_EQ(layers->Close(0, 1, 0), 0u);
  EXPECT_FALSE(Shown(pod_id::kLayer));
  // Shown again while its panel is open, it waits for the panel to close.
  ASSERT_EQ(layers->Open(0, 1, 0, pods_.get()), 0u);
  pods_->SetPodHidden(pod_id::kLayer, 0);
  EXPECT_FALSE(Shown(pod_id::kLayer));
  ASSERT_EQ(layers->Close(0, 1, 0), 0u);
  EXPECT_TRUE(Shown(pod_id::kLayer));
}

TEST_F(PodPanels, HidingTwiceKeepsOneEntryAndShowingRemovesThemAll) {
  Build();
  pods_->SetPodHidden(pod_id::kRefs, 1);
  pods_->SetPodHidden(pod_id::kRefs, 1);
  pods_->TogglePodHidden(pod_id::kSamples);
  EXPECT_EQ(std::vector<uint32_t>(pods_->HiddenPods().begin(), pods_->HiddenPods().end()),
            (std::vector<uint32_t>{pod_id::kRefs, pod_id::kSamples}));
  EXPECT_FALSE(Shown(pod_id::kRefs));
  pods_->TogglePodHidden(pod_id::kRefs);
  EXPECT_EQ(pods_->IsPodHidden(pod_id::kRefs), 0u);
  EXPECT_TRUE(Shown(pod_id::kRefs));
  EXPECT_EQ(pods_->HiddenPods().Count(), 1);
}

TEST_F(PodPanels, TogglePanelOpensAndClosesAndToggleMainPanelsMovesTheCornersTogether) {
  Build();
  ASSERT_EQ(pods_->TogglePanel(pod_id::kLayerPanel), 0u);
  EXPECT_EQ(pods_->IsPanelOpen(pod_id::kLayerPanel), 1u);
  ASSERT_EQ(pods_->TogglePanel(pod_id::kLayerPanel), 0u);
  EXPECT_EQ(pods_->IsPanelOpen(pod_id::kLayerPanel), 0u);
  EXPECT_EQ(pods_->TogglePanel(7777), 24u);
  pods_->ToggleMainPanels();
  for (uint32_t id : {pod_id::kToolPickerPane, pod_id::kColourPickerPane, pod_id::kMenuBarPane})
    EXPECT_EQ(pods_->IsPanelOpen(id), 1u) << id;
  EXPECT_FALSE(Shown(pod_id::kTool));
  EXPECT_FALSE(Shown(pod_id::kColour));
  pods_->ToggleMainPanels();
  for (uint32_t id : {pod_id::kToolPickerPane, pod_id::kColourPickerPane, pod_id::kMenuBarPane})
    EXPECT_EQ(pods_->IsPanelOpen(id), 0u) << id;
  EXPECT_TRUE(Shown(pod_id::kTool));
  // While the container is hidden nothing opens.
  container_->SetVisible(0, 0);
  ASSERT_EQ(pods_->TogglePanel(pod_id::kLayerPanel), 0u);
  EXPECT_EQ(pods_->IsPanelOpen(pod_id::kLayerPanel), 0u);
}

TEST_F(PodPanels, APodUnderThePenGoesForTheStrokeAndPodsHiddenBeforeStayHidden) {
  Build();
  pods_->SetPodHidden(pod_id::kStencils, 1);
  (void)pods_->HandleMessage(pod_msg::kStrokeStart, 0, 0, 1);
  const IRect settings = PodWidget(pod_id::kSettings)->GetContentBounds();
  pods_->HidePodAt({settings.left, settings.top});  // the edge counts
  EXPECT_FALSE(Shown(pod_id::kSettings));
  pods_->HidePodAt({900, 500});  // over no pod
  EXPECT_TRUE(Shown(pod_id::kTool));
  pods_->ShowAllPods();
  EXPECT_TRUE(Shown(pod_id::kSettings));
  EXPECT_FALSE(Shown(pod_id::kStencils));
  // A second stroke starts afresh.
  (void)pods_->HandleMessage(pod_msg::kStrokeStart, 0, 0, 1);
  pods_->HidePodAt({settings.left + 3, settings.top + 3});
  EXPECT_FALSE(Shown(pod_id::kSettings));
  pods_->ShowAllPods();
  EXPECT_TRUE(Shown(pod_id::kSettings));
}

TEST_F(PodPanels, TheUiHostsCallsReachThePods) {
  Build();
  // The UI manager knows the pods only as something that gets out of the pen's way.
  PodHiding* hiding = pods_.get();
  (void)pods_->HandleMessage(pod_msg::kStrokeStart, 0, 0, 1);
  const IRect settings = PodWidget(pod_id::kSettings)->GetContentBounds();
  hiding->HidePodAt({settings.left + 1, settings.top + 1});
  EXPECT_FALSE(Shown(pod_id::kSettings));
  hiding->ShowHiddenPods();
  EXPECT_TRUE(Shown(pod_id::kSettings));

  // The panel states hide and show the container with the other panels...
  pods_->ShowPodPanel(0);
  EXPECT_EQ(container_->IsVisible(), 0u);
  pods_->ShowPodPanel(1);
  EXPECT_EQ(container_->IsVisible(), 1u);
  // ...and lay the pods out again after a scale or turn.
  const IPoint tool = PodAt(pod_id::kTool);
  const IPoint layer = PodAt(pod_id::kLayer);
  ASSERT_EQ(PodWidget(pod_id::kTool)->SetPosition(tool.x + 40, tool.y + 40, 0), kStatusOk);
  ASSERT_EQ(PodWidget(pod_id::kLayer)->SetPosition(layer.x + 40, layer.y + 40, 0), kStatusOk);
  pods_->LayoutForPanels(7);
  EXPECT_EQ(PodAt(pod_id::kTool), tool);
  EXPECT_EQ(PodAt(pod_id::kLayer), layer);
}

TEST_F(PodPanels, TheGlassShowsOnlyWhenTheToolCanCleanAndAutoCleanIsOff) {
  Build();
  struct Case {
    uint32_t supports, autoClean;
    bool shown;
  };
  const Case cases[] = {{1, 0, true}, {1, 1, false}, {0, 0, false}, {1, 0, true}};
  for (const Case& c : cases) {
    engine_.supportsClean = c.supports;
    engine_.autoClean = c.autoClean;
    (void)pods_->HandleMessage(pod_msg::kToolNotice, 0, 0, 1);
    EXPECT_EQ(Shown(pod_id::kGlass), c.shown) << c.supports << c.autoClean;
  }
}

}  // namespace

namespace {

class PodContainerGone : public podtest::PodWorld {};

TEST_F(PodContainerGone, PodsWhoseContainerWentBeforeThemTouchNothing) {
  Build();
  ASSERT_EQ(root_->DeleteChild(container_, 0), 0u);  // as the main window goes at closing
  container_ = nullptr;
  // Every later call finds no pods to show; the user's list is still kept for the settings.
  (void)pods_->HandleMessage(pod_msg::kToolNotice, 0, 0, 1);
  (void)pods_->HandleMessage(pod_msg::kStrokeStart, 0, 0, 1);
  pods_->HidePodAt({20, 1040});
  pods_->ShowAllPods();
  EXPECT_EQ(pods_->LayoutPods(pod_id::kAllGroups), 0u);
  EXPECT_EQ(pods_->TogglePanel(pod_id::kLayerPanel), 0u);
  pods_->SetPodHidden(pod_id::kRefs, 1);
  EXPECT_EQ(pods_->IsPodHidden(pod_id::kRefs), 1u);
  EXPECT_EQ(pods_->GetContainer(), nullptr);
  EXPECT_EQ(pods_->FindPod(pod_id::kTool)->GetWidget(), nullptr);
  pods_.reset();  // unhooks nothing that is gone
}

}  // namespace
