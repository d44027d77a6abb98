#pragma once
#include <cstdint>
#include <memory>

#include "engine/layers/canvasimage/CanvasImageRecord.h"
#include "engine/layers/project/PaperSettings.h"
#include "ui/panes/CKV3ControlPane.h"

class CImage;
class CImageBase;
class CKV3CanvasPane;
class CKV3CanvasPreset;
class CKV4PatternPicker;
class CProxyCanvas;
class gCFPath;

// The paper of the painting: colour, lighting, grain and pattern with their sliders, a preview
// stroke on it and the canvas preset menu. Live (opened from the interface) it reads the paper
// from the engine and sends every committed change at once; local (modal in the new painting
// dialog) it edits a preset of its own and hands it to its owner on OK.
class CKV4CanvasControls : public CKV3ControlPane {
 public:
  CKV4CanvasControls();
  ~CKV4CanvasControls() override;

  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlPressed(CKV2Control* control, uint64_t data) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  int64_t OnPopupCommand(uint32_t menuId, uint32_t itemId) override;
  gCStatus Dismiss(uint32_t result) override;

  // Modal panes only: the pane edits a copy of `preset`. 6 when the copy cannot be made.
  gCStatus SetLocalPreset(const CKV3CanvasPreset* preset);
  // Every control (control 0) or one from the paper; then the preview.
  void ShowPaperValues(uint32_t control, uint32_t update);
  void ShowPage(uint32_t page, uint32_t fit);
  // In live mode the engine is told the caption went.
  void ClearPresetCaption();

  bool IsLocal() const { return local_ != nullptr; }
  uint32_t GetCurrentPage() const { return page_; }
  CKV3CanvasPreset* GetLocalPreset() const { return local_.get(); }
  CProxyCanvas* GetPreviewCanvas() const { return canvas_.get(); }
  CImage* GetPreviewImage() const { return preview_.get(); }
  CImage* GetGrainThumbnail() const { return grainThumb_.get(); }
  CImage* GetPatternThumbnail() const { return patternThumb_.get(); }
  CKV3CanvasPane* GetPaperPane() const { return paperPane_.get(); }

 private:
  // The paper as the pane shows it: the engine's (live) or the local preset's records.
  struct Paper {
    PaperSettings settings;
    CanvasImageRecord pattern;
    PaperSettings* paper = nullptr;       // points into this or into the local preset
    CanvasImageRecord* record = nullptr;  // likewise
  };
  bool ReadPaper(Paper& out);
  void RenderPreview(uint32_t redraw);
  void ShowThumbnail(uint32_t picker, CImage* thumbnail, CImageBase* source, uint32_t redraw);
  CImageBase* GrainOf(const PaperSettings& paper);
  void OnValue(CKV2Control* control, float value, bool commit);
  void ApplyPaper(PaperSettings& paper);
  void TakeColour(uint32_t packed);
  void ApplyPreset(const gCFPath* file);
  void LoadTexture(uint32_t picker, const gCFPath* chosen);
  void CopyPreset();
  gCStatus PastePreset();
  void AskAddPreset();
  void AddPresetAt(const gCFPath& file);
  void OpenPaperPane();
  void MakeSlider(uint32_t id, float low, float high, uint32_t percent, uint32_t text,
                  uint32_t bipolar);
  CKV4PatternPicker* MakePicker(uint32_t id, uint32_t hasMenu, uint32_t secondMenu, uint32_t square,
                                uint32_t lightAtTop);
  std::unique_ptr<CImage> MakeThumbnail(uint32_t picker);
  gCStatus MakePreviewCanvas();

  uint32_t page_ = 0xFFFFFFFFu;
  std::unique_ptr<CImage> preview_;
  std::unique_ptr<CImage> grainThumb_;
  std::unique_ptr<CImage> patternThumb_;
  std::unique_ptr<CProxyCanvas> canvas_;
  std::unique_ptr<CKV3CanvasPreset> local_;
  std::unique_ptr<CKV3CanvasPane> paperPane_;
};
