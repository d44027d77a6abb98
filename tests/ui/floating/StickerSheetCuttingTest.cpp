// Cutting layer images into a sticker sheet, writing it safely, and putting a read sheet back
// into layer images: worked values of the grid, the bounds a read sheet is held to.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "StickerCreatorSupport.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/gCFile.h"
#include "support/ScopedAllocFailure.h"
#include "support/TestPaths.h"
#include "ui/floating/stickers/StickerSheetCutting.h"

namespace {

using stickcreate::ColourAt;
using stickcreate::ColourLayer;
using stickcreate::GreyLayer;

// The eight slots of a test, owning what they hold.
struct CutSlots {
  std::array<CImageBase*, sticker_cut::kSlotCount> images{};
  CutSlots() = default;
  // A copy would hold the same pointers, and both destructors would then delete the same images.
  CutSlots(const CutSlots&) = delete;
  CutSlots& operator=(const CutSlots&) = delete;
  ~CutSlots() {
    // Empty slots are null, and deleting null does nothing, so a partly filled set needs no check
    // here.
    for (CImageBase* image : images) delete image;
  }
};

// Reads one four-byte pixel. It gives 0 when the image cannot be locked, which is also the value
// of a clear pixel, so a test that expects 0 has to assert first that the image exists.
uint32_t ColourPixel(CImageBase* image, int32_t x, int32_t y) {
  CImNav nav(image);
  return nav.IsLocked() ? nav.Row(y)[x] : 0u;
}

// A file that cannot be opened gives an empty vector rather than an error, so a caller comparing
// two reads must first check that the first one is not empty.
std::vector<char> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The expected left edges are i x width / columns rounded down: 101 pixels in two columns split at
// 50, and 7 pixels in three columns start at 0, 2 and 4. The last cell therefore takes the
// remainder, here 51 and 3 pixels wide.
TEST(StickerSheetCutting, CellsCoverTheImageRowByRowWithoutSharedPixels) {
  struct Case {
    int32_t width, height, columns, rows;
    std::vector<int32_t> lefts;  // of row 0
    int32_t lastBottom;
  };
  const Case cases[] = {
      {300, 200, 3, 2, {0, 100, 200}, 200},
      {101, 10, 2, 1, {0, 50}, 10},
      {7, 7, 3, 3, {0, 2, 4}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    for (int32_t i = 0; i < c.columns; ++i)
      EXPECT_EQ(sticker_cut::CellRect(c.width, c.height, c.columns, c.rows, i, 0).left,
                c.lefts[static_cast<size_t>(i)]);
    // The last cell has to end exactly on the image's edges, or the pixels left over by the
    // division would belong to no cell.
    const IRect last =
        sticker_cut::CellRect(c.width, c.height, c.columns, c.rows, c.columns - 1, c.rows - 1);
    EXPECT_EQ(last.right, c.width);
    EXPECT_EQ(last.bottom, c.lastBottom);
  }
}

TEST(StickerSheetCutting, ThreeByTwoGivesSixStickersAtTheCellCentres) {
  CutSlots slots;
  slots.images[0] = ColourLayer(300, 200);
  slots.images[1] = GreyLayer(300, 200);
  CStickerSheet sheet;
  ASSERT_EQ(sticker_cut::FillSheet(&sheet, slots.images.data(), 3, 2), 0u);
  ASSERT_EQ(sheet.GetStickerCount(), 6);
  EXPECT_EQ(sheet.GetGrid(), (IPoint{3, 2}));
  EXPECT_EQ(sheet.GetStickerSize(), (IPoint{100, 100}));
  EXPECT_EQ(sheet.GetSheetSize(), (IPoint{300, 200}));
  EXPECT_NE(sheet.GetSheetImage(), nullptr);
  // Positions are fractions of the sheet, (c + 0.5) / 3 across and (r + 0.5) / 2 down, so column 0
  // lies at 1/6 and row 1 at 0.75.
  const FPoint centres[6] = {{1.0f / 6, 0.25f}, {0.5f, 0.25f}, {5.0f / 6, 0.25f},
                             {1.0f / 6, 0.75f}, {0.5f, 0.75f}, {5.0f / 6, 0.75f}};
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    CSticker* sticker = sheet.GetSticker(i);
    ASSERT_NE(sticker, nullptr);
    EXPECT_FLOAT_EQ(sticker->GetSheetPosition().x, centres[i].x);
    EXPECT_FLOAT_EQ(sticker->GetSheetPosition().y, centres[i].y);
    ASSERT_NE(sticker->GetImage(0), nullptr);
    ASSERT_NE(sticker->GetImage(1), nullptr);
    // The grey layer must stay at one byte per pixel when it is cut, and a slot without a source
    // image must give a sticker without that image.
    EXPECT_EQ(sticker->GetImage(1)->GetBytesPerPixel(), 1u);
    EXPECT_EQ(sticker->GetImage(2), nullptr);
    // Sticker C x r + c holds the pixels of cell (c, r).
    EXPECT_EQ(ColourPixel(sticker->GetImage(0), 0, 0), ColourAt(100 * (i % 3), 100 * (i / 3)));
  }
}

// 101 pixels in two columns give cells of 50 and 51. The sticker size takes the larger, and the
// sheet size is the grid times that size, 2 x 51 = 102, one pixel more than the source. Only slot
// 4 is filled, so the cut does not depend on slot 0.
TEST(StickerSheetCutting, UnevenColumnsGiveTheLargerCellAsStickerSize) {
  CutSlots slots;
  slots.images[4] = ColourLayer(101, 20);
  CStickerSheet sheet;
  ASSERT_EQ(sticker_cut::FillSheet(&sheet, slots.images.data(), 2, 1), 0u);
  ASSERT_EQ(sheet.GetStickerCount(), 2);
  EXPECT_EQ(sheet.GetSticker(0)->GetImage(4)->GetWidth(), 50);
  EXPECT_EQ(sheet.GetSticker(1)->GetImage(4)->GetWidth(), 51);
  EXPECT_EQ(sheet.GetStickerSize(), (IPoint{51, 20}));
  EXPECT_EQ(sheet.GetSheetSize(), (IPoint{102, 20}));
}

// Three columns need a width of 6 and two rows a height of 4. Each layer is 12 high, so the width
// alone decides the cases. Slot 0 is preferred, and slot 4 serves when slot 0 is empty or too
// small.
TEST(StickerSheetCutting, TheBaseImageMustHoldTwoPixelsPerCell) {
  struct Case {
    const char* name;
    int32_t colour0Width, colour4Width;  // 0: empty slot
    int32_t expectedBase;
  };
  const Case cases[] = {
      {"five wide in three columns", 5, 0, -1},
      {"six wide is enough", 6, 0, 0},
      {"slot 0 too small, slot 4 large enough", 5, 30, 4},
      {"neither", 5, 4, -1},
      {"slot 0 wins when both fit", 30, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CutSlots slots;
    if (c.colour0Width > 0) slots.images[0] = ColourLayer(c.colour0Width, 12);
    if (c.colour4Width > 0) slots.images[4] = ColourLayer(c.colour4Width, 12);
    EXPECT_EQ(sticker_cut::FindBaseSlot(slots.images.data(), 3, 2), c.expectedBase);
    CStickerSheet sheet;
    const gCStatus filled = sticker_cut::FillSheet(&sheet, slots.images.data(), 3, 2);
    if (c.expectedBase < 0) {
      // Having no usable base image is reported as handled, not as an error, and the sheet stays
      // empty.
      EXPECT_EQ(filled, kStatusHandled);
      EXPECT_EQ(sheet.GetStickerCount(), 0);
    } else {
      EXPECT_EQ(filled, kStatusOk);
      EXPECT_EQ(sheet.GetStickerCount(), 6);
    }
  }
}

TEST(StickerSheetCutting, ACellThatCannotBeMadeStopsTheFillWithItsStatus) {
  CutSlots slots;
  slots.images[0] = ColourLayer(40, 40);
  CStickerSheet sheet;
  gCStatus filled;
  {
    // The source layer and the sheet are made before this scope, so the failing allocation falls
    // inside FillSheet.
    ScopedAllocFailure fail(1, true);
    filled = sticker_cut::FillSheet(&sheet, slots.images.data(), 2, 2);
  }
  EXPECT_EQ(filled, kStatusNoMemory);
  EXPECT_EQ(sheet.GetStickerCount(), 0);
}

TEST(StickerSheetCutting, AReadSheetGoesBackIntoTheLayerImagesItWasCutFrom) {
  stickcreate::HeaderStrings strings;
  CutSlots slots;
  slots.images[0] = ColourLayer(300, 200);
  slots.images[6] = GreyLayer(300, 200);
  CStickerSheet cut;
  ASSERT_EQ(sticker_cut::FillSheet(&cut, slots.images.data(), 3, 2), 0u);
  gCMemFile file;
  ASSERT_EQ(cut.Write(&file, true), 0u);
  // Writing leaves the position at the end of the memory file, so reading needs it back at the
  // start.
  ASSERT_EQ(file.Rewind(), 0u);
  CStickerSheet read;
  ASSERT_EQ(read.Read(&file), 0u);
  EXPECT_EQ(sticker_cut::ClampedGrid(read), (IPoint{3, 2}));
  CutSlots back;
  ASSERT_EQ(sticker_cut::ReassembleSheet(read, back.images.data()), 0u);
  for (int32_t k = 0; k < sticker_cut::kSlotCount; ++k) {
    SCOPED_TRACE(k);
    if (k != 0 && k != 6) {
      EXPECT_EQ(back.images[static_cast<size_t>(k)], nullptr);
      continue;
    }
    CImageBase* image = back.images[static_cast<size_t>(k)];
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), 300);
    ASSERT_EQ(image->GetHeight(), 200);
    CImNavBase was(slots.images[static_cast<size_t>(k)], nullptr);
    CImNavBase now(image, nullptr);
    ASSERT_TRUE(was.IsLocked() && now.IsLocked());
    // The row length follows the layer's own pixel size, so the same loop serves colour and grey.
    // Only the 300 visible pixels are compared, not any padding behind them.
    const size_t rowBytes = static_cast<size_t>(300 * was.GetBytesPerPixel());
    // Counting the differing rows gives one failure per layer instead of up to 200.
    int32_t differing = 0;
    for (int32_t y = 0; y < 200; ++y)
      differing += std::memcmp(was.RowBytes(y), now.RowBytes(y), rowBytes) != 0;
    EXPECT_EQ(differing, 0);
  }
}

