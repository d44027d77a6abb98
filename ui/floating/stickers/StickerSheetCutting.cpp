/*
 * Turns up to eight layer images into the stickers of a sheet and back again. FillSheet first asks
 * FindBaseSlot whether the grid is usable, then sends the cells through CutCell, which copies
 * pixels into a new image, hands it to the sheet and grows the sticker size from which the sheet
 * size is taken at the end. ReassembleSheet goes the other way: it tests the claimed size against
 * the stickers before it allocates anything, then pastes them around their stored centres. Nothing
 * is kept between calls, and the state that passes from cell to cell lives in the sheet.
 */
#include "ui/floating/stickers/StickerSheetCutting.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/gCString.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"

namespace sticker_cut {

namespace {

bool IsUsable(CImageBase* image) {
  return image != nullptr && image->IsAllocated() && image->GetWidth() > 0 &&
         image->GetHeight() > 0;
}

// The half moves from the cell's edge to its centre: index 1 of 4 gives 1.5 / 4 = 0.375.
float Fraction(int32_t index, int32_t count) {
  return std::clamp((static_cast<float>(index) + 0.5f) / static_cast<float>(count), 0.0f, 1.0f);
}

}  // namespace

IRect CellRect(int32_t width, int32_t height, int32_t columns, int32_t rows, int32_t column,
               int32_t row) {
  // Wide products: 32000 x 50 fits, but a caller's larger image must not wrap.
  const auto at = [](int32_t size, int32_t i, int32_t n) {
    // Neighbouring cells compute their shared edge from the same product, so there is no gap or
    // overlap when the division leaves a remainder. A width of 10 in 3 columns gives the edges 0,
    // 3, 6 and 10, so the last cell is 4 wide.
    return static_cast<int32_t>(static_cast<int64_t>(size) * i / n);
  };
  return {at(width, column, columns), at(height, row, rows), at(width, column + 1, columns),
          at(height, row + 1, rows)};
}

CImageBase* MakeKindImage(int32_t kind, int32_t width, int32_t height) {
  CImageBase* image = nullptr;
  if (IsColourKind(kind))
    image = new CImage();
  else
    image = new CImage8();
  if (image == nullptr) return nullptr;
  // Both the status and the pixel buffer are tested, so a caller gets either an image with pixels
  // or null.
  if (image->Create(width, height) != kStatusOk || !image->IsAllocated()) {
    delete image;
    return nullptr;
  }
  return image;
}

int32_t FindBaseSlot(CImageBase* const images[kSlotCount], int32_t columns, int32_t rows) {
  if (columns < 1 || rows < 1) return -1;
  for (const int32_t slot : {0, 4}) {
    CImageBase* image = images[slot];
    // The factor 2 keeps the cells of the base image at least two pixels wide and high, so none of
    // them is empty.
    if (IsUsable(image) && image->GetWidth() >= 2 * columns && image->GetHeight() >= 2 * rows)
      return slot;
  }
  return -1;
}

gCStatus CutCell(CStickerSheet* sheet, CImageBase* image, int32_t columns, int32_t rows,
                 int32_t column, int32_t row, int32_t kind) {
  if (sheet == nullptr || !IsUsable(image) || columns < 1 || rows < 1) return kStatusBadParameter;
  const IRect cell = CellRect(image->GetWidth(), image->GetHeight(), columns, rows, column, row);
  const int32_t w = cell.right - cell.left, h = cell.bottom - cell.top;
  CImNavBase from(image, &cell);
  // FindBaseSlot measures only the base image, so another slot can be smaller than the grid: 3
  // pixels in 4 columns make the first cell run from 0 to 0, and it ends here.
  if (!from.IsLocked() || w < 1 || h < 1) return kStatusNoMemory;
  CImageBase* piece = MakeKindImage(kind, w, h);
  if (piece == nullptr) return kStatusNoMemory;
  gCStatus status;
  {
    // The block ends the access to the new image before the image is deleted or handed to the
    // sheet.
    CImNavBase to(piece, nullptr);
    status = to.IsLocked() ? CopyNavPixels(&to, &from) : static_cast<gCStatus>(kStatusNoMemory);
  }
  if (status != kStatusOk) {
    delete piece;
    return status;
  }
  // Stickers are numbered row by row: with 4 columns, column 1 of row 2 is 4 * 2 + 1 = 9.
  const int32_t index = columns * row + column;
  if (sheet->SetStickerImage(index, kind, piece) != kStatusOk) {
    delete piece;  // the sheet refused the cell: it is left out
    return kStatusOk;
  }
  if (CSticker* sticker = sheet->GetSticker(index)) {
    const FPoint at = sticker->GetSheetPosition();
    // Two negative coordinates mark a sticker that has no place yet. The first slot cut for a cell
    // sets it, and the later slots of the same cell leave it alone.
    if (at.x < 0.0f && at.y < 0.0f)
      sticker->SetSheetPosition({Fraction(column, columns), Fraction(row, rows)});
  }
  const IPoint size = sheet->GetStickerSize();
  // Cells can differ by a pixel, so the largest one counts: widths of 3, 3 and 4 give a sticker
  // width of 4.
  sheet->SetStickerSize({std::max(size.x, w), std::max(size.y, h)});
  return kStatusOk;
}

gCStatus FillSheet(CStickerSheet* sheet, CImageBase* const images[kSlotCount], int32_t columns,
                   int32_t rows) {
  if (sheet == nullptr) return kStatusBadParameter;
  // This test comes before SetGrid, so a refused grid leaves the sheet untouched.
  if (FindBaseSlot(images, columns, rows) < 0) return kStatusHandled;
  sheet->SetGrid({columns, rows});
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c)
      for (int32_t k = 0; k < kSlotCount; ++k) {
        if (!IsUsable(images[k])) continue;
        const gCStatus status = CutCell(sheet, images[k], columns, rows, c, r, k);
        if (status != kStatusOk) return status;
      }
  const IPoint size = sheet->GetStickerSize();
  // The size follows the largest cell, not the source image: 10 pixels in 3 columns give stickers
  // 4 wide and a sheet 12 wide. It can be set only after the last cell has been cut.
  sheet->SetSheetSize({size.x * columns, size.y * rows});
  return sheet->BuildSheetImage();
}

