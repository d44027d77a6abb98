/*
 * Lets tools and layers question the engine through two narrow host interfaces instead of knowing
 * the engine class. Each answer is fetched from the engine at the time of the call and nothing is
 * cached, so a changed canvas, colour or current tool shows at once. The tool host inherits its
 * gradient and texture methods from BackboneFillSlots and adds colour, symmetry, fonts and
 * tracing. Both adapters borrow the engine pointer and must not outlive it.
 */
#include "engine/backbone/detail/BackboneHosts.h"

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/detail/BackboneGradients.h"
#include "engine/backbone/tracing/CTracingManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/CToolBase.h"

namespace {

class BackboneToolHost final : public BackboneFillSlots {
 public:
  // The base gets the engine as well, because its fill methods reach the managers through a
  // pointer of their own.
  explicit BackboneToolHost(CDWXBackbone* engine) : BackboneFillSlots(engine), engine_(engine) {}

  void GetCurrentColour(CColourValue* colour) override {
    // Tools see the first of the two colours; a null target is ignored.
    if (colour) *colour = engine_->GetColourState().first;
  }
  float GetMetallicValue() override { return engine_->GetColourState().metallic; }
  int32_t SymmetryCopyCount() override { return engine_->GetSymmetry().CopyCount(); }
  int32_t SymmetryStillStepTurn() override { return engine_->GetSymmetryTurn(); }
  void SetSymmetryStillStepTurn(int32_t turn) override { engine_->SetSymmetryTurn(turn); }
  int32_t SymmetryType() override { return engine_->GetSymmetry().Type(); }
  float MapAngle(uint32_t cloneIndex, float angle) override {
    return engine_->GetSymmetry().MapAngle(cloneIndex, angle);
  }
  void MapSymmetryPoint(uint32_t cloneIndex, float* angle, FPoint* point) override {
    engine_->GetSymmetry().MapPoint(cloneIndex, angle, point);
  }
  float PaintingLoadScale() override { return engine_->GetLoadScale(); }
  CRichTextFontList* GetFontList() override { return &engine_->GetFontList(); }
  gCStatus RefillFontList() override { return engine_->GetFontList().EnumerateSystemFonts(); }
  uint32_t GetCurrentToolId() override {
    CToolBase* tool = engine_->GetCurrentTool();
    // 0 stands for no current tool, so callers must not take it for a real tool.
    return tool ? tool->GetToolId() : 0;
  }
  bool SampleTracingColour(float x, float y, uint32_t* colour) override {
    return engine_->GetTracing().SampleForTool(x, y, colour);
  }

 private:
  CDWXBackbone* engine_;
};

class BackboneLayerHost final : public LayerEngineHost {
 public:
  explicit BackboneLayerHost(CDWXBackbone* engine) : engine_(engine) {}

  // Index 0 gives the first colour and any other index the second, so 1 and 7 answer alike. No
  // index is refused.
  void GetColour(uint32_t index, CColourValue* colour) override {
    if (!colour) return;
    const ColourState& state = engine_->GetColourState();
    *colour = index == 0 ? state.first : state.second;
  }
  float GetMetallicValue() override { return engine_->GetColourState().metallic; }
  float GetResolution() override { return engine_->GetProjectInfo().resolution; }
  float GetApplicationSetting() override { return GetEngineHost()->GetApplicationSetting(); }
  FPoint GetSymmetryCentre() override { return engine_->GetSymmetry().GetCentre(); }
  void SetSymmetryCentre(FPoint centre) override { engine_->GetSymmetry().SetCentre(centre); }
  CanvasTool* GetCurrentTool() override { return engine_->GetCurrentTool(); }
  CCanvas* GetDocumentCanvas() override { return engine_->GetCanvas(); }
  // Hands out a pointer into the engine's own array, not a copy, so it must not be kept across a
  // change of the tool list. Either output may be null.
  void GetToolList(CanvasTool* const** tools, int32_t* count) override {
    const gCArray<CanvasTool*>& list = engine_->GetCanvasToolList();
    if (count) *count = list.Count();
    // An empty list has no element 0 to take the address of, so it answers null with a count of 0.
    if (tools) *tools = list.Count() > 0 ? &list[0] : nullptr;
  }
  bool GetCanvasSize(IPoint* size) override {
    CCanvas* canvas = engine_->GetCanvas();
    // Without a canvas the size is left as it was, so callers must look at the result before using
    // it.
    if (!canvas) return false;
    // The size is optional: passing null merely asks whether there is a canvas.
    if (size) *size = {canvas->GetWidth(), canvas->GetHeight()};
    return true;
  }
  CImage16* GetCanvasSelection() override {
    CCanvas* canvas = engine_->GetCanvas();
    // Null covers the case of no canvas, so callers need a test before they read the mask.
    return canvas ? canvas->GetActiveSelectionMask() : nullptr;
  }
  void EndTransformOf(CLayerBase* layer) override {
    engine_->GetTransformOverlay().EndTransformOf(layer);
  }

 private:
  CDWXBackbone* engine_;
};

}  // namespace

std::unique_ptr<ToolEngineHost> MakeBackboneToolHost(CDWXBackbone* engine) {
  return std::make_unique<BackboneToolHost>(engine);
}

std::unique_ptr<LayerEngineHost> MakeBackboneLayerHost(CDWXBackbone* engine) {
  return std::make_unique<BackboneLayerHost>(engine);
}
