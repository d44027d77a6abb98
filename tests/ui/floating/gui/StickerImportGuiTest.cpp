// The sticker importer in the real window, pressed at the X server: its panel dragged against
// the window's edges stays inside, and a button released off itself does nothing.
#include <gtest/gtest.h>

#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/classes/CLight.h"
#include "ui/floating/stickers/CStickerImportDlg.h"
#include "ui/floating/stickers/StickerImportIds.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace stickimportgui {
namespace {

namespace ids = sticker_import_ids;

class StickerImportGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override { (void)CreateDefaultLights(); }
  void RemoveTargets() override {
    importer_.reset();
    FreeDefaultLights();
  }
  void OpenImporter() {
    importer_ = std::make_unique<CStickerImportDlg>();
    importer_->SetBackdrop(root_);
    ASSERT_EQ(importer_->HandleMessage(ids::kMsgOpen, 0, 0, 1), 0);
    root_->Invalidate(1);
    ASSERT_TRUE(PumpUntil([&] {
      std::vector<uint32_t> shot;
      int w = 0, h = 0;
      return importer_->IsShown() && Gtk().CaptureClient(window_->GetHandle(), shot, w, h) &&
             w >= panegui::kPaneGuiWidth;
    }));
  }
  // A point of the backdrop on the screen.
  IPoint Screen(IPoint local) {
    IPoint origin{};
    window_->ClientToScreen(origin);
    return {origin.x + local.x, origin.y + local.y};
  }
  // Pressed at `from`, moved to each point once the program has the last move, released.
  void Drag(IPoint from, const std::vector<IPoint>& to) {
    x_.MoveTo(from.x, from.y);
    plat::SleepMs(50);
    (void)PumpUntil([] { return false; }, 100'000);
    size_t next = 0;
    int waited = 0;
    app_->onTick = [&](int) {
      // Released: the ticks until the release is seen have nothing left to do.
      if (next > to.size()) return;
      // Each move goes once the pointer stands where the last one put it.
      IPoint at{};
      app_->GetPointerPosition(at);  // on the screen
      const IPoint want = next == 0 ? from : to[next - 1];
      if (!(at == want) && ++waited < 200) return;
      waited = 0;
      if (next < to.size()) {
        x_.MoveTo(to[next].x, to[next].y);
        ++next;
      } else if (next == to.size()) {
        x_.Button(1, false);
        ++next;
      }
    };
    x_.Button(1, true);
    (void)PumpUntil([&] { return next > to.size() && app_->IsPrimaryDown() == 0; });
    app_->onTick = nullptr;
  }

  std::unique_ptr<CStickerImportDlg> importer_;
};

TEST_F(StickerImportGui, ThePanelDraggedAgainstTheWindowEdgesStaysInside) {
  OpenImporter();
  CWidget* panel = importer_->GetRootWidget();
  ASSERT_NE(panel, nullptr);
  const IPoint start = panel->GetPosition();
  // The panel is wider than the test's window: it stands at its left edge.
  EXPECT_EQ(start.x, 0);
  const IPoint grip = Screen({start.x + 600, start.y + 20});
  Drag(grip, {{grip.x + 40, grip.y + 10}, {grip.x + 300, grip.y + 300}});
  EXPECT_EQ(panel->GetPosition(), (IPoint{0, panegui::kPaneGuiHeight - ids::kPanelHeight}));
  const IPoint again = Screen({600, panel->GetPosition().y + 20});
  Drag(again, {{again.x - 10, again.y - 10}, {again.x - 200, again.y - 500}});
  EXPECT_EQ(panel->GetPosition(), (IPoint{0, 0}));
  EXPECT_TRUE(importer_->IsShown());
}

TEST_F(StickerImportGui, CancelReleasedOffItselfDoesNothingAndReleasedOnItCloses) {
  OpenImporter();
  CWidget* cancel = importer_->FindWidget(ids::kCancel);
  ASSERT_NE(cancel, nullptr);
  IPoint middle{cancel->GetWidth() / 2, cancel->GetHeight() / 2};
  cancel->LocalToRoot(middle);
  const IPoint on = Screen(middle);
  Drag(on, {{on.x, on.y - 120}});
  EXPECT_TRUE(importer_->IsShown());
  EXPECT_NE(CBackdrop::GetCaptureWidget(), nullptr);
  Drag(on, {{on.x + 2, on.y}});
  EXPECT_FALSE(importer_->IsShown());
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

}  // namespace
}  // namespace stickimportgui
