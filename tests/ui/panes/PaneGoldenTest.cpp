// Panes as they draw with the program's own frame, title bar, control pane resources and
// skins, compared with reviewed pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/image/CImage.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/classes/CTransitionWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/GoldenImage.h"
#include "ui/controls/PackedWorld.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3ControlPane.h"
#include "ui/panes/PaneRegistry.h"

namespace {

// A content tree of the pane's id made here: a plain panel with a darker band, so the frame,
// the title and the contents can be told apart.
CWidget* ContentTree(uint32_t id, int32_t w, int32_t h) {
  auto* tree = new CCoWidget();
  tree->SetId(id);
  (void)tree->SetSize(w, h, 0);
  // Zero in every byte, alpha included, so only the band puts a colour of its own into the content
  // area.
  const uint32_t colour = 0x00000000u;
  (void)tree->SetColour(colour, 0);
  tree->SetVisible(1, 0);
  // For the 220 by 130 tree the band starts at (16, 65) and is 188 wide and 20 high: a margin of
  // 16 on both sides, its top edge at half height.
  auto* band = new CCoWidget();
  (void)band->SetPosition(16, h / 2, 0);
  (void)band->SetSize(w - 32, 20, 0);
  const uint32_t bandColour = 0xFF8A9AB0u;
  (void)band->SetColour(bandColour, 0);
  band->SetVisible(1, 0);
  (void)tree->AddChild(band, 0);
  return tree;
}

// Supplies its contents from code by overriding LoadWidget, so no layout for its id is needed in
// the packed resources.
class GoldenPane : public CKV3Pane {
 public:
  GoldenPane() { paneId = 6100; }

 protected:
  CWidget* LoadWidget(uint32_t id) override {
    // Only the pane's own id gets the made-up tree. Other ids must still reach the base class, or
    // the real resources would not be in the picture.
    return id == paneId ? ContentTree(id, 220, 130) : CKV3Pane::LoadWidget(id);
  }
};

class GoldenControlPane : public CKV3ControlPane {
 public:
  GoldenControlPane() { contentId = 6200; }

 protected:
  CWidget* LoadWidget(uint32_t id) override {
    // The literal has to stay equal to the contentId set in the constructor; change both together.
    return id == 6200 ? ContentTree(id, 260, 110) : CKV3ControlPane::LoadWidget(id);
  }
};

class PaneGoldens : public controltest::PackedControlResources {
 protected:
  void SetUp() override {
    // The base goes first because root_ is used straight after it.
    PackedControlResources::SetUp();
    root_->SetBackgroundColour(0xFF3A4252u);
    root_->SetReady();
    states_ = std::make_unique<CKV3PanelStateManager>();
    GetUiDataManagers().SetPanelStates(states_.get());
  }
  void TearDown() override {
    (void)ModalWidgets().RemoveAll();
    // The managers were given a plain pointer to states_, so they are cleared before the object is
    // freed.
    GetUiDataManagers().Clear();
    states_.reset();
    PackedControlResources::TearDown();
  }
  ::testing::AssertionResult Matches(const char* file) {
    root_->Invalidate(0);
    if (root_->RenderInvalidArea() != 0) return ::testing::AssertionFailure() << "not drawn";
    root_->ClearInvalidRegion();
    plat::PixelView view;
    if (!root_->GetWindowImage(view)) return ::testing::AssertionFailure() << "no image";
    CImage shot(kWidth, kHeight);
    auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
    // GetStride counts bytes and out steps in 32-bit pixels, hence the division: 2560 bytes are
    // 640 pixels. The view's stride is already in pixels, and the two may differ, so each side
    // indexes rows with its own.
    const int64_t stride = shot.GetStride() / 4;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) out[y * stride + x] = view.pixels[y * view.stride + x];
    return golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/" + file);
  }
  // The test's strings, the packed resource file kept.
  void Strings(const std::string& source) {
    UseStrings(source);
    AppResourceSet set;
    set.systemFile = &file_;
    set.systemIndex = &index_;
    set.pools = pools_;
    set.strings = &strings_;
    SetAppResources(&set);
  }
  // Needs a created pane. A failed ASSERT here leaves only this helper; the calling test carries
  // on.
  void Place(CKV3Pane& pane, float x, float y) {
    ASSERT_EQ(pane.GetTransformWidget()->SetCentre({x, y}, 1, 0), 0u);
  }
  std::unique_ptr<CKV3PanelStateManager> states_;
};

