#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "ui/panes/CKV3Pane.h"

class CImage;
class CKV2Control;

namespace icon_creator_ids {
inline constexpr uint32_t kPane = 128300;
inline constexpr uint32_t kFrameImage = 128301;
inline constexpr uint32_t kOk = 128303;
inline constexpr uint32_t kCancel = 128304;
inline constexpr uint32_t kMask = 128305;
inline constexpr uint32_t kCancelCaption = 130070;
inline constexpr uint32_t kOkCaption = 130071;
inline constexpr uint32_t kCaptureFailedText = 3000000263u;
inline constexpr uint32_t kSoloMode = 0xB2DFA1A5u;  // "CID_SetPanelSoloMode"
inline constexpr uint32_t kMsgIcon = 0xFF001116u;   // to the owner: a = the pane, b = CImage*
inline constexpr uint32_t kMsgNothingTaken = 0xFF00105Au;  // to the UI, with 1
inline constexpr uint32_t kCmdGetCustomPresetIcon = 0xB2DFA1C1u;
}  // namespace icon_creator_ids

// Makes a tool preset's icon of what the main window shows: a modal frame with a transparent
// window, centred over the main window while the other panels hide. OK captures the pixels seen
// through the window from the main window's own image, gives them the mask's alpha and hands
// them to the owner (the add preset dialog).
class CKV3CustomPresetIconCreator : public CKV3Pane {
 public:
  // The window's distances from the pane's left, top, right and bottom edges.
  static constexpr IRect kMargins{14, 44, 56, 16};

  CKV3CustomPresetIconCreator();
  ~CKV3CustomPresetIconCreator() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus DrawFrameImage() override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus OnClose() override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  int64_t OnControlClicked(CKV2Control* control);
  void ResetControls();
  static gCStatus OnKeyDown(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);

  // The window in the main window's root frame, before clipping.
  IRect WindowRect() const;
  uint64_t GetCloseResult() const { return result_; }

 protected:
  // The icon: the window's full size, the part on the main window stretched over it. Null when
  // it cannot be made; `nothing` says none of the window lies on the main window.
  virtual CImage* Capture(bool& nothing);

 private:
  void SetSoloMode(uint32_t on);
  void NothingTaken();

  uint64_t result_ = 0;
  gCArray<CKV2Control*> controls_;
};
