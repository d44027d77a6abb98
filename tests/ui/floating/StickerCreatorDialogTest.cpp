// The sticker creator over the packed trees: the category list, the grid sliders, the preview,
// the slots (copy with conversion, emptying, the thumbnail drag), the file create writes with
// its questions, the ids kept or made on saving, and sheets opened for editing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "StickerCreatorWorld.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/gCFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/classes/CFrameWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/ScopedAllocFailure.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/ControlMessages.h"
#include "ui/floating/stickers/StickerSheetCutting.h"

namespace stickcreate {
namespace {

namespace ids = sticker_creator_ids;
namespace fs = std::filesystem;

// Opens the sticker creator over a library of named categories and drives it with the messages its
// controls, menus and prompts would send. Images go into numbered slots, where slots 0 and 4 hold
// colour and 1, 2 and 5 hold grey; the selected slot feeds the preview, and the two sliders set
// the grid that cuts it. Create turns this into a sheet file, after a question where one is
// needed, and tells the engine. The tests judge the result by the file read back and by the
// recorded questions, errors and engine messages. Message arguments travel as addresses, so what
// they point to must outlive the call.
uint64_t P(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Right and bottom edges are outside a rectangle, so a rectangle from 139 to 140 holds x = 139 and
// not 140. An empty region holds no point.
bool RegionHolds(const CRegion& region, int32_t x, int32_t y) {
  for (const IRect& r : region)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// The converted text is a temporary; the returned string copies its characters before it goes
// away.
std::string Utf8Of(const gCString& text) { return text.ToUtf8().CStr(); }

// Binary mode keeps the bytes as they are on disk, which the before-and-after comparisons need. A
// file that can't be opened gives an empty vector.
std::vector<char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A sheet file written by our own writer: a w x h colour image cut into columns x rows.
void WriteCutSheet(const fs::path& path, int32_t w, int32_t h, int32_t columns, int32_t rows,
                   const uint8_t* id) {
  // One entry for each layer slot, with the colour image in slot 0 and the rest left null.
  CImageBase* images[8] = {};
  images[0] = ColourLayer(w, h);
  CStickerSheet sheet;
  ASSERT_EQ(sticker_cut::FillSheet(&sheet, images, columns, rows), 0u);
  // The sheet has been filled by now and the source image remains this function's to free.
  delete images[0];
  // The id must be set before writing, because the tests that reopen the file look for it there.
  sheet.SetId(id);
  ASSERT_EQ(sticker_cut::WriteSheetFile(&sheet, Utf8Text(path.string())), 0u);
}

class StickerCreatorDialogTest : public CreatorWorld {
 protected:
  // Puts the text straight into the edit's field. A failed check inside ends this helper and marks
  // the test failed, but the caller runs on.
  void SetName(TestCreator* dialog, const char16_t* name) {
    auto* edit = dynamic_cast<CKV3TextEdit*>(dialog->FindControl(ids::kName));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->Field()->SetText(gCString(name), 1, 0), 0u);
  }
  // Sends the click message directly instead of going through the mouse, so it doesn't depend on
  // where the control lies. A missing control fails the test before anything is sent.
  void Click(TestCreator* dialog, CKV2Control* control) {
    ASSERT_NE(control, nullptr);
    IPoint at{1, 1};
    (void)dialog->OnWidgetEvent(control_msg::kClick, P(control), P(&at), 1);
  }
  // Gives -2 when the category control isn't a popup list, a value that can't be mistaken for a
  // position in the list.
  int32_t SelectedCategoryPosition(TestCreator* dialog) {
    auto* popup = dynamic_cast<CKV3PopupListControl*>(dialog->FindControl(ids::kCategory));
    return popup != nullptr ? popup->GetSelectedIndex() : -2;
  }
  // Gives 0 for a name the library doesn't have.
  uint32_t CategoryId(const char* name) {
    CKV3ResourceCategory* category = collection_->Get()->GetCategoryByName(Utf8Text(name));
    return category != nullptr ? category->GetId() : 0u;
  }
};

TEST_F(StickerCreatorDialogTest, TheCategoryListShowsTheLibraryOrSaysItHasNone) {
  UseLibrary({});
  TestCreator* empty = OpenCreator();
  CTextList* list = empty->GetCategoryList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 1);
  // An empty library still yields one entry, a placeholder whose value is the id of its text. The
  // control is disabled, so the placeholder can't be picked as a category.
  EXPECT_EQ(list->GetValue(0), ids::kNoCategoriesText);
  EXPECT_EQ(empty->FindControl(ids::kCategory)->IsEnabled(), 0u);
  (void)empty->Close(0, 0, 0);

  UseLibrary({"Flowers", "Leaves"});
  TestCreator* filled = OpenCreator(CategoryId("Leaves"));
  ASSERT_EQ(filled->GetCategoryList()->Count(), 2);
  EXPECT_NE(filled->FindControl(ids::kCategory)->IsEnabled(), 0u);
  gCString text;
  // Reads the text at the selected position instead of assuming an index, so the test doesn't
  // depend on the order in which the categories are listed.
  filled->GetCategoryList()->GetEntryText(&text, SelectedCategoryPosition(filled));
  EXPECT_EQ(Utf8Of(text), "Leaves");
}

TEST_F(StickerCreatorDialogTest, TheSlidersEndsGiveOneAndFiftyAndTheGridFollows) {
  UseLibrary({"Flowers"});
  TestCreator* dialog = OpenCreator();
  EXPECT_EQ(dialog->GetColumns(), 1);
  EXPECT_EQ(dialog->GetRows(), 1);
  struct Case {
    uint32_t slider;
    float value;
    int32_t columns, rows;
  };
  // The slider's 0 to 1 maps to 1 + 49 * value, so 2/49 gives 3. The cases run on one dialog and
  // build on each other: a step changes its own axis and must leave the other as the step before
  // set it, which is why 50 columns persist through the row changes.
  const Case cases[] = {{ids::kColumns, 1.0f, 50, 1},
                        {ids::kRows, 0.0f, 50, 1},
                        {ids::kRows, 2.0f / 49.0f, 50, 3},
                        {ids::kColumns, 0.0f, 1, 3}};
  for (const Case& c : cases) {
    float value = c.value;
    (void)dialog->OnWidgetEvent(control_msg::kValueChanged, P(dialog->FindControl(c.slider)),
                                P(&value), 1);
    EXPECT_EQ(dialog->GetColumns(), c.columns);
    EXPECT_EQ(dialog->GetRows(), c.rows);
  }
}

TEST_F(StickerCreatorDialogTest, ThePreviewFitsWithoutEnlargingAndTheGridLinesFollowIt) {
  UseLibrary({"Flowers"});
  TestCreator* dialog = OpenCreator();
  struct Case {
    int32_t w, h;
    IRect shown;  // preview 300 x 300
  };
  // 200 x 900 is scaled by 1/3 to 66 x 300, and (300 - 66) / 2 puts its left edge at 117. 1200 x
  // 300 is scaled by 1/4 to 300 x 75, and 225 / 2 truncates to a top of 112. 60 x 40 keeps its
  // size, with margins of 120 and 130.
  const Case cases[] = {{200, 900, {117, 0, 183, 300}},   // portrait: the preview's height
                        {1200, 300, {0, 112, 300, 187}},  // landscape: the preview's width
                        {60, 40, {120, 130, 180, 170}}};  // small: its own size, centred
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    ASSERT_EQ(dialog->SetSlotImage(0, ColourLayer(c.w, c.h)), 0u);
    // Setting an image also selects its slot, and the preview rectangle follows the selection.
    EXPECT_EQ(dialog->GetSelectedSlot(), 0);
    EXPECT_EQ(dialog->GetPreviewRect(), c.shown);
  }
  // Three columns over the last image: x = L + i (right - L) / 3 with L = left - 1.
  float third = 2.0f / 49.0f;
  (void)dialog->OnWidgetEvent(control_msg::kValueChanged, P(dialog->FindControl(ids::kColumns)),
                              P(&third), 1);
  CFrameWidget* frame = dialog->GetGridFrame();
  ASSERT_NE(frame, nullptr);
  const IRect& r = dialog->GetPreviewRect();
  // The last image spans 120 to 180, so L is 119 and the width to divide is 61. The lines fall at
  // 119, 139, 159 and 180 after truncation.
  const int32_t left = r.left - 1;
  for (int32_t i = 0; i <= 3; ++i) {
    const int32_t x = left + i * (r.right - left) / 3;
    // y = 5 lies well above the picture's top of 130, so the column lines run beyond the image.
    // The point two pixels further right must be free, which bounds the thickness of a line.
    EXPECT_TRUE(RegionHolds(frame->FrameRegion(), x, 5)) << i;
    EXPECT_FALSE(RegionHolds(frame->FrameRegion(), x + 2, 5)) << i;
  }
}

TEST_F(StickerCreatorDialogTest, CopyingConvertsAndEmptyingHandsTheSelectionOn) {
  UseLibrary({"Flowers"});
  TestCreator* dialog = OpenCreator();
  ASSERT_EQ(dialog->SetSlotImage(0, ColourLayer(20, 10)), 0u);
  // The target slot decides the format: slot 1 takes one byte per pixel, so the colour image is
  // converted on the way.
  dialog->CopySlotImage(0, 1);
  CImageBase* grey = dialog->GetSlotImage(1);
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->GetBytesPerPixel(), 1u);
  {
    // The navigator locks the image while it exists; the inner block releases it before the dialog
    // works on the slot again.
    CImNav8 nav(grey);
    ASSERT_TRUE(nav.IsLocked());
    // The truncated mean of red 9, green 4 and blue 7.
    EXPECT_EQ(nav.Row(4)[9], (9 + 4 + 7) / 3);
  }
  EXPECT_EQ(dialog->GetSelectedSlot(), 1);
  dialog->CopySlotImage(1, 4);
  ASSERT_NE(dialog->GetSlotImage(4), nullptr);
  // Copying back into a colour slot widens the pixels to four bytes, though the colours lost in
  // slot 1 can't return.
  EXPECT_EQ(dialog->GetSlotImage(4)->GetBytesPerPixel(), 4u);
  ASSERT_EQ(dialog->SetSlotImage(2, GreyLayer(20, 10)), 0u);
  // Slot 0 is emptied while slot 2 is selected, which leaves 1, 2 and 4 filled. With slot 0 out of
  // the way, the next clearing shows which of the others inherits the selection.
  dialog->ClearSlot(0, 1);
  dialog->SelectSlot(1, 0);
  dialog->ClearSlot(1, 1);  // slots 4 and 2 hold images: 4 comes first
  EXPECT_EQ(dialog->GetSelectedSlot(), 4);
  EXPECT_EQ(dialog->GetSlotImage(1), nullptr);
  // The clear button is shown on a slot that holds an image and hidden on an empty one.
  EXPECT_EQ(SlotChild(dialog, 1, ids::kClearButton)->IsVisible(), 0u);
  EXPECT_NE(SlotChild(dialog, 4, ids::kClearButton)->IsVisible(), 0u);
  dialog->ClearSlot(4, 1);
  dialog->ClearSlot(2, 1);
  // With no image left anywhere the selection is -1.
  EXPECT_EQ(dialog->GetSelectedSlot(), -1);
}

