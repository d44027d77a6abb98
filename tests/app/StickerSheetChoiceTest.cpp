// Sheets chosen one after another in the started program: each new sheet opens beside the one
// shown last rather than over it, and a sheet chosen again comes in front of what covers it,
// still one pane for each sheet.
#include <gtest/gtest.h>

#include "HeadlessAppWorld.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "framework/shell/CPaletteWindow.h"
#include "ui/floating/stickers/CKV3FloatingStickerSheet.h"

namespace stickersheetchoice {
namespace {

class StickerSheetChoice : public appworld::HeadlessAppWorld {
 protected:
  const uint8_t* SheetId(int32_t i) {
    CStickerManager* manager = nullptr;
    (void)engine_->HandleMessage(stickermsg::kManager, 0, reinterpret_cast<uintptr_t>(&manager), 0);
    if (manager == nullptr || i >= manager->LibrarySheets().Count()) return nullptr;
    return manager->LibrarySheets()[i]->GetId();
  }
  CKV3FloatingStickerSheet* Shown(const uint8_t* id) {
    return dynamic_cast<CKV3FloatingStickerSheet*>(ui_->FindStickerSheetPane(id));
  }
  static IPoint Origin(CKV3FloatingStickerSheet* pane) {
    IPoint at{};
    if (CPaletteWindow* window = pane->GetPaletteWindow()) window->ClientToScreen(at);
    return at;
  }
};

TEST_F(StickerSheetChoice, EachChosenSheetShowsBesideTheLastAndAgainInFront) {
  const uint8_t* first = SheetId(0);
  const uint8_t* second = SheetId(1);
  const uint8_t* third = SheetId(2);
  ASSERT_NE(third, nullptr) << "the program's three packed sample sheets";
  ASSERT_EQ(ui_->OpenStickerSheet(first), kStatusOk);
  ASSERT_EQ(ui_->OpenStickerSheet(second), kStatusOk);
  ASSERT_EQ(ui_->OpenStickerSheet(third), kStatusOk);
  CKV3FloatingStickerSheet* panes[3] = {Shown(first), Shown(second), Shown(third)};
  for (CKV3FloatingStickerSheet* pane : panes) {
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->GetPaletteWindow(), nullptr);
  }
  const int32_t step = floating_sheet_ids::kCascade;
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    // At the pane's whole size, not the window's first few pixels.
    IRect client{};
    panes[i]->GetPaletteWindow()->GetClientRect(client);
    EXPECT_GE(client.right - client.left, panes[i]->GetRootWidget()->GetWidth());
    EXPECT_GE(client.bottom - client.top, panes[i]->GetRootWidget()->GetHeight());
    EXPECT_EQ(Origin(panes[i]).x - Origin(panes[i - 1]).x, step);
    EXPECT_EQ(Origin(panes[i]).y - Origin(panes[i - 1]).y, step);
  }
  // Where all three lie, the last one opened is on top; the first, chosen again, comes in front
  // of both, and no pane is added for it.
  const IPoint overlap{Origin(panes[2]).x + 20, Origin(panes[2]).y + 60};
  backend_.InjectPointerMove(overlap.x, overlap.y);
  EXPECT_EQ(backend_.WindowUnderPointer(), panes[2]->GetPaletteWindow()->GetHandle());
  const int32_t listed = ui_->ListedPaneCount();
  ASSERT_EQ(ui_->OpenStickerSheet(first), kStatusOk);
  EXPECT_EQ(ui_->ListedPaneCount(), listed);
  EXPECT_EQ(Shown(first), panes[0]);
  backend_.InjectPointerMove(overlap.x + 1, overlap.y);
  EXPECT_EQ(backend_.WindowUnderPointer(), panes[0]->GetPaletteWindow()->GetHandle());
}

// A sheet closed and chosen again while its close still fades shows again at once, in a pane of
// its own.
TEST_F(StickerSheetChoice, ASheetChosenAgainWhileItsCloseFadesShowsAgain) {
  const uint8_t* id = SheetId(0);
  ASSERT_NE(id, nullptr);
  ASSERT_EQ(ui_->OpenStickerSheet(id), kStatusOk);
  CKV3FloatingStickerSheet* closing = Shown(id);
  ASSERT_NE(closing, nullptr);
  ASSERT_EQ(closing->Close(1, 1, 0), kStatusOk);
  ASSERT_TRUE(closing->IsClosing()) << "the close fades";
  ASSERT_EQ(ui_->OpenStickerSheet(id), kStatusOk);
  CKV3FloatingStickerSheet* shown = Shown(id);
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown->open, 0u);
  EXPECT_FALSE(shown->IsClosing());
}

}  // namespace
}  // namespace stickersheetchoice
