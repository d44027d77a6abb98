// A floating sticker sheet in the real window: a sticker pressed and dragged with the mouse at
// the X server peels off the sheet, travels in a window of its own and is placed where the
// button comes up, converted to canvas coordinates; the sheet shows it again afterwards.
#include <gtest/gtest.h>

#include "StickerSheetGuiWorld.h"
#include "platform/Clock.h"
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
  CWidget* area = pane_->GetRootWidget()->FindChildById(floating_sheet_ids::kArea);
  ASSERT_NE(area, nullptr);
  const int32_t areaChildren = area->GetChildCount();
  const int start = app_->ticks;
  // The peel plays for a fixed time, not for a number of ticks: the button comes up a few
  // ticks after the peel has gone from the sheet, the sticker is off it and the program reads
  // the pointer at the drop. A drag that never carries lets go when the wait is up.
  uint64_t lastMove = 0;
  int releaseAt = -1;
  bool rode = false;
  // Away in six steps, a rest there, then the button comes up.
  app_->onTick = [&, start](int tick) {
    for (int step = 1; step <= 6; ++step)
      if (tick == start + 8 * step) {
        x_.MoveTo(from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6);
        lastMove = plat::MicroClock();
      }
    if (releaseAt < 0 && tick > start + 48) {
      IPoint at{};
      app_->GetPointerPosition(at);
      rode = sticker->IsVisible() == 0 && area->GetChildCount() == areaChildren && at == to;
      if (rode || plat::MicroClock() - lastMove > 10'000'000) releaseAt = tick + 10;
    }
    if (tick == releaseAt) x_.Button(1, false);
  };
  x_.Button(1, true);
  ASSERT_TRUE(PumpUntil([&] { return !engine_.placed.empty(); }, 20'000'000));
  app_->onTick = nullptr;
  EXPECT_TRUE(rode) << "the sticker rode off the sheet to the drop";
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