TEST_F(StickerCreatorDialogTest, AThumbnailDraggedPastSixPixelsCopiesOntoTheSlotUnderTheRelease) {
  UseLibrary({"Flowers"});
  TestCreator* dialog = OpenCreator();
  ASSERT_EQ(dialog->SetSlotImage(0, ColourLayer(40, 40)), 0u);
  CWidget* from = SlotChild(dialog, 0, ids::kThumbButton);
  CWidget* onto = SlotChild(dialog, 5, ids::kThumbButton);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(onto, nullptr);
  // Presses the real button first and then sends the press message, whose handler stays inside its
  // own loop until the drag ends. The tick callback supplies the movement and the release from
  // within that loop; without it the call would have nothing to end it.
  const auto drag = [&](IPoint release) {
    IPoint press{10, 10};
    from->LocalToWindow(press);
    backend_.InjectPointerMove(press.x, press.y);
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    // Ticks have already run by now, so the steps are counted from here.
    const int start = app_->ticks;
    app_->onTick = [=, this](int tick) {
      const int step = tick - start;
      if (step == 2) backend_.InjectPointerMove(release.x, release.y);
      // Repeated on later ticks too, so the loop still sees a release if the first one comes too
      // early for it.
      if (step >= 4) backend_.InjectButton(plat::vk::LButton, false);
      Drain();
    };
    const int64_t result = dialog->OnWidgetEvent(
        control_msg::kPress, P(dialog->FindSlotControl(0, ids::kThumbButton)), P(&press), 1);
    // The callback must not go on injecting input once the drag is over. The extra release after
    // it leaves the button up for the next drag.
    app_->onTick = nullptr;
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    return result;
  };
  IPoint near{15, 10};  // five pixels: a click follows
  from->LocalToWindow(near);
  // Five pixels stay within the threshold, so the press returns 0 and nothing is copied.
  EXPECT_EQ(drag(near), 0);
  EXPECT_EQ(dialog->GetSlotImage(5), nullptr);
  IPoint target{25, 25};
  onto->LocalToWindow(target);
  // A completed drag returns 2, which sets it apart from the press that may still become a click.
  EXPECT_EQ(drag(target), 2);
  ASSERT_NE(dialog->GetSlotImage(5), nullptr);
  // The drop goes the same way as a copy: the colour image of slot 0 arrives in slot 5 as grey,
  // and slot 5 becomes the selected one.
  EXPECT_EQ(dialog->GetSlotImage(5)->GetBytesPerPixel(), 1u);
  EXPECT_EQ(dialog->GetSelectedSlot(), 5);
  EXPECT_EQ(dialog->GetRootWidget()->FindChildById(ids::kDragImage)->IsVisible(), 0u);
}

