#pragma once
#include <cstdint>
#include <memory>

#include "ui/panes/CKV3ControlPane.h"

class CImage;
class CImage8;
class CKV3CanvasPane;
class CProxyCanvas;
class gCFPath;
struct PaperSettings;

// The modal dialog that gives one layer a paper grain of its own, or none: the grain image from
// the grain library, a file or a canvas preset, its scale and depth, and a preview stroke. The
// pane works on its own copy; only OK replaces the layer's paper, in one message.
class CKV4LayerCanvasControls : public CKV3ControlPane {
 public:
  CKV4LayerCanvasControls();
  ~CKV4LayerCanvasControls() override;

  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnPopupCommand(uint32_t menuId, uint32_t itemId) override;
  gCStatus Dismiss(uint32_t result) override;

  void SetGrainOn(uint32_t on);
  // Scale, depth and an own copy of the record's grain image.
  void TakePaper(const PaperSettings* record, uint32_t redraw);
  // Null asks for the file. 0, or the dialog's error.
  gCStatus LoadGrainFile(const gCFPath* file);
  void ShowValues(uint32_t redraw);

  // Before the pane opens: the layer whose paper it edits; negative: the current one.
  void SetLayerIndex(int32_t index) { layer_ = index; }
  int32_t GetLayerIndex() const { return layer_; }
  uint32_t IsGrainOn() const { return grainOn_; }
  float GetDepth() const { return depth_; }
  float GetScale() const { return scale_; }
  CImage8* GetGrainImage() const { return grain_.get(); }
  CImage* GetGrainThumbnail() const { return thumb_.get(); }
  CProxyCanvas* GetPreviewCanvas() const { return canvas_.get(); }

 private:
  void RenderPreview(uint32_t redraw);
  void CopyGrain(const CImage8* source);
  void OpenPaperPane();

  std::unique_ptr<CImage> thumb_;
  std::unique_ptr<CProxyCanvas> canvas_;
  int32_t layer_ = -1;
  uint32_t grainOn_ = 0;
  float depth_ = 0.5f;
  float scale_ = 0.5f;
  std::unique_ptr<CImage8> grain_;
  std::unique_ptr<CKV3CanvasPane> paperPane_;
};
