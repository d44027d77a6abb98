#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "ui/panes/CKV3Pane.h"

class CImage;
class CKV2Control;
class CWidget;
class gCFPath;
class gCStream;

namespace custom_colour_ids {
inline constexpr uint32_t kPane = 104000;
inline constexpr uint32_t kFrameImage = 104001;
inline constexpr uint32_t kOk = 104005;
inline constexpr uint32_t kCancel = 104006;
inline constexpr uint32_t kCancelSkin = 130070;
inline constexpr uint32_t kOkSkin = 130071;
inline constexpr uint32_t kRequestText = 3000000379u;
inline constexpr uint32_t kCaptureFailedText = 3000000263u;
inline constexpr uint32_t kSaveFailedText = 3000000238u;
inline constexpr uint32_t kSoloMode = 0xB2DFA1A5u;           // "CID_SetPanelSoloMode"
inline constexpr uint32_t kActivateFromImage = 0xB2DFA1AEu;  // "CID_ActivateCustomPickerFromImage"
inline constexpr uint32_t kPickerFailed = 0xFF00105Au;
inline constexpr uint32_t kPickersChanged = 0xFF001145u;
}  // namespace custom_colour_ids

// Makes a custom colour picker of what the main window shows: a modal frame with a window in
// its middle, centred over the main window while the other panels hide. On OK the user names
// it in a category, and the pixels seen through the window are captured from the main window's
// own image, saved as a PNG and made the active custom picker.
class CKV2CustomColour : public CKV3Pane {
 public:
  // The capture window: the pane's root inset by these on the left, top, right and bottom.
  static constexpr IRect kInset{14, 44, 16, 16};

  CKV2CustomColour();
  ~CKV2CustomColour() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  // The frame is this pane's own picture, not the common pane frame.
  gCStatus DrawFrameImage() override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  // The parameter: a gCFPath* naming the category folder, or none.
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t folder) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus OnClose() override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  int64_t OnControlClicked(CKV2Control* control);
  // Without a path, asks for a category and name; with one, keeps it and closes with OK.
  gCStatus Accept(const gCFPath* item);
  static gCStatus OnKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);

  // The capture window in the main window's root frame, before clipping.
  IRect CaptureRect() const;
  // What was captured: the main window's pixels seen through the window, stretched to its full
  // size when part of it lies off the main window. Null when none of it is on the window.
  CImage* Capture() const;

  const gCString& GetFile() const { return file_; }
  const gCString& GetCategoryFolder() const { return folder_; }
  uint64_t GetResult() const { return result_; }

 protected:
  // The picture's bytes as the file holds them: a PNG.
  virtual gCStatus WritePicture(gCStream* out, CImage* image);

 private:
  void SetSoloMode(uint32_t on);
  void ReportFailure(gCStatus code, uint32_t textId);

  uint64_t result_ = 0;
  gCString folder_;
  bool hasFolder_ = false;
  gCArray<CKV2Control*> controls_;
  gCString file_;
};
