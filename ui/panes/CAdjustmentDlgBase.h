#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/image/CImage.h"
#include "ui/panes/AdjustmentApply.h"
#include "ui/panes/AdjustmentPreview.h"
#include "ui/panes/AdjustmentRecord.h"
#include "ui/panes/CKV3Pane.h"

class CCanvas;
class CImWidget;
class CKV2Control;
class CKV4SliderCreator;
class CLayer;
class CShadWidget;
class EngineScriptManager;

// Ids of the adjustment dialogs' trees, rows and texts.
namespace adjust_ids {
inline constexpr uint32_t kBlurPane = 122120;
inline constexpr uint32_t kColourPane = 122121;
inline constexpr uint32_t kNoisePane = 122122;
inline constexpr uint32_t kPreview = 122101;
inline constexpr uint32_t kOk = 122102;
inline constexpr uint32_t kCancel = 122103;
inline constexpr uint32_t kControlsArea = 122104;
inline constexpr uint32_t kToggleRow = 150300;
inline constexpr uint32_t kSliderRow = 150320;
inline constexpr uint32_t kConvertPromptId = 3000000486u;
inline constexpr uint32_t kConvertPromptText = 3000000487u;
inline constexpr uint32_t kShowBlur = 0xB2DFA0A9u;
inline constexpr uint32_t kShowColour = 0xB2DFA0AAu;
inline constexpr uint32_t kShowNoise = 0xB2DFA0ABu;
inline constexpr uint32_t kMsgConvertToPaint = 0xFF001030u;  // to the engine: (dialog, index)
inline constexpr uint32_t kMsgCanvasRenderAll = 0xFF001001u;
inline constexpr uint32_t kMsgSetControlValue = 0xFF001042u;
inline constexpr uint32_t kMsgControlValueChanged = 0xFF001041u;
}  // namespace adjust_ids

// Where the dialogs find the script manager whose recording they write to. The default asks
// the engine command target when it is the engine object; tests install their own. Null: no
// script is recorded or read.
using AdjustmentScriptSource = EngineScriptManager* (*)();
void SetAdjustmentScriptSource(AdjustmentScriptSource source);
AdjustmentScriptSource GetAdjustmentScriptSource();
EngineScriptManager* GetAdjustmentScriptManager();

// The base of the three layer adjustment dialogs. It works on one paint layer: the preview
// widget and the background canvas preview show the settings on a copy of the layer that
// stands in the layer list for one render; OK records the undo step and sends the apply
// message, which the dialog of that message applies to the layer and writes to the script.
// The subclass holds its settings in `record_` and adds its controls. Main thread only.
class CAdjustmentDlgBase : public CKV3Pane {
 public:
  CAdjustmentDlgBase(uint32_t pane, uint32_t kind, uint32_t showCommand);
  ~CAdjustmentDlgBase() override;

  // ---- CKV3Pane ----
  gCStatus BuildContents(uint64_t creationParameter) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // ---- What a subclass adds ----
  virtual gCStatus CreateControls(uint64_t creationParameter);
  // 0 with the value a control shows, 2 for a control the dialog does not know.
  virtual gCStatus GetControlValue(uint32_t controlId, float* value);
  virtual void OnControlChanged(uint32_t controlId, float value);
  // Settings back to what a played-back line starts from, and the opening's own steps.
  virtual void ResetForLine() = 0;
  virtual void BeforeOpeningChecks() {}
  virtual bool PreviewOnOpening() const { return true; }

