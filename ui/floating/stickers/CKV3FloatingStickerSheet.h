#pragma once
#include <cstdint>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "framework/widgets/CLifeAnchor.h"
#include "ui/panes/CKV3Pane.h"

class CImage;
class CImWidget;
class CKV2Button;
class CKV4ToggleControl;
class CStickerManager;
class CStickerSheet;
class CWidget;

namespace floating_sheet_ids {
inline constexpr uint32_t kPane = 119200;
inline constexpr uint32_t kArea = 119201;
inline constexpr uint32_t kSticker = 119204;
inline constexpr uint32_t kCloseButton = 119205;
inline constexpr uint32_t kBackdrop = 119206;
inline constexpr uint32_t kShadowWidget = 119208;
inline constexpr uint32_t kShadowToggle = 3000000143u;
inline constexpr uint32_t kNotPlacedText = 3000000231u;
inline constexpr uint32_t kMsgManager = 0xFF0010F9u;
inline constexpr uint32_t kMsgViewScale = 0xFF001067u;
inline constexpr uint32_t kMsgViewRotation = 0xFF001068u;
inline constexpr uint32_t kMsgViewToCanvas = 0xFF00106Au;
inline constexpr uint32_t kMsgPrepareLayer = 0xFF001034u;
inline constexpr uint32_t kMsgAddSticker = 0xFF0010F5u;
inline constexpr uint32_t kMsgSound = 0xFF00001Fu;
inline constexpr uint32_t kMsgSheetPane = 0xFF00112Du;
inline constexpr uint32_t kCmdPanelSoloMode = 0xB2DFA1A5u;
inline constexpr uint32_t kStickerLayerType = 5;
inline constexpr uint32_t kFrameColour = 0xEED9D9D7u;
inline constexpr int32_t kFitSide = 600;
inline constexpr int32_t kMinSide = 180;
inline constexpr int32_t kDragStart = 4;
inline constexpr int32_t kMaxDragSide = 300;
inline constexpr uint32_t kPeelMs = 280;
inline constexpr int32_t kCascade = 30;
}  // namespace floating_sheet_ids

// A small floating pane showing the stickers of one sheet as they lie on it. A click places a
// sticker where the engine chooses; a press and drag peels it off the sheet, carries it under
// the pointer and drops it where the button comes up. The sheet is looked up by id for every
// use, never kept: a sheet that leaves the manager only makes later placements fail.
class CKV3FloatingStickerSheet : public CKV3Pane, public StickerSheetView {
 public:
  CKV3FloatingStickerSheet();
  ~CKV3FloatingStickerSheet() override;

  // Creation data: the CStickerSheet.
  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus OnFrameImageDrawn() override { return DecorateFrame(); }
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus OnOpened() override;

  // ---- StickerSheetView ----
  bool ShowsSheet(const uint8_t sheetId[16]) const override;

  // The pale body below the title band.
  gCStatus DecorateFrame();
  // The sheet chosen again while its pane shows: in front of whatever covers it.
  void ShowInFront();
  // A sheet opened while `shown`'s pane lies where it would open: a title band down and right of
  // that pane, kept on the screen, so that choosing one sheet after another shows each.
  void PlaceBeside(CKV3FloatingStickerSheet* shown);
  // x = y = -10000: the engine chooses the spot.
  void PlaceSticker(int32_t index, IPoint canvasPoint);
  // 2 after a completed drag, 0 when the button came up first.
  int64_t DragStickerOut(CKV2Button* button);
  // The peel of a sticker widget leaving the sheet, 280 ms of frames.
  void PlayPeel(CImWidget* sticker);
  // One frame of the peel for p pixels folded, written into `peel` (s x s) from the sticker
  // image (w x h, aligned to the bottom-right corner).
  static void DrawPeelFrame(CImage* peel, const CImage* sticker, int32_t p);

  // ---- State read by tests ----
  const uint8_t* GetSheetId() const { return sheetId_; }
  const gCString& GetSheetName() const { return name_; }
  int32_t GetStickerButtonCount() const { return buttons_.Count(); }
  CKV2Button* GetStickerButton(int32_t i) const { return buttons_[i]; }
  CKV4ToggleControl* GetShadowToggle() const { return toggle_; }
  CWidget* GetArea() const { return area_; }

 protected:
  // How the pane finds the sticker manager; tests answer with a real one in code.
  virtual CStickerManager* GetStickerManager();
  // The window that carries a dragged sticker; null when it cannot be made.
  virtual CPaletteWindow* MakeDragWindow(CImage* image, IPoint centre);
  // False where the session places windows itself (native Wayland).
  static bool WindowsArePlaced();

 private:
  CStickerSheet* FindSheet(CStickerManager* manager) const;
  // The sticker or close button that a message's parameter names, compared, never read.
  CKV2Button* OwnButton(uint64_t a) const;
  float ReadToggle();

  uint8_t sheetId_[16] = {};
  gCString name_;
  gCArray<CKV2Button*> buttons_;
  CKV2Button* close_ = nullptr;
  CKV4ToggleControl* toggle_ = nullptr;
  CWidget* area_ = nullptr;
  CLifeAnchor life_;
};
