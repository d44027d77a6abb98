// Sheets chosen one after another in the started program: each new sheet opens beside the ones
// shown rather than over them, and a sheet chosen again comes in front of what covers it,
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
  IRect shown[3]{};
  for (int i = 0; i < 3; ++i) panes[i]->GetPaletteWindow()->GetClientRect(shown[i]);
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    // At the pane's whole size, not the window's first few pixels.
    EXPECT_GE(shown[i].right - shown[i].left, panes[i]->GetRootWidget()->GetWidth());
    EXPECT_GE(shown[i].bottom - shown[i].top, panes[i]->GetRootWidget()->GetHeight());
    // Beside the sheets shown before it, where the screen has room, not over them.
    for (int j = 0; j < i; ++j) {
      const IRect& a = shown[i];
      const IRect& b = shown[j];
      EXPECT_FALSE(a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top)
          << "over sheet " << j;
    }
  }
  // The person lays the last sheet over the first: there, the last is on top; the first, chosen
  // again, comes in front of it, and no pane is added for it.
  ASSERT_EQ(panes[2]->GetPaletteWindow()->SetPosition(shown[0].left + 30, shown[0].top + 30, 0),
            kStatusOk);
  const IPoint overlap{shown[0].left + 50, shown[0].top + 90};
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
