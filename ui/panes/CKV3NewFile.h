#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "ui/panes/CKV2ResizePane.h"
#include "ui/panes/CKV3Pane.h"

class CImage;
class CKV2Control;
class CKV3CanvasPreset;
class CKV4XYMeasure;
class CProxyCanvas;
class gCFRef;
class gCFPath;

namespace newfile_ids {
inline constexpr uint32_t kPane = 2000;
inline constexpr uint32_t kTitle = 2000;
inline constexpr uint32_t kGroup = 2001;
inline constexpr uint32_t kPreview = 2012;
inline constexpr uint32_t kPicture = 2013;
inline constexpr uint32_t kPresetMenuButton = 2014;
inline constexpr uint32_t kPictureMenuButton = 2015;
inline constexpr uint32_t kNoPicture = 2016;
inline constexpr uint32_t kPictureMenu = 2017;
inline constexpr uint32_t kPresetMenu = 2018;
inline constexpr uint32_t kCanvasControlsPane = 150850;
inline constexpr uint32_t kChoosePicture = 3000000409u;
inline constexpr uint32_t kRemovePicture = 3000000410u;
inline constexpr uint32_t kPreviewLabel = 3000000411u;
inline constexpr uint32_t kPaintingName = 3000000530u;
// Failures shown to the user.
inline constexpr uint32_t kPresetNotLoaded = 3000000236u;
inline constexpr uint32_t kPictureUnreadable = 3000000238u;
inline constexpr uint32_t kPictureNotChosen = 3000000239u;
inline constexpr uint32_t kPaintingNotMade = 3000000247u;
// Where the picture's dialog starts.
inline constexpr uint32_t kPictureLocation = 0xFF004102u;
// The empty picture's grey and the sample stroke's colour.
inline constexpr uint32_t kPictureGround = 0xFFE6E6E6u;
inline constexpr uint32_t kStrokeColour = 0xFF6060FFu;
// Messages.
inline constexpr uint32_t kMsgNewPainting = 0xFF000002u;
inline constexpr uint32_t kMsgUnsavedChanges = 0xFF00000Eu;
inline constexpr uint32_t kMsgPaperSettings = 0xFF001006u;
inline constexpr uint32_t kMsgCanvasValues = 0xFF001187u;
inline constexpr uint32_t kMsgNewPaintingComing = 0xFF00109Eu;
inline constexpr uint32_t kMsgPresetChosen = 0xFF001128u;
inline constexpr uint32_t kMsgPresetEdited = 0xFF001146u;
}  // namespace newfile_ids

// The new painting dialog: the size in an XY measure, a canvas preset previewed with a sample
// stroke on a small canvas of its own, and an optional picture whose path goes with the new
// painting as its tracing image. OK asks the engine for the painting; a failure keeps the
// dialog with its values for another try.
class CKV3NewFile : public CKV3Pane {
 public:
  CKV3NewFile();
  ~CKV3NewFile() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnOpened() override;
  gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result) override;
  gCStatus OnButton(uint64_t result) override;
  int64_t OnMenuCommand(uint32_t menuId, uint32_t itemId) override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  gCStatus OnOK(uint64_t button);
  gCStatus OnControlClicked(CKV2Control* control);
  gCStatus OnCanvasPresetEdited(const CKV3CanvasPreset* preset);
  gCStatus OnCanvasPresetChosen(const gCFPath* item);
  void RefreshPreview(uint32_t refresh);
  void OpenCanvasControls();
  void ChoosePicture();
  void ClearPicture(uint32_t refresh);
  void ShowPicture(const CImage* image, uint32_t refresh);

  // ---- State read by tests ----
  const gCArray<CKV2Control*>& Controls() const { return controls_; }
  CKV3CanvasPreset* GetPreset() const { return preset_.get(); }
  CProxyCanvas* GetPreviewCanvas() const { return preview_.get(); }
  const gCFRef* GetPicture() const { return picture_.get(); }
  IPoint GetPictureSize() const { return pictureSize_; }
  uint32_t GetUnsavedAnswer() const { return unsaved_; }
  CKV3Pane* GetCanvasControls() const { return canvasControls_; }

 protected:
  // The picture's open dialog (file location 0xFF004102): 0 with the chosen path, 2 when
  // cancelled, else a failure. Tests answer it themselves.
  virtual gCStatus ChoosePictureFile(gCFRef* out);

 private:
  CWidget* Part(uint32_t id) const;
  CKV4XYMeasure* Size() const { return CKV2ResizePane::FindSizeControl(controls_); }
  void AddFramedButton(CWidget* widget, uint32_t label);
  void EnableImageButton(bool enabled);
  gCStatus PreparePreset();
  gCStatus PreparePreview();
  void ForgetPicture();
  void CleanUp();
  void ShowPictureMenu();

  gCArray<CKV2Control*> controls_;
  uint32_t unsaved_ = 0;
  std::unique_ptr<CKV3CanvasPreset> preset_;
  std::unique_ptr<CProxyCanvas> preview_;
  CKV3Pane* canvasControls_ = nullptr;  // owned
  std::unique_ptr<gCFRef> picture_;
  IPoint pictureSize_{-1, -1};
  CKV2ResizePane::FieldKeys fieldKeys_;
};
