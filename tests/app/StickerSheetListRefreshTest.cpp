// The started program's sticker gun offers the library's sheets as they stand when it becomes
// the current tool, not a list left from before.
#include <gtest/gtest.h>

#include <string>

#include "HeadlessAppWorld.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/StickerGun.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CTextList.h"

namespace stickersheetlistrefresh {
namespace {

constexpr uint32_t kSelectTool = 0xFF000034u;

class StickerSheetListRefresh : public appworld::HeadlessAppWorld {
 protected:
  uint32_t LibraryCount() {
    uint32_t count = 0;
    (void)engine_->HandleMessage(stickermsg::kLibraryCount, 0, reinterpret_cast<uintptr_t>(&count),
                                 0);
    return count;
  }
};

TEST_F(StickerSheetListRefresh, TheGunMadeCurrentOffersTheLibrarysSheetsAgain) {
  const uint32_t count = LibraryCount();
  ASSERT_GT(count, 0u) << "the program's packed sample sheets";
  ASSERT_EQ(engine_->HandleMessage(kSelectTool, 0, kToolOilPaint, 1), 0);
  CTextList* list = GetToolEngineHost()->GetTextList(kSpraySheetTextList);
  ASSERT_NE(list, nullptr);
  // A list that no longer matches the library, as after sheets were added or taken away.
  ASSERT_EQ(list->Clear(), kStatusOk);
  for (uint32_t i = 0; i <= count; ++i)
    ASSERT_EQ(list->AddEntry(gCString(u"stale"), i + 1), kStatusOk);
  ASSERT_EQ(engine_->HandleMessage(kSelectTool, 0, kToolStickerGun, 1), 0);
  ASSERT_EQ(list->Count(), static_cast<int32_t>(count));
  for (int32_t i = 0; i < list->Count(); ++i) {
    gCString text;
    list->GetEntryText(&text, i);
    EXPECT_NE(std::string(text.ToUtf8().CStr()), "stale") << i;
  }
  // Another tool made current leaves the gun's list as it is.
  ASSERT_EQ(list->AddEntry(gCString(u"mine"), count + 1), kStatusOk);
  ASSERT_EQ(engine_->HandleMessage(kSelectTool, 0, kToolOilPaint, 1), 0);
  EXPECT_EQ(list->Count(), static_cast<int32_t>(count) + 1);
}

}  // namespace
}  // namespace stickersheetlistrefresh
