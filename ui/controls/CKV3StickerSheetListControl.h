#pragma once
#include <cstdint>

#include "ui/controls/CKV3PushButton.h"

class CStickerManager;

// The sticker sheet list (kind 13): a push button that shows the current sticker sheet and
// offers the sheet library, grouped by category, as a menu. The choice reaches the owner as
// the sheet's index in the sticker manager's list (0xFF001041, an f32).
class CKV3StickerSheetListControl : public CKV3PushButton {
 public:
  static constexpr uint32_t kCaptionId = 130301;
  static constexpr uint32_t kSheetNameId = 130571;
  static constexpr uint32_t kMenuList = 130572;
  static constexpr uint32_t kLabelText = 3000000137u;
  static constexpr uint32_t kUnknownSheet = 3000000236u;
  // The engine answers with its sticker manager (b: CStickerManager**).
  static constexpr uint32_t kAskSheets = 0xFF0010F9u;
  static constexpr uint32_t kAskCurrentSheet = 0xFF001100u;

  CKV3StickerSheetListControl();

  // 24 without the caption.
  gCStatus Attach(uint32_t resourceId) override;
  int64_t HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // Shows a sheet's name: the given one, else the sheet at the index, else (index -1) the
  // sticker spray tool's current sheet.
  gCStatus SetSheetText(int32_t index, uint32_t redraw, const gCString& name);
  int64_t OnPopupCommand(uint64_t a, uint64_t b);

 private:
  static gCStatus OnLeftDown(void* context, CWidget* widget, CWidget*& handledBy, IPoint point);
  // Null when the engine has no sticker manager.
  CStickerManager* Manager();
  void ShowSheetMenu();
};
