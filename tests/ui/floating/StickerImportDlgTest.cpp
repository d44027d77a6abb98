// The sticker importer on the headless window: its counts, the preview and grid lines, the
// rows, its buttons' presses and the panel's drag, cutting and saving sheets, and sheets read
// back, over our own sheet writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "StickerImportWorld.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CShinyWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "support/ScopedAllocFailure.h"

namespace {

using stickcreate::ColourLayer;
using stickcreate::GreyLayer;
using stickimport::ids::kEditX;
using stickimport::ids::kEditY;
namespace ids = stickimport::ids;

// A file's bytes as they are on the disk (empty when it cannot be read).
std::vector<char> ImportedFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The braces make a default iterator, which marks the end of the stream. This iterator kind
  // hands over raw characters without skipping white space, so the bytes compare exactly.
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Sheets are written here without the dialog and read back from disk, so the tests compare what
// the importer loads or saves with a file made apart from it.
class StickerImportTest : public stickimport::ImportWorld {
 protected:
  // A sheet file written by our writer from images cut by the importer's own cutting.
  std::string WriteCutSheet(const stickcreate::ScratchFolder& folder, const char* name,
                            int32_t width, int32_t height, int32_t columns, int32_t rows) {
    // Slots left null stand for kinds the sheet lacks. Only 0 (colour) and 2 (grey) are filled,
    // and tests that load this file expect exactly those two rows to hold images.
    CImageBase* images[sticker_cut::kSlotCount] = {};
    images[0] = ColourLayer(width, height);
    images[2] = GreyLayer(width, height);
    CStickerSheet sheet;
    EXPECT_EQ(sticker_cut::FillSheet(&sheet, images, columns, rows), 0u);
    // The sources go before the sheet is written, so the sheet may not depend on them after the
    // cut. Deleting the null slots does nothing.
    for (CImageBase* image : images) delete image;
    const std::string path = folder.Path(name).string();
    EXPECT_EQ(sticker_cut::WriteSheetFile(&sheet, stickcreate::Utf8Text(path)), 0u);
    return path;
  }
  // It returns nothing because a fatal assertion needs a void function. Such a failure leaves only
  // this helper, and the calling test runs on with an unread sheet.
  static void ReadSheet(const std::string& path, CStickerSheet* sheet) {
    gCFile file;
    const gCFRef ref(stickcreate::Utf8Text(path));
    ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), 0u);
    EXPECT_EQ(sheet->Read(&file), 0u);
    (void)file.Close();  // read only
  }
  // Gives the left edges of the vertical grid lines, in the frame's coordinates. A line is known
  // only by its width of one pixel. The result is sorted, so callers need not know the order of
  // the children, and it is empty when there is no frame.
  std::vector<int32_t> LineXs() {
    std::vector<int32_t> xs;
    CWidget* frame = importer_->FindWidget(ids::kGridFrame);
    for (int32_t i = 0; frame != nullptr && i < frame->GetChildCount(); ++i) {
      CWidget* line = frame->GetChild(i);
      if (line->GetWidth() == 1) xs.push_back(line->GetPosition().x);
    }
    std::sort(xs.begin(), xs.end());
    return xs;
  }
  // Counts children one pixel high and wider than one, so a child of one pixel by one counts as
  // vertical in LineXs and not here.
  int32_t HorizontalLines() {
    int32_t n = 0;
    CWidget* frame = importer_->FindWidget(ids::kGridFrame);
    for (int32_t i = 0; frame != nullptr && i < frame->GetChildCount(); ++i)
      n += frame->GetChild(i)->GetHeight() == 1 && frame->GetChild(i)->GetWidth() > 1;
    return n;
  }
  // Takes ownership of the image: it is encoded as PNG in memory and deleted before the load, so
  // the row's image comes from the decoded bytes. The fixed name is what the row's label shows
  // afterwards.
  gCStatus LoadColour(int32_t row, CImageBase* image) {
    gCMemFile png;
    EXPECT_EQ(SaveImageAs(&png, image, gCString(u"PNG"), DefaultImageSaveParams), 0u);
    delete image;
    return importer_->LoadRowImage(row, &png, gCString(u"layer.png"));
  }
  // Label ids run on from kRowText by row number. A label that is not found reads as empty text,
  // the same as a cleared row.
  std::u16string RowText(int32_t row) {
    gCString text;
    if (auto* label = dynamic_cast<CTxWidget*>(
            importer_->FindWidget(ids::kRowText + static_cast<uint32_t>(row))))
      label->GetText(text);
    return std::u16string(text.Text());
  }
};