TEST_F(StickerCreatorDialogTest, CreateWritesIntoTheCategoryUnderTheCleanedName) {
  UseLibrary({"Flowers", "Leaves"});
  TestCreator* dialog = OpenCreator(CategoryId("Leaves"));
  ASSERT_EQ(dialog->SetSlotImage(0, ColourLayer(300, 200)), 0u);
  float value = 2.0f / 49.0f;
  (void)dialog->OnWidgetEvent(control_msg::kValueChanged, P(dialog->FindControl(ids::kColumns)),
                              P(&value), 1);
  // Path characters and the colon are dropped from the name, leaving "Autumn Red", so the file
  // can't land outside the chosen category.
  SetName(dialog, u"../Autumn: Red");
  Click(dialog, dialog->FindControl(ids::kCreate));
  EXPECT_TRUE(creatorHost_.questions.empty());
  const fs::path written = collection_->User("Leaves") / "Autumn Red.stk";
  ASSERT_TRUE(fs::exists(written));
  // The file is read back with the sheet's own reader, which checks what was stored and not what
  // the dialog believes it stored.
  gCFRef ref(Utf8Text(written.string()));
  gCFile file;
  ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), 0u);
  CStickerSheet sheet;
  ASSERT_EQ(sheet.Read(&file), 0u);
  // 2/49 gave three columns over one row, so the 300 pixel wide image is cut into three stickers.
  EXPECT_EQ(sheet.GetStickerCount(), 3);
  EXPECT_EQ(Utf8Of(sheet.GetName()), "Autumn Red") << "the sheet is named as its file";
  EXPECT_EQ(sheet.GetGrid(), (IPoint{3, 1}));
  EXPECT_EQ(sheet.GetDropShadow(), 1u);
  EXPECT_EQ(creatorEngine_.Count(ids::kMsgRescan), 1);
  ASSERT_NE(creatorEngine_.Last(ids::kMsgSheetSaved), nullptr);
  // The saved message carries the sheet's 16 id bytes, and they must be those in the file.
  EXPECT_TRUE(std::equal(sheet.GetId(), sheet.GetId() + 16,
                         creatorEngine_.Last(ids::kMsgSheetSaved)->bytes.begin()));
  ReleaseClosed();
}