// The centre at (1, 0) of a 40 x 30 sheet is pixel (40, 0), so the 20 x 20 sticker spans x 30 to
// 49 and y -10 to 9. Sheet pixel (30, 0) thus shows sticker pixel (0, 10), and (39, 9) shows (9,
// 19).
TEST(StickerSheetCutting, ReassemblyKeepsOnlyWhatFallsInsideTheSheet) {
  CStickerSheet sheet;
  ASSERT_EQ(sheet.SetStickerImage(0, 4, ColourLayer(20, 20)), 0u);
  sheet.GetSticker(0)->SetSheetPosition({1.0f, 0.0f});  // centre on the top-right corner
  sheet.SetSheetSize({40, 30});
  CutSlots back;
  ASSERT_EQ(sticker_cut::ReassembleSheet(sheet, back.images.data()), 0u);
  CImageBase* image = back.images[4];
  ASSERT_NE(image, nullptr);
  // The sticker's bottom-left quarter lands in the sheet's top-right corner.
  EXPECT_EQ(ColourPixel(image, 30, 0), ColourAt(0, 10));
  EXPECT_EQ(ColourPixel(image, 39, 9), ColourAt(9, 19));
  // One pixel left of the sticker and one below it: the sheet must still be clear there.
  EXPECT_EQ(ColourPixel(image, 29, 0), 0u);
  EXPECT_EQ(ColourPixel(image, 30, 10), 0u);
}