// Each text goes into both edits but Enter is pressed in X alone. "45" is cut to 30, while "0",
// "-4" and "abc" all end as 1, and the held value is written back into both edits.
TEST_F(StickerImportTest, TypedCountsAreHeldToOneToThirtyAndShown) {
  OpenImporter();
  const struct {
    const char16_t* typed;
    int32_t count;
    const char16_t* shown;
  } cases[] = {{u"0", 1, u"1"},    {u"-4", 1, u"1"}, {u"abc", 1, u"1"},
               {u"45", 30, u"30"}, {u"7", 7, u"7"},  {u"30", 30, u"30"}};
  for (const auto& c : cases) {
    // The trace text is made by narrowing each 16-bit character, which works because the cases are
    // plain ASCII.
    SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
    Type(kEditX, c.typed);
    Type(kEditY, c.typed);
    Enter(kEditX);
    EXPECT_EQ(importer_->GetColumns(), c.count);
    EXPECT_EQ(importer_->GetRows(), c.count);  // read from its edit without an Enter of its own
    EXPECT_EQ(Shown(kEditX), c.shown);
    EXPECT_EQ(Shown(kEditY), c.shown);
  }
  // Enter from the Y edit takes both as well.
  Type(kEditX, u"4");
  // The two counts differ, so columns and rows taken from the wrong edit would show.
  Type(kEditY, u"2");
  Enter(kEditY);
  EXPECT_EQ(importer_->GetColumns(), 4);
  EXPECT_EQ(importer_->GetRows(), 2);
}

