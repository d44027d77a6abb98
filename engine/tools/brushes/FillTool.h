#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"

class CImNav;
class gCFRef;

// The fill tool: at pen up, a flood fill of the region around the pen-down point, matched on
// the current layer or on all layers composited. It lays coverage into the layer's transit
// tiles and the stroke finish merges it with the current colour, blend mode and opacity. It
// lays nothing while the pen moves. Gradient and texture settings are kept and stored here;
// the gradient and the texture belong to the engine.

// One band of rows of a gradient fill, from S to E.
struct FillBandJob {
  StrokeTarget* target = nullptr;
  FPoint start, end;
  IRect rows;
};

class CFillTool : public CToolBase {
 public:
  static constexpr uint32_t kModeColour = 0, kModeGradient = 1, kModeTexture = 2;
  static constexpr uint32_t kPropMode = 150150u;
  static constexpr uint32_t kPropOpacity = 3000000101u;
  static constexpr uint32_t kPropTolerance = 3000000087u;
  static constexpr uint32_t kPropSoftEdges = 3000000088u;
  static constexpr uint32_t kPropLayerOnly = 3000000068u;
  static constexpr uint32_t kPropGradient = 150153u;
  static constexpr uint32_t kPropGradientShape = 150151u;
  static constexpr uint32_t kPropGradientValue = 3000000075u;
  static constexpr uint32_t kPropGradientReversed = 150157u;
  static constexpr uint32_t kPropTextureMenu = 150166u;
  static constexpr uint32_t kPropTextureFixedScale = 3000000666u;
  static constexpr uint32_t kPropTextureScale = 3000000147u;
  static constexpr uint32_t kPropTextureFlipX = 3000000541u;
  static constexpr uint32_t kPropTextureFlipY = 3000000542u;
  static constexpr uint32_t kRecordGradient = 0xFF004383u;
  static constexpr uint32_t kRecordTexture = 0xFF004480u;
  // The texture menu: a popup over its text list, whose choice comes back as a popup command
  // (sender: the list, data: the entry's value). 0xFF001044 is the picker's press, as the pane
  // hands it on: a signed 32-bit integer in a float.
  static constexpr uint32_t kMsgPopupCommand = 0xFF001126u;
  static constexpr uint32_t kMsgLoadTextureFile = 0xFF001146u;  // data: a gCFRef
  static constexpr uint32_t kMsgPickerPressed = 0xFF001044u;
  static constexpr uint32_t kTextureMenuList = 150210u;
  static constexpr uint32_t kChoiceTextureFile = 3000000708u;
  static constexpr uint32_t kChoicePatternPane = 3000000709u;
  static constexpr uint32_t kChoiceGrainPicker = 124500u;
  static constexpr uint32_t kCommandPatternPane = 0xB2DFA1C7u;
  static constexpr uint32_t kCommandGrainPicker = 0xB2DFA195u;
  static constexpr uint32_t kTextureFileLocation = 0xFF00411Cu;
  static constexpr uint32_t kTextFileDialogFailed = 3000000242u;
  static constexpr uint32_t kTextNotAnImage = 3000000238u;

  CFillTool();
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  float GetSizeForSample(const StrokeSample&) override { return 1.0f; }
  void ResetPaintLoad() override {}
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  void SetUpHead() override {}
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 1.0f; }
  float GetDabSpacing(float) override { return 1e20f; }
  uint32_t SuppressStillSteps() override { return 1; }
  gCStatus StepSegmentStart(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegment(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegmentEnd(StrokeTarget* target, IRect* dirty) override;
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;
  gCStatus PenDown(CCanvas* canvas, StrokeTarget* target, PenState* pen) override;
  gCStatus EndStroke(CCanvas* canvas, StrokeTarget* target, PenState* pen) override;
  int64_t HandleToolMessage(uint32_t id, uint64_t sender, uint64_t data, int32_t isSet) override;

  // The canvas reads the mode through its tool pointer to pick a straight-line fill.
  uint32_t GetMode() override { return mode_; }
  uint32_t GradientInUse() const { return gradientInUse_; }
  uint32_t TextureInUse() const { return textureInUse_; }
  const PenState& GetStartSample() const { return start_; }
  const PenState& GetEndSample() const { return end_; }
  int32_t GetQueuedFillBands() const { return bands_.Count(); }

 private:
  // One record after the fixed fields; its result is not looked at.
  void ReadSubRecord(gCStream* stream, uint32_t tag, uint64_t size);
  // 0.2 to 4.0; 1.0 at the default setting.
  float TextureScaleFactor() const { return textureScale_ * 3.8f + 0.2f; }
  gCStatus OnTextureMenu(uint32_t choice);
  // Opens the file and hands its texture to the engine. A failure to open is returned unshown
  // (`shown` stays false); every later failure is shown, then returned.
  gCStatus LoadTextureFile(const gCFRef& file, bool* shown);
  // The image a texture fill samples (the texture, or a smaller level of its pyramid below half
  // size) and its step in image pixels per cell, for a drag from S to E; null when there is no
  // texture or no level for the scale.
  CImageBase* TextureToSample(FPoint s, FPoint e, double* step);
  gCStatus FillColour(StrokeTarget* target, IRect* dirty);
  // Gradient fill over the selection's bounds (or the canvas), in row bands.
  gCStatus FillRegion(StrokeTarget* target, IRect* dirty);
  void FillBand(const FillBandJob& job);
  static uint32_t RunFillBand(void* tool, uint64_t index);

  uint32_t mode_ = 0;
  float tolerance_ = 0.1f;
  uint32_t softEdges_ = 1;
  uint32_t layerOnly_ = 0;
  uint32_t gradientShape_ = 0;
  uint32_t gradientReversed_ = 0;
  uint32_t flipX_ = 0;
  uint32_t flipY_ = 0;
  uint32_t fixedScale_ = 1;
  float textureScale_ = 0.21052632f;
  uint32_t gradientInUse_ = 0;
  uint32_t textureInUse_ = 0;
  int32_t topRow_ = 0;
  int32_t bottomRow_ = 0;
  uint32_t seedColour_ = 0;
  gCArray<FillBandJob> bands_;
  // The texture image the bands of a texture fill read, locked for the fill's length.
  const CImNav* textureNav_ = nullptr;
  double textureStep_ = 1.0;

 protected:
  PenState start_;
  PenState end_;

 private:
  // The canvas of the stroke under way, whose layers the all-layers match composites.
  CCanvas* canvasForFill_ = nullptr;
};
