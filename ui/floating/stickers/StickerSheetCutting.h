#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CImageBase;
class CStickerSheet;
class gCString;

// The sheet side of the sticker creator: eight sheet-sized layer images, one per sticker image
// kind (kinds 0 and 4 are 32-bit colour, the others 8-bit grey planes), cut along a grid into
// the stickers of a sheet, and a read sheet put back together into such images.
namespace sticker_cut {

inline constexpr int32_t kSlotCount = 8;
inline constexpr int32_t kMaxGrid = 50;
// The largest painting side: a sheet claiming more cannot come from a painting, and its slot
// images would ask for gigabytes.
inline constexpr int32_t kMaxSheetSide = 32000;

// How many times its stickers' extent a read sheet may claim on a side.
inline constexpr int64_t kSheetRoom = 4;

inline bool IsColourKind(int32_t kind) { return kind == 0 || kind == 4; }

// Cell (c, r) of a width x height image cut into columns x rows: x from W c / C to
// W (c + 1) / C, y likewise (integer division, right and bottom exclusive).
IRect CellRect(int32_t width, int32_t height, int32_t columns, int32_t rows, int32_t column,
               int32_t row);

// A new empty image of the kind's depth and size; null without memory.
CImageBase* MakeKindImage(int32_t kind, int32_t width, int32_t height);

// The image that decides the grid: slot 0's when it holds at least 2 x columns by 2 x rows
// pixels, else slot 4's; -1 without one.
int32_t FindBaseSlot(CImageBase* const images[kSlotCount], int32_t columns, int32_t rows);

// One cell of `image` becomes the kind's image of sticker columns x row + column; the
// sticker's sheet position is set once, to the cell's centre in fractions of the sheet, and
// the sheet's sticker size grows to the cell. kStatusNoMemory when the cell image cannot be
// made, the copy's failure otherwise; a cell the sheet refuses is left out.
gCStatus CutCell(CStickerSheet* sheet, CImageBase* image, int32_t columns, int32_t rows,
                 int32_t column, int32_t row, int32_t kind);

// A new sheet from the images: row by row, column by column, slot by slot. kStatusHandled (2)
// without a base image (the sheet stays empty), the first failing cell's status otherwise; on
// success the sheet size is sticker size x grid and the preview is built.
gCStatus FillSheet(CStickerSheet* sheet, CImageBase* const images[kSlotCount], int32_t columns,
                   int32_t rows);

// The grid a read sheet holds, each count limited to 0..50.
IPoint ClampedGrid(const CStickerSheet& sheet);

// Whether the sheet's size is one its stickers' pixels can account for: at most the largest
// sticker image times the grid (times the sticker count for a sheet without a grid), times
// kSheetRoom. A sheet
// claiming more would have its slot images made, and then cut, for pixels it does not hold.
bool SheetSizeFitsStickers(const CStickerSheet& sheet);

// The sheet's stickers laid back into sheet-sized images, made only for the kinds a sticker
// has, into `out` (which must start empty; the caller owns what it receives). kStatusInvalidFile
// (17) for a sheet size without pixels, above 32000 on a side or beyond what its stickers
// hold, kStatusNoMemory when an image
// cannot be made: on either `out` is left empty.
gCStatus ReassembleSheet(const CStickerSheet& sheet, CImageBase* out[kSlotCount]);

// Writes the sheet with its header through a temporary file beside `target`, renamed over it
// only once every byte is on the disk: a failed write leaves the old sheet as it was.
gCStatus WriteSheetFile(CStickerSheet* sheet, const gCString& target);

// A typed sheet name as a file name: path separators and the characters a file name cannot
// hold removed, spaces and dots trimmed from the ends.
gCString CleanSheetName(const gCString& typed);

}  // namespace sticker_cut