TEST_F(PaneGoldens, TitledPaneWithCloseButtonAndAPopup) {
  Strings("6100 \"t\" \"Brush settings...\"\n");
  GoldenPane titled;
  titled.titleTextId = 6100;
  ASSERT_EQ(titled.Create(nullptr, root_, 0), 0u);
  Place(titled, 170, 150);
  ASSERT_EQ(titled.Open(0, 1, 0, nullptr), 0u);
  GoldenPane popup;
  popup.titleTextId = 6100;
  ASSERT_EQ(popup.Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(popup.OpenAsPopup({460, 200}, 0), 0u);
  // Forty steps of 10 make 400 in all, with a heartbeat after each, so the popup's opening has run
  // its course before the picture is taken.
  for (int i = 0; i < 40; ++i) {
    Advance(10);
    (void)root_->HandleHeartbeat();
  }
  EXPECT_TRUE(Matches("titled-and-popup.png"));
  (void)popup.Close(0, 0, 0);
}

TEST_F(PaneGoldens, ControlPaneWithHandleGripAndBar) {
  // The two button ids are above 2147483647, so they fit an unsigned 32-bit id but not a signed
  // one.
  Strings("6200 \"t\" \"Grid\"\n3000000015 \"ok\" \"OK\"\n3000000014 \"c\" \"Cancel\"\n");
  GoldenControlPane pane;
  pane.modal = 1;
  pane.resizable = 1;
  ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
  Place(pane, 320, 200);
  // The first argument, 0, opens the pane at once, so no time has to pass before the comparison.
  ASSERT_EQ(pane.Open(0, 1, 0, nullptr), 0u);
  EXPECT_TRUE(Matches("control-pane.png"));
  (void)pane.Close(0, 0, 0);
}

TEST_F(PaneGoldens, AModalPaneOverADimmedOne) {
  Strings("6100 \"t\" \"Lower\"\n6101 \"u\" \"Upper\"\n");
  GoldenPane lower;
  lower.modal = 1;
  lower.titleTextId = 6100;
  ASSERT_EQ(lower.Create(nullptr, root_, 0), 0u);
  Place(lower, 250, 170);
  GoldenPane upper;
  upper.modal = 1;
  upper.titleTextId = 6101;
  ASSERT_EQ(upper.Create(nullptr, root_, 0), 0u);
  Place(upper, 360, 230);
  // The order matters: the lower pane is dimmed by the upper one opening after it.
  ASSERT_EQ(lower.Open(0, 1, 0, nullptr), 0u);
  ASSERT_EQ(upper.Open(0, 1, 0, nullptr), 0u);
  EXPECT_TRUE(Matches("modal-over-dimmed.png"));
  (void)upper.Close(0, 0, 0);
  (void)lower.Close(0, 0, 0);
}

TEST_F(PaneGoldens, OpeningTransitionFrames) {
  Strings("6100 \"t\" \"Opening\"\n");
  for (const auto& [progress, file] :
       {std::pair<float, const char*>{0.25f, "transition-025.png"}, {0.5f, "transition-050.png"}}) {
    SCOPED_TRACE(file);
    // A new pane for each picture; it is destroyed in mid-opening at the end of the round, without
    // a Close.
    GoldenPane pane;
    pane.titleTextId = 6100;
    ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
    Place(pane, 320, 200);
    ASSERT_EQ(pane.Open(1, 1, 0, nullptr), 0u);
    ASSERT_NE(pane.GetTransition(), nullptr);
    // The phase is set by hand and the clock is not advanced, so the frame does not depend on
    // timing.
    ASSERT_EQ(pane.GetTransition()->SetPhase(progress, 0), 0u);
    EXPECT_TRUE(Matches(file));
  }
}

}  // namespace
