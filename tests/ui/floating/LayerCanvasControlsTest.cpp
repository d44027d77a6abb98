// The layer canvas controls over the packed tree: the layer they open on, the grain switch and
// where a switched-on grain comes from, grain files, and what OK and Cancel send, including a
// layer whose paper cannot be read.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PaperPaneSupport.h"
#include "framework/core/gCFPath.h"
#include "framework/image/codecs/ImageFiles.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV4PatternPicker.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/paper/CKV4LayerCanvasControls.h"
#include "ui/floating/paper/PaperIds.h"

namespace layercontrolstest {
namespace {

namespace pid = paper_ids;
using paperpanes::PaperWorld;

// Opens the layer canvas pane on a small set of layers, works its controls and checks what reaches
// the engine. SetUp gives the engine three layers, of which only layer 0 has a grain, and makes
// layer 1 the current one. A test opens the pane through Open, changes controls with Tell or by a
// direct call, and ends with Dismiss or Close. The pane edits its own state, so the engine's count
// of applied papers must stay at 0 until an OK succeeds. The fixture owns the grain images, while
// the engine's layers hold plain pointers to them.
class LayerCanvasControlsPane : public PaperWorld {
 public:
  void SetUp() override {
    PaperWorld::SetUp();
    // The three grains differ in width, 8, 12 and 20, so that a test can tell from the width alone
    // which one the pane took.
    grainA_ = paperpanes::StripedGrain(8, 8, 2);
    grainB_ = paperpanes::StripedGrain(12, 12, 3);
    canvasGrain_ = paperpanes::StripedGrain(20, 20, 5);
    paperEngine_.canvasGrain = canvasGrain_.get();
    paperEngine_.layers = {
        {0.25f, 0.5f, grainA_.get()}, {0.5f, -0.5f, nullptr}, {0.75f, 0.1f, nullptr}};
    paperEngine_.current = 1;
  }
  void TearDown() override {
    // A test may end without having made a pane. An existing one is closed and released before the
    // base class takes down the world it was opened in.
    if (pane_ != nullptr) {
      (void)pane_->Close(0, 0, 0);
      pane_.reset();
    }
    PaperWorld::TearDown();
  }
  // The pane made and opened on layer `index`; the opening's answer.
  gCStatus Open(int32_t index) {
    pane_ = std::make_unique<CKV4LayerCanvasControls>();
    // The unique_ptr owns the pane, so closing must not destroy it.
    pane_->destroyWhenClosed = 0;
    EXPECT_EQ(pane_->Create(&owner_, root_, 0), 0u);
    // The index is set between Create and Open because the opening settles it: it is limited to
    // the existing layers, or replaced by the current layer's for -1.
    pane_->SetLayerIndex(index);
    return pane_->Open(0, 1, 0, &owner_);
  }
  CKV2Control* Control(uint32_t id) { return pane_->FindControl(id); }
  CWidget* Widget(uint32_t id) { return pane_->GetContentWidget()->FindChildById(id); }
  bool Covered() { return Widget(pid::kLayerCover)->IsVisible() != 0; }
  // Writes a PNG of the given width, by which a test recognises the loaded grain. The file name is
  // fixed, so a second call in the same test replaces the first file.
  std::string GrainFile(int32_t width) {
    const std::string path = temp_.Path() + "/grain.png";
    CImage image(width, 6);
    gCString text;
    EXPECT_EQ(text.AssignUtf8(path.c_str()), 0u);
    EXPECT_EQ(SaveImageToFile(gCFRef(text), &image, gCString(u"PNG"), DefaultImageSaveParams), 0u);
    return path;
  }