TEST_F(StickerImportTest, ThePreviewFitsTheRowWithoutEnlargingAndTheGridFollows) {
  OpenImporter();
  // Without an image the placeholder fills the preview and the grid covers it.
  EXPECT_EQ(importer_->GetImageRect(), (IRect{0, 0, 300, 300}));
  // Rectangles are left, top, right, bottom in the 300 x 300 preview. 40 x 20 keeps its size and
  // is centred: (300 - 40) / 2 = 130 and (300 - 20) / 2 = 140. 600 x 300 is halved to 300 x 150,
  // so its top is (300 - 150) / 2 = 75. 200 x 600 becomes 100 x 300 with its left at 100.
  const struct {
    int32_t w, h;
    IRect shown;
  } cases[] = {{40, 20, {130, 140, 170, 160}},
               {600, 300, {0, 75, 300, 225}},
               {200, 600, {100, 0, 200, 300}},
               {300, 300, {0, 0, 300, 300}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    ASSERT_EQ(LoadColour(0, ColourLayer(c.w, c.h)), 0u);
    EXPECT_EQ(importer_->GetSelectedRow(), 0);
    EXPECT_EQ(importer_->GetImageRect(), c.shown);
  }
  // The last case left a square image, so the wide one is loaded again. It fills the preview's
  // whole width, which puts the image's left edge at 0 for the sums below.
  ASSERT_EQ(LoadColour(0, ColourLayer(600, 300)), 0u);
  Type(kEditX, u"3");
  Type(kEditY, u"2");
  Enter(kEditX);
  // left - 1 + i (width + 1) / 3 in the frame, which starts 22 pixels before the preview.
  const int32_t left = 22 + 0, width = 300;
  // With left = 22 the lines stand at 21, 121, 221 and 322: 301 / 3 gives 100 and 602 / 3 gives
  // 200 in whole numbers. Three columns need four lines, the outer two lying just outside the
  // image.
  EXPECT_EQ(LineXs(), (std::vector<int32_t>{left - 1, left - 1 + 301 / 3, left - 1 + 602 / 3,
                                            left - 1 + width + 1}));
  // Two rows need three lines, counting both borders.
  EXPECT_EQ(HorizontalLines(), 3);
  EXPECT_EQ(RowText(0), u"layer.png");
}

TEST_F(StickerImportTest, ThePlaceholderIsASoftDiagonalCross) {
  OpenImporter();
  auto* preview = dynamic_cast<CImWidget*>(importer_->FindWidget(ids::kPreview));
  ASSERT_NE(preview, nullptr);
  ASSERT_NE(preview->GetImage(), nullptr);
  CImNav nav(preview->GetImage());
  ASSERT_TRUE(nav.IsLocked());
  EXPECT_EQ(nav.Row(150)[150], 0xFF464650u);  // the centre
  EXPECT_EQ(nav.Row(0)[0], 0xFF464650u);      // on a diagonal
  // This is the other diagonal, where x + y = 300.
  EXPECT_EQ(nav.Row(299)[1], 0xFF464650u);
  // Only the alpha byte is compared between the arms, since the colour of a clear pixel does not
  // matter.
  EXPECT_EQ(nav.Row(150)[0] >> 24, 0u);  // between the arms
  EXPECT_EQ(nav.Row(0)[150] >> 24, 0u);
  // The arms fall off smoothly: about 25 pixels across.
  const uint32_t near = nav.Row(150)[160] >> 24, edge = nav.Row(150)[170] >> 24;
  // Along row 150 both arms are equally far away. Ten pixels from the centre is about 7 from each
  // arm's middle, twenty is about 14, and forty is about 28, where nothing may be left.
  EXPECT_GT(near, edge);
  EXPECT_GT(edge, 0u);
  EXPECT_EQ(nav.Row(150)[190] >> 24, 0u);
}

TEST_F(StickerImportTest, CtrlOnARowButtonClearsTheRowWithoutADialog) {
  OpenImporter();
  ASSERT_EQ(LoadColour(4, ColourLayer(50, 50)), 0u);
  importer_->ctrl = true;
  // The empty path means a press and release without any movement between.
  PressAndRelease(CentreOf(ids::kRowButton + 4), {});
  EXPECT_EQ(importer_->GetImage(4), nullptr);
  EXPECT_TRUE(importer_->asked.empty());
  EXPECT_EQ(RowText(4), u"");
  // Clearing also selects the row. As it now holds no image, the preview goes back to the
  // placeholder's full rectangle.
  EXPECT_EQ(importer_->GetSelectedRow(), 4);
  EXPECT_EQ(importer_->GetImageRect(), (IRect{0, 0, 300, 300}));
  // Without Ctrl the image dialog of its location is asked (and cancelled here).
  importer_->ctrl = false;
  PressAndRelease(CentreOf(ids::kRowButton + 1), {});
  ASSERT_EQ(importer_->asked.size(), 1u);
  EXPECT_EQ(importer_->asked[0].location, ids::kImageLocation);
  EXPECT_EQ(importer_->asked[0].open, 1u);
}

TEST_F(StickerImportTest, AButtonActsOnlyWhenReleasedOverItAndLooksPressedMeanwhile) {
  OpenImporter();
  // The point is kept for the second half of the test, which relies on the panel opening again in
  // the same place.
  const IPoint cancel = CentreOf(ids::kCancel);
  auto* button = dynamic_cast<CShinyWidget*>(importer_->FindWidget(ids::kCancel));
  ASSERT_NE(button, nullptr);
  // This pointer is read again after the panel is closed and reopened, so the test relies on the
  // button and its effect outliving a close.
  const auto* shadow = dynamic_cast<CWidgetEffectShadow*>(button->GetEffectBehind(0));
  ASSERT_NE(shadow, nullptr);
  EXPECT_FLOAT_EQ(shadow->GetRadius(), 4.0f);
  EXPECT_EQ(shadow->GetOffset(), (IPoint{4, 4}));
  EXPECT_FLOAT_EQ(button->GetBlurRadius(), 4.0f);
  float heldRadius = 0.0f, heldDepth = 0.0f;
  // The callback samples the look while the button is still held, after a move of one pixel that
  // stays on it. Sampling after the release would be too late to see the pressed look.
  PressAndRelease(cancel, {{cancel.x + 1, cancel.y}}, [&] {
    heldRadius = shadow->GetRadius();
    heldDepth = button->GetBlurRadius();
  });
  EXPECT_FLOAT_EQ(heldRadius, 2.0f);
  EXPECT_FLOAT_EQ(heldDepth, 3.2f);
  EXPECT_FALSE(importer_->IsShown());  // released over it: closed
  OpenImporter();
  // The pointer ends 120 pixels below the button, so the release must not count as a press and the
  // panel must stay open.
  PressAndRelease(cancel, {{cancel.x, cancel.y + 120}}, [&] { heldRadius = shadow->GetRadius(); });
  EXPECT_FLOAT_EQ(heldRadius, 4.0f);  // off the button it looks released
  EXPECT_TRUE(importer_->IsShown());
  EXPECT_FLOAT_EQ(shadow->GetRadius(), 4.0f);
  EXPECT_EQ(shadow->GetOffset(), (IPoint{4, 4}));
  EXPECT_FLOAT_EQ(button->GetBlurRadius(), 4.0f);
}

// The first hold ends over OK and does act, but without images the panel stays open, so the second
// hold can use the same point. Matches is called inside the hold because the picture is of the
// held state, and its results are checked afterwards.
TEST_F(StickerImportTest, GoldenButtonsPressedAndReleasedWhileHeld) {
  OpenImporter();
  const IPoint ok = CentreOf(ids::kOk);
  bool pressed = false, released = false;
  // Held over OK it looks pressed; moved off while held it looks released again.
  PressAndRelease(ok, {{ok.x + 1, ok.y}},
                  [&] { pressed = Matches("sticker_import_ok_pressed.png"); });
  PressAndRelease(ok, {{ok.x, ok.y + 150}},
                  [&] { released = Matches("sticker_import_ok_released.png"); });
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(released);
  EXPECT_TRUE(importer_->IsShown());  // OK without images does nothing
}

TEST_F(StickerImportTest, TheDraggedPanelNeverLeavesItsParent) {
  OpenImporter();
  CWidget* panel = importer_->GetRootWidget();
  ASSERT_NE(panel, nullptr);
  const IPoint start = panel->GetPosition();
  // The panel is 660 x 380, so (800 - 660) / 2 = 70 and (600 - 380) / 2 = 110.
  EXPECT_EQ(start, (IPoint{70, 110}));       // centred in the 800 x 600 window
  IPoint grip{start.x + 640, start.y + 20};  // on the panel, off every widget
  PressAndRelease(grip, {{grip.x - 30, grip.y - 10}});
  EXPECT_EQ(panel->GetPosition(), (IPoint{40, 100}));
  const auto* shadow = dynamic_cast<CWidgetEffectShadow*>(panel->GetEffectBehind(0));
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->GetOffset(), (IPoint{3, 3}));  // lifted only while dragged
  // The grip is worked out again from the panel's new position, because the old point has moved
  // relative to the panel.
  grip = {40 + 640, 100 + 20};
  // Unheld, the panel would go to (-460, -400). Each axis stops at 0.
  PressAndRelease(grip, {{grip.x - 500, grip.y - 500}});
  EXPECT_EQ(panel->GetPosition(), (IPoint{0, 0}));
  grip = {640, 20};
  // From (0, 0) the move asks for (900, 900). The panel stops where its right and bottom edges
  // meet the window's, at (140, 220).
  PressAndRelease(grip, {{grip.x + 900, grip.y + 900}});
  EXPECT_EQ(panel->GetPosition(), (IPoint{800 - 660, 600 - 380}));
}