TEST_F(StickerCreatorDialogTest, CreateAsksBeforeReplacingAFileOrSavingNoStickers) {
  UseLibrary({"Flowers"});
  std::ofstream(collection_->User("Flowers") / "Taken.stk") << "old";
  struct Case {
    const char16_t* name;
    int32_t width;  // of slot 0's image; 0 for none
    uint32_t question;
  };
  // Each case meets a single reason to ask. Taken has a usable image but an existing file; Fresh
  // has a new name but an image one pixel wide, which yields no stickers; Bare has no image at
  // all.
  const Case cases[] = {{u"Taken", 40, ids::kReplaceQuestion},
                        {u"Fresh", 1, ids::kEmptySheetQuestion},
                        {u"Bare", 0, ids::kEmptySheetQuestion}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Of(gCString(c.name)));
    creatorHost_.questions.clear();
    TestCreator* dialog = OpenCreator();
    if (c.width > 0) {
      ASSERT_EQ(dialog->SetSlotImage(0, ColourLayer(c.width, 40)), 0u);
    }
    SetName(dialog, c.name);
    Click(dialog, dialog->FindControl(ids::kCreate));
    ASSERT_EQ(creatorHost_.questions.size(), 1u);
    EXPECT_EQ(creatorHost_.questions[0], c.question);
    EXPECT_NE(dialog->open, 0u);  // still open while the question waits
    // A no leaves everything; a yes closes with create.
    (void)dialog->OnWidgetEvent(kMsgPaneAnswer, 0, 0, 1);
    EXPECT_NE(dialog->open, 0u);
    // A no discards the pending save, so create has to be clicked again before there is a question
    // for the yes to answer.
    Click(dialog, dialog->FindControl(ids::kCreate));
    (void)dialog->OnWidgetEvent(kMsgPaneAnswer, 0, 1, 1);
    EXPECT_EQ(dialog->open, 0u);
    ReleaseClosed();
  }
  // The replaced file is a sheet now, the empty one a sheet without stickers.
  EXPECT_NE(ReadBytes(collection_->User("Flowers") / "Taken.stk"),
            (std::vector<char>{'o', 'l', 'd'}));
  gCFRef ref(Utf8Text((collection_->User("Flowers") / "Fresh.stk").string()));
  gCFile file;
  ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), 0u);
  CStickerSheet sheet;
  EXPECT_EQ(sheet.Read(&file), kStatusReadWrite);  // no size: the reader refuses it as a sheet
  EXPECT_EQ(sheet.GetStickerCount(), 0);
}

