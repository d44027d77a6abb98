// The sticker sheet library over the test's collection: a click opens the sheet through the
// sticker interface and closes the open pop-up, and the two failures name what went wrong.
#include <filesystem>

#include "LibraryPaneWorld.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "framework/core/gCFile.h"
#include "ui/panels/LibraryStickerPane.h"

namespace librarypanetest {
namespace {

namespace rp = resource_pane_ids;
namespace li = library_ids;
namespace fs = std::filesystem;

class LibraryStickerUi final : public StickerUiHost {
 public:
  // The first byte is enough to tell sheets apart here, because LibrarySheetFile sets that one and
  // leaves the other fifteen zero.
  void OpenStickerSheet(const uint8_t* id) override { opened.push_back(id[0]); }
  std::vector<uint8_t> opened;
};

// Decides for the collection whether a file is a sheet: 1 if its summary can be read, otherwise 0.
// The summary's image is left to the caller to free, so it is deleted whatever the status;
// deleting null does nothing.
uint32_t LibrarySheetTest(gCStream* file, CKV3ResourceCategory*) {
  StickerSheetSummary summary;
  const gCStatus status = CStickerSheet::ReadSummary(file, &summary);
  delete summary.sheetImage;
  return status == kStatusOk ? 1 : 0;
}

// A sheet file of our own writer, its id's first byte `idByte`.
void LibrarySheetFile(const std::string& path, uint8_t idByte) {
  // The tests name a file in a group folder that may not exist yet, so the folder is made first.
  fs::create_directories(fs::path(path).parent_path());
  CStickerSheet sheet;
  uint8_t id[16] = {};
  id[0] = idByte;
  sheet.SetId(id);
  sheet.SetSheetSize({64, 64});
  gCString text;
  // A failed ASSERT leaves this helper but not the test that called it, which then stops at its
  // own check of the pane or the item count.
  ASSERT_EQ(text.AssignUtf8(path.c_str()), kStatusOk);
  const gCFRef ref(text);
  gCFile file;
  ASSERT_EQ(file.Open(&ref, FileAccessMode::kWrite), kStatusOk);
  ASSERT_EQ(sheet.Write(&file, true), kStatusOk);
}

class StickerLibraryWorld : public LibraryWorld {
 public:
  void SetUp() override {
    LibraryWorld::SetUp();
    SetStickerUiHost(&stickerUi_);
  }
  void TearDown() override {
    // The host is taken away while stickerUi_ still exists, since the registered pointer is the
    // address of this member.
    SetStickerUiHost(nullptr);
    LibraryWorld::TearDown();
  }
  // Called once the sheet files are written and before the pane opens, so the collection is set up
  // over what the test put on disk.
  void SheetCollection() { UseCollection(LibrarySheetTest); }
  LibraryStickerUi stickerUi_;
};

TEST_F(StickerLibraryWorld, AClickOpensTheSheetOrSaysWhyItCannot) {
  struct Case {
    const char* name;
    int damage;  // 0 none, 1 the summary cannot be read, 2 the file went
    std::vector<uint8_t> opened;
    gCStatus status;
    std::u16string text;
  };
  // Both failures carry status 16, so only the text tells a sheet that cannot be read from one
  // that cannot be opened.
  const Case cases[] = {
      {"a sheet opens", 0, {7}, 0, u""},
      {"a damaged sheet",
       1,
       {},
       16,
       u"The file could not be read, or it is not a file of this kind."},
      {"a sheet that went", 2, {}, 16, u"The file could not be opened."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder and a new sheet, because the one before may have cut
    // or removed the file.
    fs::remove_all(user_);
    LibrarySheetFile(user_ + "Nature/leaves.stk", 7);
    SheetCollection();
    auto* pane = Open<CKV3StickerPane>(nullptr, 0);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->ItemControls().Count(), 1);
    // The damage is done after the pane has listed the sheet; done earlier, the file would fail
    // LibrarySheetTest and there would be no cell to click. Cut to 30 bytes, the file still opens
    // but its summary cannot be read.
    if (c.damage == 1) fs::resize_file(user_ + "Nature/leaves.stk", 30);
    if (c.damage == 2) fs::remove(user_ + "Nature/leaves.stk");
    stickerUi_.opened.clear();
    host_.errors.clear();
    host_.popupsClosed = 0;
    // The click itself gives 2 in all three cases; the difference shows in what follows. Only a
    // sheet that opens closes the pop-up and enters the recent files.
    EXPECT_EQ(Click(*pane, pane->ItemControls()[0]), 2);
    EXPECT_EQ(stickerUi_.opened, c.opened);
    EXPECT_EQ(host_.popupsClosed, c.damage == 0 ? 1 : 0);
    EXPECT_EQ(Collection().GetRecentFiles().CountNow(), c.damage == 0 ? 1 : 0);
    if (c.status == 0) {
      EXPECT_TRUE(host_.errors.empty());
    } else {
      ASSERT_EQ(host_.errors.size(), 1u);
      EXPECT_EQ(host_.errors[0].first, c.status);
      EXPECT_EQ(host_.errors[0].second, c.text);
    }
  }
}

TEST_F(StickerLibraryWorld, ItsButtonsAskForAMenuWithTheViewAndANewSheetInTheShownGroup) {
  LibrarySheetFile(user_ + "Nature/leaves.stk", 7);
  SheetCollection();
  auto* pane = Open<CKV3StickerPane>(nullptr, 0);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(Click(*pane, pane->FindControl(li::kStickerMenuButton)), 2);
  ASSERT_NE(menus_.GetMenuEntry(li::kStickerMenuKey), nullptr);
  // The menu entry's value carries the shown view; it is cast to the signed type that
  // GetShownView() is compared in.
  EXPECT_EQ(static_cast<int32_t>(menus_.GetMenuEntry(li::kStickerMenuKey)->value),
            pane->GetShownView());
  host_.sent.clear();
  EXPECT_EQ(Click(*pane, pane->FindControl(li::kStickerCreate)), 2);
  // Compares the whole list, so the create button must send this one command and nothing else.
  ASSERT_EQ(host_.Ids(), std::vector<uint32_t>{li::kCmdCreateSheetForGroup});
  // Without a sticker manager the library's own bookkeeping cannot follow a delete.
  EXPECT_EQ(pane->OnItemDeleted(pane->GetShownView(), *pane->ItemAt(0)), kStatusBadParameter);
}

}  // namespace
}  // namespace librarypanetest