TEST_F(StickerImportTest, CancelKeepsTheRowsAndCountsAndForgetsTheLoadedSheet) {
  stickcreate::ScratchFolder folder("import_cancel");
  const std::string path = WriteCutSheet(folder, "Cut.stk", 60, 40, 3, 2);
  OpenImporter();
  ASSERT_EQ(importer_->LoadSheetFile(gCFRef(stickcreate::Utf8Text(path))), 0u);
  EXPECT_TRUE(importer_->GetLoadedSheetPath().Exists());
  importer_->ActOnButton(ids::kCancel, false);
  EXPECT_FALSE(importer_->IsShown());
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  // The same importer opens again: the images and counts live on through a close, while the link
  // to the loaded file is dropped, so a later save counts as a new sheet.
  OpenImporter();
  EXPECT_NE(importer_->GetImage(0), nullptr);
  EXPECT_NE(importer_->GetImage(2), nullptr);
  EXPECT_EQ(importer_->GetColumns(), 3);
  EXPECT_EQ(importer_->GetRows(), 2);
  EXPECT_FALSE(importer_->GetLoadedSheetPath().Exists());
  const uint8_t* id = importer_->GetSheetId();
  EXPECT_TRUE(std::all_of(id, id + 16, [](uint8_t b) { return b == 0; }));
}