TEST_F(StickerCreatorDialogTest, SavingBackToTheOpenedFileKeepsItsIdAndAnotherNameMakesANewOne) {
  UseLibrary({"Flowers"});
  const fs::path path = collection_->User("Flowers") / "Roses.stk";
  const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  WriteCutSheet(path, 300, 200, 3, 2, id);  // the packed strings hold the header text
  struct Case {
    const char16_t* name;
    bool keepsId;
  };
  // The first case saves over Roses with the id unchanged, so the second opens the same file with
  // the same id and differs from it in the name alone.
  const Case cases[] = {{u"Roses", true}, {u"Tulips", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keepsId);
    TestCreator* dialog = OpenCreator();
    dialog->answers.push_back(path.string());
    EXPECT_EQ(dialog->OnMenuCommand(ids::kMenu, ids::kOpenSheetEntry), 1);
    ASSERT_EQ(dialog->asked.size(), 1u);
    EXPECT_EQ(dialog->asked[0], ids::kSheetLocation);
    ASSERT_NE(dialog->GetOpenedPath(), nullptr);
    EXPECT_EQ(dialog->GetColumns(), 3);
    EXPECT_EQ(dialog->GetRows(), 2);
    ASSERT_NE(dialog->GetSlotImage(0), nullptr);
    // The cells in the file are laid together again, so slot 0 holds the full 300 pixel width
    // rather than one 100 pixel cell.
    EXPECT_EQ(dialog->GetSlotImage(0)->GetWidth(), 300);
    EXPECT_EQ(dialog->GetSelectedSlot(), 0);
    auto* edit = dynamic_cast<CKV3TextEdit*>(dialog->FindControl(ids::kName));
    gCString shown;
    EXPECT_EQ(Utf8Of(edit->GetText(shown)), "Roses");
    SetName(dialog, c.name);
    Click(dialog, dialog->FindControl(ids::kCreate));
    // Roses exists, yet saving back to the file that was opened asks nothing.
    EXPECT_TRUE(creatorHost_.questions.empty());
    ASSERT_NE(creatorEngine_.Last(ids::kMsgSheetSaved), nullptr);
    const std::vector<uint8_t>& saved = creatorEngine_.Last(ids::kMsgSheetSaved)->bytes;
    EXPECT_EQ(std::equal(id, id + 16, saved.begin()), c.keepsId);
    ReleaseClosed();
  }
  EXPECT_TRUE(fs::exists(collection_->User("Flowers") / "Tulips.stk"));
}

