// A floating sticker sheet in the real window: a sticker pressed and dragged with the mouse at
// the X server peels off the sheet, travels in a window of its own and is placed where the
// button comes up, converted to canvas coordinates; the sheet shows it again afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "content/stickers/stickers/CStickerSheet.h"
#include "ui/controls/CKV2Button.h"
#include "ui/floating/StickerCreatorParts.h"
#include "ui/floating/stickers/CKV3FloatingStickerSheet.h"
#include "ui/floating/stickers/StickerSheetCutting.h"
#include "ui/panes/TempCollection.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace stickersheetgui {
namespace {

namespace fs = std::filesystem;

class StickerSheetGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    collection_ = std::make_unique<tempcollection::TempCollection>(
        "stickdrag", std::vector<std::string>{"Leaves"});
    library_.collection = collection_->Get();
    library_.root = collection_->Dir();
    previous_ = GetStickerUiHost();
    SetStickerUiHost(&library_);
    manager_ = std::make_unique<CStickerManager>();
    engine_.manager = manager_.get();
    SetEngineCommandTarget(&engine_);
  }
  void RemoveTargets() override {
    pane_.reset();
    SetEngineCommandTarget(nullptr);
    manager_.reset();
    SetStickerUiHost(previous_);
    collection_.reset();
  }

  stickcreate::LibraryHost library_;
  stickcreate::CreatorEngine engine_;
  StickerUiHost* previous_ = nullptr;
  std::unique_ptr<tempcollection::TempCollection> collection_;
  std::unique_ptr<CStickerManager> manager_;
  std::unique_ptr<CKV3FloatingStickerSheet> pane_;
};

TEST_F(StickerSheetGui, AStickerDraggedOffTheSheetIsPlacedWhereTheButtonComesUp) {
  CImageBase* images[8] = {};
  images[0] = stickcreate::ColourLayer(160, 80);
  CStickerSheet cut;
  ASSERT_EQ(sticker_cut::FillSheet(&cut, images, 2, 1), 0u);
  delete images[0];
  const uint8_t id[16] = {77};
  cut.SetId(id);
  const fs::path path = collection_->User("Leaves") / "Pair.stk";
  ASSERT_EQ(sticker_cut::WriteSheetFile(&cut, stickcreate::Utf8Text(path.string())), 0u);
  ASSERT_EQ(manager_->ScanLibrary(), 0u);
  CStickerSheet* sheet = manager_->FindSheet(id);
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->LoadFromFile(), 0u);
  pane_ = std::make_unique<CKV3FloatingStickerSheet>();
  pane_->destroyWhenClosed = 0;
  ASSERT_EQ(pane_->Create(&engine_, root_, reinterpret_cast<uintptr_t>(sheet)), 0u);
  ASSERT_EQ(pane_->Open(0, 1, 0, &engine_), 0u);
  ASSERT_TRUE(Shown(*pane_));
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
  EXPECT_EQ(block.sheetIndex, manager_->IndexOfLibrarySheet(sheet));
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