TEST_F(StickerImportTest, CellsAreCutByEachImagesOwnSize) {
  OpenImporter();
  ASSERT_EQ(LoadColour(0, ColourLayer(100, 100)), 0u);
  gCMemFile grey;
  CImage8* plane = GreyLayer(50, 40);
  ASSERT_EQ(SaveImageAs(&grey, plane, gCString(u"PNG"), DefaultImageSaveParams), 0u);
  delete plane;
  ASSERT_EQ(importer_->LoadRowImage(1, &grey, gCString(u"grey.png")), 0u);
  Type(kEditX, u"3");
  Type(kEditY, u"1");
  Enter(kEditX);
  CStickerSheet sheet;
  ASSERT_EQ(importer_->BuildSheet(&sheet), 0u);
  ASSERT_EQ(sheet.GetStickerCount(), 3);
  // Cell edges are i * width / 3 in whole numbers. For 100 that is 0, 33, 66, 100, giving widths
  // 33, 33, 34. For 50 it is 0, 16, 33, 50, giving 16, 17, 17. The rounding is done per image, not
  // carried over from the colour image.
  const int32_t widths[] = {33, 33, 34}, greyWidths[] = {16, 17, 17};
  // Positions are cell centres as fractions of the sheet: (i + 0.5) / 3 across, and 0.5 down for
  // the single row.
  const float xs[] = {1.0f / 6, 0.5f, 5.0f / 6};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CSticker* sticker = sheet.GetSticker(i);
    ASSERT_NE(sticker, nullptr);
    EXPECT_EQ(sticker->GetImage(0)->GetWidth(), widths[i]);
    EXPECT_EQ(sticker->GetImage(0)->GetHeight(), 100);
    EXPECT_EQ(sticker->GetImage(1)->GetWidth(), greyWidths[i]);
    EXPECT_EQ(sticker->GetImage(1)->GetHeight(), 40);
    EXPECT_FLOAT_EQ(sticker->GetSheetPosition().x, xs[i]);
    EXPECT_FLOAT_EQ(sticker->GetSheetPosition().y, 0.5f);
  }
  // The sticker size is that of the largest cell, and the sheet is three such cells wide: 3 * 34 =
  // 102, not the image's own 100.
  EXPECT_EQ(sheet.GetStickerSize(), (IPoint{34, 100}));
  EXPECT_EQ(sheet.GetSheetSize(), (IPoint{102, 100}));
}

TEST_F(StickerImportTest, ASheetNeedsAColourImageOfTwoPixelsACell) {
  OpenImporter();
  Type(kEditX, u"3");
  Enter(kEditX);
  // Five pixels over three columns is less than the 2 * 3 = 6 needed, and six is just enough. A
  // colourRow of -1 loads no colour image at all.
  const struct {
    const char* name;
    int32_t colourRow, width;
    gCStatus expected;
  } cases[] = {{"grey rows only", -1, 0, kStatusHandled},
               {"five wide in three", 0, 5, kStatusHandled},
               {"six wide in three", 0, 6, kStatusOk},
               {"top set large enough", 4, 30, kStatusOk}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The importer keeps its rows from case to case, so an image left by the case before would
    // change the answer.
    for (int32_t r = 0; r < 8; ++r) importer_->ClearRow(r);
    gCMemFile grey;
    CImage8* plane = GreyLayer(30, 30);
    ASSERT_EQ(SaveImageAs(&grey, plane, gCString(u"PNG"), DefaultImageSaveParams), 0u);
    delete plane;
    // A grey image is present in every case, and it is large enough, so only the colour rows
    // decide.
    ASSERT_EQ(importer_->LoadRowImage(5, &grey, gCString(u"g.png")), 0u);
    if (c.colourRow == 4) {
      // Row 0 alone would be refused as in the five wide case, so the success shows that the image
      // in row 4 is enough.
      ASSERT_EQ(LoadColour(0, ColourLayer(5, 30)), 0u);  // too small
    }
    if (c.colourRow >= 0) {
      ASSERT_EQ(LoadColour(c.colourRow, ColourLayer(c.width, 30)), 0u);
    }
    CStickerSheet sheet;
    EXPECT_EQ(importer_->BuildSheet(&sheet), c.expected);
    // A refused build leaves the sheet empty. A good one has three columns by one row.
    EXPECT_EQ(sheet.GetStickerCount(), c.expected == kStatusOk ? 3 : 0);
  }
}