  std::unique_ptr<CImage8> grainA_, grainB_, canvasGrain_;
  std::unique_ptr<CKV4LayerCanvasControls> pane_;
  ScopedTempFolder temp_;
};

TEST_F(LayerCanvasControlsPane, TheIndexIsClampedOrTakenFromTheCurrentLayer) {
  const struct {
    int32_t asked;
    // With three layers 7 becomes the last index, 2, and -1 becomes 1, the current layer set in
    // SetUp.
    int32_t opened;
  } cases[] = {{0, 0}, {2, 2}, {7, 2}, {-1, 1}};
  for (const auto& c : cases) {
    ASSERT_EQ(Open(c.asked), 0u) << c.asked;
    EXPECT_EQ(pane_->GetLayerIndex(), c.opened) << c.asked;
    const paperpanes::LayerPaper& layer = paperEngine_.layers[static_cast<size_t>(c.opened)];
    EXPECT_EQ(pane_->GetScale(), layer.scale) << c.asked;
    EXPECT_EQ(pane_->GetDepth(), layer.depth) << c.asked;
    (void)pane_->Close(0, 0, 0);
  }
  EXPECT_EQ(paperEngine_.layerApplied, 0);
}

TEST_F(LayerCanvasControlsPane, AnUnansweredPaperQueryRefusesTheOpening) {
  paperEngine_.refuseLayerQuery = true;
  // The engine's refusal comes back as the answer of Open, and the pane stays closed.
  EXPECT_EQ(Open(0), 24u);
  EXPECT_EQ(pane_->open, 0u);
}

TEST_F(LayerCanvasControlsPane, ALayerWithItsGrainOpensUncheckedWithAnOwnCopy) {
  ASSERT_EQ(Open(0), 0u);
  EXPECT_EQ(pane_->IsGrainOn(), 1u);
  // The switch says "no grain", so its checked state is the opposite of IsGrainOn.
  EXPECT_EQ(dynamic_cast<CKV4ToggleControl*>(Control(pid::kNoGrain))->IsChecked(), 0u);
  EXPECT_FALSE(Covered());
  ASSERT_NE(pane_->GetGrainImage(), nullptr);
  EXPECT_NE(pane_->GetGrainImage(), grainA_.get()) << "a copy of its own";
  EXPECT_EQ(pane_->GetGrainImage()->GetWidth(), 8);
  for (uint32_t id : {pid::kGrain, pid::kGrainScale, pid::kDepth})
    EXPECT_EQ(Control(id)->IsEnabled(), 1u) << id;
  // The slider's figure is not proportional to the scale: 0.25 shows as 62.5 here, while 200
  // stands for about 0.7071 in the OK test below. Depth 0.5 simply shows as 50.
  EXPECT_NEAR(dynamic_cast<CKV4Slider*>(Control(pid::kGrainScale))->GetDisplayValue(), 62.5f,
              1e-3f);
  EXPECT_NEAR(dynamic_cast<CKV4Slider*>(Control(pid::kDepth))->GetDisplayValue(), 50.0f, 1e-3f);
}

TEST_F(LayerCanvasControlsPane, ALayerWithoutGrainOpensCheckedCoveredAndDisabled) {
  ASSERT_EQ(Open(1), 0u);
  EXPECT_EQ(pane_->IsGrainOn(), 0u);
  EXPECT_EQ(dynamic_cast<CKV4ToggleControl*>(Control(pid::kNoGrain))->IsChecked(), 1u);
  EXPECT_TRUE(Covered());
  // The three controls that only matter with a grain are disabled together, besides being covered.
  for (uint32_t id : {pid::kGrain, pid::kGrainScale, pid::kDepth})
    EXPECT_EQ(Control(id)->IsEnabled(), 0u) << id;
  EXPECT_EQ(pane_->GetGrainImage(), nullptr);
}

TEST_F(LayerCanvasControlsPane, UncheckingTakesTheNearestGrainAtOrBelowElseTheCanvasPapers) {
  const struct {
    const char* what;
    std::vector<int> grains;  // per layer: 0 none, 1 grain A (8 wide), 2 grain B (12 wide)
    int32_t index;
    int32_t width;  // of the grain taken; 20: the canvas paper's
  } cases[] = {
      {"the one below", {1, 0, 0}, 2, 8},
      {"the nearest, not the lowest", {1, 2, 0, 0}, 3, 12},
      {"none: the canvas paper's", {0, 0, 0}, 2, 20},
      {"none below, one above: the canvas paper's", {0, 0, 2}, 1, 20},
  };
  for (const auto& c : cases) {
    // The layers are built anew for each case from the same two images, so the index and the order
    // of the grains alone decide the result.
    paperEngine_.layers.clear();
    for (int g : c.grains)
      paperEngine_.layers.push_back({0.5f, 0.5f,
                                     g == 1   ? grainA_.get()
                                     : g == 2 ? grainB_.get()
                                              : nullptr});
    ASSERT_EQ(Open(c.index), 0u) << c.what;
    // Each case must start on a layer without grain, as otherwise unchecking would have no grain
    // to look for.
    ASSERT_EQ(pane_->IsGrainOn(), 0u) << c.what;
    Tell(*pane_, Control(pid::kNoGrain), 0.0f, true);
    EXPECT_EQ(pane_->IsGrainOn(), 1u) << c.what;
    EXPECT_FALSE(Covered()) << c.what;
    EXPECT_EQ(Control(pid::kGrainScale)->IsEnabled(), 1u) << c.what;
    ASSERT_NE(pane_->GetGrainImage(), nullptr) << c.what;
    // For grains {1, 2, 0, 0} and index 3 the search passes the empty layer 2 and stops at layer
    // 1, 12 wide, before it reaches layer 0. A grain above the index is not considered, so {0, 0,
    // 2} at index 1 gives the canvas paper's 20.
    EXPECT_EQ(pane_->GetGrainImage()->GetWidth(), c.width) << c.what;
    (void)pane_->Close(0, 0, 0);
  }
  EXPECT_EQ(paperEngine_.layerApplied, 0) << "nothing reaches a layer before OK";
}

TEST_F(LayerCanvasControlsPane, CancelAfterLoadingAGrainFileLeavesTheLayerAlone) {
  ASSERT_EQ(Open(0), 0u);
  const gCFPath file(paperpanes::PaperText(GrainFile(5)));
  ASSERT_EQ(pane_->LoadGrainFile(&file), 0u);
  ASSERT_NE(pane_->GetGrainImage(), nullptr);
  // The file's width of 5 differs from the layer's 8, which proves that the pane's grain was
  // replaced before Cancel dropped it.
  EXPECT_EQ(pane_->GetGrainImage()->GetWidth(), 5);
  EXPECT_EQ(pane_->Dismiss(kControlPaneCancelId), 0u);
  EXPECT_EQ(pane_->open, 0u);
  EXPECT_EQ(paperEngine_.layerApplied, 0);
  EXPECT_EQ(paperEngine_.layers[0].grain, grainA_.get());
}

TEST_F(LayerCanvasControlsPane, AFileThatIsNoImageChangesNothing) {
  ASSERT_EQ(Open(0), 0u);
  const std::string path = temp_.Path() + "/notes.txt";
  {
    // The inner block closes the file before it is loaded, so the text is on disk by then.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("no picture here", f);
    std::fclose(f);
  }
  CImage8* before = pane_->GetGrainImage();
  const gCFPath file(paperpanes::PaperText(path));
  // The answer is 0 even for a file that cannot be used, here and for the missing one, so only the
  // unchanged image pointer shows that nothing was loaded.
  EXPECT_EQ(pane_->LoadGrainFile(&file), 0u);
  EXPECT_EQ(pane_->GetGrainImage(), before);
  const gCFPath missing(paperpanes::PaperText(temp_.Path() + "/missing.png"));
  EXPECT_EQ(pane_->LoadGrainFile(&missing), 0u);
  EXPECT_EQ(pane_->GetGrainImage(), before);
}

TEST_F(LayerCanvasControlsPane, OkWithTheGrainOnSendsTheScaleDepthAndGrainOnce) {
  ASSERT_EQ(Open(0), 0u);
  auto* scale = dynamic_cast<CKV4Slider*>(Control(pid::kGrainScale));
  // SetDisplayValue returns the slider's value for the shown figure, and Tell passes that on to
  // the pane as the change.
  Tell(*pane_, scale, scale->SetDisplayValue(200.0f), false);
  Tell(*pane_, Control(pid::kDepth), 0.25f, true);
  EXPECT_EQ(paperEngine_.layerApplied, 0);
  EXPECT_EQ(pane_->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(pane_->open, 0u);
  ASSERT_EQ(paperEngine_.layerApplied, 1);
  EXPECT_NEAR(paperEngine_.layers[0].scale, 0.70710678f, 1e-5f);
  // The depth slider runs from 0 to 1 for depths from -1 to 1, so 0.25 gives 2 x 0.25 - 1 = -0.5.
  EXPECT_NEAR(paperEngine_.layers[0].depth, -0.5f, 1e-6f);
  EXPECT_EQ(paperEngine_.appliedGrainWidths.back(), 8);
}

TEST_F(LayerCanvasControlsPane, OkWithTheGrainOffKeepsScaleAndDepthAndRemovesTheGrain) {
  ASSERT_EQ(Open(0), 0u);
  Tell(*pane_, Control(pid::kDepth), 1.0f, true);  // the pane's depth is not the layer's
  Tell(*pane_, Control(pid::kNoGrain), 1.0f, true);
  EXPECT_TRUE(Covered());
  EXPECT_EQ(pane_->Dismiss(kControlPaneOkId), 0u);
  ASSERT_EQ(paperEngine_.layerApplied, 1);
  // The layer keeps its own 0.25 and 0.5 although the pane's depth was moved to 1.0: with the
  // grain off, OK sends the layer's present paper without its grain and ignores the pane's
  // sliders.
  EXPECT_EQ(paperEngine_.layers[0].scale, 0.25f);
  EXPECT_EQ(paperEngine_.layers[0].depth, 0.5f);
  EXPECT_EQ(paperEngine_.appliedGrains.back(), nullptr);
}

TEST_F(LayerCanvasControlsPane, AnUnreadablePaperAtOkSendsNothingAndKeepsTheDialogOpen) {
  ASSERT_EQ(Open(0), 0u);
  Tell(*pane_, Control(pid::kNoGrain), 1.0f, true);
  // Set after the opening, which needs the query itself, so that only the reading of the paper at
  // OK fails.
  paperEngine_.refuseLayerQuery = true;
  const size_t errors = paperHost_.errors.size();
  // Dismiss answers 0 even when OK fails. The failure shows in the pane staying open and in one
  // more error at the host.
  EXPECT_EQ(pane_->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(paperEngine_.layerApplied, 0) << "no default paper in place of the layer's";
  EXPECT_EQ(paperEngine_.layers[0].scale, 0.25f);
  EXPECT_EQ(pane_->open, 1u);
  ASSERT_EQ(paperHost_.errors.size(), errors + 1);
  EXPECT_EQ(paperHost_.errors.back(), 24u);
  // A refused replacement keeps it open too.
  paperEngine_.refuseLayerQuery = false;
  // The paper can now be read but not replaced, so OK fails at its second step, and the host
  // counts a second error.
  paperEngine_.refuseApply = true;
  EXPECT_EQ(pane_->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(pane_->open, 1u);
  EXPECT_EQ(paperHost_.errors.size(), errors + 2);
  paperEngine_.refuseApply = false;
  // With both refusals lifted the same pane can still finish, so the failed attempts did not spoil
  // its state.
  EXPECT_EQ(pane_->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(pane_->open, 0u);
  EXPECT_EQ(paperEngine_.layerApplied, 1);
}

TEST_F(LayerCanvasControlsPane, TheGrainMenuOpensTheGrainPaneAndPassesTheFileEntries) {
  CKV3MenuManager menus;
  // The menu manager is a local object, so it is registered just for the click and taken out again
  // before the test ends.
  GetUiDataManagers().SetMenus(&menus);
  ASSERT_EQ(Open(0), 0u);
  // A click on the grain picker shows its menu: the grain pane, a file, the canvas presets.
  const size_t shown = backend_.ShownMenus().size();
  (void)pane_->HandleMessage(pid::kMsgPickerClicked,
                             reinterpret_cast<uint64_t>(Control(pid::kGrain)), pid::kGrain, 1);
  ASSERT_EQ(backend_.ShownMenus().size(), shown + 1);
  const auto& items = backend_.ShownMenus().back().menu.items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].label, "Choose From Paper Grains...");
  EXPECT_EQ(items[1].label, "Load Texture From File...");
  EXPECT_EQ(items[2].label, "Canvas Settings");
  (void)backend_.DismissPopupMenu();
  GetUiDataManagers().SetMenus(nullptr);
  // The chosen entry is passed in directly, since the popup was dismissed without a choice. The
  // answer 2 means the command was taken, and the host then receives one request to show the grain
  // picker, sent by this pane.
  EXPECT_EQ(pane_->OnPopupCommand(pid::kGrainMenu, pid::kEntryGrainPane), 2);
  ASSERT_EQ(paperHost_.Count(pid::kCmdShowGrainPicker), 1);
  EXPECT_EQ(paperHost_.commands.back().sender, pane_.get());
  EXPECT_EQ(pane_->OnPopupCommand(12345u, pid::kEntryGrainPane), 0) << "another menu";
  // A grain chosen in the grain pane is loaded.
  panetest::RecordingPane grainPane;
  // The host must know the grain pane under this id, and the message below names the same object
  // as its sender. The cast to gCCmdTarget matters, because a base class may lie at another
  // address than the whole object.
  paperHost_.panes[pid::kGrainPane] = &grainPane;
  const gCFRef file(paperpanes::PaperText(GrainFile(3)));
  (void)pane_->HandleMessage(pid::kMsgChosen,
                             reinterpret_cast<uint64_t>(static_cast<gCCmdTarget*>(&grainPane)),
                             reinterpret_cast<uint64_t>(&file), 1);
  ASSERT_NE(pane_->GetGrainImage(), nullptr);
  EXPECT_EQ(pane_->GetGrainImage()->GetWidth(), 3);
  // The host outlives the local grain pane, so its pointer is removed before the test ends.
  paperHost_.panes.clear();
}

}  // namespace
}  // namespace layercontrolstest