TEST(StickerSheetCutting, ASheetWithoutGridOrWithAHugeSizeIsHeldToItsBounds) {
  CStickerSheet sheet;
  EXPECT_EQ(sticker_cut::ClampedGrid(sheet), (IPoint{0, 0}));  // never given a grid
  // Each axis is clamped by itself to the range 0 to 50, so 80 becomes 50 and -3 becomes 0.
  sheet.SetGrid({80, -3});
  EXPECT_EQ(sticker_cut::ClampedGrid(sheet), (IPoint{50, 0}));
  ASSERT_EQ(sheet.SetStickerImage(0, 0, ColourLayer(8, 8)), 0u);
  // Covers both sides too large, one side too large each way, a zero width and negative sides.
  // Each must be refused with no image handed back.
  const IPoint sizes[] = {{100000, 100000}, {32001, 10}, {10, 32001}, {0, 10}, {-5, -5}};
  for (const IPoint& size : sizes) {
    SCOPED_TRACE(size.x);
    sheet.SetSheetSize(size);
    std::array<CImageBase*, sticker_cut::kSlotCount> out{};
    EXPECT_EQ(sticker_cut::ReassembleSheet(sheet, out.data()), kStatusInvalidFile);
    for (CImageBase* image : out) EXPECT_EQ(image, nullptr);
  }
}

