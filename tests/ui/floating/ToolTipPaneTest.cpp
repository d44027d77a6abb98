// The tool tip over its packed tree on the headless backend with two monitors: it opens beside
// the pointer with its text, stays inside the monitor's work area, keeps through a small move
// and closes after a 5-pixel one, and refuses to open without a text.
#include <gtest/gtest.h>

#include <memory>

#include "framework/image/CImage.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/GoldenImage.h"
#include "ui/controls/ToolTipTracker.h"
#include "ui/floating/mover/CKV3ToolTip.h"
#include "ui/panes/PickerPackedWorld.h"

namespace {

namespace tt = tooltip_ids;

class ToolTipPaneTest : public pickerworld::PackedPickers {
 protected:
  void SetUp() override {
    PackedPickers::SetUp();
    backend_.SetMonitors(
        {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1000}}});
    tip_ = std::make_unique<CKV3ToolTip>();
    ASSERT_EQ(tip_->Create(&owner_, nullptr, 0), 0u);
  }
  void TearDown() override {
    tip_.reset();
    PackedPickers::TearDown();
  }
  void PointerAt(int32_t x, int32_t y) {
    backend_.InjectPointerMove(x, y);
    Drain();
  }
  plat::Rect Frame() {
    plat::Rect frame;
    EXPECT_NE(tip_->GetPaletteWindow(), nullptr);
    if (tip_->GetPaletteWindow() != nullptr) {
      EXPECT_TRUE(backend_.GetFrameRect(tip_->GetPaletteWindow()->GetHandle(), frame));
    }
    return frame;
  }
  gCStatus OpenWith(const char16_t* text) {
    gCString shown(text);
    return tip_->Open(0, 1, reinterpret_cast<uint64_t>(&shown), nullptr);
  }
  std::unique_ptr<CKV3ToolTip> tip_;
};

TEST_F(ToolTipPaneTest, OpensBesideThePointerWithItsText) {
  ASSERT_NE(tip_->GetFrameChild(), nullptr);
  ASSERT_NE(tip_->GetTextChild(), nullptr);
  PointerAt(500, 300);
  ASSERT_EQ(OpenWith(u"%a single percent sign is a text"), 0u);
  EXPECT_TRUE(tip_->IsShown());
  EXPECT_TRUE(tip_->IsTracking());
  gCString text;
  tip_->GetTextChild()->GetText(text);
  EXPECT_EQ(std::u16string(text.Text()), u"%a single percent sign is a text");
  EXPECT_EQ(tip_->GetRootWidget()->GetWidth(), tip_->GetTextChild()->GetWidth() + 20);
  EXPECT_EQ(tip_->GetPointerAtText().x, 500);
  EXPECT_EQ(tip_->GetPointerAtText().y, 300);
  // The tip's own box is all there is of it: the pane's frame stays hidden once it opened.
  ASSERT_NE(tip_->GetFrameWidget(), nullptr);
  EXPECT_EQ(tip_->GetFrameWidget()->IsVisible(), 0u);
}

// The tip opens under the pointer: its window answers every hit test as see-through, so a
// press on its visible box reaches what it covers.
TEST_F(ToolTipPaneTest, ItsWindowLetsPressesThroughToWhatItCovers) {
  PointerAt(500, 300);
  ASSERT_EQ(OpenWith(u"Turn the canvas"), 0u);
  CPaletteWindow* window = tip_->GetPaletteWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->IsClickThrough(), 1u);
  const plat::Rect frame = Frame();
  const IPoint inside{frame.x + frame.width / 2, frame.y + frame.height / 2};
  IPoint origin{};
  window->ClientToScreen(origin);
  ASSERT_TRUE(window->IsOpaqueAt({inside.x - origin.x, inside.y - origin.y}));
  EXPECT_EQ(window->WindowProc(plat::Message{window->GetHandle(), palettemsg::NcHitTest, 0,
                                             plat::PackPoint(inside.x, inside.y), nullptr}),
            palettemsg::HitTransparent);
}

