#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/gradients/GradientEngine.h"
#include "engine/tools/base/ToolEngineHost.h"

class CDWXBackbone;
class CGradientManager;
class CTextureFillManager;
class EngineGradients;
class EngineTextureFill;

// What the engine's gradient and texture fill managers ask of it: its colours and message
// target, and through the engine host the gradient location, the interface's resource
// collection and temporary names; its script manager records their changes.
std::unique_ptr<GradientEngine> MakeBackboneGradientEngine(CDWXBackbone* engine);
// The engine's own members, made on that adapter.
std::unique_ptr<EngineGradients> MakeBackboneGradients(GradientEngine& engine);
std::unique_ptr<EngineTextureFill> MakeBackboneTextureFill(GradientEngine& engine);

// The fill tool's gradient and texture slots, answered from the engine's managers. Members put
// in their place (a test's fakes) leave these slots answering as without an engine.
class BackboneFillSlots : public ToolEngineHost {
 public:
  explicit BackboneFillSlots(CDWXBackbone* engine) : owner_(engine) {}

  void ResetFillGradient() override;
  float GetFillGradientValue() override;
  void SetFillGradientValue(float value) override;
  void AnnounceFillGradient() override;
  gCStatus WriteFillGradient(gCStream* stream) override;
  gCStatus WriteFillTexture(gCStream* stream) override;
  gCStatus ReadFillGradient(gCStream* stream, uint64_t size) override;
  gCStatus ReadFillTexture(gCStream* stream, uint64_t size) override;
  bool GetFillGradientColour(float position, uint32_t reverse, float* rgba) override;
  CImageBase* GetFillTexture() override;
  const CGaussianPyramid* GetFillTexturePyramid() override;
  gCStatus SetFillTexture(TextureFillDef* def, gCStream* file) override;
  gCStatus TakeFillTexture(CToolBase* sender, TextureFillDef* def) override;

 private:
  CGradientManager* Gradients();
  CTextureFillManager* Texture();
  // The engine's fill tool, which changes to the gradient are announced from.
  uint64_t FillTool();

  CDWXBackbone* owner_;
};