TEST_F(StickerImportTest, SavingBackToTheLoadedFileKeepsItsIdAndElsewhereGivesANewOne) {
  stickcreate::ScratchFolder folder("import_ids");
  const std::string loaded = WriteCutSheet(folder, "Loaded.stk", 60, 40, 3, 2);
  CStickerSheet original;
  ReadSheet(loaded, &original);
  // The 16 bytes are copied out, since GetId only points at them and the file is about to be
  // written over.
  const std::vector<uint8_t> originalId(original.GetId(), original.GetId() + 16);
  OpenImporter();
  ASSERT_EQ(importer_->LoadSheetFile(gCFRef(stickcreate::Utf8Text(loaded))), 0u);
  // Messages up to here are dropped, so the count below belongs to the save alone.
  engine_.heard.clear();
  // Back to the file it came from (the dialog adds the extension): the id stays.
  importer_->answers.push_back({kStatusOk, folder.Path("Loaded").string()});
  importer_->ActOnButton(ids::kOk, false);
  EXPECT_FALSE(importer_->IsShown());
  EXPECT_EQ(engine_.Count(ids::kMsgSheetsChanged), 1);
  CStickerSheet again;
  ReadSheet(loaded, &again);
  EXPECT_EQ(std::vector<uint8_t>(again.GetId(), again.GetId() + 16), originalId);
  EXPECT_EQ(again.GetStickerCount(), 6);
  // Elsewhere: a new id; two saves of the new sheet to one new file: two ids.
  std::vector<std::vector<uint8_t>> ids;
  for (int i = 0; i < 2; ++i) {
    OpenImporter();  // forgets the loaded sheet
    importer_->answers.push_back({kStatusOk, folder.Path("Other.stk").string()});
    // A local vector is also called ids, but a name before :: is looked up among namespaces and
    // types only, so this still means the alias.
    importer_->ActOnButton(ids::kOk, false);
    EXPECT_FALSE(importer_->IsShown());
    CStickerSheet other;
    ReadSheet(folder.Path("Other.stk").string(), &other);
    ids.emplace_back(other.GetId(), other.GetId() + 16);
  }
  // The second pass writes over the file of the first and still gets a new id: an existing target
  // does not lend its id, only a file that was loaded and not forgotten does.
  EXPECT_NE(ids[0], originalId);
  EXPECT_NE(ids[1], originalId);
  EXPECT_NE(ids[0], ids[1]);
}

TEST_F(StickerImportTest, AFailedOrCancelledSaveLeavesTheDialogOpenAndTheOldSheet) {
  stickcreate::ScratchFolder folder("import_fail");
  const std::string kept = WriteCutSheet(folder, "Kept.stk", 20, 20, 1, 1);
  const std::vector<char> before = ImportedFileBytes(kept);
  OpenImporter();
  ASSERT_EQ(LoadColour(0, ColourLayer(90, 90)), 0u);
  importer_->answers.push_back({kStatusHandled, ""});  // cancelled
  importer_->ActOnButton(ids::kOk, false);
  EXPECT_TRUE(importer_->IsShown());
  // The folder may not be written: the write fails before the old file is touched.
  std::filesystem::permissions(
      folder.Root(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Without write permission on the folder no file can be made in it, though the old sheet can
  // still be read.
  importer_->answers.push_back({kStatusOk, kept});
  importer_->ActOnButton(ids::kOk, false);
  std::filesystem::permissions(folder.Root(), std::filesystem::perms::owner_all);
  // Permission bits do not stop root, for whom the save goes through. That is why the message
  // count below expects 1 for root and 0 for other users.
  if (::geteuid() != 0) {
    EXPECT_TRUE(importer_->IsShown());
    EXPECT_EQ(ImportedFileBytes(kept), before);
  }
  EXPECT_EQ(engine_.Count(ids::kMsgSheetsChanged), ::geteuid() != 0 ? 0 : 1);
}

// A write that fails part way (here the sheet's header text is missing, as a full disk would
// stop it after the file was opened) leaves the sheet that was there, whoever runs the test,
// and no temporary file beside it; the dialog stays open and the engine hears nothing.
TEST_F(StickerImportTest, ASaveThatFailsPartWayOverAnExistingSheetKeepsIt) {
  stickcreate::ScratchFolder folder("import_partway");
  const std::string kept = WriteCutSheet(folder, "Kept.stk", 20, 20, 1, 1);
  const std::vector<char> before = ImportedFileBytes(kept);
  // An unreadable file also gives no bytes, so two empty results would compare equal and prove
  // nothing.
  ASSERT_FALSE(before.empty());
  OpenImporter();
  ASSERT_EQ(LoadColour(0, ColourLayer(90, 90)), 0u);
  // The whole set is copied first, so the same resources can be put back after the save with only
  // the string table taken out in between.
  const AppResourceSet withTexts = GetAppResources();
  AppResourceSet withoutTexts = withTexts;
  withoutTexts.strings = nullptr;
  SetAppResources(&withoutTexts);
  importer_->answers.push_back({kStatusOk, kept});
  importer_->ActOnButton(ids::kOk, false);
  SetAppResources(&withTexts);
  EXPECT_TRUE(importer_->IsShown());
  EXPECT_EQ(ImportedFileBytes(kept), before);
  int32_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Root())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1) << "no temporary file is left beside the sheet";
  EXPECT_EQ(engine_.Count(ids::kMsgSheetsChanged), 0);
  // With its texts back the same save goes through.
  importer_->answers.push_back({kStatusOk, kept});
  // The dialog stayed open after the failure, so its image is still loaded and nothing has to be
  // set up again.
  importer_->ActOnButton(ids::kOk, false);
  EXPECT_FALSE(importer_->IsShown());
  EXPECT_NE(ImportedFileBytes(kept), before);
  EXPECT_EQ(engine_.Count(ids::kMsgSheetsChanged), 1);
}

