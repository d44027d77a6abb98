#pragma once
#include <cstdint>
#include <memory>

#include "engine/tools/base/ToolEngineHost.h"

class CToolBase;
class CanvasTool;

// What a preview's own copy of a tool asks the engine: the preview's colour with no metal and
// no symmetry (a picture of the tool is painted once), the rest as the engine answers. The
// engine, its colour and the painting's tools are left as they are, so a preview changes
// nothing that a stroke on the painting paints.
class PreviewToolHost final : public ToolEngineHost {
 public:
  PreviewToolHost(ToolEngineHost* engine, uint32_t colour);

  void GetCurrentColour(CColourValue* colour) override { *colour = colour_; }
  float GetMetallicValue() override { return 0.0f; }
  int32_t SymmetryCopyCount() override { return 1; }
  int32_t SymmetryStillStepTurn() override { return turn_; }
  void SetSymmetryStillStepTurn(int32_t turn) override { turn_ = turn; }
  int32_t SymmetryType() override { return kSymmetryOff; }
  float MapAngle(uint32_t, float angle) override { return angle; }
  float PaintingLoadScale() override { return engine_->PaintingLoadScale(); }
  uint32_t SmoothsPenInput() override { return engine_->SmoothsPenInput(); }
  float GetFillGradientValue() override { return engine_->GetFillGradientValue(); }
  bool GetFillGradientColour(float at, uint32_t reversed, float* rgba) override {
    return engine_->GetFillGradientColour(at, reversed, rgba);
  }
  CImageBase* GetFillTexture() override { return engine_->GetFillTexture(); }
  const CGaussianPyramid* GetFillTexturePyramid() override {
    return engine_->GetFillTexturePyramid();
  }
  bool SampleTracingColour(float x, float y, uint32_t* colour) override {
    return engine_->SampleTracingColour(x, y, colour);
  }
  CRichTextFontList* GetFontList() override { return engine_->GetFontList(); }
  CTextList* GetTextList(uint32_t id) override { return engine_->GetTextList(id); }
  void LoadImageList(uint32_t id) override { engine_->LoadImageList(id); }
  uint32_t GetCurrentToolId() override { return engine_->GetCurrentToolId(); }

 private:
  ToolEngineHost* engine_;
  CColourValue colour_;
  int32_t turn_ = 0;
};

// For its lifetime the tools ask `host`; the host before comes back afterwards.
class ToolHostScope {
 public:
  explicit ToolHostScope(ToolEngineHost* host);
  ~ToolHostScope();
  ToolHostScope(const ToolHostScope&) = delete;
  ToolHostScope& operator=(const ToolHostScope&) = delete;

 private:
  ToolEngineHost* before_;
};

// A fresh tool of the same kind with the tool's settings and generator words, for a preview to
// paint with in the tool's place; null for a tool not of the tool base, or when none can be
// made (the preview then paints with the tool itself).
std::unique_ptr<CToolBase> CopyToolForPreview(CanvasTool* tool);