TEST_F(ToolTipPaneTest, FourPixelsKeepTheTipAndFiveCloseIt) {
  struct Row {
    int32_t dx, dy;
    bool closes;
  };
  for (const Row& r : {Row{4, 4, false}, Row{-4, -4, false}, Row{5, 0, true}, Row{0, 5, true},
                       Row{-5, 2, true}, Row{0, 0, false}}) {
    PointerAt(600, 400);
    ASSERT_EQ(OpenWith(u"Zoom in"), 0u);
    ASSERT_TRUE(tip_->IsShown());
    PointerAt(600 + r.dx, 400 + r.dy);
    (void)CKV3ToolTip::Track(tip_.get(), tip_->GetFrameChild());
    EXPECT_EQ(!tip_->IsShown(), r.closes) << r.dx << "," << r.dy;
    if (!r.closes) {
      ASSERT_EQ(tip_->Close(0, 1, 0), 0u);
    }
    // The closing fade runs out on the ticks.
    for (int i = 0; i < 30 && tip_->GetTransformWidget()->IsVisible() != 0; ++i) {
      Advance(20);
      (void)app_->TickOnce();
    }
    ASSERT_EQ(tip_->GetTransformWidget()->IsVisible(), 0u);
    // Once closed the tip takes its heartbeat off and starts the controls' tracking afresh.
    (void)CKV3ToolTip::Track(tip_.get(), tip_->GetFrameChild());
    EXPECT_FALSE(tip_->IsTracking());
    EXPECT_EQ(GetToolTipShownControl(), nullptr);
  }
}

TEST_F(ToolTipPaneTest, StaysInsideTheWorkAreaOfTheMonitorUnderThePointer) {
  struct Row {
    int32_t x, y;
    int32_t right, bottom;  // of that monitor's work area
  };
  for (const Row& r :
       {Row{1910, 300, 1920, 1040}, Row{3190, 995, 3200, 1000}, Row{700, 1030, 1920, 1040}}) {
    PointerAt(r.x, r.y);
    ASSERT_EQ(OpenWith(u"Turn the canvas to 90°"), 0u);
    const int32_t w = tip_->GetTextChild()->GetWidth();
    const plat::Rect frame = Frame();
    const int32_t expectX = r.x + 40 + w > r.right ? r.right - 40 - w : r.x;
    const int32_t expectY = r.y + 40 > r.bottom ? r.bottom - 40 : r.y;
    EXPECT_EQ(frame.x, expectX) << r.x;
    EXPECT_EQ(frame.y, expectY) << r.y;
    // The window has the tip's size, not the first 10 x 10 it was made with.
    EXPECT_EQ(frame.width, tip_->GetTransformWidget()->GetWidth()) << r.x;
    EXPECT_EQ(frame.height, tip_->GetTransformWidget()->GetHeight()) << r.x;
    EXPECT_GT(frame.width, w) << r.x;
    ASSERT_EQ(tip_->Close(0, 1, 0), 0u);
  }
}

TEST_F(ToolTipPaneTest, LooksAsReviewed) {
  PointerAt(400, 300);
  ASSERT_EQ(OpenWith(u"Turn the canvas to 270°"), 0u);
  auto* backdrop = dynamic_cast<CBackdrop*>(tip_->GetPaletteWindow()->GetRootWidget());
  ASSERT_NE(backdrop, nullptr);
  backdrop->Invalidate(0);
  ASSERT_EQ(backdrop->RenderInvalidArea(), 0u);
  plat::PixelView view;
  ASSERT_TRUE(backdrop->GetWindowImage(view));
  CImage shot(view.width, view.height);
  auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
  const int64_t stride = shot.GetStride() / 4;
  for (int32_t y = 0; y < view.height; ++y)
    for (int32_t x = 0; x < view.width; ++x) out[y * stride + x] = view.pixels[y * view.stride + x];
  EXPECT_TRUE(golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/tool-tip.png"));
}

TEST_F(ToolTipPaneTest, NoTextRefusesToOpenAndLeavesNoHeartbeat) {
  EXPECT_EQ(tip_->OnOpening(0, 1, 0), 2u);
  EXPECT_FALSE(tip_->IsTracking());
  EXPECT_FALSE(tip_->IsShown());
}

TEST_F(ToolTipPaneTest, TheMainBackdropsTrackAfterTheShutDownTouchesNothing) {
  PointerAt(500, 300);
  ASSERT_EQ(OpenWith(u"Zoom out"), 0u);
  (void)tip_->HandleMessage(kMsgPaneShutDown, 0, 0, 1);
  tip_->DestroyContents();
  PointerAt(560, 300);
  EXPECT_EQ(CKV3ToolTip::Track(tip_.get(), nullptr), 0u);
  EXPECT_FALSE(tip_->IsShown());
}

}  // namespace