TEST_F(StickerImportTest, AReadSheetGoesBackIntoTheRowsWithItsGridAndLastKind) {
  stickcreate::ScratchFolder folder("import_back");
  const std::string path = WriteCutSheet(folder, "Back.stk", 60, 40, 3, 2);
  OpenImporter();
  // Row 7 is a kind the sheet does not have, so the loop below also shows that loading a sheet
  // empties the rows it does not fill.
  ASSERT_EQ(LoadColour(7, ColourLayer(10, 10)), 0u);  // replaced by the sheet
  ASSERT_EQ(importer_->LoadSheetFile(gCFRef(stickcreate::Utf8Text(path))), 0u);
  EXPECT_EQ(importer_->GetColumns(), 3);
  EXPECT_EQ(importer_->GetRows(), 2);
  EXPECT_EQ(Shown(kEditX), u"3");
  EXPECT_EQ(Shown(kEditY), u"2");
  for (int32_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const bool held = k == 0 || k == 2;
    ASSERT_EQ(importer_->GetImage(k) != nullptr, held);
    EXPECT_EQ(RowText(k), held ? u"<Imported Sticker Image>" : u"");
    if (held) {
      // The three cells, each 20 wide, are joined into one image again.
      EXPECT_EQ(importer_->GetImage(k)->GetWidth(), 60);
    }
  }
  EXPECT_EQ(importer_->GetSelectedRow(), 2);  // the last kind met
  CImNav nav(static_cast<CImage*>(importer_->GetImage(0)));
  ASSERT_TRUE(nav.IsLocked());
  // Pixel (47, 33) lies in the last cell, column 47 / 20 = 2 and row 33 / 20 = 1. Its colour holds
  // its own coordinates, so a cell put back in the wrong place would show.
  EXPECT_EQ(nav.Row(33)[47], stickcreate::ColourAt(47, 33));
}

TEST_F(StickerImportTest, ASheetWithoutGridImportsAsNoneByNoneAndSavesWithoutStickers) {
  stickcreate::ScratchFolder folder("import_nogrid");
  CStickerSheet free;
  // The sticker is placed by hand, in the middle of a sheet twice its size, and no columns or rows
  // are ever set.
  ASSERT_EQ(free.SetStickerImage(0, 0, ColourLayer(20, 20)), 0u);
  free.GetSticker(0)->SetSheetPosition({0.5f, 0.5f});
  free.SetSheetSize({40, 40});
  const std::string path = folder.Path("Free.stk").string();
  ASSERT_EQ(sticker_cut::WriteSheetFile(&free, stickcreate::Utf8Text(path)), 0u);
  OpenImporter();
  ASSERT_EQ(importer_->LoadSheetFile(gCFRef(stickcreate::Utf8Text(path))), 0u);
  // Counts read from a file may be 0, although typed ones are held to at least 1. With no grid
  // there are no lines, not even the border.
  EXPECT_EQ(importer_->GetColumns(), 0);
  EXPECT_EQ(importer_->GetRows(), 0);
  EXPECT_EQ(Shown(kEditX), u"0");
  EXPECT_EQ(LineXs().size(), 0u);
  EXPECT_EQ(HorizontalLines(), 0);
  EXPECT_EQ(importer_->GetSelectedRow(), 0);
  importer_->answers.push_back({kStatusOk, folder.Path("Saved.stk").string()});
  // Zero cells do not stop the save: a file is written and the panel closes, but nothing is cut
  // from the image.
  importer_->ActOnButton(ids::kOk, false);
  EXPECT_FALSE(importer_->IsShown());
  CStickerSheet saved;
  ReadSheet(folder.Path("Saved.stk").string(), &saved);
  EXPECT_EQ(saved.GetStickerCount(), 0);
  EXPECT_EQ(saved.GetSheetSize(), (IPoint{40, 40}));  // read back, so it keeps a size
}

