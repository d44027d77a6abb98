// The preset icon creator: placed with its window over the main window's centre, solo mode on
// every path, the capture from the main window's own image (partly and wholly off it), the
// mask's alpha, Enter without the fade and Escape, Cancel and a missing owner capturing nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SmallPanesWorld.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/panes/CKV3CustomPresetIconCreator.h"

namespace icontest {

namespace ids = icon_creator_ids;
using smallpanes::Box;

// The owner keeps a copy of each icon it is handed, as the add preset dialog does.
class IconOwner : public gCCmdTarget {
 public:
  // The image arrives as a pointer in the third argument, so its pixels are copied before the call
  // returns and the tests can read them after the pane has closed. Other messages, and an icon
  // message without an image, are answered 0 and leave the list as it was.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id != ids::kMsgIcon || b == 0) return 0;
    const auto* icon = reinterpret_cast<const CImage*>(b);
    Icon copy{icon->GetWidth(), icon->GetHeight(), {}};
    const auto* p = reinterpret_cast<const uint32_t*>(icon->GetPixels());
    // The stride counts pixels, not bytes. Rows are read by it but stored packed at the image's
    // width, which is what At() relies on.
    const int32_t stride = icon->GetPixelsPerRow();
    for (int32_t y = 0; y < icon->GetHeight(); ++y)
      for (int32_t x = 0; x < icon->GetWidth(); ++x) copy.pixels.push_back(p[y * stride + x]);
    icons.push_back(copy);
    return 0;
  }
  struct Icon {
    int32_t w;
    int32_t h;
    std::vector<uint32_t> pixels;
    // There is no range check: x must be below w and y below h. In a 130 by 90 icon, At(129, 89)
    // reads index 89 * 130 + 129 = 11699, the last of 11700 pixels.
    uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y * w + x)]; }
  };
  std::vector<Icon> icons;
};

// Builds its widgets in code, so the window's size follows from the numbers here: changing the 200
// by 150 root changes the 130 by 90 window that the tests and masks count on.
class TestIconCreator : public CKV3CustomPresetIconCreator {
 protected:
  CWidget* LoadWidget(uint32_t id) override {
    if (id != ids::kPane) return nullptr;
    CCoWidget* root = Box(id, 0, 0, 200, 150, 0x00000000u);
    root->SetEventMask(0, 0);
    (void)root->AddChild(Box(ids::kOk, 150, 50, 40, 20, 0xFF40A040u), 0);
    (void)root->AddChild(Box(ids::kCancel, 150, 80, 40, 20, 0xFFA04040u), 0);
    return root;
  }
  // The frame's colour has zero alpha, so the red and blue halves are what the captures are
  // compared with.
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    const uint32_t clear = 0x00000000u;
    (void)frame->SetColour(clear, 0);
    return frame;
  }
};

class IconCreatorTest : public smallpanes::SmallPaneWorld {
 public:
  void SetUp() override {
    SmallPaneWorld::SetUp();
    SetUICommandTarget(&ui_);
    UseStrings("3000000263 \"CaptureFailed\" \"The picture could not be taken.\"\n");
    // The painting under the frame: red on the left half, blue on the right.
    for (int half = 0; half < 2; ++half) {
      // The product is taken before the division, so the halves start at 0 and kWidth / 2 and meet
      // without a gap when kWidth is even.
      CCoWidget* side =
          Box(1, half * kWidth / 2, 0, kWidth / 2, kHeight, half == 0 ? 0xFFFF0000u : 0xFF0000FFu);
      side->SetEventMask(0, 0);
      ASSERT_EQ(root_->AddChild(side, 0), 0u);
    }
  }
  // The pane goes first, while the root widget and the UI target it was opened with are still in
  // place; the base class takes its world down last.
  void TearDown() override {
    pane_.reset();
    SetUICommandTarget(nullptr);
    SmallPaneWorld::TearDown();
  }
  // A second call replaces the pane and destroys the earlier one, so a reference from the first
  // call must not be used after it.
  TestIconCreator& Open(gCCmdTarget* owner) {
    pane_ = std::make_unique<TestIconCreator>();
    EXPECT_EQ(pane_->Create(owner, root_, 0), 0u);
    EXPECT_EQ(pane_->Open(0, 0, 0, owner), 0u);
    return *pane_;
  }
  void MoveBy(int32_t dx, int32_t dy) {
    (void)pane_->GetTransformWidget()->MoveCentreBy(
        {static_cast<float>(dx), static_cast<float>(dy)}, 1, 0);
  }
  // Invalidates the whole tree and renders it into the main window's image. The capture reads that
  // image, so a test draws after moving the pane and before closing it with OK.
  void Draw() {
    root_->Invalidate(0);
    ASSERT_EQ(root_->RenderInvalidArea(), 0u);
    root_->ClearInvalidRegion();
  }
  // Gives the words of the solo mode commands in the order sent: {1} after opening, {1, 0} once
  // the pane has closed too. Tests that compare them first set readsWord for this command.
  std::vector<uint32_t> Solo() const {
    std::vector<uint32_t> out;
    for (const auto& c : commands_.commands)
      if (c.id == ids::kSoloMode) out.push_back(c.word);
    return out;
  }
  // Adds a mask to the image pool under the id the pane looks for. Both tests that use it do so
  // before opening the pane.
  void PoolMask(int32_t w, int32_t h) {
    auto* mask = new CImage(w, h);
    auto* p = reinterpret_cast<uint32_t*>(mask->GetPixels());
    const int32_t stride = mask->GetPixelsPerRow();
    // Clear in the left column, half in the middle, opaque elsewhere; colours that must not
    // reach the icon.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        p[y * stride + x] = x == 0 ? 0x0000FF00u : (x == w / 2 ? 0x8000FF00u : 0xFF00FF00u);
    mask->SetId(ids::kMask);
    ASSERT_EQ(pools_[1].Add(mask), 0u);
  }