  // ---- Shared operations ----
  gCStatus AddToggle(uint32_t controlId, uint32_t on);
  gCStatus AddSlider(uint32_t controlId, const CKV4SliderCreator& setup, float value);
  gCStatus LayoutControls();
  void ApplyValuesToControls();
  gCStatus AskConvertToPaintLayer();
  gCStatus PrepareWorkArea();
  // The record of the current settings, recorded and sent; the step is taken back when the
  // apply message did not change the layer.
  gCStatus Commit();
  gCStatus RecordUndo(int32_t layerIndex, uint32_t message, const uint8_t* record, uint32_t size);
  gCStatus ApplyToLayer();
  gCStatus ApplyInRect(const IRect& rect, uint32_t preview);
  gCStatus ApplyToTiles(CLayer* destination, CLayer* source, const IRect& rect, uint32_t preview);
  gCStatus CancelPreview();

  // ---- Preview ----
  gCStatus UpdatePreview();
  gCStatus RefreshThumbnail(uint32_t redraw);
  gCStatus ShowRegionMarkers(uint32_t redraw);
  gCStatus HideRegionMarkers(uint32_t redraw);
  // The preview region of the display image into the preview widget, centred.
  gCStatus ShowRegionInPreview(uint32_t redraw);
  // The thumbnail in the widget and the region's markers: the navigation's picture.
  gCStatus ShowThumbnailInPreview();
  // One step of the region navigation with the pointer at `pointer` in the widget.
  void MoveRegionTo(FPoint pointer);
  static gCStatus OnPreviewPressed(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnTreeHeartbeat(void* pane, CWidget* widget);
  static gCStatus OnKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);

  // ---- State read by tests and subclasses ----
  CKV2Control* FindControl(uint32_t controlId) const;
  const gCArray<CKV2Control*>& Controls() const { return controls_; }
  const gCArray<CKV2Control*>& Buttons() const { return buttons_; }
  const AdjustmentRecord& Record() const { return record_; }
  int32_t GetLayerIndex() const { return layerIndex_; }
  const IRect& GetPreviewRect() const { return previewRect_; }
  const IRect& GetPreviewRegion() const { return previewRegion_; }
  void SetPreviewRegion(const IRect& region) { previewRegion_ = region; }
  const IRect& GetWorkRect() const { return area_.Rect(); }
  const AdjustmentWorkArea& GetWorkArea() const { return area_; }
  const CImage& GetThumbnail() const { return thumbnail_; }
  CShadWidget* GetRegionMarker(int32_t i) const { return markers_[i]; }
  CLayer* GetPreviewLayer() const { return previewLayer_.get(); }
  CImage* GetLayerRender() const { return layerRender_.get(); }
  BackgroundPreview& GetBackgroundPreview() { return background_; }
  CImWidget* GetPreviewWidget() const;
  uint32_t GetKind() const { return record_.kind; }
  // The status the last apply message of this dialog's own Commit came back with.
  gCStatus GetLastApplyStatus() const { return lastApply_; }

 protected:
  bool NeedsLayerRender() const;
  CCanvas* Canvas() const;
  // The layer's render for the blur and the flatten option, made once an opening.
  gCStatus EnsureLayerRender(CCanvas* canvas);
  void DropCopies();
  void InvalidateWholeView(CCanvas* canvas);
  gCStatus HandleApply(uint64_t b);
  gCStatus HandleLine(uint64_t a, uint64_t b);
  gCStatus HandlePromptAnswer(uint64_t a, uint64_t b);

  AdjustmentRecord record_;
  int32_t layerIndex_ = -1;
  uint32_t showCommand_ = 0;

 private:
  IRect previewRect_{};
  IRect previewRegion_{};
  CImage thumbnail_;
  CShadWidget* markers_[4] = {nullptr, nullptr, nullptr, nullptr};
  AdjustmentWorkArea area_;
  std::unique_ptr<CImage> layerRender_;
  std::unique_ptr<CImage> scratch_;
  std::unique_ptr<CLayer> previewLayer_;
  BackgroundPreview background_;
  gCArray<CKV2Control*> buttons_;
  gCArray<CKV2Control*> controls_;
  CWidget* controlsArea_ = nullptr;
  gCStatus lastApply_ = kStatusOk;
  bool awaitingApply_ = false;
  bool awaitingPrompt_ = false;
};
