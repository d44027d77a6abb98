#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CImage;
class CImageBase;
class CSticker;
class gCStream;

// What the sticker library lists of a sheet file without reading its stickers. The image is
// the caller's; the summary reader makes one when it is null.
struct StickerSheetSummary {
  uint8_t id[16] = {};
  IPoint sheetSize;
  CImage* sheetImage = nullptr;
};

// An ordered set of stickers with an identity, a name, a size in pixels, an optional grid and
// a preview of the whole sheet. A library sheet holds only its summary until a use needs its
// stickers (LoadFromFile); sheets read from paintings or copied are complete from the start.
// Used on the main thread.
class CStickerSheet : public gCBaseObject {
 public:
  static constexpr int32_t kMaxSheetImageSide = 400;

  CStickerSheet() = default;
  virtual ~CStickerSheet();
  CStickerSheet(const CStickerSheet&) = delete;
  CStickerSheet& operator=(const CStickerSheet&) = delete;

  // Deletes the stickers and the sheet image; grid, sizes and the loaded flag start again.
  // Id, name, texts and path stay.
  void Clear();
  // Grows the list to index + 1 entries, makes the sticker there when missing and hands it
  // the image (CSticker::SetImage). kStatusBadParameter for a negative index, kStatusNoMemory
  // when the list or sticker cannot be had; on any failure the caller keeps the image.
  gCStatus SetStickerImage(int32_t index, int32_t slot, CImageBase* image);

  IPoint GetSheetSize() const { return sheetSize_; }
  IPoint GetStickerSize() const { return stickerSize_; }
  IPoint GetGrid() const { return grid_; }
  int32_t GetStickerCount() const { return stickers_.Count(); }
  // Null for an empty entry or an index outside the list.
  CSticker* GetSticker(int32_t index) const;
  const uint8_t* GetId() const { return id_; }
  void SetId(const uint8_t* id);
  const gCString& GetName() const { return name_; }
  const gCString& GetCategory() const { return category_; }
  const gCString& GetFileTitle() const { return fileTitle_; }
  const gCFRef& GetPath() const { return path_; }
  void SetPath(const gCFRef& path) { path_ = path; }
  // Borrowed; null while the sheet has none.
  CImage* GetSheetImage() const { return sheetImage_; }
  // Takes the image (a library summary's preview); the old one is deleted.
  void SetSheetImage(CImage* image);
  bool IsLoaded() const { return loaded_ != 0; }
  uint32_t GetDropShadow() const { return dropShadow_; }
  void SetDropShadow(uint32_t on) { dropShadow_ = on ? 1 : 0; }
  void SetGrid(const IPoint& grid) { grid_ = grid; }
  void SetSheetSize(const IPoint& size) { sheetSize_ = size; }
  void SetStickerSize(const IPoint& size) { stickerSize_ = size; }

  // Reads the file at the path, once: kStatusOk at once when loaded, else the open's status
  // or the read's.
  gCStatus LoadFromFile();

  // The sheet record, after the header line and its zero byte for sheet files. A sheet
  // without an id gets one here and keeps it. kStatusTextResource when a header is asked for
  // and the string table has no header text; else the first failing write's status.
  gCStatus Write(gCStream* stream, bool withHeader);
  // A sheet record at the position, with or without the header; the sheet is cleared first.
  // A refused or damaged record inside is passed over; kStatusReadWrite for a record that is
  // not a sheet, runs past the stream, or leaves the sheet without a size; kStatusNoMemory
  // when memory runs out for any part of it.
  gCStatus Read(gCStream* stream);
  // Id, sheet size and sheet image from the front of a sheet file, without the stickers.
  static gCStatus ReadSummary(gCStream* stream, StickerSheetSummary* summary);

  // A complete copy through a memory stream: id, name, shadow flag, grid, sizes, sheet image
  // and stickers; no category, file title or path. Null on any failure.
  CStickerSheet* Clone();
  // A one-sticker sheet of a colour image, which it takes on success.
  gCStatus InitFromImage(CImageBase* image);
  // The preview of the whole sheet, at most 400 x 400 pixels.
  gCStatus BuildSheetImage();
  // The whole sheet (index -1), the first sticker there is (-2) or one sticker drawn centred
  // and fitted into the target, which is cleared first. kStatusBadParameter for a target
  // without pixels.
  gCStatus DrawThumbnail(CImageBase* target, int32_t index, bool fit);
  // The sticker whose sheet position lies nearest the point (0..1 units), the lower index on a
  // tie; -1 for a sheet without stickers.
  int32_t FindNearestSticker(const FPoint& point) const;

  void SetCategory(const gCString* text) { Copy(category_, text); }
  void SetFileTitle(const gCString* text) { Copy(fileTitle_, text); }
  void SetName(const gCString* text) { Copy(name_, text); }

 private:
  static void Copy(gCString& field, const gCString* text);
  // Draws every sticker into a new sheet image of the sheet's proportions.
  gCStatus DrawSheetImage();
  gCStatus ReadRecords(gCStream* stream, int64_t end);
  gCStatus HandleRecord(gCStream* stream, uint32_t tag, int64_t size, int64_t head);
  void PlaceInGrid();

  gCArray<CSticker*> stickers_;
  uint8_t id_[16] = {};
  IPoint sheetSize_;
  gCString category_;
  gCString name_;
  gCString fileTitle_;
  gCFRef path_;
  CImage* sheetImage_ = nullptr;
  uint32_t loaded_ = 0;
  IPoint stickerSize_;
  int32_t readIndex_ = -1;
  IPoint grid_{-1, -1};
  uint32_t dropShadow_ = 1;
};

// 1 when the stream holds a sheet record (after the header line or not), 0 when it does not,
// or the failing read's status. The stream is rewound first.
uint32_t IsStickerSheetStream(gCStream* stream);
// The sticker library's file test: the stream (rewound) begins with the header line and its
// zero byte, or is no longer than the header text (an empty file counts). False when the
// string table has no header text.
bool IsStickerSheetFile(gCStream* stream);