  panetest::Recorder ui_;
  IconOwner owner_;
  std::unique_ptr<TestIconCreator> pane_;
};

TEST_F(IconCreatorTest, OpensWithItsWindowOnTheMainWindowsCentreInSoloMode) {
  commands_.readsWord = [](uint32_t id) { return id == ids::kSoloMode; };
  TestIconCreator& pane = Open(&owner_);
  const IRect r = pane.WindowRect();
  // The window is the root less its margins: 200 - 14 - 56 = 130 wide and 150 - 44 - 16 = 90 high.
  EXPECT_EQ(r.right - r.left, 200 - 14 - 56);
  EXPECT_EQ(r.bottom - r.top, 150 - 44 - 16);
  EXPECT_EQ((r.left + r.right) / 2, kWidth / 2);
  EXPECT_EQ((r.top + r.bottom) / 2, kHeight / 2);
  EXPECT_EQ(Solo(), std::vector<uint32_t>{1});
  EXPECT_EQ(commands_.Last(ids::kSoloMode)->sender, &pane);
}

TEST_F(IconCreatorTest, OkCapturesWhatTheWindowShowsWithTheMasksAlpha) {
  commands_.readsWord = [](uint32_t id) { return id == ids::kSoloMode; };
  PoolMask(130, 90);
  TestIconCreator& pane = Open(&owner_);
  // From the centre the 130 wide window now spans 315 to 185 pixels left of the middle, clear of
  // the blue half.
  MoveBy(-250, 0);  // all of it over the red half
  Draw();
  EXPECT_EQ(pane.Close(1, 1, ids::kOk), 0u);
  ASSERT_EQ(owner_.icons.size(), 1u);
  const IconOwner::Icon& icon = owner_.icons[0];
  EXPECT_EQ(icon.w, 130);
  EXPECT_EQ(icon.h, 90);
  // The mask gives only its alpha. Column 0 has alpha 0 and column 65, which is 130 / 2, has 0x80;
  // the colour stays the painting's red and none of the mask's green shows.
  EXPECT_EQ(icon.At(0, 10), 0x00FF0000u);
  EXPECT_EQ(icon.At(65, 10), 0x80FF0000u);
  EXPECT_EQ(icon.At(100, 80), 0xFFFF0000u);
  EXPECT_EQ(Solo(), (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(ui_.Count(ids::kMsgNothingTaken), 0);
}

TEST_F(IconCreatorTest, AMaskOfAnotherSizeIsIgnored) {
  PoolMask(32, 32);
  TestIconCreator& pane = Open(&owner_);
  MoveBy(250, 0);  // over the blue half
  Draw();
  EXPECT_EQ(pane.Close(1, 1, ids::kOk), 0u);
  ASSERT_EQ(owner_.icons.size(), 1u);
  // Opposite corners are both fully opaque, so the 32 by 32 mask was neither applied to a part of
  // the icon nor stretched over it.
  EXPECT_EQ(owner_.icons[0].At(0, 0), 0xFF0000FFu);
  EXPECT_EQ(owner_.icons[0].At(129, 89), 0xFF0000FFu);
}

TEST_F(IconCreatorTest, PartlyOffTheMainWindowStretchesTheVisiblePart) {
  TestIconCreator& pane = Open(&owner_);
  // The window's left 100 of 130 columns lie beyond the left edge: the 30 red columns that
  // remain fill the whole icon.
  const IRect r = pane.WindowRect();
  // Puts the window's left edge at -100 whatever the main window's size, so its right edge is at
  // 30.
  MoveBy(-r.left - 100, 0);
  Draw();
  EXPECT_EQ(pane.Close(1, 1, ids::kOk), 0u);
  ASSERT_EQ(owner_.icons.size(), 1u);
  EXPECT_EQ(owner_.icons[0].w, 130);
  // Only the colour is compared here; the alpha is masked off. Columns 0 and 129 both being red
  // shows that the visible strip was stretched across the full width.
  EXPECT_EQ(owner_.icons[0].At(0, 45) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(owner_.icons[0].At(129, 45) & 0xFFFFFFu, 0xFF0000u);
}

TEST_F(IconCreatorTest, WhollyOffTheMainWindowSendsNothingTakenAndEndsSoloMode) {
  commands_.readsWord = [](uint32_t id) { return id == ids::kSoloMode; };
  // Makes the recorder keep the word sent with this message, which is checked to be 1 below.
  ui_.readsWordOf = ids::kMsgNothingTaken;
  TestIconCreator& pane = Open(&owner_);
  MoveBy(-kWidth, 0);
  Draw();
  EXPECT_EQ(pane.Close(1, 1, ids::kOk), 0u);
  EXPECT_TRUE(owner_.icons.empty());
  ASSERT_EQ(ui_.Count(ids::kMsgNothingTaken), 1);
  EXPECT_EQ(ui_.wordsRead, std::vector<uint32_t>{1u});
  EXPECT_EQ(Solo(), (std::vector<uint32_t>{1, 0}));
  // Having nothing under the window is told to the UI target only; no error is reported.
  EXPECT_TRUE(commands_.errors.empty());
}

TEST_F(IconCreatorTest, EnterClosesAtOnceAndEscapeFadesAndCapturesNothing) {
  commands_.readsWord = [](uint32_t id) { return id == ids::kSoloMode; };
  commands_.transitions = 1;
  TestIconCreator& pane = Open(&owner_);
  MoveBy(-250, 0);
  Draw();
  CWidget* handledBy = nullptr;
  (void)CKV3CustomPresetIconCreator::OnKeyDown(&pane, pane.GetTransformWidget(), handledBy, 13);
  // Read straight after the key, without running any time: Enter has closed the pane with the OK
  // result although transitions are on.
  EXPECT_EQ(pane.open, 0u);
  EXPECT_EQ(pane.GetTransition(), nullptr);
  EXPECT_EQ(pane.GetCloseResult(), ids::kOk);
  EXPECT_EQ(owner_.icons.size(), 1u);
  EXPECT_EQ(Solo(), (std::vector<uint32_t>{1, 0}));

  // Drops the first round's commands, so that the last check sees only those of the reopened pane.
  commands_.commands.clear();
  EXPECT_EQ(pane.Open(0, 0, 0, &owner_), 0u);
  handledBy = nullptr;
  (void)CKV3CustomPresetIconCreator::OnKeyDown(&pane, pane.GetTransformWidget(), handledBy, 27);
  EXPECT_NE(pane.GetTransition(), nullptr);  // closing with its transition
  Run(600);
  EXPECT_EQ(pane.open, 0u);
  // Still the one icon that Enter captured.
  EXPECT_EQ(owner_.icons.size(), 1u);
  EXPECT_EQ(Solo(), (std::vector<uint32_t>{1, 0}));
}

TEST_F(IconCreatorTest, CancelOrNoOwnerCapturesNothingAndEndsSoloMode) {
  commands_.readsWord = [](uint32_t id) { return id == ids::kSoloMode; };
  TestIconCreator& pane = Open(&owner_);
  (void)pane.Close(1, 1, ids::kCancel);
  EXPECT_TRUE(owner_.icons.empty());
  EXPECT_EQ(Solo(), (std::vector<uint32_t>{1, 0}));
  commands_.commands.clear();
  // The pane now lies over the painting and closes with OK, so only the missing owner keeps an
  // icon from being taken. The UI target is not told either.
  TestIconCreator& orphan = Open(nullptr);
  MoveBy(-250, 0);
  Draw();
  (void)orphan.Close(1, 1, ids::kOk);
  EXPECT_TRUE(owner_.icons.empty());
  EXPECT_EQ(ui_.Count(ids::kMsgNothingTaken), 0);
  EXPECT_EQ(Solo(), (std::vector<uint32_t>{1, 0}));
}

}  // namespace icontest