IPoint ClampedGrid(const CStickerSheet& sheet) {
  const IPoint grid = sheet.GetGrid();
  return {std::clamp(grid.x, 0, kMaxGrid), std::clamp(grid.y, 0, kMaxGrid)};
}

bool SheetSizeFitsStickers(const CStickerSheet& sheet) {
  // The widest and the tallest image may belong to different stickers or kinds, and `held` counts
  // only stickers with at least one usable image.
  int32_t widest = 0, tallest = 0, held = 0;
  for (int32_t i = 0; i < sheet.GetStickerCount(); ++i) {
    const CSticker* sticker = sheet.GetSticker(i);
    if (sticker == nullptr) continue;
    bool any = false;
    for (int32_t k = 0; k < kSlotCount; ++k) {
      CImageBase* image = sticker->GetImage(k);
      if (!IsUsable(image)) continue;
      widest = std::max(widest, image->GetWidth());
      tallest = std::max(tallest, image->GetHeight());
      any = true;
    }
    if (any) ++held;
  }
  if (held == 0) return true;  // nothing is laid out, so nothing is made
  // Our sheets are their largest cell times the grid; a sheet laid out freely (no grid) spans
  // at most all its stickers in one row or column. Room around them is allowed up to
  // kSheetRoom times that extent, which no sheet of real stickers comes near.
  const IPoint grid = sheet.GetGrid();
  const bool gridded = grid.x >= 1 && grid.y >= 1;
  // The grid comes from the sheet, so it is capped before it can raise the limit. With a widest
  // image of 100 and 3 columns, a width of up to 4 * 100 * 3 = 1200 passes. The 64-bit kSheetRoom
  // keeps the products from overflowing.
  const int64_t across = gridded ? std::min(grid.x, kMaxGrid) : held;
  const int64_t down = gridded ? std::min(grid.y, kMaxGrid) : held;
  const IPoint size = sheet.GetSheetSize();
  return size.x <= kSheetRoom * widest * across && size.y <= kSheetRoom * tallest * down;
}