TEST_F(StickerCreatorDialogTest, ACellThatCannotBeMadeStopsTheSaveAndKeepsTheOldSheet) {
  UseLibrary({"Flowers"});
  const fs::path path = collection_->User("Flowers") / "Roses.stk";
  const uint8_t id[16] = {9};
  WriteCutSheet(path, 60, 40, 2, 2, id);
  // Taken before the dialog touches the file, as the measure for the check at the end.
  const std::vector<char> before = ReadBytes(path);
  TestCreator* dialog = OpenCreator();
  dialog->answers.push_back(path.string());
  (void)dialog->OnMenuCommand(ids::kMenu, ids::kOpenSheetEntry);
  ASSERT_NE(dialog->GetOpenedPath(), nullptr);
  creatorHost_.errors.clear();
  {
    // Covers the save and nothing else. The scope closes before the checks, which need memory of
    // their own.
    ScopedAllocFailure fail(1, true);
    dialog->SaveSheet();
  }
  ASSERT_EQ(creatorHost_.errors.size(), 1u);
  EXPECT_EQ(creatorHost_.errors[0], kStatusNoMemory);
  // The failure comes before the old file is altered, so a failed save costs the user nothing
  // already on disk, and the engine isn't told of a sheet that was not saved.
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(creatorEngine_.Count(ids::kMsgSheetSaved), 0);
}

TEST_F(StickerCreatorDialogTest, ASheetWithoutGridLoadsAsZeroAndAHugeOneIsRefused) {
  UseLibrary({"Flowers"});
  TestCreator* dialog = OpenCreator();
  // Loading a sheet replaces the whole set of slots; this image is here to show that a slot the
  // sheet doesn't fill is emptied.
  ASSERT_EQ(dialog->SetSlotImage(4, ColourLayer(30, 30)), 0u);
  // Without a grid: 0 x 0, and the grid lines draw nothing rather than divide by it.
  CStickerSheet plain;
  ASSERT_EQ(plain.SetStickerImage(0, 0, ColourLayer(20, 20)), 0u);
  // With no grid to go by, the sticker has just its position on the sheet and the sheet's size of
  // 40 x 40.
  plain.GetSticker(0)->SetSheetPosition({0.5f, 0.5f});
  plain.SetSheetSize({40, 40});
  ASSERT_EQ(dialog->LoadSheet(&plain), 0u);
  EXPECT_EQ(dialog->GetColumns(), 0);
  EXPECT_EQ(dialog->GetRows(), 0);
  ASSERT_NE(dialog->GetGridFrame(), nullptr);
  EXPECT_TRUE(dialog->GetGridFrame()->FrameRegion().IsEmpty());
  EXPECT_EQ(dialog->GetSlotImage(4), nullptr);
  ASSERT_NE(dialog->GetSlotImage(0), nullptr);
  // A claimed size past the largest painting side: refused, the slots as they were.
  CImageBase* kept = dialog->GetSlotImage(0);
  CStickerSheet huge;
  ASSERT_EQ(huge.SetStickerImage(0, 0, ColourLayer(20, 20)), 0u);
  huge.SetSheetSize({100000, 100000});
  EXPECT_EQ(dialog->LoadSheet(&huge), kStatusInvalidFile);
  // The same pointer as before, so the size was refused before any slot was cleared or rebuilt.
  EXPECT_EQ(dialog->GetSlotImage(0), kept);
  EXPECT_EQ(dialog->GetColumns(), 0);
}

