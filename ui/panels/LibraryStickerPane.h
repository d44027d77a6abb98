#pragma once
#include <cstdint>

#include "ui/panels/ResourcePane.h"

class CStickerManager;

namespace library_ids {
inline constexpr uint32_t kStickerPane = 124100u;
inline constexpr uint32_t kStickerCell = 124110u;
inline constexpr uint32_t kStickerCaption = 124112u;
inline constexpr uint32_t kStickerPreview = 124113u;
inline constexpr uint32_t kStickerMenuButton = 124125u;
inline constexpr uint32_t kStickerCreate = 124127u;
inline constexpr uint32_t kStickerMenu = 100023u;
inline constexpr uint32_t kStickerMenuKey = 0xB2DFA1F6u;
inline constexpr uint32_t kStickerStateTag = 0xFF003E95u;
inline constexpr uint32_t kMsgStickerManager = 0xFF0010F9u;
inline constexpr uint32_t kMsgStickerThumbnail = 0xFF0010F1u;
inline constexpr uint32_t kMsgStickerCategory = 0xFF0010FAu;
inline constexpr uint32_t kCmdAddStickerCategory = 0xB2DFA109u;
inline constexpr uint32_t kCmdCreateSheetForGroup = 0xB2DFA1C2u;
inline constexpr uint32_t kSheetUnreadable = 3000000241u;
inline constexpr uint32_t kSheetNotOpened = 3000000242u;
}  // namespace library_ids

// The sticker sheet library, a docked panel: thumbnails of the sheets the sticker manager
// holds, and a click opens the sheet in a sheet pane of its own.
class CKV3StickerPane : public CKV3ResourcePane {
 public:
  CKV3StickerPane();
  CKV3ResourceCollection* GetCollection() override;
  gCStatus AddViewButtons() override;
  gCStatus SetUp() override;
  void AddCategory() override;
  CWidget* CreateItemCell(int32_t view, int32_t index, CWidget* content) override;
  int64_t OnKindControlClicked(CKV2Control* control) override;
  int64_t OnListEvent(CKV2Control* control) override;
  int64_t OnKindMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnItemDeleted(int32_t view, const gCFRef& item) override;
  gCStatus OnItemRenamed(int32_t view, const gCFRef& old, const gCString& name) override;
  // Reads the sheet's summary and opens it; the failures are shown.
  gCStatus OpenSheet(const gCFRef& item);

 private:
  CStickerManager* Manager();
};