gCStatus ReassembleSheet(const CStickerSheet& sheet, CImageBase* out[kSlotCount]) {
  const IPoint size = sheet.GetSheetSize();
  if (size.x < 1 || size.y < 1 || size.x > kMaxSheetSide || size.y > kMaxSheetSide)
    return kStatusInvalidFile;
  if (!SheetSizeFitsStickers(sheet)) return kStatusInvalidFile;
  // The images are collected here and reach `out` only at the end, so a failure midway frees them
  // through `drop` and leaves `out` as it was.
  CImageBase* made[kSlotCount] = {};
  const auto drop = [&made] {
    for (CImageBase*& image : made) {
      delete image;
      image = nullptr;
    }
  };
  const IRect whole{0, 0, size.x, size.y};
  for (int32_t i = 0; i < sheet.GetStickerCount(); ++i) {
    const CSticker* sticker = sheet.GetSticker(i);
    if (sticker == nullptr) continue;
    const FPoint at = sticker->GetSheetPosition();
    // The stored position is the sticker's centre as a fraction of the sheet: 0.375 on a width of
    // 400 is 150, and a sticker 100 wide then starts at 100.
    const int32_t cx = RoundHalfAway(at.x * static_cast<float>(size.x));
    const int32_t cy = RoundHalfAway(at.y * static_cast<float>(size.y));
    const IPoint own = sticker->GetSize();
    // The corner comes from the sticker's own size and not from the single image, so its kinds
    // stay aligned with each other.
    const int32_t left = cx - own.x / 2, top = cy - own.y / 2;
    for (int32_t k = 0; k < kSlotCount; ++k) {
      CImageBase* image = sticker->GetImage(k);
      if (!IsUsable(image)) continue;
      if (made[k] == nullptr && (made[k] = MakeKindImage(k, size.x, size.y)) == nullptr) {
        drop();
        return kStatusNoMemory;
      }
      const IRect placed{left, top, left + image->GetWidth(), top + image->GetHeight()};
      // A sticker may reach over the sheet's edge, so both rectangles are clipped alike. An image
      // 50 wide placed at -10 covers 0 to 40 on the sheet and is read from 10 to 50.
      const IRect inside{std::max(placed.left, whole.left), std::max(placed.top, whole.top),
                         std::min(placed.right, whole.right),
                         std::min(placed.bottom, whole.bottom)};
      if (inside.right <= inside.left || inside.bottom <= inside.top) continue;
      const IRect source{inside.left - left, inside.top - top, inside.right - left,
                         inside.bottom - top};
      CImNavBase from(image, &source);
      CImNavBase to(made[k], &inside);
      if (!from.IsLocked() || !to.IsLocked()) continue;
      (void)CopyNavPixels(&to, &from);
    }
  }
  for (int32_t k = 0; k < kSlotCount; ++k) out[k] = made[k];
  return kStatusOk;
}

gCStatus WriteSheetFile(CStickerSheet* sheet, const gCString& target) {
  if (sheet == nullptr) return kStatusBadParameter;
  return SaveFileAtomically(target, [sheet](gCStream& out) { return sheet->Write(&out, true); });
}

// Separators are dropped wherever they stand, while the second set is stripped from the two ends
// only: " ab/c.v2. " becomes "abc.v2", with its inner dot kept.
gCString CleanSheetName(const gCString& typed) {
  std::u16string kept;
  for (int64_t i = 0; i < typed.GetLength(); ++i) {
    const char16_t c = typed.CharAt(i);
    if (c == u'\\' || c == u'/' || c == u':') continue;
    kept.push_back(c);
  }
  const std::u16string trimmed = u" \t\r\n/?.%|<>:\"*";
  const size_t first = kept.find_first_not_of(trimmed);
  // A name made up of nothing but such characters gives an empty string, which the caller has to
  // expect.
  if (first == std::u16string::npos) return gCString();
  const size_t last = kept.find_last_not_of(trimmed);
  return gCString(kept.substr(first, last - first + 1).c_str());
}

}  // namespace sticker_cut