TEST_F(StickerCreatorDialogTest, TheMenuAddsItsEntriesOnceAndAsksForANewCategory) {
  UseLibrary({"Flowers"});
  TestCreator* dialog = OpenCreator();
  // The menu is a shared list found by its id and outlives the dialog. A second creator therefore
  // finds the extra entries already there and must not append them again.
  CTextList* menu = CTextList::Get(ids::kMenu, nullptr, nullptr, nullptr);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Count(), 4);
  EXPECT_EQ(menu->GetValue(3), ids::kOpenSheetEntry);
  (void)dialog->Close(0, 0, 0);
  TestCreator* again = OpenCreator();
  EXPECT_EQ(menu->Count(), 4);
  EXPECT_EQ(again->OnMenuCommand(ids::kMenu, ids::kAddCategoryText), 1);
  ASSERT_EQ(creatorHost_.prompts.size(), 1u);
  EXPECT_EQ(creatorHost_.prompts[0], ids::kCategoryPromptText);
  // The prompt's answer comes back as a message of its own, with the text passed by address.
  gCString name(u"Birds");
  (void)again->OnWidgetEvent(ids::kMsgPromptText, 0, P(&name), 1);
  EXPECT_TRUE(fs::is_directory(collection_->User("Birds")));
  gCString text;
  again->GetCategoryList()->GetEntryText(&text, SelectedCategoryPosition(again));
  // The new category is listed and selected at once, without reopening the dialog.
  EXPECT_EQ(Utf8Of(text), "Birds");
  // A category name that climbs out of its folder is refused with an error, whereas a sheet name
  // is cleaned and used.
  gCString bad(u"../Out");
  creatorHost_.errors.clear();
  (void)again->OnWidgetEvent(ids::kMsgPromptText, 0, P(&bad), 1);
  EXPECT_EQ(creatorHost_.errors.size(), 1u);
  EXPECT_FALSE(fs::exists(collection_->Dir() / "Out"));
}

TEST_F(StickerCreatorDialogTest, ALoadedFileMustBeAnImageAndKeysCloseOrCreate) {
  UseLibrary({"Flowers"});
  const fs::path text = collection_->Dir() / "notes.txt";
  std::ofstream(text) << "not a picture";
  const fs::path picture = collection_->Dir() / "leaf.png";
  {
    CImage* image = ColourLayer(30, 20);
    gCFRef ref(Utf8Text(picture.string()));
    gCFile file;
    ASSERT_EQ(file.Open(&ref, FileAccessMode::kWrite), 0u);
    ASSERT_EQ(SaveImageAs(&file, image, gCString(u"PNG"), DefaultImageSaveParams), 0u);
    (void)file.Close();
    delete image;
  }
  struct Case {
    std::string answer;
    size_t errors;
    gCStatus code;
    bool loaded;
  };
  // The failures come first, so slot 5 stays empty until the last case. A cancelled choice is an
  // empty answer and reports nothing; a text file and a missing file give different codes.
  const Case cases[] = {{"", 0, 0, false},  // cancelled
                        {text.string(), 1, kStatusReadWrite, false},
                        {(collection_->Dir() / "gone.png").string(), 1, kStatusFileNotFound, false},
                        {picture.string(), 0, 0, true}};
  TestCreator* dialog = OpenCreator();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    creatorHost_.errors.clear();
    dialog->answers.push_back(c.answer);
    Click(dialog, dialog->FindSlotControl(5, ids::kLoadButton));
    // The load button asks for an image location, not for a sheet as the menu entry does.
    EXPECT_EQ(dialog->asked.back(), ids::kImageLocation);
    ASSERT_EQ(creatorHost_.errors.size(), c.errors);
    if (c.errors > 0) {
      EXPECT_EQ(creatorHost_.errors[0], c.code);
    }
    EXPECT_EQ(dialog->GetSlotImage(5) != nullptr, c.loaded);
  }
  // Loaded into a grey slot, the colour file is converted.
  EXPECT_EQ(dialog->GetSlotImage(5)->GetBytesPerPixel(), 1u);
  EXPECT_EQ(dialog->GetSlotImage(5)->GetWidth(), 30);
  // Escape closes without saving; Enter in the name field is create.
  CWidget* handled = nullptr;
  auto* edit = dynamic_cast<CKV3TextEdit*>(dialog->FindControl(ids::kName));
  ASSERT_NE(edit, nullptr);
  // Opened before the first dialog closes, so Escape is seen to close the one it was sent to while
  // the other stays usable for the Enter check.
  TestCreator* other = OpenCreator();
  (void)dialog->GetRootWidget()->HandleKeyDown(handled, 27);
  EXPECT_EQ(dialog->open, 0u);
  EXPECT_EQ(creatorEngine_.Count(ids::kMsgSheetSaved), 0);
  ASSERT_EQ(other->SetSlotImage(0, ColourLayer(40, 40)), 0u);
  auto* otherEdit = dynamic_cast<CKV3TextEdit*>(other->FindControl(ids::kName));
  (void)otherEdit->Field()->HandleKeyDown(handled, 13);
  // No name was typed here; create works with what the field holds when the dialog opens.
  EXPECT_EQ(other->open, 0u);
  EXPECT_EQ(creatorEngine_.Count(ids::kMsgSheetSaved), 1);
  ReleaseClosed();
}

