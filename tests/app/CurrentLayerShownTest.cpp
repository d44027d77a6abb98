// A layer the sticker spray or the paint tube makes, and makes current, is the one the layer
// panel and the workbench show as current, in the started program over its packed Resources:
// each tool's tap goes through the canvas as a press does, the stroke's end tells the interface
// which layer changed, and the workbench's current-layer read-out and the panel's current row
// show that layer, not the first one of the painting. (The first layer is filled red, so a
// read-out of it shows.)
#include <gtest/gtest.h>

#include <cstdint>

#include "HeadlessAppWorld.h"
#include "LayerPanelRows.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImNav.h"
#include "framework/widgets/CImWidget.h"
#include "platform/Input.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"

namespace currentlayershown {
namespace {

constexpr uint32_t kSelectTool = 0xFF000034u;
constexpr uint32_t kRed = 0xFFD02020u;

class CurrentLayerShown : public appworld::HeadlessAppWorld {
 protected:
  CCanvas* Canvas() { return engine_->GetCanvas(); }
  // A tap of the current tool at the canvas's centre, as the view takes a press.
  void Tap(uint32_t toolId) {
    ASSERT_EQ(engine_->HandleMessage(kSelectTool, 0, toolId, 1), 0);
    CCanvas* canvas = Canvas();
    CWidget* view = canvas->GetViewWidget();
    ASSERT_NE(view, nullptr);
    const FPoint centre =
        canvas->CanvasToView(FPoint{canvas->GetWidth() / 2.0f, canvas->GetHeight() / 2.0f});
    const IPoint at{RoundHalfAway(centre.x), RoundHalfAway(centre.y)};
    IPoint window = at;
    view->LocalToWindow(window);
    backend_.InjectPointerMove(window.x, window.y);
    // Pressed and let go before the press is taken: the stroke is a tap, a dollop or a sticker.
    backend_.InjectButton(plat::vk::LButton, true);
    backend_.InjectButton(plat::vk::LButton, false);
    plat::Message m;
    while (backend_.PeekMessage(m)) {
    }
    CWidget* handledBy = nullptr;
    EXPECT_EQ(CCanvas::OnViewLeftDown(canvas, view, handledBy, at), kStatusOk);
  }
  int32_t Current() { return Canvas()->GetLayerManager().GetCurrentIndex(); }
  // Whether most of the image's opaque pixels are the first layer's red.
  static bool MostlyRed(const CImage* image) {
    if (image == nullptr) return false;
    CImNav nav(const_cast<CImage*>(image));
    if (!nav.IsLocked()) return false;
    int red = 0, seen = 0;
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0; x < nav.GetWidth(); ++x) {
        const uint32_t p = nav.Row(y)[x];
        if ((p >> 24) < 0x80) continue;
        ++seen;
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r > 150 && g < 90 && b < 90) ++red;
      }
    return seen > 0 && red * 2 > seen;
  }
  CImage* WorkbenchReadout() {
    CKV4Workbench* workbench = ui_->GetWorkbench();
    CKV2Control* button = workbench != nullptr ? workbench->GetLayerButton() : nullptr;
    CWidget* widget = button != nullptr ? button->GetWidget() : nullptr;
    auto* icon = widget != nullptr
                     ? dynamic_cast<CImWidget*>(widget->FindChildById(wbi::kButtonIcon))
                     : nullptr;
    if (icon != nullptr) (void)icon->DecompressImage();
    return icon != nullptr ? icon->GetImage() : nullptr;
  }
};

TEST_F(CurrentLayerShown, TheSprayAndTheTubeMakeANewLayerThePanelAndTheWorkbenchShow) {
  auto* panel = dynamic_cast<CKV3LayerPane*>(ui_->GetPanel(113001, nullptr, 1, nullptr));
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->Show(0, 1, 0, nullptr), kStatusOk);
  ASSERT_EQ(ui_->ShowWorkbenchOnSide(1, 0), kStatusOk);
  // The first layer painted red all over, as a person's strokes leave it.
  auto* first = dynamic_cast<CLayer*>(Canvas()->GetLayer(0));
  ASSERT_NE(first, nullptr);
  const PaintCell cell{kRed, 200, 0xFF, 0};
  CPaintCellNav(&first->Cells(), nullptr).Fill(&cell);
  first->SetFresh(0);
  ASSERT_EQ(Canvas()->GetLayerManager().GetLayerCount(), 1);
  struct Step {
    const char* what;
    uint32_t tool;
    int32_t type;  // of the layer it makes
  };
  const Step steps[] = {{"the sticker spray over a paint layer", kToolStickerGun, kLayerSticker},
                        {"the paint tube over a sticker layer", kToolTube, kLayerPaint}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const int32_t before = Canvas()->GetLayerManager().GetLayerCount();
    ASSERT_NO_FATAL_FAILURE(Tap(s.tool));
    ASSERT_EQ(Canvas()->GetLayerManager().GetLayerCount(), before + 1) << "no layer was made";
    ASSERT_EQ(Current(), before) << "the new layer is not current";
    ASSERT_EQ(Canvas()->GetCurrentLayer()->GetType(), s.type);
    EXPECT_EQ(layerpanelrows::MarkedRow(panel), before) << "the panel marks another row";
    CImage* readout = WorkbenchReadout();
    ASSERT_NE(readout, nullptr);
    EXPECT_FALSE(MostlyRed(readout)) << "the workbench shows the first layer as current";
  }
  // The tube's dollop shows in the current row's thumbnail, refreshed at the stroke's end.
  EXPECT_GT(layerpanelrows::ColouredPixels(layerpanelrows::RowThumbnail(panel, Current()), 60), 0);
  EXPECT_TRUE(MostlyRed(layerpanelrows::RowThumbnail(panel, 0)))
      << "the first layer's own thumbnail";
}

}  // namespace
}  // namespace currentlayershown
