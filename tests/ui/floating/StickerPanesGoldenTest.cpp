// The sticker panes as they look over the packed trees and skins: the creator with two slots
// filled and a 3 x 2 grid over the preview, a floating sheet of six stickers with its cut
// background, and the peel at 70, 140 and 210 ms.
#include <gtest/gtest.h>

#include <filesystem>

#include "StickerCreatorWorld.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/image/CImNav.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/GoldenImage.h"
#include "support/TestPaths.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/ControlMessages.h"
#include "ui/floating/stickers/CKV3FloatingStickerSheet.h"
#include "ui/floating/stickers/StickerSheetCutting.h"

namespace stickcreate {
namespace {

namespace fs = std::filesystem;

// Round leaves of two greens on a clear ground, one per cell of a columns x rows grid.
CImage* Leaves(int32_t w, int32_t h, int32_t columns, int32_t rows) {
  auto* image = new CImage(w, h);
  CImNav nav(image);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t c = x * columns / w, r = y * rows / h;
      const IRect cell = sticker_cut::CellRect(w, h, columns, rows, c, r);
      const float cx = (cell.left + cell.right) / 2.0f, cy = (cell.top + cell.bottom) / 2.0f;
      const float rx = (cell.right - cell.left) * 0.42f, ry = (cell.bottom - cell.top) * 0.3f;
      const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
      const bool inside = dx * dx + dy * dy <= 1.0f;
      const uint32_t green = (c + r) % 2 == 0 ? 0xFF3C8A3Cu : 0xFF86B03Au;
      nav.Row(y)[x] = inside ? green - static_cast<uint32_t>((y % 7) << 8) : 0u;
    }
  return image;
}

class StickerPanesGoldenTest : public CreatorWorld {};

TEST_F(StickerPanesGoldenTest, TheCreatorWithTwoSlotsAndAThreeByTwoGrid) {
  UseLibrary({"Leaves"});
  TestCreator* dialog = OpenCreator();
  ASSERT_EQ(dialog->SetSlotImage(0, Leaves(240, 160, 3, 2)), 0u);
  CImageBase* relief = sticker_cut::MakeKindImage(1, 240, 160);
  {
    CImNav8 nav(relief);
    for (int32_t y = 0; y < 160; ++y)
      for (int32_t x = 0; x < 240; ++x) nav.Row(y)[x] = static_cast<uint8_t>((x * 3 + y) & 0xFF);
  }
  ASSERT_EQ(dialog->SetSlotImage(1, relief), 0u);
  dialog->SelectSlot(0, 0);
  for (const uint32_t id : {sticker_creator_ids::kColumns, sticker_creator_ids::kRows}) {
    float value = (id == sticker_creator_ids::kColumns ? 2.0f : 1.0f) / 49.0f;
    if (CKV2Control* slider = dialog->FindControl(id)) {
      (void)slider->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&value), 1);
      (void)dialog->OnWidgetEvent(control_msg::kValueChanged, reinterpret_cast<uintptr_t>(slider),
                                  reinterpret_cast<uintptr_t>(&value), 1);
    }
  }
  ASSERT_EQ(dialog->GetColumns(), 3);
  ASSERT_EQ(dialog->GetRows(), 2);
  ASSERT_EQ(dialog->GetTransformWidget()->SetCentre({400.0f, 300.0f}, 1, 0), 0u);
  EXPECT_TRUE(Matches("sticker_creator_two_slots.png"));
}

TEST_F(StickerPanesGoldenTest, AFloatingSheetOfSixAndItsPeel) {
  UseLibrary({"Leaves"});
  CImageBase* images[8] = {};
  images[0] = Leaves(240, 160, 3, 2);
  CStickerSheet cut;
  ASSERT_EQ(sticker_cut::FillSheet(&cut, images, 3, 2), 0u);
  delete images[0];
  const uint8_t id[16] = {42};
  cut.SetId(id);
  const fs::path path = collection_->User("Leaves") / "Leaves.stk";
  ASSERT_EQ(sticker_cut::WriteSheetFile(&cut, Utf8Text(path.string())), 0u);
  ASSERT_EQ(manager_->ScanLibrary(), 0u);
  CStickerSheet* sheet = manager_->FindSheet(id);
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->LoadFromFile(), 0u);
  auto pane = std::make_unique<CKV3FloatingStickerSheet>();
  pane->destroyWhenClosed = 0;
  ASSERT_EQ(pane->Create(&owner_, root_, reinterpret_cast<uintptr_t>(sheet)), 0u);
  ASSERT_EQ(pane->Open(0, 1, 0, &owner_), 0u);
  ASSERT_EQ(pane->GetTransformWidget()->SetCentre({400.0f, 300.0f}, 1, 0), 0u);
  EXPECT_TRUE(Matches("sticker_sheet_six.png"));
  // The peel's frames, p = t x s / 280, of a square sticker that fills its widget, so that the
  // whole fold shows: opaque stripes with a round hole.
  constexpr int32_t s = 96;
  CImage tile(s, s);
  {
    CImNav nav(&tile);
    for (int32_t y = 0; y < s; ++y)
      for (int32_t x = 0; x < s; ++x) {
        const int32_t dx = x - 30, dy = y - 30;
        nav.Row(y)[x] =
            dx * dx + dy * dy < 100 ? 0u : ((x + y) / 8 % 2 == 0 ? 0xFF2F6FB0u : 0xFFE8C040u);
      }
  }
  const CImage* peeled = &tile;
  for (const int32_t ms : {70, 140, 210}) {
    SCOPED_TRACE(ms);
    CImage frame(s, s);
    CKV3FloatingStickerSheet::DrawPeelFrame(&frame, peeled, ms * s / 280);
    // Over the pane's pale body, as the sheet shows it.
    CImage onBody(s, s);
    CImNav out(&onBody);
    CImNav in(&frame);
    for (int32_t y = 0; y < s; ++y)
      for (int32_t x = 0; x < s; ++x) {
        const uint32_t p = in.Row(y)[x], a = p >> 24;
        const auto mix = [&](int shift, uint32_t back) {
          return ((p >> shift & 0xFF) * a + back * (255 - a) + 127) / 255 << shift;
        };
        out.Row(y)[x] = 0xFF000000u | mix(16, 0xD9) | mix(8, 0xD9) | mix(0, 0xD7);
      }
    EXPECT_TRUE(golden::MatchesGolden(onBody, std::string(testpaths::kGoldenDir) +
                                                  "/sticker_peel_" + std::to_string(ms) + ".png"));
  }
  (void)pane->Close(0, 0, 0);
}

}  // namespace
}  // namespace stickcreate
