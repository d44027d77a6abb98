// A floating sticker sheet in the real window: a sticker pressed and dragged with the mouse at
// the X server peels off the sheet, travels in a window of its own and is placed where the
// button comes up, converted to canvas coordinates; the sheet shows it again afterwards.
#include <gtest/gtest.h>

#include "StickerSheetGuiWorld.h"
#include "ui/controls/CKV2Button.h"

namespace stickersheetgui {
namespace {

using StickerSheetGui = StickerSheetGuiWorld;

TEST_F(StickerSheetGui, AStickerDraggedOffTheSheetIsPlacedWhereTheButtonComesUp) {
  OpenPairSheet(77);
  if (HasFatalFailure()) return;
  CWidget* sticker = pane_->GetStickerButton(1)->GetWidget();
  const IPoint from = ScreenPoint(*pane_, sticker);
  IPoint origin{};
  window_->ClientToScreen(origin);
  const IPoint to{origin.x + 60, origin.y + 300};
  x_.MoveTo(from.x, from.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  const int start = app_->ticks;
  // Away in six steps, a rest there, then the button comes up.
  app_->onTick = [&, start](int tick) {
    for (int step = 1; step <= 6; ++step)
      if (tick == start + 8 * step)
        x_.MoveTo(from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6);
    if (tick == start + 90) x_.Button(1, false);
  };
  x_.Button(1, true);
  ASSERT_TRUE(PumpUntil([&] { return !engine_.placed.empty(); }, 15'000'000));
  app_->onTick = nullptr;
  const StickerAddRequest& block = engine_.placed[0];
  EXPECT_EQ(block.sticker, 1);
  EXPECT_EQ(block.sheetIndex, manager_->IndexOfLibrarySheet(sheet_));
  // The drop in the main window's root (its client area), through the engine's view
  // conversion (x 2 + 0.25), rounded.
  const IPoint local{to.x - origin.x, to.y - origin.y};
  EXPECT_EQ(block.x, static_cast<float>(RoundHalfAway(local.x * 2.0f + 0.25f)));
  EXPECT_EQ(block.y, static_cast<float>(RoundHalfAway(local.y * 2.0f + 0.25f)));
  EXPECT_EQ(block.shadow, 1u);
  EXPECT_NE(sticker->IsVisible(), 0u);
}

}  // namespace
}  // namespace stickersheetgui