// The program's creator: its bar shows the title text, and the tree laid over the frame neither
// hides the bar nor takes its presses (a colour widget over the whole pane did both).
TEST_F(StickerCreatorDialogTest, TheCreatorsTitleBarShowsItsTitle) {
  UseLibrary({"Flowers"});
  // Held as a raw pointer because closing may release the dialog. The last line deletes it only if
  // that hasn't happened.
  auto* dialog = new CKV3StickerCreatorDialog();
  ASSERT_EQ(dialog->Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(dialog->Open(0, 0, 0, &owner_), 0u);
  CImWidget* frame = dialog->GetFrameWidget();
  ASSERT_NE(frame, nullptr);
  auto* title = dynamic_cast<CTxWidget*>(frame->FindChildById(kPaneTitleTextId));
  ASSERT_NE(title, nullptr);
  gCString text;
  title->GetText(text);
  EXPECT_EQ(Utf8Of(text), "Create Sticker Sheet");
  EXPECT_NE(title->IsVisible(), 0u);
  // The title's middle, through the transform onto the main window's backdrop.
  IPoint middle{title->GetWidth() / 2, title->GetHeight() / 2};
  // Climbs from the title to the frame, adding up the offsets of the widgets between them. One
  // more step then leaves the frame for the space the transform maps from.
  for (CWidget* w = title; w != frame; w = w->GetParent()) w->LocalToParent(middle);
  frame->LocalToParent(middle);
  CXFormWidget* transform = dialog->GetTransformWidget();
  const FPoint q =
      transform->LocalToContainer({static_cast<float>(middle.x), static_cast<float>(middle.y)});
  // The transform works in floating point, so its result is rounded to the nearest pixel before
  // the hit test.
  IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
  transform->LocalToParent(at);
  CWidget* hit = nullptr;
  root_->FindHitWidget(hit, at);
  ASSERT_NE(hit, nullptr);
  // The topmost widget at that point must be the frame or lie inside it; a tree laid over the bar
  // would be hit instead and fail here.
  EXPECT_TRUE(hit == frame || hit->HasAncestor(frame) != 0) << "the title band is the frame's";
  // Its letters are drawn: dark pixels about the title's middle.
  root_->Invalidate(0);
  ASSERT_EQ(root_->RenderInvalidArea(), 0u);
  plat::PixelView view;
  ASSERT_TRUE(root_->GetWindowImage(view));
  int dark = 0;
  // Scans 13 rows of 121 pixels, stepping by the view's stride. A pixel counts as dark when its
  // channels add up to less than 300, an average below 100.
  for (int32_t y = at.y - 6; y <= at.y + 6; ++y)
    for (int32_t x = at.x - 60; x <= at.x + 60; ++x) {
      const uint32_t p = view.pixels[y * view.stride + x];
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 300) ++dark;
    }
  // More than 20 of the 1573 pixels is enough to show letters without tying the test to a font's
  // exact shapes.
  EXPECT_GT(dark, 20);
  (void)dialog->Close(0, 0, 0);
  ReleaseClosed();
  if (!Released(dialog)) delete dialog;
}

}  // namespace
}  // namespace stickcreate