// A written sheet whose size claims far more than its stickers hold (a damaged or made-up
// file) is refused before any sheet-sized image is made; room up to four times their extent is
// taken.
TEST(StickerSheetCutting, ASheetSizeBeyondItsStickersIsRefusedBeforeAnyImageIsMade) {
  stickcreate::HeaderStrings strings;
  struct Case {
    const char* name;
    IPoint grid;  // {0, 0} writes the sheet without its grid
    IPoint size;
    gCStatus expected;
  };
  // The 20 x 9 layer in two columns gives stickers of 10 x 9. With the grid their extent is 20 x
  // 9, so 80 x 36 is the largest size taken, and 81 or 37 is one pixel too many. Without the grid,
  // 80 x 72 is still taken: four times two stickers' width by four times two stickers' height.
  const Case cases[] = {
      {"grid, as cut", {2, 1}, {20, 9}, kStatusOk},
      {"grid, four times", {2, 1}, {80, 36}, kStatusOk},
      {"grid, wide claim", {2, 1}, {81, 9}, kStatusInvalidFile},
      {"grid, tall claim", {2, 1}, {20, 37}, kStatusInvalidFile},
      {"grid, thousands", {2, 1}, {5632, 2569}, kStatusInvalidFile},
      {"free, one row of two", {0, 0}, {80, 72}, kStatusOk},
      {"free, thousands", {0, 0}, {5632, 2569}, kStatusInvalidFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CutSlots slots;
    slots.images[0] = ColourLayer(20, 9);
    CStickerSheet cut;
    ASSERT_EQ(sticker_cut::FillSheet(&cut, slots.images.data(), 2, 1), 0u);
    // FillSheet has set the grid to 2 x 1, so this and the size below must be changed after it and
    // before the write.
    if (c.grid.x == 0) cut.SetGrid({-1, -1});
    cut.SetSheetSize(c.size);
    gCMemFile file;
    ASSERT_EQ(cut.Write(&file, true), 0u);
    ASSERT_EQ(file.Rewind(), 0u);
    CStickerSheet read;
    ASSERT_EQ(read.Read(&file), 0u);
    // The reader accepts the claimed size unchanged, which shows that the refusal below comes from
    // ReassembleSheet.
    ASSERT_EQ(read.GetSheetSize(), c.size);
    CutSlots back;
    EXPECT_EQ(sticker_cut::ReassembleSheet(read, back.images.data()), c.expected);
    EXPECT_EQ(back.images[0] != nullptr, c.expected == kStatusOk);
  }
}

// The sample sheets the build writes are laid back like any sheet of real stickers.
TEST(StickerSheetCutting, ThePackedSampleSheetsFitTheirStickers) {
  stickcreate::HeaderStrings strings;
  int checked = 0;
  for (const char* name : {"Drops", "Leaves", "Stars"}) {
    SCOPED_TRACE(name);
    const std::string path =
        std::string(testpaths::kBuiltResources) + "/Stickers/Samples/" + name + ".stk";
    gCFile file;
    const gCFRef ref(stickcreate::Utf8Text(path));
    ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), 0u);
    CStickerSheet sheet;
    ASSERT_EQ(sheet.Read(&file), 0u);
    (void)file.Close();  // read only
    // Asked separately so that a failure of the size bound can be told from another failure of the
    // reassembly.
    EXPECT_TRUE(sticker_cut::SheetSizeFitsStickers(sheet));
    CutSlots back;
    EXPECT_EQ(sticker_cut::ReassembleSheet(sheet, back.images.data()), 0u);
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

// The sticker has two layers, so two sheet images are needed. The 16 x 16 size is within four
// times the 8 x 8 sticker, which leaves the allocation as the reason to fail. The image already
// made for slot 0 must not remain in the output.
TEST(StickerSheetCutting, AFailedReassemblyHandsBackNothing) {
  CStickerSheet sheet;
  ASSERT_EQ(sheet.SetStickerImage(0, 0, ColourLayer(8, 8)), 0u);
  ASSERT_EQ(sheet.SetStickerImage(0, 1, GreyLayer(8, 8)), 0u);
  sheet.GetSticker(0)->SetSheetPosition({0.5f, 0.5f});
  sheet.SetSheetSize({16, 16});
  std::array<CImageBase*, sticker_cut::kSlotCount> out{};
  {
    ScopedAllocFailure fail(2, true);  // the first image is made, the second is not
    EXPECT_EQ(sticker_cut::ReassembleSheet(sheet, out.data()), kStatusNoMemory);
  }
  for (CImageBase* image : out) EXPECT_EQ(image, nullptr);
}

TEST(StickerSheetCutting, AFailedWriteLeavesTheOldSheetAndNoTemporaryFile) {
  stickcreate::ScratchFolder folder("write");
  const std::filesystem::path target = folder.Path("Leaves.stk");
  CutSlots slots;
  slots.images[0] = ColourLayer(40, 20);
  CStickerSheet sheet;
  ASSERT_EQ(sticker_cut::FillSheet(&sheet, slots.images.data(), 2, 1), 0u);
  const gCString text = stickcreate::Utf8Text(target.string());
  std::vector<char> first;
  {
    // The header text exists only within this block, so the first write succeeds and the second,
    // after the block, fails.
    stickcreate::HeaderStrings strings;
    ASSERT_EQ(sticker_cut::WriteSheetFile(&sheet, text), 0u);
    first = FileBytes(target);
    ASSERT_FALSE(first.empty());
  }
  // Without its header text the writer fails part way, as a full disk would.
  ASSERT_EQ(sheet.SetStickerImage(2, 0, ColourLayer(10, 10)), 0u);
  // The third sticker makes this sheet differ from the one on disk, so equal bytes afterwards mean
  // the old file was kept and not rewritten.
  EXPECT_NE(sticker_cut::WriteSheetFile(&sheet, text), 0u);
  EXPECT_EQ(FileBytes(target), first);
  int32_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Root())) {
    (void)entry;
    ++files;
  }
  // The target is the single entry allowed; a temporary file left by the failed write would make
  // it two.
  EXPECT_EQ(files, 1);
}

TEST(StickerSheetCutting, TypedNamesBecomeFileNames) {
  struct Case {
    const char16_t* typed;
    const char16_t* cleaned;
  };
  // Separators and reserved characters are dropped, not treated as path steps, so a/b\c:d becomes
  // abcd. Dots and blanks at the ends go too, which turns ../../Soft into Soft. A name of dots
  // alone ends up empty, so a caller must be ready for an empty result.
  const Case cases[] = {
      {u"Leaves", u"Leaves"},
      {u"../../Soft", u"Soft"},
      {u"a/b\\c:d", u"abcd"},
      {u"  <Big?>. ", u"Big"},
      {u"\"Quoted\"", u"Quoted"},
      {u"..", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gCString(c.typed).ToUtf8().CStr());
    EXPECT_EQ(sticker_cut::CleanSheetName(gCString(c.typed)), gCString(c.cleaned));
  }
}

}  // namespace
