#pragma once
#include <cstdint>

#include "engine/backbone/core/ReferenceContainerWriter.h"
#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"

class CImage;
class CKV2Reference;
class gCStream;

namespace reference_manager_messages {
inline constexpr uint32_t kCursorQuery = 0xFF00105Cu;
inline constexpr uint32_t kCount = 0xFF0010B4u;        // b: uint32_t*
inline constexpr uint32_t kDelete = 0xFF0010B5u;       // b: the pane, or 0 for all
inline constexpr uint32_t kClear = 0xFF0010B6u;        // a new painting: all go at once
inline constexpr uint32_t kAtIndex = 0xFF0010B7u;      // b: ReferenceLookup*
inline constexpr uint32_t kLoadPicture = 0xFF0010B8u;  // a: stream at the payload, b: size
inline constexpr uint32_t kFromStream = 0xFF0010BAu;   // b: ReferenceStreamBlock*
inline constexpr uint32_t kCreated = 0xFF0010BBu;      // to the UI, a: the new pane
inline constexpr uint32_t kAddImage = 0xFF0010BDu;     // b: CImage*
inline constexpr uint32_t kLoadScrap = 0xFF0010BEu;
inline constexpr uint32_t kLoadView = 0xFF0010BFu;
inline constexpr uint32_t kPaintingChanged = 0xFF00000Du;
// From the main backdrop: its root widget was resized; b = the old width | old height << 32.
inline constexpr uint32_t kRootResized = 0xFF00105Bu;
}  // namespace reference_manager_messages

// Failure codes the UI manager shows as string-table texts.
inline constexpr uint32_t kReferenceNotAnImage = 3000000238u;
inline constexpr uint32_t kReferenceDialogFailed = 3000000240u;
inline constexpr uint32_t kReferenceNotOpened = 3000000242u;
inline constexpr uint32_t kReferenceNoStream = 3000000247u;

// The parameter of a reference made from a picture file's bytes: the index is set to the new
// pane's before the script line is written; the placement fields stay unset and are not read.
struct ReferenceStreamBlock {
  int32_t index = -1;
  CImage* image = nullptr;
  gCStream* stream = nullptr;
  int64_t placement = -1;
  float placementX = -1.0f;
  float placementY = -1.0f;
  int32_t placementW = -1;
  int32_t placementH = -1;
};

// Makes an unopened pane of the kinds that live elsewhere: 1 a scrap, 2 a view of the
// painting. Null until those kinds are installed; a view opens with the painting's canvas.
using ReferenceKindMaker = CKV2Reference* (*)(int32_t kind);

// Owns every reference pane, in creation order: makes them from picture files, pictures and
// the painting file's containers, deletes, shows and hides them, answers the painting-file
// writer, and passes the canvas's notices on. Main thread only.
class CKV3ReferenceManager : public CKV3UIBaseObject {
 public:
  CKV3ReferenceManager();
  ~CKV3ReferenceManager() override;

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // "CID_UserLoadReferenceImage": the open pop-up closed, without a stream the user's choice
  // from the dialog of location 0xFF004102, then "CID_CreateReferenceFromStream" with it. 0 for
  // a cancelled dialog; the string ids above for the failures.
  gCStatus OpenReferenceFile(gCStream* stream);
  gCStatus CreateFromStream(ReferenceStreamBlock* block);
  gCStatus AddImageReference(CImage* image);
  gCStatus CreateReference(gCStream* stream, uint64_t size, int32_t kind);
  gCStatus NewScrapReference();
  gCStatus NewSubCanvasReference();
  gCStatus DeleteReference(CKV2Reference* reference);
  gCStatus ShowReference(uint32_t show, int32_t index);
  CKV2Reference* FindReference(uint32_t id) const;
  CKV2Reference* FindReferenceBySavedId(uint32_t savedId) const;
  gCStatus NotifyCanvasDirty(void* canvas, const IRect& rect, uint32_t flag);
  gCStatus NotifyCanvasChanged(void* canvas);

  int32_t Count() const { return list_.Count(); }
  CKV2Reference* At(int32_t index) const;
  int32_t IndexOf(const CKV2Reference* reference) const;

  // The makers of the scrap and view kinds, installed with them; null answers 24 (loading) or
  // 6 (a command).
  static void SetKindMaker(ReferenceKindMaker maker);

 private:
  gCStatus Append(CKV2Reference* reference, bool changed);
  void ClearAll();

  gCArray<CKV2Reference*> list_;
};
