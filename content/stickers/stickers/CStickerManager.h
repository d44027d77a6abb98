#pragma once
#include <cstdint>

#include "engine/backbone/core/EngineMembers.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

struct CColourValue;
class CImage;
class CLayerBase;
struct PlacedStickerState;
struct StickerProperties;
struct StickerPromptAnswer;
namespace shadow_edit {
struct ShadowSettings;
}
class CStickerSheet;
class gCStream;
struct StickerLibraryItem;
class CKV3ResourceCollection;

// The records other parts send with the manager's messages. A sheet is named by its id, or by
// its place in the library when the id is all zero.
struct StickerSheetQuery {  // 0xFF0010EF
  int32_t index = -1;
  uint8_t id[16] = {};
  gCString category;
  gCString name;
};

struct StickerSheetRequest {  // 0xFF0010F2
  int32_t index = -1;
  uint8_t id[16] = {};
  CStickerSheet* sheet = nullptr;
};

struct StickerThumbnailRequest {  // 0xFF0010F1
  int32_t index = -1;
  uint8_t id[16] = {};
  int32_t sticker = -1;  // as CStickerSheet::DrawThumbnail takes it
  int32_t fit = 1;
  CImage* target = nullptr;
  uint32_t background = 0;  // alpha 0: none
};

struct StickerAddRequest {  // 0xFF0010F5
  int32_t sheetIndex = -1;
  uint8_t id[16] = {};
  int32_t sticker = 0;
  float x = -10000.0f;  // -10000: a random place
  float y = 0.0f;
  float scale = 1.0f;
  float rotation = 0.0f;
  uint32_t shadow = 1;
};

namespace stickermsg {
inline constexpr uint32_t kLibraryCount = 0xFF0010EE;
inline constexpr uint32_t kSheetQuery = 0xFF0010EF;
inline constexpr uint32_t kThumbnail = 0xFF0010F1;
inline constexpr uint32_t kSheetRequest = 0xFF0010F2;
inline constexpr uint32_t kAddUsedSheet = 0xFF0010F3;
inline constexpr uint32_t kRescan = 0xFF0010F4;
inline constexpr uint32_t kManager = 0xFF0010F9;
inline constexpr uint32_t kAddSticker = 0xFF0010F5;
inline constexpr uint32_t kAddImageSticker = 0xFF0010FB;
inline constexpr uint32_t kSaveLibraryState = 0xFF001106;
inline constexpr uint32_t kNewPainting = 0xFF000002;
// Sent: to the UI once per scan that meets one id twice; to the engine after a scan while
// sheets are in use, and when a used sheet is replaced (a: old, b: new).
inline constexpr uint32_t kDuplicateIds = 0xFF0010CC;
inline constexpr uint32_t kRestampStickers = 0xFF0010FD;
inline constexpr uint32_t kSheetReplaced = 0xFF0010FE;
}  // namespace stickermsg

// The one registry of sticker sheets: the library (every sheet file of the sticker folders,
// held by its summary until a sticker is needed) and the sheets in use (complete). It owns
// every sheet in either list. A used sheet replaced by a rescan is retired, not deleted: undo
// elements may still name it, so it lives until the painting is replaced or the manager goes.
// Main thread only.
class CStickerManager : public EngineStickers {
 public:
  CStickerManager();
  ~CStickerManager() override;
  CStickerManager(const CStickerManager&) = delete;
  CStickerManager& operator=(const CStickerManager&) = delete;

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // The first used sheet with the id, else the first library sheet.
  CStickerSheet* FindSheet(const uint8_t* id) const;
  // Nothing when a sheet with its id is in use; else loads it and appends it to the used list.
  gCStatus AddUsedSheet(CStickerSheet* sheet);
  // Library sheets by file path, ignoring case.
  CStickerSheet* FindSheetByFileName(const gCFPath& path) const;
  // The library's resource collection, through the interface host; null without one.
  CKV3ResourceCollection* GetSheetCollection() const;
  // The sheet's place in the library list; -1 when it is not there.
  int32_t IndexOfLibrarySheet(const CStickerSheet* sheet) const;
  void RenameLibrarySheetFile(const gCFPath& oldPath, const gCString& newName);
  void RemoveLibrarySheet(const gCFPath& path);
  gCStatus ScanLibrary();
  gCStatus OnLibraryItemChosen(int32_t category, int32_t item);
  // The library's popup menu (100026) through the interface, this manager its owner.
  gCStatus ShowLibraryMenu();

  // A sticker of a sheet placed on the current sticker layer (one is added when the current
  // layer is not one), as one undo step; the image of a stream as a sticker of a new sheet.
  gCStatus AddStickerToCanvas(const StickerAddRequest& request);
  gCStatus AddStickerFromImageStream(gCStream* stream);

  // The context menu of a placed sticker, and a chosen entry of it or of the library menu (a
  // layer or sticker of -1 is taken from the menu's keys).
  gCStatus ShowStickerMenu(int32_t layer, int32_t sticker);
  int64_t OnMenuCommand(uint32_t menuId, uint32_t entry, int32_t sticker, int32_t layer);
  // The colour, shadow and opacity dialogs' answers for the remembered sticker.
  void OnShadowAnswer(const shadow_edit::ShadowSettings& shadow);
  void OnColourAnswer(const CColourValue& colour);
  void OnOpacityAnswer(const StickerPromptAnswer& answer);
  int32_t MenuLayer() const { return menuLayer_; }
  int32_t MenuSticker() const { return menuSticker_; }

  // The painting record 0xFF003B80 (nothing without a used sheet), and its payload back.
  gCStatus SaveToPainting(gCStream* stream) override;
  gCStatus LoadFromPainting(gCStream* stream, int64_t size) override;

  const gCArray<CStickerSheet*>& LibrarySheets() const { return library_; }
  const gCArray<CStickerSheet*>& UsedSheets() const { return used_; }
  bool IsScanned() const { return scanned_ != 0; }
  // The manager sticker layers look their sheets up in: the newest one living (the engine
  // makes one); null without any.
  static CStickerManager* Current();

 private:
  gCStatus ScanIfNeeded() { return scanned_ ? kStatusOk : ScanLibrary(); }
  // By id, or by library index for an all-zero id; null when there is none.
  CStickerSheet* Lookup(int32_t index, const uint8_t* id) const;
  gCStatus AddLibrarySheet(const StickerLibraryItem& item, bool* duplicateSent);
  gCStatus DrawThumbnail(StickerThumbnailRequest* request);
  void ForgetSheet(CStickerSheet* sheet);
  void NewPainting();
  // The sticker's properties through the engine (0xFF0010F7); false when no layer answered.
  bool ReadProperties(int32_t layer, int32_t sticker, StickerProperties* props);
  CLayerBase* AskLayer(int32_t layer);
  // `placed` false: the layer is locked and its notice went out.
  gCStatus PlaceOnCanvas(const PlacedStickerState& state, bool* placed);
  static bool Holds(const gCArray<CStickerSheet*>& list, const CStickerSheet* sheet);

  uint32_t scanned_ = 0;
  gCArray<CStickerSheet*> library_;
  gCArray<CStickerSheet*> used_;
  gCArray<CStickerSheet*> retired_;
  CStickerManager* before_ = nullptr;
  int32_t menuLayer_ = -1;
  int32_t menuSticker_ = -1;

  // ---- The sticker gun's sheet list ----
 public:
  // Asked by the engine when the sticker gun becomes the current tool: the gun rebuilds the
  // sheets it offers from the library as it stands now. Any other tool is left alone.
  void RefreshSheetList(CToolBase* stickerGun) override;
};