TEST_F(StickerImportTest, ASheetSizeItCannotLayOutIsRefusedAndTheRowsStay) {
  stickcreate::ScratchFolder folder("import_huge");
  const struct {
    const char* name;
    IPoint size;
  } cases[] = {{"above the largest side", {32001, 20}}, {"far beyond its stickers", {5632, 2569}}};
  OpenImporter();
  ASSERT_EQ(LoadColour(0, ColourLayer(30, 30)), 0u);
  Type(kEditX, u"2");
  Enter(kEditX);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CImageBase* images[sticker_cut::kSlotCount] = {};
    images[0] = ColourLayer(20, 20);
    CStickerSheet sheet;
    ASSERT_EQ(sticker_cut::FillSheet(&sheet, images, 2, 1), 0u);
    delete images[0];
    // Only the stated sheet size changes. The two stickers stay 10 x 20 each, so the file is well
    // formed except that its size does not fit them.
    sheet.SetSheetSize(c.size);
    const std::string path = folder.Path("Huge.stk").string();
    ASSERT_EQ(sticker_cut::WriteSheetFile(&sheet, stickcreate::Utf8Text(path)), 0u);
    EXPECT_EQ(importer_->LoadSheetFile(gCFRef(stickcreate::Utf8Text(path))), kStatusInvalidFile);
    // A refusal must come before anything is replaced: the 30 pixel image, the two columns and the
    // absent file path are all as they were.
    ASSERT_NE(importer_->GetImage(0), nullptr);
    EXPECT_EQ(importer_->GetImage(0)->GetWidth(), 30);
    EXPECT_EQ(importer_->GetColumns(), 2);
    EXPECT_FALSE(importer_->GetLoadedSheetPath().Exists());
  }
}

// Any widget or effect that cannot be made ends the building: the half-built panel goes, the
// open answers no memory, and the next open builds again.
TEST_F(StickerImportTest, AFailedBuildLeavesNothingAndTheNextOpenBuildsAgain) {
  int failures = 0;
  // Steps through 14 places from 1 to 378 where an allocation may fail, so that the build is cut
  // short at many different stages.
  for (uint64_t nth = 1; nth <= 400; nth += 29) {
    SCOPED_TRACE(nth);
    // A new importer each time makes every pass build its panel from nothing.
    stickimport::ScriptedImporter importer;
    importer.SetBackdrop(root_);
    const int32_t children = root_->GetChildCount();
    int64_t answer = 0;
    {
      // The inner braces end the forced failure before the checks and the second open, which need
      // memory again.
      ScopedAllocFailure fail(nth, true);
      answer = importer.HandleMessage(ids::kMsgOpen, 0, 0, 1);
    }
    // The open can also succeed, for instance when it needs fewer than nth allocations, and then
    // there is nothing to check about a failed build.
    if (answer != 0) {
      ++failures;
      EXPECT_EQ(answer, kStatusNoMemory);
      EXPECT_EQ(importer.GetRootWidget(), nullptr);
      EXPECT_FALSE(importer.IsShown());
      EXPECT_EQ(root_->GetChildCount(), children);
      EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
    }
    EXPECT_EQ(importer.HandleMessage(ids::kMsgOpen, 0, 0, 1), 0);
    EXPECT_TRUE(importer.IsShown());
    importer.Close();
  }
  // At least six of the passes must really have failed, or the checks inside the branch would
  // hardly have run.
  EXPECT_GT(failures, 5);
}

TEST_F(StickerImportTest, WithoutABackdropTheOpenDoesNothing) {
  stickimport::ScriptedImporter lone;
  // No backdrop is not an error: the answer is 0, the same as for an open that worked and for an
  // unknown message, so only the missing root widget tells them apart.
  EXPECT_EQ(lone.HandleMessage(ids::kMsgOpen, 0, 0, 1), 0);
  EXPECT_EQ(lone.GetRootWidget(), nullptr);
  EXPECT_EQ(lone.HandleMessage(0x12345678u, 0, 0, 1), 0);
}

TEST_F(StickerImportTest, GoldenImporterWithPlaceholderAndWithAGrid) {
  OpenImporter();
  EXPECT_TRUE(Matches("sticker_import_placeholder.png"));
  // At 240 x 160 the image is shown at its own size, from (30, 70) to (270, 230), so the picture
  // also has the empty margin around the grid.
  ASSERT_EQ(LoadColour(0, ColourLayer(240, 160)), 0u);
  Type(kEditX, u"3");
  Type(kEditY, u"2");
  Enter(kEditX);
  EXPECT_TRUE(Matches("sticker_import_grid.png"));
}

}  // namespace
